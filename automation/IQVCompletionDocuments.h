// IQVCompletionDocuments: how the completion builder reaches the words of open documents. A
// document belongs to the UI thread of its main frame, which may close and delete it at any time;
// so the builder never touches one itself: it names a document by its frame's window and its
// address (compared, never followed) and has the frame's own thread pick up the words.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQVKeywordTable;

struct QV_COMPLETION_DOCUMENT {
    HWND frame = nullptr;              // the main frame that shows it
    const void* identity = nullptr;    // the document's address: compared only
    uint64_t id = 0;                   // the document's own number, never reused in the process
    std::wstring path;
    // What its words depend on, as ListDocuments found it: its text's change serial, its line
    // count and its format's word flag. Words picked while it still loads are not kept.
    uint32_t textSerial = 0;
    int32_t lineCount = 0;
    uint32_t wordFlag = 0;
    bool settled = false;

    // Words picked from one may stand for the other: the same document, not changed since.
    bool SameWordsAs(const QV_COMPLETION_DOCUMENT& other) const
    {
        return settled && other.settled && id != 0 && id == other.id && path == other.path &&
               textSerial == other.textSerial && lineCount == other.lineCount && wordFlag == other.wordFlag;
    }
};

// Called on the builder's thread. stopped is asked while a frame's thread is waited for; when it
// answers true the call gives up and reports nothing.
class IQVCompletionDocuments {
public:
    // The documents of every open main frame whose format is `format` (compared by address),
    // except `exclude`, in frame order and then child order, with their state read on their
    // frames' threads.
    virtual void ListDocuments(const void* format, const void* exclude, std::vector<QV_COMPLETION_DOCUMENT>& out,
                               const std::function<bool()>& stopped) = 0;
    // Fills the table with the document's words (skipping skipLine; -1 skips none) on its frame's
    // thread. False when the frame or the document is gone, or the wait was given up.
    virtual bool PickupWords(const QV_COMPLETION_DOCUMENT& document, int32_t skipLine, CQVKeywordTable& table,
                             const std::function<bool()>& stopped) = 0;

protected:
    ~IQVCompletionDocuments() = default;
};
