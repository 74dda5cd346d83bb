// Registers the library's skinned control classes with the control factory; a class that is
// already registered keeps its registration.
#include "WOXColorWheel.h"
#include "WOXControlFactory.h"
#include "WOXColorFrame.h"
#include "WOXComboBox.h"
#include "WOXEdit.h"
#include "WOXListBox.h"
#include "WOXTabCtrl.h"
#include "WOXFader.h"
#include "WOXKnob.h"
#include "WOXPeakMeterCtrl.h"
#include "WOXDateTimeCtrl.h"
#include "WOXFarbTafelCtrl.h"
#include "WOXPointField.h"
#include "WOXRichEditCtrlEx.h"
#include "WOXStatic.h"
#include "WOXStatusBarCtrl.h"
#include "WOXUniButton.h"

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
    if (!IsControlFactoryRegistered("CWOX_Edit"))
        RegisterEditControlFactory();
    if (!IsControlFactoryRegistered("CWOX_RichEditCtrlEx"))
        RegisterRichEditControlFactory();
    if (!IsControlFactoryRegistered("CWOX_ListBox"))
        RegisterListBoxControlFactory();
    if (!IsControlFactoryRegistered("CWOX_ComboBox"))
        RegisterComboBoxControlFactory();
    if (!IsControlFactoryRegistered("CWOX_TabCtrl"))
        RegisterTabControlFactory();
}
