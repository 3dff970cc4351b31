// The format object: its record, loading and saving, listeners, extensions, colours and pens.
#include "settings/CQVFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "resources/FormatIds.h"
#include "settings/CQVKeywordLibrary.h"
#include "settings/CQVParserData.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"
#include "settings/IniDialect.h"

namespace {

// One hook for the whole process, not one per format; null, its first value, means that nobody is
// called. NotifyChanged calls it after the format's own listeners have been told.
void (*g_changeHook)(CQVFormat*, uint32_t) = nullptr;

// A message about a format file, naming it; the built-in text stands in when the resource has none.
void ShowFormatFileMessage(const std::wstring& path, UINT textId, const wchar_t* fallback, UINT icon)
{
    // An empty string from the resource loader counts as "no such text", which is what brings in
    // the built-in fallback.
    std::wstring text = LoadResourceString(textId);
    if (text.empty())
        text = fallback;
    std::wstring caption = LoadResourceString(IDS_FORMAT_CONFIRM_CAPTION);
    if (caption.empty())
        caption = L"確認";
    // The owner is the calling thread's active window, or none when that thread has no active
    // window. The box is modal, so callers come here only after they have let go of the record
    // lock.
    CenteredMessageBox(GetActiveWindow(), FillPlaceholder(text, path).c_str(), caption.c_str(), MB_OK | icon);
}

void ShowFileError(const std::wstring& path)
{
    ShowFormatFileMessage(path, IDS_FORMAT_FILE_ERROR, L"書式ファイルを書き込めないか、名前を変更できませんでした。\n%s",
                          MB_ICONWARNING);
}

// Never null: SetErrorReporter puts the message box back when it is given null, so ReportFileError
// calls through the pointer without a test.
CQVFormat::ErrorReporter g_errorReporter = &ShowFileError;

void ShowMarkersReplaced(const std::wstring& path)
{
    ShowFormatFileMessage(path, IDS_FORMAT_MARKERS_REPLACED,
                          L"ほかのプログラムも同じマーカーを変更していました。その変更は、この Vemo のマーカーで置き換えました。\n%s",
                          MB_ICONINFORMATION);
}

CQVFormat::ErrorReporter g_markersReplacedReporter = &ShowMarkersReplaced;

// The font of a record before any file is read. ApplyFileDefaults leaves the font alone and
// ReadDisplay starts from it, so a format without a stored font keeps this one.
LOGFONTW FreshFont()
{
    // Zeroing the whole structure also fixes the units of the face name after its terminator.
    // WriteRecord compares fonts with memcmp, and leftover garbage there would make two equal
    // fonts look different.
    LOGFONTW font = {};
    // A negative height asks GDI for a character height of 13 device units, without the internal
    // leading that a positive cell height would include.
    font.lfHeight = -13;
    font.lfWeight = 400;
    font.lfCharSet = 128;  // SHIFTJIS_CHARSET
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    // FF_MODERN (0x30) together with FIXED_PITCH (0x01).
    font.lfPitchAndFamily = 0x31;
    wcscpy(font.lfFaceName, L"ＭＳ ゴシック");
    return font;
}

// The ideographic space is tested by its code, so trimming it does not depend on what iswspace
// says in the current locale.
bool IsTrimSpace(wchar_t c) { return std::iswspace(c) || c == 0x3000; }

// Works on a half-open range. The first loop may reach the end of a text that is all white; the
// second then stops at once because end equals begin, and the result is empty.
std::wstring TrimWhite(const std::wstring& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsTrimSpace(text[begin]))
        ++begin;
    while (end > begin && IsTrimSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Reads of one format file through the store.
struct Reader {
    // Both members are borrowed: a Reader is made on the stack inside one reading method, and the
    // store and the path must outlive it.
    CQVProfile& profile;
    const wchar_t* path;

    bool Has(const wchar_t* section, const wchar_t* key, std::wstring& value) const
    {
        return profile.GetString(section, key, path, value);
    }
    std::wstring String(const wchar_t* section, const wchar_t* key, const wchar_t* dflt = L"") const
    {
        std::wstring value;
        return Has(section, key, value) ? value : std::wstring(dflt);
    }
    // The default stands in only for a key that is absent. A key that is present goes through
    // ParseIniInt whatever its text, so limits on the value have to be set with Ranged.
    int Int(const wchar_t* section, const wchar_t* key, int dflt) const
    {
        std::wstring value;
        return Has(section, key, value) ? ParseIniInt(value.c_str()) : dflt;
    }
    // A damaged value outside the range the program can use reads as the default.
    int Ranged(const wchar_t* section, const wchar_t* key, int dflt, int low, int high) const
    {
        // An out-of-range value is replaced by the default, not pulled to the nearest limit: a
        // TabWidth of 300 against 1 to 256 reads as 4, not 256. The default itself must lie within
        // the limits, as it is not checked on its own.
        int value = Int(section, key, dflt);
        return value < low || value > high ? dflt : value;
    }
    float Percent(const wchar_t* section, const wchar_t* key, int dflt, float low, float high) const
    {
        // The file holds hundredths as a whole number, so 150 becomes 1.5. The limits apply after
        // the division: a ClearTypeLv of 120 becomes 1.2, lies above 1.0 and gives way to 50 / 100
        // = 0.5.
        float value = static_cast<float>(Int(section, key, dflt)) / 100.0f;
        return value < low || value > high ? static_cast<float>(dflt) / 100.0f : value;
    }
};

// The read defaults shared by the readers and ApplyFileDefaults.
constexpr int kDefLineLimit = 80;
constexpr int kDefTabWidth = 4;
constexpr int kDefHScrollBar = 1;
// Flag words pass through the file as signed integers, hence the casts to int when reading and
// writing. This one is stored as -65533 and comes back to the same 32 bits.
constexpr uint32_t kDefDirectWriteFlag = 0xFFFF0003;
constexpr int kDefGamma = 150, kDefContrast = 100, kDefClearTypeLv = 50;
// Bit 16 is set here, and RebuildParserData hands that bit to the parser's SetEscape, so escapes
// are on unless a file says otherwise.
constexpr uint32_t kDefColorFlag = 0xFFFF0000;
constexpr uint32_t kDefOutlineFlag = 28;
constexpr int kDefOutlineLimit = 100000, kDefSyncLevel = 3;
constexpr uint32_t kDefInputSupportFlag = 127;
constexpr int kDefHistoryCount = 20;
// Lists in a damaged file may claim any count; no real list comes near this.
constexpr int kMaxListCount = 9999;

// Bits of the outline flag whose change asks for a new outline: 2-6 and the type byte.
constexpr uint32_t kOutlineRebuildBits = 0xFF00007C;

// Reads Count, then Item00, Item01 and so on. A negative count reads as an empty list. A number
// without a key still yields an empty string, so later items keep their places and the list has
// exactly the clamped length.
std::vector<std::wstring> ReadCountedList(const Reader& r, const wchar_t* section)
{
    std::vector<std::wstring> items;
    const int count = std::clamp(r.Int(section, L"Count", 0), 0, kMaxListCount);
    for (int i = 0; i < count; ++i)
        items.push_back(r.String(section, NumberedKey(L"Item%02d", i).c_str()));
    return items;
}

// Exact comparison is enough, since both sides come from the same division or from a copy. A NaN
// counts as changed each time and is therefore written again, as 0, by PercentToInt.
bool SameFloat(float a, float b) { return a == b; }  // NaN never equals anything

int PercentToInt(float value)
{
    // Rounded, not truncated: 0.53f * 100 is 52.999996, and truncating would lower a stored 53
    // by one on every rewrite (and in every export).
    const float scaled = value * 100.0f;
    // Only NaN differs from itself. It has to be caught before the conversion, because both limit
    // tests below are false for it.
    if (!(scaled == scaled))
        return 0;
    // The greatest float below 2^31 is 2147483520; from there up the result saturates. Without the
    // two limits lround could be given a value that a 32-bit long cannot hold, and its result
    // would then be unspecified.
    if (scaled >= 2147483520.0f)
        return INT_MAX;
    if (scaled <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(std::lround(scaled));
}

// An absent table equals only another absent one. A table that exists but holds no words differs
// from null, so WriteRecord still writes its Case flag.
bool SameTables(const CQVFormatRecord& a, const CQVFormatRecord& b, int group)
{
    const CQVKeywordTable* x = a.Keywords[group].get();
    const CQVKeywordTable* y = b.Keywords[group].get();
    if (!x || !y)
        return !x && !y;
    return x->IsEqual(*y);
}

// Reading past the end as an empty string lets a short list compare equal, slot by slot, to one
// padded with empty strings.
std::wstring EntryOr(const std::vector<std::wstring>& items, size_t index)
{
    return index < items.size() ? items[index] : std::wstring();
}

}  // namespace

// Writes of one format file: each value by itself when it differs from the saved record (or
// always with force), collecting the change bits.
struct QV_FORMAT_WRITER {
    // Writes go into the store only; putting the file on disk is left to the caller of
    // WriteRecord, which sees from the collected bits whether there is anything to put there.
    CQVProfile& profile;
    const wchar_t* path;
    bool force;
    uint32_t bits = 0;
    bool wrote = false;  // by the current section writer

    // The WRITTEN bit goes in with each mark, so one test tells whether anything changed. Mark(0)
    // therefore means "the file differs, but listeners get no particular hint".
    void Mark(uint32_t bit)
    {
        bits |= bit | QV_FORMAT_CHANGE_WRITTEN;
        wrote = true;
    }
    // Writes when the values differ or force is set. Keys that did not change stay untouched, so a
    // value another process stored there is not replaced by the older one read here.
    bool Int(const wchar_t* section, const wchar_t* key, int live, int saved, uint32_t bit = 0)
    {
        if (!force && live == saved)
            return false;
        profile.WriteInt(section, key, live, path);
        Mark(bit);
        return true;
    }
    bool String(const wchar_t* section, const wchar_t* key, const std::wstring& live, const std::wstring& saved,
                uint32_t bit = 0)
    {
        if (!force && live == saved)
            return false;
        profile.WriteString(section, key, live.c_str(), path);
        Mark(bit);
        return true;
    }
    // The floats are compared, not the rounded numbers: 0.531 against a saved 0.53 counts as a
    // change although both are stored as 53.
    bool Percent(const wchar_t* section, const wchar_t* key, float live, float saved, uint32_t bit)
    {
        if (!force && SameFloat(live, saved))
            return false;
        profile.WriteInt(section, key, PercentToInt(live), path);
        Mark(bit);
        return true;
    }
    // The parameter named bits hides the member of the same name, so the Mark call below receives
    // the caller's change bits and not the sum collected so far.
    void CountedList(const wchar_t* section, const std::vector<std::wstring>& live,
                     const std::vector<std::wstring>& saved, uint32_t bits = 0)
    {
        if (!force && live == saved)
            return;
        // The section is emptied first because a shorter list would leave old items behind: going
        // from three entries to one, Item01 and Item02 would otherwise stay in the file.
        profile.DeleteSection(section, path);
        profile.WriteInt(section, L"Count", static_cast<int>(live.size()), path);
        for (size_t i = 0; i < live.size(); ++i)
            profile.WriteString(section, NumberedKey(L"Item%02d", static_cast<int>(i)).c_str(), live[i].c_str(), path);
        Mark(bits);
    }
};

// ---- The record --------------------------------------------------------------------------------

CQVFormatRecord::CQVFormatRecord() : Font(FreshFont()) {}

// Defined where CQVKeywordTable is a complete type, which the unique_ptr members in Keywords need
// in order to delete their tables.
CQVFormatRecord::~CQVFormatRecord() = default;

// A deep copy, field by field. A new member of the record has to be added here too; otherwise
// m_saved would not follow m_live after a save, and WriteRecord would report the same change again
// and again.
void CQVFormatRecord::CopyFrom(const CQVFormatRecord& other)
{
    // Copying onto itself would destroy each keyword table at the reset below before its words
    // could be read.
    if (&other == this)
        return;
    Name = other.Name;
    Ext = other.Ext;
    TabWidth = other.TabWidth;
    TabDisplay = other.TabDisplay;
    LineLimit = other.LineLimit;
    Font = other.Font;
    LineGap = other.LineGap;
    CharGap = other.CharGap;
    HScrollBar = other.HScrollBar;
    SpaceTab = other.SpaceTab;
    DirectWriteFlag = other.DirectWriteFlag;
    Gamma = other.Gamma;
    Contrast = other.Contrast;
    ClearTypeLv = other.ClearTypeLv;
    Indent = other.Indent;
    TurnLine = other.TurnLine;
    DisplayMode = other.DisplayMode;
    WebDiv = other.WebDiv;
    DefaultCharCode = other.DefaultCharCode;
    DefaultEOL = other.DefaultEOL;
    DefaultCharCodeSaveDlg = other.DefaultCharCodeSaveDlg;
    BlockCommentStarts = other.BlockCommentStarts;
    BlockCommentEnds = other.BlockCommentEnds;
    LineComments = other.LineComments;
    for (int g = 0; g < kKeywordGroups; ++g) {
        // The old table dies here while the parser may still hold a raw pointer to it. Code that
        // copies into a record in use must set the tables aside first, as AssignRecord does.
        Keywords[g].reset();
        if (other.Keywords[g]) {
            Keywords[g] = std::make_unique<CQVKeywordTable>();
            Keywords[g]->CopyFrom(*other.Keywords[g]);
        }
    }
    Colors = other.Colors;
    ColorFlag = other.ColorFlag;
    OutlineRules = other.OutlineRules;
    OutlineFlag = other.OutlineFlag;
    OutlineLimit = other.OutlineLimit;
    SyncLevel = other.SyncLevel;
    InputSupportFlag = other.InputSupportFlag;
    HistoryCount = other.HistoryCount;
    DicFiles = other.DicFiles;
    ReferFolders = other.ReferFolders;
    Markers = other.Markers;
}

// ---- Links ----------------------------------------------------------------------------------------

CQVFormatLink::~CQVFormatLink() { DetachFormatEventer(*this); }

// Null does not detach: the link keeps its format, which is returned. Another format replaces the
// current one, with the old registration removed first, so a link stands in at most one format's
// list.
CQVFormat* AttachFormatEventer(CQVFormatLink& link, CQVFormat* format)
{
    if (!format || link.format == format)
        return link.format;
    DetachFormatEventer(link);
    format->m_links.push_back(&link);
    link.format = format;
    return format;
}

// May be called again without effect, as the link's destructor does after an explicit detach.
// Removal keeps the order of the other listeners, which is the order in which they are told of
// changes.
void DetachFormatEventer(CQVFormatLink& link)
{
    if (!link.format)
        return;
    auto& links = link.format->m_links;
    links.erase(std::remove(links.begin(), links.end(), &link), links.end());
    link.format = nullptr;
}

// ---- The format -------------------------------------------------------------------------------------

void CQVFormat::SetChangeHook(void (*hook)(CQVFormat*, uint32_t)) { g_changeHook = hook; }

void CQVFormat::SetErrorReporter(ErrorReporter reporter) { g_errorReporter = reporter ? reporter : &ShowFileError; }

void CQVFormat::ReportFileError(const std::wstring& path) { g_errorReporter(path); }

// As with the error reporter, null restores the built-in message, so the pointer can be called
// untested by Save and SaveField.
void CQVFormat::SetMarkersReplacedReporter(ErrorReporter reporter)
{
    g_markersReplacedReporter = reporter ? reporter : &ShowMarkersReplaced;
}

CQVFormat::CQVFormat(int32_t registeredIndex, CQVProfile* profile, const std::wstring& settingsFolder)
    : m_nRegisteredIndex(registeredIndex),
      m_pParser(nullptr),
      m_pProfile(profile ? profile : CQVProfile::GetInstance()),
      m_settingsFolder(settingsFolder.empty() ? ::GetSettingsFolder() : settingsFolder)
{
    m_pParser = CQVParserData::Create(this);
    // FindEntry and GetTabMark use the published copies without a null test. Publishing both here,
    // even from a record not loaded yet, gives them something to read from the start.
    PublishColors();
    UpdateDocumentSettings(m_live);
}

CQVFormat::~CQVFormat()
{
    ClearPens();
    // The parser does not leave its tables' lists; leave them here, before the tables go.
    m_pParser->ClearKeywordGroups();
    delete m_pParser;
    // Links may outlive the format. Clearing their pointer keeps the later DetachFormatEventer in
    // their destructor from touching a deleted list.
    for (CQVFormatLink* link : m_links)
        link->format = nullptr;
}

void CQVFormat::OnKeywordMapChanged() { NotifyChanged(QV_FORMAT_CHANGE_KEYWORDS); }

std::wstring CQVFormat::GetIniPath() const { return GetIniPathFor(m_nRegisteredIndex); }

// For the two built-in formats the index passed in is ignored. For the rest, index 3 gives
// "Format\Registered\Registered03.ini" under the settings folder.
std::wstring CQVFormat::GetIniPathFor(int32_t registeredIndex) const
{
    if (m_nBuiltinIndex == 0 || m_nBuiltinIndex == 1)
        return m_settingsFolder + L"Format\\Default\\" + (m_nBuiltinIndex == 0 ? L"Standard.ini" : L"SearchResult.ini");
    return m_settingsFolder + L"Format\\Registered\\" + NumberedKey(L"Registered%02d.ini", registeredIndex);
}

// The first test spares loaded formats the lock. The second, under the lock, stops a thread that
// waited here from reading the file again over settings that may have been edited since.
void CQVFormat::Load()
{
    if (IsLoaded())
        return;
    // Windows of several threads may meet on a format only listed so far: one reads it, the
    // others wait and then find it read.
    std::lock_guard<std::mutex> hold(m_recordLock);
    if (IsLoaded())
        return;
    const std::wstring path = GetIniPath();
    // Migration comes before reading because it puts sections into the store that ReadSettings
    // then picks up, such as the Keyword1 to Keyword10 lists.
    MigrateFile(path.c_str());
    ReadSettings(path.c_str());
    // The saved copy takes the values as read, corrections included. A damaged value that read as
    // its default therefore counts as unchanged and is not rewritten until someone edits it.
    m_saved.CopyFrom(m_live);
    RebuildParserData();
    m_pProfile->CloseFile(path.c_str());
    // Set last and with release order, so that a thread which tests IsLoaded without the lock
    // cannot be told "loaded" before the record is filled.
    m_nLoaded.store(1, std::memory_order_release);
}

// Writes what differs between m_live and m_saved and returns the change bits. When the disk write
// fails, m_saved stays as it was, so the next Save finds the same differences and tries them
// again.
uint32_t CQVFormat::Save(bool* failed)
{
    const std::wstring path = GetIniPath();
    uint32_t bits;
    bool written = true, replaced = false;
    {
        std::lock_guard<std::mutex> hold(m_recordLock);
        // Another Vemo saving the same file waits from the read of its markers to the write.
        CQVSharedFileLock fileLock(path, CQVProfile::kFileLockWaitMs);
        // WriteRecord sets this only when the markers differ, so a value left from an earlier save
        // has to be cleared first. It is copied to a local while the lock is held.
        m_markersReplaced = false;
        m_pProfile->LoadFile(path.c_str());
        bits = WriteRecord(path.c_str(), false, m_live, m_saved);
        if (bits & QV_FORMAT_CHANGE_WRITTEN) {
            written = m_pProfile->SaveFile(path.c_str());
            if (written)
                m_saved.CopyFrom(m_live);
            // Done even when the write failed: the edits in m_live are in use either way, and pens
            // and parser data have to match them.
            ClearPens();
            RebuildParserData();
        }
        m_pProfile->CloseFile(path.c_str());
        replaced = written && m_markersReplaced;
    }
    if (failed)
        *failed = !written;
    // Reporters and listeners run after the record lock is released. The mutex is not recursive,
    // so a listener that called Save or AssignRecord from inside the lock would block on itself,
    // and a message box would hold up other threads.
    if (!written)
        ReportFileError(path);
    if (replaced)
        g_markersReplacedReporter(path);
    if (bits & QV_FORMAT_CHANGE_WRITTEN)
        NotifyChanged(bits);
    return bits;
}

// Saves one change without carrying along other unsaved edits. If TabWidth was edited but not
// saved and this call changes HScrollBar, only HScrollBar reaches the file. The change function
// runs twice, on m_live and on a copy of m_saved, so it must do the same to both.
uint32_t CQVFormat::SaveField(const std::function<void(CQVFormatRecord&)>& change, bool* failed)
{
    const std::wstring path = GetIniPath();
    uint32_t bits;
    bool written = true, replaced = false;
    {
        std::lock_guard<std::mutex> hold(m_recordLock);
        change(m_live);
        CQVFormatRecord next;
        next.CopyFrom(m_saved);
        change(next);
        // Another Vemo saving the same file waits from the read of its markers to the write.
        CQVSharedFileLock fileLock(path, CQVProfile::kFileLockWaitMs);
        m_markersReplaced = false;
        m_pProfile->LoadFile(path.c_str());
        // Compares the changed copy with m_saved, not m_live with m_saved; that is what keeps the
        // pending edits out of the file.
        bits = WriteRecord(path.c_str(), false, next, m_saved);
        if (bits & QV_FORMAT_CHANGE_WRITTEN) {
            written = m_pProfile->SaveFile(path.c_str());
            if (written) {
                m_saved.CopyFrom(next);
                // Publishes the saved record, so document settings do not show edits in m_live
                // that nobody has saved yet.
                UpdateDocumentSettings(m_saved);
            }
        }
        m_pProfile->CloseFile(path.c_str());
        replaced = written && m_markersReplaced;
    }
    if (failed)
        *failed = !written;
    if (!written)
        ReportFileError(path);
    if (replaced)
        g_markersReplacedReporter(path);
    // Unlike Save, listeners are told only when the file was written; after a failure m_live alone
    // keeps the change and the published settings stay as they were.
    if ((bits & QV_FORMAT_CHANGE_WRITTEN) && written)
        NotifyChanged(bits);
    return bits;
}

uint32_t CQVFormat::SaveMarkers(const std::function<void(CQVMarkerList&)>& change, bool* failed)
{
    return SaveField([&change](CQVFormatRecord& record) { change(record.Markers); }, failed);
}

// Goes through the published copy instead of m_live, so other threads can ask for the name without
// the record lock, even while a load is under way.
std::wstring CQVFormat::GetName() const
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> settings = GetDocumentSettings();
    return settings ? settings->Name : std::wstring();
}

// The record stays locked for as long as the returned object lives. Meanwhile the same thread must
// not call Save, SaveField or AssignRecord, nor Load on a format not yet loaded: each locks the
// same non-recursive mutex.
std::unique_lock<std::mutex> CQVFormat::HoldRecord()
{
    return std::unique_lock<std::mutex>(m_recordLock);
}

// Gives the values the readers would produce from an empty file. A default changed in a reader
// must be changed here too, or a new format would look different after its next load. Name, Ext
// and Font are left alone.
void CQVFormat::ApplyFileDefaults(CQVFormatRecord& r)
{
    r.LineLimit = kDefLineLimit;
    r.TabWidth = kDefTabWidth;
    r.TabDisplay = L"^";
    r.SpaceTab = 0;
    r.LineGap = 0;
    r.CharGap = 0;
    r.HScrollBar = kDefHScrollBar;
    r.DirectWriteFlag = kDefDirectWriteFlag;
    r.Gamma = kDefGamma / 100.0f;
    r.Contrast = kDefContrast / 100.0f;
    r.ClearTypeLv = kDefClearTypeLv / 100.0f;
    r.BlockCommentStarts.assign(CQVFormatRecord::kCommentCount, std::wstring());
    r.BlockCommentEnds.assign(CQVFormatRecord::kCommentCount, std::wstring());
    r.LineComments.assign(CQVFormatRecord::kCommentCount, std::wstring());
    for (auto& table : r.Keywords)
        table.reset();
    r.Colors.clear();
    for (int slot = 0; slot < QV_COLOR_SLOT_COUNT; ++slot)
        r.Colors[slot] = GetDefaultColor(QV_COLOR_SCHEME_LIGHT, slot);
    // Slot 41 follows slot 0 for its two colours and keeps only its own flags, the same rule
    // ReadColors applies when the file has no entry for it.
    r.Colors[41].text = r.Colors[0].text;
    r.Colors[41].back = r.Colors[0].back;
    r.ColorFlag = kDefColorFlag;
    r.Indent = 0;
    r.TurnLine = 0;
    r.DisplayMode = 0;
    r.WebDiv = 1;
    r.DefaultCharCode = 1;
    r.DefaultEOL = 1;
    r.DefaultCharCodeSaveDlg = 0;
    r.OutlineFlag = kDefOutlineFlag;
    r.OutlineLimit = kDefOutlineLimit;
    r.SyncLevel = kDefSyncLevel;
    r.OutlineRules.clear();
    r.InputSupportFlag = kDefInputSupportFlag;
    r.HistoryCount = kDefHistoryCount;
    r.DicFiles.clear();
    r.ReferFolders.clear();
    r.Markers = CQVMarkerList::Missing();
}

// Fills m_live only; m_saved is left to Load, which copies the finished result. The parser gets
// its keywords inside ReadKeywords, and comments and colours afterwards through RebuildParserData.
void CQVFormat::ReadSettings(const wchar_t* path)
{
    ReadConfig(path);
    ReadDisplay(path);
    ReadDirectWrite(path);
    ReadBlockComment(path);
    ReadLineComment(path);
    ReadKeywords(path);
    ReadColors(path);
    ReadGeneral(path);
    ReadOutline(path);
    ReadOutlineParse(path);
    ReadInputSupport(path);
    ReadReferFolder(path);
    CQVMarkerList::Load(m_live.Markers, *m_pProfile, path);
}

void CQVFormat::ReadConfig(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.Name = r.String(L"Config", L"Name");
    // The extensions are lowered once here, and MatchFileName then compares exactly. Load copies
    // the lowered text to m_saved as well, so the change of case alone does not cause a write.
    m_live.Ext = LowerFileNameCase(r.String(L"Config", L"Ext"));
    // Listed, not loaded yet: other threads read the name from the published copy.
    UpdateDocumentSettings(m_live);
}

void CQVFormat::ReadDisplay(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    // The bytes go into a copy, so a read that fails leaves the record's font as it was.
    LOGFONTW font = m_live.Font;
    if (m_pProfile->GetBinary(L"Display", L"Font", &font, sizeof font, path)) {
        // A stored face name may fill all 32 units; GDI needs it terminated.
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        m_live.Font = font;
    }
    m_live.LineLimit = r.Ranged(L"Display", L"LineLimit", kDefLineLimit, 1, 100000);
    m_live.TabWidth = r.Ranged(L"Display", L"TabWidth", kDefTabWidth, 1, 256);
    m_live.TabDisplay = r.String(L"Display", L"TabDisplay", L"^");
    m_live.SpaceTab = r.Int(L"Display", L"SpaceTab", 0);
    m_live.LineGap = r.Ranged(L"Display", L"LineGap", 0, -100, 1000);
    m_live.CharGap = r.Ranged(L"Display", L"CharGap", 0, -100, 1000);
    m_live.HScrollBar = r.Int(L"Display", L"HScrollBar", kDefHScrollBar);
}

void CQVFormat::ReadDirectWrite(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.DirectWriteFlag = static_cast<uint32_t>(r.Int(L"DirectWrite", L"Flag", static_cast<int>(kDefDirectWriteFlag)));
    // The ranges the rendering parameters accept; anything else would make them fail.
    m_live.Gamma = r.Percent(L"DirectWrite", L"Gamma", kDefGamma, 0.01f, 256.0f);
    m_live.Contrast = r.Percent(L"DirectWrite", L"Contrast", kDefContrast, 0.0f, 1000.0f);
    m_live.ClearTypeLv = r.Percent(L"DirectWrite", L"ClearTypeLv", kDefClearTypeLv, 0.0f, 1.0f);
}

// Strips plain spaces from both ends, then ideographic ones, each once and in that order. A plain
// space outside an ideographic one goes together with it, while a plain space lying inside
// ideographic ones stays. Spaces within the marker are kept.
std::wstring TrimCommentMarker(const std::wstring& text)
{
    std::wstring s = text;
    auto trimEnd = [&](wchar_t c) {
        while (!s.empty() && s.back() == c)
            s.pop_back();
    };
    auto trimStart = [&](wchar_t c) {
        size_t n = 0;
        while (n < s.size() && s[n] == c)
            ++n;
        s.erase(0, n);
    };
    trimEnd(L' ');
    trimStart(L' ');
    trimEnd(0x3000);
    trimStart(0x3000);
    return s;
}

void CQVFormat::ReadBlockComment(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.BlockCommentStarts.clear();
    m_live.BlockCommentEnds.clear();
    // Both lists get one entry per slot, empty where the key is missing, so start and end of a
    // pair share an index. Incomplete pairs stay in the record and are passed over later by
    // RebuildParserData.
    for (int i = 0; i < CQVFormatRecord::kCommentCount; ++i) {
        m_live.BlockCommentStarts.push_back(TrimCommentMarker(r.String(L"BlockComment", NumberedKey(L"ItemS%02d", i).c_str())));
        m_live.BlockCommentEnds.push_back(TrimCommentMarker(r.String(L"BlockComment", NumberedKey(L"ItemE%02d", i).c_str())));
    }
}

void CQVFormat::ReadLineComment(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.LineComments.clear();
    for (int i = 0; i < CQVFormatRecord::kCommentCount; ++i)
        m_live.LineComments.push_back(TrimCommentMarker(r.String(L"LineComment", NumberedKey(L"Item%02d", i).c_str())));
}

void CQVFormat::ReadKeywords(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    // The new tables are built aside, without the lock, so that other threads asking for keywords
    // wait only for the swap below and not for the whole read.
    std::unique_ptr<CQVKeywordTable> read[CQVFormatRecord::kKeywordGroups];
    for (int g = 0; g < CQVFormatRecord::kKeywordGroups; ++g) {
        const std::wstring section = NumberedKey(L"Keyword%d", g + 1);
        const QV_PROFILE_LIST words = m_pProfile->GetList(section.c_str(), path);
        auto& table = read[g];
        if (!words.empty()) {
            table = std::make_unique<CQVKeywordTable>();
            // The words are views into the list and need not end in a null character, so the
            // length is passed along.
            for (std::wstring_view word : words)
                table->Add(word.data(), static_cast<int32_t>(word.size()));
        }
        // A group that has no words but a Case flag still gets a table, since the flag has no
        // other place to live.
        if (r.Int(section.c_str(), L"Case", 0) != 0) {
            if (!table)
                table = std::make_unique<CQVKeywordTable>();
            table->SetCaseSensitive(1);
        }
    }
    {
        std::lock_guard<std::mutex> hold(m_keywordLock);
        for (int g = 0; g < CQVFormatRecord::kKeywordGroups; ++g)
            m_live.Keywords[g].swap(read[g]);
    }
    // The old tables (now in read) go once no other thread can reach them; their words live on
    // in the snapshots readers hold.
    SetParserKeywords();
}

void CQVFormat::ReadColors(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    // Slot 0 decides which scheme fills the gaps. If its stored background equals the dark
    // scheme's, later missing slots take dark defaults; if slot 0 is missing or damaged, they take
    // light ones. The loop must therefore begin at slot 0.
    QV_COLOR_SCHEME scheme = QV_COLOR_SCHEME_LIGHT;
    for (int slot = 0; slot < QV_COLOR_SLOT_COUNT; ++slot) {
        QV_COLOR_ENTRY entry = {0xFFFFFF, 0, 0};
        const std::wstring key = NumberedKey(L"Item%02d", slot);
        std::wstring text;
        bool read = r.Has(L"Color", key.c_str(), text);
        // A value that is not hexadecimal is damaged: the slot takes its default.
        for (size_t i = 0; read && i < text.size() && i < sizeof entry * 2; ++i) {
            if (!std::iswxdigit(text[i]))
                read = false;
        }
        // The digit check passes an empty text without looking at anything, so emptiness is
        // refused separately.
        if (read && text.empty())
            read = false;
        if (read)
            m_pProfile->GetBinary(L"Color", key.c_str(), &entry, sizeof entry, path);
        if (read) {
            if (slot == 0 && entry.back == GetDefaultColor(QV_COLOR_SCHEME_DARK, 0).back)
                scheme = QV_COLOR_SCHEME_DARK;
        } else if (slot == 41) {
            // Slot 0 is already in the record by now, as it comes earlier in the loop, so its
            // final colours can be taken over whether read or defaulted.
            entry.text = m_live.Colors[0].text;
            entry.back = m_live.Colors[0].back;
            entry.flags = GetDefaultColor(scheme, 41).flags;
        } else {
            entry = GetDefaultColor(scheme, slot);
        }
        m_live.Colors[slot] = entry;
    }
    m_live.ColorFlag = static_cast<uint32_t>(r.Int(L"Color", L"Flag", static_cast<int>(kDefColorFlag)));
}

void CQVFormat::ReadGeneral(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.Indent = r.Ranged(L"General", L"Indent", 0, 0, 3);
    m_live.TurnLine = r.Ranged(L"General", L"TurnLine", 0, 0, 2);
    m_live.DisplayMode = r.Ranged(L"General", L"DisplayMode", 0, 0, 2);
    m_live.WebDiv = r.Ranged(L"General", L"WebDiv", 1, 0, 4);
    m_live.DefaultCharCode = r.Ranged(L"General", L"DefaultCharCode", 1, 0, 9);
    // A new line's line end: "none" (0) would make Enter type nothing and a save join lines.
    m_live.DefaultEOL = r.Ranged(L"General", L"DefaultEOL", 1, 1, 4);
    m_live.DefaultCharCodeSaveDlg = r.Int(L"General", L"DefaultCharCodeSaveDlg", 0);
}

void CQVFormat::ReadOutline(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.OutlineFlag = static_cast<uint32_t>(r.Int(L"Outline", L"Flag", static_cast<int>(kDefOutlineFlag)));
    // With INT_MAX as the upper limit, only negative numbers fall back to the default.
    m_live.OutlineLimit = r.Ranged(L"Outline", L"Limit", kDefOutlineLimit, 0, INT_MAX);
    m_live.SyncLevel = r.Ranged(L"Outline", L"SyncLevel", kDefSyncLevel, 0, INT_MAX);
}

void CQVFormat::ReadOutlineParse(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.OutlineRules.clear();
    const int count = std::clamp(r.Int(L"OutlineParse", L"Count", 0), 0, kMaxListCount);
    for (int i = 0; i < count; ++i) {
        QV_OUTLINE_RULE rule;
        rule.pattern = r.String(L"OutlineParse", NumberedKey(L"Item%02d", i).c_str());
        // Rules without a pattern are dropped and the rest move up: with Count=3 and an empty
        // Item01, two rules remain. The file keeps its numbering until the rules change;
        // WriteRecord then rewrites the section with Count=2.
        if (rule.pattern.empty())
            continue;
        rule.display = r.String(L"OutlineParse", NumberedKey(L"ItemDisplay%02d", i).c_str());
        rule.level = r.Int(L"OutlineParse", NumberedKey(L"ItemLv%02d", i).c_str(), 0);
        m_live.OutlineRules.push_back(std::move(rule));
    }
}

void CQVFormat::ReadInputSupport(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.InputSupportFlag =
        static_cast<uint32_t>(r.Int(L"InputSupport", L"Flag", static_cast<int>(kDefInputSupportFlag)));
    m_live.HistoryCount = r.Ranged(L"InputSupport", L"HistoryCount", kDefHistoryCount, 0, INT_MAX);
    // Set through the locking method because GetDictionaryFiles may be reading the list on another
    // thread.
    SetDictionaryFiles(ReadCountedList(r, L"InputSupportDicFile"));
}

void CQVFormat::ReadReferFolder(const wchar_t* path)
{
    Reader r{*m_pProfile, path};
    m_live.ReferFolders = ReadCountedList(r, L"ReferFolder");
}

uint32_t CQVFormat::WriteSettings(const wchar_t* path, bool force) { return WriteRecord(path, force, m_live, m_saved); }

// Puts into the store what record a has different from record s, the state last read or saved, and
// returns the change bits. With force each value is written whether changed or not. Neither record
// is modified; the callers update m_saved once the file is on disk.
uint32_t CQVFormat::WriteRecord(const wchar_t* path, bool force, const CQVFormatRecord& a, const CQVFormatRecord& s)
{
    QV_FORMAT_WRITER w{*m_pProfile, path, force};

    // [Config]: Version belongs to the migration alone.
    w.String(L"Config", L"Name", a.Name, s.Name);
    w.String(L"Config", L"Ext", a.Ext, s.Ext);

    // [Display]
    if (force || memcmp(&a.Font, &s.Font, sizeof a.Font) != 0) {
        m_pProfile->WriteBinary(L"Display", L"Font", &a.Font, sizeof a.Font, path);
        w.Mark(QV_FORMAT_CHANGE_FONT);
    }
    w.Int(L"Display", L"LineLimit", a.LineLimit, s.LineLimit, QV_FORMAT_CHANGE_LAYOUT);
    w.Int(L"Display", L"TabWidth", a.TabWidth, s.TabWidth);
    w.String(L"Display", L"TabDisplay", a.TabDisplay, s.TabDisplay);
    w.Int(L"Display", L"SpaceTab", a.SpaceTab, s.SpaceTab);
    w.Int(L"Display", L"LineGap", a.LineGap, s.LineGap, QV_FORMAT_CHANGE_FONT);
    w.Int(L"Display", L"CharGap", a.CharGap, s.CharGap, QV_FORMAT_CHANGE_FONT);
    w.Int(L"Display", L"HScrollBar", a.HScrollBar, s.HScrollBar, QV_FORMAT_CHANGE_HSCROLL);

    // [DirectWrite]
    w.Int(L"DirectWrite", L"Flag", static_cast<int>(a.DirectWriteFlag), static_cast<int>(s.DirectWriteFlag),
          QV_FORMAT_CHANGE_RENDER);
    w.Percent(L"DirectWrite", L"Gamma", a.Gamma, s.Gamma, QV_FORMAT_CHANGE_RENDER);
    w.Percent(L"DirectWrite", L"Contrast", a.Contrast, s.Contrast, QV_FORMAT_CHANGE_RENDER);
    w.Percent(L"DirectWrite", L"ClearTypeLv", a.ClearTypeLv, s.ClearTypeLv, QV_FORMAT_CHANGE_RENDER);

    // [BlockComment], [LineComment], [Keyword1..10], [Color]: entry by entry, only what changed
    // (another Vemo may have changed the others since this one read the file).
    const auto entry = [&](const wchar_t* section, const std::wstring& key, int i, const std::vector<std::wstring>& now,
                           const std::vector<std::wstring>& saved) {
        // Compares slot by slot with missing entries read as empty, so a list that only grew by
        // empty slots writes no key here.
        const std::wstring value = EntryOr(now, static_cast<size_t>(i));
        if (!force && value == EntryOr(saved, static_cast<size_t>(i)))
            return false;
        m_pProfile->WriteString(section, key.c_str(), value.c_str(), path);
        return true;
    };
    bool commentsChanged = false;
    for (int i = 0; i < CQVFormatRecord::kCommentCount; ++i) {
        // The assignment form |= runs the right side each time. A short-circuiting || would skip
        // the remaining entries once one had changed, and their new text would not be written.
        commentsChanged |=
            entry(L"BlockComment", NumberedKey(L"ItemS%02d", i), i, a.BlockCommentStarts, s.BlockCommentStarts);
        commentsChanged |=
            entry(L"BlockComment", NumberedKey(L"ItemE%02d", i), i, a.BlockCommentEnds, s.BlockCommentEnds);
        commentsChanged |= entry(L"LineComment", NumberedKey(L"Item%02d", i), i, a.LineComments, s.LineComments);
    }
    // The lists are compared whole as well, because differing lengths escape the slot comparison.
    // Marking that case makes the caller save and bring m_saved into line with m_live.
    if (commentsChanged || a.BlockCommentStarts != s.BlockCommentStarts ||
        a.BlockCommentEnds != s.BlockCommentEnds || a.LineComments != s.LineComments)
        w.Mark(QV_FORMAT_CHANGE_COMMENTS);

    for (int g = 0; g < CQVFormatRecord::kKeywordGroups; ++g) {
        if (!force && SameTables(a, s, g))
            continue;
        // Keyword edits carry no bit of their own here; the keyword bit is sent by
        // OnKeywordMapChanged.
        w.Mark(0);
        {
            const std::wstring section = NumberedKey(L"Keyword%d", g + 1);
            const CQVKeywordTable* table = a.Keywords[g].get();
            if (!table) {
                // A group without a table has no section at all, which is how ReadKeywords gets
                // null back on the next load.
                m_pProfile->DeleteSection(section.c_str(), path);
                continue;
            }
            m_pProfile->WriteInt(section.c_str(), L"Case", table->IsCaseSensitive(), path);
            std::vector<std::wstring> words;
            table->GetWords(words);
            m_pProfile->WriteList(section.c_str(), words, path);
        }
    }

    bool colorsDiffer = false;
    for (const auto& [slot, color] : a.Colors) {
        auto saved = s.Colors.find(slot);
        if (!force && saved != s.Colors.end() && saved->second == color)
            continue;
        m_pProfile->WriteBinary(L"Color", NumberedKey(L"Item%02d", slot).c_str(), &color, sizeof color, path);
        colorsDiffer = true;
    }
    if (colorsDiffer || a.Colors != s.Colors)
        w.Mark(0);
    w.Int(L"Color", L"Flag", static_cast<int>(a.ColorFlag), static_cast<int>(s.ColorFlag));

    // [General]
    w.Int(L"General", L"Indent", a.Indent, s.Indent);
    w.Int(L"General", L"TurnLine", a.TurnLine, s.TurnLine, QV_FORMAT_CHANGE_LAYOUT);
    w.Int(L"General", L"DisplayMode", a.DisplayMode, s.DisplayMode, QV_FORMAT_CHANGE_LAYOUT);
    w.Int(L"General", L"WebDiv", a.WebDiv, s.WebDiv);
    w.Int(L"General", L"DefaultCharCode", a.DefaultCharCode, s.DefaultCharCode);
    w.Int(L"General", L"DefaultEOL", a.DefaultEOL, s.DefaultEOL);
    w.Int(L"General", L"DefaultCharCodeSaveDlg", a.DefaultCharCodeSaveDlg, s.DefaultCharCodeSaveDlg);

    // [Outline]
    const bool outlineRebuild = force || ((a.OutlineFlag ^ s.OutlineFlag) & kOutlineRebuildBits) != 0;
    w.Int(L"Outline", L"Flag", static_cast<int>(a.OutlineFlag), static_cast<int>(s.OutlineFlag),
          outlineRebuild ? QV_FORMAT_CHANGE_OUTLINE : 0);
    w.Int(L"Outline", L"Limit", a.OutlineLimit, s.OutlineLimit, QV_FORMAT_CHANGE_OUTLINE);
    w.Int(L"Outline", L"SyncLevel", a.SyncLevel, s.SyncLevel, QV_FORMAT_CHANGE_OUTLINE);

    // [OutlineParse]
    if (force || a.OutlineRules != s.OutlineRules) {
        // Emptied before writing so that keys of rules beyond the new count do not stay behind.
        m_pProfile->DeleteSection(L"OutlineParse", path);
        m_pProfile->WriteInt(L"OutlineParse", L"Count", static_cast<int>(a.OutlineRules.size()), path);
        for (size_t i = 0; i < a.OutlineRules.size(); ++i) {
            const int n = static_cast<int>(i);
            m_pProfile->WriteString(L"OutlineParse", NumberedKey(L"Item%02d", n).c_str(), a.OutlineRules[i].pattern.c_str(), path);
            m_pProfile->WriteString(L"OutlineParse", NumberedKey(L"ItemDisplay%02d", n).c_str(),
                                    a.OutlineRules[i].display.c_str(), path);
            m_pProfile->WriteInt(L"OutlineParse", NumberedKey(L"ItemLv%02d", n).c_str(), a.OutlineRules[i].level, path);
        }
        w.Mark(QV_FORMAT_CHANGE_OUTLINE);
    }

    // [InputSupport], [InputSupportDicFile], [ReferFolder]
    w.Int(L"InputSupport", L"Flag", static_cast<int>(a.InputSupportFlag), static_cast<int>(s.InputSupportFlag),
          QV_FORMAT_CHANGE_COMPLETION);
    w.Int(L"InputSupport", L"HistoryCount", a.HistoryCount, s.HistoryCount, QV_FORMAT_CHANGE_COMPLETION);
    w.CountedList(L"InputSupportDicFile", a.DicFiles, s.DicFiles, QV_FORMAT_CHANGE_COMPLETION);
    w.CountedList(L"ReferFolder", a.ReferFolders, s.ReferFolders);

    // [Marker]
    if (force || !a.Markers.IsEqual(s.Markers)) {
        // The saved markers are passed as the common starting point, which lets the list tell this
        // side's changes from those another process made in the file. With force there is no such
        // point and null is passed. The result is for Save and SaveField to report.
        m_markersReplaced = CQVMarkerList::Save(a.Markers, *m_pProfile, path, force ? nullptr : &s.Markers);
        w.Mark(0);
    }
    return w.bits;
}

void CQVFormat::InitNew(const std::wstring& name)
{
    // A new file holds only what differs from the file defaults, so the values in use now are
    // the values the next load reads.
    m_pParser->ClearKeywordGroups();
    {
        std::lock_guard<std::mutex> hold(m_keywordLock);
        ApplyFileDefaults(m_live);
    }
    m_live.Name = name;
    const std::wstring path = GetIniPath();
    // The name is written even when empty: the file must exist to keep the numbering whole.
    m_pProfile->WriteString(L"Config", L"Name", m_live.Name.c_str(), path.c_str());
    if (!m_live.Ext.empty())
        m_pProfile->WriteString(L"Config", L"Ext", m_live.Ext.c_str(), path.c_str());
    // Record and saved copy start out equal, so the first Save writes only what is edited from
    // here on.
    m_saved.CopyFrom(m_live);
    m_nLoaded = 1;
    RebuildParserData();
}

// Takes over another record as unsaved edits: m_saved is not touched, so the next Save writes the
// differences. Nobody is notified here.
void CQVFormat::AssignRecord(const CQVFormatRecord& other)
{
    if (&other == &m_live)
        return;
    // The record lock is taken before the keyword lock, the same order as in Load. Taking them the
    // other way round on another thread could make both wait for ever.
    std::lock_guard<std::mutex> record(m_recordLock);
    // Declared outside the inner block so that the old tables live until the end of the method,
    // past RebuildParserData.
    std::unique_ptr<CQVKeywordTable> old[CQVFormatRecord::kKeywordGroups];
    {
        std::lock_guard<std::mutex> hold(m_keywordLock);
        for (int g = 0; g < CQVFormatRecord::kKeywordGroups; ++g)
            old[g] = std::move(m_live.Keywords[g]);
        m_live.CopyFrom(other);
    }
    // The parser moves to the new tables before the old ones go.
    RebuildParserData();
}

// Carries m_live to those who use it: comment markers, colours, keywords and the escape switch,
// then the document settings. Setters that change only the record, such as SetBlockComment, take
// effect for the parser once this has run.
void CQVFormat::RebuildParserData()
{
    // Other frames parse and paint with the markers meanwhile: they get a new set, whole.
    auto markers = std::make_shared<QV_COMMENT_MARKERS>();
    const size_t pairs = std::min(m_live.BlockCommentStarts.size(), m_live.BlockCommentEnds.size());
    for (size_t i = 0; i < pairs; ++i) {
        const std::wstring& start = m_live.BlockCommentStarts[i];
        const std::wstring& end = m_live.BlockCommentEnds[i];
        // Half a pair is passed over on both sides, so the parser does not get a start without its
        // end.
        if (start.empty() || end.empty())
            continue;
        markers->blockStarts.Add(start.c_str(), static_cast<int32_t>(start.size()));
        markers->blockEnds.Add(end.c_str(), static_cast<int32_t>(end.size()));
    }
    for (const std::wstring& item : m_live.LineComments) {
        if (!item.empty())
            markers->lineComments.Add(item.c_str(), static_cast<int32_t>(item.size()));
    }
    m_pParser->SetCommentMarkers(std::move(markers));
    PublishColors();
    SetParserKeywords();
    m_pParser->SetEscape((m_live.ColorFlag >> 16) & 1);
    UpdateDocumentSettings(m_live);
}

// The parser gets raw pointers, null for a group without a table, and does not own them. It has to
// be told again whenever a table in m_live is replaced.
void CQVFormat::SetParserKeywords()
{
    CQVKeywordTable* tables[CQVFormatRecord::kKeywordGroups];
    for (int g = 0; g < CQVFormatRecord::kKeywordGroups; ++g)
        tables[g] = m_live.Keywords[g].get();
    m_pParser->SetKeywordGroups(tables);
}

// The caller shares ownership of a finished copy that is not altered afterwards. It may read it
// without a lock for as long as it likes, but has to ask again to see newer settings.
std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> CQVFormat::GetDocumentSettings() const
{
    std::lock_guard<std::mutex> hold(m_settingsLock);
    return m_documentSettings;
}

// Builds a complete new copy and swaps it in, so readers see either all old values or all new
// ones. A setting added to the record reaches documents only when it is copied here.
void CQVFormat::UpdateDocumentSettings(const CQVFormatRecord& r)
{
    auto made = std::make_shared<QV_DOCUMENT_FORMAT_SETTINGS>();
    QV_DOCUMENT_FORMAT_SETTINGS& d = *made;
    d.TabWidth = r.TabWidth;
    d.SpaceTab = r.SpaceTab;
    d.Indent = r.Indent;
    d.DisplayMode = r.DisplayMode;
    d.DefaultEOL = r.DefaultEOL;
    d.TurnLine = r.TurnLine;
    d.LineLimit = r.LineLimit;
    d.CharGap = r.CharGap;
    d.FontPitchAndFamily = r.Font.lfPitchAndFamily;
    d.DefaultCharCode = r.DefaultCharCode;
    d.InputSupportFlag = r.InputSupportFlag;
    d.HistoryCount = r.HistoryCount;
    d.HScrollBar = r.HScrollBar;
    d.WebDiv = r.WebDiv;
    // Documents get the first slot only, empty when there is none; the parser is given the
    // complete lists.
    d.LineComment = EntryOr(r.LineComments, 0);
    d.BlockCommentStart = EntryOr(r.BlockCommentStarts, 0);
    d.BlockCommentEnd = EntryOr(r.BlockCommentEnds, 0);
    d.OutlineFlag = r.OutlineFlag;
    d.OutlineLimit = r.OutlineLimit;
    d.SyncLevel = r.SyncLevel;
    d.OutlineRules = r.OutlineRules;
    d.Name = r.Name;
    d.TabMark = r.TabDisplay;
    // The mark is padded with spaces to the tab width: "^" with width 4 becomes "^" and three
    // spaces. A mark as long as the width or longer is left as it is.
    if (r.TabWidth > 0 && static_cast<size_t>(r.TabWidth) > d.TabMark.size())
        d.TabMark.append(static_cast<size_t>(r.TabWidth) - d.TabMark.size(), L' ');
    d.LineGap = r.LineGap;
    d.Font = r.Font;
    d.DirectWriteFlag = r.DirectWriteFlag;
    d.Gamma = r.Gamma;
    d.Contrast = r.Contrast;
    d.ClearTypeLv = r.ClearTypeLv;
    d.ReferFolders = r.ReferFolders;
    // Declared before the lock guard, so it is destroyed after it. The previous copy, swapped in
    // here, is thus released once the lock is open.
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> settings = std::move(made);
    // The old copy is freed outside the lock, when its last reader lets go.
    std::lock_guard<std::mutex> hold(m_settingsLock);
    m_documentSettings.swap(settings);
}

int CQVFormat::ParseLine(CQVLine* line, int state) { return m_pParser->ParseLine(line, state); }

// Handles given out earlier by GetPen are dead after this, so callers must fetch a pen when they
// draw and not keep it across a save.
void CQVFormat::ClearPens()
{
    std::lock_guard<std::mutex> guard(m_penLock);
    for (auto& [kind, pen] : m_pens)
        DeleteObject(pen);
    m_pens.clear();
}

void CQVFormat::NotifyChanged(uint32_t bits)
{
    // A listener may choose another format while it is told; the copy keeps the walk valid.
    for (CQVFormatEventer* listener : CopyListeners())
        listener->OnFormatChanged(bits);
    if (g_changeHook)
        g_changeHook(this, bits);
}

std::vector<CQVFormatEventer*> CQVFormat::CopyListeners() const
{
    std::vector<CQVFormatEventer*> listeners;
    for (const CQVFormatLink* link : m_links)
        listeners.push_back(link->listener);
    return listeners;
}

std::wstring CQVFormat::GetTabMark() const { return GetDocumentSettings()->TabMark; }

// Appends to the list without clearing it; the returned number covers what the caller had in it
// before.
size_t CQVFormat::GetExtList(std::vector<std::wstring>& list) const
{
    for (const std::wstring& piece : SplitString(m_live.Ext, L';'))
        list.push_back(TrimWhite(piece));
    return list.size();
}

// Compares the text with each extension as a whole, with no wildcards and with case counting.
// Since ReadConfig lowers the stored extensions, the caller has to pass lower case.
bool CQVFormat::MatchFileName(const wchar_t* text) const
{
    if (!text)
        return false;
    std::vector<std::wstring> pieces;
    GetExtList(pieces);
    return std::find(pieces.begin(), pieces.end(), std::wstring(text)) != pieces.end();
}

void CQVFormat::GetBlockComment(int index, std::wstring& start, std::wstring& end) const
{
    start = index >= 0 ? EntryOr(m_live.BlockCommentStarts, static_cast<size_t>(index)) : std::wstring();
    end = index >= 0 ? EntryOr(m_live.BlockCommentEnds, static_cast<size_t>(index)) : std::wstring();
}

void CQVFormat::SetBlockComment(int index, const std::wstring& start, const std::wstring& end)
{
    if (index < 0 || index >= CQVFormatRecord::kCommentCount)
        return;
    const size_t n = CQVFormatRecord::kCommentCount;
    // A record that was not read from a file may have shorter lists; they are grown to all slots
    // before the index is used.
    if (m_live.BlockCommentStarts.size() < n)
        m_live.BlockCommentStarts.resize(n);
    if (m_live.BlockCommentEnds.size() < n)
        m_live.BlockCommentEnds.resize(n);
    m_live.BlockCommentStarts[static_cast<size_t>(index)] = TrimCommentMarker(start);
    m_live.BlockCommentEnds[static_cast<size_t>(index)] = TrimCommentMarker(end);
}

void CQVFormat::SetLineComment(int index, const std::wstring& text)
{
    if (index < 0 || index >= CQVFormatRecord::kCommentCount)
        return;
    if (m_live.LineComments.size() < CQVFormatRecord::kCommentCount)
        m_live.LineComments.resize(CQVFormatRecord::kCommentCount);
    m_live.LineComments[static_cast<size_t>(index)] = TrimCommentMarker(text);
}

void CQVFormat::AddOutlineRule(int32_t level, const std::wstring& pattern, const std::wstring& display)
{
    m_live.OutlineRules.push_back(QV_OUTLINE_RULE{level, pattern, display});
}

// Returns null for a group out of range, and for an absent table unless create is set. The format
// keeps ownership. A table created here reaches the parser at the next SetParserKeywords, not at
// once.
CQVKeywordTable* CQVFormat::GetKeyword(int group, bool create)
{
    if (group < 0 || group >= CQVFormatRecord::kKeywordGroups)
        return nullptr;
    auto& table = m_live.Keywords[group];
    if (!table && create) {
        // Allocated before the lock is taken, which then covers just the moment the pointer
        // changes.
        auto made = std::make_unique<CQVKeywordTable>();
        std::lock_guard<std::mutex> hold(m_keywordLock);
        table = std::move(made);
    }
    return table.get();
}

// The snapshot stays valid when the table is later replaced, so other threads use it without
// holding the lock. Null stands both for a bad group number and for a group without a table.
std::shared_ptr<const CQVKeywordWords> CQVFormat::GetKeywordWords(int group) const
{
    if (group < 0 || group >= CQVFormatRecord::kKeywordGroups)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_keywordLock);
    const auto& table = m_live.Keywords[group];
    return table ? table->Snapshot() : nullptr;
}

