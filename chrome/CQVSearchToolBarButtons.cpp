// CQVSearchToolBar: the word and marker buttons, their images, clicks and drop-down commands on
// the active format's markers.
#include "chrome/CQVSearchToolBar.h"

#include <algorithm>

#include "base/CUpdateCmdUI.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "editing/CQVClipboard.h"
#include "editing/CQVCursor.h"
#include "layout/CQVMarkerRanges.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchBarIds.h"
#include "search/FindText.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "view/CQVEditorView.h"
#include "view/CQVMarkerEditDlg.h"
#include "widgets/CQVInputDlg.h"

namespace {

// Only these three split words. A line break does not, so "a\nb" stays one word; at a word's end
// it is taken off by IsTrimmedControl.
bool IsWordSeparator(wchar_t c) { return c == L' ' || c == L'\x3000' || c == L'\t'; }

bool IsTrimmedControl(wchar_t c)
{
    // Tested before the system is asked, so half-width katakana at either end of a word is kept
    // whatever class GetStringTypeW reports.
    if (c >= 0xFF61 && c <= 0xFF9F)
        return false;  // half-width katakana
    if (c < 0x20 || c == 0x7F)
        return true;
    // Catches control characters above 0x7F, such as U+0085. If the call fails, the character
    // counts as ordinary text and stays.
    WORD type = 0;
    return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_CNTRL);
}

std::wstring MarkerText(const CQVMarkerItem& item) { return GetMarkerCondition(item).Text; }

// A switch of a stored marker condition flipped; the other keys stay as they were.
// A switch flipped in the live list and then set in the saved copy: target starts at -1 and
// takes the value the live list gets, so that both lists end with what the screen shows even
// where they differed (after a failed write).
void ToggleMarkerKey(CQVMarkerItem& item, const wchar_t* key, int32_t CQVFindCondition::*field, int& target)
{
    // With the live switch at 0, target becomes 1 in the first call. A saved copy that already
    // holds 1 is then set to 1 again; flipping it by itself would have made it 0.
    if (target < 0)
        target = GetMarkerCondition(item).*field ? 0 : 1;
    item.condition[key] = target ? L"1" : L"0";
}

void ToggleMarkerField(uint8_t& field, int& target)
{
    if (target < 0)
        target = field ? 0 : 1;
    field = static_cast<uint8_t>(target);
}

}  // namespace

// ---- Rules ----

