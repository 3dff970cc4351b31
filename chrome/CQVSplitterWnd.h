// CQVSplitterWnd: the client window of a child frame: it holds the editor views of the child's
// document (up to two by two pane slots; this build makes the first pane only) and lays them out,
// answers the preview and scroll-sync command states and passes the area's relayout on.
#pragma once
#include <windows.h>
#include <memory>
#include "base/CUpdateCmdUI.h"
#include "platform/WindowImpl.h"

class CQVDocument;
class CQVDocumentArea;
class CQVEditorDocView;
class IQVViewFrame;

// UI thread of its child frame only.
class CQVSplitterWnd : public WindowImpl<CQVSplitterWnd> {
public:
    static constexpr int kRows = 2;
    static constexpr int kColumns = 2;
    // Scroll-sync flag bits.
    enum : uint32_t { QV_SYNC_HORIZONTAL = 0x1, QV_SYNC_VERTICAL = 0x2 };

    VM_DECLARE_WND_CLASS_EX(L"VemoSplitter", CS_DBLCLKS, 0)

    CQVSplitterWnd();
    ~CQVSplitterWnd() override;

    VM_BEGIN_MSG_MAP(CQVSplitterWnd)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_QV_SPLIT_UPDATE, OnSplitUpdate)
    VM_END_MSG_MAP()

    // Before the window is made: the document and the frame the views report to (not owned).
    void SetDocument(CQVDocument* document) { m_pDocument = document; }
    CQVDocument* GetDocument() const { return m_pDocument; }
    void SetFrame(IQVViewFrame* frame) { m_pFrame = frame; }
    // Makes the first pane's view over the area (not owned); null when the window failed.
    CQVEditorDocView* CreateFirstPane(CQVDocumentArea* area);
    // The view of a pane slot (row, column); null for an empty slot.
    CQVEditorDocView* GetPane(int row, int column) const;
    // Destroys every pane window (the child is closing).
    void DestroyPanes();
    // Places the pane views inside the splitter's client rectangle.
    void UpdateLayout();
    uint32_t GetScrollSyncFlags() const { return m_syncFlags; }
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);
    // The preview states: no pane shows a preview in this build.
    void OnUpdateWebPreview(CCmdUI* ui);
    void OnUpdateWebPreviewPosition(UINT id, CCmdUI* ui);

protected:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSplitUpdate(UINT, WPARAM, LPARAM, BOOL&);

    CQVDocument* m_pDocument = nullptr;
    IQVViewFrame* m_pFrame = nullptr;
    CQVDocumentArea* m_pArea = nullptr;
    std::unique_ptr<CQVEditorDocView> m_panes[kRows][kColumns];
    uint32_t m_syncFlags = 0;
};
