// The frame the program gives effect dialogs, the effects' own and those of DSP libraries: a
// skinned dialog whose child is the effect's dialog. It hands closing, moving and key presses on to
// its children, carries the title and calls the effect back once it is initialised. Effects drive
// it through the audio host's effect window operations, which this layer registers.
#pragma once

#include "WOXBeautyDialog.h"

#include <cstdint>

// The frame's dialog template and its skin description.
constexpr UINT IDD_DSPFX_WINDOW = 8476;
constexpr char DSPFX_WINDOW_SKIN[] = "CDspFXWindow.ini";
// The program's icon.
constexpr UINT IDI_PROGRAM_ICON = 101;

typedef void (*DspFXInitCallback)(intptr_t userValue, HWND window);

class CDspFXWindow : public CWOX_BeautyDialog {
    DECLARE_DYNCREATE(CDspFXWindow)
public:
    CDspFXWindow();
    ~CDspFXWindow() override;

    void SetInitCallback(DspFXInitCallback callback) { m_initCallback = callback; }
    DspFXInitCallback GetInitCallback() const { return m_initCallback; }
    void SetUserValue(intptr_t value) { m_userValue = value; }
    intptr_t GetUserValue() const { return m_userValue; }
    void SetAttachedWindow(HWND window) { m_attached = window; }
    HWND GetAttachedWindow() const { return m_attached; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnClose();
    afx_msg void OnMove(int x, int y);
    DECLARE_MESSAGE_MAP()

private:
    DspFXInitCallback m_initCallback = nullptr;
    intptr_t m_userValue = 0;
    HWND m_attached = nullptr;
};

// The effect window operations by kind (0 to 8; others answer 0). GUI thread only.
intptr_t DspFXWindowControl(int32_t kind, intptr_t window, intptr_t value, int32_t on);

// Registers the frame's dialog template and hands the effect window operations to the audio
// host. Called once at start-up by the program (and by tests).
void RegisterEffectWindowServices();
