// A test-only tool: runs one named kernel of the frame and bitmap code on pictures read from
// PPM (P6), PGM (P5), BMP or raw files and writes the result, so that outside tools (Python,
// ImageMagick, ffmpeg) can check our pixels.
//
//   frametool <kernel> [name=value ...] <inputs ...> <output>
//
// Inputs and outputs are picked by extension: .ppm (RGB), .pgm (grey), .bmp (a packed bitmap
// with its file header) and .raw (the bitmap's rows as stored: bottom-up, padded; needs
// width=, height= and bits= for inputs). A kernel is one row of the table at the end.
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/Video3.h"
#include "audio/samples/ProcessorFeatures.h"
#include "frames/bm_cdib.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "frames/bm_lpbi_scale.h"
#include "frames/VideoFrame.h"
#include "frames/DeInterlacer.h"
#include "model/PlayListEntry.h"
#include "video/EffectMaps.h"
#include "video/FrameStatistics.h"
#include "video/MixPrimitives.h"
#include "video/ObjectMixModes.h"
#include "video/SimdPixel.h"
#include "video/Video1.h"
#include "video/PhotoProjects.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "audio/samples/SbGlobals.h"
#include "video/VideoEngine.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "video/SmoothMoves.h"
#include "video/Video4.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A packed bitmap in its own block (header, table, rows).
struct Picture {
    // The header sits at the front of this block and the pixels follow it, so header() and bits()
    // are views that a reallocation makes stale. A default-built or moved-from Picture has an
    // empty block, and none of the accessors below may be used on it.
    std::vector<uint8_t> block;
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
    BYTE* bits() { return GetDIBBits(header()); }
    LONG width() { return header()->biWidth; }
    // Takes the magnitude, because a bitmap with a negative biHeight stores its rows top-down.
    // Code that cares about row order has to look at the sign in the header itself, as WritePnm
    // does.
    LONG height() { return std::abs(header()->biHeight); }
};

// The split command line. A name given twice keeps its last value, since main assigns into the
// map, while the files keep the order in which they were typed.
struct Args {
    std::map<std::string, std::string> values;
    std::vector<std::string> files; // inputs, then the output
    // The fallback stands in for a missing name, not for bad text: "volume=abc" gives 0. Base 0
    // lets strtol read prefixes, so "0x10" is 16 and "010" is 8.
    long Int(const std::string& name, long fallback) const {
        auto it = values.find(name);
        return it == values.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
    }
    // Reads left,top,right,bottom. Numbers that are missing stay 0, so "5,6" gives {5,6,0,0}, and
    // an absent name gives four zeros. The result cannot tell "absent" from "0,0,0,0"; kernels
    // that treat absence as the whole picture test values.count as well.
    RECT Rect(const std::string& name) const {
        RECT r{0, 0, 0, 0};
        auto it = values.find(name);
        if (it != values.end())
            std::sscanf(it->second.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
        return r;
    }
};

// Ends the process with code 2, the same code that a usage error gives. std::exit does not unwind
// the stack, so destructors of locals, PlacedBits among them, do not run. Being noreturn, it can
// close a function such as ReadPicture or MapsOf without a return after it.
[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "frametool: %s\n", text.c_str());
    std::exit(2);
}

// The length test comes first because s.size() - n is unsigned and would wrap for a short string.
// The comparison is case-sensitive, so "a.PPM" does not end with ".ppm".
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// An empty file gives an empty vector rather than an error; the picture readers compare the size
// with what they need before they index into it.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One test after the write covers both failures: a stream that did not open is already in a failed
// state, and write() on it leaves it so.
void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        Fail("cannot write " + path);
}

// Makes a block of header plus biSizeImage bytes, with no extra room for a colour table. The rows
// start as zeros, so pixels that a reader or kernel does not write, row padding included, come out
// as 0.
Picture NewPicture(LONG width, LONG height, WORD bits) {
    Picture p;
    BITMAPINFOHEADER h;
    // The header has to be filled in first, since its biSizeImage decides how large the block
    // becomes.
    if (!InitDIBHeader(&h, width, height, bits, 0, false))
        Fail("unusable picture size");
    p.block.assign(sizeof h + h.biSizeImage, 0);
    std::memcpy(p.block.data(), &h, sizeof h);
    return p;
}

