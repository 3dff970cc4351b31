// The preview's temporary copy: its unique name, the base element and the write.
#include "view/HtmlPreviewCopy.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <vector>

#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "text/CQVLine.h"
#include "text/TextFileW.h"

namespace {

// Names are tried until one is free; another program would have to fill the folder with our
// exact names to exhaust them.
constexpr int kNameAttempts = 100;

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

std::wstring Hex(unsigned long value, size_t minimumDigits = 1)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0 || text.size() < minimumDigits);
    return text;
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f'; }

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
    ~CriticalSectionLock() { LeaveCriticalSection(m_lock); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

// How a document is shown, by its extension. Only these kinds are ever handed to the browser
// control under their own extension: another would be run or offered for download (".hta",
// ".bat", ".js", ".url"...) rather than shown, so such a document goes to an ".html" copy.
enum class PageKind { Html, Xhtml, Xml, Other };

struct PageType {
    PageKind kind;
    const wchar_t* extension;  // of the copy
};

PageType PageTypeOf(const std::wstring& path)
{
    if (path.empty())
        return {PageKind::Html, L".html"};  // untitled: taken for HTML
    const size_t slash = path.rfind(L'\\');
    const size_t dot = path.rfind(L'.');
    std::wstring extension;
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        extension = path.substr(dot);
    for (wchar_t& c : extension)
        c = AsciiLower(c);
    static const struct {
        const wchar_t* extension;
        PageKind kind;
    } known[] = {
        {L".html", PageKind::Html}, {L".htm", PageKind::Html}, {L".xhtml", PageKind::Xhtml},
        {L".svg", PageKind::Xml},   {L".xml", PageKind::Xml},
    };
    for (const auto& k : known) {
        if (extension == k.extension)
            return {k.kind, k.extension};
    }
    return {PageKind::Other, L".html"};
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* end)
{
    const size_t n = wcslen(end);
    return text.size() >= n && _wcsicmp(text.c_str() + text.size() - n, end) == 0;
}

}  // namespace

namespace html_preview {

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool StartsWith(const wchar_t* text, size_t length, size_t at, const wchar_t* with)
{
    for (size_t i = 0; with[i]; ++i) {
        if (at + i >= length || AsciiLower(text[at + i]) != with[i])
            return false;
    }
    return true;
}

// Where the first occurrence of end (lower case) begins at or after from; npos when none.
size_t FindNoCase(const wchar_t* text, size_t length, size_t from, const wchar_t* end)
{
    for (size_t at = from; at < length; ++at) {
        if (StartsWith(text, length, at, end))
            return at;
    }
    return std::wstring::npos;
}

// Elements whose content is text up to their own closing tag: no tag inside them counts.
bool IsRawTextElement(const std::wstring& name)
{
    static const wchar_t* const names[] = {L"script", L"style",    L"xmp",   L"iframe",
                                           L"noembed", L"noframes", L"title", L"textarea"};
    for (const wchar_t* n : names) {
        if (name == n)
            return true;
    }
    return false;
}

}  // namespace

bool InsertionScanner::FindHref(const std::wstring& attributes, std::wstring* href)
{
    // As a browser splits a tag into attributes; the first of a name counts.
    size_t at = 0;
    const size_t n = attributes.size();
    while (at < n) {
        while (at < n && (IsSpace(attributes[at]) || attributes[at] == L'/'))
            ++at;
        const size_t nameStart = at;
        while (at < n && !IsSpace(attributes[at]) && attributes[at] != L'/' &&
               (attributes[at] != L'=' || at == nameStart))
            ++at;
        std::wstring name = attributes.substr(nameStart, at - nameStart);
        for (wchar_t& c : name)
            c = AsciiLower(c);
        while (at < n && IsSpace(attributes[at]))
            ++at;
        std::wstring value;
        bool hasValue = false;
        if (at < n && attributes[at] == L'=') {
            hasValue = true;
            ++at;
            while (at < n && IsSpace(attributes[at]))
                ++at;
            if (at < n && (attributes[at] == L'"' || attributes[at] == L'\'')) {
                const wchar_t quote = attributes[at++];
                const size_t end = attributes.find(quote, at);
                value = attributes.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
                at = end == std::wstring::npos ? n : end + 1;
            } else {
                const size_t start = at;
                while (at < n && !IsSpace(attributes[at]))
                    ++at;
                value = attributes.substr(start, at - start);
            }
        }
        if (name == L"href") {
            (void)hasValue;  // "href" alone is an empty address
            // White space around the address is not part of it.
            const size_t first = value.find_first_not_of(L" \t\r\n\f");
            *href = first == std::wstring::npos ? std::wstring() : value.substr(first, value.find_last_not_of(L" \t\r\n\f") - first + 1);
            return true;
        }
    }
    return false;
}

