#include "tarsiccommon/tarsiccommon.h"

#include "http/reservedhost.h"
#include "logmask/logtext.h"
#include "quiltime/quiltime.h"
#include "records/programtransfer/programtransferrecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QTime>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr const char* passwordSuffixKey = "ftpPasswordSuffix";
constexpr const char* passwordSuffixDefault = "changeme!";
constexpr const char* probeHostKey = "internetProbeHost";
constexpr const char* probeHostDefault = "probe.tarsic.invalid";
// How long hasInternet() waits for the resolver (ms): it runs on the callers' threads, which a
// resolver that never answers would hold for its whole time-outs.
constexpr const char* probeWaitKey = "internetProbeWaitMs";
constexpr long long probeWaitDefaultMs = 500;

QString q(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string s(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A whole text of decimal digits (an optional leading "-") within 32 bits; 0 otherwise.
std::int32_t decimal32(const std::string& text)
{
    if (text.empty() || text.size() > 11)
        return 0;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return 0;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return 0;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX)
        return 0;
    return static_cast<std::int32_t>(v);
}

// A whole text of decimal digits within 63 bits (a listed file size); 0 otherwise.
std::int64_t decimal64(const std::string& text)
{
    if (text.empty() || text.size() > 19)
        return 0;
    for (char c : text)
        if (c < '0' || c > '9')
            return 0;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0)
        return 0;
    return static_cast<std::int64_t>(v);
}

bool allDigits(const std::string& text, std::size_t from, std::size_t to)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// One line of a Unix long listing: mode, links, owner, group, size, month, day, time or year,
// then the name as the rest of the line, blanks and all (for a link "name -> target", the target).
// The size is the first number that a month, a day and a time or year follow, so that
// listings without a group column read too. False when the line is not of that form.
bool readUnixListingLine(const std::string& line, ns::FileInfo& info)
{
    std::vector<std::pair<std::size_t, std::size_t>> fields; // [begin, end) of each field
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(line.find(' ', i), line.size());
        fields.emplace_back(i, end);
        i = end;
    }
    for (std::size_t k = 1; k + 4 < fields.size(); ++k) {
        const auto& size = fields[k];
        const auto& month = fields[k + 1];
        const auto& day = fields[k + 2];
        const auto& clock = fields[k + 3];
        const bool monthName = month.second - month.first == 3
            && std::isalpha(static_cast<unsigned char>(line[month.first]))
            && std::isalpha(static_cast<unsigned char>(line[month.first + 1]))
            && std::isalpha(static_cast<unsigned char>(line[month.first + 2]));
        const std::size_t colon = line.find(':', clock.first);
        const bool timeOrYear
            = (clock.second - clock.first == 4 && allDigits(line, clock.first, clock.second))
            || (colon < clock.second && allDigits(line, clock.first, colon)
                && allDigits(line, colon + 1, clock.second));
        if (!allDigits(line, size.first, size.second) || !monthName || day.second - day.first > 2
            || !allDigits(line, day.first, day.second) || !timeOrYear)
            continue;
        std::string name = line.substr(clock.second + 1);
        if (line[0] == 'l') {
            // A link stands for its target, so that a target outside the folder is seen.
            const std::size_t arrow = name.find(" -> ");
            if (arrow != std::string::npos)
                name.erase(0, arrow + 4);
        }
        info.name = std::move(name);
        info.size = decimal64(line.substr(size.first, size.second - size.first));
        return true;
    }
    return false;
}

// A blocking name look-up; names under the reserved ".invalid" domain never resolve and are
// not sent to the resolver at all.
bool resolves(const std::string& host)
{
    if (host.empty() || reservedhost::isInvalidDomain(host))
        return false;
    // The system resolver directly: Qt's look-up wants an application object the SDK's hosts
    // need not have.
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    freeaddrinfo(result);
    return true;
}

