#pragma once

#include "records/ftp/ftprecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

// The FTP work a module starts from a terminal's reply (the screenshot's fetch, the
// receiving-card upload): each run on a thread the module owns, never on the transport's
// callback thread, which serves every other reply of that terminal meanwhile. The module's end
// (end(), from its destructor) stops every run: its transfer ends, its clean-up gives up, and a
// run that had not answered answers ERR_CURL_ABORTED_BY_CALLBACK once. A run's answer is made
// on its own thread with no lock held; a module ended on that thread (the host releases it
// inside the answer) joins none of its threads.
class TARSIC_EXPORT FileRuns {
public:
    // A run's FTP session, its own client: one transfer at a time, each a log-in of its own.
    class TARSIC_EXPORT Session {
    public:
        // As TerminalFiles::fetch and TerminalFiles::upload, but ended by the module's end
        // (ERR_CURL_ABORTED_BY_CALLBACK), and an upload's clean-up gives up at the end.
        unsigned short fetch(const ns::FtpParam& terminal, const std::string& remotePath,
            const std::string& localPath, std::string& text);
        unsigned short upload(const ns::FtpParam& terminal, const std::string& localPath,
            const std::string& remotePath, std::string& text);
        // True once the module's end reached the run.
        bool stopped() const;
        // For a run whose last step is a terminal request: the callback that gives the run's
        // answer, once, when that reply comes; the body's own result is then not used. A
        // callback dropped without a call (its connection gone) answers the stop code.
        ResultCallback answerLater();
        // Runs step while the module exists (its end waits for a step under way on another
        // thread); false, without running it, once the end has come. For what reaches the
        // module's transport or store from the run.
        bool whileModuleLives(const std::function<void()>& step);

        struct State;
        explicit Session(std::shared_ptr<State> state);

    private:
        std::shared_ptr<State> m_state;
    };

    using Result = std::pair<unsigned short, std::string>;
    using Body = std::function<Result(Session&)>;

    // What a reply callback holds: it may start runs also after the module has gone (they
    // are answered with the stop code at once, on the calling thread).
    class TARSIC_EXPORT Handle {
    public:
        // Runs body on a new thread of the module and answers its result once; returns at once.
        // A body that throws answers ERR_COMMON with the exception's text.
        void start(const char* name, ResultCallback answer, Body body) const;

    private:
        friend class FileRuns;
        struct Shared;
        explicit Handle(std::shared_ptr<Shared> shared);
        std::shared_ptr<Shared> m_shared;
    };

    FileRuns();
    // end().
    ~FileRuns();
    FileRuns(const FileRuns&) = delete;
    FileRuns& operator=(const FileRuns&) = delete;

    Handle handle() const;
    // Stops every run and ends the module's threads (joined, or let go on one of them); runs
    // started afterwards answer the stop code at once. Safe to call again.
    void end();

    // Runs under way (started and not yet answered).
    std::size_t running() const;

private:
    Handle m_handle;
};
