// The rotate and mirror page: three knobs and angle fields for the turns about X, Y and Z, the
// horizon correction fader and field, quarter turns, mirrors and the rotation presets. The
// monitor's tracker only shows the turned frame: a drag there never changes the object.
#pragma once

#include "easyfx/ZezaFx_Base.h"
#include "easyfx/ZezaFx_Reticule.h"
#include "easyfx/ZezaFx_Rotation.h"
#include "easyfx/ZezaFx_SizePos.h"

#include "WOXFader.h"

#include <memory>

class CWOX_Knob;

#define IDD_EASYFX_ROTATE 6873
// The monitor's tracker mode that shows a turned frame without letting it be dragged.
#define MONITOR_TRACKER_MODE_ROTATION 18

// An angle field: commits on Enter and when it loses the focus; shows the whole degrees typed.
class CZezaFx_RotEdit : public CZezaFxEditValue {
public:
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value);

protected:
    std::string Displayed() const override;
    bool Take(const char* text, LPARAM* lParam) override;

private:
    int32_t m_value = 0;
};

class CZezaFx_RotSubPage : public CZezaFx_Base_SizePos, public CWOX_FaderListener {
    DECLARE_DYNAMIC(CZezaFx_RotSubPage)
public:
    enum : UINT {
        IDC_RESET = 6901,
        IDC_KNOB_X = 6904,
        IDC_KNOB_Y = 6905,
        IDC_KNOB_Z = 6906,
        IDC_EDIT_X = 7080,
        IDC_EDIT_Y = 7081,
        IDC_EDIT_Z = 7082,
        IDC_TURN_LEFT = 405,
        IDC_TURN_RIGHT = 406,
        IDC_HORIZON_FADER = 8238,
        IDC_HORIZON_EDIT = 8725,
        IDC_MIRROR_VERT = 6899,
        IDC_MIRROR_HORIZ = 6900,
        IDC_GUIDE_GRID = 8729,
        IDC_PRESETS = 6898,
        IDC_LOAD_PRESET = 7045,
        IDC_SAVE_PRESET = 7046
    };

    CZezaFx_RotSubPage();
    ~CZezaFx_RotSubPage() override;

    BOOL OnInitDialog() override;
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void Activate(bool active) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void RefreshControls() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnTrackingEnd() override {}
    bool OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged, bool firstStep) override;
    void OnTrackerValue(int, int) override {}

    // IEffectPage.
    bool StoreValuesAtCursor() override;
    bool IsRotationEditing() const { return m_editing; }
    bool CommitExternalEdit(int) override { return true; }
    void ReloadFromObject() override { RefreshControls(); }
    bool SyncFromObject() override { return true; }
    bool ResyncFromObject() override { return true; }

    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

    // The page's handling of a knob, an angle field and the preset list (also reached by tests).
    void OnKnob(UINT knobId, int32_t position);
    void OnAngleCommitted(UINT editId);
    void OnHorizonFader(long hundredths);
    void FillPresets();
    bool ChoosePreset(int index);
    const easyfx::RotationPresetMap& Presets() const { return m_presets; }
    easyfx::RotationEditor& Editor() { return m_editor; }
    // The guide grid over the monitor's display window; null without one.
    CZezaFx_Reticule* GuideGrid() const { return m_grid && m_grid->GetSafeHwnd() ? m_grid.get() : nullptr; }

protected:
    afx_msg LRESULT OnKnobMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnValueTypedMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool Applicable() const;
    int32_t EditPosition();
    void ShowDisplays(int excludedAxis);
    void ShowGuideGrid(bool show);
    // The monitor's tracker shows the turned frame (mode 18) while the page edits.
    void BeginRotationEditing();
    void EndRotationEditing();
    void UpdateRotationTracker(int32_t position);
    // The animation question; after a change of an animated object.
    void KeyAnimatedChange(int32_t position);
    void HorizonFrame(double* width, double* height) const;
    CWOX_Knob* Knob(UINT id) const;
    CWOX_Fader* Fader() const;

    easyfx::RotationEditor m_editor;
    easyfx::RotationPresetMap m_presets;
    CZezaFx_RotEdit m_edits[4]; // X, Y, Z, horizon
    std::unique_ptr<CZezaFx_Reticule> m_grid;
    bool m_faderListened = false;
    bool m_editing = false;
    int m_savedTrackerMode = 0;
    bool m_showing = false;
};