namespace {

// Whether an address names its own scheme ("http:", "file:", "C:"...) or host ("//server"),
// so that it does not depend on the address it is read against.
bool IsAbsoluteAddress(const std::wstring& address)
{
    if (address.compare(0, 2, L"//") == 0 || address.compare(0, 2, L"\\\\") == 0)
        return true;
    size_t at = 0;
    while (at < address.size() && (IsAsciiLetter(address[at]) || (at > 0 && (iswdigit(address[at]) ||
                                                                              address[at] == L'+' ||
                                                                              address[at] == L'-' ||
                                                                              address[at] == L'.'))))
        ++at;
    return at > 0 && at < address.size() && address[at] == L':';
}

}  // namespace

void InsertionScanner::EndTag(int32_t line, size_t column)
{
    m_state = State::Text;
    if (!m_startTag)
        return;
    if (m_name == L"base") {
        // Only the first base element with an address counts; one with a target only does not.
        std::wstring href;
        if (!m_hasBase && !m_relativeBase && (m_attributesCut || FindHref(m_attributes, &href))) {
            if (m_attributesCut || IsAbsoluteAddress(href)) {
                m_hasBase = true;
            } else {
                m_relativeBase = true;
                m_pageBase = href;
                m_base = m_tagStart;
            }
        }
    } else if (m_name == L"head" && m_head.line < 0)
        m_head = {line, column};
    else if (m_name == L"html" && m_html.line < 0 && m_head.line < 0)
        m_html = {line, column};
    else if (m_name == L"plaintext")
        m_state = State::Plain;
    else if (IsRawTextElement(m_name))
        m_state = State::Raw;
}

void InsertionScanner::Feed(int32_t line, const wchar_t* text, size_t length)
{
    size_t at = 0;
    // The line's end counts as white space: it ends a tag's name, as it ends a closing tag's in
    // raw text.
    if (m_state == State::TagName)
        m_state = State::Tag;
    if (m_state == State::Tag)
        KeepAttribute(L'\n');
    while (at < length) {
        const wchar_t c = text[at];
        switch (m_state) {
        case State::Text:
            if (c != L'<') {
                if (m_first.line < 0 && !IsSpace(c) && c != 0xFEFF)
                    m_first = {line, at};
                ++at;
            } else if (StartsWith(text, length, at, L"<!--")) {
                m_state = State::Comment;
                at += 2;  // "<!-->" and "<!--->" are whole comments
            } else if (StartsWith(text, length, at, L"<![cdata[")) {
                m_state = State::Cdata;
                at += 9;
            } else if (StartsWith(text, length, at, L"<!") || StartsWith(text, length, at, L"<?")) {
                m_state = State::Declaration;
                at += 2;
            } else if (at + 1 < length && (IsAsciiLetter(text[at + 1]) ||
                                           (text[at + 1] == L'/' && at + 2 < length && IsAsciiLetter(text[at + 2])))) {
                m_startTag = text[at + 1] != L'/';
                if (m_startTag && m_first.line < 0)
                    m_first = {line, at};
                m_tagStart = {line, at};
                m_attributes.clear();
                m_attributesCut = false;
                m_state = State::TagName;
                m_name.clear();
                m_quote = 0;
                m_afterEquals = false;
                at += m_startTag ? 1 : 2;
            } else {
                if (m_first.line < 0)
                    m_first = {line, at};
                ++at;  // a '<' that opens no tag is text
            }
            break;
        case State::TagName:
            if (c == L'>') {
                EndTag(line, at + 1);
            } else if (IsSpace(c) || c == L'/') {
                m_state = State::Tag;
            } else {
                m_name += AsciiLower(c);
            }
            ++at;
            break;
        case State::Tag:
            if (!(c == L'>' && !m_quote))
                KeepAttribute(c);
            if (m_quote) {
                if (c == m_quote) {
                    // A quote right after the value is not another value's.
                    m_quote = 0;
                    m_afterEquals = false;
                }
            } else if (c == L'>') {
                EndTag(line, at + 1);
            } else if ((c == L'"' || c == L'\'') && m_afterEquals) {
                m_quote = c;
            } else if (c == L'=') {
                m_afterEquals = true;
            } else if (!IsSpace(c)) {
                m_afterEquals = false;
            }
            ++at;
            break;
        case State::Comment:
        case State::Cdata:
        case State::Declaration: {
            const wchar_t* end = m_state == State::Comment ? L"-->" : m_state == State::Cdata ? L"]]>" : L">";
            const size_t found = FindNoCase(text, length, at, end);
            if (found == std::wstring::npos) {
                at = length;
            } else {
                at = found + wcslen(end);
                m_state = State::Text;
                if (m_first.line < 0)
                    m_afterMarkup = {line, at};
            }
            break;
        }
        case State::Raw: {
            // Raw text ends at its element's closing tag: "</script" followed by white space,
            // '/', '>' or the line's end.
            const std::wstring close = L"</" + m_name;
            size_t found = FindNoCase(text, length, at, close.c_str());
            while (found != std::wstring::npos) {
                const size_t after = found + close.size();
                if (after >= length || IsSpace(text[after]) || text[after] == L'/' || text[after] == L'>')
                    break;
                found = FindNoCase(text, length, found + 1, close.c_str());
            }
            if (found == std::wstring::npos) {
                at = length;
            } else {
                at = found;
                m_state = State::Text;
            }
            break;
        }
        case State::Plain:
            at = length;
            break;
        }
    }
}

