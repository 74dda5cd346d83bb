/*
 * Turns JPEG streams in memory into bitmaps and video frames into JPEG streams. Decoding checks
 * the arguments, opens the stream, notes its chroma sampling in the context and then writes either
 * BGR rows or YUV planes into the context's output block. Encoding passes RGB rows straight to the
 * encoder, while YUV frames go through a small buffer that pads a few rows at a time to whole
 * blocks. The results belong to the context: a bitmap lasts until the next decode, a stream until
 * the next encode, and both end when the context is reset or destroyed. Nothing locks a context,
 * so one thread at a time may use it.
 */
#include "Formate/import/MemJpeg.h"

#include "core/Logger.h"
#include "imaging/JpegDecoder.h"
#include "imaging/JpegEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The rows of one block of samples.
constexpr int kJpegBlock = 8;

// Bytes of a 24-bit row, rounded up to a multiple of four as bitmaps require: width 5 needs 15
// bytes and gets (120 + 31) / 32 * 4 = 16.
int64_t Stride24(int64_t width) {
    return ((width * 24 + 31) / 32) * 4;
}

// The same rounding for 16 bits per pixel. Callers round odd widths up first, so width 5 counts as
// 6 and takes 12 bytes.
int64_t StridePacked(int64_t width) {
    return ((width * 16 + 31) / 32) * 4;
}

// Integer division drops the remainder: RoundUp(17, 16) is 32 / 16 * 16 = 32, and RoundUp(16, 16)
// stays 16. Meant for values that are not negative.
int32_t RoundUp(int32_t value, int32_t step) {
    return (value + step - 1) / step * step;
}

// The output bitmap with room for bytes of pixels; null when it cannot grow.
BITMAPINFOHEADER* PrepareOutput(MemJpegContext* c, int32_t width, int32_t height, int bitCount, uint32_t compression,
                                int64_t imageBytes) {
    // 40 is the size of the BITMAPINFOHEADER in front of the pixels. The sum is 64-bit, so a huge
    // canvas is refused here and does not wrap around.
    const int64_t needed = 40 + imageBytes;
    if (needed > INT32_MAX)
        return nullptr;
    if (!c->output || c->outputSize < needed) {
        // The new block is obtained before the old one is freed, so the context stays usable if
        // memory runs out. Old pixels are not carried over and new ones are not cleared: the
        // caller has to write the whole image area. Bitmap pointers handed out earlier become
        // invalid when the block is replaced.
        auto* grown = static_cast<uint8_t*>(malloc(size_t(needed)));
        if (!grown) {
            TraceLog("%s(%ld) CopyJpegBuffToDib_IJL:  ERROR unable to allocate dest dib\n", __FILE__, __LINE__);
            return nullptr;
        }
        free(c->output);
        c->output = grown;
        c->outputSize = needed;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(c->output);
    std::memset(header, 0, sizeof(*header));
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bitCount);
    header->biCompression = compression;
    header->biSizeImage = DWORD(imageBytes);
    return header;
}

// Names the layout whose planes can be taken over without resampling. With both chroma components
// at 1x1, luma 2x2 means 4:2:0 (YV12) and luma 2x1 means 4:2:2 (YUY2). Grey pictures, 4:4:4 and
// the rest give 0 and can only be decoded to RGB.
int32_t NativeFormatOf(const JpegStreamInfo& info) {
    if (!info.ycbcr || info.components != 3)
        return 0;
    const bool chromaFull = info.hSampling[1] == 1 && info.vSampling[1] == 1 && info.hSampling[2] == 1 &&
                            info.vSampling[2] == 1;
    if (!chromaFull)
        return 0;
    if (info.hSampling[0] == 2 && info.vSampling[0] == 2)
        return int32_t(MEMJPEG_YV12);
    if (info.hSampling[0] == 2 && info.vSampling[0] == 1)
        return int32_t(MEMJPEG_YUY2);
    return 0;
}

