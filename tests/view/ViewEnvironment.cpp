// The view tests' formats use the lexer, as the program's do from its start.
#include <gtest/gtest.h>

#include "layout/CQVParser.h"

namespace {
class ViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CQVParser::Register(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);
}  // namespace
