// CQVFormat: one file-type format (extensions, display, colours, comments, keywords, outline,
// completion, markers) with its settings record, its ini file and its listeners.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "settings/CQVFormatEventer.h"
#include "settings/CQVKeyword.h"
#include "settings/CQVKeywordTable.h"
#include "settings/CQVMarkerList.h"
#include "settings/FormatColors.h"
#include "settings/IQVDocumentFormat.h"

class CQVFormat;
class CQVKeywordLibrary;
class CQVParserData;
class CQVProfile;

// The settings of one format. Fields are named after the ini keys that store them; the values
// below are those of a fresh record (the file defaults of missing keys are another set, see
// CQVFormat::ApplyFileDefaults).
class CQVFormatRecord {
public:
    static constexpr int kKeywordGroups = 10;
    static constexpr int kCommentCount = 3;

    CQVFormatRecord();
    ~CQVFormatRecord();
    CQVFormatRecord(const CQVFormatRecord&) = delete;
    CQVFormatRecord& operator=(const CQVFormatRecord&) = delete;

    // Every field; keyword tables become new copies. A format's live record goes through
    // CQVFormat::AssignRecord, which keeps the parser off the old tables.
    void CopyFrom(const CQVFormatRecord& other);

    // [Config]
    std::wstring Name;
    std::wstring Ext;  // ";"-separated, lower-cased (A-Z) when read
    // [Display]
    int32_t TabWidth = 4;
    std::wstring TabDisplay;
    int32_t LineLimit = 100;
    LOGFONTW Font;
    int32_t LineGap = 0;
    int32_t CharGap = 0;
    int32_t HScrollBar = 0;
    int32_t SpaceTab = 0;
    // [DirectWrite]
    uint32_t DirectWriteFlag = 0;
    float Gamma = 1.8f;
    float Contrast = 0.5f;
    float ClearTypeLv = 0.5f;
    // [General]
    int32_t Indent = 0;
    int32_t TurnLine = 0;
    int32_t DisplayMode = 0;
    int32_t WebDiv = 1;
    int32_t DefaultCharCode = 1;
    int32_t DefaultEOL = 1;
    int32_t DefaultCharCodeSaveDlg = 0;
    // [BlockComment], [LineComment]: three entries each once read.
    std::vector<std::wstring> BlockCommentStarts;
    std::vector<std::wstring> BlockCommentEnds;
    std::vector<std::wstring> LineComments;
    // [Keyword1] .. [Keyword10]; null: the group has no table.
    std::unique_ptr<CQVKeywordTable> Keywords[kKeywordGroups];
    // [Color]; a format's live map belongs to its thread: painters read the copy the format
    // hands out (CQVFormat::GetTextColor and the rest).
    std::map<int32_t, QV_COLOR_ENTRY> Colors;
    uint32_t ColorFlag = 0xFFFF0000;  // bit 16: backslash escapes inside quoted strings
    // [Outline], [OutlineParse]
    std::vector<QV_OUTLINE_RULE> OutlineRules;
    uint32_t OutlineFlag = 0;
    int32_t OutlineLimit = 100000;
    int32_t SyncLevel = 3;
    // [InputSupport], [InputSupportDicFile]
    uint32_t InputSupportFlag = 127;
    int32_t HistoryCount = 20;
    // A format's live list: other threads read it through CQVFormat::GetDictionaryFiles.
    std::vector<std::wstring> DicFiles;
    // [ReferFolder]
    std::vector<std::wstring> ReferFolders;
    // [Marker]
    CQVMarkerList Markers;
};

// A format serves the documents of its file type directly: they read its settings, parse with
// its lexer and join its listener list through the link they embed.
class CQVFormat : public IQVDocumentFormat {
public:
    // Called after the listeners on every change notice: the search bars rebuild their marker
    // images from there.
    static void SetChangeHook(void (*hook)(CQVFormat* format, uint32_t bits));
    // Tells the user that a format file could not be written, moved or deleted: a message box
    // centred on the active window, unless another reporter is set (null restores it).
    using ErrorReporter = void (*)(const std::wstring& path);
    static void SetErrorReporter(ErrorReporter reporter);
    static void ReportFileError(const std::wstring& path);
    // Tells the user that a save of the markers replaced another running program's change of
    // the same markers in the file (see CQVMarkerList::Save); a message box unless another
    // reporter is set (null restores it).
    static void SetMarkersReplacedReporter(ErrorReporter reporter);

