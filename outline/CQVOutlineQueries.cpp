// CQVOutline: paths, captions, class names and the outline's tags.
#include <cwchar>
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "outline/CQVOutline.h"
#include "search/CQVTags.h"
#include "text/CharClass.h"

namespace {

// The index of the last child whose line is at or before the line, by a binary search that
// answers an exact hit as soon as it meets one (at lo, mid, then hi); -1 when the line lies
// before every child. A position outside the children reads as line 0.
int32_t FindChildIndex(const CQVOutlineItem* item, int32_t line, int32_t lo, int32_t hi)
{
    auto lineAt = [item](int32_t i) {
        const CQVOutlineItem* child = item->GetChild(i);
        return child ? child->line : 0;
    };
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (line == lineAt(lo))
            return lo;
        if (line == lineAt(mid))
            return mid;
        if (line == lineAt(hi))
            return hi;
        if (line < lineAt(mid))
            hi = mid;
        else
            lo = mid;
    }
    if (line >= lineAt(hi))
        return hi;
    if (lo < 0 || lo >= item->GetChildCount())
        return line < 0 ? -1 : lo;
    return line < lineAt(lo) ? -1 : lo;
}

bool IsWord(wchar_t c)
{
    return GetCharClass(&c) == QV_CHARCLASS_WORD;
}

// Whether the text holds the word as a whole word: it begins where the character class
// changes (or at a unit that is not a word character), and it ends at the text's end, or its
// last unit or the unit after it is not a word character.
bool HoldsWholeWord(const wchar_t* text, int32_t length, const std::wstring& word)
{
    const int32_t n = static_cast<int32_t>(word.size());
    if (n == 0)
        return false;
    for (int32_t at = 0; at + n <= length; ++at) {
        const wchar_t c = text[at];
        if (at > 0 && IsWord(c) && GetCharClass(&text[at - 1]) == GetCharClass(&c))
            continue;
        if (std::wmemcmp(text + at, word.data(), static_cast<size_t>(n)) != 0)
            continue;
        if (at + n == length || !IsWord(text[at + n - 1]) || !IsWord(text[at + n]))
            return true;
    }
    return false;
}

}  // namespace

QVOutlinePath CQVOutline::FindItemPath(int32_t line)
{
    CSingleLock lock(&m_lock);
    QVOutlinePath path;
    for (const CQVOutlineItem* item = &m_root; !item->children.empty();) {
        const int32_t index = FindChildIndex(item, line, 0, item->GetChildCount() - 1);
        if (index < 0)
            break;
        path.push_back(index);
        item = item->GetChild(index);
        if (!item->children.empty() && line < item->children.front()->line)
            break;
    }
    return path;
}

CQVOutlineItem* CQVOutline::GetItemFromPath(QVOutlinePath path)
{
    CSingleLock lock(&m_lock);
    CQVOutlineItem* item = &m_root;
    for (int32_t index : path) {
        item = item->GetChild(index);
        if (!item)
            return nullptr;
    }
    return item;
}

int32_t CQVOutline::LineFromPath(QVOutlinePath path)
{
    CSingleLock lock(&m_lock);
    int32_t line = 0;
    const CQVOutlineItem* item = &m_root;
    for (int32_t index : path) {
        item = item->GetChild(index);
        if (!item)
            break;
        line = item->line;
    }
    return line;
}

std::wstring CQVOutline::GetCaption(const wchar_t* text, int32_t count)
{
    std::shared_ptr<const QV_OUTLINE_SETTINGS> settings;
    {
        CSingleLock lock(&m_lock);
        settings = m_settings;
    }
    std::wstring caption(text ? text : L"", text && count > 0 ? static_cast<size_t>(count) : 0);
    if (settings->flag & QV_OUTLINE_FLAG_CAPTIONS) {
        const CQVRegexRules& compiled = *settings->compiled;
        for (size_t r = 0; r < settings->rules.size(); ++r) {
            size_t start = 0, matched = 0;
            if (!compiled.Match(r, caption.data(), caption.size(), 0, &start, &matched))
                continue;
            std::wstring expanded;
            if (!compiled.Expand(r, caption.data(), caption.size(), 0, settings->rules[r].display, expanded))
                continue;
            if (!expanded.empty())
                caption.swap(expanded);
            break;
        }
    }
    caption.erase(0, caption.find_first_not_of(L' '));
    caption.erase(0, caption.find_first_not_of(L'\t'));
    return caption;
}

std::wstring CQVOutline::GetScopeClassName(const wchar_t* text, int32_t count)
{
    static const CQVRegexRules scope({L"(.* )([A-Za-z_0-9]*)::"});
    std::wstring name;
    if (text && count > 0)
        scope.Expand(0, text, static_cast<size_t>(count), 0, L"$2", name);
    return name;
}

int32_t CQVOutline::FindTags(const wchar_t* word, int32_t, const wchar_t* scope, int32_t scopeLength,
                             GapBuffer<CQVTagsItem*>& list)
{
    if (!word)
        return 0;
    const std::wstring bare(word);
    const std::wstring search = scope && scopeLength > 0 ? std::wstring(scope, static_cast<size_t>(scopeLength)) + L"::" + bare
                                                         : bare;
    const std::wstring& path = m_document->GetPathName();
    const std::wstring folder = GetParentFolder(path);
    const std::wstring file = FileNameOf(path);
    std::wstring tail = L"\tOutline";
    if (scope && scopeLength > 0)
        tail += L"\tclass:" + std::wstring(scope, static_cast<size_t>(scopeLength));

    CSingleLock lock(&m_lock);
    int32_t appended = 0;
    // Depth first, children in order; an item whose line lacks the text hides its children.
    std::vector<const CQVOutlineItem*> pending(m_root.children.rbegin(), m_root.children.rend());
    while (!pending.empty()) {
        const CQVOutlineItem* item = pending.back();
        pending.pop_back();
        const wchar_t* text = m_document->GetLineText(item->line);
        const int32_t length = m_document->GetLineLength(item->line);
        if (!text || !HoldsWholeWord(text, length, search))
            continue;
        const std::wstring line = bare + L'\t' + file + L'\t' + std::to_wstring(item->line + 1) + L";\"" + tail;
        list.Append(new CQVTagsItem(folder.c_str(), static_cast<int32_t>(folder.size()), line.c_str(),
                                    static_cast<int32_t>(line.size())));
        ++appended;
        pending.insert(pending.end(), item->children.rbegin(), item->children.rend());
    }
    return appended;
}
