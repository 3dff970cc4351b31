// The process-wide command-recorder slot.
#include "automation/IQVCommandRecorder.h"
#include <atomic>

namespace {

// Frames of every UI thread read it; it is set once the macro manager exists.
std::atomic<IQVCommandRecorder*> g_recorder{nullptr};

}  // namespace

IQVCommandRecorder* GetCommandRecorder()
{
    return g_recorder.load(std::memory_order_acquire);
}

IQVCommandRecorder* SetCommandRecorder(IQVCommandRecorder* recorder)
{
    return g_recorder.exchange(recorder, std::memory_order_acq_rel);
}
