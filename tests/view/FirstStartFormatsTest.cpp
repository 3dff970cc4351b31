// The file types a new user starts with: the settings folder of a first start is a copy of what
// the program folder ships, and from it a C file and a Markdown file open coloured and with an
// outline, as does every common kind of file by its extension.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Folders.h"
#include "base/SingleLock.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "outline/CQVOutline.h"
#include "search/CQVRegexRules.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestRender.h"
#include "tests/view/ViewFixture.h"
#include "view/CQVEditorView.h"

namespace {

// A new user's settings folder, filled as the helper fills it at a first start: the program
// folder's "Format" is copied in whole.
class FirstStartSettings {
public:
    FirstStartSettings()
    {
        const std::wstring from = GetModuleFolder() + L"Format" + L'\0';
        const std::wstring to = m_folder.Path() + L'\0';
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
        m_copied = SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
        m_manager = std::make_unique<CQVFormatManager>(&m_profile, m_folder.Path());
        m_manager->LoadRegistered();
    }
    bool Copied() const { return m_copied; }
    CQVFormatManager& Manager() { return *m_manager; }
    std::wstring Path(const std::wstring& name) const { return m_folder.Path() + name; }

private:
    ScratchFolder m_folder;
    CQVProfile m_profile;
    std::unique_ptr<CQVFormatManager> m_manager;
    bool m_copied = false;
};

// A document of the format, painted by a view into a TestRender; every colour slot's text colour
// is its own number, so that a run's colour names its slot. The outline is the program's.
class ShownDocument {
public:
    ShownDocument(CQVFormat* format, const std::wstring& text)
    {
        SetOutlineFactory(&CQVOutline::Create);
        for (int slot = 0; slot <= 56; ++slot)
            format->SetTextColor(slot, RGB(slot, 0, 0));
        area.SetRender(&render);
        document.AddArea(&area);
        document.SetFormat(format);
        area.UpdateCharSize();
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        area.RecalcAll(true);
        view.SetDocument(&document);
        view.AttachArea(&area);
        auto owned = std::make_unique<TestRender>();
        paint = owned.get();
        view.UseRender(std::move(owned));
        LRESULT result = 0;
        view.ProcessWindowMessage(nullptr, WM_SIZE, 0, MAKELPARAM(900, 600), result);
        view.UpdateRulerHeight();
        view.UpdateGutterWidth();
    }
    ~ShownDocument()
    {
        document.RemoveArea(&area);
        SetOutlineFactory(nullptr);
    }

    // "slot:text" of every run painted, in reading order.
    std::string Runs()
    {
        view.Paint(nullptr);
        std::vector<ViewFixture::Item> items;
        paint->calls.clear();
        view.GetCanvas()->Draw(true);
        int slot = -1;
        for (const std::string& call : paint->calls) {
            if (call.rfind("textcolor ", 0) == 0) {
                slot = static_cast<int>(std::stoul(call.substr(10), nullptr, 16) & 0xFF);
            } else if (call.rfind("text ", 0) == 0) {
                const size_t rectEnd = call.find(' ', 5);
                const size_t widths = call.rfind(" [");
                ViewFixture::Item item{slot, call.substr(rectEnd + 1, widths - rectEnd - 1), {}};
                sscanf(call.c_str() + 5, "%ld,%ld,%ld,%ld", &item.rect.left, &item.rect.top, &item.rect.right,
                       &item.rect.bottom);
                items.push_back(item);
            }
        }
        std::stable_sort(items.begin(), items.end(), [](const ViewFixture::Item& a, const ViewFixture::Item& b) {
            return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
        });
        return ViewFixture::Runs(items);
    }

    // The outline built from the text: each item as its caption, children in parentheses.
    std::wstring Outline()
    {
        CQVOutline& outline = *static_cast<CQVOutline*>(document.GetOutline());
        outline.Build(1);
        CSingleLock lock(outline.GetLock());
        return Captions(outline, *outline.GetRoot());
    }

