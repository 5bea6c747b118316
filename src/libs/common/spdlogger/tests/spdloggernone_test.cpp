#include "spdlogger/spdlogger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// This program never builds the logger: every macro is a quiet no-op.
TEST(SpdLoggerWithoutInit, MacrosDoNothing)
{
    EXPECT_FALSE(SpdLogger::getSpdLog());
    SpdLogger::setLogLevel(LogLevel::Debug);
    TLOG_TRACE("t");
    TLOG_DEBUG("d {}", 1);
    TLOG_INFO("i {} {}", 1, "two");
    TLOG_WARN("w");
    TLOG_ERROR("e {}", std::string("x"));
    TLOG_CRITICAL("c");
    EXPECT_FALSE(SpdLogger::getSpdLog());
}

} // namespace
