/*
 * Holds the favorites as a tree of nodes that own their children, and turns that tree into a file
 * and back. The process-wide root is made and loaded on first request; loading parses the file
 * into a separate tree and swaps it in under the tree lock once all of it has proved readable.
 * Saving runs the other way, flattening the nodes to bytes under the lock and writing them after
 * it is released. The editing methods mark the node they change as modified, and NotifyChanged
 * later gathers and clears those marks before telling the listeners. The editing and search
 * methods take no lock themselves, so their callers hold it around the lookup and the use of the
 * node found.
 */
#include "panes/CQVFavoriteItem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "base/CustomFileIO.h"
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "settings/CQVProfile.h"

namespace {

// Ids come from this counter and are not stored in the file, so a reloaded tree has new ones and
// an id is good only within the running process.
std::atomic<uint32_t> g_favoriteNextId{1};
CQVFavoriteItem* g_favoriteRoot = nullptr;
INIT_ONCE g_favoriteOnce = INIT_ONCE_STATIC_INIT;

// Registered during static initialisation, whether or not a root is ever made, so DestroyRoot has
// to accept a null root.
const CQVSingletonRegistrar g_favoriteRegistrar(QV_SINGLETON_FAVORITE_ROOT, &CQVFavoriteItem::DestroyRoot);

struct FavoriteLocks {
    CRITICAL_SECTION tree;
    FavoriteLocks() { InitializeCriticalSection(&tree); }
};

// Made on first use and never destroyed: the root may be deleted by an exit hook late.
FavoriteLocks& FavoriteLocksOf()
{
    static FavoriteLocks* locks = new FavoriteLocks();
    return *locks;
}

// Reads the records of a favorites file from memory, refusing what runs past the end.
class FavoriteReader {
public:
    FavoriteReader(const std::vector<uint8_t>& bytes, bool legacy) : m_bytes(bytes), m_legacy(legacy) {}

    // The field order (type, name, path, child count, children) must match AppendFavoriteNode. The
    // depth limit bounds the recursion, with the outermost node at depth 0. On failure the node
    // may be left half filled, so the caller passes one it can throw away.
    bool ReadNode(CQVFavoriteItem& node, int depth)
    {
        int32_t childCount = 0;
        if (depth > CQVFavoriteItem::kMaxDepth || !ReadInt(node.type) || !ReadString(node.name) ||
            !ReadString(node.path) || !ReadInt(childCount) || childCount < 0)
            return false;
        // Every record takes at least four integers, so no true count exceeds what is left.
        if (static_cast<size_t>(childCount) > Left() / 16)
            return false;
        for (int32_t i = 0; i < childCount; ++i) {
            auto child = std::make_unique<CQVFavoriteItem>();
            if (!ReadNode(*child, depth + 1))
                return false;
            node.children.push_back(std::move(child));
        }
        return true;
    }

private:
    // Cannot wrap below zero: m_at moves forward only after a check that this many bytes are left.
    size_t Left() const { return m_bytes.size() - m_at; }

    bool ReadInt(int32_t& value)
    {
        if (Left() < 4)
            return false;
        // Copied rather than read through an int pointer because the offset need not be aligned:
        // in the older format a three-byte name after the type and its length puts the next
        // integer at offset 11.
        std::memcpy(&value, m_bytes.data() + m_at, 4);
        m_at += 4;
        return true;
    }

