/*
 * Checks that the process runs under ANSI code page 932.
 */
#include <gtest/gtest.h>
#include <windows.h>

TEST(Platform, AnsiCodePageIsJapanese)
{
    EXPECT_EQ(GetACP(), 932u);
}