// Netpbm: "P6"/"P5", width, height, maxval 255, one whitespace, then top-down rows.
Picture ReadPnm(const std::string& path) {
    const std::vector<uint8_t> data = ReadFile(path);
    size_t pos = 0;
    // Returns the next run of non-space characters, passing over white space and "#" comments up
    // to the end of their line. At the end of the data it returns an empty string, which atol
    // turns into 0, so a truncated header is caught by the size and maxval tests below.
    auto token = [&]() {
        while (pos < data.size() && (std::isspace(data[pos]) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        std::string t;
        while (pos < data.size() && !std::isspace(data[pos]))
            t += static_cast<char>(data[pos++]);
        return t;
    };
    const std::string magic = token();
    // The declarators are initialised from left to right, so the tokens are taken in file order:
    // width, height, maxval. Reordering the names would swap the values.
    const long w = std::atol(token().c_str()), h = std::atol(token().c_str()),
               maxval = std::atol(token().c_str());
    // Steps over exactly one byte after maxval. Using the token skipper here would eat pixels,
    // because a first sample of 10 or 32 looks like white space.
    ++pos;
    const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    // The 16384 limit also bounds the arithmetic: 16384 * 16384 * 3 is 805306368, so w * h *
    // channels fits even where long has 32 bits. The limits are tested before that product is
    // formed.
    if (!channels || w <= 0 || h <= 0 || w > 16384 || h > 16384 || maxval != 255)
        Fail("unsupported netpbm file " + path);
    if (data.size() < pos + static_cast<size_t>(w * h * channels))
        Fail("short netpbm file " + path);
    // The magic number picks the depth, not the extension: a P5 file named .ppm still becomes an
    // 8-bit picture.
    Picture p = NewPicture(w, h, channels == 3 ? 24 : 8);
    const DWORD stride = GetDIBStride(p.header());
    for (long y = 0; y < h; ++y) {
        const uint8_t* in = &data[pos + static_cast<size_t>(y * w * channels)];
        // Netpbm stores the top row first, the new bitmap the bottom row first. With h = 4, input
        // row 0 goes to stored row 3 and input row 3 to stored row 0. The output advances by the
        // padded stride, the input by w * channels: at w = 5 in 24 bits that is 16 bytes against
        // 15.
        BYTE* out = p.bits() + (h - 1 - y) * stride;
        for (long x = 0; x < w; ++x) {
            if (channels == 3) {
                // Netpbm has red, green, blue; a 24-bit bitmap has blue, green, red, so the outer
                // two bytes change places.
                out[x * 3] = in[x * 3 + 2];
                out[x * 3 + 1] = in[x * 3 + 1];
                out[x * 3 + 2] = in[x * 3];
            } else {
                out[x] = in[x];
            }
        }
    }
    return p;
}

// The bit depth chooses P6 or P5, whichever of the two extensions the path has. For 8 bits the
// stored bytes go out as they are: a colour table is not looked up, so a palette bitmap gives its
// index values as grey.
void WritePnm(Picture& p, const std::string& path) {
    const bool rgb = p.header()->biBitCount == 24;
    if (!rgb && p.header()->biBitCount != 8)
        Fail("netpbm output needs 8 or 24 bits");
    const LONG w = p.width(), h = p.height();
    const DWORD stride = GetDIBStride(p.header());
    std::string out = (rgb ? "P6\n" : "P5\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (LONG y = 0; y < h; ++y) {
        // The output must be top-down. A positive biHeight means bottom-up storage, so rows are
        // taken from the far end: with h = 4, output row 0 is stored row 3. With a negative
        // biHeight the stored order already fits.
        const LONG row = p.header()->biHeight > 0 ? h - 1 - y : y;
        const BYTE* in = p.bits() + row * stride;
        for (LONG x = 0; x < w; ++x) {
            if (rgb) {
                out += static_cast<char>(in[x * 3 + 2]);
                out += static_cast<char>(in[x * 3 + 1]);
                out += static_cast<char>(in[x * 3]);
            } else {
                out += static_cast<char>(in[x]);
            }
        }
    }
    WriteFile(path, out.data(), out.size());
}

// A .bmp file: the 14-byte file header ("BM", file size, 0, offset of the bits), then the
// packed bitmap. Every size read is checked against the file before use.
Picture ReadBmp(const std::string& path) {
    const std::vector<uint8_t> data = ReadFile(path);
    // 14 + 40 = 54 bytes is the least that holds the file header and a BITMAPINFOHEADER. This test
    // has to come before the offset at byte 10 and the fields of the bitmap header are read.
    if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M')
        Fail("not a bmp file " + path);
    uint32_t offset;
    // Copied rather than read through a pointer, since byte 10 is not a multiple of 4 and the
    // value would be misaligned.
    std::memcpy(&offset, &data[10], 4);
    Picture p;
    p.block.assign(data.begin() + 14, data.end());
    BITMAPINFOHEADER* h = p.header();
    // The header size is checked before the size helpers run, so that they work on the 40-byte
    // layout this tool handles.
    if (h->biSize != 40)
        Fail("bmp files with a header other than BITMAPINFOHEADER are not read here");
    const DWORD packed = GetDIBPackedSize(h);
    // The offset must point right behind header and table, because bits() derives the pixel
    // position from the header and never sees the file's offset. A 24-bit file without a table
    // needs 14 + 40 = 54; an 8-bit file with a 1024-byte table needs 1078. A file with a gap
    // before its pixels is refused.
    if (packed == 0 || packed > p.block.size() || offset != 14 + GetDIBHeaderSize(h) + GetDIBTableSize(h))
        Fail("inconsistent bmp sizes in " + path);
    // Drops whatever the file holds beyond the packed bitmap. Shrinking a vector does not
    // reallocate, and the size was compared above, so this step cannot grow the block.
    p.block.resize(packed);
    return p;
}

void WriteBmp(Picture& p, const std::string& path) {
    const DWORD packed = GetDIBPackedSize(p.header());
    if (packed == 0)
        Fail("the picture has no packed size");
    // The vector starts as zeros, which supplies the four reserved bytes at 6 to 9; only the
    // magic, the file size at 2 and the pixel offset at 10 are written by hand. The two numbers
    // are copied in the host's byte order, which must be little-endian for the format.
    std::vector<uint8_t> out(14 + packed);
    const uint32_t fileSize = 14 + packed,
                   offset = 14 + GetDIBHeaderSize(p.header()) + GetDIBTableSize(p.header());
    out[0] = 'B';
    out[1] = 'M';
    std::memcpy(&out[2], &fileSize, 4);
    std::memcpy(&out[10], &offset, 4);
    std::memcpy(&out[14], p.block.data(), packed);
    WriteFile(path, out.data(), out.size());
}

Picture ReadRaw(const std::string& path, const Args& args) {
    Picture p =
        NewPicture(args.Int("width", 0), args.Int("height", 0), static_cast<WORD>(args.Int("bits", 24)));
    const std::vector<uint8_t> data = ReadFile(path);
    // The match has to be exact, padding included: a 5 by 2 picture in 24 bits has 16-byte rows
    // and so needs 32 bytes, not 30. This also keeps the copy below inside the block, which was
    // sized from the same biSizeImage.
    if (data.size() != p.header()->biSizeImage)
        Fail("raw file size does not match width, height and bits");
    std::memcpy(p.bits(), data.data(), data.size());
    return p;
}

// The arguments are passed along because a raw file carries no header; its width=, height= and
// bits= apply alike to every raw input of one run.
Picture ReadPicture(const std::string& path, const Args& args) {
    if (EndsWith(path, ".ppm") || EndsWith(path, ".pgm"))
        return ReadPnm(path);
    if (EndsWith(path, ".bmp"))
        return ReadBmp(path);
    if (EndsWith(path, ".raw"))
        return ReadRaw(path, args);
    Fail("unknown input type " + path);
}

// Counterpart of ReadPicture with the same extensions. A .raw output loses the header, so size,
// depth and row order are then known only to the caller. Netpbm takes 8 or 24 bits; results in 16
// or 32 bits have to go to .bmp or .raw.
void WritePicture(Picture& p, const std::string& path) {
    if (EndsWith(path, ".ppm") || EndsWith(path, ".pgm"))
        WritePnm(p, path);
    else if (EndsWith(path, ".bmp"))
        WriteBmp(p, path);
    else if (EndsWith(path, ".raw"))
        WriteFile(path, p.bits(), GetDIBImageSize(p.header()));
    else
        Fail("unknown output type " + path);
}

// ---- kernels ------------------------------------------------------------------------------------
// Each takes the parsed arguments with the pictures read from the input files and returns the
// picture to write.

COLORREF Colour(const Args& a) {
    // A COLORREF holds red in its lowest byte: colour=0x0000FF is red and colour=0xFF0000 is blue,
    // the reverse of the usual web notation. Left out, the colour is black.
    return static_cast<COLORREF>(a.Int("colour", 0));
}

// The kernel itself changes nothing; the conversion comes from reading one file type and writing
// another. It shows the pattern of the kernels that work in place: the result is moved out of the
// input vector, which main does not use again.
Picture Convert(const Args&, std::vector<Picture>& in) {
    return std::move(in.at(0));
}

Picture FillRect(const Args& a, std::vector<Picture>& in) {
    Picture& p = in.at(0);
    const RECT r = a.Rect("rect");
    // Without rect= a null pointer is passed instead of the zero rectangle that Rect returns, so
    // "not given" and "0,0,0,0" reach the function as different requests.
    if (!FillBitmapColorRef(p.header(), p.bits(), Colour(a), a.values.count("rect") ? &r : nullptr))
        Fail("FillBitmapColorRef refused");
    return std::move(p);
}

Picture ClearRect(const Args& a, std::vector<Picture>& in) {
    Picture& p = in.at(0);
    const RECT r = a.Rect("rect");
    if (!ClearBitmap(p.header(), p.bits(), a.values.count("rect") ? &r : nullptr))
        Fail("ClearBitmap refused");
    return std::move(p);
}

Picture CopyRect(const Args& a, std::vector<Picture>& in) {
    Picture& dst = in.at(0);
    Picture& src = in.at(1);
    const RECT r = a.Rect("rect");
    // The address of r is passed even without rect=, so leaving it out asks for the rectangle
    // 0,0,0,0 and not for the whole source. The first input is changed in place and becomes the
    // result.
    if (!CopyBitmap(dst.header(), dst.bits(), a.Int("x", 0), a.Int("y", 0), src.header(), src.bits(), &r))
        Fail("CopyBitmap refused");
    return std::move(dst);
}

Picture Frame(const Args& a, std::vector<Picture>& in) {
    Picture& p = in.at(0);
    const RECT r = a.Rect("rect");
    DrawFrame24(p.header(), p.bits(), r.left, r.top, r.right, r.bottom, Colour(a));
    return std::move(p);
}

// A YUY2 frame filled with a colour by the frame code, written as raw YUYV rows.
Picture FillYuy2(const Args& a, std::vector<Picture>&) {
    RegisterVideoFrameRequestServices();
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_YUY2,
                          SIZE{static_cast<LONG>(a.Int("width", 16)), static_cast<LONG>(a.Int("height", 2))},
                          -1.0, 0);
    IWOXVideoFrame* frame = CreateVideoFrameForFormat(&r, 0, 18, __FILE__, __LINE__);
    if (!frame)
        Fail("no frame for the request");
    FillVideoFrame(frame, Colour(a));
    // The picture is copied out as one packed block, header and rows together, and the copy has to
    // be made before Release, because the pointer belongs to the frame.
    Picture p;
    const DWORD packed = GetDIBPackedSize(frame->GetBitmapInfo());
    p.block.assign(reinterpret_cast<uint8_t*>(frame->GetBitmapInfo()),
                   reinterpret_cast<uint8_t*>(frame->GetBitmapInfo()) + packed);
    frame->Release();
    return p;
}

// ---- mix kernels, frame measures and effect maps -----------------------------------------------
// name=value arguments of all: sse=0|1 (default 0) allows the SSE2 routines; offset=n places the
// first input's pixels n bytes past a 64-byte boundary while the kernel runs.

// The first input's pixels at the requested offset for the kernel's run, copied back after.
class PlacedBits {
public:
    // Moves the pixels into a buffer of its own, so that a kernel can run at a chosen alignment.
    // sse= and offset= are read here and nowhere else, so they have no effect on a kernel that
    // does not create a PlacedBits. The processor setting is global and is not put back
    // afterwards.
    PlacedBits(Picture& p, const Args& a) : m_picture(p), m_bytes(GetDIBImageSize(p.header())) {
        ApplyUseKatmaiSetting(&GetProcessorFeatures(), static_cast<int>(a.Int("sse", 0)));
        // The spare 128 bytes cover both shifts: rounding up to a 64-byte boundary takes at most
        // 63 bytes and the offset at most another 63, 126 together.
        m_store.assign(m_bytes + 128, 0);
        // Rounds the address up to a multiple of 64: 0x1010 + 63 = 0x104F, and clearing the low
        // six bits gives 0x1040. An address already on a boundary stays where it is. The offset is
        // then taken modulo 64, so offset=70 acts as 6.
        const uintptr_t base = (reinterpret_cast<uintptr_t>(m_store.data()) + 63) & ~uintptr_t{63};
        m_bits = reinterpret_cast<BYTE*>(base) + static_cast<size_t>(a.Int("offset", 0)) % 64;
        std::memcpy(m_bits, p.bits(), m_bytes);
    }
    // The result reaches the picture only here. The kernels therefore put the object in an inner
    // block that closes before they return: if it lived until the end of the function, the picture
    // would be moved out first and the copy would go to an emptied block.
    ~PlacedBits() { std::memcpy(m_picture.bits(), m_bits, m_bytes); }
    // A copy would point into the other object's buffer and would write back a second time.
    PlacedBits(const PlacedBits&) = delete;
    PlacedBits& operator=(const PlacedBits&) = delete;
    BYTE* bits() const { return m_bits; }

private:
    Picture& m_picture;
    DWORD m_bytes;
    // m_bits points into this buffer, so it must not be resized after the constructor.
    std::vector<uint8_t> m_store;
    BYTE* m_bits;
};

// Right and bottom are one past the last pixel: a 720 by 576 picture gives 0,0,720,576.
RECT Whole(Picture& p) {
    return RECT{0, 0, p.width(), p.height()};
}

uint32_t Volume(const Args& a) {
    return static_cast<uint32_t>(a.Int("volume", 256));
}

// An object carrying the key parameters the kernels read.
PlayListEntry KeyObject(const Args& a) {
    // Starts from a zeroed entry, so apart from the two luma words everything a kernel might read
    // from the object is 0. The defaults are 0 and 100.
    PlayListEntry object{};
    object.ple_VideoWords[VKW_LUMA_LOWER] = static_cast<int32_t>(a.Int("lower", 0));
    object.ple_VideoWords[VKW_LUMA_UPPER] = static_cast<int32_t>(a.Int("upper", 100));
    return object;
}

Picture AlphaMixKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1), &alpha = in.at(2);
    {
        // Only the destination is relocated; source and alpha stay in their own blocks. This works
        // because header and pixels are handed over as separate arguments, so the original header
        // goes with the moved pixels.
        PlacedBits d(dst, a);
        if (!AlphaMixWithAlphaBitmap(dst.header(), d.bits(), Whole(dst), src.header(), src.bits(), Whole(src),
                                     alpha.header(), alpha.bits(), Volume(a),
                                     static_cast<uint32_t>(a.Int("base", 256)),
                                     a.Int("premultiplied", 0) != 0, a.Int("saturate", 0) != 0))
            Fail("AlphaMixWithAlphaBitmap refused");
    }
    return std::move(dst);
}

