// CQVUndoList: a document's history of inverse commands, its current position and saved mark.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include "document/CQVCmdBase.h"

class CQVUndoList {
public:
    struct Node {
        Node* prev = nullptr;
        Node* next = nullptr;
        std::unique_ptr<CQVCmdBase> command;  // the inverse that undoes (or redoes) this step
        int32_t saved = 0;                    // 1 on the node that matches the text last saved
        uint64_t serial = 0;                  // this text state's edit serial, never given twice
    };

    CQVUndoList();
    virtual ~CQVUndoList();
    CQVUndoList(const CQVUndoList&) = delete;
    CQVUndoList& operator=(const CQVUndoList&) = delete;

    // Drops the redo tail (with its commands) and appends the command as the new current node.
    void Add(std::unique_ptr<CQVCmdBase> command);
    // Puts the saved mark on the current node and tells every command its save distance.
    void MarkSaved();
    // No node matches the file any more (it was changed elsewhere): no undo or redo clears the
    // modified flag until the next save.
    void ClearSavedMark();
    // Back to the sentinel alone, which then carries the saved mark.
    void Clear();
    // The changes added after the node (the current node or one before it) become one step, so
    // that one undo takes back everything one request did. Nothing when fewer than two were
    // added or the node is no longer in the history; the node is compared, never read.
    void JoinSince(const Node* mark);

    // Makes command part of the current step, run first when the step is undone: a change that
    // came of the step's text later (a save giving an emptied line the pair of line ends that
    // keeps it apart) is taken back with it, and made again by a redo. False, with the command
    // dropped, at the start of the history or without memory.
    bool PrependToCurrent(std::unique_ptr<CQVCmdBase> command);

    // Runs the current node's command and steps back. False when there is nothing to undo.
    bool Undo(CQVDocument* document);
    // Steps forward and runs that node's command. False when there is nothing to redo.
    bool Redo(CQVDocument* document);

    bool CanUndo() const { return m_current->prev != nullptr; }
    bool CanRedo() const { return m_current->next != nullptr; }
    bool IsCurrentSaved() const { return m_current->saved != 0; }
    int32_t GetCount() const { return m_count; }
    const CQVCmdBase* GetCurrentCommand() const { return m_current->command.get(); }
    // The edit serial of the text as it stands: every change gets a number never used before
    // (an undo goes back to the number of the text it restores). Safe to read on any thread.
    uint64_t GetCurrentSerial() const { return m_currentSerial.load(); }
    const Node* GetCurrentNode() const { return m_current; }
    const Node* GetSentinel() const { return &m_sentinel; }

private:
    void DeleteAfter(Node* node);
    void SetCurrent(Node* node);

    Node* m_current;    // the node whose command undoes the newest applied change; the sentinel when none
    Node m_sentinel;    // stands before the first change; its prev is always null
    int32_t m_count = 0;  // nodes after the sentinel
    uint64_t m_lastSerial = 0;
    std::atomic<uint64_t> m_currentSerial{0};  // m_current's serial, for the auto-save check on the worker
};
