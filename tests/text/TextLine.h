// Test helper: one line as the text readers hand it out, its text and the kind of its line end.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

struct TextLine {
    std::wstring text;
    int32_t eol;
    bool operator==(const TextLine& o) const { return text == o.text && eol == o.eol; }
};

inline void PrintTo(const TextLine& l, std::ostream* os) { *os << testing::PrintToString(l.text) << "/" << l.eol; }