// The source's colours with the alpha plane as fourth byte.
Picture RgbaMixKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &rgb = in.at(1), &alpha = in.at(2);
    // The three pictures have different strides, so each address uses its own: at a width of 5 the
    // rows are 20 bytes in 32 bits, 16 in 24 bits and 8 in 8 bits. The loops follow the size of
    // the colour picture, so the colours must be 24-bit and the plane 8-bit and at least as large.
    Picture rgba = NewPicture(rgb.width(), rgb.height(), 32);
    for (LONG y = 0; y < rgb.height(); ++y)
        for (LONG x = 0; x < rgb.width(); ++x) {
            BYTE* p = rgba.bits() + GetDIBStride(rgba.header()) * y + 4 * x;
            std::memcpy(p, rgb.bits() + GetDIBStride(rgb.header()) * y + 3 * x, 3);
            p[3] = alpha.bits()[GetDIBStride(alpha.header()) * y + x];
        }
    if (!AlphaMixFromRGBA(dst.header(), dst.bits(), Whole(dst), rgba.header(), rgba.bits(), Whole(rgba),
                          Volume(a)))
        Fail("AlphaMixFromRGBA refused");
    return std::move(dst);
}

Picture OverMixKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1);
    OverMix24(dst.header(), dst.bits(), src.header(), src.bits(), Whole(dst), Volume(a));
    return std::move(dst);
}

Picture AddMixKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1);
    {
        PlacedBits d(dst, a);
        AddMix24Scaled(dst.header(), d.bits(), src.header(), src.bits(), Whole(dst), Volume(a));
    }
    return std::move(dst);
}

Picture AddMixAlphaKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1), &alpha = in.at(2);
    AddMix24ScaledAlpha(dst.header(), dst.bits(), src.header(), src.bits(), Whole(dst), Volume(a),
                        alpha.header(), alpha.bits());
    return std::move(dst);
}

Picture AddMix8Kernel(const Args&, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1);
    if (!AddMix8Bit(dst.header(), dst.bits(), Whole(dst), src.header(), src.bits(), Whole(src)))
        Fail("AddMix8Bit refused");
    return std::move(dst);
}

// out=alpha writes the destination alpha instead of the picture.
Picture CrossFadeKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1), &dstAlpha = in.at(2), &srcAlpha = in.at(3);
    // All four files are required by the table even when an alpha is switched off; these two flags
    // decide whether the plane is passed on or replaced by a null header and null pixels.
    const bool useDst = a.Int("dst-alpha", 0) != 0, useSrc = a.Int("src-alpha", 0) != 0;
    // Passed by address, so the call can change it. valid= sets the starting value; what comes
    // back is not reported.
    BOOL valid = a.Int("valid", 0) != 0;
    {
        PlacedBits d(dst, a);
        const HRESULT hr =
            CrossFade(dst.header(), d.bits(), Whole(dst), useDst ? dstAlpha.header() : nullptr,
                      useDst ? dstAlpha.bits() : nullptr, &valid, static_cast<uint32_t>(a.Int("dv", 0)),
                      src.header(), src.bits(), Whole(src), useSrc ? srcAlpha.header() : nullptr,
                      useSrc ? srcAlpha.bits() : nullptr, static_cast<uint32_t>(a.Int("sv", 0)));
        if (FAILED(hr))
            Fail("CrossFade refused");
    }
    // Both arms are moved-from references, so the chosen picture is handed over without copying
    // its pixels. This line has to stay outside the block above, which ends with the placed pixels
    // being copied back into dst.
    return a.values.count("out") && a.values.at("out") == "alpha" ? std::move(dstAlpha) : std::move(dst);
}

Picture FillColourAlphaKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &alpha = in.at(1);
    if (!FillColourThroughAlpha(dst.header(), dst.bits(), Whole(dst), Colour(a), alpha.header(),
                                alpha.bits()))
        Fail("FillColourThroughAlpha refused");
    return std::move(dst);
}

Picture FillValueAlphaKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &alpha = in.at(1);
    if (!FillValueThroughAlpha(dst.header(), dst.bits(), Whole(dst), static_cast<BYTE>(a.Int("value", 0)),
                               alpha.header(), alpha.bits()))
        Fail("FillValueThroughAlpha refused");
    return std::move(dst);
}

Picture LumaAlphaKernel(const Args& a, std::vector<Picture>& in) {
    Picture &alpha = in.at(0), &key = in.at(1);
    const PlayListEntry object = KeyObject(a);
    if (!LumaKeyAlpha8(alpha.header(), alpha.bits(), key.header(), key.bits(), &object, Whole(alpha)))
        Fail("LumaKeyAlpha8 refused");
    return std::move(alpha);
}

// kind=blue|green|white|black upper= lower=, or kind=transparent box=rmin,rmax,gmin,gmax,bmin,bmax.
Picture ColourKeyKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1);
    // One stride is passed for both pictures, taken from the destination, so the source must have
    // the same width, depth and height as the destination.
    const int32_t row = static_cast<int32_t>(GetDIBStride(dst.header()));
    const std::string kind = a.values.count("kind") ? a.values.at("kind") : "";
    const int32_t upper = static_cast<int32_t>(a.Int("upper", 0)),
                  lower = static_cast<int32_t>(a.Int("lower", 0));
    if (kind == "transparent") {
        // All six numbers must be present: sscanf returns how many it converted, and a shorter box
        // is refused rather than filled up with zeros.
        int b[6] = {};
        if (!a.values.count("box") || std::sscanf(a.values.at("box").c_str(), "%d,%d,%d,%d,%d,%d", &b[0],
                                                  &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
            Fail("box=rmin,rmax,gmin,gmax,bmin,bmax needed");
        TransparentKey24(dst.bits(), src.bits(), dst.width(), dst.height(), row, b[0], b[1], b[2], b[3], b[4],
                         b[5], Volume(a));
    } else if (kind == "blue") {
        BlueKey24(dst.bits(), src.bits(), dst.width(), dst.height(), row, upper, lower, Volume(a));
    } else if (kind == "green") {
        GreenKey24(dst.bits(), src.bits(), dst.width(), dst.height(), row, upper, lower, Volume(a));
    } else if (kind == "white") {
        WhiteKey24(dst.bits(), src.bits(), dst.width(), dst.height(), row, upper, lower, Volume(a));
    } else if (kind == "black") {
        BlackKey24(dst.bits(), src.bits(), dst.width(), dst.height(), row, upper, lower, Volume(a));
    } else {
        Fail("kind=blue|green|white|black|transparent needed");
    }
    return std::move(dst);
}

Picture LumaMixKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1), &mask = in.at(2);
    const PlayListEntry object = KeyObject(a);
    LumaKeyMix24(dst.header(), dst.bits(), src.header(), src.bits(), mask.header(), mask.bits(), &object);
    return std::move(dst);
}

Picture ReliefKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1);
    CReliefEff(static_cast<int32_t>(a.Int("threshold", 0)), 2, 2, static_cast<int32_t>(a.Int("shift", 0)))
        .Apply(dst.bits(), static_cast<int32_t>(GetDIBStride(dst.header())), src.bits(),
               static_cast<int32_t>(GetDIBStride(src.header())), dst.width(), dst.height());
    return std::move(dst);
}

Picture ScaleBytesKernel(const Args& a, std::vector<Picture>& in) {
    Picture& p = in.at(0);
    {
        PlacedBits d(p, a);
        ScaleBytesSSE2(d.bits(), static_cast<uint8_t>(a.Int("factor", 256)), p.width(), p.height());
    }
    return std::move(p);
}

// A raw clip read as one tall picture (width=, height= frames × frame height, bits=24, or
// bits=16 for YUY2 rows top first); the result holds one byte of flags per frame.
Picture ImageInfoKernel(const Args& a, std::vector<Picture>& in) {
    Picture& clip = in.at(0);
    const long frames = a.Int("frames", 1);
    // frames= is tested for being at least 1 before the division. A clip of 6 frames of 576 rows
    // is read with height=3456, and each frame then has 3456 / 6 = 576 rows.
    if (frames < 1 || clip.height() % frames)
        Fail("frames= must divide the clip's height");
    BITMAPINFOHEADER header;
    const bool yuy2 = clip.header()->biBitCount == 16;
    if (!InitDIBHeaderEx(&header, clip.width(), clip.height() / frames, yuy2 ? 16 : 24,
                         yuy2 ? FOURCC_YUY2 : BI_RGB, 0, 0, 0, 0, 0))
        Fail("unusable frame size");
    // The distance from one frame to the next in the clip. The frames lie behind each other in
    // storage order, so frame i starts at bytes * i from the first stored byte.
    const size_t bytes = static_cast<size_t>(GetDIBStride(&header)) * header.biHeight;
    // One row with a pixel per frame. As a bitmap row it is padded to four bytes, so 5 frames
    // written as .raw give 8 bytes of which the last 3 are 0.
    Picture flags = NewPicture(frames, 1, 8);
    CImageInfo info, previous;
    for (long i = 0; i < frames; ++i) {
        // Each frame is analysed against the record of the one before it; for frame 0 that is a
        // freshly built record.
        info.AnalyseFrame(&header, clip.bits() + bytes * i, &previous,
                          static_cast<uint32_t>(a.Int("mode", 7)));
        // The cast keeps the low eight bits of the flags; higher bits do not reach the output.
        flags.bits()[i] = static_cast<BYTE>(info.m_ResultFlags);
        // The copy must come before Reset, so that the next round compares with the frame just
        // analysed and not with a cleared record.
        previous.CopyFrom(info);
        info.Reset();
    }
    return flags;
}

std::unique_ptr<CIplEffectMaps> MapsOf(const Args& a) {
    const std::string kind = a.values.count("kind") ? a.values.at("kind") : "";
    if (kind == "whirlpool")
        return std::make_unique<CIplWhirlpoolMaps>();
    if (kind == "fisheye")
        return std::make_unique<CIplFisheyeMaps>();
    if (kind == "bonus")
        return std::make_unique<CIplBonusMaps>();
    if (kind == "plane")
        return std::make_unique<CIplPlaneProjection>();
    if (kind == "explode")
        return std::make_unique<CIplExplodeMaps>();
    Fail("kind=whirlpool|fisheye|bonus|plane|explode needed");
}

// The x map's rows, then the y map's, as a 32-bit picture of floats.
Picture MapsPicture(const CIplEffectMaps& maps) {
    if (!maps.XMap())
        Fail("no maps for that size");
    const size_t n = static_cast<size_t>(maps.Width()) * maps.Height();
    // A float takes the four bytes of one 32-bit pixel, so rows need no padding and each map can
    // be copied in one piece. For a 4 by 3 map n is 12 and the picture is 4 by 6: the x map fills
    // bytes 0 to 47, the y map bytes 48 to 95.
    Picture p = NewPicture(maps.Width(), 2 * maps.Height(), 32);
    std::memcpy(p.bits(), maps.XMap(), n * sizeof(float));
    std::memcpy(p.bits() + n * sizeof(float), maps.YMap(), n * sizeof(float));
    return p;
}

