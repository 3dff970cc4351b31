// The window page: its controls against the Window, Flag and UpdateCheck options.
#include "options/CQVOptionWindowPages.h"

#include "base/VersionInfo.h"

namespace {

// Fills the window page's controls from the option set and writes them back. Load and Store are
// mirror images: each control is tied to the same mask or field position in both, so a changed
// pair must change on both sides. Nearly everything lives in windowFlag; the parameter box uses
// generalFlag, and the update box has a value of its own.
enum : uint32_t {
    kRestorePlace = 0x1,
    kMultiple = 0x2,
    kTrayOnExit = 0x10,
    kTrayOnMinimize = 0x20,
    kAskUntitled = 0x40,
    kRecordOpenFiles = 0x80,
    kRestoreAfterSnap = 0x4000,
    kParameterStopsStartup = 0x10000,  // of the general Flag word
};
// Any other value means the user has not been asked. Load shows that as a clear box, the same as
// off, so Store must tell them apart: with 0 stored and the box left clear, 0 stays, while a
// stored 1 whose box was cleared becomes 2.
enum { kUpdateOn = 1, kUpdateOff = 2 };

}  // namespace

void CQVOptionWindowPage::Prepare()
{
    AttachCaptions({IDC_QV_OPT_START_CAPTION, IDC_QV_OPT_EXIT_CAPTION});
    m_startup.Attach(m_hWnd, IDC_QV_OPT_STARTUP);
    m_ime.Attach(m_hWnd, IDC_QV_OPT_IME);
    FillChoices(IDC_QV_OPT_STARTUP, {L"なし", L"無題", L"前回開いていたファイル", L"スタートアップグループ"});
    FillChoices(IDC_QV_OPT_IME, {L"復元する", L"OFF", L"ON"});
    // Snapping windows came after Windows XP; the option is still shown and kept.
    if (IsWindowsMajor5())
        ::EnableWindow(GetDlgItem(IDC_QV_OPT_RESTORE_SNAP), FALSE);
}

void CQVOptionWindowPage::Load(const CQVOptionSet& options)
{
    const int window = options.windowFlag;
    // The counts 4 and 3 match the choices Prepare fills in, and the positions 28 and 24 come
    // again in Store; a new choice needs its count raised here too.
    ShowChoiceField(IDC_QV_OPT_STARTUP, window, 28, 4);
    ShowChoiceField(IDC_QV_OPT_IME, window, 24, 3);
    ShowBit(IDC_QV_OPT_RESTORE_PLACE, window, kRestorePlace);
    ShowBit(IDC_QV_OPT_RESTORE_SNAP, window, kRestoreAfterSnap);
    ShowBit(IDC_QV_OPT_MULTIPLE, window, kMultiple);
    ShowBit(IDC_QV_OPT_PARAM_STOPS, options.generalFlag, kParameterStopsStartup);
    Check(IDC_QV_OPT_UPDATE_CHECK, options.updateCheck == kUpdateOn);
    ShowBit(IDC_QV_OPT_TRAY_EXIT, window, kTrayOnExit);
    ShowBit(IDC_QV_OPT_TRAY_MIN, window, kTrayOnMinimize);
    ShowBit(IDC_QV_OPT_ASK_UNTITLED, window, kAskUntitled);
    ShowBit(IDC_QV_OPT_RECORD_OPEN, window, kRecordOpenFiles);
}

int CQVOptionWindowPage::Store(CQVOptionSet& options)
{
    int& window = options.windowFlag;
    ReadChoiceField(IDC_QV_OPT_STARTUP, window, 28);
    ReadChoiceField(IDC_QV_OPT_IME, window, 24);
    ReadBit(IDC_QV_OPT_RESTORE_PLACE, window, kRestorePlace);
    ReadBit(IDC_QV_OPT_RESTORE_SNAP, window, kRestoreAfterSnap);
    ReadBit(IDC_QV_OPT_MULTIPLE, window, kMultiple);
    ReadBit(IDC_QV_OPT_PARAM_STOPS, options.generalFlag, kParameterStopsStartup);
    // "Not asked yet" stays so until the user answers here: the frame asks at its first check.
    if (IsChecked(IDC_QV_OPT_UPDATE_CHECK))
        options.updateCheck = kUpdateOn;
    else if (options.updateCheck == kUpdateOn)
        options.updateCheck = kUpdateOff;
    ReadBit(IDC_QV_OPT_TRAY_EXIT, window, kTrayOnExit);
    ReadBit(IDC_QV_OPT_TRAY_MIN, window, kTrayOnMinimize);
    ReadBit(IDC_QV_OPT_ASK_UNTITLED, window, kAskUntitled);
    ReadBit(IDC_QV_OPT_RECORD_OPEN, window, kRecordOpenFiles);
    return 0;
}
