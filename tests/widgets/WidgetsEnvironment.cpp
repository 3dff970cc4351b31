// The widgets tests decode skin pictures and PNG resources, which needs GDI+ as the program has it.
#include "tests/support/GdiplusEnvironment.h"

namespace {
const auto* const g_widgetsGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);
}  // namespace