// The internet probe's look-up, on a thread of its own: a caller waits for it up to the bound
// and then takes the probe as failed. A look-up that outlasts its callers' waits (a resolver
// that never answers holds it for the resolver's own time-outs) is joined by the next caller
// instead of a second one being started, so at most one thread waits on the resolver.
class ProbeLookUp {
public:
    bool resolves(const std::string& host, std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::uint64_t awaited = m_finished + 1;
        if (!m_running) {
            try {
                std::thread([this, host] { run(host); }).detach();
            } catch (const std::system_error& e) {
                TLOG_ERROR("TarsicCommon::hasInternet cannot start its look-up: {}",
                    LogText::thrown(e.what()));
                return false;
            }
            m_running = true;
        }
        if (!m_done.wait_for(lock, bound, [&] { return m_finished >= awaited; })) {
            TLOG_WARN("TarsicCommon::hasInternet no answer of the resolver within {} ms",
                static_cast<long long>(bound.count()));
            return false;
        }
        return m_result;
    }

    // Never destroyed: a look-up may outlast every caller, up to the end of the process.
    static ProbeLookUp& instance()
    {
        static ProbeLookUp* const probe = new ProbeLookUp;
        return *probe;
    }

private:
    void run(const std::string& host)
    {
        const bool found = ::resolves(host);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = found;
        m_running = false;
        ++m_finished;
        m_done.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_running = false;
    std::uint64_t m_finished = 0; // look-ups ended
    bool m_result = false; // of the last one
};

} // namespace

TarsicCommon::TarsicCommon() = default;

bool TarsicCommon::clearFile(const std::string& folder)
{
    QDir dir(q(folder));
    if (!dir.exists())
        return false;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
    return true;
}

bool TarsicCommon::createDir(const std::string& folder)
{
    if (QFileInfo::exists(q(folder)))
        return true;
    return QDir().mkpath(q(folder));
}

std::string TarsicCommon::getCurrentTime()
{
    return std::to_string(QDateTime::currentSecsSinceEpoch());
}

int TarsicCommon::getCurrentTime2Int()
{
    return static_cast<int>(QDateTime::currentSecsSinceEpoch());
}

QString TarsicCommon::getCurrentTime2MilliSecond()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

ns::FileInfos TarsicCommon::getFTPFileNames(const std::string& listingPath)
{
    std::ifstream in(listingPath, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return readFTPListing(text.str());
}

ns::FileInfos TarsicCommon::readFTPListing(const std::string& listing)
{
    ns::FileInfos result;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        // Listings arrive with CR LF line ends; the name must not keep the CR.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == 'd')
            continue;
        ns::FileInfo info;
        if (!readUnixListingLine(line, info)) {
            // Not a long-listing line: its last blank-separated word is taken as the name.
            const size_t blank = line.rfind(' ');
            info.name = blank == std::string::npos ? line : line.substr(blank + 1);
        }
        result.fileInfos.push_back(std::move(info));
    }
    return result;
}

namespace {

// The size and modification time of the file at path; false when it cannot be looked at.
bool mediaFileOf(const std::string& path, MediaFile& file)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    file.size = static_cast<std::int64_t>(status.st_size);
    file.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000LL
        + static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return true;
}

bool sameFile(const MediaFile& a, const MediaFile& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs;
}

} // namespace

std::string TarsicCommon::getFileMD5(const std::string& path)
{
    if (path.empty())
        return {};
    // A cached digest answers only for the file it was made from: a file changed or replaced
    // at the path since is read again.
    MediaFile before;
    if (!mediaFileOf(path, before))
        return {};
    const std::string cached = m_dataManager.getMD5Of(path, before);
    if (!cached.empty())
        return cached;
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Streamed: media files can be far larger than memory should hold at once.
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    const std::string digest = hash.result().toHex().toStdString();
    // A file that changed while it was read is answered, but its digest is not kept.
    MediaFile after;
    if (mediaFileOf(path, after) && sameFile(before, after)
        && !m_dataManager.write("setMD5WithMediaPath",
            [&](StoreChange& change) { return change.setMD5Of(path, before, digest); }))
        TLOG_WARN("TarsicCommon::getFileMD5 the digest of {} is not cached", path);
    return digest;
}

std::vector<std::string> TarsicCommon::getFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    QDir dir(q(folder));
    if (!dir.exists())
        return names;
    const QStringList list
        = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : list)
        names.push_back(s(name));
    return names;
}

