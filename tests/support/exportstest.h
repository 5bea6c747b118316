#pragma once

// A test program of exported functions with the SDK started once under a temporary folder, the
// host's answers of each test recorded in m_host through the C callbacks of hostcallbacks.h.
// Header only: it calls the SDK, which the test programs link and this support library does not.
//
//   class TransferExports : public testsupport::ExportsTest {};
//   zlStartTransferProgramAsync(request.c_str(), recordingCallback);

#include "callbackrecorder.h"
#include "exporttarsiccore.h"
#include "hostcallbacks.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

class ExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(zlInit(sdkRoot().c_str(), "credentials"), 0); }
    void SetUp() override { hostTarget() = &m_host; }
    void TearDown() override { hostTarget() = nullptr; }

    // The temporary folder of the program, and the SDK's root below it.
    static const std::string& folder()
    {
        static TempDir dir;
        return dir.path();
    }
    static std::string sdkRoot() { return folder() + "/sdk"; }

    CallbackRecorder m_host;
};

} // namespace testsupport