std::vector<std::wstring> CQVSearchToolBar::SplitWords(const std::wstring& text)
{
    // Words keep the order of their first appearance. For example "ab a  ab cd" gives "ab" and
    // "cd": "a" is too short and the second "ab" is a repeat.
    std::vector<std::wstring> words;
    size_t at = 0;
    // The limit counts words kept, so short or repeated ones that are dropped do not use it up.
    while (at < text.size() && static_cast<int>(words.size()) < kMaxWords) {
        while (at < text.size() && IsWordSeparator(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !IsWordSeparator(text[end]))
            ++end;
        // An empty run can only mean that trailing separators reached the end of the text.
        if (end == at)
            break;
        // Trimming works on its own pair of bounds, because the scan has to go on from end and not
        // from the trimmed last character.
        size_t first = at, last = end;
        while (first < last && IsTrimmedControl(text[first]))
            ++first;
        while (last > first && IsTrimmedControl(text[last - 1]))
            --last;
        std::wstring word = text.substr(first, last - first);
        // The length is measured after trimming, so a word made of control characters alone is
        // empty and falls out here. The comparison with earlier words is exact, so "Ab" and "ab"
        // both stay.
        if (word.size() >= 2 && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
        at = end;
    }
    return words;
}

// Picks the first slot no marker uses, otherwise the one used least, the lowest of these on a tie.
// Values outside the marker slots are not counted, so they cannot index past the array.
int32_t CQVSearchToolBar::ChooseMarkerSlot(const std::vector<int32_t>& usedSlots)
{
    int counts[kMarkerSlotCount] = {};
    for (int32_t slot : usedSlots)
        if (slot >= kFirstMarkerSlot && slot < kFirstMarkerSlot + kMarkerSlotCount)
            ++counts[slot - kFirstMarkerSlot];
    int best = 0;
    for (int k = 0; k < kMarkerSlotCount; ++k) {
        if (counts[k] == 0)
            return kFirstMarkerSlot + k;
        // The strict comparison keeps the earlier slot on a tie. With counts starting 2, 1, 1 and
        // none lower after them, best moves to index 1 and stays there.
        if (counts[k] < counts[best])
            best = k;
    }
    return kFirstMarkerSlot + best;
}

// ---- The active format ----

CQVFormat* CQVSearchToolBar::GetActiveFormat()
{
    // Without a host, an active view or a format on that view, the first built-in format stands
    // in. Callers still test the result for null.
    if (CQVEditorView* view = m_host ? m_host->GetActiveChildView() : nullptr)
        if (CQVFormat* format = view->GetFormat())
            return format;
    return CQVFormatManager::GetInstance()->GetBuiltinFormat(0);
}

bool CQVSearchToolBar::SaveFormat(CQVFormat* format, const std::function<bool(CQVMarkerList&)>& change)
{
    // The change alone is saved, whatever else another window's file-type dialog has stored
    // and not confirmed (markers included); every document of the format is told and paints
    // again. The first call changes the live list, the second the saved copy.
    if (!format)
        return false;
    // The result tells whether the live list was changed. What the second call returns is dropped,
    // so a marker absent from the saved copy alone is not reported as a failure.
    bool live = true, changed = false;
    format->SaveMarkers([&](CQVMarkerList& markers) {
        const bool did = change(markers);
        if (live)
            changed = did;
        live = false;
    });
    return changed;
}

// ---- Buttons ----

void CQVSearchToolBar::AddButton(UINT id, int image, const std::wstring& label)
{
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = static_cast<int>(id);
    button.fsState = TBSTATE_ENABLED;
    // BTNS_AUTOSIZE makes each button as wide as its label, which is the width UpdateBandWidth
    // measures later.
    button.fsStyle = BTNS_SHOWTEXT | BTNS_NOPREFIX | BTNS_DROPDOWN | BTNS_AUTOSIZE;
    // The bar is given a bare pointer into label. SendMessage returns only when the insert is
    // done, so a temporary string passed by the caller lives long enough.
    button.iString = reinterpret_cast<INT_PTR>(label.c_str());
    // An insert index equal to the button count appends at the end.
    const LRESULT count = SendMessage(TB_BUTTONCOUNT);
    SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&button));
}

void CQVSearchToolBar::AddSeparator()
{
    TBBUTTON button{};
    button.fsStyle = BTNS_SEP;
    const LRESULT count = SendMessage(TB_BUTTONCOUNT);
    SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&button));
}

// Returns how many marker buttons were added, from which SetButtonsFromText knows whether the
// first word needs a separator before it.
int CQVSearchToolBar::AddMarkerButtons()
{
    CQVFormat* format = GetActiveFormat();
    if (!format)
        return 0;
    // The images come first, since the buttons below refer to them by index in the list set here.
    BuildMarkerImages(format);
    m_markerIds.clear();
    const std::vector<CQVMarkerItem> markers = format->GetRecord().Markers.GetItems();
    // Markers past the end of the id range get no button, as their ids would run into other
    // commands.
    const int count = std::min<int>(static_cast<int>(markers.size()), ID_SEARCH_BAR_MARKER_LAST - ID_SEARCH_BAR_MARKER_FIRST + 1);
    for (int i = 0; i < count; ++i) {
        const CQVMarkerItem& item = markers[static_cast<size_t>(i)];
        if (i > 0)
            AddSeparator();
        // BuildMarkerImages appends the slot squares to the base images in slot order, so color -
        // 43 finds the right square only while the base list holds kFirstMarkerSlot - 43 images.
        // Changing the base images or the first slot means changing this number too. A colour
        // outside the slots gets no image.
        int image = I_IMAGENONE;
        if (!item.enabled)
            image = 2;
        else if (item.color >= kFirstMarkerSlot && item.color < kFirstMarkerSlot + kMarkerSlotCount)
            image = item.color - 43;
        // A hidden marker keeps its button but loses the label, so its text is not readable on the
        // bar. Otherwise the given name goes before the search text.
        const std::wstring label = item.hidden ? std::wstring() : MenuCaptionOf(item.name.empty() ? MarkerText(item) : item.name);
        AddButton(ID_SEARCH_BAR_MARKER_FIRST + static_cast<UINT>(i), image, label);
        // The button id only tells the position at the time of filling. The marker's own id is
        // kept beside it, so that clicks and commands still reach the same marker after the list
        // is reordered.
        m_markerIds[ID_SEARCH_BAR_MARKER_FIRST + static_cast<UINT>(i)] = item.id;
    }
    return count;
}

