// Opening files named by the text: the name at the caret, the document's siblings of another
// extension, and the "path(line)" at the start of the caret line. Candidates are looked for
// beside the document and in the format's reference folders; the main frame opens them.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <cwctype>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "outline/CQVOutline.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchIds.h"
#include "search/CQVTags.h"
#include "search/CQVTagsListDlg.h"
#include "settings/CQVFormat.h"
#include "settings/CQVSettings.h"
#include "widgets/CQVSelectListDlg.h"
#include "base/Folders.h"

namespace {

// FindFirstFileW would take these characters as a pattern, and a name read from the text could
// then open some other file that happens to match.
bool HasWildcard(const std::wstring& name) { return name.find_first_of(L"*?") != std::wstring::npos; }

}  // namespace

// At least one character must follow the drive: "C:\inc" is absolute, a bare "C:" is not.
bool IsAbsoluteReferFolder(const std::wstring& folder)
{
    return folder.size() > 2 && std::iswalpha(folder[0]) && folder[1] == L':';
}

// Turns a name from the text into a full path without using the process's current folder; an empty
// result means the name cannot be placed. With folder "C:\src", "sub\a.h" becomes
// "C:\src\sub\a.h".
std::wstring ResolveFileName(const std::wstring& path, const std::wstring& folder)
{
    if (IsDevicePath(path))
        return std::wstring();  // pipes, volumes, disks and devices are no text to open
    auto isSlash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    // "C:a.h" without a slash is relative to the current folder of that drive, so it is refused,
    // as is a bare "C:".
    if (path.size() >= 2 && path[1] == L':')
        return path.size() > 2 && isSlash(path[2]) ? path : std::wstring();
    if (!path.empty() && isSlash(path[0])) {
        if (path.size() >= 2 && isSlash(path[1]))
            return path;  // a network name
        // A path from the root borrows the folder's drive: "\inc\a.h" with folder "D:\src" becomes
        // "D:\inc\a.h". A folder on a network share has no drive letter to lend.
        return folder.size() >= 2 && folder[1] == L':' ? folder.substr(0, 2) + path : std::wstring();
    }
    return folder.empty() || path.empty() ? std::wstring() : folder + L"\\" + path;
}

