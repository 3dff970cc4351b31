// The file, save and encoding pages: their controls against the File word, the backup folder and
// the encoding options.
#include "options/CQVOptionFilePages.h"

#include <climits>
#include <cwchar>

#include "options/OptionsUi.h"
#include "text/TextFileR.h"

namespace {

// Moves option values between the set and the controls of three settings pages. Load shows the
// values, and Store reads the controls back, returning 0 or the id of the field it refuses. The
// first two pages share the one word fileFlag: these masks name its single switches, and the
// shifts below place its wider fields. Each Store therefore changes only its own bits in the word
// it is given and leaves the other page's bits as they were.
enum : uint32_t {
    kCheckChanged = 0x1,
    kRestoreCaret = 0x2,
    kRestoreBookmarks = 0x4,
    kAutoSave = 0x10,
    kBackup = 0x20,
    kBackupFolder = 0x40,
    kCloseLoneUntitled = 0x80,
    kUntitledTakesExtension = 0x100,
    kSaveAsTakesExtension = 0x200,
};
// The interval takes bits 16 to 23, so 10 is held as 0x000A0000 and the largest value is 255. The
// target field starts right above it at bit 24, so a wider interval would run into it.
constexpr int kIntervalShift = 16, kIntervalBits = 8;
constexpr int kTargetShift = 24, kLockShift = 28;
constexpr int kLockButtons[] = {IDC_QV_OPT_FILE_LOCK_NONE, IDC_QV_OPT_FILE_LOCK_WRITE, IDC_QV_OPT_FILE_LOCK_ALL};
constexpr int kTargetButtons[] = {IDC_QV_OPT_SAVE_OVERWRITE, IDC_QV_OPT_SAVE_TEMPORARY};
constexpr int kModeButtons[] = {IDC_QV_OPT_RADIO1, IDC_QV_OPT_RADIO2};
// The encoding range counts kilobytes and the reader's limit counts bytes, hence the factor 1024.
// Changing one constant without the other stops the build.
static_assert(static_cast<size_t>(kMaxEncodeRange) * 1024 == TextFileR::kLookFurtherBytes,
              "the detection range ends where the reader stops looking");

}  // namespace

// ---- File ----------------------------------------------------------------------------------------

void CQVOptionFilePage::Load(const CQVOptionSet& options)
{
    const int file = options.fileFlag;
    ShowRadioField(kLockButtons, file, kLockShift);
    ShowBit(IDC_QV_OPT_FILE_CHECK_CHANGE, file, kCheckChanged);
    ShowBit(IDC_QV_OPT_FILE_CARET, file, kRestoreCaret);
    ShowBit(IDC_QV_OPT_FILE_BOOKMARKS, file, kRestoreBookmarks);
    ShowBit(IDC_QV_OPT_FILE_CLOSE_UNTITLED, file, kCloseLoneUntitled);
}

int CQVOptionFilePage::Store(CQVOptionSet& options)
{
    // A reference into the set, so each read below changes the word in place and the bits not
    // named here survive.
    int& file = options.fileFlag;
    ReadRadioField(kLockButtons, file, kLockShift);
    ReadBit(IDC_QV_OPT_FILE_CHECK_CHANGE, file, kCheckChanged);
    ReadBit(IDC_QV_OPT_FILE_CARET, file, kRestoreCaret);
    ReadBit(IDC_QV_OPT_FILE_BOOKMARKS, file, kRestoreBookmarks);
    ReadBit(IDC_QV_OPT_FILE_CLOSE_UNTITLED, file, kCloseLoneUntitled);
    return 0;
}

// ---- Save ----------------------------------------------------------------------------------------

void CQVOptionFileSavePage::Prepare()
{
    AttachCaptions({IDC_QV_OPT_CAPTION, IDC_QV_OPT_CAPTION2});
    AttachSpins({IDC_QV_OPT_SPIN1});
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_OPT_SAVE_FOLDER, EM_LIMITTEXT, kMaxBackupFolderLength, 0);
}

void CQVOptionFileSavePage::Load(const CQVOptionSet& options)
{
    const int file = options.fileFlag;
    ShowBit(IDC_QV_OPT_SAVE_AUTO, file, kAutoSave);
    ShowNumber(IDC_QV_OPT_SAVE_INTERVAL, GetField(file, kIntervalShift, kIntervalBits));
    ShowRadioField(kTargetButtons, file, kTargetShift);
    ShowBit(IDC_QV_OPT_CHECK5, file, kBackup);
    ShowBit(IDC_QV_OPT_CHECK6, file, kBackupFolder);
    SetDlgItemText(IDC_QV_OPT_SAVE_FOLDER, options.backupFolder.c_str());
    ShowBit(IDC_QV_OPT_CHECK8, file, kUntitledTakesExtension);
    ShowBit(IDC_QV_OPT_CHECK9, file, kSaveAsTakesExtension);
}

