// Wave files of any content through the readers of their info and marker chunks: the project's
// markers, labels, texts, loop, beat info and DSP markers, and the wave-info display, without a
// fault or a read outside a chunk.
#include "FuzzScratchFolder.h"
#include "RuViCore/CoreFile.h"
#include "audio/Riffsupp.h"
#include "model/ListEntries.h"
#include "model/Markers.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-wave-chunks") + "take.wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    if (!file)
        return 0;
    auto record = std::make_unique<ProjektInfo>();
    ProjektInfo* p = record.get();
    CountedListInit(&p->pi_CursorList);
    CountedListInit(&p->pi_DspMarkerList);
    p->pi_Type = PI_TYPE_WAVE;
    p->pi_Periods = 44100;
    ReadWaveInfoChunks(p, file, path.c_str());
    WaveInfoTexts texts;
    FillWaveInfoTexts(&texts, file);
    BeatInfoRecord beat{};
    ReadBeatInfoChunk(file, path.c_str(), &beat);
    CoreFileClose(file);
    FreeAllMarkers(&p->pi_CursorList.list, &p->pi_CursorList.count);
    FreeDspMarkerList(&p->pi_DspMarkerList.list, &p->pi_DspMarkerList.count);
    for (char** slot : {&p->pi_InfoName, &p->pi_InfoComment, &p->pi_InfoSubject, &p->pi_InfoKeywords,
                        &p->pi_InfoSoftware, &p->pi_InfoEngineer, &p->pi_InfoTechnician, &p->pi_InfoCopyright,
                        &p->pi_InfoArtist})
        FreeInfoString(slot);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // No zero bytes (the seeds are C strings): sizes and counts are large, as damage is.
    static const char* const seeds[] = {
        "RIFF\x7f\x01\x01\x01WAVEfmt \x10\x01\x01\x01\x01\x01\x02\x01\x44\xac\x01\x01\x88\x58\x01\x01\x02\x01\x10"
        "\x01" "cue \x1c\x01\x01\x01\x02\x01\x01\x01\x05\x01\x01\x01\x64\x01\x01\x01LIST\x14\x01\x01\x01" "adtllabl\x08"
        "\x01\x01\x01\x05\x01\x01\x01" "Intro",
        "RIFF\xff\xff\xff\x7fWAVEdspm\x10\x01\x01\x01\x01\x01\x0c\x01\xff\xff\xff\x7f\x64\x01\x01\x01\x07\x01\x01"
        "\x01" "smpl\x3c\x01\x01\x01",
        "RIFF\x40\x01\x01\x01" "KVORLIST\x20\x01\x01\x01" "INFOINAM\x10\x01\x01\x01" "Night driveplst\xff\xff\xff\xff",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