    // Registered index 0-99, or -1 for a built-in or temporary format. A null store or an empty
    // folder means the process-wide ini store and settings folder.
    explicit CQVFormat(int32_t registeredIndex, CQVProfile* profile = nullptr,
                       const std::wstring& settingsFolder = std::wstring());
    ~CQVFormat() override;  // listeners are not told; their links are cleared
    CQVFormat(const CQVFormat&) = delete;
    CQVFormat& operator=(const CQVFormat&) = delete;

    // A keyword group's table had its words replaced.
    virtual void OnKeywordMapChanged();

    int32_t GetBuiltinIndex() const { return m_nBuiltinIndex; }
    void SetBuiltinIndex(int32_t index) { m_nBuiltinIndex = index; }
    int32_t GetRegisteredIndex() const { return m_nRegisteredIndex; }
    void SetRegisteredIndex(int32_t index) { m_nRegisteredIndex = index; }
    // Read once, by whichever thread comes first; a thread that sees it set sees the record read.
    bool IsLoaded() const { return m_nLoaded.load(std::memory_order_acquire) != 0; }

    // The live record's fields are written in place by the file-type dialog's thread, which
    // stores its pages there until OK or Cancel, holding HoldRecord while its pages read or
    // store; views of other windows read GetDocumentSettings instead. Whole-record writes of it
    // (AssignRecord, Load), every write of the saved record and every write of the format's file
    // are serialized by m_recordLock: Save, SaveField, SaveMarkers and AssignRecord take it, from
    // whichever thread calls them. A window's own command changes its field through SaveField or
    // SaveMarkers, never in place and Save.
    CQVFormatRecord& GetRecord() { return m_live; }
    const CQVFormatRecord& GetRecord() const { return m_live; }
    // For the thread that holds no save in progress (a test, or the dialog's Cancel through
    // AssignRecord, which takes the lock before it reads the copy).
    const CQVFormatRecord& GetSavedRecord() const { return m_saved; }
    CQVParserData* GetParser() const { return m_pParser; }
    CQVProfile& GetProfile() const { return *m_pProfile; }
    // The keyword sets that old files name; null means the process-wide library.
    void SetKeywordLibrary(CQVKeywordLibrary* library) { m_pLibrary = library; }
    const std::wstring& GetSettingsFolder() const { return m_settingsFolder; }

    // "<settings>Format\Default\Standard.ini" / "SearchResult.ini", or
    // "<settings>Format\Registered\RegisteredNN.ini".
    std::wstring GetIniPath() const;
    std::wstring GetIniPathFor(int32_t registeredIndex) const;

    // Loads the format from its file once (migrating an older file first).
    void Load();
    // Writes what changed and tells the listeners. When the file could not be written, the
    // user is told, *failed is set and the saved copy stays as it was, so the next save
    // writes the change again.
    uint32_t Save(bool* failed = nullptr);
    // A window's command that switches one setting of the file type (the scroll bar, automatic
    // completion, the outline bar by default), from any window's thread: change is applied to
    // the live record and to a copy of the saved one; only what it changed is written, handed to
    // documents and told to the listeners. A file-type dialog's page stored in the live record
    // but not confirmed is neither written nor shown by it, so that dialog's Cancel still puts
    // everything else back. Reports a failed write as Save does.
    uint32_t SaveField(const std::function<void(CQVFormatRecord&)>& change, bool* failed = nullptr);
    // A window's marker command, the same way: change is applied to the live record's marker
    // list and then to a copy of the saved one (the same markers by id), and only that copy is
    // written, so markers another window's dialog stored but did not confirm stay unsaved.
    uint32_t SaveMarkers(const std::function<void(CQVMarkerList&)>& change, bool* failed = nullptr);
    // The record lock, for the file-type dialog's thread while its pages read or store the live
    // record in place (they call nothing that saves or assigns the record meanwhile).
    std::unique_lock<std::mutex> HoldRecord();

