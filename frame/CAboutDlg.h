// CAboutDlg: the modal about box of the Help menu: name with platform, version with build tags,
// and the maker's name and logo that open the maker's web page.
#pragma once
#include <string>
#include "platform/DialogImpl.h"
#include "resources/AboutIds.h"

// The texts of the about box's name, version and build-tag lines, from the version block's parts.
struct AboutTexts {
    std::wstring name;       // the template's name followed by "(x64)"
    std::wstring version;    // "ver 3.1.0a", with " " and the private build when there is one
    std::wstring buildTag;   // the special build
    bool showBuildTag;       // false only for the ordinary special build "test0"
};
AboutTexts MakeAboutTexts(const std::wstring& templateName, const std::wstring& version,
                          const std::wstring& privateBuild, const std::wstring& specialBuild);

// UI thread of its owner only.
class CAboutDlg : public DialogImpl<CAboutDlg> {
public:
    enum { IDD = IDD_ABOUTBOX };

    // `versionFile` empty means this program's own version block.
    explicit CAboutDlg(const std::wstring& versionFile = std::wstring()) : m_versionFile(versionFile) {}

    VM_BEGIN_MSG_MAP(CAboutDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        VM_COMMAND_ID_HANDLER(IDC_ABOUT_MAKER_NAME, OnMaker)
        VM_COMMAND_ID_HANDLER(IDC_ABOUT_MAKER_LOGO, OnMaker)
    VM_END_MSG_MAP()

    // Closes the box first, so the browser does not open behind a modal box, then opens the page.
    void OpenMakerPage();

    static const wchar_t* const kMakerPage;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);
    LRESULT OnMaker(WORD, WORD, HWND, BOOL&);

    std::wstring m_versionFile;
    HCURSOR m_hHandCursor = nullptr;
};