    bool ReadString(std::wstring& text)
    {
        int32_t length = 0;
        if (!ReadInt(length))
            return false;
        text.clear();
        if (length <= 0)  // the older file writes no bytes for a count of 0 or less
            return m_legacy || length == 0;
        // The count is in UTF-16 units in the newer file but in bytes in the older one, where a
        // character of code page 932 can take two; hence the doubled limit.
        if (length > CQVFavoriteItem::kMaxStringUnits * (m_legacy ? 2 : 1))
            return false;
        // A count of 5 covers 10 bytes in the newer file and 5 in the older one.
        const size_t bytes = static_cast<size_t>(length) * (m_legacy ? 1 : 2);
        if (Left() < bytes)
            return false;
        const uint8_t* at = m_bytes.data() + m_at;
        // Moved on before the conversion, so text that cannot be converted becomes an empty string
        // and the next field is still read from the right place.
        m_at += bytes;
        if (m_legacy) {
            const char* text932 = reinterpret_cast<const char*>(at);
            // The first call only measures. Since the length is passed explicitly, no terminator
            // is needed in the file.
            const int units = MultiByteToWideChar(932, MB_PRECOMPOSED, text932, length, nullptr, 0);
            if (units > 0) {
                text.resize(static_cast<size_t>(units));
                MultiByteToWideChar(932, MB_PRECOMPOSED, text932, length, text.data(), units);
            }
        } else {
            text.resize(static_cast<size_t>(length));
            std::memcpy(text.data(), at, bytes);
        }
        // As stored by the older writer, a string ends at its first zero.
        const size_t zero = text.find(L'\0');
        if (zero != std::wstring::npos)
            text.resize(zero);
        return true;
    }

    // Held by reference, so the bytes must outlive the reader.
    const std::vector<uint8_t>& m_bytes;
    const bool m_legacy;
    size_t m_at = 0;
};

void AppendFavoriteInt(std::string& out, int32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

void AppendFavoriteString(std::string& out, const std::wstring& text)
{
    // The length is in UTF-16 units and no terminator is written: "ab" becomes the integer 2 and
    // four bytes of text.
    AppendFavoriteInt(out, static_cast<int32_t>(text.size()));
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Writes a node ahead of its children, so the reader can rebuild the tree in one forward pass. A
// childless node named "ab" with an empty path takes 4 + 8 + 4 + 4 = 20 bytes.
void AppendFavoriteNode(std::string& out, const CQVFavoriteItem& node)
{
    AppendFavoriteInt(out, node.type);
    AppendFavoriteString(out, node.name);
    AppendFavoriteString(out, node.path);
    AppendFavoriteInt(out, static_cast<int32_t>(node.children.size()));
    for (const auto& child : node.children)
        AppendFavoriteNode(out, *child);
}

// Call it straight after the failing function, before another call can replace the thread's last
// error. An error code of 0 becomes E_FAIL, so a failure is not reported as success.
int32_t LastErrorStatus()
{
    const DWORD error = GetLastError();
    return error ? static_cast<int32_t>(HRESULT_FROM_WIN32(error)) : static_cast<int32_t>(E_FAIL);
}

}  // namespace

CQVFavoriteItem::CQVFavoriteItem() : Id(g_favoriteNextId.fetch_add(1)) {}

CQVFavoriteItem::~CQVFavoriteItem() = default;

CRITICAL_SECTION* CQVFavoriteItem::GetTreeLock() { return &FavoriteLocksOf().tree; }

CQVFavoriteItem* CQVFavoriteItem::GetRoot()
{
    // Two frames may open their favorites first at the same moment; one root is made and read.
    InitOnceExecuteOnce(
        &g_favoriteOnce,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            auto* root = new CQVFavoriteItem();
            root->LoadBoth(GetSettingsFolder());
            // Published only after loading, so a caller that waited for the first one gets a
            // filled tree.
            g_favoriteRoot = root;
            return TRUE;
        },
        nullptr, nullptr);
    return g_favoriteRoot;
}

void CQVFavoriteItem::DestroyRoot()
{
    // The pointer is cleared before the delete, so a second call finds nothing to do. Pointers
    // handed out by GetRoot earlier are dead after this.
    CQVFavoriteItem* root = std::exchange(g_favoriteRoot, nullptr);
    if (!root)
        return;
    {
        CQVFavoriteLock lock;
        delete root;
    }
    INIT_ONCE fresh = INIT_ONCE_STATIC_INIT;
    // Arms the one-time initialisation again; without this a later GetRoot would return null
    // instead of building and loading a new root.
    g_favoriteOnce = fresh;
}

int32_t CQVFavoriteItem::Read(const std::wstring& file, bool legacy)
{
    // Others may read it meanwhile (another instance starting at the same moment).
    HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastErrorStatus();
    ScopedFileHandle owner(handle);
    LARGE_INTEGER size{};
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes)
        return QV_FAVORITE_DAMAGED;
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size()))
        return QV_FAVORITE_DAMAGED;
    // An empty file is an empty tree, as the writer never leaves one.
    if (bytes.empty())
        return 0;
    // Parsed into a temporary node, so a damaged file leaves the present tree as it was.
    CQVFavoriteItem read;
    if (!FavoriteReader(bytes, legacy).ReadNode(read, 0))
        return QV_FAVORITE_DAMAGED;
    // Only the swap needs the lock; the slow file work is already done. The old children are
    // destroyed here, while this node keeps its own Id and listeners.
    CQVFavoriteLock lock;
    type = read.type;
    name = std::move(read.name);
    path = std::move(read.path);
    children = std::move(read.children);
    return 0;
}