    void ReadSettings(const wchar_t* path);
    // Writes the values that differ from the saved record (every value with force).
    uint32_t WriteSettings(const wchar_t* path, bool force);
    // Name and Ext only.
    void ReadConfig(const wchar_t* path);
    // A new registered format: file defaults, the name, [Config] written through the store.
    void InitNew(const std::wstring& name);
    // The live record becomes a copy of the other, with the parser moved to the new tables.
    void AssignRecord(const CQVFormatRecord& other);
    // What every key missing from a file reads as (the font stays).
    static void ApplyFileDefaults(CQVFormatRecord& record);

    void RebuildParserData();
    void ClearPens();
    void NotifyChanged(uint32_t bits);
    std::vector<CQVFormatEventer*> CopyListeners() const;

    // What documents read of the record; follows the record after every load, save, new format
    // and record assignment (documents are told of changes by the save's notice). For any
    // thread: the copy handed out is never changed and never null; m_settingsLock guards which
    // copy is current.
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override;
    CQVFormat* GetFullFormat() override { return this; }
    int ParseLine(CQVLine* line, int state) override;
    // A registered format may still be only listed; a document joining it must see its values.
    void AddFormatEventer(CQVFormatLink& link) override
    {
        if (!IsLoaded())
            Load();
        AttachFormatEventer(link, this);
    }
    void RemoveFormatEventer(CQVFormatLink& link) override
    {
        if (link.format == this)
            DetachFormatEventer(link);
    }

    // The name as last saved or put back (the published copy), for any thread.
    std::wstring GetName() const;
    std::wstring GetTabDisplay() const { return m_live.TabDisplay; }
    // The tab mark of the published settings, for any thread.
    std::wstring GetTabMark() const;
    size_t GetExtList(std::vector<std::wstring>& list) const;
    bool MatchFileName(const wchar_t* text) const;

    // The record's block comment pair at an index; for the format's thread (a painter reads the
    // markers the parser hands out).
    void GetBlockComment(int index, std::wstring& start, std::wstring& end) const;
    void SetBlockComment(int index, const std::wstring& start, const std::wstring& end);
    void SetLineComment(int index, const std::wstring& text);
    void AddOutlineRule(int32_t level, const std::wstring& pattern, const std::wstring& display);
    // The table of a keyword group (made when asked to), for the format's thread: the UI thread
    // that loads the format or stores its dialog.
    CQVKeywordTable* GetKeyword(int group, bool create);
    // The words of a keyword group as they stand (null: the group has no table); for any thread.
    std::shared_ptr<const CQVKeywordWords> GetKeywordWords(int group) const;
    // The completion dictionaries of the live record: a copy for any thread (another window's
    // completion reads them while the format dialog stores them), set by the format's thread.
    std::vector<std::wstring> GetDictionaryFiles() const;
    void SetDictionaryFiles(std::vector<std::wstring> files);

    // Colours of slots 0-56; other slots read as a missing entry and are never created. The
    // readers are for any thread and read the colours as of the last rebuild or setter call
    // (the painting threads of several frames read one format at once); the setters change the
    // live record and hand out a new copy, on the format's thread.
    COLORREF GetTextColor(int slot) const;
    COLORREF GetBackColor(int slot) const;
    void SetTextColor(int slot, COLORREF color);
    void SetBackColor(int slot, COLORREF color);
    void SetColorFlags(int slot, uint32_t flags);
    bool TestColorFlag(int slot, uint32_t mask) const { return IsColorFlagSet(slot, mask); }
    bool IsColorFlagSet(int slot, uint32_t mask) const;
    int GetFontStyle(int slot) const;
    COLORREF GetPenColor(int kind) const;
    HPEN GetPen(int kind);

