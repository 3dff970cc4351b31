// IQVDocumentFormat: what a document needs of its file-type format (settings, lexer, listeners).
#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/CQVFormatEventer.h"

class CQVFormat;
class CQVLine;

// Display modes of a document.
enum {
    QV_DISPLAY_NORMAL = 0,
    QV_DISPLAY_CSV = 1,
    QV_DISPLAY_TSV = 2,
};

// Automatic indentation modes ([General] Indent).
enum {
    QV_INDENT_NONE = 0,
    QV_INDENT_BLOCK = 1,      // copy the previous line's leading blanks
    QV_INDENT_SMART_CPP = 2,
    QV_INDENT_SMART_SYMBIAN = 3,
};

// One outline rule of a format ([OutlineParse]): a line that the pattern matches is an outline
// item of the rule's level.
struct QV_OUTLINE_RULE {
    int32_t level = 0;
    std::wstring pattern;  // regular expression; rules with an empty pattern are not kept
    std::wstring display;  // replacement ("$1"); empty shows the line as it is

    bool operator==(const QV_OUTLINE_RULE&) const = default;
};

// The format values a document reads; the defaults are those of a fresh format record.
struct QV_DOCUMENT_FORMAT_SETTINGS {
    int32_t TabWidth = 4;
    int32_t SpaceTab = 0;          // a typed TAB becomes blanks
    int32_t Indent = QV_INDENT_NONE;
    int32_t DisplayMode = QV_DISPLAY_NORMAL;
    int32_t DefaultEOL = 1;        // a line-end kind
    int32_t TurnLine = 0;          // wrap mode, 0 = no wrapping
    int32_t LineLimit = 100;       // wrap column
    int32_t CharGap = 0;           // pixels between characters
    uint8_t FontPitchAndFamily = 0x31;
    int32_t DefaultCharCode = 1;   // a character-code choice
    // [InputSupport] Flag: bit 0x80 set keeps runs of wide characters whole (no Japanese words
    // for completion); bit 0x100 set makes the picked words case-insensitive.
    uint32_t InputSupportFlag = 127;
    int32_t HistoryCount = 20;     // closed documents' word lists kept for completion
    int32_t HScrollBar = 0;        // the horizontal scroll bar is shown
    int32_t WebDiv = 1;            // where the preview pane opens (0-4)
    // The first configured comment markers (empty: none): the line marker and the block pair.
    std::wstring LineComment;
    std::wstring BlockCommentStart;
    std::wstring BlockCommentEnd;
    // [Outline] Flag, Limit and SyncLevel with the defaults of a file that lacks them, and the
    // rules of [OutlineParse]; the document's outline copies them on the UI thread.
    uint32_t OutlineFlag = 28;
    int32_t OutlineLimit = 100000;
    int32_t SyncLevel = 3;
    std::vector<QV_OUTLINE_RULE> OutlineRules;
    // What views of every window paint and look up with: the tab mark ([General] TabDisplay
    // padded with blanks to TabWidth), the gap between rows, the font, the DirectWrite
    // settings and the folders a file name at the caret is looked for in.
    std::wstring TabMark;
    int32_t LineGap = 0;
    LOGFONTW Font{};
    uint32_t DirectWriteFlag = 0;
    float Gamma = 1.8f;
    float Contrast = 0.5f;
    float ClearTypeLv = 0.5f;
    std::vector<std::wstring> ReferFolders;
    // The file type's name as last saved or put back.
    std::wstring Name;
};

class IQVDocumentFormat {
public:
    virtual ~IQVDocumentFormat() = default;
    // The settings as of the format's last change, for any thread: a copy never changed after it
    // is handed out (never null). The format's thread replaces it while documents of other
    // windows read it, so a reader holds the pointer for as long as it reads the fields.
    virtual std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const = 0;
    // Runs the format's lexer over one line: writes its attribute bytes, stores state as the
    // line's parser state, sets its combining flags; answers the state at the end of the line.
    virtual int ParseLine(CQVLine* line, int state) = 0;
    // The format's listener list; a document joins the list of the format it shows through the
    // link it embeds, and leaves it through the same link.
    virtual void AddFormatEventer(CQVFormatLink& link) = 0;
    virtual void RemoveFormatEventer(CQVFormatLink& link) = 0;
    // The full format behind the interface, for the views that paint with its colours and
    // fonts; null for a plain format. A call, not a cast: painting asks many times per line.
    virtual CQVFormat* GetFullFormat() { return nullptr; }
};

// The built-in format of an index (0 standard, 1 search result) that documents fall back to.
// The format manager installs its provider; without one a plain format with fresh settings
// and no lexer is answered. Never null.
using QVBuiltinFormatProvider = IQVDocumentFormat* (*)(int index);
void SetBuiltinFormatProvider(QVBuiltinFormatProvider provider);
IQVDocumentFormat* GetBuiltinDocumentFormat(int index);

// The format of a file by its lower-cased extension without the dot ("NONE" for none, "html"
// for a file in the Internet cache). The format manager installs its provider; without one,
// or when it answers null, the standard built-in format is answered. Never null.
using QVFileFormatProvider = IQVDocumentFormat* (*)(const wchar_t* extension);
void SetFileFormatProvider(QVFileFormatProvider provider);
IQVDocumentFormat* GetDocumentFormatForFile(const wchar_t* extension);