// kind= param= width= height=.
Picture EffectMapsKernel(const Args& a, std::vector<Picture>&) {
    std::unique_ptr<CIplEffectMaps> maps = MapsOf(a);
    maps->Update(static_cast<int32_t>(a.Int("width", 0)), static_cast<int32_t>(a.Int("height", 0)),
                 static_cast<int32_t>(a.Int("param", 0)));
    return MapsPicture(*maps);
}

// kind=ghost|water over the brightness of the input picture.
Picture InvovMapsKernel(const Args& a, std::vector<Picture>& in) {
    Picture& driver = in.at(0);
    CIplInvovMaps maps;
    maps.SetSource(driver.bits());
    // The source pixels are set before the maps are computed from them. Anything other than
    // kind=water, including no kind at all, selects ghost.
    maps.Compute(driver.width(), driver.height(),
                 a.values.count("kind") && a.values.at("kind") == "water" ? 1 : 0);
    return MapsPicture(maps);
}

// The input remapped through kind= param= maps of its size by the library's nearest remap.
Picture EffectRemapKernel(const Args& a, std::vector<Picture>& in) {
    Picture& p = in.at(0);
    std::unique_ptr<CIplEffectMaps> maps = MapsOf(a);
    maps->Update(p.width(), p.height(), static_cast<int32_t>(a.Int("param", 0)));
    // Both images start as headers without pixels. The source then gets memory of its own, while
    // the destination borrows the picture's pixels: a remap reads from scattered places while it
    // writes, so the two may not share a buffer. Three 8-bit channels with DWORD-aligned rows
    // match a 24-bit bitmap, which the input has to be.
    IplImage* src = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                         IPL_ORIGIN_BL, IPL_ALIGN_DWORD, p.width(), p.height());
    IplImage* dst = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                         IPL_ORIGIN_BL, IPL_ALIGN_DWORD, p.width(), p.height());
    if (!src || !dst || !iplAllocateImage(src, 0, 0) || !maps->XMapImage())
        Fail("no images for the remap");
    std::memcpy(src->imageData, p.bits(), static_cast<size_t>(src->imageSize));
    dst->imageData = reinterpret_cast<char*>(p.bits());
    const int status = iplRemap(src, maps->XMapImage(), maps->YMapImage(), dst, IPL_INTER_NN);
    // Takes the borrowed pixels out of the header before it is released, since they belong to the
    // picture's vector and not to the library. The source owns its pixels and is released together
    // with them. The status is looked at only after this clean-up.
    dst->imageData = nullptr;
    iplDeallocate(dst, IPL_IMAGE_HEADER);
    iplDeallocate(src, IPL_IMAGE_ALL);
    if (status != IPL_StsOk)
        Fail("iplRemap refused");
    return std::move(p);
}

// kind=ghost|water: RemapMix24 of the first input by the gradient of the second.
Picture RemapMixKernel(const Args& a, std::vector<Picture>& in) {
    Picture &dst = in.at(0), &src = in.at(1);
    // RemapMix24 is given one width and height for both pixel blocks, so a difference in size has
    // to be stopped here.
    if (dst.width() != src.width() || dst.height() != src.height())
        Fail("both pictures of one size needed");
    const bool water = a.values.count("kind") && a.values.at("kind") == "water";
    RemapMix24(dst.bits(), src.bits(), dst.width(), dst.height(), water ? 0x2000u : 0x1000u);
    return std::move(dst);
}

// ---- scalers ------------------------------------------------------------------------------------
// The first input is the destination (its pixels outside the drawn part stay), the second the
// source; drect= and srect= default to the whole pictures; veflags= sets the video engine flags.

RECT RectOr(const Args& a, const char* name, Picture& p) {
    return a.values.count(name) ? a.Rect(name) : Whole(p);
}

using StretchFn = bool (*)(BITMAPINFOHEADER*, BYTE*, const RECT*, BITMAPINFOHEADER*, const BYTE*, const RECT*);

// The common path of the stretch kernels: it sets the engine flags, works out the two rectangles
// and then calls the given scaler. The name serves the error message only. drect= and srect= can
// each be left out independently.
Picture Stretch(const Args& a, std::vector<Picture>& in, StretchFn fn, const char* name) {
    Picture& dst = in.at(0);
    Picture& src = in.at(1);
    SetVideoEngineFlags(static_cast<uint32_t>(a.Int("veflags", 0x10000007)));
    const RECT d = RectOr(a, "drect", dst), s = RectOr(a, "srect", src);
    if (!fn(dst.header(), dst.bits(), &d, src.header(), src.bits(), &s))
        Fail(std::string(name) + " refused");
    return std::move(dst);
}

// Adapts StretchBilinear24, which takes a seventh argument, to the six of StretchFn, so that it
// can be passed to Stretch like the other scalers. The extra argument is fixed at 0.
bool Bilinear24(BITMAPINFOHEADER* dh, BYTE* db, const RECT* dr, BITMAPINFOHEADER* sh, const BYTE* sb,
                const RECT* sr) {
    return StretchBilinear24(dh, db, dr, sh, sb, sr, 0);
}

Picture NearestKernel(const Args& a, std::vector<Picture>& in) {
    // The depth of the destination alone chooses the routine, so the source has to be of the same
    // depth. Every depth other than 8 goes to the 24-bit one.
    return Stretch(a, in, in.at(0).header()->biBitCount == 8 ? StretchNearest8 : StretchNearest24, "StretchNearest");
}

Picture BilinearKernel(const Args& a, std::vector<Picture>& in) {
    return Stretch(a, in, in.at(0).header()->biBitCount == 8 ? StretchBilinear8 : Bilinear24, "StretchBilinear");
}

Picture StretchCopyKernel(const Args& a, std::vector<Picture>& in) {
    return Stretch(a, in, StretchCopyBitmap, "StretchCopyBitmap");
}

Picture BoxReduceKernel(const Args& a, std::vector<Picture>& in) {
    Picture& dst = in.at(0);
    Picture& src = in.at(1);
    const LONG fx = static_cast<LONG>(a.Int("fx", 2)), fy = static_cast<LONG>(a.Int("fy", 2));
    // Neither header is passed, just the destination's size and the two factors, so the source
    // must have the size these imply: for a 100 by 50 destination with fx=2 and fy=2 that is 200
    // by 100.
    const bool ok = dst.header()->biBitCount == 8
                        ? BoxReduce8(src.bits(), dst.bits(), dst.width(), dst.height(), fx, fy)
                        : BoxReduce24(src.bits(), dst.bits(), dst.width(), dst.height(), fx, fy);
    if (!ok)
        Fail("BoxReduce refused");
    return std::move(dst);
}

Picture ResizeKernel(const Args& a, std::vector<Picture>& in) {
    Picture& src = in.at(0);
    SetVideoEngineFlags(static_cast<uint32_t>(a.Int("veflags", 0x10000007)));
    BITMAPINFOHEADER* made = ResizeDIB(src.header(), src.bits(), static_cast<LONG>(a.Int("width", 1)),
                                       static_cast<LONG>(a.Int("height", 1)), a.Int("nearest", 0) != 0);
    if (!made)
        Fail("ResizeDIB gave no bitmap");
    Picture p;
    const DWORD packed = GetDIBPackedSize(made);
    // The engine allocated this bitmap, so it is copied into a Picture and then given back with
    // FreeDIB; the copy has to come first.
    p.block.assign(reinterpret_cast<uint8_t*>(made), reinterpret_cast<uint8_t*>(made) + packed);
    FreeDIB(made, 17);
    return p;
}

// frect=x0,y0,x1,y1 in fractional pixels; blend=1 writes the border unmixed. Prints the result code.
Picture AreaScaleKernel(const Args& a, std::vector<Picture>& in) {
    Picture& dst = in.at(0);
    Picture& src = in.at(1);
    TAreaRect r{0, 0, 0, 0};
    auto it = a.values.find("frect");
    // The coordinates are read as doubles, so "10.5,0,200.25,99" keeps its fractions. All four are
    // required, as there is no default for the target area.
    if (it == a.values.end() || std::sscanf(it->second.c_str(), "%lf,%lf,%lf,%lf", &r.x0, &r.y0, &r.x1, &r.y1) != 4)
        Fail("frect=x0,y0,x1,y1 needed");
    const RECT s = RectOr(a, "srect", src);
    const HRESULT hr = dst.header()->biBitCount == 8
                           ? AreaScale8(dst.header(), dst.bits(), r, src.header(), src.bits(), s)
                           : AreaScale24(dst.header(), dst.bits(), r, src.header(), src.bits(), s,
                                         a.Int("blend", 0) ? TRUE : FALSE);
    // Unlike in the other kernels a failing code does not end the run: it is printed and the
    // destination is written regardless, so the caller can check code and pixels together. The
    // exit code is then still 0.
    std::printf("0x%08x\n", static_cast<unsigned>(hr));
    return std::move(dst);
}

Picture WarpKernel(const Args& a, std::vector<Picture>& in) {
    Picture& dst = in.at(0);
    Picture& src = in.at(1);
    TAreaRect r{0, 0, 0, 0};
    auto it = a.values.find("frect");
    if (it == a.values.end() || std::sscanf(it->second.c_str(), "%lf,%lf,%lf,%lf", &r.x0, &r.y0, &r.x1, &r.y1) != 4)
        Fail("frect=x0,y0,x1,y1 needed");
    const RECT s = RectOr(a, "srect", src);
    if (!WarpBitmap(dst.header(), dst.bits(), r, src.header(), src.bits(), s))
        Fail("WarpBitmap refused");
    return std::move(dst);
}