// Bottom-up BGR rows of the output; pixels the picture does not cover are cleared.
bool DecodeRgb(MemJpegContext* c, JpegDecoder* decoder, int32_t minWidth, int32_t minHeight,
               BITMAPINFOHEADER** bitmap) {
    const int32_t jw = decoder->Info().width, jh = decoder->Info().height;
    const int32_t width = std::max(minWidth, jw), height = std::max(minHeight, jh);
    const int64_t stride = Stride24(width);
    BITMAPINFOHEADER* header = PrepareOutput(c, width, height, 24, BI_RGB, stride * height);
    if (!header)
        return false;
    uint8_t* bits = c->output + 40;
    // A canvas larger than the picture is cleared whole. At equal size only the row padding needs
    // it, for width 5 the one byte at offset 15 of each 16-byte row; when rows have no padding the
    // decoder fills everything.
    if (width != jw || height != jh)
        std::memset(bits, 0, size_t(stride * height));
    else if (stride != int64_t(jw) * 3)
        for (int32_t y = 0; y < height; ++y) // row padding
            std::memset(bits + stride * y + int64_t(jw) * 3, 0, size_t(stride - int64_t(jw) * 3));
    // The picture sits at the top of the bottom-up bitmap.
    if (!decoder->DecodeRows(BottomUpPixelRows(bits, width, height, stride, PixelLayout::Bgr24)))
        return false;
    *bitmap = header;
    return true;
}

// Copies the decoder's raw planes into a planar or packed frame, with the picture at the top left
// and rows running top-down. Decode must have set NativeColorFormat for this stream first, because
// 4:2:0 fits only the planar targets and 4:2:2 only the packed ones.
bool DecodeYuv(MemJpegContext* c, JpegDecoder* decoder, uint32_t target, int32_t minWidth, int32_t minHeight,
               BITMAPINFOHEADER** bitmap) {
    const bool planar = IsPlanarJpegFormat(target);
    const int32_t native = c->NativeColorFormat;
    if ((planar && native != int32_t(MEMJPEG_YV12)) || (!planar && native != int32_t(MEMJPEG_YUY2)))
        return false; // the sampling does not fit the target
    const int32_t jw = decoder->Info().width, jh = decoder->Info().height;
    const int32_t width = std::max(minWidth, jw), height = std::max(minHeight, jh);
    uint8_t* planes[3];
    int32_t strides[3];
    // Runs before PrepareOutput, so a failed decode leaves the previous output block as it was.
    if (!decoder->DecodeRawPlanes(&c->planes, planes, strides))
        return false;
    // Chroma widths round up so that the last odd column keeps its sample: 5 luma columns have 3
    // chroma columns.
    const int32_t jcw = (jw + 1) / 2;
    if (planar) {
        // Planar rows carry no padding. A 5 x 5 canvas has 25 luma bytes and two chroma planes of
        // 3 x 3, together 43 bytes.
        const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2, jch = (jh + 1) / 2;
        const int64_t ySize = int64_t(width) * height, cSize = int64_t(cw) * ch;
        BITMAPINFOHEADER* header = PrepareOutput(c, width, height, 12, target, ySize + 2 * cSize);
        if (!header)
            return false;
        uint8_t* y = c->output + 40;
        uint8_t* first = y + ySize;
        uint8_t* second = first + cSize;
        // YV12 stores V before U; the other planar formats accepted here store U first.
        uint8_t* u = target == MEMJPEG_YV12 ? second : first;
        uint8_t* v = target == MEMJPEG_YV12 ? first : second;
        if (width != jw || height != jh) {
            // 16 and 128 are black in video-range YUV, where zeros would show as green. The two
            // chroma planes are adjacent, so one call fills both.
            std::memset(y, 16, size_t(ySize));
            std::memset(first, 128, size_t(2 * cSize));
        }
        for (int32_t r = 0; r < jh; ++r)
            std::memcpy(y + int64_t(r) * width, planes[0] + int64_t(r) * strides[0], size_t(jw));
        for (int32_t r = 0; r < jch; ++r) {
            std::memcpy(u + int64_t(r) * cw, planes[1] + int64_t(r) * strides[1], size_t(jcw));
            std::memcpy(v + int64_t(r) * cw, planes[2] + int64_t(r) * strides[2], size_t(jcw));
        }
        *bitmap = header;
        return true;
    }
    // The row length covers a whole pixel pair at odd widths, while the header keeps the true
    // width.
    const int64_t stride = StridePacked(RoundUp(width, 2));
    BITMAPINFOHEADER* header = PrepareOutput(c, width, height, 16, target, stride * height);
    if (!header)
        return false;
    uint8_t* out = c->output + 40;
    // Writes the same black as Y, chroma byte pairs, because in this layout every second byte is
    // luma.
    if (width != jw || height != jh)
        for (int64_t i = 0; i + 1 < stride * height; i += 2) {
            out[i] = 16;
            out[i + 1] = 128;
        }
    for (int32_t r = 0; r < jh; ++r) {
        uint8_t* o = out + stride * r;
        const uint8_t* yr = planes[0] + int64_t(r) * strides[0];
        const uint8_t* ur = planes[1] + int64_t(r) * strides[1];
        const uint8_t* vr = planes[2] + int64_t(r) * strides[2];
        // Each pass writes two pixels as Y, U, Y, V. At an odd width the last pair has only one
        // pixel and its luma is used twice: for jw 5 and x 2, column 5 does not exist and column 4
        // is repeated.
        for (int32_t x = 0; x < jcw; ++x) {
            o[4 * x] = yr[2 * x];
            o[4 * x + 1] = ur[x];
            o[4 * x + 2] = 2 * x + 1 < jw ? yr[2 * x + 1] : yr[2 * x];
            o[4 * x + 3] = vr[x];
        }
    }
    *bitmap = header;
    return true;
}

