// The process-wide choice of the regular-expression engine, the calls that go to the chosen one,
// and the engine's end of life.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The selection byte: 1 = the outside regex library (CQVBregonig), 0 = the built-in engine
// (CQVRegex). Made and set by DetectBregonig on the first call from any thread; it never changes
// afterwards.
uint8_t* UseBregonig();
// Sets the byte by SelectRegexEngine over the library's path in the program folder.
void DetectBregonig(uint8_t* flag);
// 1 when a library file lies at the path and serves (CQVBregonig::IsUsable): it becomes the
// process's adapter. 0 otherwise: no file, or one that does not load or lacks what the editor
// needs; such a library is let go again, the built-in engine serves, and a notice for the user
// is kept (TakeRegexEngineNotice).
uint8_t SelectRegexEngine(const std::wstring& dllPath);
// The notice of a library that was refused, handed out once (then empty).
std::wstring TakeRegexEngineNotice();
// The version text of the chosen engine: the outside library's, empty for the built-in engine.
std::wstring GetRegexEngineVersion();
// A search that the engine gave up on a text (its expression backtracked past the engine's
// bound there) finds nothing in it. The thread that searched is told so, that it does not report
// the text as missing: NoteRegexGivenUp marks the calling thread; TakeRegexGivenUp answers
// whether it is marked and clears the mark.
void NoteRegexGivenUp();
bool TakeRegexGivenUp();
// The status text of a search that found nothing, the prefix (a direction) before it: for a
// regular expression that does not compile, that it is not valid; for one that the engine gave
// up on some text since this thread's last TakeRegexGivenUp (which this takes), that lines could
// not be searched; otherwise that the text was not found.
std::wstring DescribeFindMiss(const std::wstring& prefix, const std::wstring& text, int32_t regexp);
// The number of outline rules the selected engine holds.
size_t GetRegexRuleCount(const uint8_t* flag);
// Deletes the selected engine (its rules first), then the byte; both are made again on their
// next use. The singleton registry runs it at the end of the main routine.
void DestroyRegexEngine();
