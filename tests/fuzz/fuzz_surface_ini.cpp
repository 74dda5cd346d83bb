// The legacy skin's "surface.ini" comes from the installation and from skin makers: any text as
// the file gives each rectangle the up to four numbers of its key's value (0 for missing ones),
// a missing key the rectangle 0, 0, 1, 1, and a colour only when its three numbers lie in 0..255
// and a fourth is 0; nothing else is written and nothing crashes.
#include "FuzzScratchFolder.h"
#include "SOLEN/SkinImages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The value of the key in the section as the profile reader gives it, or null when absent.
bool ValueOf(const std::string& path, const char* section, const char* key, char (&value)[128]) {
    value[0] = 0;
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path.c_str());
    return value[0] != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string f = fuzzscratch::Folder("fuzz_surface_ini");
        std::filesystem::create_directories(f + "bitmaps/default");
        setenv("MOVANTO_PROGRAM_DIR", f.c_str(), 1);
        return f;
    }();
    const std::string path = folder + "bitmaps/default/surface.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "[S]\n";
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    static const char* const kKeys[] = {"K", "SectionOffset", "C", "k", "A B"};
    for (const char* key : kKeys) {
        char value[128];
        const bool present = ValueOf(path, "S", key, value);
        int a = -7, b = -7, c = -7, d = -7;
        const int read = ReadIniRect(path.c_str(), "S", key, &a, &b, &c, &d);
        if (read != (present ? 1 : 0))
            std::abort();
        if (!read && (a != -7 || b != -7 || c != -7 || d != -7))
            std::abort();
        int pa = 0, pb = 0, pc = 0, pd = 0;
        if (read && (!ParseIniRect(value, &pa, &pb, &pc, &pd) || pa != a || pb != b || pc != c || pd != d))
            std::abort();
        RECT r{};
        const int found = GetSkinRect("S", key, &r, 0, 0);
        if (found != read || (!found && (r.left != 0 || r.top != 0 || r.right != 1 || r.bottom != 1)) ||
            (found && (r.left != a || r.top != b || r.right != c || r.bottom != d)))
            std::abort();
        RECT moved{};
        GetSkinRect("S", key, &moved, 0, 1); // any offset, never a crash
        const COLORREF kept = 0x01020304;
        COLORREF colour = kept;
        const int coloured = GetSkinColor("S", key, &colour);
        if (coloured != read)
            std::abort();
        const bool usable = read && a >= 0 && a <= 255 && b >= 0 && b <= 255 && c >= 0 && c <= 255 && d == 0;
        if (colour != (usable ? RGB(a, b, c) : kept))
            std::abort();
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const kSeeds[] = {
        "K=20,30,60,80\nSectionOffset=5,7\nC=255,128,0\n",
        "K=,,\nC=256,0,0\nSectionOffset=-5\n",
        "K=12\nC=255,128,0,1\nk=1,2,3,4,5,6\n",
        "K=99999999999,-99999999999,0x10,7e3\nC= 1 , 2 , 3 \n",
        "K=\nC=\n[S]\nK=1,1,1,1\n",
    };
    *count = sizeof kSeeds / sizeof kSeeds[0];
    return kSeeds;
}
