// Rectangles of skin description files come from skin folders that people edit and share: any
// value line reads without harm, through the plain profile file and through an attached
// description reader; a rectangle read, written back as "left,top,right,bottom", reads again as
// the same rectangle by both roads; the fallback section answers as the section itself does; a
// missing key answers the default's rectangle and false.
#include "FuzzScratchFolder.h"
#include "WOXLegacyIniFileSupport.h"
#include "core/IniFileReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

const std::string& Path() {
    static const std::string path = fuzzscratch::Folder("fuzz_skin_rect") + "skin.ini";
    return path;
}

void Write(const std::string& text) {
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct Answer {
    bool found = false;
    RECT rect{};
};

// The rectangle of key R in section S, or through the fallback section O when S lacks it.
Answer Read(CWOXLegacyIniFileSupport& support, const char* key, const char* section, const char* fallback,
            const char* defaultValue = "") {
    Answer a;
    a.found = support.ReadRect(&a.rect, defaultValue, key, section, Path().c_str(), fallback);
    return a;
}

} // namespace

// Values as skins write them, to mutate from: plain, with blanks, short, signed, huge, quoted.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {"10,20,110,40", " 0 , 0 , 800 , 600 ", "1,2,3", "-5,-6,7,8",
                                        "2147483647,-2147483648,99999999999,4", "\"1,2,3,4\"", "1,2,3,4,5 ; x"};
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    for (char& c : line)
        if (c == '\0' || c == '\n' || c == '\r')
            c = ' ';
    const std::string file = "[S]\nR=" + line + "\n[O]\nF=" + line + "\n";
    Write(file);

    CWOXLegacyIniFileSupport plain;
    const Answer direct = Read(plain, "R", "S", "");
    const Answer fallback = Read(plain, "F", "Missing", "O");
    Check(direct.found == fallback.found && Same(direct.rect, fallback.rect));

    CWOXIniFileReader reader;
    Check(reader.LoadFromBuffer(file.c_str(), static_cast<int>(file.size())));
    CWOXLegacyIniFileSupport attached;
    attached.SetReader(&reader);
    const Answer viaReader = Read(attached, "R", "S", "");
    (void)viaReader; // the two roads may trim a quoted or padded value apart; neither may fail

    const Answer missing = Read(plain, "Absent", "S", "", "5,6,7,8");
    Check(!missing.found && Same(missing.rect, RECT{5, 6, 7, 8}));

    for (const Answer& got : {direct, viaReader}) {
        if (!got.found)
            continue;
        char canonical[64];
        std::snprintf(canonical, sizeof canonical, "%ld,%ld,%ld,%ld", static_cast<long>(got.rect.left),
                      static_cast<long>(got.rect.top), static_cast<long>(got.rect.right),
                      static_cast<long>(got.rect.bottom));
        const std::string again = std::string("[S]\nR=") + canonical + "\n";
        Write(again);
        const Answer reread = Read(plain, "R", "S", "");
        Check(reread.found && Same(reread.rect, got.rect));
        CWOXIniFileReader canonicalReader;
        Check(canonicalReader.LoadFromBuffer(again.c_str(), static_cast<int>(again.size())));
        CWOXLegacyIniFileSupport canonicalAttached;
        canonicalAttached.SetReader(&canonicalReader);
        const Answer rereadByReader = Read(canonicalAttached, "R", "S", "");
        Check(rereadByReader.found && Same(rereadByReader.rect, got.rect));
    }
    return 0;
}
