/*
 * Exports a single frame as a BMP or JPEG file through the general exporter interface. The
 * settings live in one status record, m_status, which SetStatus and DoWithSettings change and
 * GetExportInfo describes. InitWriter stores the path and a format code of its own, and
 * WriteVideoFrame then writes the whole file, so InitWriter has to come first. The format is held
 * in the low byte of a code; the bits above it may carry flags.
 */
#include "Formate/PictureExport.h"

#include "Formate/ExportReservoirs.h"
#include "frames/PictureFiles.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kResetFlag = 0x100000u;
// Ratios are compared with a tolerance because they come from divisions: 1.333333 still counts as
// 4:3.
constexpr double kAspectTolerance = 0.000001;

// Looks at the low byte alone, so flags in the upper bits do not matter. The small variant is the
// same file format with another default size.
bool IsBitmapCode(uint32_t code) {
    const uint32_t low = code & 0xFF;
    return low == PICTURE_CODE_BMP || low == PICTURE_CODE_BMP_SMALL;
}

bool IsJpegCode(uint32_t code) {
    const uint32_t low = code & 0xFF;
    return low == PICTURE_CODE_JPEG || low == PICTURE_CODE_JPEG_SMALL;
}

// Falls back to 4:3 for an empty size, which also avoids a division by zero.
double AspectOf(int32_t width, int32_t height) {
    return width > 0 && height > 0 ? double(width) / double(height) : 4.0 / 3.0;
}

} // namespace

// Keeps the height and derives the width from the aspect ratio, giving square pixels. With
// alignment 2, 720x576 at 4:3 becomes 768x576. The three values are in-out, and on return the
// aspect is that of the new size.
void FitPictureSizeToAspect(int32_t* width, int32_t* height, double* aspect, int32_t alignment) {
    if (!width || !height || !aspect)
        return;
    if (alignment < 1)
        alignment = 1;
    if (*width >= 1 && *height >= 1) {
        const double wide = *aspect * double(*height) + 0.5;
        // The range is tested before the cast, since converting a double that does not fit an
        // int32_t is undefined. An unusable value becomes 0 and is caught by the next test.
        int32_t w = wide > 0 && wide < 1e9 ? int32_t(wide) : 0;
        // A width off the alignment is not rounded but replaced by the 4:3 width: 16:9 at height
        // 480 gives 853, which is odd, so 640 is used. If that fails as well, as with height 1,
        // the result is 320x240.
        if (w < 1 || w % alignment != 0)
            w = int32_t(double(*height) * 4.0 / 3.0);
        if (w < 1 || w % alignment != 0) {
            *width = 320;
            *height = 240;
        } else {
            *width = w;
        }
        *aspect = double(*width) / double(*height);
    } else {
        *width = 320;
        *height = 240;
        *aspect = 320.0 * (1.0 / 240.0);
    }
}

// A picture has no sound, no play-out and no settings dialog.
CPictureExport::CPictureExport()
    : CExporterObject({.prepareSettings = S_OK,
                       .audioFormat = S_OK,
                       .audioBuffer = S_OK,
                       .proprietaryData = E_FAIL,
                       .playExportedFile = E_FAIL,
                       .hostInfo = S_OK,
                       .settingsDialog = E_FAIL}) {
    SetPictureDefaults(0);
}

// Gives null instead of throwing when memory runs out.
IWOXVideoExport* CreatePictureExport() {
    return new (std::nothrow) CPictureExport();
}

double CPictureExport::SizeAspect() const {
    return AspectOf(m_status.pes_Width, m_status.pes_Height);
}

// Resets the whole record, then applies the code: the low byte picks format and size, and the
// upper bits are kept in pes_FormatCode. A low byte that is not a bitmap code, 0 included, means
// JPEG.
void CPictureExport::SetPictureDefaults(uint32_t code) {
    m_status = PictureExportStatus{};
    m_status.pes_Size = 4;
    m_status.pes_Width = 320;
    m_status.pes_Height = 240;
    m_status.pes_AspectRatio = 4.0 / 3.0;
    m_status.pes_JpegQuality = -1;
    const uint32_t low = code & 0xFF;
    const uint32_t kind =
        low == PICTURE_CODE_BMP || low == PICTURE_CODE_BMP_SMALL ? PICTURE_CODE_BMP : PICTURE_CODE_JPEG;
    m_status.pes_FormatCode = (code & ~0xFFu) | kind;
    // The small variants have a fixed size and skip the arrangement. The aspect stays 4:3 while
    // 176/144 is about 1.222, so the description will carry the aspect remark.
    if (low == PICTURE_CODE_BMP_SMALL || low == PICTURE_CODE_JPEG_SMALL) {
        m_status.pes_Width = 176;
        m_status.pes_Height = 144;
        return;
    }
    // Works on copies, so the arrangement is not changed. Without one, 320x240 stays.
    if (const ProjektInfo* a = GetCurrentArrangement()) {
        int32_t width = a->pi_Res[0], height = a->pi_Res[1];
        double aspect = a->pi_AspectRatio;
        FitPictureSizeToAspect(&width, &height, &aspect, 2);
        m_status.pes_Width = width;
        m_status.pes_Height = height;
        m_status.pes_AspectRatio = AspectOf(width, height);
    }
}

