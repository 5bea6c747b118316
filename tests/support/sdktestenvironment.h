#pragma once

// One log file and one local store for a whole test program of the core, and a check of the
// log when the program ends (a test program that logs secrets greps the log for them there).
// Header only: it uses the SDK's libraries, which the test programs link and this support
// library does not.

#include "datamanager/datamanager.h"
#include "spdlogger/spdlogger.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace testsupport {

class SdkTestEnvironment : public ::testing::Environment {
public:
    // atEnd gets the whole log when the program's tests have run.
    explicit SdkTestEnvironment(
        std::string logName, std::function<void(const std::string& log)> atEnd = {})
        : m_logName(std::move(logName))
        , m_atEnd(std::move(atEnd))
    {
    }

    // Registers one for the program (call it before the tests run); the object lives until exit.
    static SdkTestEnvironment& install(
        std::string logName, std::function<void(const std::string& log)> atEnd = {})
    {
        auto* environment = new SdkTestEnvironment(std::move(logName), std::move(atEnd));
        ::testing::AddGlobalTestEnvironment(environment);
        return *environment;
    }

    void SetUp() override
    {
        m_logFile = m_dir.file(m_logName);
        SpdLogger::init(m_logFile, 10, 2, LogLevel::Debug, nullptr, false);
        ASSERT_TRUE(DataManager::getInstance().init(m_dir.path() + "/", "tarsiccore.db"));
    }

    void TearDown() override
    {
        if (m_atEnd)
            m_atEnd(logText());
    }

    const std::string& logFile() const { return m_logFile; }
    const TempDir& dir() const { return m_dir; }

    // The log so far (flushed first).
    std::string logText() const
    {
        if (auto logger = SpdLogger::getSpdLog())
            logger->flush();
        return readWholeFile(m_logFile);
    }

private:
    TempDir m_dir;
    std::string m_logName;
    std::string m_logFile;
    std::function<void(const std::string& log)> m_atEnd;
};

} // namespace testsupport
