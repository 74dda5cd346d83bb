#include "Formate/SkinnedFaders.h"

#include "WOXBeautyDialog.h"

#include <string>

namespace {

// The look a fader made over a placeholder takes: the horizontal fader of the dialog's skin.
constexpr char kPlaceholderFaderTemplate[] = "faderHorizontal";

// The skinned dialog's designer makes the fader as it makes the faders its description names, so
// that it is drawn as they are; null (and no description left behind) when it could not.
CWOX_Fader* DesignerFader(CWOX_BeautyDialog* dialog, UINT id, const RECT& place, bool visible) {
    CWOX_BeautyDialogDesigner& designer = dialog->GetDesigner();
    WOXControlDescription d;
    d.strType = "CWOX_Fader";
    d.strName = "PLACEHOLDER_FADER_" + std::to_string(id);
    d.strTemplate = kPlaceholderFaderTemplate;
    d.rcPlacement = place;
    d.dwStyle = visible ? WS_VISIBLE : 0;
    d.nControlId = int(id);
    const int index = designer.AddControlDescription(&d);
    if (index < 0)
        return nullptr;
    if (!designer.CreateControl(index) || !FaderAt(dialog, id)) {
        designer.DestroyControl(index, 0);
        designer.EraseControlDescription(index);
        return nullptr;
    }
    return FaderAt(dialog, id);
}

// A window made now stands first in the siblings' order, and the group box framing the
// placeholder's place, painted after it, would cover it: the fader takes the placeholder's place
// behind the template's controls instead.
CWOX_Fader* PaintedLast(CWOX_Fader* fader) {
    ::SetWindowPos(fader->GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return fader;
}

} // namespace

CWOX_Fader* FaderAt(const CWnd* dialog, UINT id) {
    if (!dialog || !dialog->GetSafeHwnd())
        return nullptr;
    return DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(dialog->GetSafeHwnd(), int(id))));
}

CWOX_Fader* PlaceFader(CWnd* dialog, UINT id, std::unique_ptr<CWOX_Fader>* made) {
    if (CWOX_Fader* skinned = FaderAt(dialog, id))
        return skinned;
    HWND placeholder = dialog && dialog->GetSafeHwnd() ? ::GetDlgItem(dialog->GetSafeHwnd(), int(id)) : nullptr;
    if (!placeholder || !made)
        return nullptr;
    RECT r{};
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, dialog->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    const BOOL visible = ::IsWindowVisible(placeholder);
    ::DestroyWindow(placeholder);
    if (auto* skinned = dynamic_cast<CWOX_BeautyDialog*>(dialog))
        if (CWOX_Fader* fader = DesignerFader(skinned, id, r, visible != FALSE))
            return PaintedLast(fader);
    auto fader = std::make_unique<CWOX_Fader>();
    if (!fader->CreateFader(r, dialog, id, visible ? 0x10000120 : 0x00000120))
        return nullptr;
    fader->InitControl();
    *made = std::move(fader);
    return PaintedLast(made->get());
}
