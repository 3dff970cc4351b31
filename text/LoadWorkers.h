// How many worker threads a file load decodes on.
#pragma once

// The processors this process may run on (its affinity), from one to eight, or fewer when a
// limit is set. Any thread may ask.
int GetLoadWorkerCount();

// Limits the workers of the loads that start afterwards; 0 lifts the limit. For benchmarks
// and tests that compare a load on one worker with one on many; set before loads start.
void SetLoadWorkerLimit(int workers);

// Load workers running now, in the whole process, so that a benchmark can tell a load's own
// memory apart from what the system charges for the threads themselves. Any thread may ask; the
// count is atomic and lags its threads: a worker counts from its first step to its last.
int GetRunningLoadWorkers();

// Counts the thread that makes it as a running load worker while it lives (a worker's first local).
class LoadWorkerRunning {
public:
    LoadWorkerRunning();
    ~LoadWorkerRunning();
    LoadWorkerRunning(const LoadWorkerRunning&) = delete;
    LoadWorkerRunning& operator=(const LoadWorkerRunning&) = delete;
};