bool Decode(MemJpegContext* c, const uint8_t* data, int32_t size, BITMAPINFOHEADER** bitmap, uint32_t target,
            int32_t minWidth, int32_t minHeight) {
    *bitmap = nullptr;
    JpegDecoder decoder;
    if (size <= 0 || !decoder.Open(data, size_t(size))) {
        TraceLog("IJG Library Exited\n");
        return false;
    }
    // Set before the size limit and the target are looked at, so the caller can read the layout
    // even when the picture is then refused. DecodeYuv depends on it. If the stream cannot be
    // opened, the earlier value stays.
    c->NativeColorFormat = NativeFormatOf(decoder.Info());
    // A stream may claim any size; video frames stay within this many pixels.
    if (uint64_t(decoder.Info().width) * uint64_t(decoder.Info().height) > MEMJPEG_MAX_PIXELS)
        return false;
    // The limit above is on the product, so 16384 x 4096 still passes. Target 0 stands for 24-bit
    // RGB.
    const bool done = target == 0 ? DecodeRgb(c, &decoder, minWidth, minHeight, bitmap)
                                  : DecodeYuv(c, &decoder, target, minWidth, minHeight, bitmap);
    if (!done) {
        *bitmap = nullptr;
        // Logged only when the decoder left a message; a refusal without one adds no line.
        if (decoder.Message()[0])
            TraceLog("IJG Library Exited\n");
    }
    return done;
}

// Rows first..first+count-1 of a plane (top-down, stride), the last row and column repeated, into
// count rows of paddedWidth at the expansion buffer.
void ExpandRows(uint8_t* to, int32_t paddedWidth, const uint8_t* plane, int64_t stride, int32_t width,
                int32_t height, int32_t first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Rows past the end repeat the last one: with height 10, first 8 and count 8, the result
        // is row 8 once and row 9 seven times.
        const int32_t r = std::min(first + i, height - 1);
        uint8_t* row = to + int64_t(i) * paddedWidth;
        std::memcpy(row, plane + stride * r, size_t(width));
        // Repeating the edge pixel, rather than using a fixed value, keeps a hard edge out of the
        // last JPEG block. Width must be at least 1, since row[width - 1] is read.
        std::memset(row + width, row[width - 1], size_t(paddedWidth - width));
    }
}

