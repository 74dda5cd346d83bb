/*
 * Shows what one wave-out device reports, as texts and checked boxes. OnInitDialog only loads the
 * skin description; the device is asked later, on each show message, so the values are read anew
 * at that time. Two tables tie control ids to capability bits, and the same tables serve to
 * disable the boxes and to check them.
 */
#include "dialogs/WaveOutCaps.h"

#include "dialogs/SystemSettingsTemplates.h"

#include <mmsystem.h>

#include <cstdio>

namespace {

// The format boxes by column (11.025, 22.05, 44.1 kHz) and row (8-bit mono, 8-bit stereo, 16-bit
// mono, 16-bit stereo): the standard format bits 0x1 to 0x800 in that order.
const int kFormatBoxes[12] = {209, 210, 211, 212, 213, 214, 215, 216, 232, 233, 219, 220};
const struct {
    int id;
    DWORD bit;
} kFeatureBoxes[] = {{295, WAVECAPS_PITCH},
                     {297, WAVECAPS_PLAYBACKRATE},
                     {298, WAVECAPS_SYNC},
                     {299, WAVECAPS_VOLUME},
                     {300, WAVECAPS_LRVOLUME}};

} // namespace

BEGIN_MESSAGE_MAP(CWaveOutCaps, CWOXRuvi_BeautyDialog)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CWaveOutCaps::CWaveOutCaps(int device, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_WAVEOUT_CAPS, parent), m_nDevice(device) {
    RegisterSystemSettingsTemplates();
}

BOOL CWaveOutCaps::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    return LoadSkin();
}

BOOL CWaveOutCaps::LoadSkin() {
    if (!LoadDialogDescription("CWaveOutCaps.ini", TRUE, nullptr, TRUE))
        return FALSE;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    return TRUE;
}

void CWaveOutCaps::OnShowWindow(BOOL show, UINT status) {
    CWOXRuvi_BeautyDialog::OnShowWindow(show, status);
    ShowCapabilities();
}

bool CWaveOutCaps::ShowCapabilities() {
    // Boxes are disabled before the device is asked, so they cannot be clicked even when the query
    // fails. The place in the format table is the bit number tested further down: bit 4 (0x10)
    // belongs to box 213.
    for (int id : kFormatBoxes)
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(FALSE);
    for (const auto& f : kFeatureBoxes)
        if (CWnd* c = GetDlgItem(f.id))
            c->EnableWindow(FALSE);
    WAVEOUTCAPSA caps{};
    // A negative index is refused before the cast to an unsigned type, since -1 is the wave
    // mapper's id and not a device index.
    if (m_nDevice < 0 ||
        waveOutGetDevCapsA(static_cast<UINT_PTR>(m_nDevice), &caps, sizeof caps) != MMSYSERR_NOERROR)
        return false;
    char text[64];
    SetDlgItemText(290, caps.szPname);
    // The high byte is the major version and the low byte the minor one, both printed in decimal:
    // 0x010A becomes "1.10".
    std::snprintf(text, sizeof text, "%d.%d", (caps.vDriverVersion >> 8) & 0xFF, caps.vDriverVersion & 0xFF);
    SetDlgItemText(291, text);
    std::snprintf(text, sizeof text, "%d", caps.wMid);
    SetDlgItemText(294, text);
    std::snprintf(text, sizeof text, "%d", caps.wPid);
    SetDlgItemText(296, text);
    // Boxes are only checked, never cleared.
    for (int bit = 0; bit < 12; ++bit)
        if (caps.dwFormats & (1u << bit))
            CheckDlgButton(kFormatBoxes[bit], BST_CHECKED);
    for (const auto& f : kFeatureBoxes)
        if (caps.dwSupport & f.bit)
            CheckDlgButton(f.id, BST_CHECKED);
    return true;
}