// Rebuilds the bar: all markers of the active format first, then the words of text that no marker
// covers. The old words are forgotten here, so a caller that wants to keep some must put them into
// text, as GetOtherWords does.
void CQVSearchToolBar::SetButtonsFromText(const std::wstring& text)
{
    if (!m_hWnd)
        return;
    const std::vector<std::wstring> words = SplitWords(text);
    SetRedraw(FALSE);
    // The first two buttons are permanent. Deleting index 2 moves the rest down, so the same index
    // is deleted until two are left.
    while (SendMessage(TB_BUTTONCOUNT) > 2)
        SendMessage(TB_DELETEBUTTON, 2);
    m_words.clear();
    m_markerIds.clear();
    bool any = AddMarkerButtons() > 0;
    std::vector<std::wstring> markerTexts;
    if (CQVFormat* format = GetActiveFormat()) {
        // All markers are collected here, also those AddMarkerButtons had no id left for, so their
        // words get no button either.
        for (const CQVMarkerItem& item : format->GetRecord().Markers.GetItems())
            markerTexts.push_back(MarkerText(item));
    }
    for (size_t k = 0; k < words.size(); ++k) {
        // A word a marker already finds gets no button, but still uses up its id.
        if (std::find(markerTexts.begin(), markerTexts.end(), words[k]) != markerTexts.end())
            continue;
        if (any)
            AddSeparator();
        // The id follows the position in words, so kMaxWords has to fit between
        // ID_SEARCH_BAR_WORD_FIRST and ID_SEARCH_BAR_WORD_LAST; OnButtonClick and IsWordCurrent
        // take no id beyond that range for a word.
        const UINT id = ID_SEARCH_BAR_WORD_FIRST + static_cast<UINT>(k);
        AddButton(id, I_IMAGENONE, MenuCaptionOf(words[k]));
        m_words[id] = words[k];
        any = true;
    }
    // Turning redraw back on does not repaint what changed meanwhile, hence the Invalidate.
    SetRedraw(TRUE);
    Invalidate();
    UpdateBandWidth();
}

// The right edge of the last button becomes the band's ideal width, so this must run after the
// buttons are in place. Without a rebar parent, buttons or the band itself, nothing is changed.
void CQVSearchToolBar::UpdateBandWidth()
{
    HWND rebar = GetParent();
    const LRESULT count = SendMessage(TB_BUTTONCOUNT);
    if (!rebar || count <= 0)
        return;
    RECT last{};
    SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
    // The band is looked up by id, because its index changes when bands are moved.
    const LRESULT index = ::SendMessageW(rebar, RB_IDTOINDEX, ID_SEARCH_BAR_REBAR_BAND, 0);
    if (index < 0)
        return;
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    // With only this mask bit set, the rebar leaves the band's other properties alone.
    band.fMask = RBBIM_IDEALSIZE;
    band.cxIdeal = static_cast<UINT>(std::max<LONG>(last.right, 0));
    ::SendMessageW(rebar, RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band));
}

// Joins the words so that SplitWords can take them apart again. When the current button is a
// marker, its id matches no word and all of them are returned.
std::wstring CQVSearchToolBar::GetOtherWords() const
{
    std::wstring joined;
    for (const auto& [id, word] : m_words) {
        if (id == m_currentButton)
            continue;
        if (!joined.empty())
            joined += L' ';
        joined += word;
    }
    return joined;
}

// ---- Images ----