void InsertionScanner::KeepAttribute(wchar_t c)
{
    // Only a base tag's attributes are needed; no real one is longer than this.
    constexpr size_t kLongest = 8192;
    if (m_name != L"base" || m_attributesCut)
        return;
    if (m_attributes.size() >= kLongest)
        m_attributesCut = true;
    else
        m_attributes += c;
}

HtmlPreviewCopy::Insertion InsertionScanner::Result() const
{
    if (m_hasBase)
        return {};
    if (m_relativeBase) {
        HtmlPreviewCopy::Insertion at{m_base.line, m_base.column};
        const auto before = [&](const Place& p) {
            return p.line >= 0 && (p.line < m_base.line || (p.line == m_base.line && p.column <= m_base.column));
        };
        at.inElement = before(m_head) || before(m_html);
        at.pageBase = m_pageBase;
        return at;
    }
    if (m_head.line >= 0)
        return {m_head.line, m_head.column, true};
    if (m_html.line >= 0)
        return {m_html.line, m_html.column, true};
    if (m_first.line >= 0)
        return {m_first.line, m_first.column};
    if (m_afterMarkup.line >= 0)
        return {m_afterMarkup.line, m_afterMarkup.column};
    return {0, 0};
}

}  // namespace html_preview

namespace {

// Copies whose deletion failed (a reader still had them open without sharing deletion): tried
// again whenever a copy is made or removed. Shared by the previews of every UI thread.
std::mutex g_undeletedLock;
std::vector<std::wstring> g_undeleted;  // guarded by g_undeletedLock

void RetryDeletions()
{
    std::lock_guard<std::mutex> guard(g_undeletedLock);
    g_undeleted.erase(std::remove_if(g_undeleted.begin(), g_undeleted.end(),
                                     [](const std::wstring& path) {
                                         return DeleteFileW(path.c_str()) ||
                                                GetLastError() == ERROR_FILE_NOT_FOUND ||
                                                GetLastError() == ERROR_PATH_NOT_FOUND;
                                     }),
                      g_undeleted.end());
}

bool IsProcessRunning(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // not ours to ask: it runs
    DWORD code = 0;
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// The process id in a copy's name ("vmo<process>-<number>-<tick>.<page kind>"); 0 when the
// name is not one of a copy.
DWORD ProcessOfCopy(const wchar_t* name)
{
    const wchar_t* at = name;
    if (_wcsnicmp(at, L"vmo", 3) != 0)
        return 0;
    at += 3;
    unsigned long fields[3] = {};
    for (int field = 0; field < 3; ++field) {
        const wchar_t* start = at;
        while (HexDigitValue(*at) >= 0 && at - start < 8) {
            fields[field] = fields[field] * 16 + unsigned(HexDigitValue(*at));
            ++at;
        }
        if (at == start || (field < 2 && *at++ != L'-'))
            return 0;
    }
    return PageTypeOf(at).kind != PageKind::Other && *at == L'.' && wcschr(at + 1, L'.') == nullptr ? DWORD(fields[0]) : 0;
}

// Copies left in the folder by a process that has ended (it was stopped, or a reader kept its
// copy past its end) hold a user's unsaved text: they go.
void SweepCopiesOfEndedProcesses(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"vmo*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const DWORD process = ProcessOfCopy(data.cFileName);
        if (process != 0 && process != GetCurrentProcessId() && !IsProcessRunning(process))
            DeleteFileW((folder + data.cFileName).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

HtmlPreviewCopy::~HtmlPreviewCopy() { Remove(); }

void HtmlPreviewCopy::Remove()
{
    if (m_path.empty())
        return;
    CloseHandle(m_keeper);
    m_keeper = INVALID_HANDLE_VALUE;
    if (!DeleteFileW(m_path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        try {
            std::lock_guard<std::mutex> guard(g_undeletedLock);
            g_undeleted.push_back(m_path);
        } catch (const std::bad_alloc&) {
            // Left for the sweep after this process has ended.
        }
    }
    m_path.clear();
    RetryDeletions();
}

std::wstring HtmlPreviewCopy::BaseAddress(const std::wstring& folder)
{
    std::wstring path = folder;
    for (wchar_t& c : path) {
        if (c == L'\\')
            c = L'/';
    }
    if (path.empty() || path.back() != L'/')
        path += L'/';
    // "\\server\share" is the host "server"; a drive path follows an empty host.
    std::wstring address = path.compare(0, 2, L"//") == 0 ? L"file:" : L"file:///";
    for (size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        switch (c) {
        case L'%': address += L"%25"; break;
        case L'#': address += L"%23"; break;
        case L'?': address += L"%3F"; break;
        case L' ': address += L"%20"; break;
        case L'"': address += L"%22"; break;
        case L'<': address += L"%3C"; break;
        case L'>': address += L"%3E"; break;
        case L'&': address += L"&amp;"; break;
        default:
            if (c < 0x20)
                address += L"%" + Hex(c, 2);
            else if (c < 0x80)
                address += c;
            else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
                     path[i + 1] <= 0xDFFF) {
                // A character beyond the basic plane, as one reference.
                address += L"&#x" + Hex(0x10000 + ((unsigned long)(c - 0xD800) << 10) + (path[i + 1] - 0xDC00)) + L";";
                ++i;
            } else {
                // Whatever the page's character code holds, a reference names the character.
                address += L"&#x" + Hex(c) + L";";
            }
        }
    }
    return address;
}

std::wstring HtmlPreviewCopy::BaseAddress(const std::wstring& folder, const std::wstring& pageBase)
{
    std::wstring address = BaseAddress(folder);
    if (pageBase.empty())
        return address;
    if (pageBase[0] == L'/' || pageBase[0] == L'\\') {
        // From the root: "file:///C:" of a drive, "file://server" of a share.
        const size_t host = address.compare(0, 8, L"file:///") == 0 ? 8 : 7;
        const size_t end = address.find(L'/', host);
        address.erase(end == std::wstring::npos ? address.size() : end);
    }
    // The page's text is already written for an attribute; only the quote around ours is not.
    for (wchar_t c : pageBase)
        address += c == L'"' ? std::wstring(L"&quot;") : std::wstring(1, c);
    return address;
}

DWORD HtmlPreviewCopy::MakeFile(const std::wstring& extension)
{
    std::wstring folder = m_folder;
    if (folder.empty()) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n == 0)
            return GetLastError();
        if (n > MAX_PATH)
            return ERROR_FILENAME_EXCED_RANGE;
        folder = temp;
    }
    if (folder.back() != L'\\')
        folder += L'\\';
    RetryDeletions();
    SweepCopiesOfEndedProcesses(folder);
    // The process id and a counter shared by every preview of the process keep names apart
    // between views and instances; the file is made only when the name is free, so a file
    // someone placed there beforehand is never taken over.
    static std::mutex counterLock;
    static unsigned counter = 0;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kNameAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        unsigned number;
        {
            std::lock_guard<std::mutex> guard(counterLock);
            number = ++counter;
        }
        const std::wstring candidate = folder + L"vmo" + Hex(GetCurrentProcessId()) + L"-" + Hex(number) + L"-" +
                                       Hex(GetTickCount() & 0xFFFFu) + extension;
        HANDLE file = CreateFileW(candidate.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_keeper = file;
            m_path = candidate;
            return ERROR_SUCCESS;
        }
        error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS)
            error = ERROR_FILE_EXISTS;
    }
    return error;
}

