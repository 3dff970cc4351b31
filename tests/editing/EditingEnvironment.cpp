// The editing tests' formats use the lexer, as the program's do from its start: brackets and
// smart indentation look at comments.
#include "tests/support/LexerEnvironment.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LexerEnvironment);
}  // namespace
