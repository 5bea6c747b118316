#include "uploaddump/zqexceptionhandler.h"

#include "logmask/logtext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Everything the handler reads is prepared at install time in fixed buffers.
constexpr std::size_t kTextSize = 4096;
constexpr int kMaxFrames = 128;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

char g_dumpFolder[kTextSize]; // without a trailing "/"
char g_shownFolder[kTextSize]; // g_dumpFolder as the side file shows it
char g_company[kTextSize];
char g_appName[kTextSize];
char g_version[kTextSize];
char g_exePath[kTextSize];
char g_startTime[32];
long g_utcOffset = 0; // seconds east of UTC at install time
struct sigaction g_previous[kSignalCount];
std::atomic<int> g_handling {0};
alignas(16) char g_altStack[64 * 1024];

void copyText(char* target, std::string_view text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), kTextSize - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

void copyText(char* target, const QByteArray& text)
{
    copyText(target, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// The side file is read line by line: a text the host or its settings gave (a version, a
// folder, the program's name or path) is written as the log's line writer escapes it, so a line
// break in it cannot forge the next field; a long one is cut between escapes, never inside one,
// with room left for the cut's size marker.
void copyShown(char* target, const QByteArray& text)
{
    constexpr std::size_t markerRoom = 64;
    copyText(target,
        LogText::escapedCut(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
            kTextSize - markerRoom));
}

// A bounded text buffer for the handler: appends never overrun, they cut.
struct Line {
    char text[kTextSize];
    std::size_t size = 0;

    Line& clear()
    {
        size = 0;
        text[0] = '\0';
        return *this;
    }
    Line& add(const char* s)
    {
        while (*s && size + 1 < sizeof(text))
            text[size++] = *s++;
        text[size] = '\0';
        return *this;
    }
    Line& add(char c)
    {
        const char s[2] = {c, '\0'};
        return add(s);
    }
    Line& number(std::uint64_t value, unsigned base = 10, int width = 0)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < 24);
        while (n < width && n < 24)
            digits[n++] = '0';
        while (n)
            add(digits[--n]);
        return *this;
    }
    Line& hex(std::uint64_t value) { return add("0x").number(value, 16); }
};

// The handler's working memory. Only one thread ever runs the handler, and a signal stack (ours
// or one the host or a sanitizer set up) may be small: nothing large lives on it.
Line g_identifier;
Line g_dumpPath;
Line g_sidePath;
Line g_scratch;
void* g_frames[kMaxFrames];
char g_copyBuffer[4096];

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeLine(int fd, const Line& line)
{
    writeAll(fd, line.text, line.size);
}

// "yyyy-MM-dd HH:mm:ss" of a local time given as seconds since the epoch plus the offset.
void formatTime(Line& line, std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    line.number(static_cast<std::uint64_t>(year), 10, 4).add('-');
    line.number(static_cast<std::uint64_t>(month), 10, 2).add('-');
    line.number(static_cast<std::uint64_t>(day), 10, 2).add(' ');
    line.number(static_cast<std::uint64_t>(rest / 3600), 10, 2).add(':');
    line.number(static_cast<std::uint64_t>(rest / 60 % 60), 10, 2).add(':');
    line.number(static_cast<std::uint64_t>(rest % 60), 10, 2);
}

// A random GUID text (8-4-4-4-12 hexadecimal digits, version 4) from /dev/urandom; the process
// id and the clock stand in when it cannot be read.
void makeIdentifier(Line& id)
{
    unsigned char bytes[16] = {};
    bool random = false;
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        random = ::read(fd, bytes, sizeof(bytes)) == static_cast<ssize_t>(sizeof(bytes));
        ::close(fd);
    }
    if (!random) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const std::uint64_t a = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u
            + static_cast<std::uint64_t>(now.tv_nsec);
        const std::uint64_t b = static_cast<std::uint64_t>(::getpid());
        std::memcpy(bytes, &a, 8);
        std::memcpy(bytes + 8, &b, 8);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id.add('-');
        id.number(bytes[i], 16, 2);
    }
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

