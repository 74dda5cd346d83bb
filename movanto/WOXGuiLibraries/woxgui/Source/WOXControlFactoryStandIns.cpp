// Plain platform windows in place of the skinned button, static and fader until those controls
// exist and register themselves (which replaces these).
#include "WOXColorWheel.h"
#include "WOXControlFactory.h"
#include "WOXColorFrame.h"
#include "WOXFader.h"
#include "WOXKnob.h"
#include "WOXPeakMeterCtrl.h"
#include "WOXDateTimeCtrl.h"
#include "WOXFarbTafelCtrl.h"
#include "WOXPointField.h"
#include "WOXStatic.h"
#include "WOXStatusBarCtrl.h"
#include "WOXUniButton.h"

#include <afxcmn.h>
#include <afxwin.h>

namespace {

// Text and placement of an existing (subclassed) window.
bool ApplyToExisting(CWnd* control, const WOXControlCreateContext& context) {
    const WOXControlDescription& d = *context.pDescription;
    if (!control->GetSafeHwnd())
        return false;
    if (!d.strText.empty())
        control->SetWindowText(d.strText.c_str());
    control->MoveWindow(&d.rcPlacement, FALSE);
    return true;
}

DWORD ChildStyle(const WOXControlDescription& d) {
    return d.dwStyle | WS_CHILD;
}

template <class Control> void DestroyObject(CWnd* control) {
    delete static_cast<Control*>(control);
}

// Controls whose window is created with the description's text (buttons, statics).
template <class Control> bool SetupTextControl(CWnd* control, const WOXControlCreateContext& context) {
    if (!context.bCreateWindow)
        return ApplyToExisting(control, context);
    const WOXControlDescription& d = *context.pDescription;
    return static_cast<Control*>(control)->Create(d.strText.c_str(), ChildStyle(d), d.rcPlacement,
                                                  context.pParent, context.nId) != FALSE;
}

} // namespace

void RegisterStandInControlFactories() {
    RegisterUniButtonControlFactory(); // the skinned button itself
    if (!IsControlFactoryRegistered("CWOX_Static"))
        RegisterStaticControlFactory(); // the skinned static itself
    if (!IsControlFactoryRegistered("CWOX_PeakMeterCtrl"))
        RegisterPeakMeterControlFactory();
    if (!IsControlFactoryRegistered("CWOX_ColorFrame"))
        RegisterColorFrameControlFactory();
    if (!IsControlFactoryRegistered("CWOX_Knob"))
        RegisterKnobControlFactory();
    if (!IsControlFactoryRegistered("CWOX_Fader"))
        RegisterFaderControlFactory(); // the skinned fader itself
    RegisterStatusBarControlFactory();
    RegisterFarbTafelControlFactory();
    RegisterColorWheelControlFactory();
    RegisterPointFieldControlFactory();
    RegisterDateTimeControlFactory();
}