void CQVSearchToolBar::BuildMarkerImages(CQVFormat* format)
{
    if (!format)
        format = CQVFormatManager::GetInstance()->GetBuiltinFormat(0);
    if (!format || !m_hWnd || !m_baseImages)
        return;
    // The cache is keyed by the format's name and knows nothing of its colours, so
    // RefreshMarkerImages has to empty it for a new colour to show.
    const std::wstring key = format->GetName();
    HIMAGELIST list = nullptr;
    if (auto found = m_imageCache.find(key); found != m_imageCache.end()) {
        list = found->second;
    } else {
        // The squares go into a copy, so m_baseImages stays as it is and can serve the next
        // format.
        list = ::ImageList_Duplicate(m_baseImages);
        if (!list)
            return;
        for (int k = 0; k < kMarkerSlotCount; ++k) {
            // A square of the slot's colour with a black edge, on a clear ground.
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = 16;
            // The negative height makes the rows run from the top down, as the index y * 16 + x
            // below expects.
            info.bmiHeader.biHeight = -16;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            HBITMAP colour = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, nullptr);
            if (colour && bits && mask) {
                const COLORREF fill = format->GetBackColor(kFirstMarkerSlot + k);
                auto* pixels = static_cast<DWORD*>(bits);
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        DWORD argb = 0;
                        // The square covers pixels 2 to 13 each way, 12 by 12 with a one-pixel
                        // edge, and leaves two clear pixels around it.
                        if (x >= 2 && x < 14 && y >= 2 && y < 14) {
                            const bool edge = x == 2 || x == 13 || y == 2 || y == 13;
                            // COLORREF keeps red in the low byte while the bitmap wants it third,
                            // so the channels are put together anew. RGB(255, 128, 0) is
                            // 0x000080FF as a COLORREF and becomes 0xFFFF8000 here, with full
                            // alpha on top.
                            argb = edge ? 0xFF000000u
                                        : 0xFF000000u | (static_cast<DWORD>(GetRValue(fill)) << 16) |
                                              (static_cast<DWORD>(GetGValue(fill)) << 8) | GetBValue(fill);
                        }
                        pixels[y * 16 + x] = argb;
                    }
                }
                ICONINFO icon{TRUE, 0, 0, mask, colour};
                // The icon gets its own copies of both bitmaps, so they can be deleted below
                // whether or not it was made. The index -1 in the next call appends the icon to
                // the list.
                if (HICON made = ::CreateIconIndirect(&icon)) {
                    ::ImageList_ReplaceIcon(list, -1, made);
                    ::DestroyIcon(made);
                }
            }
            if (colour)
                ::DeleteObject(colour);
            if (mask)
                ::DeleteObject(mask);
        }
        // From here on the cache owns the list; RefreshMarkerImages destroys it.
        m_imageCache[key] = list;
    }
    // The bar hands back the list it had and does not free it. That list may be null, the same one
    // again, or another format's list that the cache still needs.
    HIMAGELIST before = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
    // The first list the bar had is a copy of the base list that no cache holds.
    if (before && before != list &&
        std::none_of(m_imageCache.begin(), m_imageCache.end(), [before](const auto& e) { return e.second == before; }))
        ::ImageList_Destroy(before);
}

// Throws away the images of all formats and rebuilds those of the active one; the others are made
// again when BuildMarkerImages is next called for them.
void CQVSearchToolBar::RefreshMarkerImages()
{
    if (!m_hWnd)
        return;
    // The bar lets go of the list it shows before the cache is emptied.
    HIMAGELIST shown = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, 0));
    if (shown && std::none_of(m_imageCache.begin(), m_imageCache.end(), [shown](const auto& e) { return e.second == shown; }))
        ::ImageList_Destroy(shown);
    for (auto& [name, list] : m_imageCache)
        ::ImageList_Destroy(list);
    // The handles are dead by now. Were they left in the map, BuildMarkerImages would find one by
    // name and give it to the bar.
    m_imageCache.clear();
    BuildMarkerImages(GetActiveFormat());
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- Clicks ----

