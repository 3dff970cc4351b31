// CQVFormatEventer: the listener a file-type format calls with the bits of what changed, and
// CQVFormatLink, the link a listener embeds to join a format's listener list.
#pragma once
#include <cstdint>

// Change bits of a save, as the listeners receive them.
constexpr uint32_t QV_FORMAT_CHANGE_LAYOUT = 0x0001;      // LineLimit, TurnLine, DisplayMode
constexpr uint32_t QV_FORMAT_CHANGE_FONT = 0x0002;        // Font, LineGap, CharGap
constexpr uint32_t QV_FORMAT_CHANGE_KEYWORDS = 0x0004;    // a keyword group's words were replaced
constexpr uint32_t QV_FORMAT_CHANGE_COMMENTS = 0x0008;    // block or line comments
constexpr uint32_t QV_FORMAT_CHANGE_OUTLINE = 0x0010;     // outline settings or rules
constexpr uint32_t QV_FORMAT_CHANGE_RECHOOSE = 0x0020;    // choose the format again (deleted)
constexpr uint32_t QV_FORMAT_CHANGE_COMPLETION = 0x0040;  // completion Flag, HistoryCount
constexpr uint32_t QV_FORMAT_CHANGE_HSCROLL = 0x0080;     // HScrollBar
constexpr uint32_t QV_FORMAT_CHANGE_RENDER = 0x0100;      // DirectWrite values
constexpr uint32_t QV_FORMAT_CHANGE_WRITTEN = 0x8000;     // anything at all was written
constexpr uint32_t QV_FORMAT_CHANGE_DELETED = 0xFFFF;     // the format was deleted

class CQVFormatEventer {
public:
    virtual ~CQVFormatEventer() = default;
    virtual void OnFormatChanged(uint32_t bits) { (void)bits; }
};

class CQVFormat;

// The link a listener embeds to join one format's listener list; the only way in or out.
// Leaving happens on AttachFormatEventer to another format, DetachFormatEventer, or when the
// link is destroyed. A format that is deleted first clears the links still on its list.
struct CQVFormatLink {
    explicit CQVFormatLink(CQVFormatEventer* eventer) : listener(eventer) {}
    ~CQVFormatLink();
    CQVFormatLink(const CQVFormatLink&) = delete;
    CQVFormatLink& operator=(const CQVFormatLink&) = delete;

    CQVFormat* format = nullptr;
    CQVFormatEventer* listener;
};

// Moves the link's listener to the end of the format's list (nothing when it is there already).
// The format must not be null.
CQVFormat* AttachFormatEventer(CQVFormatLink& link, CQVFormat* format);
void DetachFormatEventer(CQVFormatLink& link);