// The tint writes into a copy of its first input, whose bits sit right behind the header.
Picture TintKernel(const Args& a, std::vector<Picture>& in) {
    Picture& dst = in.at(0);
    Picture& mask = in.at(1);
    if (!TintWithMask(dst.header(), static_cast<LONG>(a.Int("drow", 0)), static_cast<LONG>(a.Int("dx", 0)),
                      mask.header(), static_cast<LONG>(a.Int("mrow", 0)), static_cast<LONG>(a.Int("mx", 0)),
                      static_cast<LONG>(a.Int("rows", 1 << 20)), static_cast<LONG>(a.Int("cols", 1 << 20)), Colour(a),
                      a.Int("invert", 0) != 0))
        Fail("TintWithMask refused");
    return std::move(dst);
}

// kind=vertical|horizontal|quadrant|flip-v|flip-h with keep-left= keep-top=; the second input is
// the alpha plane, written instead of the picture with out=alpha.
Picture MirrorKernel(const Args& a, std::vector<Picture>& in) {
    Picture& pic = in.at(0);
    Picture& plane = in.at(1);
    const std::string kind = a.values.count("kind") ? a.values.at("kind") : "";
    const bool left = a.Int("keep-left", 1) != 0, top = a.Int("keep-top", 1) != 0;
    // Header and pixels of the plane become null together, so a mirror routine never gets one
    // without the other. The second input file is still required with no-alpha=1, and out=alpha
    // then returns it as it was read.
    BITMAPINFOHEADER* ah = a.Int("no-alpha", 0) ? nullptr : plane.header();
    BYTE* ab = ah ? plane.bits() : nullptr;
    bool ok = false;
    if (kind == "vertical")
        ok = MirrorVertical(pic.header(), pic.bits(), ah, ab, top);
    else if (kind == "horizontal")
        ok = MirrorHorizontal(pic.header(), pic.bits(), ah, ab, left);
    else if (kind == "quadrant")
        ok = MirrorQuadrant(pic.header(), pic.bits(), ah, ab, left, top);
    else if (kind == "flip-v")
        ok = FlipVertical(pic.header(), pic.bits(), ah, ab);
    else if (kind == "flip-h")
        ok = FlipHorizontal(pic.header(), pic.bits(), ah, ab);
    else
        Fail("kind=vertical|horizontal|quadrant|flip-v|flip-h needed");
    if (!ok)
        Fail("mirror refused");
    return a.values.count("out") && a.values.at("out") == "alpha" ? std::move(plane) : std::move(pic);
}

Picture ExpandPlaneKernel(const Args&, std::vector<Picture>& in) {
    Picture& plane = in.at(0);
    BITMAPINFOHEADER* made = AllocExpandedPlane(plane.header(), plane.bits(), 12);
    if (!made)
        Fail("AllocExpandedPlane refused");
    Picture p;
    // Copies the expanded plane, then releases it with the matching function and the same number
    // it was allocated with.
    p.block.assign(reinterpret_cast<uint8_t*>(made), reinterpret_cast<uint8_t*>(made) + GetDIBPackedSize(made));
    FreeExpandedPlane(made, 12);
    return p;
}

// kind=blue (TakePlaneFrom24) or mask (MaskPlaneFrom24).
Picture TakePlaneKernel(const Args& a, std::vector<Picture>& in) {
    Picture& pic = in.at(0);
    Picture plane = NewPicture(pic.width(), pic.height(), 8);
    const bool mask = a.values.count("kind") && a.values.at("kind") == "mask";
    // Picks one of two functions and calls it with a shared argument list; this compiles only
    // while both have the same signature.
    if (!(mask ? MaskPlaneFrom24 : TakePlaneFrom24)(pic.header(), pic.bits(), plane.header(), plane.bits()))
        Fail("plane refused");
    return plane;
}

// The 32-bit join of a picture and its plane, then split again when split=1 (out=alpha: the plane).
Picture Alpha32Kernel(const Args& a, std::vector<Picture>& in) {
    Picture& pic = in.at(0);
    Picture& plane = in.at(1);
    BITMAPINFOHEADER* made = CombineAlpha32(pic.header(), pic.bits(), plane.header(), plane.bits());
    if (!made)
        Fail("CombineAlpha32 refused");
    Picture joined;
    // The joined bitmap is copied and released before anything else, so the split below works on
    // the copy and the early return leaks nothing.
    joined.block.assign(reinterpret_cast<uint8_t*>(made), reinterpret_cast<uint8_t*>(made) + GetDIBPackedSize(made));
    FreeDIB(made, 12);
    if (!a.Int("split", 0))
        return joined;
    Picture colours = NewPicture(pic.width(), pic.height(), 24);
    Picture alpha = NewPicture(pic.width(), pic.height(), 8);
    if (!SplitAlpha32(joined.header(), joined.bits(), colours.header(), colours.bits(), alpha.header(), alpha.bits()))
        Fail("SplitAlpha32 refused");
    return a.values.count("out") && a.values.at("out") == "alpha" ? std::move(alpha) : std::move(colours);
}

// Any drawable bitmap to 24 bits: through=convert (ConvertToDIB24) or drawdib
// (RenderWholeDIBThroughDrawDib).
Picture To24Kernel(const Args& a, std::vector<Picture>& in) {
    Picture& src = in.at(0);
    // Any other value, or none, takes the ConvertToDIB24 path. The two paths differ in ownership:
    // through DrawDib the result is drawn into a picture made here, while ConvertToDIB24 returns a
    // bitmap of its own that has to be copied and freed.
    const bool drawdib = a.values.count("through") && a.values.at("through") == "drawdib";
    if (drawdib) {
        Picture dst = NewPicture(src.width(), src.height(), 24);
        if (RenderWholeDIBThroughDrawDib(dst.header(), dst.bits(), src.header(), GetDIBPaletteBits(src.header())) != S_OK)
            Fail("RenderWholeDIBThroughDrawDib failed");
        return dst;
    }
    BITMAPINFOHEADER* made = ConvertToDIB24(src.header());
    if (!made)
        Fail("ConvertToDIB24 gave no bitmap");
    Picture p;
    p.block.assign(reinterpret_cast<uint8_t*>(made), reinterpret_cast<uint8_t*>(made) + GetDIBPackedSize(made));
    FreeDIB(made, 17);
    return p;
}

// The deinterlacer's filter on one picture with one kernel: field=top|bottom half=1|2
// kernel=c|mmx|sse|sse2 [yuy2=1: the input's rows are YUY2 and stored top-down]. The output is
// aligned like the input, so every kernel can run; a kernel that was not the one chosen fails.
Picture DeinterlaceKernel(const Args& a, std::vector<Picture>& in) {
    Picture& src = in.at(0);
    // A raw file cannot state its pixel format, so the argument marks the header as YUY2. That
    // format has 16 bits a pixel, so the input is to be read with bits=16.
    if (a.Int("yuy2", 0))
        src.header()->biCompression = FOURCC_YUY2;
    const std::string kernel = a.values.count("kernel") ? a.values.at("kernel") : "sse2";
    // The position in this list is the kernel's number: it sets the processor flags below and is
    // compared with GetSelectedDeinterlaceKernel at the end. The order must therefore follow the
    // engine's numbering.
    static const char* const kNames[] = {"c", "mmx", "sse", "sse2"};
    int wanted = -1;
    for (int i = 0; i < 4; ++i)
        if (kernel == kNames[i])
            wanted = i;
    if (wanted < 0)
        Fail("unknown kernel " + kernel);
    ProcessorFeatures& f = GetProcessorFeatures();
    // The levels build on each other. For "sse" wanted is 2, which turns MMX and SSE on and SSE2
    // off; "c" turns all of them off. These are assignments over whatever was detected, so they
    // can claim a feature the machine lacks.
    f.pf_UseMMX = f.pf_HasMMX = wanted >= 1;
    f.pf_UseSSE = f.pf_HasSSE = f.pf_SSEUsable = wanted >= 2;
    f.pf_HasSSE2 = wanted >= 3;
    Picture dst;
    // Starts as a full copy of the input, which gives the output its header and size; pixels that
    // the filter leaves alone keep their input value.
    dst.block = src.block;
    // No field= means top, while any value other than "top" means bottom. In the same way half=2
    // selects the second half and every other number the first.
    const bool top = !a.values.count("field") || a.values.at("field") == "top";
    const uint32_t word = (top ? DEINTERLACE_KEEP_TOP : DEINTERLACE_KEEP_BOTTOM) |
                          (a.Int("half", 1) == 2 ? DEINTERLACE_SECOND_HALF : DEINTERLACE_FIRST_HALF);
    if (!DeinterlaceBits(src.header(), src.bits(), dst.bits(), word))
        Fail("DeinterlaceBits refused the picture");
    // Asked after the run, when the choice has been made. Without this test a fallback to another
    // kernel could yield a correct picture and pass for a check of the one that was named.
    if (GetSelectedDeinterlaceKernel() != wanted)
        Fail("the " + kernel + " kernel was not chosen");
    return dst;
}


// The composition steps of the built-in chain.
// level= round=0|1: ScaleImageLevels.
Picture ScaleLevelsKernel(const Args& a, std::vector<Picture>& in) {
    Picture& pic = in.at(0);
    ScaleImageLevels(pic.header(), pic.bits(), int32_t(a.Int("level", 256)), a.Int("round", 1) != 0);
    return std::move(pic);
}

// level=: MixWithUnprocessed of the first (processed) with the second (unprocessed).
Picture MixUnprocessedKernel(const Args& a, std::vector<Picture>& in) {
    Picture& processed = in.at(0);
    // The second picture goes in as bare pixels, described by the first one's header, so both must
    // have the same size, depth and row order.
    MixWithUnprocessed(processed.header(), processed.bits(), in.at(1).bits(), int32_t(a.Int("level", 32768)));
    return std::move(processed);
}

Picture AntiFlimmerKernel(const Args&, std::vector<Picture>& in) {
    Picture& pic = in.at(0);
    DoAntiFlimmer(pic.header(), pic.bits());
    return std::move(pic);
}