// Compresses one frame into the context's destination, leaving reserve bytes free in front. The
// buffer and size outputs are written only on success, so after a failure the caller's *size still
// holds the reserve.
bool Encode(MemJpegContext* c, const BITMAPINFOHEADER* h, const uint8_t* bits, int32_t quality, int32_t reserve,
            uint8_t** buffer, int32_t* size) {
    const uint32_t format = h->biCompression;
    const bool rgb = format == BI_RGB && h->biBitCount == 24;
    const bool planar = IsPlanarJpegFormat(format);
    const bool packed = IsPackedJpegFormat(format);
    if (!rgb && !planar && !packed)
        return false;
    const int32_t width = h->biWidth;
    const int32_t height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // 65500 is the largest side libjpeg accepts. Ruling out empty pictures here also protects the
    // edge repetition, which reads the last row and column.
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500 || reserve < 0)
        return false;
    // With chroma at half width, one coding unit covers 16 luma and 8 chroma columns. Width 17 is
    // padded to 32 luma and 16 chroma columns.
    const int32_t padded = RoundUp(width, 16);
    const int32_t cPadded = padded / 2;
    if (!rgb) {
        // Room for 16 rows of each plane, enough for both layouts; for width 720 that is 11520 + 2
        // * 5760 = 23040 bytes. The buffer only grows, so frames of one size allocate once.
        const size_t need = size_t(padded) * 16 + size_t(cPadded) * 16 * 2;
        if (c->expansion.size() < need)
            c->expansion.resize(need);
    }
    c->destination.startOffset = reserve;
    bool encoded = false;
    if (rgb) {
        // A bottom-up bitmap: the first picture row is stored last.
        const PixelRows rows =
            BottomUpPixelRows(const_cast<uint8_t*>(bits), width, height, Stride24(width), PixelLayout::Bgr24);
        encoded = EncodeJpegRows(rows, quality, &c->destination);
    } else {
        uint8_t* ey = c->expansion.data();
        uint8_t* eu = ey + int64_t(padded) * 16;
        uint8_t* ev = eu + int64_t(cPadded) * 16;
        // Luma rows per chroma row: packed 4:2:2 is handed over in groups of 8 luma rows, planar
        // 4:2:0 in groups of 16. Both come with 8 chroma rows.
        const int v = packed ? 1 : 2;
        const int group = v * kJpegBlock;
        const int32_t cw = (width + 1) / 2;
        const int32_t ch = planar ? (height + 1) / 2 : height;
        const uint8_t* yPlane = bits;
        // Planar input is expected without row padding, chroma directly after width * height luma
        // bytes.
        const uint8_t* first = bits + int64_t(width) * height;
        const uint8_t* second = first + int64_t(cw) * ch;
        const uint8_t* uPlane = format == MEMJPEG_YV12 ? second : first;
        const uint8_t* vPlane = format == MEMJPEG_YV12 ? first : second;
        const int64_t packedStride = StridePacked(RoundUp(width, 2));
        // Supplies the encoder with one group of rows starting at luma row "row". Each call
        // overwrites the same expansion buffer, so the rows must be used up before the next call.
        // It captures local variables by reference and is valid only while Encode runs.
        const auto fill = [&](int32_t row, JpegRawRows& rows) {
            if (planar) {
                ExpandRows(ey, padded, yPlane, width, width, height, row, group);
                // Luma row 16 belongs to chroma row 8, hence the halving.
                ExpandRows(eu, cPadded, uPlane, cw, cw, ch, row / 2, kJpegBlock);
                ExpandRows(ev, cPadded, vPlane, cw, cw, ch, row / 2, kJpegBlock);
            } else {
                for (int i = 0; i < group; ++i) {
                    // Rows below the picture repeat the last one, as ExpandRows does for planes.
                    const uint8_t* p = bits + packedStride * std::min(row + i, height - 1);
                    uint8_t* yr = ey + int64_t(i) * padded;
                    uint8_t* ur = eu + int64_t(i) * cPadded;
                    uint8_t* vr = ev + int64_t(i) * cPadded;
                    // Splits Y, U, Y, V into three planes. For width 5 this makes 3 passes over 12
                    // bytes, which is the whole packed row.
                    for (int32_t x = 0; x < cw; ++x) {
                        yr[2 * x] = p[4 * x];
                        yr[2 * x + 1] = p[4 * x + 2];
                        ur[x] = p[4 * x + 1];
                        vr[x] = p[4 * x + 3];
                    }
                    // Padding starts after the last full pair, not at width, because an odd width
                    // already received a sixth luma value from its pair.
                    std::memset(yr + 2 * cw, yr[2 * cw - 1], size_t(padded - 2 * cw));
                    std::memset(ur + cw, ur[cw - 1], size_t(cPadded - cw));
                    std::memset(vr + cw, vr[cw - 1], size_t(cPadded - cw));
                }
            }
            // Only the first "group" luma pointers are set, 8 for packed frames and 16 for planar
            // ones.
            for (int i = 0; i < group; ++i)
                rows.y[i] = ey + int64_t(i) * padded;
            for (int i = 0; i < kJpegBlock; ++i) {
                rows.cb[i] = eu + int64_t(i) * cPadded;
                rows.cr[i] = ev + int64_t(i) * cPadded;
            }
        };
        encoded =
            EncodeJpegRawPlanes(width, height, quality, packed ? JpegChroma::Half422 : JpegChroma::Half420,
                                fill, &c->destination);
    }
    if (!encoded) {
        TraceLog("IJG Library Exited\n");
        return false;
    }
    int32_t length = 0;
    uint8_t* data = nullptr;
    // The length counts the reserved bytes too, so a length no greater than reserve means that no
    // stream was produced.
    if (!c->destination.GetCompressed(&length, &data) || length <= reserve)
        return false;
    *buffer = data;
    *size = length;
    return true;
}

} // namespace

