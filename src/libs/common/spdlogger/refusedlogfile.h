#pragma once

#include <spdlog/common.h>

// The log file's name holds a link or another user's file: the file sink does not open it,
// and SpdLogger::init goes on without the file (a line on standard error says so).
class refused_log_file : public spdlog::spdlog_ex {
public:
    using spdlog::spdlog_ex::spdlog_ex;
};
