/*
 * Holds the error table of the library against a hand-written copy of its codes and texts. The
 * copy is walked in step with the map in ascending order, and it also decides which of the 65536
 * possible codes must give the shared empty text. Further tests fix the numbers behind named codes
 * and look texts up from several threads at once. A code with a text that is added, removed or
 * reworded in the library therefore needs the same change here, in the right place, along with the
 * two literal counts.
 */
#include "errortext/errortext.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// Keeps the code as a bare number, so the expected values do not follow along when an enumerator
// is renumbered.
struct Expected {
    unsigned short code;
    const char* text;
};

// Every code that has a text, with its text, in ascending order.
const Expected kTable[] = {
    {0, "Success"},
    {33, "ERR_ACCOUNT_NOT_EXIST"},
    {34, "ERR_SCREEN_NOT_CONFIG"},
    {35, "Network unavailable"},
    {500, "Exit parameter abnormal"},
    {2021, "FTP_UNSUPPORTED_PROTOCOL"},
    {2022, "FTP_FAILED_INIT"},
    {2023, "FTP_URL_MALFORMAT"},
    {2025, "FTP_COULDNT_RESOLVE_PROXY"},
    {2026, "FTP_COULDNT_RESOLVE_HOST"},
    {2027, "FTP_COULDNT_CONNECT"},
    {2028, "FTP_FTP_WEIRD_SERVER_REPLY"},
    {2029, "FTP_REMOTE_ACCESS_DENIED"},
    {2031, "FTP_FTP_WEIRD_PASS_REPLY"},
    {2033, "FTP_FTP_WEIRD_PASV_REPLY"},
    {2034, "FTP_FTP_WEIRD_227_FORMAT"},
    {2035, "FTP_FTP_CANT_GET_HOST"},
    {2037, "FTP_FTP_COULDNT_SET_TYPE"},
    {2038, "FTP_PARTIAL_FILE"},
    {2039, "FTP_FTP_COULDNT_RETR_FILE"},
    {2041, "FTP_QUOTE_ERROR"},
    {2042, "FTP_HTTP_RETURNED_ERROR"},
    {2045, "FTP_UPLOAD_FAILED"},
    {2046, "FTP_READ_ERROR"},
    {2047, "FTP_OUT_OF_MEMORY"},
    {2048, "FTP_OPERATION_TIMEDOUT"},
    {2050, "FTP_FTP_PORT_FAILED"},
    {2051, "FTP_FTP_COULDNT_USE_REST"},
    {2053, "FTP_RANGE_ERROR"},
    {2054, "FTP_HTTP_POST_ERROR"},
    {2055, "FTP_SSL_CONNECT_ERROR"},
    {2056, "FTP_BAD_DOWNLOAD_RESUME"},
    {2057, "FTP_FILE_COULDNT_READ_FILE"},
    {2058, "FTP_LDAP_CANNOT_BIND"},
    {2059, "FTP_LDAP_SEARCH_FAILED"},
    {2061, "FTP_FUNCTION_NOT_FOUND"},
    {2062, "FTP_ABORTED_BY_CALLBACK"},
    {2063, "FTP_BAD_FUNCTION_ARGUMENT"},
    {2065, "FTP_INTERFACE_FAILED"},
    {2067, "FTP_TOO_MANY_REDIRECTS"},
    {2068, "FTP_UNKNOWN_TELNET_OPTION"},
    {2069, "FTP_TELNET_OPTION_SYNTAX"},
    {2071, "FTP_PEER_FAILED_VERIFICATION"},
    {2072, "FTP_GOT_NOTHING"},
    {2073, "FTP_SSL_ENGINE_NOTFOUND"},
    {2074, "FTP_SSL_ENGINE_SETFAILED"},
    {2075, "FTP_SEND_ERROR"},
    {2076, "FTP_RECV_ERROR"},
    {2077, "FTP_OBSOLETE57"},
    {2078, "FTP_SSL_CERTPROBLEM"},
    {2079, "FTP_SSL_CIPHER"},
    {2080, "FTP_SSL_CACERT"},
    {2081, "FTP_BAD_CONTENT_ENCODING"},
    {2082, "FTP_LDAP_INVALID_URL"},
    {2083, "FTP_FILESIZE_EXCEEDED"},
    {2084, "FTP_USE_SSL_FAILED"},
    {2085, "FTP_SEND_FAIL_REWIND"},
    {2086, "FTP_SSL_ENGINE_INITFAILED"},
    {2087, "FTP_LOGIN_DENIED"},
    {2088, "FTP_TFTP_NOTFOUND"},
    {2089, "FTP_TFTP_PERM"},
    {2090, "FTP_REMOTE_DISK_FULL"},
    {2091, "FTP_TFTP_ILLEGAL"},
    {2092, "FTP_TFTP_UNKNOWNID"},
    {2093, "FTP_REMOTE_FILE_EXISTS"},
    {2094, "FTP_TFTP_NOSUCHUSER"},
    {2095, "FTP_CONV_FAILED"},
    {2096, "FTP_CONV_REQD"},
    {2097, "FTP_SSL_CACERT_BADFILE"},
    {2098, "FTP_REMOTE_FILE_NOT_FOUND"},
    {2099, "FTP_SSH"},
    {2100, "FTP_SSL_SHUTDOWN_FAILED"},
    {2101, "FTP_AGAIN"},
    {2102, "FTP_SSL_CRL_BADFILE"},
    {2103, "FTP_SSL_ISSUER_ERROR"},
    {2105, "FTP_LOCAL_FILE_NOT_EXIST"},
    {2106, "feedBack stop upload!"},
    {65284, "Name already exist"},
    {65285, "callback is null"},
    {65288, "valueRangeError"},
    {65297, "ConnectionSuccess"},
    {65298, "AlreadyConnection"},
    {65299, "ConnectionRefusedError"},
    {65300, "RemoteHostClosedError"},
    {65301, "HostNotFoundError"},
    {65302,
        "The UDP-port(16600) of binding is in used, Please check if you have another instance or "
        "Tarsic Plenta running"},
    {65303, "UDP binding failed, unknown reason"},
    {65304, "SocketTimeoutError"},
    {65306, "NetworkError"},
    {65310, "setBindPlayerError"},
    {65312, "LOGIN_SN_IS_ILLEGAL"},
    {65313, "SN_IS_ILLEGAL"},
    {65314, "Path not exist"},
    {65315, "Compressed file tupak failed"},
    {65316, "Description json file is empty"},
    {65317, "PARAM_IS_EXCEPTION"},
    {65319, "NO_MATCH_FILE"},
    {65320, "update package is uploading"},
    {65321, "update package upload finished, start update"},
    {65328, "DIR_NOT_EXIST"},
    {65338, "CREATE_JSONFILE_FAILED"},
    {65340, "createProgram error"},
    {65341, "GETPROGRAM_ERROR"},
    {65342, "PROGRAMTEMPLATE_DATABASE_EMPTY"},
    {65343, "old password error"},
    {65344, "package total size = 0, transport failed"},
    {65345, "TEMPLATEID_IS_ERROR"},
    {65346, "DisConnectSuccess"},
    {65347, "insert data fail"},
    {65348, "delete data fail"},
    {65349, "tcp not connected"},
    {65350, "not logined"},
    {65351, "password error,and clearpassword"},
    {65352, "OLD_DATABASE_ISEMPTY"},
    {65353, "already login,do not login again"},
    {65361, "not get firmware,version is null"},
    {65362, "Media is uploading"},
    {65363, "network connection lost, ftp send file error"},
    {65364, "not support version rollback"},
    {65365, "current version not support version rollback"},
    {65366, "feedBack error"},
    {65367, " no available space for media"},
    {65368, " usb no available space for media"},
    {65369, "online update package start downloading"},
    {65370, "get online package info failed"},
    {65371, "update pacakage download stop"},
    {65372, "update package download failed"},
    {65373, "local file open failed"},
    {65376, "network connect failed"},
    {65377, "binding cumora,username is empty"},
    {65378, "binding cumora,password is empty"},
    {65379, "callback data is error"},
    {65380, "cancel termianllog progress"},
    {65381, "download termianl log finished"},
    {65382, "get token error"},
    {65383, "get ossinfo error"},
    {65384, "cancel terminal log upload"},
    {65385, "get osslink error"},
    {65386, "get osslink success"},
    {65387, "upload terminal logs finished"},
    {65388, "create log dir error"},
    {65394, "update of this kind already running for the terminal"},
    {65535, "CALLBACK TIMEOUT"},
};

