// STAND-IN until the screen layout's own CLayoutWnd exists: only what the program's dialog base
// asks of it, that a layout window can be told apart from other windows. Remove this file when
// the real class lands.
#pragma once

#include <afxwin.h>

class CLayoutWnd : public CWnd {
public:
    CLayoutWnd() = default;
    ~CLayoutWnd() override = default;
};