void writeDump(const char* path, int sig, const siginfo_t* info)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    Line& line = g_scratch.clear();
    line.add("tarsic crash dump 1\nsignal: ").number(static_cast<unsigned>(sig));
    line.add(" (").add(signalName(sig)).add(")\ncode: ");
    line.number(static_cast<std::uint64_t>(static_cast<std::uint32_t>(info ? info->si_code : 0)));
    line.add("\naddress: ").hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    line.add("\npid: ").number(static_cast<std::uint64_t>(::getpid()));
    line.add("\nthread: ").number(static_cast<std::uint64_t>(::syscall(SYS_gettid)));
    line.add("\nbacktrace:\n");
    writeLine(fd, line);

    const int count = ::backtrace(g_frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        g_scratch.clear().hex(reinterpret_cast<std::uintptr_t>(g_frames[i])).add('\n');
        writeLine(fd, g_scratch);
    }

    writeLine(fd, g_scratch.clear().add("maps:\n"));
    const int in = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        for (;;) {
            const ssize_t n = ::read(in, g_copyBuffer, sizeof(g_copyBuffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            writeAll(fd, g_copyBuffer, static_cast<std::size_t>(n));
        }
        ::close(in);
    }
    ::close(fd);
}

void writeSideFile(const char* path, const char* identifier)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeLine(fd, g_scratch.clear().add(g_shownFolder).add('/').add(identifier).add(".dmp\n"));
    writeLine(fd, g_scratch.clear().add(g_company).add('\n'));
    writeLine(fd, g_scratch.clear().add(g_appName).add('\n'));
    writeLine(fd, g_scratch.clear().add(g_version).add('\n'));
    writeLine(fd, g_scratch.clear().add(g_exePath).add('\n'));
    writeLine(fd, g_scratch.clear().add("StartTime:").add(g_startTime).add('\n'));
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    g_scratch.clear().add("CurrentTime:");
    formatTime(g_scratch, static_cast<std::int64_t>(now.tv_sec) + g_utcOffset);
    writeLine(fd, g_scratch.add('\n'));
    ::close(fd);
}

void onCrash(int sig, siginfo_t* info, void* /*context*/)
{
    const int savedErrno = errno;
    // One thread writes; any other crashing thread waits for the process to end.
    if (g_handling.exchange(1) != 0) {
        for (;;)
            ::pause();
    }
    makeIdentifier(g_identifier.clear());
    g_dumpPath.clear().add(g_dumpFolder).add('/').add(g_identifier.text).add(".dmp");
    g_sidePath.clear().add(g_dumpFolder).add('/').add(g_identifier.text).add(".txt");
    writeDump(g_dumpPath.text, sig, info);
    writeSideFile(g_sidePath.text, g_identifier.text);

    // Hand the signal on: to the handler installed before this one, or to the default action.
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == sig)
            ::sigaction(sig, &g_previous[i], nullptr);
    }
    errno = savedErrno;
    // Delivered once this handler returns (the signal is blocked while it runs); a fault that
    // repeats on return reaches the same action.
    ::raise(sig);
}

QByteArray localTimeText(const QDateTime& time)
{
    return time.toString("yyyy-MM-dd HH:mm:ss").toUtf8();
}

QByteArray executablePath()
{
    char path[kTextSize];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? QByteArray(path, static_cast<int>(n)) : QByteArray();
}

QByteArray applicationName(const QByteArray& exePath)
{
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        return name.toUtf8();
    return QFileInfo(QString::fromUtf8(exePath)).fileName().toUtf8();
}

bool prepareFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    return dir.exists() || QDir().mkdir(folder);
}

} // namespace

ZQExceptionHandler::ZQExceptionHandler(
    const QString& dumpFolder, const QString& version, const QString& company)
{
    const QDateTime start = QDateTime::currentDateTime();
    if (!prepareFolder(dumpFolder)) {
        qDebug() << "ZQExceptionHandler initialization failed!";
        return;
    }
    QString folder = QDir::cleanPath(dumpFolder);
    copyText(g_dumpFolder, folder.toUtf8());
    copyShown(g_shownFolder, folder.toUtf8());
    copyShown(g_company, company.toUtf8());
    copyShown(g_version, version.toUtf8());
    const QByteArray exe = executablePath();
    copyShown(g_exePath, exe);
    copyShown(g_appName, applicationName(exe));
    const QByteArray startText = localTimeText(start);
    std::memcpy(g_startTime, startText.constData(),
        std::min<std::size_t>(static_cast<std::size_t>(startText.size()), sizeof(g_startTime) - 1));
    g_utcOffset = start.offsetFromUtc();

    // backtrace() loads its unwinder on first use, which allocates: do that now, not in the
    // handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // The alternate stack serves the installing thread (a stack overflow there still gets its
    // dump); a thread that has its own keeps it.
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack {};
        stack.ss_sp = g_altStack;
        stack.ss_size = sizeof(g_altStack);
        ::sigaltstack(&stack, nullptr);
    }

    struct sigaction action { };
    action.sa_sigaction = &onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_installed = true;
}
