// The start signal of a folder worker (the folder search, the folder conversion): an auto-reset
// event that the worker's thread waits on and that a start sets.
#pragma once
#include <windows.h>
#include "platform/HandleWaitThread.h"

// Starts the worker's thread and registers a new start event for client there, once: true when
// event stands, made now or by an earlier call. On a failure event stays null and nothing made
// on the way is left registered.
bool MakeWorkerStartEvent(HandleWaitThread& worker, IWorkerThreadClient* client, HANDLE& event);