// key=bright|dark|blue|green|range|opaque|none upper= lower= limits=rl,rh,gl,gh,bl,bh [rect=]:
// GenAlpha of the picture; the alpha plane as grey (none: no object).
Picture GenAlphaKernel(const Args& a, std::vector<Picture>& in) {
    Picture& pic = in.at(0);
    Picture alpha = NewPicture(pic.width(), pic.height(), 8);
    const std::string key = a.values.count("key") ? a.values.at("key") : "none";
    PlayListEntry o{};
    const int32_t upper = int32_t(a.Int("upper", 0)), lower = int32_t(a.Int("lower", 0));
    // Each of the short branches is a single statement joined by commas, which is what keeps the
    // else-if chain intact without braces. Turning a comma into a semicolon would detach the
    // following else.
    if (key == "bright")
        o.ple_PictureFlags = KEY_BRIGHT, o.ple_VideoWords[VKW_WHITE_UPPER] = upper,
        o.ple_VideoWords[VKW_WHITE_LOWER] = lower;
    else if (key == "dark")
        o.ple_PictureFlags = KEY_DARK, o.ple_VideoWords[VKW_BLACK_UPPER] = upper,
        o.ple_VideoWords[VKW_BLACK_LOWER] = lower;
    else if (key == "blue")
        o.ple_PictureFlags = KEY_BLUE, o.ple_VideoWords[VKW_BLUE_UPPER] = upper,
        o.ple_VideoWords[VKW_BLUE_LOWER] = lower;
    else if (key == "green")
        o.ple_PictureFlags = KEY_GREEN, o.ple_VideoWords[VKW_GREEN_UPPER] = upper,
        o.ple_VideoWords[VKW_GREEN_LOWER] = lower;
    else if (key == "range") {
        o.ple_PictureFlags = KEY_COLOUR_RANGE;
        // Limits that are not given stay 0, whether limits= is missing or has fewer than six
        // numbers.
        int l[6] = {0, 0, 0, 0, 0, 0};
        if (a.values.count("limits"))
            std::sscanf(a.values.at("limits").c_str(), "%d,%d,%d,%d,%d,%d", &l[0], &l[1], &l[2], &l[3], &l[4], &l[5]);
        // Pairs the numbers with their words in the order red, green, blue, minimum before
        // maximum: limits=10,20,30,40,50,60 sets the green minimum to 30 and the blue maximum to
        // 60.
        const VideoKeyWord words[6] = {VKW_TRANSPARENT_RED_MIN,   VKW_TRANSPARENT_RED_MAX,
                                       VKW_TRANSPARENT_GREEN_MIN, VKW_TRANSPARENT_GREEN_MAX,
                                       VKW_TRANSPARENT_BLUE_MIN,  VKW_TRANSPARENT_BLUE_MAX};
        for (int i = 0; i < 6; ++i)
            o.ple_VideoWords[words[i]] = l[i];
    } else if (key == "opaque")
        o.ple_PictureFlags = KEY_OPAQUE;
    else if (key != "none")
        Fail("key=bright|dark|blue|green|range|opaque|none needed");
    const RECT r = a.values.count("rect") ? a.Rect("rect") : RECT{0, 0, pic.width(), pic.height()};
    // For key=none a null object is passed rather than an entry with no flags set, which is a
    // different case for GenAlpha.
    GenAlpha(alpha.header(), alpha.bits(), pic.header(), pic.bits(), key == "none" ? nullptr : &o, &r);
    return alpha;
}

// dir=h|v at= fixed= srect= [premultiplied=1]: the smooth move of the second picture into the
// first (colours only); with alpha=1 the inputs are destination, destination alpha, source,
// source alpha and out=alpha gives the plane.
Picture SmoothMoveKernel(const Args& a, std::vector<Picture>& in) {
    const bool vertical = a.values.count("dir") && a.values.at("dir") == "v";
    // Parsed here with strtod because Args::Int would cut off the fraction, and fractional
    // positions are the point of a smooth move.
    const double at = a.values.count("at") ? std::strtod(a.values.at("at").c_str(), nullptr) : 0.0;
    const int fixed = int(a.Int("fixed", 0));
    Picture& dst = in.at(0);
    Picture& src = in.at(1);
    const RECT r = a.values.count("srect") ? a.Rect("srect") : RECT{0, 0, src.width(), src.height()};
    // The two functions take the position arguments in opposite order: fixed before at for the
    // vertical move, at before fixed for the horizontal one. A mix-up would still compile, since
    // int and double convert into each other.
    const HRESULT hr = vertical ? SmoothMoveRGBVert(dst.header(), dst.bits(), fixed, at, src.header(), src.bits(), &r)
                                : SmoothMoveRGBHoriz(dst.header(), dst.bits(), at, fixed, src.header(), src.bits(), &r);
    if (FAILED(hr))
        Fail("the smooth move refused: " + std::to_string(long(hr)));
    return std::move(dst);
}

// One row of the command table. main reads exactly `inputs` pictures before it calls `run`, so the
// number has to cover the highest index the kernel uses; a smaller one would make in.at throw.
struct Kernel {
    const char* name;
    int inputs;
    // Gets the pictures by non-const reference and may change them or move them out. The returned
    // Picture must own its block.
    Picture (*run)(const Args& args, std::vector<Picture>& inputs);
    const char* usage;
};

// Adding a kernel takes a function and a row here; main and Usage both walk this table. Names
// should be unique, because the search in main does not stop at a match and the last row would
// win.
const Kernel kKernels[] = {
    {"convert", 1, Convert, "one picture into another file type"},
    {"fill-rect", 1, FillRect, "colour=0x00BBGGRR [rect=l,t,r,b]: FillBitmapColorRef"},
    {"clear-rect", 1, ClearRect, "[rect=l,t,r,b]: ClearBitmap"},
    {"copy-rect", 2, CopyRect, "rect=l,t,r,b x= y=: CopyBitmap of the second input into the first"},
    {"frame", 1, Frame, "rect=l,t,r,b colour=: DrawFrame24 (inclusive rectangle)"},
    {"fill-yuy2", 0, FillYuy2, "width= height= colour=: FillVideoFrame on a YUY2 frame"},
    {"alpha-mix", 3, AlphaMixKernel, "volume= [base= premultiplied= saturate=]: AlphaMixWithAlphaBitmap"},
    {"rgba-mix", 3, RgbaMixKernel, "volume=: AlphaMixFromRGBA of colours and alpha joined"},
    {"over-mix", 2, OverMixKernel, "volume=: OverMix24"},
    {"add-mix", 2, AddMixKernel, "volume=: AddMix24Scaled (AddMix24 from 256)"},
    {"add-mix-alpha", 3, AddMixAlphaKernel, "volume=: AddMix24ScaledAlpha"},
    {"add-mix-8", 2, AddMix8Kernel, "AddMix8Bit"},
    {"cross-fade", 4, CrossFadeKernel, "dv= sv= dst-alpha= src-alpha= valid= [out=alpha]: CrossFade"},
    {"fill-colour-alpha", 2, FillColourAlphaKernel, "colour=: FillColourThroughAlpha"},
    {"fill-value-alpha", 2, FillValueAlphaKernel, "value=: FillValueThroughAlpha"},
    {"luma-alpha", 2, LumaAlphaKernel, "lower= upper=: LumaKeyAlpha8 of the alpha by the key picture"},
    {"colour-key", 2, ColourKeyKernel, "kind= upper= lower= | box= volume=: the colour keys"},
    {"luma-mix", 3, LumaMixKernel, "lower= upper=: LumaKeyMix24 through the third picture"},
    {"relief", 2, ReliefKernel, "threshold= shift=: CReliefEff (writes into its second input)"},
    {"scale-bytes", 1, ScaleBytesKernel, "factor=: ScaleBytesSSE2"},
    {"image-info", 1, ImageInfoKernel, "frames= [mode=]: CImageInfo flags of a raw clip, one byte a frame"},
    {"effect-maps", 0, EffectMapsKernel, "kind= param= width= height=: the x and y maps as floats"},
    {"invov-maps", 1, InvovMapsKernel, "kind=ghost|water: the maps of the picture's gradient"},
    {"effect-remap", 1, EffectRemapKernel, "kind= param=: iplRemap through the maps"},
    {"remap-mix", 2, RemapMixKernel, "kind=ghost|water: RemapMix24 by the second picture"},
    {"stretch-nearest", 2, NearestKernel, "[drect= srect=]: StretchNearest24 / StretchNearest8 by depth"},
    {"stretch-bilinear", 2, BilinearKernel, "[drect= srect=]: StretchBilinear24 / StretchBilinear8 by depth"},
    {"stretch-copy", 2, StretchCopyKernel, "[drect= srect= veflags=]: StretchCopyBitmap"},
    {"box-reduce", 2, BoxReduceKernel, "fx= fy=: BoxReduce24 / BoxReduce8 of the second into the first"},
    {"resize-dib", 1, ResizeKernel, "width= height= [nearest=1 veflags=]: ResizeDIB"},
    {"area-scale", 2, AreaScaleKernel, "frect=x0,y0,x1,y1 [srect= blend=1]: AreaScale24 / AreaScale8"},
    {"warp", 2, WarpKernel, "frect=x0,y0,x1,y1 [srect=]: WarpBitmap of the second into the first"},
    {"tint", 2, TintKernel, "colour= [drow= dx= mrow= mx= rows= cols= invert=1]: TintWithMask"},
    {"mirror", 2, MirrorKernel, "kind= [keep-left= keep-top= no-alpha=1 out=alpha]: mirrors and flips"},
    {"expand-plane", 1, ExpandPlaneKernel, "AllocExpandedPlane"},
    {"take-plane", 1, TakePlaneKernel, "kind=blue|mask: TakePlaneFrom24 / MaskPlaneFrom24"},
    {"alpha32", 2, Alpha32Kernel, "[split=1 out=alpha]: CombineAlpha32 (and SplitAlpha32)"},
    {"to24", 1, To24Kernel, "through=convert|drawdib: ConvertToDIB24 / RenderWholeDIBThroughDrawDib"},
    {"scale-levels", 1, ScaleLevelsKernel, "level= [round=0]: ScaleImageLevels"},
    {"mix-unprocessed", 2, MixUnprocessedKernel, "level=: MixWithUnprocessed (processed, unprocessed)"},
    {"anti-flimmer", 1, AntiFlimmerKernel, "DoAntiFlimmer"},
    {"gen-alpha", 1, GenAlphaKernel, "key= upper= lower= limits= [rect=]: GenAlpha (grey out)"},
    {"smooth-move", 2, SmoothMoveKernel, "dir=h|v at= fixed= [srect=]: SmoothMoveRGBHoriz / Vert"},
    {"deinterlace", 1, DeinterlaceKernel, "field=top|bottom half=1|2 kernel=c|mmx|sse|sse2 [yuy2=1]: DeinterlaceBits"},
};

