// The tilt and shape page: the object's four corners typed as eight pixel coordinates of the
// output frame or dragged on the monitor's tracker, for perspective and shear.
#pragma once

#include "easyfx/ZezaFx_GeometryPage.h"

#define IDD_EASYFX_3DDIST 8778

class CZezaFx3dDistPage : public CZezaFx_GeometryPage {
    DECLARE_DYNAMIC(CZezaFx3dDistPage)
public:
    enum : UINT {
        IDC_RESET = 8732,
        // Left-top x, y; right-top x, y; left-bottom x, y; right-bottom x, y.
        IDC_FIRST_CORNER_EDIT = 8734,
        IDC_LAST_CORNER_EDIT = 8741,
        // The preview editing toggles of the movement page's template (none in this one).
        IDC_PREVIEW = 6872,
        IDC_EDIT = 8605
    };

    CZezaFx3dDistPage();

    BOOL OnInitDialog() override;
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void InitGeometryControls() override;
    void ApplyGeometryToObject(PlayListEntry* object) override;
    void OnTrackingEnd() override;
    bool SyncFromObject() override;

    // A coordinate typed into one of the eight edits.
    void OnEditValue(UINT editId, int32_t value);
    void Reset();
    // The coordinate of the quadrangle (0..7: x0, y0, ... in its corner order) an edit shows.
    static int CoordinateOfEdit(UINT editId);

protected:
    void RefreshEdits() override;
    bool& KeyframeGuard() override;
    void OnAnimationDeleted() override;
    afx_msg LRESULT OnValueTypedMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CZezaFxEditIntValue m_edits[8];
};
