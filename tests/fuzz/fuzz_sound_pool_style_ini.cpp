// A style's "style.ini" comes from the content folder and the online catalogue: any text must load
// as a style whose entries keep their limits (at most ten files, every file value confined to the
// style folder, lengths -1 or not negative, texts terminated) and free again.
#include "wizards/StyleList.h"
#include "wizards/StyleProduction.h"

#include "audio/samples/SbGlobals.h"

#include "FuzzScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Searches no further than size, so a text without its terminator is reported instead of being
// read past its end.
bool Terminated(const char* text, size_t size) {
    return std::memchr(text, 0, size) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process, on the first input. The environment is set before InitSampleBase, and
    // the folders are overridden after it; later inputs only rewrite style.ini.
    static const std::string folder = [] {
        const std::string f = fuzzscratch::Folder("fuzz_sound_pool_style_ini");
        setenv("HOME", f.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (f + "config").c_str(), 1);
        std::filesystem::create_directories(f + "Styles/S");
        InitSampleBase();
        OverrideStyleFolders(f + "Styles/", f, f + "Music/");
        return f;
    }();
    const std::string style = folder + "Styles/S/";
    if (FILE* out = std::fopen((style + "style.ini").c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    LoadVideoStyle(nullptr, style.c_str());
    // The list is empty when each input starts, because the previous one ended with FreeAllStyles,
    // so the last entry is the style just loaded. The check below demands one for any text, even
    // an empty one.
    VideoStyleListEntry* s = CountedListLast<VideoStyleListEntry>(SampleBase->sb_VideoStyleList);
    Check(s != nullptr);
    Check(Terminated(s->vs_Name, sizeof s->vs_Name) && Terminated(s->vs_Preview, sizeof s->vs_Preview));
    Check(s->vs_MusicCount >= 0 && s->vs_MusicCount <= STYLE_FILE_SLOTS);
    for (int32_t i = 0; i < s->vs_MusicCount; ++i)
        Check(std::strstr(s->vs_Music[i], "/../") == nullptr);
    int32_t n = 0;
    // n counts the entries actually linked, to be compared with the count the list stores.
    for (auto* e = CountedListFirst<VideoStyleEffect>(s->vs_Entries); e; e = CountedListNext(e), ++n) {
        Check(e->ve_FileCount >= 0 && e->ve_FileCount <= STYLE_FILE_SLOTS);
        for (int32_t k = 0; k < e->ve_FileCount; ++k)
            Check(IsConfinedStyleValue(e->ve_Files[k]));
        Check(e->ve_MinLength >= -1 && e->ve_MaxLength >= -1);
        Check(Terminated(e->ve_Name, sizeof e->ve_Name) && Terminated(e->ve_Text, sizeof e->ve_Text));
        // An empty transition means none was set and passes; any other value must be confined like
        // the files.
        Check(!e->ve_TransitionIn[0] || IsConfinedStyleValue(e->ve_TransitionIn));
    }
    Check(n == s->vs_Entries.count);
    // The entries again into the same style, then everything freed.
    LoadVideoStyleEffects(nullptr, s);
    // Frees s as well, so afterwards only the list's count is looked at.
    FreeAllStyles();
    Check(SampleBase->sb_VideoStyleList.count == 0);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // The first seed has paths leading out of the folder (../b.ogg, /etc/passwd), a key file10, a
    // length too large for a float (1e40) and sections 1, 2 and 4 with 3 left out. The second has
    // a length that is no number and a negative one.
    static const char* const seeds[] = {
        "[Style]\nname=Voyage\nsort=2\nintensity=70\n[Sound]\nfile1=a.ogg\nfile3=../b.ogg\ncrossfade=2\n"
        "[Transition]\nbeatalign=left\n[1]\nname=cut\ntype=9\nminlength=2.5\nmaxlength=1e40\n"
        "[2]\nname=fx\ntype=5\nfile1=intro_first.cfx\nfile2=/etc/passwd\nfile10=x_last.tfx\nminpos=90\n"
        "transition_in=fadein\n[4]\nname=never\n",
        "[1]\nname=a\nminlength=nan\nmaxlength=-7\n[2]\ntype=4\n",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
