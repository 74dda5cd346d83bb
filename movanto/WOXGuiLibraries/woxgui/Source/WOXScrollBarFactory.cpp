/*
 * Registers create, destroy and setup functions so that scroll bars can be made by class name.
 * Setup either creates the window or adopts one the bar already has.
 */
#include "WOXScrollBarFactory.h"

#include "WOXControlFactory.h"
#include "WOXScrollBar.h"

namespace {

CWnd* CreateScrollBar() {
    return new CWOX_ScrollBar();
}

void DestroyScrollBar(CWnd* control) {
    delete static_cast<CWOX_ScrollBar*>(control);
}

bool SetupScrollBar(CWnd* control, const WOXControlCreateContext& context) {
    auto* bar = dynamic_cast<CWOX_ScrollBar*>(control);
    if (!bar || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow)
        return bar->Create(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId) != FALSE;
    if (!bar->GetSafeHwnd())
        return false;
    // An adopted window has not passed through Create, which otherwise records the direction, so
    // it is taken from the window style here.
    bar->SetFlags((bar->GetStyle() & SBS_VERT) ? WOXSB_FLAG_VERTICAL : WOXSB_FLAG_HORIZONTAL);
    bar->MoveWindow(&d.rcPlacement, FALSE);
    return true;
}

} // namespace

void EnsureScrollBarControlFactory() {
    // Keeps an earlier registration and makes repeated calls harmless.
    if (IsControlFactoryRegistered("CWOX_ScrollBar"))
        return;
    WOXControlFactoryOps ops;
    ops.create = &CreateScrollBar;
    ops.destroy = &DestroyScrollBar;
    ops.setup = &SetupScrollBar;
    RegisterControlFactory("CWOX_ScrollBar", ops);
}