// Y411 is handled here just like I420, as 4:2:0 planes with U first.
bool IsPlanarJpegFormat(uint32_t f) {
    return f == MEMJPEG_I420 || f == MEMJPEG_Y411 || f == MEMJPEG_YV12 || f == MEMJPEG_IYUV;
}

// All four codes are read and written with the same byte order, Y, U, Y, V.
bool IsPackedJpegFormat(uint32_t f) {
    return f == MEMJPEG_YUY2 || f == MEMJPEG_V422 || f == MEMJPEG_YUNV || f == MEMJPEG_YUYV;
}

// Does two jobs: a null pointer gets a new context, an existing one is emptied and reused. The
// caller's pointer must therefore be initialised, to null for a new context.
bool CreateMemJpegContext(MemJpegContext** context) {
    if (!context)
        return false;
    if (!*context) {
        *context = new (std::nothrow) MemJpegContext;
        return *context != nullptr;
    }
    MemJpegContext* c = *context;
    // Both buffers are released before the assignment below overwrites the pointers to them. The
    // reset also puts NativeColorFormat back to -1.
    free(c->output);
    c->destination.FreeBuffer();
    *c = MemJpegContext();
    return true;
}

void DestroyMemJpegContext(MemJpegContext** context) {
    if (!context || !*context)
        return;
    // The struct has no destructor to free this malloc block, so deleting a context directly would
    // leak it.
    free((*context)->output);
    (*context)->destination.FreeBuffer();
    delete *context;
    *context = nullptr;
}

bool CopyJpegBuffToDib(MemJpegContext* context, const uint8_t* data, int32_t size, BITMAPINFOHEADER** bitmap,
                       uint32_t target, int32_t minWidth, int32_t minHeight) {
    if (!bitmap)
        return false;
    *bitmap = nullptr;
    if (!context || !data || size <= 0)
        return false;
    if (target != 0 && !IsPlanarJpegFormat(target) && !IsPackedJpegFormat(target))
        return false;
    // Negative minimum sizes count as 0, which leaves the picture's own size as the canvas.
    return Decode(context, data, size, bitmap, target, std::max(0, minWidth), std::max(0, minHeight));
}

bool CopyDibToJpegBuff(MemJpegContext* context, uint8_t** buffer, int32_t* size, const BITMAPINFOHEADER* header,
                       const uint8_t* bits, int32_t quality) {
    if (!context || !buffer || !size || !header || !bits)
        return false;
    const uint32_t f = header->biCompression;
    if (!(f == BI_RGB && header->biBitCount == 24) && !IsPlanarJpegFormat(f) && !IsPackedJpegFormat(f)) {
        // Only an uncompressed bitmap of another depth is logged; an unknown compression code is
        // refused silently.
        if (f == BI_RGB)
            TraceLog("%s(%ld) CopyDibToJpegBuff_IJG:  ERROR color format not supported\n", __FILE__, __LINE__);
        return false;
    }
    // Quality is brought into 1 to 100, so 0 becomes 1 and 150 becomes 100. *size goes in by value
    // as the reserve and comes back through the pointer as the total length.
    return Encode(context, header, bits, std::clamp(quality, 1, 100), *size, buffer, size);
}

bool SaveDibAsJpegFile(const BITMAPINFOHEADER* header, const uint8_t* bits, const char* path, int32_t quality) {
    if (!path)
        return false;
    // Must be null, or CreateMemJpegContext would treat it as a context to reset.
    MemJpegContext* context = nullptr;
    if (!CreateMemJpegContext(&context))
        return false;
    uint8_t* data = nullptr;
    // Zero reserves nothing, so the file begins with the JPEG stream itself.
    int32_t size = 0;
    bool written = false;
    if (CopyDibToJpegBuff(context, &data, &size, header, bits, quality)) {
        if (FILE* f = fopen(path, "wb+")) {
            written = fwrite(data, 1, size_t(size), f) == size_t(size);
            // Buffered data may fail to reach the disk only on closing, so that result counts too.
            // fclose stands first so that the file is closed even after a short write.
            written = (fclose(f) == 0) && written;
        }
    }
    // Comes after the writing because data points into the context's own buffer.
    DestroyMemJpegContext(&context);
    return written;
}
