// The process-wide singleton registry: the fixed order in which DestroySingletons deletes
// the program's singletons at the end of the main routine, and the exit hooks that delete
// whatever is still alive when the process exits.
#pragma once

// One id per singleton holder, listed in the order DestroySingletons deletes them.
// The last group is never deleted by DestroySingletons, only by its exit hook.
//
// To plug a singleton in:
//  1. use its id here (add one only for a new kind of singleton, in its place in the order);
//  2. in the owner's .cpp write a function that deletes the object when its pointer is set and
//     clears the pointer first (saving first where the owner must), e.g.
//         void CQVGdiCache::DestroyInstance() { delete std::exchange(s_pInstance, nullptr); }
//  3. register it, either from a static object in that .cpp
//         static const CQVSingletonRegistrar s_reg(QV_SINGLETON_GDI_CACHE, &CQVGdiCache::DestroyInstance);
//     or from GetInstance before the first creation. Registration is idempotent.
// Give a separate exit hook only when process exit must do something else (the ini store
// flushes there). Exit hooks run after main has returned, when the small-object pool no
// longer exists: a pooled singleton must be gone by DestroySingletons. They also run after
// every function-local static made later than the first registration has been destroyed, so
// whatever a hook may reach (code-page tables, caches, the settings folder) is made on first
// use and never destroyed.
enum QV_SINGLETON : int {
    QV_SINGLETON_TAB_HISTORY,
    QV_SINGLETON_FILE_LAST_DATA,
    QV_SINGLETON_BOOKMARK_STORE,
    QV_SINGLETON_FAVORITE_ROOT,
    QV_SINGLETON_SKIN_MANAGER,
    QV_SINGLETON_GDI_CACHE,
    QV_SINGLETON_DWM_API,
    QV_SINGLETON_MOUSE_HOOK,
    QV_SINGLETON_PRINT,
    QV_SINGLETON_SETTINGS,
    QV_SINGLETON_REGEX,
    QV_SINGLETON_MACRO_MANAGER,
    QV_SINGLETON_EXP_IMAGE_LIST,
    QV_SINGLETON_MACRO_MSG_BUFFER,
    QV_SINGLETON_TOUCH_LIBRARY,
    QV_SINGLETON_URL_KEYWORDS,
    QV_SINGLETON_INPUT_SUPPORT_HIST_DIC,
    QV_SINGLETON_INPUT_SUPPORT_DIC,
    QV_SINGLETON_FORMAT_MANAGER,
    QV_SINGLETON_KEYWORD_LIBRARY,
    QV_SINGLETON_TAGS_MANAGER,
    QV_SINGLETON_PROFILE,
    QV_SINGLETON_MAIN_FRAME_LIST,
    // Exit hook only.
    QV_SINGLETON_BREGONIG,
    QV_SINGLETON_REGEX_ENGINE_CHOICE,
    QV_SINGLETON_TOOL_LIST,
    QV_SINGLETON_WSH_HOST,
    QV_SINGLETON_COUNT
};

using QV_SINGLETON_DESTROY = void (*)();

// Registers the holder's delete function (and optionally a different exit hook; null means
// the delete function serves as exit hook too). Returns false for an id out of range.
bool RegisterSingleton(QV_SINGLETON id, QV_SINGLETON_DESTROY destroy, QV_SINGLETON_DESTROY exitHook = nullptr);

// Deletes the registered singletons in the order of QV_SINGLETON (holders never registered
// or already empty are skipped by their own functions). Called once, at the end of the main
// routine, before the small-object pool is destroyed.
void DestroySingletons();

// Runs the exit hooks, in the reverse of their start-up registration order. Installed to run
// at process exit on the first registration; exposed for tests.
void RunSingletonExitHooks();

struct CQVSingletonRegistrar {
    CQVSingletonRegistrar(QV_SINGLETON id, QV_SINGLETON_DESTROY destroy, QV_SINGLETON_DESTROY exitHook = nullptr)
    {
        RegisterSingleton(id, destroy, exitHook);
    }
};
