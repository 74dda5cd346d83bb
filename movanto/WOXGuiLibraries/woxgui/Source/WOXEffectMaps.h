// Coordinate maps of the GUI picture effects: for each destination pixel, where to sample the
// source (a remapping such as a lens). Computed exactly on a grid and interpolated in between.
#pragma once

#include <imaging/RuviIpl.h>

#include <memory>
#include <vector>

// The maps are one-channel float "GRAY" images of the image library, rows top to bottom.
struct IplImageDeleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using IplImagePtr = std::unique_ptr<IplImage, IplImageDeleter>;

class CWOX_IplEffectMaps {
public:
    CWOX_IplEffectMaps() = default;
    virtual ~CWOX_IplEffectMaps() = default;
    CWOX_IplEffectMaps(const CWOX_IplEffectMaps&) = delete;
    CWOX_IplEffectMaps& operator=(const CWOX_IplEffectMaps&) = delete;

    virtual bool IsDirty() const { return false; }
    virtual void Prepare() {}
    // Where destination pixel (x, y) samples the source; this class maps nothing.
    virtual void Map(float /*x*/, float /*y*/, float* /*sx*/, float* /*sy*/) const {}

    // Builds the maps when they are dirty or the size or strength changed.
    void Update(int width, int height, int strength);
    // Sizes below 1 are refused and leave the maps as they were.
    void Build(int width, int height, int strength);
    // Map, then limited to the picture when the clamp flag is set.
    void MapClamped(float x, float y, float* sx, float* sy) const;

    void SetGridSteps(int stepX, int stepY);
    void SetClamp(bool clamp) { m_bClamp = clamp; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetStrength() const { return m_nStrength; }
    const IplImage* GetXMap() const { return m_xMap.get(); }
    const IplImage* GetYMap() const { return m_yMap.get(); }

protected:
    int m_nStrength = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

private:
    void FillGrid();
    void Interpolate();

    int m_nStepX = 10;
    int m_nStepY = 10;
    bool m_bClamp = true;
    IplImagePtr m_xMap;
    IplImagePtr m_yMap;
};

// A lens: the centre of the picture enlarged, its edges compressed; the top-left corner stays.
class CWOX_IplFisheyeMaps : public CWOX_IplEffectMaps {
public:
    void Prepare() override;
    void Map(float x, float y, float* sx, float* sy) const override;

private:
    float m_fR2 = 0.0f;
    float m_fCentreX = 0.0f;
    float m_fCentreY = 0.0f;
    float m_fScale = 1.0f;
};
