// The class completion offers members of: qualifiers, declared types above the position, before
// the first outline item and in the header beside the file, and the class of the enclosing function.
#include <gtest/gtest.h>

#include "editing/CompletionContext.h"
#include "tests/outline/OutlineTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The document of a text with '|' at the position, outlined by braces as C++ is.
struct ContextDoc {
    OutlineDoc doc;
    QV_TEXT_POS position{};

    ContextDoc(const std::wstring& marked, const std::wstring& path = std::wstring())
        : doc(OutlineFormat(1), Unmarked(marked), path)
    {
        const std::wstring before = marked.substr(0, marked.find(L'|'));
        const size_t lineStart = before.rfind(L'\n');
        position.line = static_cast<int32_t>(std::count(before.begin(), before.end(), L'\n'));
        position.column = static_cast<int32_t>(lineStart == std::wstring::npos ? before.size()
                                                                                : before.size() - lineStart - 1);
    }
    static std::wstring Unmarked(std::wstring text)
    {
        text.erase(text.find(L'|'), 1);
        return text;
    }
    std::wstring ClassName()
    {
        std::wstring name = L"(untouched)";
        return SUCCEEDED(GetCompletionClassName(&doc.doc, position, name)) ? name : std::wstring();
    }
};

}  // namespace

TEST(CompletionContext, ClassNamesFromTheText)
{
    OutlineFactoryScope factory;
    const struct {
        const wchar_t* text;
        const wchar_t* name;  // empty: none
    } cases[] = {
        {L"a::|", L"a"},
        {L"x = ::|", L""},
        {L"CFoo* p;\np->|", L"CFoo"},
        {L"CFoo *p;\np->|", L"CFoo"},
        {L"CFoo *q, *p;\np->|", L"CFoo"},  // the type, not the name declared before it
        {L"const CBar &r = x;\nr.|", L"CBar"},
        {L"std::map<int, CFoo> m;\nm.|", L"map"},
        {L"CFoo f;\nf.|", L"CFoo"},
        {L"Call(p);\np.|", L""},
        {L"return p;\np.|", L""},
        {L"CFoo abc;\nCBar xab;\nab.|", L""},
        {L"CFoo ab\nab.|", L"CFoo"},
        {L"CBar b;\nCFoo b;\nb.|", L"CFoo"},
        // The search ends at the enclosing item: its parameter list is no declaration.
        {L"void f(CFoo x)\n{\n  x.|\n}", L""},
        // Not above the enclosing function: the lines before the first item.
        {L"CFoo g;\nvoid CView::OnPaint()\n{\n\tg.|\n}", L"CFoo"},
        // The enclosing function's class, after a blank or a tab; the first "::" counts.
        {L"void CView::OnPaint()\n{\n\t|\n}", L"CView"},
        {L"std::string CView::Name()\n{\n |\n}", L"std"},
        {L"void CView::OnPaint()\n{\n\tf(|\n}", L""},
        {L"void f()\n{\n\t|\n}", L""},
    };
    for (const auto& c : cases) {
        ContextDoc d(c.text);
        EXPECT_EQ(d.ClassName(), c.name) << c.text;
    }
}

TEST(CompletionContext, AVariableOfTheHeaderBesideTheFile)
{
    OutlineFactoryScope factory;
    ScratchFolder folder;
    WriteFileBytes(folder / L"name.h", "class CBar;\r\nextern CBar m;\r\n");
    const wchar_t* body = L"#include \"name.h\"\nvoid CView::OnPaint()\n{\n\tm.|\n}";
    EXPECT_EQ(ContextDoc(body, folder / L"name.cpp").ClassName(), L"CBar");
    // The header itself has no header to look in, and an untitled document none either.
    EXPECT_EQ(ContextDoc(body, folder / L"name.h").ClassName(), L"");
    EXPECT_EQ(ContextDoc(body).ClassName(), L"");
}
