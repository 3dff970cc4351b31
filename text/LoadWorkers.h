// How many worker threads a file load decodes on.
#pragma once

// The processors this process may run on (its affinity), from one to eight, or fewer when a
// limit is set. Any thread may ask.
int GetLoadWorkerCount();

// Limits the workers of the loads that start afterwards; 0 lifts the limit. For benchmarks
// and tests that compare a load on one worker with one on many; set before loads start.
void SetLoadWorkerLimit(int workers);