LRESULT CQVOptionFileSavePage::OnIntervalChanged(WORD, WORD, HWND, BOOL&)
{
    // No interval of 0 minutes: an emptied field, a 0 or letters show 1 at once.
    const std::wstring text = GetDlgItemText(IDC_QV_OPT_SAVE_INTERVAL);
    // wcstol gives 0 for empty text and for text that does not start with a number, while "12a"
    // gives 12 and is left alone. A negative number is not 0 either, so it stays in the field
    // until Store checks it. If setting the text brings this handler up again, it finds 1 and
    // stops.
    if (std::wcstol(text.c_str(), nullptr, 10) == 0)
        SetDlgItemText(IDC_QV_OPT_SAVE_INTERVAL, L"1");
    return 0;
}

LRESULT CQVOptionFileSavePage::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    std::wstring folder = GetDlgItemText(IDC_QV_OPT_SAVE_FOLDER);
    // The folder goes in as the current text and comes back as the choice; the field is left alone
    // when the chooser returns false.
    if (OptionsUi().chooseFolder(m_hWnd, folder))
        SetDlgItemText(IDC_QV_OPT_SAVE_FOLDER, folder.c_str());
    return 0;
}

int CQVOptionFileSavePage::Store(CQVOptionSet& options)
{
    int& file = options.fileFlag;
    // Both checks, interval and folder, come before the first write to the set, so a refusal
    // leaves options as it was passed in.
    int interval = GetField(file, kIntervalShift, kIntervalBits);
    // The upper bound is what the field can hold: (1 << 8) - 1 = 255.
    if (!ReadNumber(IDC_QV_OPT_SAVE_INTERVAL, interval, 1, (1 << kIntervalBits) - 1))
        return IDC_QV_OPT_SAVE_INTERVAL;
    // The set holds a folder of at most 259 characters; a longer one is not cut into another.
    const std::wstring folder = GetDlgItemText(IDC_QV_OPT_SAVE_FOLDER);
    // EM_LIMITTEXT holds back typing but not text set by the program, as Load and OnBrowse do, so
    // the length is checked here again.
    if (folder.size() > kMaxBackupFolderLength) {
        ::MessageBeep(0xFFFFFFFF);
        ::SetFocus(GetDlgItem(IDC_QV_OPT_SAVE_FOLDER));
        return IDC_QV_OPT_SAVE_FOLDER;
    }
    ReadBit(IDC_QV_OPT_SAVE_AUTO, file, kAutoSave);
    SetField(file, kIntervalShift, kIntervalBits, interval);
    ReadRadioField(kTargetButtons, file, kTargetShift);
    ReadBit(IDC_QV_OPT_CHECK5, file, kBackup);
    ReadBit(IDC_QV_OPT_CHECK6, file, kBackupFolder);
    options.backupFolder = folder;
    ReadBit(IDC_QV_OPT_CHECK8, file, kUntitledTakesExtension);
    ReadBit(IDC_QV_OPT_CHECK9, file, kSaveAsTakesExtension);
    return 0;
}

// ---- Encoding --------------------------------------------------------------------------------------

void CQVOptionEncodePage::Load(const CQVOptionSet& options)
{
    ShowRadioField(kModeButtons, options.encode, 0);
    ShowNumber(IDC_QV_OPT_EDIT1, options.encodeRange);
}

int CQVOptionEncodePage::Store(CQVOptionSet& options)
{
    int range = options.encodeRange;
    // The low bound is INT_MIN so that 0 and negative numbers are not refused here but raised to 1
    // below. A number above kMaxEncodeRange is refused, and then neither encoding option has been
    // written.
    if (!ReadNumber(IDC_QV_OPT_EDIT1, range, INT_MIN, kMaxEncodeRange)) {
        m_refusedLow = 1;  // what the message tells: 0 and less are taken as 1
        return IDC_QV_OPT_EDIT1;
    }
    // Quick detection reads at least one kilobyte.
    if (range < 1) {
        range = 1;
        // Shows the raised value, so the field agrees with what is stored: an entry of -5 turns
        // into 1 on the page.
        ShowNumber(IDC_QV_OPT_EDIT1, range);
    }
    ReadRadioField(kModeButtons, options.encode, 0);
    options.encodeRange = range;
    return 0;
}
