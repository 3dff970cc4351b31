/*
 * Keeps one store of small icons, filled on demand and keyed by extension, or by full path for
 * programs, and gives each thread its own copy of the list. Lookups hold m_cs and bring the
 * calling thread's copy up to date before they return. Icons are only appended, so an index means
 * the same icon in the store and in each copy. The instance is shared: Release drops the holder's
 * reference, and the lists are destroyed with the last user's.
 */
#include "panes/CQVExpImageListManager.h"

#include <shellapi.h>
#include <shlwapi.h>


#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"

namespace {

struct DocumentIconRow {
    const wchar_t* extension;
    int position;  // icon order in the helper's executable
};
const DocumentIconRow kDocumentIconRows[] = {{L"", 1},     {L".txt", 2}, {L".ini", 6},
                                             {L".log", 7}, {L".csv", 8}, {L".tsv", 9}};

// Programs each have their own icon; a long session cannot make the list grow past this.
constexpr size_t kMaxProgramIcons = 256;
// Missing files remembered; past this the memory starts afresh.
constexpr size_t kMaxMissing = 1024;

// Made on first use and never destroyed, so that the exit hook may still reach it.
struct ImageListHolder {
    CRITICAL_SECTION cs;
    std::shared_ptr<CQVExpImageListManager> manager;
    ImageListHolder() { InitializeCriticalSection(&cs); }
};

ImageListHolder& ImageListHolderOf()
{
    static ImageListHolder* holder = new ImageListHolder();
    return *holder;
}

const CQVSingletonRegistrar g_imageListRegistrar(QV_SINGLETON_EXP_IMAGE_LIST, &CQVExpImageListManager::Release);

}  // namespace

std::shared_ptr<CQVExpImageListManager> CQVExpImageListManager::GetInstance()
{
    ImageListHolder& holder = ImageListHolderOf();
    CSingleLock lock(&holder.cs);
    if (!holder.manager)
        holder.manager = std::make_shared<CQVExpImageListManager>();
    return holder.manager;
}

void CQVExpImageListManager::Release()
{
    // Declared before the lock, so it is destroyed after the lock is released: if this was the
    // last reference, the manager's destructor runs outside the critical section.
    std::shared_ptr<CQVExpImageListManager> dropped;
    ImageListHolder& holder = ImageListHolderOf();
    CSingleLock lock(&holder.cs);
    dropped.swap(holder.manager);
}

CQVExpImageListManager::CQVExpImageListManager(std::wstring helperPath) : m_helperPath(std::move(helperPath))
{
    if (m_helperPath.empty())
        m_helperPath = GetModuleFolder() + L"VemoHelper.exe";
    InitializeCriticalSection(&m_cs);
}

CQVExpImageListManager::~CQVExpImageListManager()
{
    for (const auto& [thread, list] : m_threadLists)
        ImageList_Destroy(list);
    if (m_list)
        ImageList_Destroy(m_list);
    DeleteCriticalSection(&m_cs);
}

std::wstring CQVExpImageListManager::ExtensionKey(const std::wstring& path)
{
    // The key keeps its dot: "C:\A\B.TXT" gives ".txt". A path without an extension gives the
    // empty key, which has its own row in the table.
    std::wstring ext = PathFindExtensionW(path.c_str());
    CharLowerBuffW(ext.data(), static_cast<DWORD>(ext.size()));
    return ext;
}

int CQVExpImageListManager::AddShellIcon(const std::wstring& path, DWORD attributes, UINT flags)
{
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON | flags) || !info.hIcon)
        return -1;
    // Index -1 appends. The image list copies the picture, so the icon is destroyed here whether
    // or not it was added.
    const int index = ImageList_ReplaceIcon(m_list, -1, info.hIcon);
    DestroyIcon(info.hIcon);
    return index;
}

