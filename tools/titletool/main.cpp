// titletool: the title code on files.
//   titletool dump FILE.tpt                 the preset's fields, one "name value" line each
//   titletool resave IN.tpt OUT.tpt         loads the preset and stores it again
//   titletool trim IN.ppm COLOUR            FindContentRect against COLOUR (0xBBGGRR): "x y w h"
//   titletool unpremultiply IN.ppm IN.pgm COLOUR OUT.ppm [--direct]
//   titletool effects IN.ppm IN.pgm OUT.ppm OUT.pgm [name=value...]
//        the record's effects: flags, shadowcolour, shadowx, shadowy, outlinecolour, outlinewidth,
//        outlinefilled, colour3d, depthx, depthy (numbers in C notation)
// Pictures are binary PPM (P6) and PGM (P5). Exit code 0, or 1 with a message on stderr.
#include "frames/bm_lpbi.h"
#include "titles/TitleEffects.h"
#include "titles/TitlePreset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kType = 17;

struct Dib {
    BITMAPINFOHEADER* h = nullptr;
    ~Dib() { FreeDIB(h, kType); }
    BYTE* Row(LONG y) const { return GetDIBBits(h) + GetDIBStride(h) * (h->biHeight - 1 - y); }
};

[[noreturn]] void Fail(const std::string& text) {
    std::cerr << "titletool: " << text << "\n";
    std::exit(1);
}

// A P5 or P6 file into an 8- or 24-bit packed bitmap (colour bytes turned to blue, green, red).
void ReadNetpbm(const std::string& path, int channels, Dib* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (!in || magic != (channels == 3 ? "P6" : "P5") || w <= 0 || h <= 0 || max != 255 || w > 20000 || h > 20000)
        Fail(path + ": no 8-bit " + (channels == 3 ? "P6" : "P5") + " picture");
    out->h = AllocDIB(w, h, static_cast<WORD>(8 * channels), kType);
    if (!out->h)
        Fail("out of memory");
    std::vector<uint8_t> row(static_cast<size_t>(w) * channels);
    for (LONG y = 0; y < h; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
            Fail(path + ": the picture is cut short");
        BYTE* d = out->Row(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                d[x * channels + c] = row[static_cast<size_t>(x) * channels + (channels == 3 ? 2 - c : 0)];
    }
}

void WriteNetpbm(const std::string& path, const Dib& dib) {
    const int channels = dib.h->biBitCount / 8;
    std::ofstream out(path, std::ios::binary);
    out << (channels == 3 ? "P6" : "P5") << "\n" << dib.h->biWidth << " " << dib.h->biHeight << "\n255\n";
    std::vector<uint8_t> row(static_cast<size_t>(dib.h->biWidth) * channels);
    for (LONG y = 0; y < dib.h->biHeight; ++y) {
        const BYTE* s = dib.Row(y);
        for (LONG x = 0; x < dib.h->biWidth; ++x)
            for (int c = 0; c < channels; ++c)
                row[static_cast<size_t>(x) * channels + c] = s[x * channels + (channels == 3 ? 2 - c : 0)];
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    if (!out)
        Fail(path + ": cannot be written");
}

long Number(const std::string& text) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end)
        Fail("\"" + text + "\" is no number");
    return v;
}

CTitlePreset* Load(const char* path) {
    try {
        return LoadTitlePresetFile(CString(path));
    } catch (CFileException* e) {
        char text[512] = {};
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        Fail(std::string(path) + ": " + text);
    }
}

int Dump(const char* path) {
    const CTitlePreset& p = *Load(path);
    std::printf("level %u\nlayout 0x%X\nposx %.17g\nposy %.17g\nbackground 0x%06X\n", p.m_nLevel, p.m_nLayoutFlags,
                p.m_dPosX, p.m_dPosY, p.m_crBackground);
    std::printf("shadow %d\nshadowcolour 0x%06X\nshadowx %d\nshadowy %d\n", p.m_bShadow, p.m_crShadow, p.m_nShadowX,
                p.m_nShadowY);
    std::printf("outline %d\noutlinecolour 0x%06X\noutlinefilled %d\noutlinewidth %d\n", p.m_bOutline, p.m_crOutline,
                p.m_bOutlineFilled, p.m_nOutlineWidth);
    std::printf("3d %d\ncolour3d 0x%06X\ndepthx %d\ndepthy %d\nhighresolution %d\n", p.m_b3D, p.m_cr3D, p.m_n3DX,
                p.m_n3DY, p.m_bHighResolution);
    std::printf("text %s\nrtflength %d\n", p.m_strText.GetString(), p.m_nRtfLength);
    std::printf("rtf %s\n", p.m_pRtf ? std::string(p.m_pRtf, static_cast<size_t>(p.m_nRtfLength)).c_str() : "");
    return 0;
}