void CQVSearchToolBar::OnButtonClick(UINT id)
{
    if (!m_host)
        return;
    CQVFindCondition condition;
    if (id >= ID_SEARCH_BAR_WORD_FIRST && id <= ID_SEARCH_BAR_WORD_LAST) {
        auto found = m_words.find(id);
        if (found == m_words.end())
            return;
        // A word is searched with the switches the host has set now, whereas a marker below brings
        // its own.
        m_host->GetFindCondition(condition);
        condition.Text = found->second;
    } else {
        // The marker the button shows, wherever another frame moved it since the bar was filled.
        CQVFormat* format = GetActiveFormat();
        auto shown = m_markerIds.find(id);
        if (!format || shown == m_markerIds.end())
            return;
        CQVMarkerItem item;
        if (!format->GetRecord().Markers.Find(shown->second, &item)) {
            RefuseDeletedMarker();
            return;
        }
        condition = GetMarkerCondition(item);
    }
    condition.Incremental = 1;
    // In highlight mode the condition goes to the last active view and nothing is searched; the
    // host's find condition has not been touched.
    if (m_wordBtnIsHilight) {
        HWND view = m_host->GetLastActiveView();
        if (view && ::IsWindow(view))
            SendLocalRecord(view, WM_QV_SET_HIGHLIGHT, &condition, 0);
        return;
    }
    // The host's condition is read before SendFind and put back at the end, so a click does not
    // leave the button's text behind as the current search.
    CQVFindCondition remembered;
    m_host->GetFindCondition(remembered);
    // Stays true when there is no view with a document, which leads to the ordinary find.
    bool normal = true;
    if (CQVEditorView* view = m_host->GetActiveChildView(); view && view->GetDocument()) {
        QV_TEXT_POS start, end;
        bool wholeLine = false;
        OrderSelection(view->GetDocument(), view->GetCursor(), start, end, wholeLine);
        // A selection over several lines counts as none, so the text stays empty and the search
        // starts from the selection.
        const std::wstring selected = start.line == end.line && view->GetCursor().GetSelMode() != QV_SELMODE_NONE
                                          ? view->GetDocument()->GetRangeString(start, end)
                                          : std::wstring();
        // The match must begin at 0 and cover the whole selection. For the word "abc", a selected
        // "abc" matches 3 of 3 characters and moves on; a selected "abcd" matches 3 of 4 and does
        // not.
        size_t matched = 0;
        // Only a selection that already is an occurrence moves on; any other starts from it.
        normal = !selected.empty() &&
                 FindTextForward(selected.c_str(), selected.size(), 0, condition.Text.c_str(), condition.Text.size(),
                                 condition.MatchCase, condition.WordLap, condition.Regexp, &matched) == 0 &&
                 matched == selected.size();
    }
    if (normal) {
        // A negative key state means Shift is down, which searches backwards. The other branch
        // goes forward whatever Shift says.
        condition.Reverse = ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
        SendFind(condition, false);
    } else {
        condition.Reverse = 0;
        SendFind(condition, true);
    }
    m_host->SetFindCondition(remembered);
}

// ---- Marker commands ----

bool CQVSearchToolBar::IsMarkerCurrent() const
{
    // Looks at the id range alone; whether the marker still exists is for FindCurrentMarker to
    // tell.
    return m_currentButton >= ID_SEARCH_BAR_MARKER_FIRST && m_currentButton <= ID_SEARCH_BAR_MARKER_LAST;
}

bool CQVSearchToolBar::IsWordCurrent() const
{
    return m_currentButton >= ID_SEARCH_BAR_WORD_FIRST && m_currentButton <= ID_SEARCH_BAR_WORD_LAST;
}

// Remembers which button a menu is opened on. The marker's id is taken now, because a refill of
// the bar clears m_markerIds and may give the same button id to another marker. It is 0 for a word
// or an unknown button.
void CQVSearchToolBar::SetCurrentButton(UINT id)
{
    m_currentButton = id;
    m_currentMarkerId = 0;
    if (IsMarkerCurrent()) {
        auto shown = m_markerIds.find(id);
        m_currentMarkerId = shown == m_markerIds.end() ? 0 : shown->second;
    }
}

bool CQVSearchToolBar::FindCurrentMarker(const CQVMarkerList& markers, CQVMarkerItem* item, int32_t* index) const
{
    return IsMarkerCurrent() && markers.Find(m_currentMarkerId, item, index);
}

// A marker's text is read from the live list, so an edit made elsewhere is seen. A marker that is
// gone or an unknown button gives an empty string.
std::wstring CQVSearchToolBar::CurrentButtonText()
{
    if (IsMarkerCurrent()) {
        CQVFormat* format = GetActiveFormat();
        CQVMarkerItem item;
        return format && FindCurrentMarker(format->GetRecord().Markers, &item) ? MarkerText(item) : std::wstring();
    }
    auto found = m_words.find(m_currentButton);
    return found == m_words.end() ? std::wstring() : found->second;
}