TEST(ErrorText, TableHoldsExactlyTheListedCodesAndTexts)
{
    // The literal count catches a row dropped from the copy and the library together, which a
    // comparison of the two sizes would miss.
    ASSERT_EQ(std::size(kTable), 143u);
    // Fatal, because the loop below moves through both tables in step and is only meaningful when
    // they are equally long.
    ASSERT_EQ(g_mapErrs.size(), std::size(kTable));
    // std::map iterates by ascending key, so the copy must be sorted by code. A row out of place
    // fails there even when its text is right.
    auto it = g_mapErrs.begin();
    for (const auto& row : kTable) {
        SCOPED_TRACE(row.code);
        // Has to be fatal and come first: the lines below dereference the iterator.
        ASSERT_NE(it, g_mapErrs.end());
        EXPECT_EQ(static_cast<unsigned short>(it->first), row.code);
        EXPECT_EQ(it->second, row.text);
        // The enum overload and the plain-number overload are separate functions, so each row goes
        // through both.
        EXPECT_EQ(descriptionWithError(static_cast<TarsicError>(row.code)), row.text);
        EXPECT_EQ(descriptionWithError(row.code), row.text);
        ++it;
    }
}

TEST(ErrorText, EveryOtherCodeGivesTheSharedEmptyText)
{
    std::set<unsigned short> known;
    for (const auto& row : kTable)
        known.insert(row.code);
    // Code 1 has no text, so its result supplies the address that every other textless code is
    // compared with.
    const std::string* empty = &descriptionWithError(static_cast<unsigned short>(1));
    // The counter is wider than the code. An unsigned short would wrap from 65535 to 0 and the
    // loop would never end.
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
        const auto code = static_cast<unsigned short>(value);
        // Leaves 65536 - 143 = 65393 codes to check.
        if (known.count(code))
            continue;
        const std::string& text = descriptionWithError(code);
        // Fatal, so a general failure stops at the first code instead of reporting tens of
        // thousands.
        ASSERT_TRUE(text.empty()) << value;
        // Compares addresses, not contents: a lookup that returned a new empty string each time
        // would pass the line above and fail here.
        ASSERT_EQ(&text, empty) << value;
    }
    // Lookups never grow the table.
    EXPECT_EQ(g_mapErrs.size(), 143u);
}

