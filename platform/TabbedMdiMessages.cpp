// Registration of the tabbed MDI layer's messages.
#include "platform/TabbedMdiMessages.h"

// Registers the tabbed layer's window messages by name and hands out one shared record of their
// numbers. The first call fills the record, and later calls return the same one. The
// namespace-scope reference at the end makes that first call during static initialisation.
const TabbedMdiMessages& GetTabbedMdiMessages()
{
    // Filled by position, so the order must match the members. The strings are the messages'
    // identity, odd spellings included: a changed letter registers a different number.
    static const TabbedMdiMessages messages = {
        ::RegisterWindowMessageW(L"UWM_MDICHILDCLOSEWITHNOPROMPT_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDSAVEMODIFIED_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDTABTOOLTIPCHANGE_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDACTIVATIONCHANGE_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDTABTEXTCHANGE_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDUNMAXIMIZED_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDMAXIMIZED_MSG"),
        ::RegisterWindowMessageW(L"WMDF2_TAB_GETTEXT_MGS"),
        ::RegisterWindowMessageW(L"WMDF2_TAB_ISICONDRAG_MSG"),
        ::RegisterWindowMessageW(L"WMDF2_TAB_ADDPOS_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICLINET_RBUTTONUP_MSG"),
        ::RegisterWindowMessageW(L"UWM_MDICHILDMENUCHANGE_MSG"),
        ::RegisterWindowMessageW(L"WMDF2_TAB_OPERATION_MSG"),
    };
    return messages;
}

namespace {
// Registered when the program starts, before any window can need them.
[[maybe_unused]] const TabbedMdiMessages& g_registeredAtStart = GetTabbedMdiMessages();
}  // namespace