std::vector<std::wstring> CQVFormat::GetDictionaryFiles() const
{
    std::lock_guard<std::mutex> hold(m_keywordLock);
    return m_live.DicFiles;
}

void CQVFormat::SetDictionaryFiles(std::vector<std::wstring> files)
{
    {
        std::lock_guard<std::mutex> hold(m_keywordLock);
        m_live.DicFiles.swap(files);
    }
    // The old list goes with `files`, outside the lock.
}

// ---- Colours and pens ----------------------------------------------------------------------------

bool CQVFormat::FindEntry(int slot, QV_COLOR_ENTRY* entry) const
{
    // Looks in the published copy, not in m_live.Colors, which may be in the middle of an edit. On
    // a miss the entry is left untouched.
    std::lock_guard<std::mutex> hold(m_colorLock);
    auto it = m_colors->find(slot);
    if (it == m_colors->end())
        return false;
    *entry = it->second;
    return true;
}

void CQVFormat::PublishColors()
{
    std::shared_ptr<const std::map<int32_t, QV_COLOR_ENTRY>> colors =
        std::make_shared<const std::map<int32_t, QV_COLOR_ENTRY>>(m_live.Colors);
    // The old copy is freed outside the lock.
    std::lock_guard<std::mutex> hold(m_colorLock);
    m_colors.swap(colors);
}