TEST(ErrorText, CodesInUseWithoutTextAreEmpty)
{
    // Many of these are gaps between listed libcurl results: 2024 is 2020 + 4 and lies between
    // 2023 and 2025, which do have texts. Giving one of them a text means moving it to the table
    // above.
    for (unsigned short code : {1, 12, 16, 2024, 2030, 2032, 2036, 2040, 2043, 2044, 2049, 2052,
             2060, 2064, 2066, 2070, 2104, 2107, 65374, 65375})
        EXPECT_EQ(descriptionWithError(code), "") << code;
    // ERR_COMMON is 1, the first number in the list, reached this time through the enum overload.
    EXPECT_EQ(descriptionWithError(ERR_COMMON), "");
}

TEST(ErrorText, NamedCodesKeepTheirValues)
{
    // Callbacks hand these codes over as numbers, so a changed value would still compile while
    // callers that compare numbers went wrong.
    const std::pair<TarsicError, unsigned short> names[] = {
        {ERR_COMMON, 1},
        {ERR_UDP_ADDRINUSE, 65302},
        {ERR_PATH_NOT_EXIST, 65314},
        {ERR_FILE_TUPAK_FAILED, 65315},
        {ERR_DESCRIPTION_JSON_NULL, 65316},
        {ERR_UPDATEPACKAGE_TRANSPORT, 65344},
        {ERR_TCP_UNCONNECTED, 65349},
        {ERR_ALREADY_LOGIN, 65353},
        {ERR_UNGETFIRMWARE_VERSIONISNULL, 65361},
        {ERR_FTP_SEND_ERROR, 65363},
        {ERR_GET_ONLINE_PACKAGE_FAILED, 65370},
    };
    for (const auto& [name, value] : names)
        EXPECT_EQ(static_cast<unsigned short>(name), value);
    // Checked when compiling, so a wider underlying type for the enum stops the build before any
    // test runs.
    static_assert(sizeof(TarsicError) == 2, "the code is the callback's unsigned short");
    EXPECT_EQ(descriptionWithError(ERR_TCP_UNCONNECTED), "tcp not connected");
}

TEST(ErrorText, RepeatedLookupsReturnTheSameTextFromAnyThread)
{
    // Looked up before any thread starts, so each thread has one fixed address to compare with.
    const std::string* first = &descriptionWithError(static_cast<unsigned short>(65300));
    EXPECT_EQ(*first, "RemoteHostClosedError");
    std::vector<std::thread> threads;
    // One slot per thread, all created beforehand: no two threads write the same element and the
    // vector never grows meanwhile, so the counts need no lock.
    std::vector<int> mismatches(8, 0);
    // The index is captured by value because the loop goes on changing it while earlier threads
    // run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each round repeats the fixed lookup and adds one that varies. With i below 20000 the
            // varying code runs from 0 to 19999, mixing codes that have texts, such as 2021, with
            // many that have none.
            for (int i = 0; i < 20000; ++i)
                if (&descriptionWithError(static_cast<unsigned short>(65300)) != first
                    || descriptionWithError(static_cast<unsigned short>(i % 70000)).size() > 200)
                    ++mismatches[t];
        });
    // Joining first makes the threads' counts visible here; reading them earlier would be a data
    // race.
    for (auto& thread : threads)
        thread.join();
    // Failures are counted in the threads and reported here, so one broken lookup gives at most
    // one message per thread instead of up to 20000.
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
}

} // namespace
