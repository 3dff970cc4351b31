// CQVFavoriteItem: the favorites tree of the process: path entries (a file or a folder on disk)
// grouped in named folders under one root, kept in "FavoriteW.dat" of the settings folder and
// read once from the older "Favorite.dat" while the new file does not exist.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ListenerList.h"

enum { QV_FAVORITE_TYPE_PATH = 0, QV_FAVORITE_TYPE_FOLDER = 1 };

// Statuses of Load, LoadLegacy and Save besides 0 and the HRESULTs of a file that could not
// be opened or made.
enum : int32_t {
    // The file is cut short or holds counts or lengths no real tree has: nothing of it is read.
    QV_FAVORITE_DAMAGED = static_cast<int32_t>(0x8007000D),  // HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
    // Save refused to write over a file that could not be read.
    QV_FAVORITE_REFUSED = static_cast<int32_t>(0x80070005),  // E_ACCESSDENIED
};

class CQVFavoriteEventer {
public:
    virtual ~CQVFavoriteEventer() = default;
    // The tree has changed; reread it from the root.
    virtual void OnFavoritesChanged() {}
};

// Threads: one tree for the UI threads of every main frame. Every read or change of any node
// happens while the tree lock is held (CQVFavoriteLock); menus and panes copy what they keep
// past the lock and find nodes again by Id. Save and NotifyChanged take the tree lock
// themselves and are called without it. Listeners are told on the thread that made the change,
// outside every lock (see ListenerList): a pane of another frame reads the tree on its own
// thread meanwhile, or adds or removes itself, and a listener removed is not called afterwards.
class CQVFavoriteItem {
public:
    // The largest file, string and depth the readers take; more marks the file damaged.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr int32_t kMaxStringUnits = 32767;
    static constexpr int kMaxDepth = 64;

    CQVFavoriteItem();
    ~CQVFavoriteItem();
    CQVFavoriteItem(const CQVFavoriteItem&) = delete;
    CQVFavoriteItem& operator=(const CQVFavoriteItem&) = delete;

    // The root of the process, made and loaded from the settings folder on first use.
    static CQVFavoriteItem* GetRoot();
    // Deletes the tree without saving it.
    static void DestroyRoot();
    // The lock every user of the tree holds while it reads or changes nodes.
    static CRITICAL_SECTION* GetTreeLock();

    // Reads FavoriteW.dat / Favorite.dat of folder (ends with a backslash) into this node. 0 when
    // read; the HRESULT of the failed open (nothing read); QV_FAVORITE_DAMAGED (nothing read). A
    // FavoriteW.dat that is there but was not read (damaged, or it could not be opened) is not
    // written over by Save until it is read well.
    int32_t Load(const std::wstring& folder);
    int32_t LoadLegacy(const std::wstring& folder);
    // Both, as the root does at its creation: the older file only when the new one cannot be
    // opened.
    void LoadBoth(const std::wstring& folder);
    // Writes the tree beside FavoriteW.dat and puts it in place (an empty tree deletes the
    // file), then moves "Favorite.dat" aside to "Favorite.dat.bak". 0, or the failure, with
    // the old file as it was and the user told through the ini store's reporter.
    int32_t Save(const std::wstring& folder);

    // When something is marked modified: clears the marks and tells every listener.
    void NotifyChanged();

    CQVFavoriteItem* AddChild(int32_t type, const std::wstring& name, const std::wstring& path);
    bool RemoveChild(CQVFavoriteItem* node);
    // Takes a child out without destroying it (null for an index out of range); the caller owns it.
    CQVFavoriteItem* DetachChildAt(size_t index);
    // Inserts a node the caller owned (an index past the end appends).
    void InsertChildAt(size_t index, CQVFavoriteItem* node);
    void SetName(const std::wstring& name);
    void SetPath(const std::wstring& path);
    bool IsModified() const;
    void ClearModified();

    void AddEventer(CQVFavoriteEventer* eventer);
    void RemoveEventer(CQVFavoriteEventer* eventer);

    // The node with the id in this subtree, or null.
    CQVFavoriteItem* FindById(uint32_t id);
    // The node of this subtree whose child the node is, or null (the node is not below this one).
    CQVFavoriteItem* FindParentOf(const CQVFavoriteItem* node);
    // Moves a node of this subtree with all it holds before (0) or after (1) the target, or to
    // the end of the target folder's children (2). The nodes are named by identity, never by
    // position, since nodes of types no list shows still hold positions. False, and nothing
    // changed, when either node is not below this one, the node is the target or holds it, or
    // the target of an "into" is no folder.
    bool MoveNode(CQVFavoriteItem* node, CQVFavoriteItem* target, int position);

    int32_t type = QV_FAVORITE_TYPE_PATH;
    std::wstring name;
    std::wstring path;
    std::vector<std::unique_ptr<CQVFavoriteItem>> children;
    bool modified = false;
    // Unique within the process for the node's life: names a node across a lock's release.
    const uint32_t Id;

private:
    int32_t Read(const std::wstring& file, bool legacy);

    bool m_loadRefused = false;  // FavoriteW.dat could not be read well: Save keeps off it
    ListenerList<CQVFavoriteEventer> m_eventers;
};

// Holds the favorites tree lock for a scope.
class CQVFavoriteLock {
public:
    CQVFavoriteLock() { EnterCriticalSection(CQVFavoriteItem::GetTreeLock()); }
    ~CQVFavoriteLock() { LeaveCriticalSection(CQVFavoriteItem::GetTreeLock()); }
    CQVFavoriteLock(const CQVFavoriteLock&) = delete;
    CQVFavoriteLock& operator=(const CQVFavoriteLock&) = delete;
};