// A slot not present yet starts with black text, black background and no flags. The reference
// leads into m_live, so each setter has to call PublishColors afterwards to make its change
// visible.
QV_COLOR_ENTRY& CQVFormat::Entry(int slot) { return m_live.Colors.try_emplace(slot, QV_COLOR_ENTRY{0, 0, 0}).first->second; }

COLORREF CQVFormat::GetTextColor(int slot) const
{
    QV_COLOR_ENTRY entry;
    return FindEntry(slot, &entry) ? entry.text : 0xFFFFFF;
}

COLORREF CQVFormat::GetBackColor(int slot) const
{
    // Slots that have no background of their own are drawn on the background of slot 0. That slot
    // also stands in when the asked one has no entry, and white is the last resort.
    if (!(GetColorSlotCaps(slot) & QV_COLOR_CAP_BACK))
        slot = 0;
    QV_COLOR_ENTRY entry;
    if (FindEntry(slot, &entry) || FindEntry(0, &entry))
        return entry.back;
    return 0xFFFFFF;
}

void CQVFormat::SetTextColor(int slot, COLORREF color)
{
    if (slot >= 0 && slot < QV_COLOR_SLOT_COUNT) {
        Entry(slot).text = color;
        PublishColors();
    }
}

void CQVFormat::SetBackColor(int slot, COLORREF color)
{
    if (slot >= 0 && slot < QV_COLOR_SLOT_COUNT) {
        Entry(slot).back = color;
        PublishColors();
    }
}