bool CQVSearchToolBar::IsOptionChecked(UINT id)
{
    CQVFormat* format = GetActiveFormat();
    const CQVMarkerList* markers = format ? &format->GetRecord().Markers : nullptr;
    // The six ids must follow one another, the automatic marker's three first, each group in the
    // order enable, match case, word lap. The remainder by 3 then names the switch: offsets 1 and
    // 4 are both match case.
    if (id >= ID_AUTO_MARKER_ENABLE && id <= ID_SELECT_MARKER_WORD_LAP) {
        if (!markers)
            return false;
        const CQVMarkerItem item = id <= ID_AUTO_MARKER_WORD_LAP ? markers->GetAutoMarker() : markers->GetSelectMarker();
        const CQVFindCondition condition = GetMarkerCondition(item);
        switch ((id - ID_AUTO_MARKER_ENABLE) % 3) {
        case 0: return item.enabled != 0;
        case 1: return condition.MatchCase != 0;
        default: return condition.WordLap != 0;
        }
    }
    // On a word button the three search switches show the host's find condition, which is what a
    // click on the word would use.
    if (!IsMarkerCurrent()) {
        CQVFindCondition condition;
        if (m_host)
            m_host->GetFindCondition(condition);
        switch (id) {
        case ID_MARKER_MATCH_CASE: return condition.MatchCase != 0;
        case ID_MARKER_WORD_LAP: return condition.WordLap != 0;
        case ID_MARKER_REGEXP: return condition.Regexp != 0;
        default: return false;
        }
    }
    CQVMarkerItem item;
    if (!markers || !FindCurrentMarker(*markers, &item))
        return false;
    const CQVFindCondition condition = GetMarkerCondition(item);
    switch (id) {
    case ID_MARKER_MATCH_CASE: return condition.MatchCase != 0;
    case ID_MARKER_WORD_LAP: return condition.WordLap != 0;
    case ID_MARKER_REGEXP: return condition.Regexp != 0;
    case ID_MARKER_ENABLE: return item.enabled != 0;
    case ID_MARKER_HIDDEN: return item.hidden != 0;
    // The check mark shows that the marker has a name of its own.
    case ID_MARKER_RENAME: return !item.name.empty();
    default: return false;
    }
}

// False means the id belongs to someone else. True means it was dealt with here, also when there
// was nothing to do.
bool CQVSearchToolBar::HandleMarkerCommand(UINT id)
{
    if (id < ID_MARKER_MATCH_CASE || id > ID_MARKER_RENAME)
        return false;
    CQVFormat* format = GetActiveFormat();
    if (!format)
        return true;
    CQVMarkerList& markers = format->GetRecord().Markers;
    // The marker the menu was opened on, wherever another frame moved it meanwhile; a command
    // for one deleted meanwhile is refused, and no other marker is touched in its place.
    const bool marker = FindCurrentMarker(markers, nullptr);
    const bool forThisMarker = id == ID_MARKER_MATCH_CASE || id == ID_MARKER_WORD_LAP || id == ID_MARKER_REGEXP ||
                               id == ID_MARKER_ENABLE || id == ID_MARKER_HIDDEN || id == ID_MARKER_DELETE ||
                               id == ID_MARKER_EDIT || id == ID_MARKER_RENAME || id == ID_MARKER_COPY ||
                               id == ID_MARKER_PASTE;
    // Copy and paste also work on word buttons, so only a button in the marker range can be
    // refused.
    if (forThisMarker && IsMarkerCurrent() && !marker) {
        RefuseDeletedMarker();
        return true;
    }
    switch (id) {
    case ID_MARKER_MATCH_CASE:
    case ID_MARKER_WORD_LAP:
    case ID_MARKER_REGEXP:
    case ID_MARKER_ENABLE:
    case ID_MARKER_HIDDEN: {
        if (!marker)
            return true;
        const uint64_t markerId = m_currentMarkerId;
        // Shared by both calls of the change, so the first decides the new value and the second
        // repeats it.
        int target = -1;
        const bool changed = SaveFormat(format, [id, markerId, &target](CQVMarkerList& list) {
            return list.Update(markerId, [id, &target](CQVMarkerItem& item) {
                if (id == ID_MARKER_MATCH_CASE)
                    ToggleMarkerKey(item, L"MatchCase", &CQVFindCondition::MatchCase, target);
                else if (id == ID_MARKER_WORD_LAP)
                    ToggleMarkerKey(item, L"WordLap", &CQVFindCondition::WordLap, target);
                else if (id == ID_MARKER_REGEXP)
                    ToggleMarkerKey(item, L"Regexp", &CQVFindCondition::Regexp, target);
                else if (id == ID_MARKER_ENABLE)
                    ToggleMarkerField(item.enabled, target);
                else
                    ToggleMarkerField(item.hidden, target);
            });
        });
        if (!changed) {
            RefuseDeletedMarker();
            return true;
        }
        // Only these two change how a button looks; the search switches leave the bar as it is.
        if (id == ID_MARKER_ENABLE || id == ID_MARKER_HIDDEN)
            SetButtonsFromText(GetBoxText());
        return true;
    }
    case ID_MARKER_REGISTER:
        RegisterWordAsMarker();
        return true;
    case ID_MARKER_DELETE: {
        const uint64_t markerId = m_currentMarkerId;
        if (!marker)
            return true;
        if (!SaveFormat(format, [markerId](CQVMarkerList& list) { return list.Remove(markerId); })) {
            RefuseDeletedMarker();
            return true;
        }
        // The words have to be gathered before the refill clears them. The deleted marker's text
        // can come back as a word button if the box still holds it, since no marker covers it any
        // more, and words found in both parts are merged by SplitWords.
        SetButtonsFromText(GetOtherWords() + L" " + GetBoxText());
        return true;
    }
    case ID_MARKER_EDIT:
        if (marker)
            EditMarker();
        return true;
    case ID_MARKER_RENAME:
        if (marker)
            RenameMarker();
        return true;
    case ID_MARKER_ALL_ENABLE:
    case ID_MARKER_ALL_DISABLE:
        SaveFormat(format, [id](CQVMarkerList& list) {
            list.SetAllEnabled(id == ID_MARKER_ALL_ENABLE);
            return true;
        });
        SetButtonsFromText(GetBoxText());
        return true;
    case ID_MARKER_ALL_DELETE:
        SaveFormat(format, [](CQVMarkerList& list) {
            list.RemoveAll();
            return true;
        });
        SetButtonsFromText(GetBoxText());
        return true;
    case ID_MARKER_COPY:
    case ID_MARKER_PASTE: {
        // Serves markers and words alike; the checks above have already turned away a deleted
        // marker.
        const std::wstring text = CurrentButtonText();
        if (text.empty())
            return true;
        if (id == ID_MARKER_COPY) {
            CQVClipboard::SetString(m_hWnd, text);
        } else if (CQVEditorView* view = m_host ? m_host->GetActiveChildView() : nullptr) {
            view->GetCursor().InsertText(text.c_str(), static_cast<int32_t>(text.size()), false, false);
        }
        return true;
    }
    case ID_AUTO_MARKER_ENABLE:
    case ID_AUTO_MARKER_MATCH_CASE:
    case ID_AUTO_MARKER_WORD_LAP:
    case ID_SELECT_MARKER_ENABLE:
    case ID_SELECT_MARKER_MATCH_CASE:
    case ID_SELECT_MARKER_WORD_LAP:
        ToggleBuiltinMarker(id);
        return true;
    default:
        return true;  // the ids between the commands
    }
}

