# Every dependency comes from Debian's packages (see scripts/deps.txt).
set(CMAKE_AUTOMOC OFF)
find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Network Gui Widgets)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(QuaZip-Qt5 REQUIRED)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(tarsic_asio INTERFACE)
target_include_directories(tarsic_asio INTERFACE ${ASIO_INCLUDE_DIR})
# Every file must agree on how Asio allocates, whichever header it includes first. Asio's
# headers would give its classes and functions default visibility: the SDK's code inside them
# stays hidden like the rest, so that a host's own Asio is never bound to the SDK's copy.
target_compile_definitions(tarsic_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
                           ASIO_DISABLE_STD_ALIGNED_ALLOC ASIO_DISABLE_VISIBILITY)
target_link_libraries(tarsic_asio INTERFACE Threads::Threads)
if(TARSIC_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TARSIC_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
