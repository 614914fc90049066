#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvo {
namespace {

TEST(ValueText, FloatsFollowTheShortestRoundTripRule) {
    const std::pair<double, const char*> cases[] = {
        {30.0, "30.0"},   {12.5, "12.5"},   {0.0001, "0.0001"}, {1e-05, "1e-05"},
        {1e16, "1e+16"},  {0.1 + 0.2, "0.30000000000000004"},   {-2.5, "-2.5"},
        {0.0, "0.0"},     {1e15, "1000000000000000.0"},         {123456789.125, "123456789.125"},
        {1.5e-7, "1.5e-07"}, {2.5e100, "2.5e+100"},             {-0.0, "-0.0"},
        {9999999999999998.0, "9999999999999998.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(float_text(value), text) << text;
}

}  // namespace
}  // namespace tarvo
