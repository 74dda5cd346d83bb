// The read-only dialog of what the chosen wave-out device can do: name, driver version, maker
// and product ids, the standard sample formats and its optional features.
#pragma once

#include "WOXRuviBeautyDialog.h"

class CWaveOutCaps : public CWOXRuvi_BeautyDialog {
public:
    // device: the wave-out device index ("Special"/"PlayDevice").
    explicit CWaveOutCaps(int device, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    virtual BOOL LoadSkin();
    // Fills the controls from the device's capabilities; false when the device has none.
    bool ShowCapabilities();

protected:
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

private:
    int m_nDevice;
};