    CQVDocument document;
    TestRender render;
    CQVDocumentArea area{&document};
    CQVEditorView view;
    TestRender* paint = nullptr;

private:
    std::wstring Captions(CQVOutline& outline, const CQVOutlineItem& item)
    {
        std::wstring s;
        for (const CQVOutlineItem* child : item.children) {
            if (!s.empty())
                s += L" | ";
            const wchar_t* text = document.GetLineText(child->line);
            s += outline.GetCaption(text, document.GetLineLength(child->line));
            if (!child->children.empty())
                s += L" (" + Captions(outline, *child) + L")";
        }
        return s;
    }
};

TEST(FirstStartFormats, EveryCommonFileHasANamedTypeAndTheBuiltInTypesHaveNames)
{
    FirstStartSettings settings;
    ASSERT_TRUE(settings.Copied()) << "the program folder ships no \"Format\" folder";
    CQVFormatManager& manager = settings.Manager();
    EXPECT_EQ(manager.GetBuiltinFormat(0)->GetName(), L"標準");
    EXPECT_EQ(manager.GetBuiltinFormat(1)->GetName(), L"検索結果");
    const struct {
        const wchar_t* extension;
        const wchar_t* name;
    } cases[] = {
        {L"c", L"C/C++"},        {L"h", L"C/C++"},
        {L"cpp", L"C/C++"},      {L"hpp", L"C/C++"},
        {L"cs", L"C#"},          {L"java", L"Java"},
        {L"js", L"JavaScript/TypeScript"}, {L"ts", L"JavaScript/TypeScript"},
        {L"json", L"JavaScript/TypeScript"}, {L"py", L"Python"},
        {L"html", L"HTML"},      {L"htm", L"HTML"},
        {L"xml", L"XML"},        {L"css", L"CSS"},
        {L"md", L"Markdown"},    {L"ini", L"INI"},
        {L"sh", L"シェルスクリプト"}, {L"bat", L"バッチファイル"},
        {L"cmd", L"バッチファイル"}, {L"txt", L"標準"},
        {L"NONE", L"標準"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.GetFormatForFile(c.extension)->GetName(), c.name) << c.extension;
}

// A rule that does not compile leaves a type's outline empty without a word, and a list block whose
// count is wrong swallows the sections after it or loses words: every shipped file is checked.
TEST(FirstStartFormats, EveryShippedFileReadsWholeAndItsOutlineRulesCompile)
{
    FirstStartSettings settings;
    ASSERT_TRUE(settings.Copied());
    CQVFormatManager& manager = settings.Manager();
    ASSERT_GE(manager.GetRegisteredCount(), 12);
    for (int i = 0; i < manager.GetRegisteredCount(); ++i) {
        CQVFormat* format = manager.GetRegistered(i);
        SCOPED_TRACE(testing::PrintToString(format->GetIniPath()));
        // The raw file: every ":List@n" is followed by exactly n lines before the next section.
        HANDLE file = CreateFileW(format->GetIniPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        std::vector<std::string> lines;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find("\r\n", at);
            if (end == std::string::npos)
                end = bytes.size();
            lines.push_back(bytes.substr(at, end - at));
            at = end + 2;
        }
        for (size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].rfind(":List@", 0) != 0)
                continue;
            size_t n = 0;
            while (k + 1 + n < lines.size() && !lines[k + 1 + n].empty() && lines[k + 1 + n][0] != '[')
                ++n;
            EXPECT_EQ(std::to_string(n), lines[k].substr(6)) << "list at line " << k + 1;
        }
        if (!format->IsLoaded())
            format->Load();
        const auto record = format->GetDocumentSettings();
        std::vector<std::wstring> patterns;
        for (const QV_OUTLINE_RULE& rule : record->OutlineRules)
            patterns.push_back(rule.pattern);
        EXPECT_TRUE(CQVRegexRules(patterns).AllCompiled());
        EXPECT_NE(record->OutlineFlag & 0x08, 0u) << "the outline is on";
    }
}

TEST(FirstStartFormats, ACFileIsColouredAndOutlined)
{
    FirstStartSettings settings;
    ASSERT_TRUE(settings.Copied());
    ShownDocument shown(settings.Manager().GetFormatForFile(L"c"),
                        L"#include <stdio.h>\n"
                        L"/* a comment */\n"
                        L"struct point {\n"
                        L"    int x;\n"
                        L"};\n"
                        L"static int add(int a, int b)\n"
                        L"{\n"
                        L"    return a + b; // sum\n"
                        L"}\n"
                        L"int main(void) {\n"
                        L"    printf(\"%d\", add(1, 2));\n"
                        L"}\n");
    const std::string runs = shown.Runs();
    // Keywords in the first group's colour, the preprocessor in the second's, comments and
    // strings in theirs (a run is drawn for each word and mark); other names are plain.
    EXPECT_NE(runs.find("21:#include"), std::string::npos) << runs;
    EXPECT_NE(runs.find("9:/* 9:a 9:c 9:o 9:m 9:m 9:e 9:n 9:t 9:* 9:/"), std::string::npos) << runs;
    EXPECT_NE(runs.find("20:struct"), std::string::npos) << runs;
    EXPECT_NE(runs.find("20:int"), std::string::npos) << runs;
    EXPECT_NE(runs.find("20:return"), std::string::npos) << runs;
    EXPECT_NE(runs.find("12:// 12:s 12:u 12:m"), std::string::npos) << runs;
    EXPECT_NE(runs.find("8:\"% 8:d\""), std::string::npos) << runs;
    EXPECT_NE(runs.find("0:printf"), std::string::npos) << runs;
    // The blocks by their braces, each under the line that names it.
    EXPECT_EQ(shown.Outline(), L"struct point { | static int add(int a, int b) | int main(void) {");
}

TEST(FirstStartFormats, AMarkdownFileIsColouredAndItsHeadingsOutlined)
{
    FirstStartSettings settings;
    ASSERT_TRUE(settings.Copied());
    ShownDocument shown(settings.Manager().GetFormatForFile(L"md"),
                        L"## まえがき\n"
                        L"# 見出し一\n"
                        L"本文の \"引用\" と it's。\n"
                        L"## 小見出し\n"
                        L"#### 深い見出し\n"
                        L"```\n"
                        L"code\n"
                        L"```\n"
                        L"#タグ\n"
                        L"# 見出し二\n");
    const std::string runs = shown.Runs();
    EXPECT_NE(runs.find("20:##"), std::string::npos) << runs;
    EXPECT_NE(runs.find("21:```"), std::string::npos) << runs;
    // Quotes in prose are not strings: an apostrophe does not colour the rest of the line.
    EXPECT_EQ(runs.find("7:"), std::string::npos) << runs;
    EXPECT_EQ(runs.find("8:"), std::string::npos) << runs;
    // A heading deeper than the tree so far hangs under the nearest one above it; a heading
    // before the first top-level one is still listed; a hash without a blank is no heading.
    EXPECT_EQ(shown.Outline(),
              L"まえがき | 見出し一 (小見出し (深い見出し)) | 見出し二");
}

}  // namespace