DWORD HtmlPreviewCopy::Prepare(CQVDocument& document, std::wstring* address)
{
    address->clear();
    m_textLost = false;
    const std::wstring path = document.GetPathName();
    const PageType type = PageTypeOf(path);
    if (!path.empty() && !document.IsModified() && type.kind != PageKind::Other) {
        *address = path;
        return ERROR_SUCCESS;
    }
    std::wstring baseFolder;
    // A base element belongs only in an HTML page; XML and other text get none.
    if (!path.empty() && (type.kind == PageKind::Html || type.kind == PageKind::Xhtml))
        baseFolder = GetFileFolder(path);
    if (!m_path.empty() && !EndsWithNoCase(m_path, type.extension))
        Remove();  // saved under another kind since: the copy takes the new one's extension
    if (m_path.empty()) {
        const DWORD error = MakeFile(type.extension);
        if (error != ERROR_SUCCESS)
            return error;
    }
    const DWORD error = Write(document, baseFolder, type.kind == PageKind::Xhtml);
    if (error != ERROR_SUCCESS)
        return error;
    *address = m_path;
    return ERROR_SUCCESS;
}

DWORD HtmlPreviewCopy::Write(CQVDocument& document, const std::wstring& baseFolder, bool xml)
{
    try {
        const int32_t code = document.GetCharCode();
        CriticalSectionLock lock(document.GetLock());
        const int32_t count = document.GetLineCount();
        Insertion insertion;
        if (!baseFolder.empty()) {
            insertion = FindInsertion(count, [&](int32_t line, size_t* length) -> const wchar_t* {
                const CQVLine* p = document.GetLine(line);
                *length = p ? p->GetLength() : 0;
                return p ? p->GetText() : nullptr;
            });
        }
        // In XHTML the element must be well formed and inside the head or html element: never
        // before the XML declaration or the document type.
        if (xml && !insertion.inElement)
            insertion = Insertion();
        const std::wstring element =
            L"<base href=\"" + BaseAddress(baseFolder, insertion.pageBase) + (xml ? L"\"/>" : L"\">");
        // The page shown last stays as it is unless the new text can be written: a writer is
        // tried without a file first.
        TextFileW file(code);
        if (!file.CreateWriter())
            return ERROR_INVALID_PARAMETER;
        // The file made for the copy, whatever its name leads to now; from here the writer owns
        // the handle and closes it on every way out.
        HANDLE handle = ReOpenFile(m_keeper, GENERIC_WRITE, FILE_SHARE_READ, 0);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        file.GetFile().Adopt(handle);
        if (!SetEndOfFile(handle)) {
            const DWORD error = GetLastError();
            file.Close();
            return error ? error : ERROR_WRITE_FAULT;
        }
        if (!file.CreateWriter()) {
            file.Close();
            return ERROR_INVALID_PARAMETER;
        }
        int32_t previous = QV_EOL_NONE;
        for (int32_t i = 0; i < count; ++i) {
            const CQVLine* p = document.GetLine(i);
            if (!p)
                break;
            const wchar_t* text = p->GetText();
            const size_t length = p->GetLength();
            if (i == insertion.line) {
                const size_t column = std::min(insertion.column, length);
                file.Write(text, column);
                file.Write(element.data(), element.size());
                file.Write(text + column, length - column);
            } else {
                file.Write(text, length);
            }
            if (i + 1 < count) {
                const int32_t own = p->GetEol();
                const int32_t chosen = own == QV_EOL_NONE ? document.GetDefaultLineEnd() : own;
                const int32_t kind = i == 0 ? chosen : SeparableLineEnd(previous, length == 0, chosen);
                previous = chosen;
                file.WriteEol(GetEolText(kind), size_t(GetEolLength(kind)));
            }
        }
        if (!file.Close())
            return file.GetFile().GetError() ? file.GetFile().GetError() : ERROR_WRITE_FAULT;
        m_textLost = !file.IsLossless();
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
