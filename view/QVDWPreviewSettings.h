// QV_DW_PREVIEW_SETTINGS: the rendering values a view is drawn with while the DirectWrite page
// previews them, before they are saved in a format.
#pragma once

struct QV_DW_PREVIEW_SETTINGS {
    // Off previews the view drawn without DirectWrite, as the format would draw it with the
    // page's check box cleared.
    bool useDirectWrite = true;
    int renderingMode = 0;
    float gamma = 1.8f;
    float contrast = 0.5f;
    float clearTypeLevel = 0.5f;
};
