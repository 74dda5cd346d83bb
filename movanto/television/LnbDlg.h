// "Configuration LNB": the satellite device's oscillators and LNB switch frequency (shown), its
// spectral inversion, and the networks of up to three more LNB inputs. OK writes the inversion
// and the oscillators into every transponder's tuning. GUI thread only.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <cstdint>

class CDVBCaptureController;

#define IDD_BDA_ADVANCED 5143

class CBDAAdvanced : public CWOXRuvi_BeautyDialog {
public:
    enum : int {
        kHighOscillator = 209,
        kLowOscillator = 212,
        kSwitch = 210,
        kInversion = 821,
        kSecond = 5475,
        kThird = 5477,
        kFourth = 5478,
        kSecondNetwork = 5473,
        kThirdNetwork = 818,
        kFourthNetwork = 820,
    };
    CBDAAdvanced(CDVBCaptureController* controller, CWnd* parent);

    int32_t m_high = 10600000, m_low = 9750000, m_switch = 11700000; // kHz
    int32_t m_network[3] = {-1, -1, -1};                              // LNB 2, 3, 4
    int32_t m_enabled[3] = {0, 0, 0};

    // The inversion code stored for a position of the list (position - 1).
    static int32_t InversionForPosition(int position) { return position - 1; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    CDVBCaptureController* m_controller;
};

void RegisterLnbDialogTemplate();
