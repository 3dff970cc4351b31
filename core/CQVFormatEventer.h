// CQVFormatEventer: the listener a file-type format calls with the bits of what changed.
#pragma once
#include <cstdint>

// Change bits a format reports to its listeners.
enum : uint32_t {
    QV_FORMAT_CHANGE_LAYOUT = 0x0001,    // wrap column, wrap mode or display mode
    QV_FORMAT_CHANGE_FONT = 0x0002,
    QV_FORMAT_CHANGE_KEYWORDS = 0x0004,
    QV_FORMAT_CHANGE_COMMENTS = 0x0008,
    QV_FORMAT_CHANGE_OUTLINE = 0x0010,
    QV_FORMAT_CHANGE_RECHOOSE = 0x0020,  // the format is gone: choose one again
    QV_FORMAT_CHANGE_ANY = 0x8000,
};

class CQVFormatEventer {
public:
    virtual ~CQVFormatEventer() = default;
    virtual void OnFormatChanged(uint32_t bits) {}
};
