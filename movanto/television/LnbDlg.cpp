/*
 * Shows the LNB settings in a dialog whose template is built in memory. OnInitDialog copies the
 * controller's tuning into the members and fills the controls, OnCommand keeps m_enabled and
 * m_network in step with the user's choices, and OnOK writes the oscillators, switch frequency and
 * inversion back to the controller. The network choices are not handed over there; they stay in
 * the public members. Without a controller the members keep their defaults and OK stores nothing.
 */
#include "television/LnbDlg.h"

#include "television/DvbCaptureController.h"

#include <win32/dialog.h>

#include <afxwin.h>

#include <cstdio>

namespace {

// Both arrays share the index of m_enabled and m_network: 0 is the second LNB, 2 the fourth. Their
// order has to stay aligned.
constexpr int kChecks[3] = {CBDAAdvanced::kSecond, CBDAAdvanced::kThird, CBDAAdvanced::kFourth};
constexpr int kBoxes[3] = {CBDAAdvanced::kSecondNetwork, CBDAAdvanced::kThirdNetwork, CBDAAdvanced::kFourthNetwork};

} // namespace

// Repeated calls are harmless: a template already registered under the id is kept.
void RegisterLnbDialogTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_BDA_ADVANCED)))
        return;
    using D = CBDAAdvanced;
    constexpr DWORD kLabel = WS_VISIBLE;
    constexpr DWORD kDrop = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Configuration LNB";
    t.cx = 260;
    t.cy = 190;
    // Items with id -1 are never looked up; those the code reads or fills carry an id from the
    // enum.
    t.AddItem("Button", "Paramètres DVB-S", WS_VISIBLE | BS_GROUPBOX, -1, 6, 4, 248, 78);
    t.AddItem("Static", "Oscillateur haut:", kLabel, -1, 12, 18, 90, 10);
    // The three frequency fields are read-only, so OK writes back the values loaded at the start.
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_READONLY, D::kHighOscillator, 110, 16, 80, 12);
    t.AddItem("Static", "Oscillateur bas:", kLabel, -1, 12, 32, 90, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_READONLY, D::kLowOscillator, 110, 30, 80, 12);
    t.AddItem("Static", "Basculer LNB:", kLabel, -1, 12, 46, 90, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_READONLY, D::kSwitch, 110, 44, 80, 12);
    t.AddItem("Static", "Inversion spectrale:", kLabel, -1, 12, 62, 90, 10);
    // The height of a combo box covers its opened list, which is why 80 stands beside 12 for an
    // edit field.
    t.AddItem("ComboBox", "", kDrop, D::kInversion, 110, 60, 100, 80);
    t.AddItem("Button", "LNB supplémentaires", WS_VISIBLE | BS_GROUPBOX, -1, 6, 86, 248, 76);
    t.AddItem("Button", "deuxième LNB", kCheck, D::kSecond, 12, 100, 90, 12);
    t.AddItem("ComboBox", "", kDrop, D::kSecondNetwork, 110, 98, 138, 100);
    t.AddItem("Button", "troisième LNB", kCheck, D::kThird, 12, 120, 90, 12);
    t.AddItem("ComboBox", "", kDrop, D::kThirdNetwork, 110, 118, 138, 100);
    t.AddItem("Button", "quatrième LNB", kCheck, D::kFourth, 12, 140, 90, 12);
    t.AddItem("ComboBox", "", kDrop, D::kFourthNetwork, 110, 138, 138, 100);
    t.AddItem("Button", "Appliquer", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 140, 170, 54, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 200, 170, 54, 14);
    win32::RegisterDialogTemplate(IDD_BDA_ADVANCED, t);
}

CBDAAdvanced::CBDAAdvanced(CDVBCaptureController* controller, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_BDA_ADVANCED, parent), m_controller(controller) {
    // The template has to be registered before the dialog window is created from it.
    RegisterLnbDialogTemplate();
}

