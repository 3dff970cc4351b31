// Character-code ids and the user's choices.
#include <gtest/gtest.h>

#include "text/CharCode.h"

// Maps the user's choices to code page ids and back. Choice numbers just outside 1 to 9 give id 0,
// and the way back ignores the mark flag, so both ids of a choice return that choice.
TEST(CharCode, ChoicesAndIds)
{
    EXPECT_EQ(CharCodeToCodePage(QV_CHARCODE_UTF16LE, true), QV_CP_UTF16LE_BOM);
    EXPECT_EQ(CharCodeToCodePage(QV_CHARCODE_UTF16LE, false), QV_CP_UTF16LE);
    EXPECT_EQ(CharCodeToCodePage(QV_CHARCODE_SJIS, true), 932);
    EXPECT_EQ(CharCodeToCodePage(0, false), 0);
    EXPECT_EQ(CharCodeToCodePage(10, false), 0);
    for (int choice = 1; choice <= 9; ++choice)
        for (bool mark : {false, true})
            EXPECT_EQ(CodePageToCharCode(CharCodeToCodePage(choice, mark)), choice);
    EXPECT_EQ(CodePageToCharCode(QV_CP_ISO2022KR), QV_CHARCODE_AUTO);
    EXPECT_EQ(CodePageToCharCode(1252), QV_CHARCODE_AUTO);
}
