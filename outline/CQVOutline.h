// CQVOutline: a document's outline: the item tree, kept current by builds in the background and
// by incremental updates as the user types, and the listeners that show it.
//
// Threads.
// - The document's UI thread (the thread that edits its text) calls OnTextChanged, CancelBuild,
//   ScheduleBuild, UpdateSettings, SetType, NotifyRebuild and the queries; the incremental
//   updates run there, inside the document's change notice.
// - Build runs on the thread that calls it: the document's worker (the debounce timer, the pass
//   at a load's end) or a UI thread. A build copies the lines in short holds of the document
//   lock (QVOutlineSnapshot, which checks that every hold sees one text), analyses the copy
//   holding no lock, and takes m_lock only to put its tree in place. Builds may overlap: the
//   one that started last wins, and a build whose text or settings changed meanwhile is thrown
//   away, never told as a success.
// - m_lock guards the item tree and every state field below it. It is held briefly (never
//   while a listener is called or an analysis runs); a reader on another thread that walks the
//   tree holds it (GetLock), and item pointers are valid only while it is held. Lock order:
//   m_lock, then the document lock.
// - m_generation counts what makes a running build's result useless (an edit, a cancel, new
//   settings); a build reads it once per line and stops when it moved.
// - Listeners are added, removed and called as ListenerList does: a call runs outside every
//   lock, and RemoveEventer waits for a call in progress on another thread to return.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "base/GapBuffer.h"
#include "base/ListenerList.h"
#include "document/IQVDocumentOutline.h"
#include "outline/CQVOutlineEventer.h"
#include "outline/CQVOutlineItem.h"
#include "outline/QVOutlineAnalysis.h"

class CQVDocument;
class CQVTagsItem;

class CQVOutline : public IQVDocumentOutline {
public:
    static constexpr DWORD kDebounceMs = 500;

    // Settings from the document's format. A build follows debounceMs after the last edit that
    // the items could not follow (and after creation).
    explicit CQVOutline(CQVDocument* document, DWORD debounceMs = kDebounceMs);
    // The document deletes its outline after its worker has ended; the timer leaves the worker
    // before it is closed all the same.
    ~CQVOutline() override;
    CQVOutline(const CQVOutline&) = delete;
    CQVOutline& operator=(const CQVOutline&) = delete;

    // The factory documents use (SetOutlineFactory).
    static IQVDocumentOutline* Create(CQVDocument* document);

    // ---- What the document calls ----
    // kind 1 (a refresh: the listeners hear REBUILT) or 2 (the debounce timer: nothing is done
    // unless a rebuild is still wanted; the listeners hear UPDATED).
    void Build(int kind) override;
    // A large edit begins: a running build stops, and none starts until ScheduleBuild. Returns
    // at once: a build never reads text that a change is making (see the threads above).
    void CancelBuild() override;
    // A rebuild after the pause; a rebuild already waiting keeps its time unless a build runs,
    // which then stops, and the rebuild comes after it.
    void ScheduleBuild() override;
    // Copies the format's outline settings (and sort, grouping, comments, type and sync level
    // from its flag); the tree is rebuilt after the pause unless a build comes first. notify:
    // the listeners hear CLEARED.
    void UpdateSettings(bool notify) override;
    void NotifyRebuild() override;
    HANDLE GetTimerHandle() const override { return m_timer; }
    void OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                       int32_t spill, uint8_t follow, uint8_t flag2) override;

    // ---- Listeners ----
    // Appends the listener unless it is listed already.
    void AddEventer(CQVOutlineEventer* eventer);
    // Removes it; waits while another thread is calling it.
    void RemoveEventer(CQVOutlineEventer* eventer);

    // ---- The tree (hold GetLock while item pointers are used) ----
    CRITICAL_SECTION* GetLock() { return &m_lock; }
    CQVOutlineItem* GetRoot() { return &m_root; }
    // The path of the deepest item at or before the line: empty when the line lies before every
    // top-level item.
    QVOutlinePath FindItemPath(int32_t line);
    // The item at the path; the root for an empty path; null when an index is out of range.
    CQVOutlineItem* GetItemFromPath(QVOutlinePath path);
    // The line of the last item the path reaches; 0 for an empty path; an index out of range
    // stops the walk.
    int32_t LineFromPath(QVOutlinePath path);
    // Whether the tree waits for a rebuild (an edit it could not follow, new settings).
    bool IsRebuildPending();

    // ---- Captions, classes and tags ----
    // The caption of a line of count units: with the captions flag, the display form of the first
    // rule that matches it, expanded (an empty expansion keeps the line); leading spaces, then
    // leading tabs, removed.
    std::wstring GetCaption(const wchar_t* text, int32_t count);
    // The class name a line of a member definition names ("type Class::member"), or empty.
    static std::wstring GetScopeClassName(const wchar_t* text, int32_t count);
    // Appends a tag item of kind "Outline" for every item whose line holds the word (or
    // "scope::word") as a whole word, walking into the children of such items only; the caller
    // owns the items appended. Returns how many were appended. wordLength is not used: the word
    // ends at its terminator.
    int32_t FindTags(const wchar_t* word, int32_t wordLength, const wchar_t* scope, int32_t scopeLength,
                     GapBuffer<CQVTagsItem*>& list);

    // ---- Settings the panes read and set ----
    int32_t GetType();
    // Sets the analysis type and tells the listeners CLEARED; the caller builds.
    void SetType(int32_t type);
    bool GetSort();
    void SetSort(bool sort);
    bool GetGroupByClass();
    void SetGroupByClass(bool group);
    bool GetSkipComments();
    int32_t GetSyncLevel();
    std::wstring GetFilter();
    void SetFilter(const std::wstring& filter);

