// titletool: the title code on files.
//   titletool dump FILE.tpt                 the preset's fields, one "name value" line each
//   titletool resave IN.tpt OUT.tpt         loads the preset and stores it again
//   titletool trim IN.ppm COLOUR            FindContentRect against COLOUR (0xBBGGRR): "x y w h"
//   titletool unpremultiply IN.ppm IN.pgm COLOUR OUT.ppm [--direct]
//   titletool effects IN.ppm IN.pgm OUT.ppm OUT.pgm [name=value...]
//        the record's effects: flags, shadowcolour, shadowx, shadowy, outlinecolour, outlinewidth,
//        outlinefilled, colour3d, depthx, depthy (numbers in C notation)
//   titletool render IN.rtf OUT.png WIDTH HEIGHT [--aspect A] [--black] [--smooth] [--horizontal]
//        [--passes PREFIX] [name=value...]
//        the title's picture (straight RGBA); --passes also writes PREFIX.ppm (the colour pass,
//        cropped like the picture), PREFIX-colour.ppm and PREFIX-alpha.pgm (the picture's planes)
// Pictures are binary PPM (P6) and PGM (P5). Exit code 0, or 1 with a message on stderr.
#include "frames/bm_lpbi.h"
#include "titles/TitleEffects.h"
#include "titles/TitlePreset.h"
#include "titles/TitleRender.h"
#include "titles/TitleText.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"

#include <win32/png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs one command of the title code on files: main picks it by name and argument count, and the
// command reads its input, calls the title code and writes or prints the result. Pictures pass
// through memory as bottom-up bitmaps in blue, green, red order, and the netpbm reader and writer
// turn rows and colours both ways. Errors in the helpers and commands end the process through Fail
// with code 1, so a helper that returns has succeeded and its callers do not check it.
constexpr int32_t kType = 17;

// Owns the bitmap and frees it with the same type number that the allocations here use. A copy
// would free the bitmap twice, so pass it by reference.
struct Dib {
    BITMAPINFOHEADER* h = nullptr;
    ~Dib() { FreeDIB(h, kType); }
    // Counts rows from the top although the bitmap stores the bottom one first: with a height of
    // 3, row 0 lies two strides into the bits. The height must be positive.
    BYTE* Row(LONG y) const { return GetDIBBits(h) + GetDIBStride(h) * (h->biHeight - 1 - y); }
};

// std::exit does not unwind the stack, so destructors of the callers' locals do not run; the end
// of the process gives their memory back. Being noreturn, it also lets Load end its catch block
// without a return value.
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
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
    // pixels whose value happens to be a space or line feed.
    in.get();
    // A header with a "#" comment fails here as well, since the numbers are read directly. The
    // limit of 20000 a side keeps absurd sizes away from the allocation.
    if (!in || magic != (channels == 3 ? "P6" : "P5") || w <= 0 || h <= 0 || max != 255 || w > 20000 || h > 20000)
        Fail(path + ": no 8-bit " + (channels == 3 ? "P6" : "P5") + " picture");
    out->h = AllocDIB(w, h, static_cast<WORD>(8 * channels), kType);
    if (!out->h)
        Fail("out of memory");
    // Rows in the file are packed, those of the bitmap are padded to four bytes: 5 colour pixels
    // take 15 bytes in the file and 16 in memory. That is why the picture is read row by row.
    std::vector<uint8_t> row(static_cast<size_t>(w) * channels);
    for (LONG y = 0; y < h; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
            Fail(path + ": the picture is cut short");
        BYTE* d = out->Row(y);
        // For colour, 2 - c swaps the ends: byte 0 (blue) comes from file byte 2 and byte 2 (red)
        // from file byte 0. A grey pixel is its single byte.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                d[x * channels + c] = row[static_cast<size_t>(x) * channels + (channels == 3 ? 2 - c : 0)];
    }
}

// The bit count chooses the format, 24 for P6 and 8 for P5; the bitmap has to be one of these two.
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
    // A stream keeps its error state, so a failed open or an earlier failed write still shows
    // here.
    if (!out)
        Fail(path + ": cannot be written");
}

// Base 0 takes C notation: "0xFF" is 255, and a leading zero means octal, so "010" is 8. The test
// for empty text is needed because strtol would end at the terminator and pass it as 0.
long Number(const std::string& text) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end)
        Fail("\"" + text + "\" is no number");
    return v;
}

