// The slider pages of the effect area: image optimisation, distortion, art filters, brightness,
// sharpness, and the placeholder page of the video plug-in manager.
#pragma once

#include "easyfx/ZezaFx_Base.h"
#include "easyfx/ZezaFx_Values.h"

#include <array>
#include <string>

// Dialog templates of the pages.
#define IDD_EASYFX_OPTIMIZE 7820
#define IDD_EASYFX_DISTORTION 8618
#define IDD_EASYFX_ARTFILTERS 8631
#define IDD_EASYFX_BRIGHTNESS 8930
#define IDD_EASYFX_SHARPEN 8931
#define IDD_EASYFX_VPM 9000

// Makes the pages' dialog templates known (once).
void RegisterEasyFxTemplates();

// The optimisation page: four rows driven through their page values, "Auto", the two automatic
// presets, "Appliquer à tous" and "Réinitialiser".
class CZezaFx_OptimizeSubPage : public CZezaFx_Base_VideoFx {
public:
    struct Row {
        UINT checkId;
        const char* checkName;
        UINT faderId;
        const char* faderName;
        UINT editId;
        const char* editName;
        EffectParamId effect;
    };
    static const std::array<Row, 4> kRows;
    enum : UINT {
        IDC_AUTO = 7810,
        IDC_APPLY_ALL = 7797,
        IDC_RESET = 7798,
        IDC_AUTO_COLOURS = 7857,
        IDC_AUTO_EXPOSURE = 7859
    };

    CZezaFx_OptimizeSubPage();
    bool LoadSkin() override;
    BOOL OnInitDialog() override;
    void BindObject(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag) override;
    void RefreshControls() override;

    void OnSliderMoved(UINT faderId, long position) override;
    void OnSliderReleased(UINT faderId) override;
    void OnValueTyped(HWND edit, LPARAM value) override;

    // Stores a page value into the bound object; commits unless quiet.
    void SetOptimisationValue(EffectParamId effect, int32_t value, bool quiet);
    // The other video, picture and title objects "Appliquer à tous" reaches.
    std::vector<PlayListEntry*> CollectTargetObjects(bool selectedOnly);
    void ApplyToAll();
    void Reset();
    // Gamma and contrast derived from the object's picture; false when no picture was analysed.
    bool Auto();
    // Applies one of the two automatic presets (path relative to the shared content folder).
    bool ApplyAutoPreset(const std::string& path);
    // The resolved paths of the two automatic presets.
    static std::string AutoColoursPath();
    static std::string AutoExposurePath();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    const Row* RowOfFader(UINT id) const;
    bool IsAutoPresetApplied() const;
    std::array<CZezaFxEditIntValue, 4> m_edits;
};

class CZezaFxDistortionPage : public CZezaFx_Base_VideoFx {
public:
    CZezaFxDistortionPage();
    void DefineSliderEffects() override;
    bool LoadSkin() override;
    void CollectEffectIds() override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    void Reset();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CZezaFxArtFiltersPage : public CZezaFx_Base_VideoFx {
public:
    enum : UINT { IDC_MOVE = 8629, IDC_QUANTISE = 8630, IDC_OUTLINE = 8662, IDC_RESET = 8926 };
    CZezaFxArtFiltersPage();
    void DefineSliderEffects() override;
    bool LoadSkin() override;
    void BuildOfferedItems() override;
    void CollectEffectIds() override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    void OnSliderMoved(UINT faderId, long position) override;
    void OnSliderReleased(UINT faderId) override;
    // The outline check box and its variants (radio mode when a variant was clicked).
    void ApplyOutline(bool radioMode);
    void Reset();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CZezaFxBrightnessPage : public CZezaFx_Base_VideoFx {
public:
    enum : UINT { IDC_AUTO_EXPOSURE = 8912, IDC_TONAL_RANGE = 8925, IDC_RESET = 8927 };
    CZezaFxBrightnessPage();
    void DefineSliderEffects() override;
    bool LoadSkin() override;
    void CollectEffectIds() override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    void SelectTonalRange(int index);
    void SetAutoExposure(bool on);
    void Reset();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CZezaFxSharpenPage : public CZezaFx_Base_VideoFx {
public:
    enum : UINT {
        IDC_SHARPEN_FADER = 8915,
        IDC_SHARPEN_EDIT = 8917,
        IDC_APPLY_FADER = 8921,
        IDC_APPLY_EDIT = 8922,
        IDC_RESET = 8929
    };
    CZezaFxSharpenPage();
    bool LoadSkin() override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void BuildOfferedItems() override;
    void CollectEffectIds() override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool StoreValuesAtCursor() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    void OnSliderMoved(UINT faderId, long position) override;
    void OnSliderReleased(UINT faderId) override;
    void OnValueTyped(HWND edit, LPARAM value) override;

    int32_t GetSharpenPosition();
    void SetSharpenPosition(int32_t position);
    int32_t GetApplyPosition();
    void SetApplyPosition(int32_t position);
    void Reset();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CZezaFxEditIntValue m_sharpenEdit, m_applyEdit;
    EffectItemRef m_sharpen, m_soften;
    SimpleFxItem& Sharpen() const { return *static_cast<SimpleFxItem*>(m_sharpen.Get()); }
    SimpleFxItem& Soften() const { return *static_cast<SimpleFxItem*>(m_soften.Get()); }
};

// Stands in the place of the video plug-in manager page: its description only, no object.
class CZezaFxVideoPluginManagerDummy : public CNonModalObjectDialog {
public:
    CZezaFxVideoPluginManagerDummy();
    void Activate(bool active) override;
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    virtual void Unused() {}
};
