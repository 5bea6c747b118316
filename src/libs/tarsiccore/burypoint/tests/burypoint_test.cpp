// The usage-record uploader against a scripted HTTP server on loopback and a real store: which
// files a pass sends and deletes, the authorisation request and the forms, the failures that
// keep files, overlapping passes, stopping, and the name and date helpers.

#include "grantschemes.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "netns.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "burypoint/burypoint.h"
#include "datamanager/datamanager.h"
#include "quiltime/quiltime.h"
#include "spdlogger/spdlogger.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::FormPart;
using testsupport::HttpRequestRecord;
using testsupport::HttpTestServer;

const std::string kToken = "Tk7q2Lw9Xz4Rb8Nc1Vm6Hs3Jd5Pf0Ga"; // 32 letters and digits
const char* const kAuthPath = "/oss/ossAuthorization";
const char* const kUploadPath = "/usage-upload";
// Ends in a slash because the upload's key is the directory and the file name joined with nothing
// between, as in "usage/records/SN1_2024-01-02.json".
const char* const kDir = "usage/records/";

// Gives the date string of the moment the given number of days from now; negative counts go back.
// The day count is widened to 64 bits before the multiplication, because 365 days are
// 31,536,000,000 ms, far past what a 32-bit int holds.
std::string dateOffset(int days)
{
    return QuilTime::getDateString(
        QuilTime::getCurrentMilliseconds() + static_cast<std::int64_t>(days) * 86400000);
}

std::string today()
{
    return dateOffset(0);
}

// A file that cannot be opened reads as an empty string, so a comparison with known content fails
// for a deleted file just as it does for a changed one.
std::string readFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One log file and one store for the whole program; whatever it ran, the token it sent is not
// in its log.
testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("burypoint.log", [](const std::string& log) {
          // Checked before the search for the token: an empty log would satisfy that search
          // without proving anything.
          EXPECT_FALSE(log.empty());
          EXPECT_EQ(log.find(kToken), std::string::npos);
      });

// The log written since the object was made.
class LogWindow {
public:
    // The start is a length in characters, so the window has to be made before the action whose
    // lines are wanted. Every call of text() reads the whole log again and cuts off this many
    // characters.
    LogWindow() { m_start = g_env.logText().size(); }
    std::string text() const
    {
        const std::string all = g_env.logText();
        // The length test comes first because substr throws when its start lies past the end; a
        // log that has not grown gives an empty string.
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }

private:
    std::size_t m_start = 0;
};

// Builds the grant that an upload is made from. The host is where the file is posted to, and dir,
// accessId, policy and signature come back as form fields in the upload. Callers pass an address
// that holds the server's own port, so the server has to be started first.
std::string authReply(const std::string& host)
{
    // The JSON library turns a braced list of pairs that start with a string into an object, and
    // other lists into an array. So "data" becomes an object, while {0} makes "status" the array
    // [0].
    return nlohmann::json {{"status", {0}},
        {"data",
            {{"accessId", "access-id-1"}, {"signature", "sig-1"}, {"expire", "1700000000"},
                {"host", host}, {"dir", kDir}, {"policy", "policy-1"}}}}
        .dump();
}