STDMETHODIMP CPictureExport::GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) {
    if (!info)
        return S_OK;
    // The mask is input and output in one field: it must be read before the record is cleared, and
    // is then rebuilt from the parts really filled. Zero is taken as 0x7F.
    uint32_t mask = info->vsi_ValidMask;
    if (mask == 0)
        mask = 0x7F;
    std::memset(info, 0, sizeof *info);
    const int32_t width = m_status.pes_Width, height = m_status.pes_Height;
    uint32_t& valid = info->vsi_ValidMask;
    if (mask & VSI_MASK_TYPE) {
        info->vsi_FormatCode = VSI_TYPE_PICTURES;
        valid |= VSI_MASK_TYPE;
        if (mask == VSI_MASK_TYPE)
            return S_OK;
    }
    if (mask & VSI_MASK_FLAGS) {
        info->vsi_Flags = VSI_CAP_SINGLE_FRAME | VSI_CAP_NO_AUDIO;
        valid |= VSI_MASK_FLAGS;
    }
    if (mask & VSI_MASK_RECT) {
        info->vsi_Source = RECT{0, 0, width, height};
        valid |= VSI_MASK_RECT;
    }
    if (mask & VSI_MASK_ASPECT) {
        info->vsi_AspectRatio = SizeAspect();
        valid |= VSI_MASK_ASPECT;
    }
    if (mask & VSI_MASK_FRAME_RATE) {
        info->vsi_FrameRate = 25.0;
        valid |= VSI_MASK_FRAME_RATE;
    }
    if (mask & VSI_MASK_FIELD_ORDER) {
        info->vsi_FieldOrder = 0;
        valid |= VSI_MASK_FIELD_ORDER;
    }
    const uint32_t code = m_status.pes_FormatCode;
    if (mask & VSI_MASK_EXTENSION) {
        if (IsBitmapCode(code))
            std::strcpy(info->vsi_Extension, "bmp");
        else if (IsJpegCode(code))
            std::strcpy(info->vsi_Extension, "jpg");
        valid |= VSI_MASK_EXTENSION;
    }
    if (mask & VSI_MASK_DESCRIPTION) {
        std::string text = IsBitmapCode(code) ? "Bitmap " : IsJpegCode(code) ? "JPG " : "";
        char size[48];
        std::snprintf(size, sizeof size, "Export\r\n%dx%d ", width, height);
        text += size;
        // The stored aspect is compared with that of the size, and a difference adds a remark on
        // the pixels. For 320x240 at 4:3 the text is just "JPG Export", a line break and "320x240
        // ". A height of 0 gives -1, which no positive aspect matches.
        const double ratio = height > 0 ? double(width) / double(height) : -1.0;
        if (std::fabs(m_status.pes_AspectRatio - ratio) > kAspectTolerance) {
            char remark[256] = {};
            if (LoadStringA(nullptr, IDS_PICTURE_ASPECT_REMARK, remark, sizeof remark) <= 0)
                std::strcpy(remark, "pixels non carr\xc3\xa9s");
            text += "(" + CExportReservoirAspectRatio::Format(m_status.pes_AspectRatio) + " " + remark + ")";
        }
        // A text too long for the field is cut and still terminated.
        std::snprintf(info->vsi_Description, sizeof info->vsi_Description, "%s", text.c_str());
        valid |= VSI_MASK_DESCRIPTION;
    }
    return S_OK;
}

STDMETHODIMP CPictureExport::InitWriter(const char* path, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                                        uint32_t exporterFlags) {
    // WriteVideoFrame follows this code and not the one in m_status, which serves the description.
    // No file is opened here; an empty path is cleared so that a later write fails.
    m_fileCode = exporterFlags;
    if (!path || !*path) {
        m_path.clear();
        return E_FAIL;
    }
    m_path.assign(path, strnlen(path, MAX_PATH - 1));
    return S_OK;
}

// Nothing is left to do, as each frame is saved completely when it is written.
STDMETHODIMP CPictureExport::Finish() {
    return S_OK;
}