int32_t CQVFavoriteItem::Load(const std::wstring& folder)
{
    const int32_t status = Read(folder + L"FavoriteW.dat", false);
    // Only a file that is not there is an empty tree; one that is there but could not be read
    // (held by another program, no access) still holds the user's favorites.
    m_loadRefused = status < 0 && status != static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) &&
                    status != static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    return status;
}

int32_t CQVFavoriteItem::LoadLegacy(const std::wstring& folder) { return Read(folder + L"Favorite.dat", true); }

void CQVFavoriteItem::LoadBoth(const std::wstring& folder)
{
    const int32_t status = Load(folder);
    // A damaged newer file does not fall back to the older one. When the newer file exists but
    // could not be opened, the older entries may be shown, yet m_loadRefused stays set and Save
    // will not overwrite the newer file.
    if (status < 0 && status != QV_FAVORITE_DAMAGED)
        LoadLegacy(folder);
}

int32_t CQVFavoriteItem::Save(const std::wstring& folder)
{
    const std::wstring file = folder + L"FavoriteW.dat";
    int32_t status = 0;
    std::string bytes;
    bool empty = false;
    {
        // The bytes are a snapshot taken under the lock, so other threads are not held up by the
        // disk.
        CQVFavoriteLock lock;
        if (m_loadRefused) {
            status = QV_FAVORITE_REFUSED;
        } else {
            empty = children.empty();
            if (!empty)
                AppendFavoriteNode(bytes, *this);
        }
    }
    if (status == 0 && empty) {
        // A failed delete counts as an error only if the file is still there; an empty tree that
        // never had a file saves successfully.
        if (!DeleteFileW(file.c_str()) && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            status = LastErrorStatus();
    } else if (status == 0 && !ReplaceFileContents(file, bytes.data(), bytes.size())) {
        status = LastErrorStatus();
    }
    if (status != 0) {
        CQVProfile::GetInstance()->ReportWriteFailure(file);
        return status;
    }
    // Reached only after a successful save. With the older file renamed, emptying the favorites,
    // which deletes the newer file, does not bring the old entries back at the next load.
    const std::wstring legacy = folder + L"Favorite.dat";
    MoveFileExW(legacy.c_str(), (legacy + L".bak").c_str(), MOVEFILE_COPY_ALLOWED);
    return 0;
}

void CQVFavoriteItem::NotifyChanged()
{
    {
        CQVFavoriteLock lock;
        if (!IsModified())
            return;
        // Cleared before the listeners are told, so one change is announced once, and a change
        // made by a listener is marked afresh.
        ClearModified();
    }
    m_eventers.Tell([](CQVFavoriteEventer* eventer) { eventer->OnFavoritesChanged(); });
}

CQVFavoriteItem* CQVFavoriteItem::AddChild(int32_t childType, const std::wstring& childName, const std::wstring& childPath)
{
    auto child = std::make_unique<CQVFavoriteItem>();
    child->type = childType;
    child->name = childName;
    child->path = childPath;
    // Nodes are held by pointer, so the address returned stays valid when the vector grows, until
    // the node itself is removed.
    children.push_back(std::move(child));
    modified = true;
    return children.back().get();
}

bool CQVFavoriteItem::RemoveChild(CQVFavoriteItem* node)
{
    modified = true;
    const auto found = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == node; });
    if (found == children.end())
        return false;
    // Destroys the node with everything below it; the caller's pointer is dead afterwards.
    children.erase(found);
    return true;
}