void CQVFormat::SetColorFlags(int slot, uint32_t flags)
{
    if (slot >= 0 && slot < QV_COLOR_SLOT_COUNT) {
        Entry(slot).flags = flags;
        PublishColors();
    }
}

// True when at least one bit of the mask is set, not necessarily all; false for a slot without an
// entry.
bool CQVFormat::IsColorFlagSet(int slot, uint32_t mask) const
{
    QV_COLOR_ENTRY entry;
    return FindEntry(slot, &entry) && (entry.flags & mask) != 0;
}

int CQVFormat::GetFontStyle(int slot) const
{
    QV_COLOR_ENTRY entry;
    return FindEntry(slot, &entry) ? GetFontStyleOfFlags(entry.flags) : 0;
}

// Maps a pen kind to the colour slot it draws with. Kinds 6, 7, 11 and 12 take a background
// colour, the others a text colour, and an unknown kind gives black. GetPen relies on the same
// numbers for its dotted kinds.
COLORREF CQVFormat::GetPenColor(int kind) const
{
    switch (kind) {
    case 0: return GetTextColor(2);
    case 1: return GetTextColor(15);
    case 2: return GetTextColor(17);
    case 3: return GetTextColor(16);
    case 4: return GetTextColor(18);
    case 5: return GetTextColor(56);
    case 6: return GetBackColor(19);
    case 7: return GetBackColor(0);
    case 8: return GetTextColor(5);
    case 9: return GetTextColor(6);
    case 10: return GetTextColor(40);
    case 11: return GetBackColor(36);
    case 12: return GetBackColor(37);
    default: return 0;
    }
}

