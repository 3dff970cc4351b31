// QV_DOCUMENT_OPEN_INFO: what an open request carries to a document and on to its views.
#pragma once
#include <cstdint>
#include <string>

struct QV_DOCUMENT_OPEN_INFO {
    int32_t caretColumn = 0;    // display column on the line's first row (a character index from the store)
    int32_t caretLine = 0;      // 1-based, 0 = none
    int32_t topLine = 0;        // first visible display row
    int32_t topSubRow = 0;
    int32_t placed = 0;         // the caret and scroll position were placed from this record
    int32_t fromStore = 0;      // the values came from the last-position store
    std::wstring typeExtension; // overrides the path's extension when the format is chosen
};
