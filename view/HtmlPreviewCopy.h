// The temporary copy an HTML preview shows of a document that is untitled or has unsaved
// changes: a file of its own in the temporary folder, written in the document's character code,
// with a base element so that relative links resolve against the document's folder.
//
// Thread: one object belongs to the UI thread of the view that shows the preview. The document
// is read under its own lock while the copy is written. The counter that makes names is shared
// by the previews of every UI thread and has a lock of its own; so has the list of copies whose
// deletion failed, tried again whenever a copy is made or removed. Making a copy also deletes
// the copies that processes which have ended left in the folder.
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
    // use, rewritten in place after). The copy has the document's extension among those, else ".html"; only
    // HTML and XHTML get a base element. On a
    // failure the address is left empty and the system's error code is answered (0 on success):
    // a preview then shows nothing stale under the name of the document.
    DWORD Prepare(CQVDocument& document, std::wstring* address);
    // Deletes the copy, if one was made (or, while a reader holds it, as soon as it can); a later
    // Prepare makes a new one.
    void Remove();
    const std::wstring& GetPath() const { return m_path; }
    // After a Prepare that wrote the copy: some of the text was not in the document's character
    // code and the copy shows stand-ins for it.
    bool IsTextLost() const { return m_textLost; }

    // The folder copies are made in (tests point it elsewhere; empty: the system's temporary folder).
    void SetFolder(const std::wstring& folder) { m_folder = folder; }

    // The base element's address for a folder: a file address with forward slashes and a slash at
    // the end, characters that would end or change the address escaped, ready for an attribute;
    // characters beyond ASCII as character references, which every character code can carry.
    static std::wstring BaseAddress(const std::wstring& folder);
    // Where the base element goes in a document given line by line, read as a browser splits it
    // into tags, comments and text (tags inside comments, CDATA, scripts, styles and other raw
    // text, or inside quoted attribute values, are not the page's): after the first head tag,
    // else after the first html tag, else where the first element or text begins, else after the
    // last declaration or comment. A base element that names no address (a target only) changes
    // nothing of this. When the page's first base element with an address names one of its
    // own (a scheme), none (line -1): it stays in charge; when it names a relative one, ours goes
    // just before it with that address resolved against the folder.
    struct Insertion {
        int32_t line = -1;
        size_t column = 0;
        bool inElement = false;  // inside the head or html element
        std::wstring pageBase;   // the page's own relative base address, as written
    };
    // The base element's address for a folder and the page's own relative base address (none:
    // the folder itself), ready for a double-quoted attribute.
    static std::wstring BaseAddress(const std::wstring& folder, const std::wstring& pageBase);
    template <class LineAt>
    static Insertion FindInsertion(int32_t lineCount, LineAt lineAt);

private:
    DWORD MakeFile(const std::wstring& extension);
    DWORD Write(CQVDocument& document, const std::wstring& baseFolder, bool xml);

    std::wstring m_folder;
    std::wstring m_path;
    // Open from the copy's making to its removal: every rewrite goes through it, never through
    // the name again, so a file or a link another program puts in the copy's place is never
    // written to. It asks for no data access, so the browser control can read (and, as such a
    // handle takes part in no sharing check, its name is not held either).
    HANDLE m_keeper = INVALID_HANDLE_VALUE;
    bool m_textLost = false;
};

namespace html_preview {
// Follows a page's markup line by line, as far as the base element's place needs: tags, their
// quoted attribute values, comments, CDATA, declarations and the raw text of scripts and styles.
class InsertionScanner {
public:
    void Feed(int32_t line, const wchar_t* text, size_t length);
    HtmlPreviewCopy::Insertion Result() const;

private:
    enum class State { Text, TagName, Tag, Comment, Cdata, Declaration, Raw, Plain };
    struct Place {
        int32_t line = -1;
        size_t column = 0;
    };
    void EndTag(int32_t line, size_t column);
    void KeepAttribute(wchar_t c);
    // A base tag's attributes as written (joined lines), and whether they fit the bound.
    static bool FindHref(const std::wstring& attributes, std::wstring* href);

    State m_state = State::Text;
    std::wstring m_name;     // the tag's name so far (lower case); in raw text, the element's
    bool m_startTag = false; // an opening tag, not a closing one
    wchar_t m_quote = 0;     // the quote that opened the attribute value being read
    bool m_afterEquals = false;
    bool m_hasBase = false;       // the page's base address is its own (a scheme)
    bool m_relativeBase = false;  // the page's base address is relative: m_pageBase
    std::wstring m_pageBase;
    std::wstring m_attributes;    // a base tag's attributes so far
    bool m_attributesCut = false; // longer than any real one: taken as an address of its own
    Place m_tagStart;             // where the tag being read begins
    Place m_head, m_html, m_first, m_afterMarkup, m_base;
};
}  // namespace html_preview

template <class LineAt>
HtmlPreviewCopy::Insertion HtmlPreviewCopy::FindInsertion(int32_t lineCount, LineAt lineAt)
{
    html_preview::InsertionScanner scanner;
    for (int32_t i = 0; i < lineCount; ++i) {
        size_t length = 0;
        const wchar_t* text = lineAt(i, &length);
        if (text)
            scanner.Feed(i, text, length);
    }
    return scanner.Result();
}
