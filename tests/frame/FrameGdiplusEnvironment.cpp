// The frames of the tests draw their bars from skin pictures, decoded through GDI+ as the
// program's entry starts it.
#include "tests/support/GdiplusEnvironment.h"

namespace {
const auto* const g_frameGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);
}  // namespace