// The environment variables and the store outlive a test, so SetUp puts both into a known state
// and TearDown removes the variables again. The authorisation host starts unset; a test that
// expects traffic has to point it at its server before it runs a pass.
class BuryPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TARSIC_USAGE_RECORD_TOKEN", kToken.c_str(), 1);
        ::unsetenv("TARSIC_STORAGE_AUTH_HOST");
        // The store is one object for the whole program and may still name the folder of an
        // earlier test, so the root is set anew before an uploader is made.
        DataManager::getInstance().setString(TarsicFieldName::SDKRootDir, m_root.path());
        ::mkdir(folder().c_str(), 0700);
    }
    void TearDown() override
    {
        ::unsetenv("TARSIC_USAGE_RECORD_TOKEN");
        ::unsetenv("TARSIC_STORAGE_AUTH_HOST");
    }
    // Ends in a slash, so callers append a file name directly.
    std::string folder() const { return m_root.path() + "/apicalled/"; }
    // A file whose content names it, so a form's file part shows which file it carries.
    void addFile(const std::string& name) const
    {
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before a pass can read it.
        std::ofstream(folder() + name, std::ios::binary) << "{\"record\":\"" << name << "\"}\n";
    }
    // The address goes through the environment, which the uploader follows even when it changes
    // within one process. The server has to be running already, since its address is taken here.
    void useServer(HttpTestServer& server) const
    {
        ::setenv("TARSIC_STORAGE_AUTH_HOST", server.baseUrl().c_str(), 1);
    }
    // Scripts one answer for the authorisation and one for the storage. The authorisation's status
    // is fixed at 200, so tests make it fail through its body or by closing the port, while the
    // storage fails through uploadStatus.
    static nlohmann::json script(
        const std::string& authBody, int uploadStatus, double authDelay = 0, double uploadDelay = 0)
    {
        nlohmann::json auth {
            {"path", kAuthPath}, {"method", "GET"}, {"status", 200}, {"body", authBody}};
        nlohmann::json upload {{"path", kUploadPath}, {"method", "POST"}, {"status", uploadStatus},
            {"body", "{\"Status\":\"OK\"}"}};
        // The key is added only for a positive delay; otherwise the answer carries no "delay" at
        // all.
        if (authDelay > 0)
            auth["delay"] = authDelay;
        if (uploadDelay > 0)
            upload["delay"] = uploadDelay;
        // Both inner elements are objects, so the braces around them make an array, while the
        // outer pair with its string key makes the object that holds it.
        return nlohmann::json {{"responses", {auth, upload}}};
    }
    // Keeps the order of arrival, so comparing the picked requests with an expected list also
    // checks the order in which they were sent.
    static std::vector<HttpRequestRecord> only(
        const std::vector<HttpRequestRecord>& all, const std::string& method)
    {
        std::vector<HttpRequestRecord> picked;
        for (const HttpRequestRecord& r : all)
            if (r.method == method)
                picked.push_back(r);
        return picked;
    }
    static std::vector<FormPart> formOf(const HttpRequestRecord& r)
    {
        // The content type is needed as well as the body, because it holds the boundary that
        // separates the parts of a multipart form.
        return testsupport::parseMultipart(r.header("Content-Type"), r.body);
    }
    // The file name carried by an upload's file part.
    static std::string uploadedName(const HttpRequestRecord& r)
    {
        const std::vector<FormPart> parts = formOf(r);
        // The file is the last part of the form. A body that gave no parts yields an empty name,
        // so the caller's comparison fails instead of back() being called on an empty vector.
        return parts.empty() ? std::string() : parts.back().fileName;
    }

    testsupport::TempDir m_root;
};

// How the authorisation service answers in a case.
enum class Auth { Valid, Unreachable, EmptyReply, NotJson, WrongTypes };

