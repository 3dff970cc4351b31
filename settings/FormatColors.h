// The 57 colour slots of a file-type format: their names and capabilities, the light and the
// dark default schemes, the order of the colour page, font styles and pen kinds.
#pragma once
#include <windows.h>

#include <cstdint>

// One slot's colours and style flags; 12 bytes, the stored layout of "Item%02d" in [Color].
struct QV_COLOR_ENTRY {
    COLORREF text;
    COLORREF back;
    uint32_t flags;

    bool operator==(const QV_COLOR_ENTRY&) const = default;
};
static_assert(sizeof(QV_COLOR_ENTRY) == 12, "the stored colour entry is 12 bytes");

constexpr int QV_COLOR_SLOT_COUNT = 57;

// Entry flags.
constexpr uint32_t QV_COLOR_SHOWN = 0x01;
constexpr uint32_t QV_COLOR_BOLD = 0x10;
constexpr uint32_t QV_COLOR_ITALIC = 0x20;
constexpr uint32_t QV_COLOR_UNDERLINE = 0x40;
constexpr uint32_t QV_COLOR_DOTTED = 0x80;

// Slot capabilities: what the colour page offers for a slot and which colours it owns.
constexpr uint32_t QV_COLOR_CAP_SHOWN = 0x01;
constexpr uint32_t QV_COLOR_CAP_TEXT = 0x02;
constexpr uint32_t QV_COLOR_CAP_BACK = 0x04;

enum QV_COLOR_SCHEME { QV_COLOR_SCHEME_LIGHT = 0, QV_COLOR_SCHEME_DARK = 1 };

constexpr int QV_PEN_KIND_COUNT = 13;

// Slot outside 0..56: null name, capabilities 0, a zero entry.
const wchar_t* GetColorSlotName(int slot);
uint32_t GetColorSlotCaps(int slot);
QV_COLOR_ENTRY GetDefaultColor(QV_COLOR_SCHEME scheme, int slot);
// The slots in the order the colour page lists them (QV_COLOR_SLOT_COUNT entries).
const int* GetColorPageOrder();
// Font variant 0..7 for the bold, italic and underline flags (the views create the variants
// in this order).
int GetFontStyleOfFlags(uint32_t flags);
