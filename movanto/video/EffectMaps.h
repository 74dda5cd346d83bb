// Coordinate maps of the geometric effects: for every destination pixel (x, y) the source
// position (sx, sy) to resample from. A map pair is kept for one frame size and parameter and
// rebuilt only when either changes; it is evaluated exactly on a coarse grid of nodes and
// interpolated bilinearly in between.
#pragma once

#include "imaging/RuviIpl.h"

#include <cstdint>

class CIplEffectMaps {
public:
    CIplEffectMaps() = default;
    virtual ~CIplEffectMaps();
    CIplEffectMaps(const CIplEffectMaps&) = delete;
    CIplEffectMaps& operator=(const CIplEffectMaps&) = delete;

    // Compute when size or parameter differ from the stored ones.
    void Update(int32_t width, int32_t height, int32_t parameter);
    void Compute(int32_t width, int32_t height, int32_t parameter);
    void MapPointClamped(int32_t x, int32_t y, float* sx, float* sy);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int32_t Parameter() const { return m_Parameter; }
    // One-channel float images ("GRAY", top-left origin, DWORD rows) of width × height for the
    // library's remap; null before the first Compute or when no memory was left.
    const IplImage* XMapImage() const { return m_XMap; }
    const IplImage* YMapImage() const { return m_YMap; }
    // Their floats as one run of rows (a float row needs no padding), top row first.
    const float* XMap() const { return m_XMap ? reinterpret_cast<const float*>(m_XMap->imageData) : nullptr; }
    const float* YMap() const { return m_YMap ? reinterpret_cast<const float*>(m_YMap->imageData) : nullptr; }
    // How often the maps were made anew for a new size (tests: a parameter change reuses them).
    int32_t Allocations() const { return m_Allocations; }

protected:
    virtual void Prepare() = 0;
    virtual void MapPoint(int32_t x, int32_t y, float* sx, float* sy) = 0;

    int32_t m_Parameter = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_GridX = 10;
    int32_t m_GridY = 10;
    int32_t m_Clamp = 1;

private:
    void FreeMaps();

    IplImage* m_XMap = nullptr;
    IplImage* m_YMap = nullptr;
    int32_t m_Allocations = 0;
};

// Random displacement by up to the parameter in each direction.
class CIplExplodeMaps : public CIplEffectMaps {
public:
    CIplExplodeMaps();

protected:
    void Prepare() override {}
    void MapPoint(int32_t x, int32_t y, float* sx, float* sy) override;
};

// Bulge around the centre; the parameter is its radius (0: no bulge).
class CIplBonusMaps : public CIplEffectMaps {
protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float* sx, float* sy) override;
    float m_K = 0.5f;
    float m_CentreX = 0, m_CentreY = 0;
};

class CIplWhirlpoolMaps : public CIplEffectMaps {
protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float* sx, float* sy) override;
    float m_AngleScale = 0;
    float m_CentreX = 0, m_CentreY = 0;
    float m_Radius = 0;
};

class CIplFisheyeMaps : public CIplEffectMaps {
protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float* sx, float* sy) override;
    float m_Curvature = 0;
    float m_CentreX = 0, m_CentreY = 0;
    float m_Scale = 1;
};

// Displacement by the brightness gradient of a 24-bit picture (the ghost and water mix modes);
// parameter 0 is the ghost, 1 the water.
class CIplInvovMaps : public CIplEffectMaps {
public:
    // The picture's rows, bottom row first as stored, of the size passed to Update.
    void SetSource(const uint8_t* pixels) { m_Source = pixels; }

protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float* sx, float* sy) override;
    const uint8_t* m_Source = nullptr;
    int32_t m_RowStride = 0;
    float m_Scale = 1.0f;
    float m_Threshold = 3.0f;

private:
    float Brightness(int32_t x, int32_t y) const;
};

// A picture laid back as a plane towards a horizon; points above it map outside (-1, -1).
class CIplPlaneProjection : public CIplEffectMaps {
public:
    CIplPlaneProjection();

protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float* sx, float* sy) override;
    float m_Horizon = 0;
    float m_Stretch = 1.0f;
    float m_WidthF = 0;
    float m_Depth = 150.0f;
    float m_Offset = 0;
};

// 512 floats uniform in [-1, 1] with an index and an offset; one program-wide table.
struct RandomTable {
    RandomTable();
    float values[512];
    int32_t index;
    int32_t offset;
};
float RandomTableNext();
