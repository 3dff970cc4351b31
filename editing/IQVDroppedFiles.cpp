// The process-wide handler of dropped files.
#include "editing/IQVDroppedFiles.h"

#include <atomic>

namespace {
std::atomic<IQVDroppedFiles*> g_handler{nullptr};
}

void SetDroppedFilesHandler(IQVDroppedFiles* handler) { g_handler.store(handler); }

IQVDroppedFiles* GetDroppedFilesHandler() { return g_handler.load(); }
