// Loaders and writers of GUI bitmaps: blank bitmaps, copies of parts of another bitmap (unscaled,
// tiled or resampled, border-preserving), BMP, JPEG and PNG files, GDI bitmaps; JPEG writing.
// Every loader fills a WOXDIBData with memory from AllocDIBMemory and marks it owned.
#pragma once

#include "WOXDIB.h"

#include <string>

// Largest width or height a picture file may announce; larger ones are refused before any
// allocation (a skin picture is far smaller).
constexpr int WOXDIB_MAX_DIMENSION = 16384;
// Largest pixel block a picture file may make us allocate.
constexpr int64_t WOXDIB_MAX_IMAGE_BYTES = int64_t(1) << 30;

// Each returns false with an empty record (and the last error set) on failure.
bool LoadDIBFromParams(WOXDIBData* record, int width, int height, int bitCount, int colourCount);
bool LoadDIBFromHBITMAP(WOXDIBData* record, HBITMAP bitmap);
bool WriteDIBToHBITMAP(const WOXDIBData* record, CBitmap* target, int width, int height, COLORREF background);
bool CopyDIBRect(WOXDIBData* record, const CWOX_DIBBase* source, const RECT* rect);
bool CopyDIBScaled(WOXDIBData* record, const CWOX_DIBBase* source, const RECT* rect, int targetWidth,
                   int targetHeight, int mode, int interpolation);
bool CopyDIBWithBorders(WOXDIBData* record, const CWOX_DIBBase* source, const RECT& sourceRect,
                        const RECT& borders, int targetWidth, int targetHeight, int centreMode,
                        const RECT& sideModes, int interpolation);
bool LoadDIBFromBMPFile(WOXDIBData* record, const char* path);
bool LoadDIBFromJPGFile(WOXDIBData* record, const char* path);
// Quality 0.0..1.0 (clamped) as the encoder's 0..100.
int JpegQualityFromFraction(float quality);
bool SaveDIBToJPGFile(const WOXDIBData* record, const char* path, float quality);
// PNG (any picture the platform decodes): mode 2 32-bit RGB, 6 32-bit premultiplied BGRA, others 24-bit.
bool LoadDIBFromPictureFile(WOXDIBData* record, const char* path, int mode);

// Frees what the record holds when it is marked owned and empties it.
void FreeDIBData(WOXDIBData* record);
// A loader's failure: the record emptied, the last error set; returns false.
bool FailDIBLoad(WOXDIBData* record, DWORD error);

namespace woxlibs::graphics {

class CWOX_DIBLoaderFromParams : public IWOX_DIBLoader {
public:
    CWOX_DIBLoaderFromParams(int width, int height, int bitCount, int colourCount)
        : m_width(width), m_height(height), m_bitCount(bitCount), m_colourCount(colourCount) {}
    bool Load(WOXDIBData* record) override;

private:
    int m_width, m_height, m_bitCount, m_colourCount;
};

class CWOX_DIBLoaderFromBitmap : public IWOX_DIBLoader {
public:
    explicit CWOX_DIBLoaderFromBitmap(HBITMAP bitmap) : m_bitmap(bitmap) {}
    bool Load(WOXDIBData* record) override;

private:
    HBITMAP m_bitmap;
};

class CWOX_DIBLoaderFromDIB : public IWOX_DIBLoader {
public:
    // Target width or height 0: unscaled copy; no borders: tiled or resampled; borders: border-preserving.
    CWOX_DIBLoaderFromDIB(const CWOX_DIBBase* source, const RECT* sourceRect, int targetWidth = 0,
                          int targetHeight = 0, int mode = 0, const RECT* sideModes = nullptr,
                          const RECT* borders = nullptr, int interpolation = 1);
    bool Load(WOXDIBData* record) override;

private:
    const CWOX_DIBBase* m_source;
    const RECT* m_sourceRect;
    int m_targetWidth, m_targetHeight, m_mode;
    const RECT* m_sideModes;
    const RECT* m_borders;
    int m_interpolation;
};

class CWOX_DIBLoaderFromBMP : public IWOX_DIBLoader {
public:
    explicit CWOX_DIBLoaderFromBMP(const char* path) : m_path(path ? path : "") {}
    bool Load(WOXDIBData* record) override;

private:
    std::string m_path;
};

class CWOX_DIBLoaderFromGDIPlus : public IWOX_DIBLoader {
public:
    CWOX_DIBLoaderFromGDIPlus(const char* path, int mode) : m_path(path ? path : ""), m_mode(mode) {}
    bool Load(WOXDIBData* record) override;

private:
    std::string m_path;
    int m_mode;
};

class CWOX_DIBWriterToBitmap : public IWOX_DIBWriter {
public:
    CWOX_DIBWriterToBitmap(CBitmap* target, int width, int height, COLORREF background)
        : m_target(target), m_width(width), m_height(height), m_background(background) {}
    bool Write(const WOXDIBData* record) override;

private:
    CBitmap* m_target;
    int m_width, m_height;
    COLORREF m_background;
};

} // namespace woxlibs::graphics

class CWOX_DIBLoaderFromJPG : public IWOX_DIBLoader {
public:
    explicit CWOX_DIBLoaderFromJPG(const char* path) : m_path(path ? path : "") {}
    bool Load(WOXDIBData* record) override;

private:
    std::string m_path;
};

class CWOX_DIBWriterToJPG : public IWOX_DIBWriter {
public:
    CWOX_DIBWriterToJPG(const char* path, float quality) : m_path(path ? path : ""), m_quality(quality) {}
    bool Write(const WOXDIBData* record) override;

private:
    std::string m_path;
    float m_quality;
};