// The format owns the pens and callers must not delete them. A stored pen keeps the colour and
// style it was made with until ClearPens runs.
HPEN CQVFormat::GetPen(int kind)
{
    std::lock_guard<std::mutex> guard(m_penLock);
    auto it = m_pens.find(kind);
    if (it != m_pens.end())
        return it->second;
    const COLORREF color = GetPenColor(kind);
    // Kinds 1, 3 and 9 are dotted whatever the settings. Kinds 4 and 5 follow the flag of slots 18
    // and 56, the slots their colours come from.
    bool dotted = kind == 1 || kind == 3 || kind == 9;
    if (kind == 4)
        dotted = TestColorFlag(18, QV_COLOR_DOTTED);
    else if (kind == 5)
        dotted = TestColorFlag(56, QV_COLOR_DOTTED);
    HPEN pen = nullptr;
    if (dotted) {
        LOGBRUSH brush = {BS_SOLID, color, 0};
        // PS_ALTERNATE, which sets every other pixel, exists only for cosmetic pens, and those
        // must have width 1.
        pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
    }
    // Where the alternate style is refused the line is drawn solid.
    if (!pen)
        pen = CreatePen(PS_SOLID, 1, color);
    // A failed creation is not stored, so the next call tries again; the caller receives null this
    // time.
    if (pen)
        m_pens[kind] = pen;
    return pen;
}

