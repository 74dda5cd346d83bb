// Frame measures for the analyses that look for scene cuts (colour histograms and their change
// from the previous frame), black frames (the darkness of five regions) and letterbox bars (the
// darkness of strips along the top and bottom edge). RGB24 frames take all three measures, the
// packed 4:2:2 formats YUY2, V422, YUNV and YUYV the darkness measures.
//
// A caller keeps one analysis per stream and one with the previous frame's values; per frame:
// AnalyseFrame with the previous one, read the flags, CopyFrom into the previous one, Reset. A new
// analysis lays out its regions and strips with its first frame and decides no cut on it.
#pragma once

#include <windows.h>

#include <cstdint>

#define IMAGEINFO_SCENE_CUT 0x1u
#define IMAGEINFO_BLACK_FRAME 0x2u
#define IMAGEINFO_BARS 0x4u

#define IMAGEINFO_HISTORY 10
#define IMAGEINFO_REGIONS 9
#define IMAGEINFO_STRIPS 12

class CImageInfo {
public:
    CImageInfo();
    virtual ~CImageInfo() = default;

    // mode: IMAGEINFO_SCENE_CUT, IMAGEINFO_BLACK_FRAME, IMAGEINFO_BARS (any combination).
    void AnalyseFrame(const BITMAPINFOHEADER* header, const uint8_t* bits, const CImageInfo* previous,
                      uint32_t mode);
    void Reset();
    void LayOutAreas(const BITMAPINFOHEADER* header);
    void CopyFrom(const CImageInfo& other);
    // Right and bottom are exclusive; a rectangle reaching outside the frame is not dark.
    bool IsRegionDark(const RECT& rect, const BITMAPINFOHEADER* header, const uint8_t* bits) const;
    bool IsStripDark(const RECT& rect, const BITMAPINFOHEADER* header, const uint8_t* bits) const;

    int32_t m_Fresh;
    uint32_t m_ResultFlags;
    int32_t m_Red[256];
    int32_t m_Green[256];
    int32_t m_Blue[256];
    int32_t m_DiffHistory[3][IMAGEINFO_HISTORY]; // red, green, blue; newest first
    int32_t m_MeanHistory[IMAGEINFO_HISTORY];
    int32_t m_PixelCount;
    int32_t m_ChannelChanged[3];
    RECT m_Regions[IMAGEINFO_REGIONS];
    RECT m_Strips[IMAGEINFO_STRIPS]; // six top strips, then six bottom strips
    float m_DarkThreshold;

private:
    void CountHistograms(const BITMAPINFOHEADER* header, const uint8_t* bits);
    void CompareWith(const CImageInfo& previous);
    bool IsBlackFrame(const BITMAPINFOHEADER* header, const uint8_t* bits) const;
    bool HasBars(const BITMAPINFOHEADER* header, const uint8_t* bits) const;
};