int Usage() {
    std::fprintf(stderr, "usage: frametool <kernel> [name=value ...] <inputs ...> <output>\n");
    for (const Kernel& k : kKernels)
        std::fprintf(stderr, "  %-12s %d input(s)  %s\n", k.name, k.inputs, k.usage);
    return 2;
}

// load-dib <file> <out.rgb>: LoadDIBFromFile, the held picture converted to 24 bits and written
// as top-down rows of red, green and blue bytes without padding.
int LoadDibTool(const char* path, const char* output) {
    CDIB* made = nullptr;
    const bool ok = LoadDIBFromFile(path, &made, false, false);
    // Takes ownership before the result is tested, so the object has one owner on every path that
    // follows.
    std::unique_ptr<CDIB> held(made);
    if (!ok || !held || held->IsEmpty())
        Fail(std::string("LoadDIBFromFile refused ") + path);
    BITMAPINFOHEADER* rgb = ConvertToDIB24(held->GetHeader());
    if (!rgb)
        Fail("ConvertToDIB24 gave no bitmap");
    const LONG w = rgb->biWidth, h = std::abs(rgb->biHeight);
    // Rounds the row up to a multiple of 4: at a width of 5, 15 + 3 = 18, and clearing the low two
    // bits gives 16.
    const LONG stride = (3 * w + 3) & ~3;
    std::vector<uint8_t> out;
    out.reserve(size_t(3) * w * h);
    for (LONG y = 0; y < h; ++y) {
        // Output row 0 is the last stored row, which takes the converted bitmap to be bottom-up.
        // The factor is widened to 64 bits before the multiplication, so that large pictures do
        // not overflow a 32-bit product.
        const BYTE* row = GetDIBBits(rgb) + int64_t(h - 1 - y) * stride;
        for (LONG x = 0; x < w; ++x)
            out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    FreeDIB(rgb, 17);
    WriteFile(output, out.data(), out.size());
    // The third number is the depth of the picture as loaded, not the 24 bits of the output, so a
    // check can see what the loader kept.
    std::printf("%ld %ld %d\n", long(w), long(h), int(held->GetBitCount()));
    return 0;
}


// geometry <object.json> <out.json>: one object (media size, aspect, quarter turn, crop, the
// arrangement's anti-cropping margins, effect values, kind, the position) through the engine's
// geometry; out: the local position, the output, placement and position rectangles and the quad.
// The input is a flat JSON object of numbers and arrays of numbers ("fx": [id, value, ...]).
std::vector<double> JsonNumbers(const std::string& text, const char* key) {
    std::vector<double> out;
    // The quotes are part of the search, so looking for "start" does not hit "startSample", nor
    // "fx" hit "fx1". The first occurrence in the text is used, without regard to nesting.
    const std::string k = std::string("\"") + key + "\"";
    size_t at = text.find(k);
    if (at == std::string::npos)
        return out;
    at = text.find(':', at + k.size());
    if (at == std::string::npos)
        return out;
    ++at;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const bool list = at < text.size() && text[at] == '[';
    // A list ends at the first "]", a single value at the next comma or brace. This suffices for
    // the flat input; an array inside an array would be cut off at the inner bracket.
    const size_t end = list ? text.find(']', at) : text.find_first_of(",}", at);
    if (end == std::string::npos)
        return out;
    // For "fx": [3, 50] the body is "3, 50"; with its commas blanked, the stream reads 3 and 50.
    // Reading stops at the first text that is not a number, so a value such as true yields an
    // empty list and callers fall back to their default.
    std::string body = text.substr(list ? at + 1 : at, end - (list ? at + 1 : at));
    for (char& c : body)
        if (c == ',')
            c = ' ';
    std::istringstream in(body);
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

int GeometryTool(const char* input, const char* resultPath) {
    std::ifstream f(input);
    if (!f)
        Fail("cannot read the object");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    auto num = [&](const char* key, double fallback) {
        const std::vector<double> v = JsonNumbers(text, key);
        return v.empty() || !std::isfinite(v[0]) ? fallback : v[0];
    };
    // Limits the value before the cast, because converting a double outside the range of int32_t
    // is undefined: 3e9 becomes 2147483647. Fractions are cut towards zero.
    auto clampInt = [](double v) { return int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); };
    SampleInfo sample{};
    const int kind = int(num("kind", 0)); // 0 video, 1 picture, 2 title
    sample.si_Flags = kind == 1 ? SI_PICTURE : kind == 2 ? SI_TITLE : SI_VIDEO;
    ProjektInfo source{}, arrangement{};
    source.pi_Type = PI_TYPE_WAVE;
    source.pi_Periods = clampInt(num("rate", 48000));
    source.pi_Res[0] = clampInt(num("width", 0)), source.pi_Res[1] = clampInt(num("height", 0));
    source.pi_AspectRatio = num("aspect", 0);
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    // The arrangement gets the rate of the source, so one sample position means the same time in
    // both.
    arrangement.pi_Periods = source.pi_Periods;
    const std::vector<double> margins = JsonNumbers(text, "margins");
    // The margins count only as a complete set of four; with any other number anti-cropping stays
    // off.
    if (margins.size() == 4) {
        arrangement.pi_AntiCropOn = 1;
        for (int i = 0; i < 4; ++i)
            arrangement.pi_AntiCropMargins[i] = clampInt(margins[i]);
    }
    PlayListEntry o{};
    o.ple_Sample = &sample;
    o.ple_PI = &source;
    o.ple_OrigSize[0] = source.pi_Res[0], o.ple_OrigSize[1] = source.pi_Res[1];
    o.ple_StartZeit = clampInt(num("start", 0));
    o.ple_StartSample = o.ple_OrigStartSample = clampInt(num("startSample", 0));
    o.ple_EndSample = o.ple_OrigEndSample = clampInt(num("endSample", 48000 * 60));
    // The defaults have to be in place before the "fx" pairs are applied, otherwise they would
    // overwrite the values from the file.
    SetNewObjectEffectDefaults(&o);
    // Only the low two bits are kept, so a turn wraps round after four: 5 gives 1 and -1 gives 3.
    o.ple_FXFlags = uint32_t(clampInt(num("turn", 0))) & 3u;
    o.ple_PlacementFlags = num("forceFit", 0) != 0 ? PLE_PLACE_FORCE_FIT : 0;
    const std::vector<double> fx = JsonNumbers(text, "fx");
    // Walks id and value pairs. Writing the bound as i + 1 < size avoids an unsigned wrap on an
    // empty list and drops a last id that has no value. Ids outside the effect table are skipped
    // without a message.
    for (size_t i = 0; i + 1 < fx.size(); i += 2) {
        const int32_t id = clampInt(fx[i]);
        if (id < 0 || id >= PLE_FX_COUNT)
            continue;
        SFXSetValue(&o, id, clampInt(fx[i + 1]), 0);
        SFXSetActive(&o, id);
    }
    const std::vector<double> crop = JsonNumbers(text, "crop");
    if (crop.size() == 4)
        SetPLECropRect(&o, RECT{clampInt(crop[0]), clampInt(crop[1]), clampInt(crop[2]), clampInt(crop[3])});
    const std::vector<double> frame = JsonNumbers(text, "frame");
    const SIZE fs = frame.size() == 2 ? SIZE{clampInt(frame[0]), clampInt(frame[1])} : SIZE{720, 576};
    // The default is the plain ratio of the sides, 720 / 576 = 1.25. A frame height of 0 or less
    // falls back to 1.0, which avoids the division.
    const double frameAspect = num("frameAspect", fs.cy > 0 ? double(fs.cx) / fs.cy : 1.0);
    const int32_t position = clampInt(num("position", 0));

    // From here on the steps feed each other: the anti-cropping rectangle goes into the placement,
    // and the position rectangle, kept in fractions, goes into the quad. All results are computed
    // before the output file is opened.
    const int32_t local = CalcLocalPosition(&o, position, CALC_LOCAL_LOOPING);
    RECT output;
    GetPLEOutputRect(&output, &o, o.ple_FXFlags | OUTPUT_RECT_CROP, SIZE{0, 0}, 0);
    RECT frameRect;
    GetAntiCroppingFrameRect(&frameRect, &o, &arrangement, fs, 0);
    RECT place;
    GetPLEPlacementRectForMode(&place, &o, 0, 0, frameRect, CalcPixelAspect(fs, frameAspect));
    DRECT pos;
    GetPLEPosRectD(&pos, &o, &arrangement, position, fs, frameAspect, nullptr, POSRECT_KEEP_FRACTIONS, 0);
    DQUAD quad;
    CalcObjectQuad(&quad, &o, nullptr, position, fs, frameAspect, pos, 0);
    std::FILE* out = std::fopen(resultPath, "w");
    if (!out)
        Fail("cannot write the result");
    // 17 significant digits bring a double back unchanged when it is parsed, so results can be
    // compared exactly. The rectangle sides are cast to long to fit %ld, whatever width LONG has.
    std::fprintf(out,
                 "{\"local\": %ld, \"ms\": %lld, \"displayAspect\": %.17g, \"output\": [%ld, %ld, %ld, %ld], "
                 "\"frameRect\": [%ld, %ld, %ld, %ld], \"placement\": [%ld, %ld, %ld, %ld], "
                 "\"pos\": [%.17g, %.17g, %.17g, %.17g], \"quad\": [",
                 long(local), static_cast<long long>(SamplesToMilliSecondsForGetVideoFrame(&o, local)),
                 GetPLEDisplayAspect(&o), long(output.left), long(output.top), long(output.right),
                 long(output.bottom), long(frameRect.left), long(frameRect.top), long(frameRect.right),
                 long(frameRect.bottom), long(place.left), long(place.top), long(place.right), long(place.bottom),
                 pos.left, pos.top, pos.right, pos.bottom);
    for (int i = 0; i < 4; ++i)
        std::fprintf(out, "%s%.17g, %.17g", i ? ", " : "", quad.p[i].x, quad.p[i].y);
    std::fprintf(out, "]}\n");
    std::fclose(out);
    return 0;
}


// compose <arrangement.json> <out.ppm> <out.pgm>: an arrangement of picture layers (bottom
// first) rendered by the engine at a position; out: the frame's colours and its alpha plane
// (255 where the frame has none). Keys: "width", "height", "aspect", "position", "layers" (a
// count), and per layer i: "layer<i>" (picture file), "fx<i>" ([id, value, ...]), "keys<i>"
// (ple_PictureFlags) and "words<i>" (the key words).
std::string JsonString(const std::string& text, const std::string& key) {
    const std::string k = "\"" + key + "\"";
    size_t at = text.find(k);
    if (at == std::string::npos)
        return "";
    // If the colon is missing, the inner search returns npos, and a search that starts there finds
    // nothing either, so the function still returns an empty string. Escapes are not interpreted:
    // the value ends at the next quote, so a path must not contain one.
    at = text.find('"', text.find(':', at + k.size()));
    if (at == std::string::npos)
        return "";
    const size_t end = text.find('"', at + 1);
    return end == std::string::npos ? "" : text.substr(at + 1, end - at - 1);
}

int ComposeTool(const char* input, const char* colourPath, const char* alphaPath) {
    std::ifstream f(input);
    if (!f)
        Fail("cannot read the arrangement");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    auto num = [&](const std::string& key, double fallback) {
        const std::vector<double> v = JsonNumbers(text, key.c_str());
        return v.empty() || !std::isfinite(v[0]) ? fallback : v[0];
    };
    auto clampInt = [](double v) { return int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); };
    const int32_t width = clampInt(num("width", 720)), height = clampInt(num("height", 576));
    // Sets up the global base record before the first project, object or frame call of this
    // function.
    if (InitSampleBase() != 1)
        Fail("no global base record");
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        Fail("width and height 1..16384 needed");
    // Static, as are the vectors below: the records link to each other through raw pointers, and
    // static storage keeps those links valid until the process ends.
    static ProjektInfo arrangement{};
    CountedListInit(&arrangement.pi_SampleInfoList);
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement.pi_Periods = 48000;
    arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
    arrangement.pi_Res[0] = width, arrangement.pi_Res[1] = height;
    const double aspect = num("aspect", double(width) / height);
    arrangement.pi_AspectRatio = aspect;
    // Held to 0..16. With 0 the loop below does not run and the engine is asked for a frame of an
    // arrangement without tracks.
    const int layers = std::clamp(int(num("layers", 0)), 0, 16);
    // Each record is allocated on its own, so a vector that grows moves the pointers and not the
    // records. The lists and objects keep raw addresses of them, which would dangle if the records
    // were stored by value.
    static std::vector<std::unique_ptr<SampleInfo>> tracks, media;
    static std::vector<std::unique_ptr<PlayListEntry>> objects;
    static std::vector<ProjektInfo*> sources;
    for (int i = 0; i < layers; ++i) {
        const std::string n = std::to_string(i);
        const std::string path = JsonString(text, "layer" + n);
        ProjektInfo* source = CreateBMPProject(path.c_str(), &arrangement, 0);
        if (!source)
            Fail("cannot read the picture " + path);
        // Kept so that each project can be passed to DeleteProjekt at the end; the objects just
        // refer to it.
        sources.push_back(source);
        SIZE size{0, 0};
        GetBMPProjectSourceSize(&size, source);
        // Every layer gets its own track with a single object on it. Tracks are appended at the
        // tail, so layer 0 comes first, which makes it the bottom one.
        auto& t = tracks.emplace_back(std::make_unique<SampleInfo>());
        CountedListInit(&t->si_PlayListEntryList);
        ListAddTail(&arrangement.pi_SampleInfoList.list, &t->si_Node, &arrangement.pi_SampleInfoList.count, 0);
        // A second SampleInfo, apart from the track's: it marks the object's media as a picture,
        // while the one in `tracks` holds the list of objects.
        auto& m = media.emplace_back(std::make_unique<SampleInfo>());
        m->si_Flags = SI_PICTURE;
        auto& o = objects.emplace_back(std::make_unique<PlayListEntry>());
        // The constants are set first, so that the times, sizes and flags written below are the
        // values that stay.
        SetPlayListEntryConstants(o.get());
        o->ple_Sample = m.get();
        o->ple_PI = source;
        o->ple_StartZeit = 0;
        // 48000 * 600 = 28800000 samples, ten minutes at the arrangement's rate. A requested
        // position from there on lies behind every layer.
        o->ple_EndZeit = o->ple_TempEndZeit = 48000 * 600;
        o->ple_EndSample = o->ple_OrigEndSample = 48000 * 600;
        o->ple_OrigSize[0] = size.cx, o->ple_OrigSize[1] = size.cy;
        SetNewObjectEffectDefaults(o.get());
        o->ple_PictureFlags = uint32_t(clampInt(num("keys" + n, GRAPHIC_SOLID)));
        const std::vector<double> words = JsonNumbers(text, ("words" + n).c_str());
        // At most 18 words are taken; further numbers in the file are ignored.
        for (size_t w = 0; w < words.size() && w < 18; ++w)
            o->ple_VideoWords[w] = clampInt(words[w]);
        const std::vector<double> fx = JsonNumbers(text, ("fx" + n).c_str());
        for (size_t k = 0; k + 1 < fx.size(); k += 2) {
            const int32_t id = clampInt(fx[k]);
            if (id < 0 || id >= PLE_FX_COUNT)
                continue;
            SFXSetValue(o.get(), id, clampInt(fx[k + 1]), 0);
            SFXSetActive(o.get(), id);
        }
        // "curve<i>": [id, position, value, ...]: rubber-curve points (the curve switched on).
        const std::vector<double> curve = JsonNumbers(text, ("curve" + n).c_str());
        // Taken in threes, an incomplete rest being dropped: [3, 0, 100, 3, 48000, 200] puts two
        // points on the curve of effect 3, value 100 at position 0 and value 200 at position
        // 48000. The curve is looked up and switched on before its point is set.
        for (size_t k = 0; k + 2 < curve.size(); k += 3) {
            const int32_t id = clampInt(curve[k]);
            if (id < 0 || id >= PLE_FX_COUNT)
                continue;
            FindRubberCurve(o.get(), id, 1);
            SetRubberCurveActive(o.get(), id);
            SetRubberPoint(o.get(), id, clampInt(curve[k + 1]), clampInt(curve[k + 2]));
        }
        // Linked into the track once all of its fields are filled in.
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
    }
    // Each layer's rectangle as the engine places it, on standard output.
    for (size_t i = 0; i < objects.size(); ++i) {
        DRECT r{};
        uint32_t animated = 0;
        GetPLEPosRectD(&r, objects[i].get(), &arrangement, clampInt(num("position", 0)), SIZE{width, height}, aspect,
                       &animated, 0, 1);
        std::printf("%zu %.9g %.9g %.9g %.9g\n", i, r.left, r.top, r.right, r.bottom);
    }
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{width, height}, aspect, 0);
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        Fail("no frame allocator");
    IWOXVideoFrame* frame =
        GetVideoFrameFromVIP(&arrangement, clampInt(num("position", 0)), &request, 0, allocator, nullptr);
    // Our reference to the allocator is no longer needed once the frame call has returned. It is
    // dropped before the frame is tested, so it is released on both outcomes.
    allocator->Release();
    // The depth is confirmed before the block copy below, which is sized for 24 bits. That copy
    // takes the image in one piece, so the frame has to have the row layout of a picture of the
    // requested size.
    if (!frame || !frame->GetBitmapInfo() || frame->GetBitmapInfo()->biBitCount != 24)
        Fail("the engine gave no RGB24 frame");
    Picture colours = NewPicture(width, height, 24);
    std::memcpy(colours.bits(), frame->GetBits(), GetDIBImageSize(colours.header()));
    Picture alpha = NewPicture(width, height, 8);
    if (frame->GetAlphaBitmapInfo() && frame->GetAlphaBits())
        std::memcpy(alpha.bits(), frame->GetAlphaBits(), GetDIBImageSize(alpha.header()));
    else
        std::memset(alpha.bits(), 255, GetDIBImageSize(alpha.header()));
    // The pixel pointers belong to the frame, so it is released only after colours and alpha have
    // been copied.
    frame->Release();
    WritePicture(colours, colourPath);
    WritePicture(alpha, alphaPath);
    // The layers' curves and pictures.
    for (auto& o : objects)
        FreeAllObjectCurves(o.get());
    for (ProjektInfo* source : sources)
        DeleteProjekt(source);
    // The vector is static and would otherwise keep pointers to deleted projects.
    sources.clear();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The three modes with fixed arguments are tried before the kernel table. Called with the
    // wrong number of arguments they fall through, match no kernel name and end in the usage text.
    if (argc == 4 && std::strcmp(argv[1], "load-dib") == 0)
        return LoadDibTool(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "geometry") == 0)
        return GeometryTool(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "compose") == 0)
        return ComposeTool(argv[2], argv[3], argv[4]);
    // A kernel name and an output are the least a run needs, which is enough for a kernel without
    // inputs such as fill-yuy2.
    if (argc < 3)
        return Usage();
    const Kernel* kernel = nullptr;
    for (const Kernel& k : kKernels)
        if (std::strcmp(k.name, argv[1]) == 0)
            kernel = &k;
    if (!kernel)
        return Usage();
    Args args;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t eq = a.find('=');
        // An argument with "=" is a setting unless it also contains a slash, in which case it is a
        // path. So "rect=0,0,8,8" is a setting and "./a=b.ppm" a file, and a value can never
        // contain a slash. The split is made at the first "=".
        if (eq != std::string::npos && a.find('/') == std::string::npos)
            args.values[a.substr(0, eq)] = a.substr(eq + 1);
        else
            args.files.push_back(a);
    }
    // The inputs plus one output, matched exactly, so a forgotten or surplus file shows the usage
    // instead of being misread as the output.
    if (static_cast<int>(args.files.size()) != kernel->inputs + 1)
        return Usage();
    std::vector<Picture> inputs;
    // All inputs are read before the kernel runs and the output is written after it, so the output
    // path may be the same as an input.
    for (int i = 0; i < kernel->inputs; ++i)
        inputs.push_back(ReadPicture(args.files[i], args));
    Picture result = kernel->run(args, inputs);
    WritePicture(result, args.files.back());
    return 0;
}
