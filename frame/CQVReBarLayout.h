// CQVReBarLayout: the arrangement of the main frame's rebar bands kept across starts, in
// [ReBar1] of the main ini file. Each bar has a fixed slot (Item00 to Item04: menu bar, tool bar,
// search bar, web preview bar, external tools' bar) whose value is 16 bytes as hex pairs: the
// band's position, its width, its style and 1 when it is shown (four 32-bit integers).
// Thread: the frame's UI thread; the ini store guards itself.
#pragma once
#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

struct QV_REBAR_BAND_RECORD {
    int32_t position;
    int32_t width;
    int32_t style;
    int32_t visible;
};

class CQVReBarLayout {
public:
    static constexpr int kSlotCount = 5;
    // The band id of each slot's bar.
    static UINT BandIdOfSlot(int slot);
    // Writes the record of every band of the rebar that is one of the slots' bars. A band named in
    // `chosen` (band id, shown) is recorded with that visibility instead of its own: full screen
    // hides the bands but keeps what the user chose for them.
    static void Save(HWND rebar, const wchar_t* iniPath,
                     const std::vector<std::pair<UINT, bool>>* chosen = nullptr);
    // Puts the bands of the rebar into the saved order and gives them their saved rows, widths and
    // visibility. A bar without a (whole) record takes its default place and keeps what its
    // creation gave it; a bar that is not in the rebar is passed over. Every band stays once.
    static void Restore(HWND rebar, const wchar_t* iniPath);
};