// Turns the current word into a marker that takes over the host's present search switches, with a
// colour chosen from those in use.
void CQVSearchToolBar::RegisterWordAsMarker()
{
    auto found = m_words.find(m_currentButton);
    CQVFormat* format = GetActiveFormat();
    if (!IsWordCurrent() || found == m_words.end() || !format || !m_host)
        return;
    CQVFindCondition condition;
    m_host->GetFindCondition(condition);
    condition.Text = found->second;
    std::vector<int32_t> used;
    for (const CQVMarkerItem& item : format->GetRecord().Markers.GetItems())
        used.push_back(item.color);
    // One marker, with one id, enters the live list and the saved copy.
    CQVMarkerItem added;
    condition.SaveKeys(added.condition);
    added.color = ChooseMarkerSlot(used);
    SaveFormat(format, [&added](CQVMarkerList& list) {
        // The id given by the live list is already in added when the second call appends it to the
        // saved copy.
        added.id = list.Append(added);
        return true;
    });
    // The registered word is left out, as its marker button now stands for it.
    SetButtonsFromText(GetOtherWords());
}

void CQVSearchToolBar::EditMarker()
{
    // The format is not tested here, so this may be called only after HandleMarkerCommand has
    // found both format and marker. RenameMarker relies on the same.
    CQVFormat* format = GetActiveFormat();
    CQVMarkerList& markers = format->GetRecord().Markers;
    CQVMarkerItem item;
    if (!FindCurrentMarker(markers, &item)) {
        TellMarkerGone();
        SetButtonsFromText(GetBoxText());
        return;
    }
    CQVMarkerEditDlg dialog(MarkerText(item), item.color, format);
    if (dialog.DoModal(::GetActiveWindow()) != IDOK)
        return;
    // While the dialog was open another frame may have moved or deleted the marker: the edit
    // goes to the same marker wherever it stands now, and its other fields stay as they are now.
    const std::wstring text = dialog.GetText();
    const int32_t slot = dialog.GetSlot();
    // The id comes from the item read before the dialog opened and not from m_currentMarkerId,
    // which another menu may have changed since.
    if (!SaveFormat(format, [&](CQVMarkerList& list) {
            return list.Update(item.id, [&](CQVMarkerItem& now) {
                now.condition[L"Text"] = text;
                now.color = slot;
            });
        })) {
        TellMarkerGone();
        SetButtonsFromText(GetBoxText());
        return;
    }
    SetButtonsFromText(GetOtherWords() + L" " + GetBoxText());
}

