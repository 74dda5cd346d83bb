// A composer style's "style.inf" comes from the content folder and the online catalogue: any
// text must be read as a style or skipped, and a style read keeps its limits (a tempo above 0,
// a name, the arrangement's path, at most six emotions, every text terminated).
#include "wizards/composer/ComposerStyles.h"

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

template <size_t N> bool Terminated(const char (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[Speed]\nBPM=100\n[Names]\nStyle=A\nEmotion1=x\nEmotion1_min=4\nEmotion1_max=8\n[Paths]\nVIPFile=a."
        "vip\n",
        "[Speed]\nBPM=-5\n[Names_F]\nStyle=B\n[Paths]\nVIPFile=\nPreview1=p.wav\n",
    };
    *count = sizeof seeds / sizeof *seeds;
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string f = fuzzscratch::Folder("fuzz_sound_pool_composer_style_inf");
        std::filesystem::create_directories(f + "S");
        return f + "S";
    }();
    const std::string path = folder + "/style.inf";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    for (int language : {0, 2}) {
        SStyleInfo* s = ReadStyleInf(folder.c_str(), path.c_str(), language);
        if (!s)
            continue;
        Check(s->tempo > 0 && s->name[0] && Terminated(s->name) && Terminated(s->vipPath));
        Check(s->EmotionCount() >= 0 && s->EmotionCount() <= 6);
        for (int i = 0; i < 6; ++i)
            Check(Terminated(s->emotions[i].base) && Terminated(s->emotions[i].local) &&
                  Terminated(s->previews[i]) && s->limits[i].minBeats != 0 && s->limits[i].maxBeats != 0);
        delete s;
    }
    return 0;
}