    bool MigrateFile(const wchar_t* path);
    // The same with the program's version given (empty: no migration unless the file has one).
    bool MigrateFile(const wchar_t* path, const std::wstring& programVersion);
    void MigrateKeywordGroups(const wchar_t* path);

    // Section readers and writers of the format file.
    void ReadDisplay(const wchar_t* path);
    void ReadDirectWrite(const wchar_t* path);
    void ReadBlockComment(const wchar_t* path);
    void ReadLineComment(const wchar_t* path);
    void ReadKeywords(const wchar_t* path);
    void ReadColors(const wchar_t* path);
    void ReadGeneral(const wchar_t* path);
    void ReadOutline(const wchar_t* path);
    void ReadOutlineParse(const wchar_t* path);
    void ReadInputSupport(const wchar_t* path);
    void ReadReferFolder(const wchar_t* path);

private:
    friend CQVFormat* AttachFormatEventer(CQVFormatLink& link, CQVFormat* format);
    friend void DetachFormatEventer(CQVFormatLink& link);
    QV_COLOR_ENTRY& Entry(int slot);
    // The handed-out colour of a slot; false when it has none.
    bool FindEntry(int slot, QV_COLOR_ENTRY* entry) const;
    // Hands out a copy of the live record's colours.
    void PublishColors();
    // Hands out a new copy of what documents read of a record (the live one, or the saved one
    // after a field's save); under m_recordLock.
    void UpdateDocumentSettings(const CQVFormatRecord& from);
    // The values of a that differ from s (every value with force).
    uint32_t WriteRecord(const wchar_t* path, bool force, const CQVFormatRecord& a, const CQVFormatRecord& s);
    // Hands the live record's keyword tables to the parser, all at once.
    void SetParserKeywords();

    int32_t m_nBuiltinIndex = -1;
    int32_t m_nRegisteredIndex;
    std::atomic<int32_t> m_nLoaded{0};  // set last, under m_recordLock
    CQVFormatRecord m_live;
    CQVFormatRecord m_saved;
    // Serializes the saves of the format from every window's thread: guards m_saved, the
    // whole-record writes of m_live, the format's file while it is written, and the rebuild of
    // what documents read. Taken before m_keywordLock, m_colorLock and m_settingsLock, and never
    // held while listeners are told or the user is asked.
    std::mutex m_recordLock;
    // The last marker write replaced another program's change (under m_recordLock).
    bool m_markersReplaced = false;
    // The pens are made on first use by whichever frame's thread paints first.
    mutable std::mutex m_penLock;
    // Guards which table each keyword group of the live record holds, and the live record's
    // DicFiles: the format's thread takes it to put in or take out a table or to change the
    // dictionary list, other threads to take a table's words or a copy of the list.
    mutable std::mutex m_keywordLock;
    std::map<int, HPEN> m_pens;
    // The colours painters read: a copy of the live map made on the format's thread, never
    // changed after; m_colorLock guards which copy is current.
    mutable std::mutex m_colorLock;
    std::shared_ptr<const std::map<int32_t, QV_COLOR_ENTRY>> m_colors;
    // What documents read: a copy made from the live record on the format's thread, never
    // changed after; m_settingsLock guards which copy is current (documents of every window
    // take it from their own threads).
    mutable std::mutex m_settingsLock;
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> m_documentSettings;
    CQVParserData* m_pParser;
    std::vector<CQVFormatLink*> m_links;  // in the order the listeners joined
    CQVProfile* m_pProfile;
    std::wstring m_settingsFolder;
    CQVKeywordLibrary* m_pLibrary = nullptr;
};

// Older whole-format files name their keyword groups in [Keyword] and keep the words in
// "Keyword:<name>" sections as Item00.. keys.
void ReadLegacyKeywordGroups(CQVFormat& format, const wchar_t* path);

// Trims a comment marker: blanks at the end, then at the start, then ideographic spaces at the
// end, then at the start; tabs stay.
std::wstring TrimCommentMarker(const std::wstring& text);
