/*
 * Hosts windows that other objects supply: for a named placeholder of the skin description, the
 * provider registered under that name is asked for a window. The provider map, the description
 * name and the kept objects sit in one setup object, which SetSubWindows has to fill before
 * OnInitDialog loads the description. Later the window procedure passes showing, hiding and
 * destruction on to the providers in the map, and ActivateSubWindows does the same for activation.
 */
#include "ExplorerV3/UberDialog.h"

UberDialog::UberDialog(UINT templateId)
    : CWOXRuvi_BeautyDialog(templateId), m_setup(std::make_shared<UberDialogSetup>()) {}

UberDialog::~UberDialog() = default;

bool UberDialog::SetSubWindows(const UberDialogSetup* source, const char* descriptionFile,
                               const std::vector<std::shared_ptr<void>>& keptObjects) {
    if (!descriptionFile)
        return false;
    m_setup->descriptionFile = descriptionFile;
    // Handing in the dialog's own setup keeps its providers while the description and the kept
    // objects change; a null source empties the map.
    if (source && source != m_setup.get())
        m_setup->subWindowProviders = source->subWindowProviders;
    else if (!source)
        m_setup->subWindowProviders.clear();
    // A null provider would be asked for nothing: it does not enter the map.
    for (auto it = m_setup->subWindowProviders.begin(); it != m_setup->subWindowProviders.end();)
        it = it->second ? std::next(it) : m_setup->subWindowProviders.erase(it);
    m_setup->keptObjects = keptObjects;
    return true;
}

bool UberDialog::ActivateSubWindows(bool active) {
    for (const auto& [name, provider] : m_setup->subWindowProviders)
        provider->ActivateSubWindow(active);
    return true;
}

BOOL UberDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // A description that cannot be loaded leaves the dialog without controls.
    LoadDialogDescription(m_setup->descriptionFile.c_str(), TRUE, m_skinFolder.empty() ? nullptr : m_skinFolder.c_str(),
                          TRUE);
    return TRUE;
}

bool UberDialog::OnCreateCustomControl(const CWOX_Sender&, const WOXCustomControlInfo&, CWnd**) {
    return false; // the placeholders are windows of their providers
}

bool UberDialog::OnCreateCustomControlWindow(const CWOX_Sender&, const WOXCustomControlInfo& info, HWND* window,
                                             UINT* id) {
    if (!info.pszName || !window || !id)
        return false;
    const auto it = m_setup->subWindowProviders.find(info.pszName);
    if (it == m_setup->subWindowProviders.end() || !it->second)
        return false;
    HWND made = nullptr;
    UINT madeId = 0;
    // A provider that agrees but leaves the window or the id at zero counts as a refusal, so the
    // caller's window and id are written only as a usable pair.
    if (!it->second->CreateSubWindow(this, &made, &madeId) || !made || madeId == 0)
        return false;
    *window = made;
    *id = madeId;
    RegisterControlName(info.pszName, static_cast<int>(madeId), nullptr, 0);
    m_setup->currentSubWindow = made;
    return true;
}

LRESULT UberDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SHOWWINDOW: {
        // The base class goes first, so the providers act on a dialog that has already handled the
        // change; its result is the one returned.
        const LRESULT result = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        for (const auto& [name, provider] : m_setup->subWindowProviders)
            provider->ShowSubWindow(this, wParam != 0);
        return result;
    }
    case WM_DESTROY:
        // The providers take their windows back before the dialog's children go.
        for (const auto& [name, provider] : m_setup->subWindowProviders)
            provider->ReleaseSubWindow();
        // No return here: the base class must still see the message.
        break;
    case WM_ERASEBKGND:
        // A nonzero answer tells Windows that the background is done, which avoids flicker behind
        // the placed windows.
        return 1; // the placed windows cover the dialog
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}