int Resave(const char* in, const char* out) {
    CTitlePreset copy;
    copy.Copy(*Load(in));
    if (!StoreTitlePresetFile(copy, out))
        Fail(std::string(out) + ": cannot be written");
    return 0;
}

COLORREF Colour(const char* text) {
    return static_cast<COLORREF>(Number(text));
}

int Trim(const char* picture, const char* colour) {
    Dib c;
    ReadNetpbm(picture, 3, &c);
    RECT r;
    FindContentRect(&r, c.h, GetDIBBits(c.h), Colour(colour));
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    return 0;
}

int Unpremultiply(int argc, char** argv) {
    Dib c, a;
    ReadNetpbm(argv[2], 3, &c);
    ReadNetpbm(argv[3], 1, &a);
    const bool direct = argc > 6 && std::strcmp(argv[6], "--direct") == 0;
    const bool done = direct ? RemovePremultiplicationDirect(c.h, GetDIBBits(c.h), a.h, GetDIBBits(a.h), Colour(argv[4]))
                             : RemovePremultiplication(c.h, GetDIBBits(c.h), a.h, GetDIBBits(a.h), Colour(argv[4]));
    if (!done)
        Fail("the colour picture and the coverage differ in size");
    WriteNetpbm(argv[5], c);
    return 0;
}

int Effects(int argc, char** argv) {
    Dib c, a;
    ReadNetpbm(argv[2], 3, &c);
    ReadNetpbm(argv[3], 1, &a);
    TitleRecord r;
    for (int i = 6; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos)
            Fail("\"" + arg + "\" is no name=value");
        const std::string name = arg.substr(0, eq);
        const long v = Number(arg.substr(eq + 1));
        if (name == "flags")
            r.flags = static_cast<uint32_t>(v);
        else if (name == "shadowcolour")
            r.shadowColour = static_cast<COLORREF>(v);
        else if (name == "shadowx")
            r.shadowX = static_cast<int32_t>(v);
        else if (name == "shadowy")
            r.shadowY = static_cast<int32_t>(v);
        else if (name == "outlinecolour")
            r.outlineColour = static_cast<COLORREF>(v);
        else if (name == "outlinewidth")
            r.outlineWidth = static_cast<int32_t>(v);
        else if (name == "outlinefilled")
            r.outlineFilled = static_cast<int32_t>(v);
        else if (name == "colour3d")
            r.colour3D = static_cast<COLORREF>(v);
        else if (name == "depthx")
            r.depth3DX = static_cast<int32_t>(v);
        else if (name == "depthy")
            r.depth3DY = static_cast<int32_t>(v);
        else
            Fail("unknown field \"" + name + "\"");
    }
    if (!RenderTitleEffects(r, c.h, GetDIBBits(c.h), a.h, GetDIBBits(a.h)))
        Fail("the colour picture and the coverage differ in size");
    WriteNetpbm(argv[4], c);
    WriteNetpbm(argv[5], a);
    return 0;
}

int Usage() {
    std::fputs("usage: titletool dump FILE.tpt | resave IN.tpt OUT.tpt | trim IN.ppm COLOUR |\n"
               "       unpremultiply IN.ppm IN.pgm COLOUR OUT.ppm [--direct] |\n"
               "       effects IN.ppm IN.pgm OUT.ppm OUT.pgm [name=value...]\n",
               stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "dump" && argc == 3)
        return Dump(argv[2]);
    if (command == "resave" && argc == 4)
        return Resave(argv[2], argv[3]);
    if (command == "trim" && argc == 4)
        return Trim(argv[2], argv[3]);
    if (command == "unpremultiply" && argc >= 6)
        return Unpremultiply(argc, argv);
    if (command == "effects" && argc >= 6)
        return Effects(argc, argv);
    return Usage();
}
