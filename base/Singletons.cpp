// The singleton registry: delete functions by id, DestroySingletons in id order, and the
// exit hooks run in the reverse of their start-up order when the process exits.
#include "base/Singletons.h"
#include <cstdlib>
#include <iterator>

namespace {
struct Entry {
    QV_SINGLETON_DESTROY destroy;
    QV_SINGLETON_DESTROY exitHook;
};
// Plain zero-initialised storage: owners register from their own static initialisers, which
// may run before any constructor of this file.
Entry s_entries[QV_SINGLETON_COUNT];
bool s_exitHooksInstalled;

// The order in which the holders register their exit hooks at start-up; the hooks run in
// the reverse order at process exit.
constexpr QV_SINGLETON kExitHookOrder[] = {
    QV_SINGLETON_MAIN_FRAME_LIST,
    QV_SINGLETON_BOOKMARK_STORE,
    QV_SINGLETON_BREGONIG,
    QV_SINGLETON_DWM_API,
    QV_SINGLETON_EXP_IMAGE_LIST,
    QV_SINGLETON_FAVORITE_ROOT,
    QV_SINGLETON_FILE_LAST_DATA,
    QV_SINGLETON_FORMAT_MANAGER,
    QV_SINGLETON_GDI_CACHE,
    QV_SINGLETON_MOUSE_HOOK,
    QV_SINGLETON_INPUT_SUPPORT_DIC,
    QV_SINGLETON_INPUT_SUPPORT_HIST_DIC,
    QV_SINGLETON_KEYWORD_LIBRARY,
    QV_SINGLETON_MACRO_MANAGER,
    QV_SINGLETON_SETTINGS,
    QV_SINGLETON_URL_KEYWORDS,
    QV_SINGLETON_MACRO_MSG_BUFFER,
    QV_SINGLETON_PRINT,
    QV_SINGLETON_PROFILE,
    QV_SINGLETON_REGEX,
    QV_SINGLETON_REGEX_ENGINE_CHOICE,
    QV_SINGLETON_SKIN_MANAGER,
    QV_SINGLETON_TAB_HISTORY,
    QV_SINGLETON_TAGS_MANAGER,
    QV_SINGLETON_TOOL_LIST,
    QV_SINGLETON_WSH_HOST,
};

bool DestroyedAtEndOfMain(QV_SINGLETON id) { return id < QV_SINGLETON_BREGONIG; }

void AtProcessExit() { RunSingletonExitHooks(); }
}  // namespace

bool RegisterSingleton(QV_SINGLETON id, QV_SINGLETON_DESTROY destroy, QV_SINGLETON_DESTROY exitHook)
{
    if (id < 0 || id >= QV_SINGLETON_COUNT)
        return false;
    s_entries[id] = Entry{destroy, exitHook};
    if (!s_exitHooksInstalled) {
        s_exitHooksInstalled = true;
        std::atexit(&AtProcessExit);
    }
    return true;
}

void DestroySingletons()
{
    for (int id = 0; id < QV_SINGLETON_COUNT; ++id)
        if (DestroyedAtEndOfMain(QV_SINGLETON(id)) && s_entries[id].destroy)
            s_entries[id].destroy();
}

void RunSingletonExitHooks()
{
    for (int i = int(std::size(kExitHookOrder)) - 1; i >= 0; --i) {
        const Entry& e = s_entries[kExitHookOrder[i]];
        if (QV_SINGLETON_DESTROY hook = e.exitHook ? e.exitHook : e.destroy)
            hook();
    }
}