// Each row gets its own root, server and log window, so nothing from one row is counted in the
// next. The result is read from three sides: what is left in the folder, what the server received
// and which lines were logged.
TEST_F(BuryPointTest, APassSendsAndDeletesOnlyFinishedFilesOfThisMachine)
{
    const std::string old1 = "SN1_2024-05-29.json";
    const std::string old2 = "SN1_2024-05-30.json";
    const std::string todays = "SN1_" + today() + ".json";
    const std::string other = "SN2_2024-05-30.json";
    const std::string noUnderscore = "notes.json";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string serial;
        Auth auth;
        int uploadStatus;
        bool storeRoot; // false: the store holds an empty root
        std::vector<std::string> uploaded; // file names of the posts, in order
        std::vector<std::string> remaining;
        std::size_t emptyLines; // "get ossAuthorization empty!"
        std::size_t failedLines; // "uploadFile failed"
    };
    // The two log counts tell apart where a pass gave up. An unreachable or empty authorisation
    // ends it before any file is tried: one "empty" line, even with two files. A reply that is
    // there but unusable is only found out per file, so two files give two "failed" lines and no
    // post.
    const std::vector<Case> cases = {
        {"only the finished file of this machine", {old2, todays, other, noUnderscore}, "SN1",
            Auth::Valid, 200, true, {old2}, {noUnderscore, todays, other}, 0, 0},
        {"two eligible files in name order", {old2, old1}, "SN1", Auth::Valid, 200, true,
            {old1, old2}, {}, 0, 0},
        {"an unreadable serial takes every finished file", {old2, todays, other}, "", Auth::Valid,
            200, true, {old2, other}, {todays}, 0, 0},
        {"a storage refusal keeps the files", {old1, old2}, "SN1", Auth::Valid, 500, true,
            {old1, old2}, {old1, old2}, 0, 2},
        {"a 3xx answer is no success either", {old1}, "SN1", Auth::Valid, 302, true, {old1}, {old1},
            0, 1},
        {"authorisation unreachable", {old1, old2}, "SN1", Auth::Unreachable, 200, true, {},
            {old1, old2}, 1, 0},
        {"authorisation answers nothing", {old1}, "SN1", Auth::EmptyReply, 200, true, {}, {old1}, 1,
            0},
        {"authorisation not JSON", {old1, old2}, "SN1", Auth::NotJson, 200, true, {}, {old1, old2},
            0, 2},
        {"authorisation of the wrong types", {old1}, "SN1", Auth::WrongTypes, 200, true, {}, {old1},
            0, 1},
        {"an empty root in the store", {old1}, "SN1", Auth::Valid, 200, false, {}, {old1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        // With storeRoot false the files still lie in the temporary folder but the store does not
        // name it. That they all remain shows that the pass did not find them by another way.
        DataManager::getInstance().setString(
            TarsicFieldName::SDKRootDir, c.storeRoot ? root.path() : std::string());
        const std::string dir = root.path() + "/apicalled/";
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        for (const std::string& name : c.files)
            std::ofstream(dir + name, std::ios::binary) << "{\"record\":\"" << name << "\"}\n";

        HttpTestServer server;
        ASSERT_TRUE(server.start());
        // Built after start() because the grant's host contains the address the server is
        // listening on.
        std::string authBody = authReply(server.baseUrl() + kUploadPath);
        if (c.auth == Auth::EmptyReply)
            authBody = "";
        else if (c.auth == Auth::NotJson)
            authBody = "<html>busy</html>";
        else if (c.auth == Auth::WrongTypes)
            authBody = R"({"status":[0],"data":{"accessId":1,"signature":2,"expire":3,)"
                       R"("host":4,"dir":5,"policy":6}})";
        server.setScript(script(authBody, c.uploadStatus));
        // Copied before the server may be stopped, so the unreachable case still has the address
        // of a port that was open a moment ago.
        const std::string base = server.baseUrl();
        if (c.auth == Auth::Unreachable)
            server.stop(); // the port is closed: the connection is refused
        ::setenv("TARSIC_STORAGE_AUTH_HOST", base.c_str(), 1);

        LogWindow log;
        {
            // The serial is handed over as a function that refers to the current row; the inner
            // block ends the uploader while that row is still valid, and before the log is read.
            BuryPoint bury(DataManager::getInstance(), [&c] { return c.serial; });
            bury.uploadInit();
        }
        const std::string text = log.text();
        // Rows list the files in any order, while the folder listing is compared as sorted names.
        // Sorting is by character code, so "SN1_..." comes before "notes.json".
        std::vector<std::string> remaining = c.remaining;
        std::sort(remaining.begin(), remaining.end());
        EXPECT_EQ(testsupport::filesIn(dir), remaining);
        EXPECT_EQ(testsupport::occurrences(text, "BuryPoint::uploadInit begin"), 1u);
        EXPECT_EQ(testsupport::occurrences(text, "get ossAuthorization empty!"), c.emptyLines);
        EXPECT_EQ(
            testsupport::occurrences(text, "BuryPoint::searchBuryPointFile() uploadFile failed"),
            c.failedLines);
        EXPECT_EQ(testsupport::occurrences(text, "delete File failed"), 0u);
        EXPECT_EQ(testsupport::occurrences(text, kToken), 0u);
        // The stopped server has no requests to look at; the folder and the log above have already
        // been checked.
        if (c.auth == Auth::Unreachable)
            continue;

        const std::vector<HttpRequestRecord> all = server.requests();
        const std::vector<HttpRequestRecord> gets = only(all, "GET");
        // One authorisation serves the whole pass, whether it sends two files or none, and even
        // with an empty root. The check is fatal because gets[0] is read next.
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].path, kAuthPath);
        EXPECT_EQ(gets[0].header("token"), kToken);
        // The authorisation comes first; no other request is made.
        EXPECT_EQ(all.front().method, "GET");
        const std::vector<HttpRequestRecord> posts = only(all, "POST");
        // Together with the single GET this rules out a request of any other method.
        EXPECT_EQ(all.size(), 1 + posts.size());
        std::vector<std::string> names;
        for (const HttpRequestRecord& post : posts)
            names.push_back(uploadedName(post));
        EXPECT_EQ(names, c.uploaded);
        // No post alone would not show why. The log has to show that the search began and that it
        // listed no file name.
        if (!c.storeRoot) {
            EXPECT_NE(text.find("BuryPoint::searchBuryPointFile() begin!"), std::string::npos);
            EXPECT_EQ(text.find("BuryPoint::searchBuryPointFile() filename:"), std::string::npos);
        }
    }
}

