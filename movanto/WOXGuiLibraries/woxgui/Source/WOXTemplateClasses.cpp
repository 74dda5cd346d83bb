/*
 * Runs the registration function of each built-in template class, which hooks its operations into
 * the template cache, and reports whether all of them succeeded; it has to run before a template
 * file is loaded, or the sections get no records.
 */
#include "WOXTemplateClasses.h"

#include "WOXButtonTemplate.h"
#include "WOXColorFrameTemplate.h"
#include "WOXColorPickerTemplate.h"
#include "WOXComboBoxTemplate.h"
#include "WOXDialogTemplate.h"
#include "WOXEditTemplate.h"
#include "WOXFaderTemplate.h"
#include "WOXKnobTemplate.h"
#include "WOXListTemplate.h"
#include "WOXMenuTemplate.h"
#include "WOXMeterTemplate.h"
#include "WOXScrollBarTemplate.h"
#include "WOXStaticTemplate.h"

bool RegisterBuiltInTemplateClasses() {
    bool (*const registrations[])() = {
        RegisterUniButtonTemplateClass,    RegisterStaticTemplateClass,    RegisterColorFrameTemplateClass,
        RegisterBeautyDialogTemplateClass, RegisterFaderTemplateClass,     RegisterKnobTemplateClass,
        RegisterSpinButtonTemplateClass,   RegisterPeakMeterTemplateClass, RegisterColorWheelTemplateClass,
        RegisterFarbTafelTemplateClass,    RegisterEditTemplateClass,      RegisterRichEditTemplateClass,
        RegisterListBoxTemplateClass,      RegisterScrollBarTemplateClass, RegisterComboBoxTemplateClass,
        RegisterDateTimeTemplateClass,     RegisterMenuTemplateClass,
    };
    bool all = true;
    // The call stands left of the && so that one failed registration does not keep the later ones
    // from running.
    for (bool (*registration)() : registrations)
        all = registration() && all;
    return all;
}
