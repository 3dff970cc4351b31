// The process-wide choice of the regular-expression engine and the engine's end of life.
#pragma once
#include <cstddef>
#include <cstdint>

// The selection byte: 1 = the outside regex library, 0 = the built-in engine (CQVRegex). Made
// and set by DetectBregonig on the first call from any thread; it never changes afterwards.
uint8_t* UseBregonig();
// Sets the byte. This build binds no outside library, so the built-in engine serves every
// process and the byte is always 0.
void DetectBregonig(uint8_t* flag);
// The number of outline rules the selected engine holds.
size_t GetRegexRuleCount(const uint8_t* flag);
// Deletes the selected engine (its rules first), then the byte; both are made again on their
// next use. The singleton registry runs it at the end of the main routine.
void DestroyRegexEngine();
