// QV_REPLACE_REQUEST: what a replace asks of a view besides the find condition, and what it
// answers.
#pragma once
#include <cstdint>
#include <string>

struct QV_REPLACE_REQUEST {
    std::wstring text;       // the replacement; with a regular expression, in the engine's format syntax
    int32_t replaceAll = 0;  // every match instead of the next one
    // 0: not a step of the user's own (a replace over many files reaching an open document), so
    // a key macro being recorded does not take it.
    int32_t record = 1;
    int32_t count = 0;       // written back: the number of replacements made
};
