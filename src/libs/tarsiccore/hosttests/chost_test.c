/* A host written in C: loads libtarsiccore.so with dlopen, as a C program sees it through the
   exported headers, and checks initialisation, its failure codes and ping. Each case runs in a
   child process of its own (the SDK starts once per process). Argument: the library's path. */

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char* g_library;
static char g_base[256];
/* Counted in the child process and turned into its exit status by runCase; the parent's copy stays
   0. */
static int g_failures;

/* A failed check is reported and counted but does not stop the case. The do/while (0) makes the
   macro a single statement, usable in an unbraced if. */
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);          \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* The library's functions, typed by the headers' declarations. */
static __typeof__(&zlInit) p_zlInit;
static __typeof__(&zlInitW) p_zlInitW;
static __typeof__(&init) p_init;
static __typeof__(&zlPing) p_zlPing;
static __typeof__(&ping) p_ping;
static __typeof__(&zlSetPlatform) p_zlSetPlatform;

/* Runs in the child, once per case. Exit status 2 ends the case at once and runCase counts it as a
   failure, since it accepts only 0. */
static void load(void)
{
    void* lib = dlopen(g_library, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "dlopen failed: %s\n", dlerror());
        exit(2);
    }
    p_zlInit = (__typeof__(&zlInit))dlsym(lib, "zlInit");
    p_zlInitW = (__typeof__(&zlInitW))dlsym(lib, "zlInitW");
    p_init = (__typeof__(&init))dlsym(lib, "init");
    p_zlPing = (__typeof__(&zlPing))dlsym(lib, "zlPing");
    p_ping = (__typeof__(&ping))dlsym(lib, "ping");
    p_zlSetPlatform = (__typeof__(&zlSetPlatform))dlsym(lib, "zlSetPlatform");
    if (!p_zlInit || !p_zlInitW || !p_init || !p_zlPing || !p_ping || !p_zlSetPlatform) {
        fprintf(stderr, "a function is missing\n");
        exit(2);
    }
}

/* What onPong saw last. The parent never pings, so each forked case starts with these at zero. */
static int g_pongs;
static unsigned short g_pongCode;
static char g_pongText[64];

static void onPong(unsigned short code, const char* data)
{
    ++g_pongs;
    g_pongCode = code;
    /* Copies the text so that a case can compare it after the ping has returned. A null pointer is
       replaced first because %s must not be given one. */
    snprintf(g_pongText, sizeof(g_pongText), "%s", data ? data : "(null)");
}

static int isFile(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

static void path(char* out, size_t size, const char* tail)
{
    snprintf(out, size, "%s%s", g_base, tail);
}

/* Checks that ping is silent before initialisation and answers within the call afterwards, and
   that a root in another spelling leads to the same folder. */
static void caseStartsAndPings(void)
{
    char root[512], log[512], db[512];
    load();
    p_zlPing(&onPong);
    CHECK(g_pongs == 0);
    /* Native separators and one trailing separator are normalised. */
    path(root, sizeof(root), "\\ok\\");
    CHECK(p_zlInit(root, "c-host-credentials") == 0);
    path(log, sizeof(log), "/ok/log/tarsiccore.log");
    path(db, sizeof(db), "/ok/db/tarsiccore.db");
    CHECK(isFile(log));
    CHECK(isFile(db));
    p_zlPing(&onPong);
    CHECK(g_pongs == 1);
    CHECK(g_pongCode == 0);
    CHECK(strcmp(g_pongText, "pong") == 0);
    p_ping(&onPong);
    CHECK(g_pongs == 2);
    /* Passes if nothing crashes: a child killed by a signal fails in runCase. */
    p_zlPing(NULL);
    /* A repeated initialisation (two slashes at the end: one stays) answers as the first. */
    path(root, sizeof(root), "/ok//");
    CHECK(p_zlInitW(root, "c-host-credentials") == 0);
    /* Once started, even an empty root answers 0, whereas caseEmptyRoot gets 65286 for it in a
       fresh process. */
    CHECK(p_init(root, "") == 0);
}

/* A regular file stands where the root needs a parent folder, so nothing can be created below it
   and the log, needed first, fails. */
static void caseLogFails(void)
{
    char blocker[512], root[512];
    FILE* f;
    load();
    path(blocker, sizeof(blocker), "/plain-file");
    f = fopen(blocker, "w");
    fputs("x", f);
    fclose(f);
    path(root, sizeof(root), "/plain-file/sdk/");
    CHECK(p_zlInit(root, "x") == 65286);
    p_zlPing(&onPong);
    CHECK(g_pongs == 0);
}

/* The root is usable, so the log can open, but a file occupies the name "db" that the store needs
   as a folder. Hence 65287 here and not 65286. */
static void caseStoreFails(void)
{
    char root[512], db[512];
    FILE* f;
    load();
    path(root, sizeof(root), "/nodb");
    mkdir(root, 0700);
    path(db, sizeof(db), "/nodb/db");
    f = fopen(db, "w");
    fputs("not a folder", f);
    fclose(f);
    CHECK(p_zlInit(root, "x") == 65287);
    p_zlPing(&onPong);
    CHECK(g_pongs == 0);
}

static void caseEmptyRoot(void)
{
    load();
    CHECK(p_zlInit("", "x") == 65286);
    /* A lone separator counts as an empty root, not as the file system's root. */
    CHECK(p_zlInit("/", "x") == 65286);
    CHECK(p_zlInit(NULL, NULL) == 65286);
    p_zlPing(&onPong);
    CHECK(g_pongs == 0);
}

static int runCase(const char* name, void (*body)(void))
{
    int status = 0;
    pid_t pid;
    /* Flushed before the fork, otherwise text still buffered would be copied into the child and
       printed a second time when it exits. */
    fflush(stdout);
    fflush(stderr);
    pid = fork();
    if (pid == 0) {
        body();
        exit(g_failures ? 1 : 0); /* static destruction of the library runs here */
    }
    waitpid(pid, &status, 0);
    /* The exit status is valid only after a normal exit, so WIFEXITED is asked first; a crash
       falls through to the failure line. */
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        printf("[ OK ] %s\n", name);
        return 0;
    }
    printf("[FAIL] %s (status %d)\n", name, status);
    return 1;
}

int main(int argc, char** argv)
{
    int failed = 0;
    char command[300];
    if (argc < 2) {
        fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    g_library = argv[1];
    snprintf(g_base, sizeof(g_base), "/tmp/tarsic-chost-XXXXXX");
    /* mkdtemp replaces the six X in g_base itself, so this must come before the first case; the
       children inherit the finished name. */
    if (!mkdtemp(g_base))
        return 2;
    /* Each case returns 0 or 1, so failed is the number of failed cases. They share g_base but use
       different names below it, so none sees another's files. */
    failed += runCase("start-up and ping", caseStartsAndPings);
    failed += runCase("log cannot be opened", caseLogFails);
    failed += runCase("store cannot be opened", caseStoreFails);
    failed += runCase("empty root", caseEmptyRoot);
    snprintf(command, sizeof(command), "rm -rf '%s'", g_base);
    if (system(command) != 0)
        fprintf(stderr, "could not remove %s\n", g_base);
    return failed ? 1 : 0;
}
