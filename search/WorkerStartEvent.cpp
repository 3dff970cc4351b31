// The start event of a folder worker.
#include "search/WorkerStartEvent.h"

bool MakeWorkerStartEvent(HandleWaitThread& worker, IWorkerThreadClient* client, HANDLE& event)
{
    if (event)
        return true;
    if (FAILED(worker.Initialize()))
        return false;
    HANDLE made = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!made)
        return false;
    if (FAILED(worker.AddHandle(made, client, 0))) {
        ::CloseHandle(made);
        return false;
    }
    // The caller's handle is set only once the registration stands, so after a failure a later
    // call tries again from the start.
    event = made;
    return true;
}
