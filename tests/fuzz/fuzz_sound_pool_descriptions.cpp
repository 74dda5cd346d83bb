// A sound pool's "BPM.inf" comes from content discs and the user's own folders: any text must load
// as a harmony table and as instrument lists whose patterns match within bounds; any wave format
// record must give a length without dividing by zero.
#include "wizards/FileInfo.h"
#include "wizards/HarmonyFiles.h"

#include "FuzzScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string f = fuzzscratch::Folder("fuzz_sound_pool_descriptions");
        // The per-user description cache goes below the scratch folder, never into a real home.
        setenv("HOME", f.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (f + "config").c_str(), 1);
        std::filesystem::create_directories(f + "Pools/Pool/Bass");
        return f;
    }();
    const std::string bpm = folder + "Pools/Pool/BPM.inf";
    if (FILE* out = std::fopen(bpm.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    LoadHarmonyTable(bpm.c_str(), "HarmonyTable");
    for (const char* text : {HarmonyTable().scale, HarmonyTable().sample[2]})
        if (std::strlen(text) > 15)
            std::abort();
    CStringArray list;
    const std::string loop = folder + "Pools/Pool/Bass/bass1.wav";
    for (const char* key : {"InstrumentsWithHarmonies", "InstrumentsWithoutHarmonies"}) {
        if (ReadInstrumentList(loop.c_str(), "", &list, key))
            for (INT_PTR i = 0; i < list.GetSize(); ++i) {
                if (list.GetAt(i).IsEmpty())
                    std::abort(); // only non-empty elements are kept
                WildcardMatch(list.GetAt(i), "Bassline", false);
                WildcardMatch("*a*b*", list.GetAt(i), true);
            }
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    CStringArray split;
    SplitList(text.c_str(), ';', &split);
    IFI ifi{};
    std::memcpy(&ifi, data, std::min(size, sizeof ifi));
    GetIFILenSamples(&ifi);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[HarmonyTable]\nSample1=C\nSample3=a value longer than fifteen\nScale=Dur\n"
        "InstrumentsWithHarmonies=Ba*;*syn*;;X\nInstrumentsWithoutHarmonies=Drum*\n[Tempo]\nBPM=120\n",
        "[HarmonyTable]\r\nInstrumentsWithHarmonies=****\r\n[Tempo]\r\nBPM=-3\r\n",
        "[AllSoundPools]\nInstrumentsWithHarmonies=*a*b*c*d*e*f*g*h*i*j*k*l*m*n*o*p*q*r*s*t*u*v*w*x*y*z*\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
