// The rows the glyph ink tests go through: a rendering mode with the measuring mode it is drawn with.
#pragma once
#include <dwrite_2.h>

namespace glyphmoderows {
struct MODE {
    const char* name;
    DWRITE_RENDERING_MODE rendering;
    DWRITE_MEASURING_MODE measuring;
};
}  // namespace glyphmoderows
