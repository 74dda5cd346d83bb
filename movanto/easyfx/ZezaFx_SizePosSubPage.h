// The size and position page: the object's left, top, width and height typed in pixels of the
// output frame or in percent, kept in proportion on request, nudged with the arrow keys (Shift: 5
// percent), centred, stretched over the frame, brought back to its media's size, or dragged on the
// monitor's tracker.
#pragma once

#include "easyfx/ZezaFx_GeometryPage.h"

#define IDD_EASYFX_SIZEPOS 8777

class CZezaFx_SizePosSubPage : public CZezaFx_GeometryPage {
    DECLARE_DYNAMIC(CZezaFx_SizePosSubPage)
public:
    enum : UINT {
        IDC_KEEP_PROPORTIONS = 8708,
        IDC_RESET = 8709,
        IDC_PREVIEW = 8710,
        IDC_EDIT = 8711,
        IDC_UNITS_PIXELS = 8755,
        IDC_UNITS_PERCENT = 8758,
        IDC_EDIT_LEFT = 8719,
        IDC_EDIT_TOP = 8720,
        IDC_EDIT_WIDTH = 8721,
        IDC_EDIT_HEIGHT = 8722,
        IDC_CENTRE = 8723,
        IDC_ENLARGE = 8724,
        IDC_SOURCE_SIZE = 8730
    };

    CZezaFx_SizePosSubPage();

    BOOL OnInitDialog() override;
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTrackerKeyDown(const CWOX_Sender& sender, UINT key, bool* handled) override;
    void InitGeometryControls() override;
    void ApplyGeometryToObject(PlayListEntry* object) override;
    // A drag step refreshes the controls once, after the step's writes, however many values it
    // wrote.
    bool OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged, bool firstStep) override;

    // A value typed into one of the four edits.
    void OnEditValue(UINT editId, int32_t value);
    // An arrow key's step: 1 pixel, or 5 percent of the frame.
    void Nudge(UINT key, bool percent);
    int GetUnits() const { return m_units; }

protected:
    void RefreshEdits() override;
    void TakePageOptions() override;
    bool& KeyframeGuard() override;
    afx_msg LRESULT OnValueTypedMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Centre, enlarge and source size: the animated object's frame made static first, the
    // command's own step, then the question or the change counted.
    void FramedCommand(UINT id);
    void KeepProportions(bool keep);

    CZezaFxEditIntValue m_edits[4]; // left, top, width, height
    int m_units = SIZEPOS_UNITS_FRAME;
    bool m_inTrackerStep = false;
    bool m_refreshPending = false;
};
