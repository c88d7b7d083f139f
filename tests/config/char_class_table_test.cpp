/*
 * Checks the class g_charClasses gives sample bytes: CR and LF end lines, byte 0 is space, bytes
 * 128 and 255 are word bytes, and 127 is punctuation.
 */
#include <gtest/gtest.h>

#include "config/CharClassTable.h"

namespace {

TEST(CharClassTable, ClassesOfByteValues)
{
    struct Case { unsigned char c; CharClass cls; } cases[] = {
        {'\r', CharClassLineEnd}, {'\n', CharClassLineEnd}, {0, CharClassSpace},
        {'\t', CharClassSpace},   {' ', CharClassSpace},    {'a', CharClassWord},
        {'Z', CharClassWord},     {'7', CharClassWord},     {'_', CharClassWord},
        {128, CharClassWord},     {255, CharClassWord},     {'!', CharClassPunctuation},
        {'.', CharClassPunctuation}, {127, CharClassPunctuation}, {'~', CharClassPunctuation},
    };
    // Bytes print as numbers so control bytes stay readable in failures.
    for (const Case& c : cases)
        EXPECT_EQ(g_charClasses().ClassOf(c.c), c.cls) << int(c.c);
}

} // namespace