BOOL CBDAAdvanced::OnInitDialog() {
    DVB_TUNING_PARAMS tuning;
    if (m_controller) {
        // The frequencies are read into the members first, since the text fields below are filled
        // from those.
        m_controller->GetTuningParams(&tuning);
        m_low = tuning.value[DVB_TUNING_PARAMS::LnbLow];
        m_high = tuning.value[DVB_TUNING_PARAMS::LnbHigh];
        m_switch = tuning.value[DVB_TUNING_PARAMS::LnbSwitch];
    }
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadDialogDescription("vcr/CBDAAdvancedOptions.ini", TRUE, nullptr, TRUE))
        return TRUE;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    char text[32];
    for (const auto& [id, value] : {std::pair<int, int32_t>{kHighOscillator, m_high}, {kLowOscillator, m_low},
                                    {kSwitch, m_switch}}) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
        SetDlgItemText(id, text);
    }
    // The order of the entries defines the stored codes: position 0 stands for -1, position 4 for
    // 3. A new entry in the middle would shift the meaning of saved values.
    for (const char* item : {"Aucun", "Automatique", "Normale", "Inverser", "Maximum"})
        SendDlgItemMessage(kInversion, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The inverse of InversionForPosition: a stored code of 1 selects position 2.
    SendDlgItemMessage(kInversion, CB_SETCURSEL, static_cast<WPARAM>(tuning.value[18] + 1), 0);
    // The list must be filled before the selection is set. A network of -1 leaves the box with no
    // selection.
    for (int i = 0; i < 3; ++i) {
        CheckDlgButton(kChecks[i], m_enabled[i] ? BST_CHECKED : BST_UNCHECKED);
        HWND box = ::GetDlgItem(GetSafeHwnd(), kBoxes[i]);
        if (m_controller)
            m_controller->FillNetworkCombo(box, 0);
        ::EnableWindow(box, m_enabled[i] ? TRUE : FALSE);
        ::SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(m_network[i]), 0);
    }
    return TRUE;
}

// Ticking a box takes over the network its list shows at that moment, or -1 when none is selected.
// Unticking clears only m_enabled, so the last network stays in m_network. Other commands go to
// the base class.
BOOL CBDAAdvanced::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    for (int i = 0; i < 3; ++i) {
        HWND box = ::GetDlgItem(GetSafeHwnd(), kBoxes[i]);
        if (id == kChecks[i] && code == BN_CLICKED) {
            const bool on = IsDlgButtonChecked(kChecks[i]) == BST_CHECKED;
            ::EnableWindow(box, on ? TRUE : FALSE);
            m_enabled[i] = on ? 1 : 0;
            if (on)
                m_network[i] = static_cast<int32_t>(::SendMessageA(box, CB_GETCURSEL, 0, 0));
            return TRUE;
        }
        if (id == kBoxes[i] && code == CBN_SELCHANGE) {
            // A selection change counts only while the matching box is ticked.
            if (IsDlgButtonChecked(kChecks[i]) == BST_CHECKED)
                m_network[i] = static_cast<int32_t>(::SendMessageA(box, CB_GETCURSEL, 0, 0));
            return TRUE;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CBDAAdvanced::OnOK() {
    if (m_controller) {
        DVB_TUNING_PARAMS tuning;
        // The tuning is read afresh so that the values this dialog does not edit are passed back
        // unchanged.
        m_controller->GetTuningParams(&tuning);
        tuning.value[DVB_TUNING_PARAMS::LnbHigh] = m_high;
        tuning.value[DVB_TUNING_PARAMS::LnbSwitch] = m_switch;
        tuning.value[DVB_TUNING_PARAMS::LnbLow] = m_low;
        tuning.value[18] = InversionForPosition(static_cast<int>(SendDlgItemMessage(kInversion, CB_GETCURSEL, 0, 0)));
        m_controller->SetTuningParams(&tuning, 1);
    }
    // The base call closes the dialog, so the list's selection has to be read before it.
    CWOXRuvi_BeautyDialog::OnOK();
}