// MFC throws its file exception as a pointer, and whoever catches it must call Delete. The message
// is copied out first, as the exception is gone afterwards.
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
    // 17 significant digits are enough to read back exactly the same double.
    std::printf("level %u\nlayout 0x%X\nposx %.17g\nposy %.17g\nbackground 0x%06X\n", p.m_nLevel, p.m_nLayoutFlags,
                p.m_dPosX, p.m_dPosY, p.m_crBackground);
    std::printf("shadow %d\nshadowcolour 0x%06X\nshadowx %d\nshadowy %d\n", p.m_bShadow, p.m_crShadow, p.m_nShadowX,
                p.m_nShadowY);
    std::printf("outline %d\noutlinecolour 0x%06X\noutlinefilled %d\noutlinewidth %d\n", p.m_bOutline, p.m_crOutline,
                p.m_bOutlineFilled, p.m_nOutlineWidth);
    std::printf("3d %d\ncolour3d 0x%06X\ndepthx %d\ndepthy %d\nhighresolution %d\n", p.m_b3D, p.m_cr3D, p.m_n3DX,
                p.m_n3DY, p.m_bHighResolution);
    std::printf("text %s\nrtflength %d\n", p.m_strText.GetString(), p.m_nRtfLength);
    // The RTF is cut to its stored length by way of a string, so it needs no terminator of its
    // own. The temporary lives until printf has returned.
    std::printf("rtf %s\n", p.m_pRtf ? std::string(p.m_pRtf, static_cast<size_t>(p.m_nRtfLength)).c_str() : "");
    return 0;
}

// The preset goes through Copy before it is stored, so the output shows what Copy carries over as
// well as what loading and storing keep.
int Resave(const char* in, const char* out) {
    CTitlePreset copy;
    copy.Copy(*Load(in));
    if (!StoreTitlePresetFile(copy, out))
        Fail(std::string(out) + ": cannot be written");
    return 0;
}

// In a COLORREF red is the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
COLORREF Colour(const char* text) {
    return static_cast<COLORREF>(Number(text));
}

int Trim(const char* picture, const char* colour) {
    Dib c;
    ReadNetpbm(picture, 3, &c);
    RECT r;
    FindContentRect(&r, c.h, GetDIBBits(c.h), Colour(colour));
    // The right and bottom edges are exclusive, so plain differences give the size: left 10 and
    // right 50 print a width of 40.
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    return 0;
}

int Unpremultiply(int argc, char** argv) {
    Dib c, a;
    ReadNetpbm(argv[2], 3, &c);
    ReadNetpbm(argv[3], 1, &a);
    // The switch is recognised only directly after the output name.
    const bool direct = argc > 6 && std::strcmp(argv[6], "--direct") == 0;
    // Both variants take the same arguments and change the colour picture in place; the coverage
    // is not written out again.
    const bool done = direct ? RemovePremultiplicationDirect(c.h, GetDIBBits(c.h), a.h, GetDIBBits(a.h), Colour(argv[4]))
                             : RemovePremultiplication(c.h, GetDIBBits(c.h), a.h, GetDIBBits(a.h), Colour(argv[4]));
    if (!done)
        Fail("the colour picture and the coverage differ in size");
    WriteNetpbm(argv[5], c);
    return 0;
}

// Sets only the fields that are named, and the rest keep what the record already holds. If a name
// comes twice, the later value wins.
void ReadFields(int first, int argc, char** argv, TitleRecord* out) {
    TitleRecord& r = *out;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos)
            Fail("\"" + arg + "\" is no name=value");
        const std::string name = arg.substr(0, eq);
        // The value is parsed before the name is looked up, so "name=" fails as no number even
        // when the name is unknown.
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
}

int Effects(int argc, char** argv) {
    Dib c, a;
    ReadNetpbm(argv[2], 3, &c);
    ReadNetpbm(argv[3], 1, &a);
    TitleRecord r;
    ReadFields(6, argc, argv, &r);
    // The effects work in place on both planes, so colour and coverage are both written out below.
    if (!RenderTitleEffects(r, c.h, GetDIBBits(c.h), a.h, GetDIBBits(a.h)))
        Fail("the colour picture and the coverage differ in size");
    WriteNetpbm(argv[4], c);
    WriteNetpbm(argv[5], a);
    return 0;
}

