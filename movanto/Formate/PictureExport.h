// The built-in exporter of single pictures: the frame at the play cursor as a Windows bitmap or
// a JPEG file, at the arrangement's size widened or narrowed to square pixels (or 176 x 144 for
// the small variants).
#pragma once

#include "Formate/ExporterObject.h"

#include <cstdint>
#include <string>

// Format codes: the low byte chooses the picture kind.
#define PICTURE_CODE_BMP 59u
#define PICTURE_CODE_JPEG 60u
#define PICTURE_CODE_BMP_SMALL 65u
#define PICTURE_CODE_JPEG_SMALL 66u
// Export types of the two picture kinds.
#define EXPORT_TYPE_PICTURE_BMP 35
#define EXPORT_TYPE_PICTURE_JPEG 37
// The picture's remark when its aspect is not that of its size.
#define IDS_PICTURE_ASPECT_REMARK 7318

// The status block (40 bytes).
struct PictureExportStatus {
    uint32_t pes_Size; // 4
    uint32_t pes_Zero1;
    uint32_t pes_FormatCode; // low byte 59 or 60
    int32_t pes_Width;
    int32_t pes_Height;
    uint32_t pes_Zero2;
    double pes_AspectRatio;
    int32_t pes_JpegQuality; // -1: the JPEG writer's default
    uint32_t pes_Zero3;
};
static_assert(sizeof(PictureExportStatus) == 40 && offsetof(PictureExportStatus, pes_AspectRatio) == 24 &&
                  offsetof(PictureExportStatus, pes_JpegQuality) == 32,
              "PictureExportStatus keeps its layout");

class CPictureExport final : public CExporterObject {
public:
    CPictureExport();

    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t exporterFlags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteVideoFrame(uint32_t format, uint64_t frame, BITMAPINFOHEADER* picture,
                                 uint32_t* written, uint32_t flags) override;
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t flags) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override;
    STDMETHODIMP DoWithSettings(ExportSettingValues* values, uint32_t mode) override;

    // The block's defaults for a format code (the arrangement's size made square-pixelled).
    void SetPictureDefaults(uint32_t code);
    const PictureExportStatus& Status() const { return m_status; }

private:
    ~CPictureExport() override = default;
    double SizeAspect() const;

    PictureExportStatus m_status{};
    std::string m_path;
    uint32_t m_fileCode = 0;
};

// The built-in picture exporter with one reference.
IWOXVideoExport* CreatePictureExport();

// Widens or narrows a size to square pixels at an aspect ratio, keeping the height: the width
// aspect x height when it is a multiple of the alignment, else height x 4/3 when that is, else
// 320 x 240. An empty size becomes 320 x 240. The aspect becomes width / height.
void FitPictureSizeToAspect(int32_t* width, int32_t* height, double* aspect, int32_t alignment);