TEST_F(BuryPointTest, EachUploadIsTheStorageFormOfOneFile)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    server.setScript(script(authReply(server.baseUrl() + kUploadPath), 200));
    useServer(server);
    const std::vector<std::string> names = {"SN1_2024-01-02.json", "SN1_2024-01-03.json"};
    for (const std::string& name : names)
        addFile(name);

    BuryPoint bury(DataManager::getInstance(), [] { return "SN1"; });
    bury.uploadInit();

    const std::vector<HttpRequestRecord> posts = only(server.requests(), "POST");
    // Fatal, because names[i] is read for every post below; a surplus post would index past the
    // end.
    ASSERT_EQ(posts.size(), names.size());
    for (std::size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const HttpRequestRecord& post = posts[i];
        EXPECT_EQ(post.path, kUploadPath);
        EXPECT_EQ(post.header("Accept"), "application/json");
        EXPECT_EQ(post.header("Content-Type").rfind("multipart/form-data", 0), 0u);
        EXPECT_EQ(post.header("charsets"), "utf-8");
        // "Expect: 100-continue" would make the sender wait for an interim answer before it sends
        // the body, so the header must be absent.
        EXPECT_FALSE(post.hasHeader("Expect"));
        const std::vector<FormPart> parts = formOf(post);
        struct Field {
            const char* name;
            std::string value;
        };
        // Compared by position, so the order of the fields counts too. The callback field must be
        // present although its value is empty. For the first file the key is "usage/records/" plus
        // "SN1_2024-01-02.json".
        const std::vector<Field> fields = {{"OSSAccessKeyId", "access-id-1"}, {"callback", ""},
            {"key", std::string(kDir) + names[i]}, {"policy", "policy-1"}, {"signature", "sig-1"}};
        // The extra part is the file itself, which has to come after all the fields.
        ASSERT_EQ(parts.size(), fields.size() + 1);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            EXPECT_EQ(parts[f].name, fields[f].name);
            EXPECT_FALSE(parts[f].hasFileName) << fields[f].name;
            EXPECT_EQ(parts[f].content, fields[f].value) << fields[f].name;
        }
        const FormPart& file = parts.back();
        EXPECT_EQ(file.name, "file");
        EXPECT_EQ(file.fileName, names[i]);
        EXPECT_EQ(file.content, "{\"record\":\"" + names[i] + "\"}\n");
    }
    EXPECT_TRUE(testsupport::filesIn(folder()).empty());
}

