// The lexer registered before a test program's tests, as the program registers it at its start:
// the formats of the layout, editing and view tests mark comments and strings.
#pragma once
#include <gtest/gtest.h>
#include "layout/CQVParser.h"

class LexerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CQVParser::Register(); }
};