void CQVSearchToolBar::RenameMarker()
{
    CQVFormat* format = GetActiveFormat();
    CQVMarkerList& markers = format->GetRecord().Markers;
    CQVMarkerItem item;
    if (!FindCurrentMarker(markers, &item)) {
        TellMarkerGone();
        SetButtonsFromText(GetBoxText());
        return;
    }
    CQVInputDlg dialog(IDS_CONFIRM_CAPTION, IDS_MARKER_RENAME_PROMPT, item.name);
    if (dialog.DoModal(::GetActiveWindow()) != IDOK)
        return;
    // An empty name is accepted and takes the name away; AddMarkerButtons then labels the button
    // with the search text again.
    const std::wstring name = dialog.m_text;
    if (!SaveFormat(format, [&](CQVMarkerList& list) {
            return list.Update(item.id, [&](CQVMarkerItem& now) { now.name = name; });
        })) {
        TellMarkerGone();
        SetButtonsFromText(GetBoxText());
        return;
    }
    SetButtonsFromText(GetBoxText());
}

// Gives the message only. The callers refill the bar themselves, unlike with RefuseDeletedMarker,
// which does both.
void CQVSearchToolBar::TellMarkerGone()
{
    CenteredMessageBox(::GetActiveWindow(), LoadResourceString(IDS_MARKER_GONE).c_str(),
                       LoadResourceString(IDS_CONFIRM_CAPTION).c_str(), MB_OK | MB_ICONWARNING);
}

void CQVSearchToolBar::RefuseDeletedMarker()
{
    CenteredMessageBox(::GetActiveWindow(), LoadResourceString(IDS_MARKER_DELETED_ELSEWHERE).c_str(),
                       LoadResourceString(IDS_CONFIRM_CAPTION).c_str(), MB_OK | MB_ICONWARNING);
    // Every word keeps its button: the marker refused was none of them, whatever button the
    // last menu was opened on.
    std::wstring words;
    // The words are collected before SetButtonsFromText clears m_words. GetOtherWords would not
    // do, because it skips the word of the current button.
    for (const auto& [button, word] : m_words)
        words += word + L" ";
    SetButtonsFromText(words + GetBoxText());
}

void CQVSearchToolBar::ToggleBuiltinMarker(UINT id)
{
    CQVFormat* format = GetActiveFormat();
    if (!format)
        return;
    // Relies on the automatic marker's ids lying below those of the selection marker.
    const bool autoMarker = id <= ID_AUTO_MARKER_WORD_LAP;
    // The live list's built-in marker is switched and what it shows then is set in the saved
    // copy too; the live one's is what the view shows.
    CQVMarkerItem item;
    bool live = true;
    int target = -1;
    SaveFormat(format, [&](CQVMarkerList& list) {
        // Works on a copy, which has to be set back into the list below for the switch to take
        // effect.
        CQVMarkerItem switched = autoMarker ? list.GetAutoMarker() : list.GetSelectMarker();
        switch ((id - ID_AUTO_MARKER_ENABLE) % 3) {
        case 0: ToggleMarkerField(switched.enabled, target); break;
        case 1: ToggleMarkerKey(switched, L"MatchCase", &CQVFindCondition::MatchCase, target); break;
        default: ToggleMarkerKey(switched, L"WordLap", &CQVFindCondition::WordLap, target); break;
        }
        if (autoMarker)
            list.SetAutoMarker(switched);
        else
            list.SetSelectMarker(switched);
        // Only the first call, on the live list, fills item; the saved copy may differ in its
        // other fields and must not reach the view.
        if (live)
            item = switched;
        live = false;
        return true;
    });
    if (CQVEditorView* view = m_host ? m_host->GetActiveChildView() : nullptr) {
        if (!autoMarker) {
            // The view's selection marker keeps its text and takes the new switches.
            CQVFindCondition& shown = view->GetSelectionCondition();
            const CQVFindCondition changed = GetMarkerCondition(item);
            shown.MatchCase = changed.MatchCase;
            shown.WordLap = changed.WordLap;
        }
        // The repaint comes after the new switches are in the view's selection condition, and it
        // is done for both kinds of marker.
        view->InvalidateAll();
        view->RestartTimer(CQVEditorView::QV_TIMER_HIGHLIGHT);
    }
}