// What another local user can plant where the records lie: the folder itself (theirs, a link,
// one they may write, or in a root they may change), a link in it to a file of the host's, or a
// file of theirs. Nothing planted is sent or deleted, nor is anything in a refused folder; the
// host's own record beside the plants still goes.
TEST_F(BuryPointTest, FoldersLinksAndFilesOfOthersAreNeitherSentNorRead)
{
    // Null where the test cannot give files to another user. Only the rows that need such a user
    // are then skipped; the link and the open-folder rows still run.
    const passwd* nobody = testsupport::chownableOtherUser();
    const bool canChown = nobody != nullptr;
    const std::string own = "SN1_2024-01-03.json";
    const std::string linked = "SN1_2024-01-01.json";
    const std::string theirs = "SN1_2024-01-02.json";
    const std::string secret = "host-only secret 7Qx";
    enum class Plant { FolderOfOther, FolderLink, FolderOpen, RootOpen, LinkAndFileOfOther };
    struct Case {
        const char* name;
        Plant plant;
        const char* refusal; // after the root's name: why the folder is not read ("": it is)
        std::vector<std::string> sent;
    };
    // The refusal is appended to the root's path when the log is searched. A problem with the
    // folder therefore starts with "/apicalled", while one with the root itself starts directly
    // with the colon.
    const std::vector<Case> cases = {
        {"the folder of another user", Plant::FolderOfOther,
            "/apicalled: it belongs to another user", {}},
        {"the folder a link to another", Plant::FolderLink, "/apicalled: it is a link", {}},
        {"the folder others may write", Plant::FolderOpen,
            "/apicalled: its group or others may write to it", {}},
        {"a root others may write", Plant::RootOpen,
            ": its group or others may write to it and it is not sticky", {}},
        {"a link and another user's file", Plant::LinkAndFileOfOther, "", {own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool needsOther
            = c.plant == Plant::FolderOfOther || c.plant == Plant::LinkAndFileOfOther;
        if (needsOther && !canChown) {
            std::printf("skipped (needs root and the user nobody): %s\n", c.name);
            continue;
        }
        testsupport::TempDir root;
        DataManager::getInstance().setString(TarsicFieldName::SDKRootDir, root.path());
        const std::string dir = root.path() + "/apicalled";
        const std::string elsewhere = root.path() + "/elsewhere";
        const std::string hostFile = root.path() + "/host-only.txt";
        std::ofstream(hostFile, std::ios::binary) << secret;
        ASSERT_EQ(::chmod(hostFile.c_str(), 0600), 0);
        const auto write = [&](const std::string& folder, const std::string& name) {
            std::ofstream(folder + "/" + name, std::ios::binary)
                << "{\"record\":\"" << name << "\"}\n";
        };
        std::vector<std::string> kept; // what stays in the folder
        // The target has the right owner and mode and holds a record that would otherwise be sent,
        // so the link is the only reason left for refusing it.
        if (c.plant == Plant::FolderLink) {
            // A folder of records that looks like ours, reached through the link.
            ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
            write(elsewhere, own);
            ASSERT_EQ(::symlink(elsewhere.c_str(), dir.c_str()), 0);
            kept = {own};
        } else {
            ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
            write(dir, own);
            kept = {own};
            // The serial and the dates of both plants fit a finished file of this machine, so the
            // name filter cannot be what keeps them back. The kept list is in name order: 01 is
            // the link, 02 the other user's file, 03 the host's own.
            if (c.plant == Plant::FolderOfOther || c.plant == Plant::LinkAndFileOfOther) {
                write(dir, theirs);
                ASSERT_EQ(::chown((dir + "/" + theirs).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
                ASSERT_EQ(::symlink(hostFile.c_str(), (dir + "/" + linked).c_str()), 0);
                kept = {linked, theirs, own};
            }
            if (c.plant == Plant::FolderOfOther) {
                ASSERT_EQ(::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            } else if (c.plant == Plant::FolderOpen) {
                // Set with chmod because the mode given to mkdir is reduced by the process's
                // umask, which could take the write bits away again.
                ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
            } else if (c.plant == Plant::RootOpen) {
                // The folder below stays at 0700. A root that others may write to is enough for a
                // refusal, since without the sticky bit they could rename or replace the folder in
                // it.
                ASSERT_EQ(::chmod(root.path().c_str(), 0777), 0);
            }
        }
        // Here the folder is accepted, so the host's own record is sent and deleted and only the
        // two plants stay.
        if (c.plant == Plant::LinkAndFileOfOther)
            kept = {linked, theirs};

        HttpTestServer server;
        ASSERT_TRUE(server.start());
        server.setScript(script(authReply(server.baseUrl() + kUploadPath), 200));
        useServer(server);
        LogWindow log;
        {
            BuryPoint bury(DataManager::getInstance(), [] { return "SN1"; });
            bury.uploadInit();
            if (c.plant == Plant::LinkAndFileOfOther) {
                // Named directly, neither is sent either.
                EXPECT_FALSE(bury.uploadFile(dir + "/" + linked));
                EXPECT_FALSE(bury.uploadFile(dir + "/" + theirs));
            }
        }
        const std::string text = log.text();

        std::vector<std::string> names;
        // The names show which files went; the two searches in the body also catch the planted
        // content or name in a form that carries an accepted file name.
        for (const HttpRequestRecord& post : only(server.requests(), "POST")) {
            names.push_back(uploadedName(post));
            EXPECT_EQ(post.body.find(secret), std::string::npos);
            EXPECT_EQ(post.body.find(theirs), std::string::npos);
        }
        EXPECT_EQ(names, c.sent);
        // For the link case the real folder is listed, to show that the record behind the link was
        // not deleted through it.
        EXPECT_EQ(
            testsupport::filesIn(c.plant == Plant::FolderLink ? elsewhere + "/" : dir + "/"), kept);
        if (c.plant == Plant::LinkAndFileOfOther) {
            EXPECT_NE(text.find(dir + "/" + linked + ": it is a link"), std::string::npos) << text;
            EXPECT_NE(text.find(dir + "/" + theirs + ": it is no plain file of this user"),
                std::string::npos)
                << text;
        } else {
            EXPECT_NE(text.find("usage-record folder not used: " + root.path() + c.refusal),
                std::string::npos)
                << text;
            // A refused folder is not listed.
            EXPECT_EQ(text.find("BuryPoint::searchBuryPointFile() filename:"), std::string::npos);
        }
        EXPECT_EQ(readFileText(hostFile), secret);
    }
}

// The storage grant's host is the authorisation service's reply. Without a scheme it is reached
// over TLS; naming plain http it is refused (nothing is sent, the record stays) unless the
// service itself is set to plain http.
TEST_F(BuryPointTest, TheGrantsHostIsHttpsUnlessTheServiceIsSetToHttp)
{
    TARSIC_RUN_IN_NETNS_AND_MOUNTS();
    HttpTestServer plain;
    ASSERT_TRUE(plain.start());
    testsupport::GrantSchemes schemes(m_root.path(), plain);
    ASSERT_TRUE(schemes.ready()) << schemes.reason();
    const std::string record = "SN1_2024-01-02.json";
    for (const testsupport::GrantRow& row : schemes.rows(kUploadPath)) {
        SCOPED_TRACE(row.name);
        // Written again for each row, because a row that stores the record also deletes it.
        addFile(record);
        schemes.setScript(script(authReply(row.grant), 200));
        // Requests of the row before would otherwise be counted by expectStorage, which is asked
        // for the posts of this row alone.
        schemes.clearRequests();
        useServer(schemes.service(row));
        LogWindow log;
        // The uploader is a temporary, gone at the end of the statement, so the folder, the log
        // and the requests are read after its work is over.
        BuryPoint(DataManager::getInstance(), [] { return "SN1"; }).uploadInit();
        // The record is the only file in the folder, so an empty folder means it was stored, by
        // whichever of the two schemes, and a full one means it was kept.
        const bool stored = row.outcome == testsupport::GrantOutcome::StoredOnPlain
            || row.outcome == testsupport::GrantOutcome::StoredOnSecure;
        EXPECT_EQ(testsupport::filesIn(folder()).empty(), stored);
        if (row.outcome == testsupport::GrantOutcome::Refused) {
            EXPECT_NE(
                log.text().find("not sent, its address's scheme is not allowed"), std::string::npos)
                << log.text();
        }
        schemes.expectStorage(row, kUploadPath, 1);
        // Clears what a refused row left behind; after a stored row there is nothing to remove and
        // the result is ignored.
        std::remove((folder() + record).c_str());
    }
}

TEST_F(BuryPointTest, OverlappingPassesRunOneAfterTheOther)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // A slow authorisation keeps the first pass busy while the second one is started.
    server.setScript(script(authReply(server.baseUrl() + kUploadPath), 200, 0.3));
    useServer(server);
    addFile("SN1_2024-01-02.json");
    addFile("SN1_2024-01-03.json");

    LogWindow log;
    BuryPoint bury(DataManager::getInstance(), [] { return "SN1"; });
    std::thread first([&bury] { bury.uploadInit(); });
    std::thread second([&bury] { bury.uploadInit(); });
    first.join();
    second.join();

    // Either thread may come first; the sequence is the same. Passes that overlapped would put the
    // two GETs next to each other or post a file twice. The last GET is the later pass, which
    // still asks for its authorisation but has no file left.
    std::vector<std::string> sequence;
    for (const HttpRequestRecord& r : server.requests())
        sequence.push_back(r.method);
    // The second pass finds the folder already sent: each file went once.
    EXPECT_EQ(sequence, (std::vector<std::string> {"GET", "POST", "POST", "GET"}));
    EXPECT_TRUE(testsupport::filesIn(folder()).empty());
    const std::string text = log.text();
    // A pass working on files the other had already taken would fail to read or delete them, so
    // both counts have to be zero.
    EXPECT_EQ(testsupport::occurrences(text, "uploadFile failed"), 0u);
    EXPECT_EQ(testsupport::occurrences(text, "delete File failed"), 0u);
}

TEST_F(BuryPointTest, StopEndsAPassBeforeItsNextFile)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // Each upload is answered late, so the stop comes while the first one is in flight.
    server.setScript(script(authReply(server.baseUrl() + kUploadPath), 200, 0, 2.0));
    useServer(server);
    const std::vector<std::string> names
        = {"SN1_2024-01-01.json", "SN1_2024-01-02.json", "SN1_2024-01-03.json"};
    for (const std::string& name : names)
        addFile(name);

    BuryPoint bury(DataManager::getInstance(), [] { return "SN1"; });
    std::thread pass([&bury] { bury.uploadInit(); });
    // Waits until the server has recorded the first post, so the stop cannot come before the pass
    // has reached its first file.
    const bool posted = testsupport::waitUntil(
        [&] { return !only(server.requests(), "POST").empty(); }, std::chrono::seconds(10));
    // Stop and join come before the fatal check on posted: that check returns from the test when
    // it fails, and destroying a thread that is still joinable ends the whole program.
    bury.stop();
    pass.join();
    ASSERT_TRUE(posted);

    // The file in flight was taken and deleted; the others wait for a later pass.
    EXPECT_EQ(only(server.requests(), "POST").size(), 1u);
    EXPECT_EQ(testsupport::filesIn(folder()), (std::vector<std::string> {names[1], names[2]}));

    // A stopped uploader starts no pass at all.
    server.clearRequests();
    // The stop lasts beyond the pass it ended: a new call on the same object does not even ask for
    // an authorisation, so the two waiting files stay.
    bury.uploadInit();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(testsupport::filesIn(folder()).size(), 2u);
}

TEST_F(BuryPointTest, StorageAuthorisationAddressFollowsTheHostSetting)
{
    struct Case {
        const char* value; // nullptr: not set
        std::string url;
    };
    const std::vector<Case> cases = {
        {nullptr, "https://storage-auth.tarsic.invalid/oss/ossAuthorization"},
        {"auth.example.test", "https://auth.example.test/oss/ossAuthorization"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/oss/ossAuthorization"},
        {"https://auth.example.test:8443", "https://auth.example.test:8443/oss/ossAuthorization"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        if (c.value)
            ::setenv("TARSIC_STORAGE_AUTH_HOST", c.value, 1);
        else
            ::unsetenv("TARSIC_STORAGE_AUTH_HOST");
        EXPECT_EQ(BuryPoint::storageAuthUrl(), c.url);
    }
}

TEST_F(BuryPointTest, DateOfAFileName)
{
    BuryPoint bury(DataManager::getInstance(), [] { return "SN1"; });
    struct Case {
        std::string name;
        std::string date;
    };
    // The date is the text between the last underscore and the last dot. "A_B_2024-05-31.json"
    // therefore skips "A_B", and "SN1_2024-05-31.tar.json" keeps ".tar". The result is empty if
    // either mark is missing, if nothing lies between them, or if the dot comes first as in
    // "a.b_c". The text is not checked for being a date.
    const std::vector<Case> cases = {
        {"SN1_2024-05-31.json", "2024-05-31"},
        {"A_B_2024-05-31.json", "2024-05-31"},
        {"SN1_2024-05-31.tar.json", "2024-05-31.tar"},
        {"_.json", ""},
        {"notes.json", ""},
        {"SN1_2024-05-31", ""},
        {"a.b_c", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bury.getDateTimeFromPath(c.name), c.date) << c.name;
}

TEST_F(BuryPointTest, TodayIsTheLocalCalendarDay)
{
    BuryPoint bury(DataManager::getInstance(), [] { return "SN1"; });
    struct Case {
        std::string date;
        bool today;
    };
    // The neighbouring days show that the day itself is compared, and the row 365 days back that
    // the year counts too, since it can fall on the same month and day. Text that is no date, or
    // empty, is simply not today and raises no error.
    const std::vector<Case> cases = {
        {today(), true},
        {dateOffset(-1), false},
        {dateOffset(1), false},
        {dateOffset(-365), false},
        {"2024-05-31", false},
        {"not a date", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bury.isCurrentDate(c.date), c.today) << c.date;
}

TEST_F(BuryPointTest, AFileBelongsToThisMachineWhenItsNameHoldsTheSerialOfThePass)
{
    // The default authorisation host is never looked up: the passes only read the serial.
    struct Case {
        std::string serial;
        std::string name;
        bool mine;
    };
    // The serial may stand anywhere in the name, so "XSN1Y_..." belongs to "SN1", but upper and
    // lower case differ. An empty serial is contained in any name, which is why a machine whose
    // serial cannot be read takes all finished files.
    const std::vector<Case> cases = {
        {"SN1", "SN1_2024-05-31.json", true},
        {"SN1", "XSN1Y_2024-05-31.json", true},
        {"SN1", "SN2_2024-05-31.json", false},
        {"SN1", "sn1_2024-05-31.json", false},
        {"", "SN2_2024-05-31.json", true},
        {"", "anything", true},
    };
    for (const Case& c : cases) {
        BuryPoint bury(DataManager::getInstance(), [&c] { return c.serial; });
        // The pass has to run before the question is asked, because the serial compared with the
        // name is the one read by the pass. A new uploader per row keeps the serial of the row
        // before out of it.
        bury.uploadInit();
        EXPECT_EQ(bury.isSimpleDiskSn(c.name), c.mine) << c.serial << " " << c.name;
    }
}

} // namespace
