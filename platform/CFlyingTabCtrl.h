// CFlyingTabCtrl: the tab strip along the bottom of a tab docking box: the document strip's
// control under the window class by which the mouse hook and the program know pane strips.
#pragma once
#include "platform/CDotNetTabCtrl.h"

class CFlyingTabCtrl : public WindowImpl<CFlyingTabCtrl, CDotNetTabCtrlImpl> {
public:
    static WindowClassSpec GetWindowClassSpec()
    {
        WindowClassSpec spec;
        spec.name = L"CFlyingTabCtrl";
        spec.style = CS_DBLCLKS;
        spec.background = 0;
        return spec;
    }
};