// Returns full paths of the files that match, leaving out folders and device names; it is empty
// when nothing matches or the path cannot be made absolute. A name without wildcards makes it a
// test for existence.
std::vector<std::wstring> FindFilesLike(const std::wstring& pattern)
{
    std::vector<std::wstring> found;
    // The found names go into the searched folder, made absolute.
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(pattern.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the call returns the length without the terminating null, but for a buffer that
    // is too small it returns the size needed. A result not below the buffer size therefore means
    // a second try with more room.
    if (length >= full.size()) {
        full.resize(length + 1);
        length = ::GetFullPathNameW(pattern.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // Zero is a failure of the call itself; the other test catches a path that still did not fit
    // the second time.
    if (length == 0 || length >= full.size())
        return found;
    full.resize(length);
    const size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return found;
    // The search reports bare file names, so the folder part, with its trailing slash, is kept to
    // be put before each.
    const std::wstring folder = full.substr(0, slash + 1);
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        // In a do-while loop, continue goes on to the loop condition, so the search still advances
        // past a skipped entry.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsDevicePath(data.cFileName))
            continue;
        found.push_back(folder + data.cFileName);
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return found;
}

std::wstring CQVEditorView::GetFolder() const { return m_pDocument ? m_pDocument->GetFolder() : std::wstring(); }

// Relative entries are taken below the given folder: "inc" with "C:\src" gives "C:\src\inc". Empty
// entries are dropped, since they would otherwise name the folder itself.
std::vector<std::wstring> CQVEditorView::GetReferFolders(const std::wstring& folder)
{
    std::vector<std::wstring> folders;
    if (const CQVFormat* format = GetFormat()) {
        // The shared pointer holds this set of settings for as long as the loop walks its list.
        const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = format->GetDocumentSettings();
        for (const std::wstring& r : held->ReferFolders) {
            if (!r.empty())
                folders.push_back(IsAbsoluteReferFolder(r) ? r : folder + L"\\" + r);
        }
    }
    return folders;
}

// Needs a document that has a path, as the search starts from its folder. The match beside the
// document comes first, then at most one from each reference folder, in the order of the settings.
std::vector<std::wstring> CQVEditorView::GetFileCandidatesAtCaret()
{
    std::vector<std::wstring> candidates;
    if (!m_pDocument || m_pDocument->GetPathName().empty())
        return candidates;
    const std::wstring name = m_cursor.GetFileNameAtCaret();
    if (name.empty() || HasWildcard(name))
        return candidates;
    const std::wstring folder = GetFolder();
    const std::wstring beside = folder + L"\\" + name;
    if (!FindFilesLike(beside).empty())
        candidates.push_back(beside);
    for (const std::wstring& r : GetReferFolders(folder)) {
        const std::vector<std::wstring> found = FindFilesLike(r + L"\\" + name);
        if (!found.empty())
            candidates.push_back(found.front());
    }
    return candidates;
}

// Looks for the document's name with any extension: for "C:\src\a.cpp" the pattern is
// "C:\src\a.*". Files from the document's own folder come before those from the reference folders.
std::vector<std::wstring> CQVEditorView::GetSiblingFiles()
{
    std::vector<std::wstring> siblings;
    if (!m_pDocument || m_pDocument->GetPathName().empty())
        return siblings;
    const std::wstring& path = m_pDocument->GetPathName();
    const std::wstring folder = GetFolder();
    std::wstring name = FileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    // Only the last extension goes, so "a.b.cpp" is searched as "a.b.*"; a name whose only dot is
    // the first character is kept whole.
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    // The pattern finds the document itself too. Case is ignored because the path may be spelled
    // differently from the name on disk.
    auto isDocument = [&path](const std::wstring& found) { return _wcsicmp(found.c_str(), path.c_str()) == 0; };
    for (const std::wstring& found : FindFilesLike(folder + L"\\" + name + L".*")) {
        if (!isDocument(found))
            siblings.push_back(found);
    }
    for (const std::wstring& r : GetReferFolders(folder)) {
        for (const std::wstring& found : FindFilesLike(r + L"\\" + name + L".*")) {
            // A reference folder may be the document's own folder or be listed twice, so paths
            // already collected are skipped.
            if (!isDocument(found) && std::find(siblings.begin(), siblings.end(), found) == siblings.end())
                siblings.push_back(found);
        }
    }
    return siblings;
}

// One candidate opens without a question, several are put to the user, and none does nothing.
// Cancelling the list, or leaving it without a chosen row, opens nothing.
void CQVEditorView::OpenCandidate(const std::vector<std::wstring>& candidates)
{
    std::wstring choice;
    if (candidates.size() == 1) {
        choice = candidates.front();
    } else if (candidates.size() > 1) {
        CQVSelectListDlg dialog(candidates);
        UserWait asking(*this);
        if (dialog.DoModal(m_hWnd) != IDOK || dialog.GetChosen() < 0)
            return;
        choice = candidates[static_cast<size_t>(dialog.GetChosen())];
    }
    if (!choice.empty())
        RequestOpenFile(choice, 0);
}

void CQVEditorView::RequestOpenFile(const std::wstring& path, int32_t line)
{
    QV_OPEN_FILE_REQUEST request;
    request.path = path;
    request.line = line;
    request.column = 0;
    request.flag = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::tabFlag) & 1;
    // The request goes to the top-level window above the view; the record lives on this stack
    // frame only.
    if (HWND frame = ::GetAncestor(m_hWnd, GA_ROOT))
        SendQuery(frame, request);
}

// Returns false, without a message, when the caret line names no file that exists. The path and
// the line number both come from GetCaretLineText.
bool CQVEditorView::JumpToFileLine()
{
    if (!m_pDocument)
        return false;
    std::wstring path;
    int32_t line = 0;
    m_cursor.GetCaretLineText(path, line);
    if (path.empty() || HasWildcard(path))
        return false;
    // Names are taken from the document's place, whatever the process's current folder is.
    path = ResolveFileName(path, GetFolder());
    if (path.empty())
        return false;
    const std::vector<std::wstring> found = FindFilesLike(path);
    if (found.empty())
        return false;
    // Wildcards were refused above, so the first match is the named file, now as a full path.
    RequestOpenFile(found.front(), line);
    return true;
}

LRESULT CQVEditorView::OnFileCommand(WORD, WORD id, HWND, BOOL&)
{
    switch (id) {
    case QV_ID_OPEN_AT_CARET:
        OpenCandidate(GetFileCandidatesAtCaret());
        break;
    case QV_ID_OPEN_SIBLING:
        OpenCandidate(GetSiblingFiles());
        break;
    case QV_ID_TAG_JUMP:
        JumpToFileLine();
        break;
    default:
        break;
    }
    return 0;
}

// Hits come from the document's outline or else from the tags file; those from the tags file are
// narrowed by kind and class. A single hit is opened at once, several go through a list. False
// means that no open request was sent.
bool CQVEditorView::TagJump(WORD command)
{
    if (!m_pDocument)
        return false;
    // A selection names what the word at the caret cannot, such as a qualified "ns::name"; one
    // over several lines names nothing.
    const std::wstring word = m_cursor.GetSelectedTextOrWord();
    if (word.empty())
        return false;
    const std::wstring& path = m_pDocument->GetPathName();
    GapBufferObj<CQVTagsItem> candidates;
    // The document's own outline first: it knows the text as it is now.
    if (command == QV_ID_TAGS_DEFINITION)
        if (auto* outline = dynamic_cast<CQVOutline*>(m_pDocument->GetOutline()))
            outline->FindTags(word.c_str(), static_cast<int32_t>(word.size()), nullptr, 0, candidates);
    // Hits from the outline skip this whole block, and with it the narrowing by kind and class.
    if (candidates.GetSize() == 0) {
        // An untitled document has no folder to look in.
        if (path.empty())
            return false;
        std::wstring tooLarge;
        // A nonzero result means the search could not be done. The user may then make a tags file
        // and the search is repeated; the loop ends with a search that works, a refusal, or a file
        // that is too large.
        while (CQVTagsManager::GetInstance()->FindTag(path, word.c_str(), candidates, &tooLarge) != 0) {
            UserWait asking(*this);
            // Making it again would not help: the user is told which file it is.
            if (!tooLarge.empty()) {
                MessageBoxWithResourceCaption(m_hWnd,
                                              FillPlaceholder(LoadResourceString(IDS_QV_TAGS_TOO_LARGE), tooLarge).c_str(),
                                              IDS_CONFIRM_CAPTION, MB_OK | MB_ICONWARNING);
                return false;
            }
            if (MessageBoxFromResource(m_hWnd, IDS_QV_TAGS_NOT_FOUND, IDS_CONFIRM_CAPTION,
                                       MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
                return false;
            IQVViewHost* host = GetHost();
            if (!host || !host->ShowTagsFileDlg(GetFolder(), true))
                return false;
        }
        // An empty context switches off the class filter below, so the command for all tags keeps
        // every hit.
        const std::wstring context = command == QV_ID_TAGS_ALL ? std::wstring() : m_cursor.GetCompletionContext();
        if (command == QV_ID_TAGS_DEFINITION) {
            // Each filter runs only if at least one hit would pass it, so narrowing cannot empty
            // the list.
            if (TagsHasKind(candidates, L"f"))
                TagsKeepKind(candidates, L"f");
        } else if (command == QV_ID_TAGS_DECLARATION) {
            if (TagsHasKind(candidates, L"c"))
                TagsKeepKind(candidates, L"c");
            else if (TagsHasKind(candidates, L"p"))
                TagsKeepKind(candidates, L"p");
        }
        if (!context.empty() && TagsHasClass(candidates, context.c_str()))
            TagsKeepClass(candidates, context.c_str());
    }
    if (candidates.GetSize() == 0)
        return false;
    // Points into candidates, which must therefore stay unchanged until the request is sent.
    const CQVTagsItem* chosen = candidates[0];
    if (candidates.GetSize() > 1) {
        CQVTagsListDlg list(word, candidates, path);
        UserWait asking(*this);
        if (list.DoModal(m_hWnd) != IDOK || list.GetResult() < 0)
            return false;
        chosen = candidates[static_cast<uint32_t>(list.GetResult())];
    }
    if (!chosen)
        return false;
    RequestOpenFile(chosen->GetFilePath(), chosen->GetLineNumber());
    return true;
}

LRESULT CQVEditorView::OnTagsCommand(WORD, WORD id, HWND, BOOL&)
{
    TagJump(id);
    return 0;
}
