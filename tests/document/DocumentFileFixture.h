// Test helpers for opening and saving documents: a document host that records questions and
// answers them from a script, a listener that records load notices, and load helpers.
#pragma once
#include <windows.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "tests/support/ScratchFolder.h"

class FakeDocumentHost : public IQVDocumentHost {
public:
    uint32_t fileFlag = 0;
    std::wstring backupFolder;
    std::wstring settingsFolder;  // with trailing backslash
    std::wstring helperPath;
    int accessDenied = 0;          // what IsWriteAccessDenied answers
    std::deque<int> answers;       // ShowMessage answers in order; IDOK once they run out
    std::vector<std::wstring> messages;
    std::function<void()> onMessage;  // runs before a message is answered
    int reloadAnswer = IDNO;
    bool rememberReload = false;
    int reloadQuestions = 0;
    std::function<void()> duringReloadQuestion;  // runs while the reload question is open
    std::vector<int> queries;
    std::vector<QV_FILE_TYPE_ENTRY> fileTypes;

    int ShowMessage(const std::wstring& text, const std::wstring&, UINT) override
    {
        messages.push_back(text);
        if (onMessage)
            onMessage();
        if (answers.empty())
            return IDOK;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    int AskReload(CQVDocument*, bool* remember) override
    {
        ++reloadQuestions;
        if (duringReloadQuestion)
            duringReloadQuestion();
        *remember = rememberReload;
        return reloadAnswer;
    }
    void SendQuery(int32_t kind, CQVDocument*) override { queries.push_back(kind); }
    uint32_t GetFileFlag() override { return fileFlag; }
    std::wstring GetBackupFolder() override { return backupFolder; }
    std::wstring GetSettingsFolder() override { return settingsFolder; }
    std::wstring GetInternetCacheFolder() override { return L"C:\\Cache\\"; }
    bool IsWriteAccessDenied(const std::wstring&) override { return accessDenied != 0; }
    std::wstring GetHelperPath() override { return helperPath; }
    // "runas" would ask for elevation on Windows (Wine ignores it): the tests need none.
    const wchar_t* GetHelperVerb() override { return nullptr; }
    std::vector<QV_FILE_TYPE_ENTRY> GetFileTypes() override { return fileTypes; }
};

// Installs the host for the scope of a test.
class HostScope {
public:
    explicit HostScope(IQVDocumentHost* host) { SetDocumentHost(host); }
    ~HostScope() { SetDocumentHost(nullptr); }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
};

struct LoadNotice {
    int32_t kind;
    int32_t lines;   // what the document answered for its line count when the notice came
    int32_t placed;  // the open info's placed field, -1 without open info
};

class LoadRecorder : public CQVDocumentEventer {
public:
    explicit LoadRecorder(CQVDocument* document) : m_document(document) { document->AddEventer(this); }
    ~LoadRecorder() override { m_document->RemoveEventer(this); }
    std::vector<LoadNotice> notices;
    int saved = 0, cleared = 0, beforeReload = 0;

    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info) override
    {
        notices.push_back({kind, m_document->GetLineCount(), info ? info->placed : -1});
    }
    void OnSaved() override { ++saved; }
    void OnCleared() override { ++cleared; }
    void OnBeforeReload() override { ++beforeReload; }
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> k;
        for (const LoadNotice& n : notices)
            k.push_back(n.kind);
        return k;
    }

private:
    CQVDocument* m_document;
};

// Waits until the worker has finished the load and the outline pass after it.
inline bool WaitIdle(CQVDocument& document, DWORD ms = 20000)
{
    DWORD start = GetTickCount();
    while (document.GetLoadState() != QV_LOAD_IDLE) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(5);
    }
    return true;
}

// Opens and loads on the calling thread; false when the open failed.
inline bool OpenNow(CQVDocument& document, const std::wstring& path, int32_t choice = 0,
                    QV_DOCUMENT_OPEN_INFO info = {})
{
    if (FAILED(document.Open(path, info, choice)))
        return false;
    document.DoOpen();
    return WaitIdle(document);
}

inline std::wstring DocumentText(CQVDocument& document)
{
    std::wstring text;
    int32_t n = document.GetLineCount();
    for (int32_t i = 0; i < n; ++i) {
        text.append(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i)));
        if (i + 1 < n)
            text += GetEolText(document.GetLineEnd(i));
    }
    return text;
}