STDMETHODIMP CPictureExport::WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER* picture, uint32_t* written,
                                             uint32_t) {
    if (!picture)
        return E_FAIL;
    if (m_path.empty())
        return E_FAIL;
    // The pixels follow the header and a colour table of four bytes an entry: with biSize 40 and
    // biClrUsed 256 they start at byte 1064. With biClrUsed 0 they come right after the header.
    const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + picture->biSize + 4 * picture->biClrUsed;
    bool ok = true;
    if (IsBitmapCode(m_fileCode))
        ok = SUCCEEDED(SaveDIBAsBMP(m_path.c_str(), picture, bits));
    else if (IsJpegCode(m_fileCode))
        ok = SaveDIBAsJPEG(m_path.c_str(), picture, bits, m_status.pes_JpegQuality);
    else
        return S_OK;
    // The picture writers' failures reach the engine, which stops with them.
    if (!ok)
        return E_FAIL;
    if (written)
        *written = uint32_t(PictureDIBTotalSize(picture));
    return S_OK;
}

// A null buffer asks for the size; otherwise the size must match the record exactly.
STDMETHODIMP CPictureExport::GetStatus(void* buffer, int64_t* size, uint32_t) {
    if (!size)
        return E_POINTER;
    if (!buffer) {
        *size = sizeof(PictureExportStatus);
        return S_OK;
    }
    if (*size != int64_t(sizeof(PictureExportStatus)))
        return E_INVALIDARG;
    std::memcpy(buffer, &m_status, sizeof m_status);
    return S_OK;
}

STDMETHODIMP CPictureExport::SetStatus(const void* buffer, int64_t size, uint32_t flags) {
    // The reset flag wins over a buffer passed along with it. The low byte of the same flags still
    // chooses format and size.
    if (flags & kResetFlag) {
        SetPictureDefaults(flags);
        return S_OK;
    }
    if (buffer && size == int64_t(sizeof(PictureExportStatus))) {
        std::memcpy(&m_status, buffer, sizeof m_status);
        // The aspect in the caller's record is replaced by that of its width and height.
        m_status.pes_AspectRatio = SizeAspect();
        return S_OK;
    }
    // A buffer of the wrong size, or no buffer and no code, is a failure that still resets the
    // settings to the defaults. No buffer but a code in the low byte loads the defaults for that
    // code.
    if (buffer || (flags & 0xFF) == 0) {
        SetPictureDefaults(0);
        return E_FAIL;
    }
    SetPictureDefaults(flags);
    return S_OK;
}

STDMETHODIMP CPictureExport::DoWithSettings(ExportSettingValues* values, uint32_t mode) {
    if (!values)
        return E_POINTER;
    // The low byte says what to do, bits 8 to 19 which setting is meant. The group is reported in
    // esv_Handled even when the call then fails.
    const uint32_t action = mode & 0xFF, group = mode & 0xFFF00;
    values->esv_Handled = group;
    switch (group) {
    case ESV_CAPABILITIES:
        if (action != ESV_CHECK)
            return E_FAIL;
        values->esv_Capabilities = 0x3D00000u;
        return S_OK;
    case ESV_ASPECT: {
        const bool equal = std::fabs(values->esv_AspectRatio - SizeAspect()) <= kAspectTolerance;
        if (action == ESV_CHECK)
            return equal ? S_OK : S_FALSE;
        if (action == ESV_READ) {
            values->esv_AspectRatio = m_status.pes_AspectRatio;
            return S_OK;
        }
        if (action == ESV_SET) {
            // The aspect cannot reshape the picture: one that differs from width by height is
            // refused. At 320x240, 1.7778 gives S_FALSE; the size has to be set first.
            if (!equal)
                return S_FALSE;
            m_status.pes_AspectRatio = values->esv_AspectRatio;
            return S_OK;
        }
        return E_FAIL;
    }
    case ESV_RESOLUTION:
        if (action == ESV_CHECK)
            return IsExportResolutionInvalid(values->esv_Width, values->esv_Height) ? S_FALSE : S_OK;
        if (action == ESV_READ) {
            values->esv_Width = m_status.pes_Width;
            values->esv_Height = m_status.pes_Height;
            return S_OK;
        }
        if (action == ESV_SET) {
            if (IsExportResolutionInvalid(values->esv_Width, values->esv_Height))
                return S_FALSE;
            m_status.pes_Width = values->esv_Width;
            m_status.pes_Height = values->esv_Height;
            // The aspect follows the new size, so an aspect set earlier does not outlive a change
            // of resolution.
            m_status.pes_AspectRatio = SizeAspect();
            return S_OK;
        }
        return E_FAIL;
    default:
        return E_FAIL;
    }
}
