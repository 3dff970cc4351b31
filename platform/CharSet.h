// CharSet: which form of the system's text functions a window or a message loop uses. The editor
// is a wide-character program; VemoHelper is an 8-bit one, whose windows and messages carry text
// in the system code page.
#pragma once

namespace platform {
enum class CharSet { Wide, Ansi };
}  // namespace platform
