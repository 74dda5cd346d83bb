// The two effect pages that work on the colours of the monitor's picture: the chroma key page (nine
// mix modes, the threshold pair of the mode, and for colour keying a rectangle drawn on the video
// monitor whose colours are keyed out) and the colour page (red, green, blue and saturation, a
// colour wheel for hue and strength, white balance picked with the pipette, red-eye rectangles
// drawn on the monitor, automatic colours).
#pragma once

#include "easyfx/ZezaFx_SizePos.h"

#include "WOXColorWheel.h"
#include "WOXTrackerListeners.h"

#include <cstdint>

#define IDD_EASYFX_CHROMAKEY 8670
#define IDD_EASYFX_COLOR 8932

// ---- Chroma key ----

struct MixModeRow {
    UINT radio;
    const char* text;
    uint32_t bit;
    UINT firstLabel, secondLabel;  // string resources; 0 for an empty label
    int32_t firstWord, secondWord; // the object's key words of the pair; -1 for none
};
// Rows 0..8 in the order of the page.
const MixModeRow& MixModeRowAt(int index);
// The row of the object's mode; 0 (plain mix) when it has none of the nine.
int MixModeIndexOf(const PlayListEntry* object);
// The faders from a stored pair and back; the water mode (8) scales them.
void ThresholdsToFaders(int index, int32_t first, int32_t second, long* fader1, long* fader2);
void FadersToThresholds(int index, long fader1, long fader2, int32_t* first, int32_t* second);
// The object's key colour range widened by the pixels of the rectangle (view coordinates of a
// 24-bit bottom-up frame of the view's size) 5 pixels in from each side; with restart the range
// starts empty. A point outside the frame reads as white, as GetPixel's invalid answer does.
// Nothing is stored without frame.
bool SampleKeyColours(PlayListEntry* object, const BITMAPINFOHEADER* info, const uint8_t* bits, bool restart,
                      const RECT& rect);

class CZezaFxChromakeyPage : public CZezaFx_Base_VideoFx, public CTrackerOwnerListener {
public:
    enum : UINT {
        IDC_FADER1 = 8679,
        IDC_FADER2 = 8681,
        IDC_LABEL1 = 8706,
        IDC_LABEL2 = 8707,
        IDC_RECTANGLE = 8705,
        IDC_RESET = 8928,
        IDC_COLOUR_RADIO = 8760
    };
    CZezaFxChromakeyPage();
    ~CZezaFxChromakeyPage() override;

    void Activate(bool active) override;
    bool LoadSkin() override;
    void DefineSliderEffects() override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    void OnSliderMoved(UINT faderId, long position) override;

    // The mode of the row on the object; the colour mode offers the rectangle tool.
    void SelectMode(int index);
    // Both fader positions into the pair of the object's mode.
    void WriteThresholds(long fader1, long fader2);
    // A rectangle drawn on the monitor: its colours keyed out in the colour mode.
    void TakeRectangle(const Quadrangle& q, bool ctrlHeld);
    void StartRectangleTool();
    void Reset();
    // The arrangement's frame at the play cursor in the monitor's size; null without one.
    IWOXVideoFrame* RenderMonitorFrame();

    void OnTrackerQuadrangleChanged(const CWOX_Sender& sender, const Quadrangle& before,
                                    const Quadrangle& after, UINT flags) override;
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender&, int, const Quadrangle&, Quadrangle*, bool) override {
        return true;
    }
    void OnTrackerOwnerDestroyed() override { m_monitor = nullptr; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Detach();
    CEasyFxTrackerOwner* m_monitor = nullptr;
};

// ---- Colour ----

// The wheel's coordinates (-100..100) from hue (-32768..32768 for -pi..pi) and strength
// (0..32640), and back.
void WheelFromHueStrength(int32_t hue, int32_t strength, int32_t* first, int32_t* second);
void HueStrengthFromWheel(double first, double second, int32_t* hue, int32_t* strength);
// The red-eye region (fractions of the media size) of a rectangle drawn over the object's output
// rectangle in the view; false when they do not overlap or the output rectangle is empty.
bool CalcRedEyeRegion(const RECT& drawn, const RECT& output, SIZE media, double region[4]);
// The automatic colours' value: the engine's levels reading takes it as not yet measured.
#define AUTO_COLOURS_UNMEASURED 0x10002

class CZezaFxColorPage : public CZezaFx_Base_VideoFx,
                         public CWOX_ColorWheelListener,
                         public CTrackerOwnerListener,
                         public CPipetteListener {
public:
    enum : UINT {
        IDC_WHEEL = 8990,
        IDC_WHITE_BALANCE = 8961,
        IDC_PIPETTE = 8962,
        IDC_RED_EYE = 8963,
        IDC_RED_EYE_TOOL = 8964,
        IDC_AUTO_COLOURS = 8993,
        IDC_RESET = 8947,
        IDC_TONE = 8969,
        IDC_TONE_BUTTON = 8972
    };
    CZezaFxColorPage();
    ~CZezaFxColorPage() override;

    void Activate(bool active) override;
    bool LoadSkin() override;
    void DefineSliderEffects() override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void CollectEffectIds() override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool StoreValuesAtCursor() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;

    void SetWhiteBalance(bool on);
    void SetRedEye(bool on);
    void SetAutoColours(bool on);
    void Reset();
    // The wheel's position as hue and strength at the cursor.
    void WheelMoved(float first, float second);
    // The pipette's click in the monitor's preview.
    void ColourPicked(POINT point);
    // A rectangle drawn on the monitor becomes a red-eye region.
    void TakeRedEyeRectangle(const Quadrangle& q);
    void ShowToolHint(UINT button);

    void OnColorChanging(const CWOX_Sender& sender) override;
    void OnColorChanged(const CWOX_Sender& sender) override;
    void OnTrackerQuadrangleChanged(const CWOX_Sender& sender, const Quadrangle& before,
                                    const Quadrangle& after, UINT flags) override;
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender&, int, const Quadrangle&, Quadrangle*, bool) override {
        return true;
    }
    void OnTrackerOwnerDestroyed() override { m_monitor = nullptr; }
    void OnPipetteClicked(const CWOX_Sender& sender, int x, int y) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Detach();
    SimpleFxItem& Item(EffectItemRef& r) { return *static_cast<SimpleFxItem*>(r.Get()); }
    CWOX_ColorWheel m_wheel;
    EffectItemRef m_hue, m_strength, m_redEye, m_whiteBalance;
    CEasyFxTrackerOwner* m_monitor = nullptr;
};
