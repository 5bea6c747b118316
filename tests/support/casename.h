#pragma once

// Names the cases of a parameterised suite by the name field of their case record:
//
//   INSTANTIATE_TEST_SUITE_P(Cases, FrameReaderStream, ::testing::Values(...),
//       testsupport::caseName);
//
// ctest takes a case's name from gtest's name alone (never from gtest's print of the
// parameter, a byte dump with heap addresses for a record without a printer), so every suite
// names its cases; the names must be unique and made of letters, digits and '_'.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

inline constexpr CaseName caseName {};

} // namespace testsupport
