#pragma once

#include "utils/CiString.h"

#include <gtest/gtest.h>

namespace XVUtils {

// Lets a failed expectation show the text instead of a list of characters.
inline void PrintTo(const ci_wstring& text, std::ostream* out)
{
    *out << testing::PrintToString(ToWide(text));
}

} // namespace XVUtils