// ---- Migration of older files ----------------------------------------------------------------------

bool CQVFormat::MigrateFile(const wchar_t* path)
{
    // Every format load asks; the version block does not change while the program runs.
    static const std::wstring programVersion = GetProgramVersion(false, false);
    return MigrateFile(path, programVersion);
}

bool CQVFormat::MigrateFile(const wchar_t* path, const std::wstring& programVersion)
{
    Reader r{*m_pProfile, path};
    const std::wstring fileVersion = r.String(L"Config", L"Version");
    // Tests for equality, not for age: a file with no version, an older one or a newer one all go
    // through the steps below.
    if (fileVersion == programVersion)
        return false;
    m_pProfile->LoadFile(path);
    // Names the same relative file under the program's folder, to migrate from. When the settings
    // folder is the program's own folder, both paths are equal and there is nothing to bring over.
    const std::wstring reference = ReplaceFolderText(path, m_settingsFolder, GetModuleFolder());
    if (reference != path)
        m_pProfile->MigrateSections(path, reference.c_str());
    int numbers[4] = {};
    ParseVersion(fileVersion.c_str(), &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
    // True for versions before 2.1: 1.9 and 2.0 are converted, 2.1 and 3.0 are not. A missing
    // version leaves all numbers at 0 and so counts as old.
    if (numbers[0] < 2 || (numbers[0] == 2 && numbers[1] < 1))
        MigrateKeywordGroups(path);
    m_pProfile->WriteString(L"Config", L"Version", programVersion.c_str(), path);
    return true;
}

// Older files only name a set of the keyword library per group. The words of that set are copied
// into the format's own section: a name in Item02 fills Keyword3. An empty name, an unknown set or
// a set without words leaves the group's section as it is.
void CQVFormat::MigrateKeywordGroups(const wchar_t* path)
{
    CQVKeywordLibrary* library = m_pLibrary ? m_pLibrary : CQVKeywordLibrary::GetInstance();
    Reader r{*m_pProfile, path};
    for (int i = 0; i < CQVFormatRecord::kKeywordGroups; ++i) {
        const std::wstring name = r.String(L"Keyword", NumberedKey(L"Item%02d", i).c_str());
        if (name.empty())
            continue;
        const CQVKeywordTable* set = library->FindSet(name);
        if (!set)
            continue;
        std::vector<std::wstring> words;
        set->GetWords(words);
        if (words.empty())
            continue;
        const std::wstring section = NumberedKey(L"Keyword%d", i + 1);
        m_pProfile->WriteInt(section.c_str(), L"Case", set->IsCaseSensitive(), path);
        m_pProfile->WriteList(section.c_str(), words, path);
    }
}

// Reads the layout in which [Keyword] names a set and the same file holds its words in a section
// "Keyword:" plus that name. It fills m_live only; groups without a name keep their tables.
void ReadLegacyKeywordGroups(CQVFormat& format, const wchar_t* path)
{
    Reader r{format.GetProfile(), path};
    std::wstring names[CQVFormatRecord::kKeywordGroups];
    for (int i = 0; i < CQVFormatRecord::kKeywordGroups; ++i)
        names[i] = r.String(L"Keyword", NumberedKey(L"Item%02d", i).c_str());
    for (int i = 0; i < CQVFormatRecord::kKeywordGroups; ++i) {
        if (names[i].empty())
            continue;
        CQVKeywordTable* table = format.GetKeyword(i, true);
        // The table may already hold words from an earlier read, and the named set is meant to
        // replace them, not to add to them.
        table->Clear();
        // The section is looked up once: its name may be long, and each of the 9999 numbered
        // keys asked of the store would copy and compare it again.
        QV_PROFILE_SECTION group;
        format.GetProfile().GetSection((L"Keyword:" + names[i]).c_str(), path, group);
        const auto caseKey = group.keys.find(L"Case");
        const int caseFlag = caseKey == group.keys.end() ? 0 : ParseIniInt(caseKey->second.c_str());
        if (caseFlag != table->IsCaseSensitive())
            table->SetCaseSensitive(caseFlag);
        // Numbers may have gaps, so the loop does not stop at the first missing key. It is skipped
        // altogether when the section has no keys.
        for (int n = 0; n <= 9998 && !group.keys.empty(); ++n) {
            const auto word = group.keys.find(NumberedKey(L"Item%02d", n));
            if (word != group.keys.end() && !word->second.empty())
                table->Add(word->second.c_str(), static_cast<int32_t>(word->second.size()));
        }
    }
}
