// The tool-macro values of a document: caret line, whole text with its own line ends, the
// temporary copy of a document without a file, and the folder of one with a file.
#include <gtest/gtest.h>
#include "document/CQVDocumentMacroSource.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"

namespace {

TEST(CQVDocumentMacroSourceTest, DocumentValuesFeedTheMacros)
{
    CQVDocument doc;
    SetDocText(doc, L"first\r\nsecond line\nthird");
    doc.SetUntitledName(L"vemo-macro-test.txt");
    CQVDocumentMacroSource source(&doc, MakeTextPos(3, 1));
    EXPECT_EQ(ExpandToolMacros(&source, L"[$(LineText)][$(CurLine),$(CurColumn)][$(FileDir)]", false),
              L"[second line][2,4][]");
    EXPECT_EQ(ExpandToolMacros(&source, L"$(DocText)", false), L"first\r\nsecond line\nthird");
    EXPECT_EQ(source.GetDocTextLength(), source.GetDocText().size());
    EXPECT_EQ(source.GetLineTextLength(), source.GetLineText().size());

    std::wstring copy = ExpandToolMacros(&source, L"$(FilePath)", false);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(ReadBytes(copy), "first\r\nsecond line\nthird");
    EXPECT_EQ(ExpandToolMacros(&source, L"$(FilePath)|$(FileName)|$(FileExt)", false),
              copy + L"|vemo-macro-test|txt");

    ScratchFolder folder;
    doc.SetPathName(folder / L"b.cpp");
    EXPECT_EQ(ExpandToolMacros(&source, L"$(FileDir)\\$(FileName)", false),
              folder.Path().substr(0, folder.Path().size() - 1) + L"\\b");

    CQVDocumentMacroSource none(nullptr, MakeTextPos(0, 0));
    EXPECT_EQ(ExpandToolMacros(&none, L"$(FilePath)$(LineText)", false), L"$(LineText)");
}

}  // namespace
