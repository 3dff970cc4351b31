// The common file dialog: result buffers split into paths, and a save dialog driven through
// its hook.
#include <gtest/gtest.h>
#include "platform/FileDialog.h"
#include <dlgs.h>

namespace {
TEST(FileDialogTest, SplitFileListReadsOnePathOrAFolderWithNames)
{
    const struct {
        std::wstring buffer;  // as the dialog leaves it, terminators included
        std::vector<std::wstring> names;
    } cases[] = {
        {std::wstring(L"C:\\a\\b.txt\0", 11), {L"C:\\a\\b.txt"}},
        {std::wstring(L"C:\\a\\b.txt\0\0", 12), {L"C:\\a\\b.txt"}},
        {std::wstring(L"C:\\a\0b.txt\0c.txt\0\0", 19), {L"C:\\a\\b.txt", L"C:\\a\\c.txt"}},
        {std::wstring(L"C:\\\0b.txt\0c\0\0", 13), {L"C:\\b.txt", L"C:\\c"}},
        {std::wstring(L"\0", 1), {}},
        // a name that runs to the end of the buffer without its 0 is not taken
        {std::wstring(L"C:\\a\0b.txt\0cut", 14), {L"C:\\a\\b.txt"}},
        {std::wstring(L"C:\\no-terminator", 16), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialog::SplitFileList(c.buffer.data(), c.buffer.size()), c.names)
            << std::string(c.buffer.begin(), c.buffer.end());
    EXPECT_TRUE(FileDialog::SplitFileList(L"x", 0).empty());
}

class AutoSaveDialog : public FileDialog {
public:
    AutoSaveDialog() : FileDialog(false, L"txt", nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                                  L"テキスト (*.txt)|*.txt|全て|*.*") {}
    bool fileOkSeen = false;
    bool initSeen = false;
    bool initDoneSeen = false;
    VM_BEGIN_MSG_MAP(AutoSaveDialog)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInit)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_NOTIFY_CODE_HANDLER(CDN_INITDONE, OnInitDone)
        VM_NOTIFY_CODE_HANDLER(CDN_FILEOK, OnFileOk)
    VM_END_MSG_MAP()
    LRESULT OnInit(UINT, WPARAM, LPARAM, BOOL&)
    {
        initSeen = true;
        SetTimer(1, 60000);  // a stuck dialog cancels itself
        return TRUE;
    }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&)
    {
        ::PostMessageW(GetFileDialogWindow(), WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    LRESULT OnInitDone(int, NMHDR*, BOOL&)
    {
        initDoneSeen = true;
        // The Explorer-style dialog keeps the file name in combo box cmb13.
        ::SendMessageW(GetFileDialogWindow(), CDM_SETCONTROLTEXT, cmb13, (LPARAM)L"name");
        ::PostMessageW(GetFileDialogWindow(), WM_COMMAND, IDOK, 0);
        return 0;
    }
    LRESULT OnFileOk(int, NMHDR*, BOOL&)
    {
        fileOkSeen = true;
        return 0;  // accept
    }
};

TEST(FileDialogTest, HookRoutesTheDialogMessagesThroughTheMap)
{
    wchar_t temp[MAX_PATH];
    ASSERT_TRUE(GetTempPathW(MAX_PATH, temp));
    AutoSaveDialog dlg;
    dlg.SetInitialFolder(temp);
    ASSERT_EQ(dlg.DoModal(nullptr), IDOK) << dlg.GetError();
    EXPECT_TRUE(dlg.initSeen);
    EXPECT_TRUE(dlg.initDoneSeen);
    EXPECT_TRUE(dlg.fileOkSeen);
    std::wstring name = dlg.GetFileName();
    ASSERT_GE(name.size(), 9u);
    EXPECT_EQ(name.substr(name.size() - 9), L"\\name.txt");
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}
}  // namespace