// Binary mode keeps the bytes as they are, without line end conversion. An empty file gives an
// empty string and is not an error here.
std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(std::string(path) + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Render(int argc, char** argv) {
    const std::string rtf = ReadAll(argv[2]);
    const std::string out = argv[3];
    const long width = Number(argv[4]), height = Number(argv[5]);
    // Without --aspect the pixels count as square: 640 by 360 gives about 1.78. The lower bound of
    // 1 avoids a division by a height of 0.
    double aspect = static_cast<double>(width) / std::max(1L, height);
    uint32_t objectFlags = TTL_OBJ_WHITE_BACKGROUND;
    uint32_t motion = 0;
    std::string passes;
    int i = 6;
    // Options have to stand before the fields. The loop stops at the first argument without "--",
    // and i then marks where the name=value part begins.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string o = argv[i];
        if (o == "--aspect" && i + 1 < argc)
            aspect = std::strtod(argv[++i], nullptr);
        else if (o == "--black")
            objectFlags = TTL_OBJ_BLACK_BACKGROUND;
        else if (o == "--smooth")
            objectFlags |= TTL_OBJ_FONT_SMOOTHING;
        else if (o == "--horizontal")
            motion = PLE_TITLE_MOVES_X;
        else if (o == "--passes" && i + 1 < argc)
            passes = argv[++i];
        else
            Fail("unknown option " + o);
    }
    // The object records must be set up before an entry can be created; FreeSampleBase undoes this
    // at the very end.
    if (!InitSampleBase())
        Fail("the object records cannot be made");
    PlayListEntry* object = CreatePlayListEntry("titletool", __LINE__, 0);
    if (!object || !CreateTitleRecord(object))
        Fail("out of memory");
    object->ple_Flags |= objectFlags;
    object->ple_TitleMotion = motion;
    TitleRecord* r = GetTitleRecord(object);
    ReadFields(i, argc, argv, r);
    // The length is passed along, so the text does not depend on a terminator.
    SetTitleRecordText(r, rtf.data(), static_cast<int32_t>(rtf.size()));

    BITMAPINFOHEADER* pass = nullptr;
    HWND edit = CreateHiddenTitleEdit();
    // The colour pass is asked for only with --passes; otherwise the null pointer is handed in and
    // pass stays null.
    IWOXVideoFrame* frame = CreateBitmapFromRTFWithPass(object, width, height, aspect, edit,
                                                        passes.empty() ? nullptr : &pass);
    if (!frame)
        Fail("no picture: the title is empty or the size or aspect is invalid (see the trace)");
    // Both headers and their bits are used as the frame's own and must not be touched after
    // Release.
    BITMAPINFOHEADER* c = frame->GetBitmapInfo();
    BITMAPINFOHEADER* a = frame->GetAlphaBitmapInfo();
    const int w = c->biWidth, h = c->biHeight;
    win32::Surface picture(w, h);
    const BYTE* cb = frame->GetBits();
    const BYTE* ab = frame->GetAlphaBits();
    // The planes have different strides: a width of 5 needs 16 bytes a row for colour and 8 for
    // alpha.
    const LONG cs = static_cast<LONG>(GetDIBStride(c)), as = static_cast<LONG>(GetDIBStride(a));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The planes are bottom-up and the surface is top-down, so y = 0 reads row h - 1. Each
            // pixel is packed with alpha in the top byte, then red, green and blue.
            const BYTE* p = cb + cs * (h - 1 - y) + 3 * x;
            picture.row(y)[x] = (uint32_t{ab[as * (h - 1 - y) + x]} << 24) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[1]} << 8) | p[0];
        }
    if (!win32::SaveSurfacePng(picture, out, win32::PngAlpha::Straight))
        Fail(out + ": cannot be written");
    if (!passes.empty()) {
        Dib colourPass, colourPlane, alphaPlane;
        // The pass is taken over and freed by this Dib. The two planes are duplicated instead,
        // because a Dib frees what it holds and the originals go with the frame.
        colourPass.h = pass;
        colourPlane.h = DuplicateDIB(c, cb, kType);
        alphaPlane.h = DuplicateDIB(a, ab, kType);
        if (!colourPass.h || !colourPlane.h || !alphaPlane.h)
            Fail("out of memory");
        WriteNetpbm(passes + ".ppm", colourPass);
        WriteNetpbm(passes + "-colour.ppm", colourPlane);
        WriteNetpbm(passes + "-alpha.pgm", alphaPlane);
    }
    std::printf("%d %d\n", w, h);
    frame->Release();
    // The record is reached through the object, so it has to be freed before the entry is.
    if (object->ple_Sample == nullptr)
        FreeTitleRecord(object);
    FreePlayListEntry(object);
    DestroyWindow(edit);
    FreeSampleBase();
    return 0;
}

// Goes to stderr, which keeps standard output for results, and returns the same code 1 as a failed
// command.
int Usage() {
    std::fputs("usage: titletool dump FILE.tpt | resave IN.tpt OUT.tpt | trim IN.ppm COLOUR |\n"
               "       unpremultiply IN.ppm IN.pgm COLOUR OUT.ppm [--direct] |\n"
               "       effects IN.ppm IN.pgm OUT.ppm OUT.pgm [name=value...] |\n"
               "       render IN.rtf OUT.png WIDTH HEIGHT [--aspect A] [--black] [--smooth] [--horizontal]\n"
               "              [--passes PREFIX] [name=value...]\n",
               stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    // Commands without optional arguments demand the exact count, so surplus words lead to the
    // usage text. The others set only a minimum and look at the rest themselves.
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
    if (command == "render" && argc >= 6)
        return Render(argc, argv);
    return Usage();
}
