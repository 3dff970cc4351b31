// The editing tests' formats use the lexer, as the program's do from its start: brackets and
// smart indentation look at comments.
#include <gtest/gtest.h>

#include "layout/CQVParser.h"

namespace {
class EditingEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CQVParser::Register(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new EditingEnvironment);
}  // namespace