private:
    // What a build works with, taken under m_lock when it starts.
    struct Job {
        int kind;
        uint32_t generation;
        uint64_t sequence;
        int32_t type;
        bool skipComments;
        std::shared_ptr<const QV_OUTLINE_SETTINGS> settings;
    };
    enum class Outcome { Built, Failed, Stopped };
    enum : int32_t { QV_OUTLINE_ON = 0, QV_OUTLINE_OFF = 1, QV_OUTLINE_LIMITED = 2 };
    // Fills root without any lock of the outline's; *serial is the text serial it belongs to.
    Outcome Analyse(const Job& job, CQVOutlineItem& root, uint32_t* serial, int32_t* off);
    // Under m_lock. A rebuild is wanted: waits for the pause unless one waits already.
    void ScheduleLocked();
    // Under m_lock. An edit came while a rebuild waits or runs: the pause starts again.
    void RestartLocked();
    // Under m_lock. Arms the timer for one pause (then every pause until the worker cancels it).
    void ArmTimer();
    void ApplySettings(std::shared_ptr<const QV_OUTLINE_SETTINGS> settings);
    void Notify(const QV_OUTLINE_EVENT& event);

    CQVDocument* m_document;
    const DWORD m_debounceMs;
    HANDLE m_timer = nullptr;
    CRITICAL_SECTION m_lock;
    std::atomic<uint32_t> m_generation{0};
    CQVOutlineItem m_root{-1, 0};
    bool m_stale = true;     // the tree does not follow the text or the settings: a rebuild is wanted
    bool m_held = false;     // a large edit runs: no rebuild until ScheduleBuild
    bool m_armed = false;    // the timer is armed
    bool m_failed = false;   // the last build failed (a rule that does not compile, an unknown type)
    int32_t m_off = QV_OUTLINE_ON;
    bool m_owedRebuilt = false;  // a kind 1 build was thrown away: the next one tells REBUILT
    int32_t m_running = 0;       // builds under way
    uint64_t m_started = 0;      // sequence number of the latest build to start
    uint64_t m_placed = 0;       // sequence number of the build whose tree stands
    std::shared_ptr<const QV_OUTLINE_SETTINGS> m_settings;
    int32_t m_type = QV_OUTLINE_TYPE_NORMAL;
    bool m_sort = false;
    bool m_groupByClass = false;
    bool m_skipComments = false;
    int32_t m_syncLevel = 3;
    std::wstring m_filter;

    ListenerList<CQVOutlineEventer> m_eventers;
};
