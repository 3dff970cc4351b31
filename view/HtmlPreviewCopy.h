// The temporary copy an HTML preview shows of a document that is untitled or has unsaved
// changes: a file of its own in the temporary folder, written in the document's character code,
// with a base element so that relative links resolve against the document's folder.
//
// Thread: one object belongs to the UI thread of the view that shows the preview. The document
// is read under its own lock while the copy is written. The counter that makes names is shared
// by the previews of every UI thread and has a lock of its own.
#pragma once
#include <windows.h>

#include <string>

class CQVDocument;

class HtmlPreviewCopy {
public:
    HtmlPreviewCopy() = default;
    // Removes the copy (the preview has closed).
    ~HtmlPreviewCopy();
    HtmlPreviewCopy(const HtmlPreviewCopy&) = delete;
    HtmlPreviewCopy& operator=(const HtmlPreviewCopy&) = delete;

    // The address that shows the document as it is now: a saved HTML, XHTML, SVG or XML document
    // without changes is its own file; any other is written to the copy first (made on first
    // use, reused after). The copy has the document's extension among those, else ".html"; only
    // HTML and XHTML get a base element. On a
    // failure the address is left empty and the system's error code is answered (0 on success):
    // a preview then shows nothing stale under the name of the document.
    DWORD Prepare(CQVDocument& document, std::wstring* address);
    // Deletes the copy, if one was made; a later Prepare makes a new one.
    void Remove();
    const std::wstring& GetPath() const { return m_path; }

    // The folder copies are made in (tests point it elsewhere; empty: the system's temporary folder).
    void SetFolder(const std::wstring& folder) { m_folder = folder; }

    // The base element's address for a folder: a file address with forward slashes and a slash at
    // the end, characters that would end or change the address escaped, ready for an attribute.
    static std::wstring BaseAddress(const std::wstring& folder);
    // Where the base element goes in a document given line by line: after the first head tag
    // ("<head>" or "<head" with attributes, in any letter case, closed on its line), else after
    // the first html tag, else after a leading document type declaration, else at the start.
    // None (line -1) when the document has a base element of its own: it stays in charge.
    struct Insertion {
        int32_t line = -1;
        size_t column = 0;
        bool inElement = false;  // just after the head or html tag
    };
    template <class LineAt>
    static Insertion FindInsertion(int32_t lineCount, LineAt lineAt);

private:
    DWORD MakeFile(const std::wstring& extension);
    DWORD Write(CQVDocument& document, const std::wstring& baseFolder, bool xml);

    std::wstring m_folder;
    std::wstring m_path;
};

namespace html_preview {
// The end of the first tag of that name (lower case) on the line, just past its '>': the name
// must be followed by '>', '/' or white space. npos when there is none or it does not close on
// the line.
size_t TagEnd(const wchar_t* text, size_t length, const wchar_t* name);
// Whether the line opens with a declaration ("<!", after white space), and where it ends (npos:
// not on this line).
size_t DeclarationEnd(const wchar_t* text, size_t length);
}  // namespace html_preview

template <class LineAt>
HtmlPreviewCopy::Insertion HtmlPreviewCopy::FindInsertion(int32_t lineCount, LineAt lineAt)
{
    Insertion head, html, declaration;
    bool firstText = true;
    for (int32_t i = 0; i < lineCount; ++i) {
        size_t length = 0;
        const wchar_t* text = lineAt(i, &length);
        if (!text)
            continue;
        if (html_preview::TagEnd(text, length, L"base") != std::wstring::npos)
            return {};
        if (firstText) {
            size_t start = 0;
            while (start < length && (text[start] == L' ' || text[start] == L'\t' || text[start] == 0xFEFF))
                ++start;
            if (start < length) {
                firstText = false;
                const size_t end = html_preview::DeclarationEnd(text, length);
                if (end != std::wstring::npos)
                    declaration = {i, end};
            }
        }
        if (head.line < 0) {
            const size_t end = html_preview::TagEnd(text, length, L"head");
            if (end != std::wstring::npos)
                head = {i, end};
        }
        if (html.line < 0 && head.line < 0) {
            const size_t end = html_preview::TagEnd(text, length, L"html");
            if (end != std::wstring::npos)
                html = {i, end};
        }
    }
    if (head.line >= 0)
        return {head.line, head.column, true};
    if (html.line >= 0)
        return {html.line, html.column, true};
    if (declaration.line >= 0)
        return declaration;
    return {0, 0};
}
