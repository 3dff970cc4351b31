// CQVReBarLayout: saving and restoring the order, rows, widths and visibility of the rebar bands.
#include "frame/CQVReBarLayout.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/WideFormat.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"

namespace {

constexpr wchar_t kReBarSection[] = L"ReBar1";

struct SlotDefault {
    UINT bandId;
    int position;  // the place the bar takes while it has no record
};

// Menu bar, tool bar, search bar, web preview bar, external tools' bar. With no records the
// bands come as menu bar, tool bar, external tools' bar, search bar, web preview bar.
constexpr SlotDefault kSlots[CQVReBarLayout::kSlotCount] = {
    {ID_VIEW_MENUBAR, 0}, {ID_VIEW_TOOLBAR, 1}, {20000, 3}, {20002, 4}, {20003, 2},
};

std::wstring SlotKey(int slot) { return FormatText(L"Item%02d", slot); }

// The band that holds the slot's bar, or -1.
int BandIndex(HWND rebar, int slot)
{
    return static_cast<int>(::SendMessageW(rebar, RB_IDTOINDEX, kSlots[slot].bandId, 0));
}

bool ReadRecord(int slot, const wchar_t* iniPath, QV_REBAR_BAND_RECORD& record)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    std::wstring text;
    // A value too short for the whole record is no record: half of it would mean nothing.
    if (!profile->GetString(kReBarSection, SlotKey(slot).c_str(), iniPath, text) || text.size() < 2 * sizeof record)
        return false;
    return profile->GetBinary(kReBarSection, SlotKey(slot).c_str(), &record, sizeof record, iniPath);
}

}  // namespace

UINT CQVReBarLayout::BandIdOfSlot(int slot)
{
    return slot >= 0 && slot < kSlotCount ? kSlots[slot].bandId : 0;
}

void CQVReBarLayout::Save(HWND rebar, const wchar_t* iniPath, const std::vector<std::pair<UINT, bool>>* chosen)
{
    if (!rebar || !iniPath)
        return;
    const int count = static_cast<int>(::SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID;
        if (!::SendMessageW(rebar, RB_GETBANDINFOW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band)))
            break;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (kSlots[slot].bandId != band.wID)
                continue;
            bool shown = !(band.fStyle & RBBS_HIDDEN);
            if (chosen)
                for (const auto& [id, on] : *chosen)
                    if (id == band.wID)
                        shown = on;
            const QV_REBAR_BAND_RECORD record = {i, static_cast<int32_t>(band.cx),
                                                 static_cast<int32_t>(band.fStyle), shown ? 1 : 0};
            CQVProfile::GetInstance()->WriteBinary(kReBarSection, SlotKey(slot).c_str(), &record, sizeof record, iniPath);
        }
    }
}

void CQVReBarLayout::Restore(HWND rebar, const wchar_t* iniPath)
{
    if (!rebar || !iniPath)
        return;
    struct Bar {
        int slot;
        bool saved;
        QV_REBAR_BAND_RECORD record;
    };
    std::vector<Bar> bars;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (BandIndex(rebar, slot) < 0)
            continue;
        Bar bar{slot, false, {}};
        bar.saved = ReadRecord(slot, iniPath, bar.record);
        if (!bar.saved)
            bar.record.position = kSlots[slot].position;
        bars.push_back(bar);
    }
    // Positions out of range or given twice still put every bar once: ties keep the slot order.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const Bar& a, const Bar& b) { return a.record.position < b.record.position; });
    // Bands of no slot end up behind the slots' bars.
    for (size_t target = 0; target < bars.size(); ++target) {
        const int from = BandIndex(rebar, bars[target].slot);
        if (from >= 0 && from != static_cast<int>(target))
            ::SendMessageW(rebar, RB_MOVEBAND, static_cast<WPARAM>(from), static_cast<LPARAM>(target));
    }
    for (const Bar& bar : bars) {
        if (!bar.saved)
            continue;
        const int index = BandIndex(rebar, bar.slot);
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_STYLE;
        if (index < 0 || !::SendMessageW(rebar, RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band)))
            continue;
        // The row break is the bar's place; the other style bits (grippers, chevron, edges) stay
        // as the bar's creation and the frame's state made them.
        band.fStyle = (band.fStyle & ~RBBS_BREAK) | (static_cast<UINT>(bar.record.style) & RBBS_BREAK);
        band.fMask = RBBIM_STYLE;
        if (bar.record.width > 0 && bar.record.width < 0x8000) {
            band.fMask |= RBBIM_SIZE;
            band.cx = static_cast<UINT>(bar.record.width);
        }
        ::SendMessageW(rebar, RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band));
        ::SendMessageW(rebar, RB_SHOWBAND, static_cast<WPARAM>(index), bar.record.visible ? TRUE : FALSE);
    }
}