void CQVExpImageListManager::EnsureList()
{
    if (m_list)
        return;
    m_list = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR32 | ILC_MASK, 16, 16);
    ImageList_SetBkColor(m_list, CLR_NONE);
    for (const DocumentIconRow& row : kDocumentIconRows) {
        HICON icon = nullptr;
        int index = -1;
        if (ExtractIconExW(m_helperPath.c_str(), row.position, nullptr, &icon, 1) == 1 && icon) {
            index = ImageList_ReplaceIcon(m_list, -1, icon);
            DestroyIcon(icon);
        }
        // A row whose icon could not be read is stored as -1, so a lookup of that extension ends
        // there without asking the shell.
        m_icons[row.extension] = index;
    }
    // No such folder need exist: with SHGFI_USEFILEATTRIBUTES the shell goes by the directory
    // attribute alone.
    m_folderIcon = AddShellIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES);
}

HIMAGELIST CQVExpImageListManager::ThreadList()
{
    EnsureList();
    // The caller must hold m_cs. A thread's first call inserts a null entry, which the duplicate
    // then fills.
    HIMAGELIST& mine = m_threadLists[GetCurrentThreadId()];
    if (!mine) {
        mine = ImageList_Duplicate(m_list);
        if (!mine)
            return nullptr;
        ImageList_SetBkColor(mine, CLR_NONE);
    }
    // Icons keep their indexes: each list holds the store's icons in the store's order.
    for (int i = ImageList_GetImageCount(mine); i < ImageList_GetImageCount(m_list); ++i) {
        HICON icon = ImageList_GetIcon(m_list, i, ILD_NORMAL);
        const int added = icon ? ImageList_ReplaceIcon(mine, -1, icon) : -1;
        if (icon)
            DestroyIcon(icon);
        // Going on after a failed or misplaced icon would shift the later ones. With 7 icons here
        // and 9 in the store, 7 and then 8 must be added.
        if (added != i)
            break;  // the next call tries again
    }
    return mine;
}

HIMAGELIST CQVExpImageListManager::GetImageList()
{
    CSingleLock lock(&m_cs);
    return ThreadList();
}

int CQVExpImageListManager::GetFolderIconIndex()
{
    CSingleLock lock(&m_cs);
    // Called before the read because it creates the store on first use, and that sets
    // m_folderIcon.
    ThreadList();
    return m_folderIcon;
}

int CQVExpImageListManager::GetIconIndex(const std::wstring& path)
{
    CSingleLock lock(&m_cs);
    // The search may append an icon to the store, so the thread's list is updated after it.
    const int index = FindIconIndex(path);
    ThreadList();
    return index;
}

int CQVExpImageListManager::FindIconIndex(const std::wstring& path)
{
    EnsureList();
    const std::wstring ext = ExtensionKey(path);
    std::wstring key = path;
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    const bool program = ext == L".exe";
    if (program) {
        const auto known = m_programs.find(key);
        if (known != m_programs.end())
            return known->second;
    } else {
        const auto known = m_icons.find(ext);
        if (known != m_icons.end())
            return known->second;
    }
    if (m_missing.count(key) == 0 && (!program || m_programs.size() < kMaxProgramIcons)) {
        if (PathFileExistsW(path.c_str())) {
            // A result of -1 is remembered as well, so a failing file is not asked about again.
            // For other files than programs, the first one found sets the icon of its extension.
            const int index = AddShellIcon(path, 0, 0);
            if (program)
                m_programs[key] = index;
            else
                m_icons[ext] = index;
            return index;
        }
        if (m_missing.size() >= kMaxMissing)
            m_missing.clear();
        m_missing.insert(key);
    }
    // The default icon serves missing files and programs beyond the limit. Nothing is stored under
    // the extension, so an existing file can still supply its icon later.
    return m_icons[L""];
}

void CQVExpImageListManager::ForgetMissing()
{
    CSingleLock lock(&m_cs);
    // Paths that have come into being since are looked up again; icons already found stay.
    m_missing.clear();
}
