// The control factory: the skinned control classes register how to make their object and window
// by class name, so the designer creates the controls a description names without knowing them.
#pragma once

#include "WOXBeautyDialogDesignerListener.h"
#include "Forward.h"

#include <windows.h>

class CWnd;

// What a class's setup gets for one described control.
struct WOXControlCreateContext {
    const WOXControlDescription* pDescription = nullptr;
    CWnd* pParent = nullptr;
    UINT nId = 101;
    bool bCreateWindow = true; // false: the window exists already and was subclassed
    // The template record found for the description (owned by the cache: the control copies it
    // before changing it) and the entry that holds it; null when there is none.
    const void* pTemplateRecord = nullptr;
    CWOXControlTemplateCacheEntry* pTemplateEntry = nullptr;
};

struct WOXControlFactoryOps {
    CWnd* (*create)() = nullptr;      // a new control object
    void (*destroy)(CWnd*) = nullptr; // frees an object made by create (plain delete when null)
    // Creates the window (unless it exists) and applies template, text and placement.
    bool (*setup)(CWnd* control, const WOXControlCreateContext& context) = nullptr;
    // The template class whose records the control takes; the class name itself when null.
    const char* templateClass = nullptr;
};

// Registers or replaces a class; passing empty operations unregisters it. False for an empty name
// or operations without create or setup (but not all empty).
bool RegisterControlFactory(const char* className, const WOXControlFactoryOps& ops);
// The operations of a class (letter case ignored), false when it is not registered. Their
// templateClass stays valid until the class is registered again.
bool FindControlFactory(const char* className, WOXControlFactoryOps* ops);
bool IsControlFactoryRegistered(const char* className);

// A control class made by plain new and delete, registered with its setup.
template <class Control> CWnd* NewControlObject() {
    return new Control;
}
template <class Control> void DeleteControlObject(CWnd* control) {
    delete static_cast<Control*>(control);
}
template <class Control>
bool RegisterControlClass(const char* className, bool (*setup)(CWnd*, const WOXControlCreateContext&)) {
    WOXControlFactoryOps ops;
    ops.create = NewControlObject<Control>;
    ops.destroy = DeleteControlObject<Control>;
    ops.setup = setup;
    return RegisterControlFactory(className, ops);
}

// An existing window the designer subclassed takes the description's placement and, when asked
// and the description has one, its text. False when there is no window.
bool PlaceExistingControlWindow(CWnd* control, const WOXControlDescription& description, bool takeText);

// The setup of a control made with Create (style, placement, parent, id) that takes the
// description's text and applies its template record with ApplyTemplate(const Record&).
template <class Control, class Record> bool SetupTemplatedControl(CWnd* object, const WOXControlCreateContext& context) {
    auto* control = dynamic_cast<Control*>(object);
    if (!control || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!control->Create(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId))
            return false;
        if (!d.strText.empty())
            control->SetWindowText(d.strText.c_str());
    } else if (!PlaceExistingControlWindow(control, d, true)) {
        return false;
    }
    if (context.pTemplateRecord)
        control->ApplyTemplate(*static_cast<const Record*>(context.pTemplateRecord));
    return true;
}

// Registers the library's skinned control classes (button, static, meter, colour frame, knob,
// fader, status bar, colour table, colour wheel, point field, date-time picker, edit, list box,
// combo box, tab control); a class that is
// already registered keeps its registration.
void RegisterStandInControlFactories();