long TarsicCommon::getFileTotalSize(const ns::SendProgramFilePaths& paths)
{
    long total = 0;
    for (const auto& media : paths.mediasPath)
        total += getSignalFileSize(media.first);
    return total;
}

std::string TarsicCommon::getFtpPassword(const std::string& sn)
{
    std::string head
        = sn.size() >= 8 ? sn.substr(sn.size() - 8) : std::string(8 - sn.size(), '0') + sn;
    const std::string suffix = Settings::text(passwordSuffixKey, passwordSuffixDefault);
    if (suffix.size() != 9)
        TLOG_WARN("the setting {} should hold nine characters, it holds {}", passwordSuffixKey,
            suffix.size());
    return head + suffix;
}

std::string TarsicCommon::getHardWare()
{
    if (m_hardWare.init() >= 0)
        return m_hardWare.getSystemDiskSN();
    return {};
}

long TarsicCommon::getSignalFileSize(const std::string& path)
{
    if (path.empty())
        return 0;
    const QFileInfo info(q(path));
    if (!info.exists() || !info.isFile())
        return 0;
    return static_cast<long>(info.size());
}

std::string TarsicCommon::getStringMD5(const std::string& text)
{
    return QCryptographicHash::hash(q(text).toLatin1(), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

int TarsicCommon::getWebResponseTime(const std::string& host)
{
    const std::int64_t start = QuilTime::getCurrentMilliseconds();
    if (!resolves(host))
        return 10000;
    return static_cast<int>(QuilTime::getCurrentMilliseconds() - start);
}

bool TarsicCommon::hasInternet()
{
    const std::chrono::milliseconds bound(Settings::boundMs(probeWaitKey, probeWaitDefaultMs));
    return ProbeLookUp::instance().resolves(Settings::text(probeHostKey, probeHostDefault), bound);
}

void TarsicCommon::hello() { }

std::string TarsicCommon::intToString(int value)
{
    return std::to_string(value);
}

std::int64_t TarsicCommon::programNameToProgramID(const std::string& programName)
{
    if (programName.size() <= 7)
        return 0;
    return decimal32(programName.substr(7));
}

namespace {

// Sub-folders first, then the folder's own matches. A folder already visited on the way down
// (a link back up the tree) is not entered again, so the walk always ends.
void searchInto(const QString& folder, const QStringList& filters, std::vector<std::string>& found,
    QStringList& visited)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QString canonical = dir.canonicalPath();
    if (visited.contains(canonical))
        return;
    visited << canonical;
    const QFileInfoList subfolders
        = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders)
        searchInto(sub.absoluteFilePath(), filters, found, visited);
    const QFileInfoList matches = dir.entryInfoList(
        filters, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& m : matches)
        found.push_back(s(m.absoluteFilePath()));
    visited.removeLast();
}

} // namespace

std::vector<std::string> TarsicCommon::searchFile(const std::string& folder,
    const std::vector<std::string>& patterns, std::vector<std::string>& found)
{
    QStringList filters;
    for (const std::string& p : patterns)
        filters << q(p);
    QStringList visited;
    searchInto(q(folder), filters, found, visited);
    return found;
}

std::string TarsicCommon::spliteString(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TarsicCommon::spliteStringGetSuffix(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

std::string TarsicCommon::stringUnicode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string TarsicCommon::throughNameGetMD5(const std::string& fileName)
{
    const size_t dot = fileName.find('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::int64_t TarsicCommon::timeToUTCMill(const std::string& dateTime)
{
    constexpr std::int64_t invalid = 4294967295LL;
    const QString text = q(dateTime);
    // Date and time are parsed apart and joined as UTC, so that no local-time rule (a
    // daylight-saving gap) can touch the value.
    if (text.size() != 19 || text[10] != QLatin1Char(' '))
        return invalid;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return invalid;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

bool TarsicCommon::writeJsonFile(const std::string& path, const std::string& text)
{
    // Written beside the file and put in its place only when whole: a write that fails (a full
    // disk) leaves the earlier file as it was, never a part of the new one under its name.
    QSaveFile file(q(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        TLOG_ERROR("File open error");
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << q(text) << "\n";
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        TLOG_ERROR("File write error, path = {}: {}", path, file.errorString().toStdString());
        return false;
    }
    return true;
}
