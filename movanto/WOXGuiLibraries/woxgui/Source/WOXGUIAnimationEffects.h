// The effects of the button animations (numbers of CreateGUIAnimation).
#pragma once

#include "Forward.h"
#include "WOXEffectMaps.h"
#include "WOXEffectPrimitives.h"
#include "WOXGUIAnimation.h"
#include "WOXImageBlend.h"

// The three bytes of every pixel turned round: a colour swap.
class CFCAnimation : public CGUIAnimation {
public:
    void ComputeEffect() override;
};

// A lens over the picture; the level holds at full once faded in.
class CFisheyeAnimation : public CGUIAnimation {
public:
    bool Apply(int level, DWORD elapsed) override;
    void ComputeEffect() override;

private:
    CWOX_IplFisheyeMaps m_maps;
};

// The picture dilated once; pulses down to nothing.
class CContourAnimation : public CGUIAnimation {
public:
    CContourAnimation() { m_nPulseMinimum = 0; }
    void ComputeEffect() override;
};

// Effects computed in HLS: two of hue, lightness and saturation moved by the parameters.
class CHLSAnimation : public CGUIAnimation {
public:
    void ComputeEffect() override;
    void SetParameters(int first, int second) override;
    int GetHueShift() const { return m_nHue; }
    int GetLightnessShift() const { return m_nLightness; }
    int GetSaturationShift() const { return m_nSaturation; }
    // One pixel's (hue, lightness, saturation) moved as the effect moves them.
    void ShiftPixel(uint8_t* hls) const;

protected:
    // Which two of the three the parameters move, and their defaults.
    enum EChannel { HUE, LIGHTNESS, SATURATION };
    CHLSAnimation(EChannel first, EChannel second, int firstDefault, int secondDefault);

private:
    void SetShift(EChannel channel, int value);

    EChannel m_first, m_second;
    int m_nFirstDefault, m_nSecondDefault;
    int m_nHue = 0;
    int m_nLightness = 0;
    int m_nSaturation = 0;
};

class CHueSatAnimation : public CHLSAnimation {
public:
    CHueSatAnimation() : CHLSAnimation(HUE, SATURATION, -30, -20) {}
};

class CLightSatAnimation : public CHLSAnimation {
public:
    CLightSatAnimation() : CHLSAnimation(LIGHTNESS, SATURATION, -20, 30) {}
};

class CLightHueAnimation : public CHLSAnimation {
public:
    CLightHueAnimation() : CHLSAnimation(LIGHTNESS, HUE, 100, -30) {}
};

// The caller fills the effect image (a second bitmap); mode 0 holds at full, 1 pulses, any other
// ends at once.
class CBlitAnimation : public CGUIAnimation {
public:
    bool Apply(int level, DWORD elapsed) override;
    void ComputeEffect() override {}
    void SetParameters(int first, int second) override;
    int GetMode() const { return m_nMode; }

private:
    int m_nMode = 0;
};

// A sparkle picture ("Palette/blend1.jpg" to "blend3.jpg" of the program folder, shared by all
// sparkle animations) laid over the picture at a random place while the level is high.
class CSparkleAnimation : public CGUIAnimation {
public:
    explicit CSparkleAnimation(int sparkle);
    ~CSparkleAnimation() override;
    bool Apply(int level, DWORD elapsed) override;
    void ComputeEffect() override;

    bool IsPlaced() const { return m_bPlaced; }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    // The shared picture this animation uses (null when it did not load).
    const CWOX_DIB* GetSparkleImage() const;

private:
    int m_nImage = 0;
    bool m_bPlaced = false;
    int m_nX = 0;
    int m_nY = 0;
    DWORD m_dwPlacementTime = 0;
    ImageBlend m_blend{255};
};

// A turning star drawn at a random place while the level is above 192.
class CStarAnimation : public CGUIAnimation {
public:
    bool Apply(int level, DWORD elapsed) override;
    void ComputeEffect() override;

    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    float GetAngle() const { return m_fAngle; }

private:
    void Place();

    CGuiSternPrimitive m_star;
    int m_nSize = 15;
    int m_nX = 0;
    int m_nY = 0;
    float m_fAngle = 0.0f;
    DWORD m_dwPlacementTime = 0;
};

// A pseudo-random number 0..32767 of the animations' placements.
int GuiAnimationRandom();
