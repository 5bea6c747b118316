// Linked into the test programs' copy of each library only (never into the shipped one, which
// has testhooksabsent.cpp instead): the test hook library looks for this name in every SDK
// library a program has loaded before it sets a hook, so that a hook set where a shipped copy
// was loaded (through LD_LIBRARY_PATH, or by a program linked against it) fails the test
// instead of doing nothing. The name carries the library's, so that a lookup through the
// library's handle cannot find another library's.
#define TESTHOOKS_COPY_MARKER(lib) TESTHOOKS_COPY_MARKER_NAME(lib)
#define TESTHOOKS_COPY_MARKER_NAME(lib) tarsic_testhooks_copy_##lib

extern "C" __attribute__((visibility("default")))
const char TESTHOOKS_COPY_MARKER(TARSIC_TESTHOOKS_LIBRARY)
    = 1;
