// The preview's temporary copy: its unique name, the base element and the write.
#include "view/HtmlPreviewCopy.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "base/Folders.h"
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

size_t TagEnd(const wchar_t* text, size_t length, const wchar_t* name)
{
    const size_t nameLength = wcslen(name);
    for (size_t at = 0; at + 1 + nameLength < length + 1; ++at) {
        if (text[at] != L'<')
            continue;
        size_t i = 0;
        while (i < nameLength && at + 1 + i < length && AsciiLower(text[at + 1 + i]) == name[i])
            ++i;
        if (i < nameLength)
            continue;
        const size_t after = at + 1 + nameLength;
        if (after >= length)
            return std::wstring::npos;  // the tag goes on past the line
        if (text[after] != L'>' && text[after] != L'/' && !IsSpace(text[after]))
            continue;  // another name that begins the same ("<header>")
        for (size_t close = after; close < length; ++close) {
            if (text[close] == L'>')
                return close + 1;
        }
        return std::wstring::npos;
    }
    return std::wstring::npos;
}

size_t DeclarationEnd(const wchar_t* text, size_t length)
{
    size_t at = 0;
    while (at < length && (text[at] == L' ' || text[at] == L'\t' || text[at] == 0xFEFF))
        ++at;
    if (at + 1 >= length || text[at] != L'<' || text[at + 1] != L'!')
        return std::wstring::npos;
    for (size_t close = at + 2; close < length; ++close) {
        if (text[close] == L'>')
            return close + 1;
    }
    return std::wstring::npos;
}

}  // namespace html_preview

HtmlPreviewCopy::~HtmlPreviewCopy() { Remove(); }

void HtmlPreviewCopy::Remove()
{
    if (m_path.empty())
        return;
    DeleteFileW(m_path.c_str());
    m_path.clear();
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
    for (wchar_t c : path) {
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
            else
                address += c;
        }
    }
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
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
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
        const std::wstring element = L"<base href=\"" + BaseAddress(baseFolder) + (xml ? L"\"/>" : L"\">");
        TextFileW file(code);
        if (!file.Open(m_path.c_str()))
            return file.GetFile().GetError() ? file.GetFile().GetError() : ERROR_WRITE_FAULT;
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
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
