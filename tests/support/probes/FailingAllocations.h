// Memory that runs out on purpose: the document test program's operator new refuses large blocks
// to every thread but the one that asked for it, so that a worker meets exhausted memory while
// the test thread goes on.
#pragma once
#include <cstddef>
#include <cstdint>

// From now on, blocks of at least bytes (and below below) fail on every other thread; 0 ends it.
void FailLargeAllocationsElsewhere(size_t bytes, size_t below = SIZE_MAX);
// From now on, blocks of at least bytes fail on the calling thread; 0 ends it.
void FailAllocationsHere(size_t bytes);
