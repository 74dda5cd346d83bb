// A test-only tool: runs one named kernel of the frame and bitmap code on pictures read from
// PPM (P6), PGM (P5), BMP or raw files and writes the result, so that outside tools (Python,
// ImageMagick, ffmpeg) can check our pixels.
//
//   frametool <kernel> [name=value ...] <inputs ...> <output>
//
// Inputs and outputs are picked by extension: .ppm (RGB), .pgm (grey), .bmp (a packed bitmap
// with its file header) and .raw (the bitmap's rows as stored: bottom-up, padded; needs
// width=, height= and bits= for inputs). A kernel is one row of the table at the end.
#include "frames/bm_lpbi.h"
#include "frames/VideoFrame.h"
#include "video/Video1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A packed bitmap in its own block (header, table, rows).
struct Picture {
    std::vector<uint8_t> block;
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
    BYTE* bits() { return GetDIBBits(header()); }
    LONG width() { return header()->biWidth; }
    LONG height() { return std::abs(header()->biHeight); }
};

struct Args {
    std::map<std::string, std::string> values;
    std::vector<std::string> files; // inputs, then the output
    long Int(const std::string& name, long fallback) const {
        auto it = values.find(name);
        return it == values.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
    }
    RECT Rect(const std::string& name) const {
        RECT r{0, 0, 0, 0};
        auto it = values.find(name);
        if (it != values.end())
            std::sscanf(it->second.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
        return r;
    }
};

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "frametool: %s\n", text.c_str());
    std::exit(2);
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        Fail("cannot write " + path);
}

Picture NewPicture(LONG width, LONG height, WORD bits) {
    Picture p;
    BITMAPINFOHEADER h;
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
    const long w = std::atol(token().c_str()), h = std::atol(token().c_str()),
               maxval = std::atol(token().c_str());
    ++pos;
    const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    if (!channels || w <= 0 || h <= 0 || w > 16384 || h > 16384 || maxval != 255)
        Fail("unsupported netpbm file " + path);
    if (data.size() < pos + static_cast<size_t>(w * h * channels))
        Fail("short netpbm file " + path);
    Picture p = NewPicture(w, h, channels == 3 ? 24 : 8);
    const DWORD stride = GetDIBStride(p.header());
    for (long y = 0; y < h; ++y) {
        const uint8_t* in = &data[pos + static_cast<size_t>(y * w * channels)];
        BYTE* out = p.bits() + (h - 1 - y) * stride;
        for (long x = 0; x < w; ++x) {
            if (channels == 3) {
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

void WritePnm(Picture& p, const std::string& path) {
    const bool rgb = p.header()->biBitCount == 24;
    if (!rgb && p.header()->biBitCount != 8)
        Fail("netpbm output needs 8 or 24 bits");
    const LONG w = p.width(), h = p.height();
    const DWORD stride = GetDIBStride(p.header());
    std::string out = (rgb ? "P6\n" : "P5\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (LONG y = 0; y < h; ++y) {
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
    if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M')
        Fail("not a bmp file " + path);
    uint32_t offset;
    std::memcpy(&offset, &data[10], 4);
    Picture p;
    p.block.assign(data.begin() + 14, data.end());
    BITMAPINFOHEADER* h = p.header();
    if (h->biSize != 40)
        Fail("bmp files with a header other than BITMAPINFOHEADER are not read here");
    const DWORD packed = GetDIBPackedSize(h);
    if (packed == 0 || packed > p.block.size() || offset != 14 + GetDIBHeaderSize(h) + GetDIBTableSize(h))
        Fail("inconsistent bmp sizes in " + path);
    p.block.resize(packed);
    return p;
}

void WriteBmp(Picture& p, const std::string& path) {
    const DWORD packed = GetDIBPackedSize(p.header());
    if (packed == 0)
        Fail("the picture has no packed size");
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
    if (data.size() != p.header()->biSizeImage)
        Fail("raw file size does not match width, height and bits");
    std::memcpy(p.bits(), data.data(), data.size());
    return p;
}

Picture ReadPicture(const std::string& path, const Args& args) {
    if (EndsWith(path, ".ppm") || EndsWith(path, ".pgm"))
        return ReadPnm(path);
    if (EndsWith(path, ".bmp"))
        return ReadBmp(path);
    if (EndsWith(path, ".raw"))
        return ReadRaw(path, args);
    Fail("unknown input type " + path);
}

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
    return static_cast<COLORREF>(a.Int("colour", 0));
}

Picture Convert(const Args&, std::vector<Picture>& in) {
    return std::move(in.at(0));
}

Picture FillRect(const Args& a, std::vector<Picture>& in) {
    Picture& p = in.at(0);
    const RECT r = a.Rect("rect");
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
    Picture p;
    const DWORD packed = GetDIBPackedSize(frame->GetBitmapInfo());
    p.block.assign(reinterpret_cast<uint8_t*>(frame->GetBitmapInfo()),
                   reinterpret_cast<uint8_t*>(frame->GetBitmapInfo()) + packed);
    frame->Release();
    return p;
}

struct Kernel {
    const char* name;
    int inputs;
    Picture (*run)(const Args& args, std::vector<Picture>& inputs);
    const char* usage;
};

const Kernel kKernels[] = {
    {"convert", 1, Convert, "one picture into another file type"},
    {"fill-rect", 1, FillRect, "colour=0x00BBGGRR [rect=l,t,r,b]: FillBitmapColorRef"},
    {"clear-rect", 1, ClearRect, "[rect=l,t,r,b]: ClearBitmap"},
    {"copy-rect", 2, CopyRect, "rect=l,t,r,b x= y=: CopyBitmap of the second input into the first"},
    {"frame", 1, Frame, "rect=l,t,r,b colour=: DrawFrame24 (inclusive rectangle)"},
    {"fill-yuy2", 0, FillYuy2, "width= height= colour=: FillVideoFrame on a YUY2 frame"},
};

int Usage() {
    std::fprintf(stderr, "usage: frametool <kernel> [name=value ...] <inputs ...> <output>\n");
    for (const Kernel& k : kKernels)
        std::fprintf(stderr, "  %-12s %d input(s)  %s\n", k.name, k.inputs, k.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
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
        if (eq != std::string::npos && a.find('/') == std::string::npos)
            args.values[a.substr(0, eq)] = a.substr(eq + 1);
        else
            args.files.push_back(a);
    }
    if (static_cast<int>(args.files.size()) != kernel->inputs + 1)
        return Usage();
    std::vector<Picture> inputs;
    for (int i = 0; i < kernel->inputs; ++i)
        inputs.push_back(ReadPicture(args.files[i], args));
    Picture result = kernel->run(args, inputs);
    WritePicture(result, args.files.back());
    return 0;
}
