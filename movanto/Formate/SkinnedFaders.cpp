#include "Formate/SkinnedFaders.h"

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
    auto fader = std::make_unique<CWOX_Fader>();
    if (!fader->CreateFader(r, dialog, id, visible ? 0x10000120 : 0x00000120))
        return nullptr;
    fader->InitControl();
    *made = std::move(fader);
    return made->get();
}
