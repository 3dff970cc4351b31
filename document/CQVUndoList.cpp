// CQVUndoList: history walking and the save-distance numbering.
#include "document/CQVUndoList.h"

#include <new>

#include "document/CQVCmdBlock.h"
#include "text/LineBlock.h"

CQVUndoList::CQVUndoList() : m_current(&m_sentinel)
{
    Clear();
}

CQVUndoList::~CQVUndoList()
{
    DeleteAfter(&m_sentinel);
}

void CQVUndoList::DeleteAfter(Node* node)
{
    Node* p = node->next;
    node->next = nullptr;
    // Steps that hold whole blocks of loaded lines (the text before a reload) give them back at once.
    CarvedPieceRelease release;
    while (p) {
        Node* next = p->next;
        delete p;
        --m_count;
        p = next;
    }
}

void CQVUndoList::Add(std::unique_ptr<CQVCmdBase> command)
{
    DeleteAfter(m_current);
    Node* node = new Node;
    node->prev = m_current;
    node->command = std::move(command);
    node->serial = ++m_lastSerial;
    m_current->next = node;
    SetCurrent(node);
    ++m_count;
}

void CQVUndoList::MarkSaved()
{
    for (Node* p = &m_sentinel; p; p = p->next)
        p->saved = 0;
    m_current->saved = 1;
    int n = -1;
    for (Node* p = m_current; p; p = p->prev) {
        if (p->command)
            p->command->SetSaveDistance(n--);
    }
    n = 1;
    for (Node* p = m_current->next; p; p = p->next) {
        if (p->command)
            p->command->SetSaveDistance(n++);
    }
}

void CQVUndoList::ClearSavedMark()
{
    for (Node* p = &m_sentinel; p; p = p->next)
        p->saved = 0;
}

void CQVUndoList::Clear()
{
    DeleteAfter(&m_sentinel);
    m_count = 0;
    m_sentinel.prev = nullptr;
    m_sentinel.command.reset();
    // The emptied history stands for a new text (a reload): it gets a number of its own.
    m_sentinel.serial = ++m_lastSerial;
    SetCurrent(&m_sentinel);
    MarkSaved();
}

// Never throws: it runs as a script's request ends, where an exception has nowhere to go.
void CQVUndoList::JoinSince(const Node* mark)
{
    int32_t joined = 0;
    Node* base = m_current;
    for (; base && base != mark; base = base->prev)
        ++joined;
    if (!base || joined < 2)
        return;
    // Everything the group needs is allocated before any command leaves its node: memory that
    // runs out leaves the changes as separate steps, none lost.
    std::unique_ptr<CQVCmdBlock> group;
    std::unique_ptr<Node> node;
    try {
        group = std::make_unique<CQVCmdBlock>();
        group->Reserve(static_cast<size_t>(joined));
        node = std::make_unique<Node>();
    } catch (const std::bad_alloc&) {
        return;
    }
    // The newest inverse first: the group undoes the changes in the reverse of their order.
    for (Node* p = m_current; p != base; p = p->prev)
        group->Add(std::move(p->command));
    const uint64_t serial = m_current->serial;
    const int32_t saved = m_current->saved;
    DeleteAfter(base);
    node->prev = base;
    node->command = std::move(group);
    node->serial = serial;
    node->saved = saved;
    base->next = node.release();
    ++m_count;
    SetCurrent(base->next);
}

bool CQVUndoList::PrependToCurrent(std::unique_ptr<CQVCmdBase> command)
{
    if (!m_current->prev || !m_current->command || !command)
        return false;
    try {
        auto group = std::make_unique<CQVCmdBlock>();
        group->Reserve(2);
        group->Add(std::move(command));
        group->Add(std::move(m_current->command));
        m_current->command = std::move(group);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CQVUndoList::Undo(CQVDocument* document)
{
    if (!m_current->prev || !m_current->command)
        return false;
    // The node keeps its command until the run succeeded, so a throwing command leaves the history intact.
    std::unique_ptr<CQVCmdBase> inverse = m_current->command->Execute(document, true);
    m_current->command = std::move(inverse);
    SetCurrent(m_current->prev);
    return true;
}

bool CQVUndoList::Redo(CQVDocument* document)
{
    if (!m_current->next)
        return false;
    Node* next = m_current->next;
    if (next->command) {
        std::unique_ptr<CQVCmdBase> inverse = next->command->Execute(document, true);
        next->command = std::move(inverse);
    }
    SetCurrent(next);
    return true;
}

void CQVUndoList::SetCurrent(Node* node)
{
    m_current = node;
    m_currentSerial.store(node->serial);
}
