// A main frame of nothing for the script objects: no window, no documents, every service
// answering "none"; tests override what they look at.
#pragma once
#include "automation/IQVScriptFrame.h"

// Implements the frame interface so that script objects can run with no main window behind them.
// Lookups answer null or an empty list, and requests to open or create something answer false.
// SetStatusMessage, StartFolderSearch and ShowScriptMessage instead record what they were given in
// public members, which a test reads after the call. The status text and the find condition also
// go back out through their getters, so a test can set them beforehand. Nothing resets the
// records; they last as long as the object.
class FakeScriptFrame : public IQVScriptFrame {
public:
    // Texts in the order they were shown; the caption and the flags are not kept.
    std::vector<std::wstring> messages;
    CQVFindCondition lastSearch;
    std::wstring lastReplacement;
    int searches = 0;

    HWND GetScriptFrameWindow() override { return nullptr; }
    HWND GetScriptActiveChild() override { return nullptr; }
    CQVDocument* GetScriptChildDocument(HWND) override { return nullptr; }
    CQVEditorView* GetScriptChildView(HWND) override { return nullptr; }
    std::vector<CQVDocument*> GetOpenDocuments() const override { return {}; }
    HWND FindChildByDocument(const CQVDocument*) const override { return nullptr; }
    CQVCursor* GetDocumentCursor(const CQVDocument*) const override { return nullptr; }
    void ActivateDocument(const CQVDocument*) override {}
    void CloseDocument(const CQVDocument*) override {}
    bool NewWindow(HWND) override { return false; }
    bool NewDocument() override { return false; }
    bool OpenFile(const std::wstring&) override { return false; }
    void SaveAllDocuments() override {}
    void CloseAllTabs() override {}
    LRESULT CloseActiveChild() override { return 0; }
    std::wstring GetStatusMessage() override { return status; }
    void SetStatusMessage(const std::wstring& text) override
    {
        status = text;
        // Counts repeated settings of the same text too, which the text alone could not show.
        ++statusCalls;
    }
    CQVFindCondition GetFindCondition() override { return condition; }
    // A fixed, non-empty answer, so a test can recognise that a value came through this call.
    std::wstring GetRecentFileTypes() override { return L"*.recent"; }
    std::wstring GetActiveViewFindText() override { return std::wstring(); }
    HRESULT StartFolderSearch(const CQVFindCondition& c, const std::wstring* replacement) override
    {
        ++searches;
        lastSearch = c;
        // Keeps a plain search apart from a replacement by nothing: a null pointer is stored as
        // "(none)", a pointer to an empty string as "".
        lastReplacement = replacement ? *replacement : L"(none)";
        return S_OK;
    }
    UINT TrackPopupMenu(HMENU, UINT, int, int) override { return 0; }
    LRESULT OnOpenRequest(QV_OPEN_FILE_REQUEST&) override { return 0; }
    int ShowScriptMessage(const std::wstring& text, const std::wstring&, UINT) override
    {
        messages.push_back(text);
        // Answers at once as if OK had been pressed, so a script that shows a message does not
        // wait for a user.
        return IDOK;
    }
    bool PromptScriptText(const std::wstring&, const std::wstring&, std::wstring&) override { return false; }

    std::wstring status;
    int statusCalls = 0;
    CQVFindCondition condition;
};