CQVFavoriteItem* CQVFavoriteItem::DetachChildAt(size_t index)
{
    if (index >= children.size())
        return nullptr;
    modified = true;
    // Ownership passes to the caller, who must insert the node again or delete it. The emptied
    // slot is erased at once, as the tree walks do not expect null children.
    CQVFavoriteItem* node = children[index].release();
    children.erase(children.begin() + static_cast<ptrdiff_t>(index));
    return node;
}

void CQVFavoriteItem::InsertChildAt(size_t index, CQVFavoriteItem* node)
{
    // An index past the end appends. The node belongs to this parent from here on.
    index = std::min(index, children.size());
    children.insert(children.begin() + static_cast<ptrdiff_t>(index), std::unique_ptr<CQVFavoriteItem>(node));
    modified = true;
}

void CQVFavoriteItem::SetName(const std::wstring& text)
{
    name = text;
    modified = true;
}

void CQVFavoriteItem::SetPath(const std::wstring& text)
{
    path = text;
    modified = true;
}

bool CQVFavoriteItem::IsModified() const
{
    if (modified)
        return true;
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->IsModified(); });
}

void CQVFavoriteItem::ClearModified()
{
    modified = false;
    for (auto& child : children)
        child->ClearModified();
}

void CQVFavoriteItem::AddEventer(CQVFavoriteEventer* eventer) { m_eventers.Add(eventer); }

void CQVFavoriteItem::RemoveEventer(CQVFavoriteEventer* eventer) { m_eventers.Remove(eventer); }

// Searches the whole subtree but compares addresses only, without looking into the node sought.
// The node it is called on has no parent here, so asking for that one gives null.
CQVFavoriteItem* CQVFavoriteItem::FindParentOf(const CQVFavoriteItem* node)
{
    for (auto& child : children) {
        if (child.get() == node)
            return this;
        if (CQVFavoriteItem* found = child->FindParentOf(node))
            return found;
    }
    return nullptr;
}

bool CQVFavoriteItem::MoveNode(CQVFavoriteItem* node, CQVFavoriteItem* target, int position)
{
    // The last test refuses a target lying below the moved node, which would otherwise cut the
    // branch off from the tree and make it own itself.
    if (!node || !target || node == target || position < 0 || position > 2 || node->FindParentOf(target))
        return false;
    if (position == 2 && target->type != QV_FAVORITE_TYPE_FOLDER)
        return false;
    CQVFavoriteItem* from = FindParentOf(node);
    CQVFavoriteItem* to = position == 2 ? target : FindParentOf(target);
    if (!from || !to || (position == 2 && !FindParentOf(target)))
        return false;
    auto indexIn = [](const CQVFavoriteItem* parent, const CQVFavoriteItem* child) {
        size_t i = 0;
        while (i < parent->children.size() && parent->children[i].get() != child)
            ++i;
        return i;
    };
    CQVFavoriteItem* moved = from->DetachChildAt(indexIn(from, node));
    // The target's index is taken after the detach, because removing an earlier sibling shifts it.
    // Moving A after B in A, B, C leaves B, C; B is at 0, so A goes in at 1 and gives B, A, C. An
    // index taken before would have been 2 and put A last.
    const size_t at = position == 2 ? to->children.size() : indexIn(to, target) + (position == 1 ? 1 : 0);
    to->InsertChildAt(at, moved);
    return true;
}

// Null means the node has gone, which is an ordinary outcome for an id kept while other threads
// change the tree.
CQVFavoriteItem* CQVFavoriteItem::FindById(uint32_t id)
{
    if (Id == id)
        return this;
    for (auto& child : children) {
        if (CQVFavoriteItem* found = child->FindById(id))
            return found;
    }
    return nullptr;
}
