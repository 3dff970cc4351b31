// The view tests' formats use the lexer, as the program's do from its start.
#include "tests/support/LexerEnvironment.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LexerEnvironment);
}  // namespace
