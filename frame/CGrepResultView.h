// CGrepResultView: a search-result view as the frame's panes keep it: the editor view of the
// result, created inside its pane host, with the frame as the owner it asks to open results.
#pragma once
#include <memory>
#include "frame/CQVResultView.h"
#include "view/CQVEditorGrepView.h"

class CMainFrameGrep;

// UI thread of the frame only.
class CGrepResultView : public CQVResultView, public IQVGrepViewOwner {
public:
    explicit CGrepResultView(CMainFrameGrep* frame);
    ~CGrepResultView() override;

    HWND CreateResultWindow(HWND host, const std::wstring& title) override;
    HWND GetResultWindow() const override { return m_view.m_hWnd; }
    CQVEditorGrepView& GetView() { return m_view; }

    void OpenGrepResult(QV_OPEN_FILE_REQUEST& request) override;
    void ActivateNextGrepView(bool forward) override;
    void RunGrepViewCommand(CQVEditorGrepView* view, UINT command) override;
    UINT TrackGrepMenu(HMENU menu, UINT flags, int x, int y) override;

private:
    CMainFrameGrep* m_pFrame;
    CQVEditorGrepView m_view;
};
