/*
 * Lays a one-colour window over another window and fades it through a blend effect. Attach builds
 * the window and then its effect, and Detach takes them down in reverse, as the effect works on
 * that window. m_effect doubles as the attached flag: while it is null, DarkenOn and DarkenOff do
 * nothing.
 */
#include "WOXDarkenWndProvider.h"

BEGIN_MESSAGE_MAP(CWOXDarkenWindow, CWOX_DecorationWindow)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CWOXDarkenWindow::OnEraseBkgnd(CDC* pDC) {
    if (!pDC)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // Fills the whole client area itself; returning TRUE tells Windows that no further erasing is
    // needed.
    pDC->FillSolidRect(&client, m_crFill);
    return TRUE;
}

CWOX_DarkenWndProvider::CWOX_DarkenWndProvider() = default;

CWOX_DarkenWndProvider::~CWOX_DarkenWndProvider() {
    Detach();
}

BOOL CWOX_DarkenWndProvider::Attach(CWnd* window) {
    return Attach(window ? window->GetSafeHwnd() : nullptr);
}

BOOL CWOX_DarkenWndProvider::Attach(HWND window) {
    Detach();
    if (!window || !::IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SmartPointer<CWOXDarkenWindow> decoration(new CWOXDarkenWindow);
    decoration->SetFillColor(m_settings.colour);
    // Opacity is zero before the window exists, so it cannot appear at full strength ahead of the
    // first fade.
    decoration->opacity.Set(0);
    if (!decoration->CreateOver(window))
        return FALSE;
    SafeShowWindow(decoration.Get(), SW_HIDE);
    m_window = decoration;
    m_effect = std::make_unique<CWOXDecorationWindowBlendEffect>(
        SmartPointer<CWOX_DecorationWindow>(m_window), false);
    return TRUE;
}

void CWOX_DarkenWndProvider::Detach() {
    // The effect leaves its fades before the window (and its opacity property) goes.
    m_effect.reset();
    if (m_window && m_window->GetSafeHwnd())
        m_window->DestroyWindow();
    m_window.Reset();
}

HWND CWOX_DarkenWndProvider::GetDarkenedWindow() const {
    return m_window ? m_window->GetCoveredWindow() : nullptr;
}

// A new colour reaches an attached window at once, while alpha, durations and delays are handed to
// the effect by the next DarkenOn or DarkenOff.
void CWOX_DarkenWndProvider::SetSettings(const WOXDarkenSettings& settings) {
    m_settings = settings;
    if (m_window)
        m_window->SetFillColor(settings.colour);
}

void CWOX_DarkenWndProvider::DarkenOn() {
    if (!m_effect)
        return;
    m_window->FollowParent();
    m_effect->targetOpacity.Set(m_settings.targetAlpha);
    m_effect->fadeInDuration.Set(m_settings.fadeInDuration);
    m_effect->fadeInDelay.Set(m_settings.fadeInDelay);
    m_effect->Show();
}

void CWOX_DarkenWndProvider::DarkenOff() {
    if (!m_effect || !m_effect->IsShown())
        return;
    m_effect->fadeOutDuration.Set(m_settings.fadeOutDuration);
    m_effect->fadeOutDelay.Set(m_settings.fadeOutDelay);
    m_effect->Hide();
}
