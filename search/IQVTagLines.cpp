// The installed tag line source.
#include "search/IQVTagLines.h"
#include <atomic>

namespace {

std::atomic<IQVTagLines*> g_source{nullptr};

}  // namespace

void SetTagLines(IQVTagLines* source)
{
    g_source.store(source);
}

IQVTagLines* GetTagLines()
{
    return g_source.load();
}
