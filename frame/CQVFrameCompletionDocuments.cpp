// Open documents for completion, reached through the threads of their frames.
#include "frame/CQVFrameCompletionDocuments.h"

#include <atomic>

#include "automation/CQVInputSupportHistDic.h"
#include "automation/CQVInputSupportWnd.h"
#include "base/ProgramMessages.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "platform/PostedCall.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"

namespace {

// The frame's open documents, each once, in child order; on the frame's thread.
std::vector<CQVDocument*> FrameDocuments(HWND frameWindow)
{
    std::vector<CQVDocument*> documents;
    CMainFrame* frame = FindMainFrame(frameWindow);
    for (HWND w : frame ? frame->MDIChildren() : std::vector<HWND>()) {
        const CChildFrame* child = GetChildFrameOf(w);
        CQVDocument* document = child ? child->GetDocument() : nullptr;
        if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
            documents.push_back(document);
    }
    return documents;
}

}  // namespace

CQVFrameCompletionDocuments& CQVFrameCompletionDocuments::GetInstance()
{
    static CQVFrameCompletionDocuments instance;
    return instance;
}

void CQVFrameCompletionDocuments::ListDocuments(const void* format, const void* exclude,
                                                std::vector<QV_COMPLETION_DOCUMENT>& out,
                                                const std::function<bool()>& stopped)
{
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (!entry.window || stopped())
            continue;
        const HWND window = entry.window;
        std::vector<QV_COMPLETION_DOCUMENT> found;
        platform::CallOnWindowThread(
            window, WM_QV_POSTED_CALL,
            [&] {
                for (CQVDocument* document : FrameDocuments(window)) {
                    if (document != exclude && document->GetFormat() == format) {
                        QV_COMPLETION_DOCUMENT listed{window, document, document->GetDocumentId(),
                                                      document->GetPathName()};
                        listed.textSerial = document->GetTextSerial();
                        listed.lineCount = document->GetLineCount();
                        listed.wordFlag = document->GetFormat()->GetDocumentSettings()->InputSupportFlag;
                        listed.settled = !document->IsLoadRunning();
                        found.push_back(std::move(listed));
                    }
                }
            },
            stopped);
        for (QV_COMPLETION_DOCUMENT& document : found) {
            const bool queued = std::any_of(out.begin(), out.end(), [&](const QV_COMPLETION_DOCUMENT& d) {
                return d.identity == document.identity;
            });
            if (!queued)
                out.push_back(std::move(document));
        }
    }
}

bool CQVFrameCompletionDocuments::PickupWords(const QV_COMPLETION_DOCUMENT& document, int32_t skipLine,
                                              CQVKeywordTable& table, const std::function<bool()>& stopped)
{
    bool picked = false;
    const HWND window = document.frame;
    const bool ran = window && platform::CallOnWindowThread(
                                   window, WM_QV_POSTED_CALL,
                                   [&] {
                                       // Only a document the frame still shows is read: the address alone
                                       // may by now name another one or none.
                                       for (CQVDocument* open : FrameDocuments(window)) {
                                           if (open == document.identity && open->GetDocumentId() == document.id) {
                                               open->PickupWord(&table, skipLine);
                                               picked = true;
                                               break;
                                           }
                                       }
                                   },
                                   stopped);
    return ran && picked;
}

void FileClosedDocumentWords(CQVDocument* document)
{
    if (!document)
        return;
    // Words kept of it for other windows' completion go with it.
    CQVInputSupportWnd::ForgetDocumentWords(document->GetDocumentId());
    if (document->GetPathName().empty())
        return;
    auto* format = dynamic_cast<CQVFormat*>(document->GetFormat());
    // The numbering is taken first: a store name taken under it is checked against it later, and
    // follows its format through later renumberings when no renumbering was under way meanwhile.
    CQVInputSupportHistDic* history = CQVInputSupportHistDic::GetInstance();
    const CQVFormatManager* formats = CQVFormatManager::GetInstance();
    const uint64_t stamp = formats->GetRenumberStamp();
    QV_CLOSED_DOCUMENT closed;
    closed.numbering = history->GetNumbering();
    closed.store = CompletionStoreName(format);
    std::atomic_thread_fence(std::memory_order_acquire);
    closed.settled = stamp % 2 == 0 && formats->GetRenumberStamp() == stamp;
    // As saved: a file-type dialog of another window may hold settings it has not confirmed.
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> settings = format->GetDocumentSettings();
    if (closed.store.empty() || !settings || !(settings->InputSupportFlag & QV_COMPLETION_HISTORY))
        return;
    closed.path = document->GetPathName();
    closed.flag = settings->InputSupportFlag;
    closed.limit = settings->HistoryCount;
    // The text is copied here and its words are picked on the history's worker: a large
    // document would hold up the closing frame.
    if (closed.limit <= 0 || !document->CopyLinesForWords(closed.lines))
        return;
    history->QueueClosedDocument(std::move(closed));
}
