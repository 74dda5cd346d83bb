// Standard MIDI files of any content: opening, reading every track's events and meta events,
// and the import's merge answer events or none, without a fault or a read outside the file.
#include "FuzzScratchFolder.h"
#include "audio/MidiFile.h"
#include "audio/MidiImportExport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-smf") + "song.mid";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SmfFile* smf = nullptr;
    int32_t format = 0;
    const int32_t tracks = SmfOpen(&smf, path.c_str(), &format, 'r');
    for (int32_t t = 0; t < tracks && t < 8; ++t) {
        const uint8_t* meta;
        int32_t length;
        for (int type : {0x51, 0x03, 0x2F})
            for (int i = 0; i < 64 && SmfReadMeta(smf, t, type, &meta, &length) >= 0; ++i) {
            }
        SmfEvent events[16];
        for (int i = 0; i < 4096 && SmfReadEvents(smf, t, events, 16) > 0; ++i) {
        }
    }
    SmfClose(&smf);
    MidiFileContent content;
    ReadMidiFileEvents(path.c_str(), content);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // No zero bytes (the seeds are C strings): header lengths and counts are large, as damage is.
    static const char* const seeds[] = {
        "MThd\x01\x01\x01\x06\x01\x01\x01\x02\x01\x60MTrk\x01\x01\x01\x0c\x01\x90\x3c\x64\x10\xff\x51\x03\x07"
        "\xa1\x20\x01\xf0\x03\x43\x10\xf7MTrk\x01\x01\x01\x05\x01\x91\x3c\x64\x02",
        "MThd\x7f\x7f\x7f\x7f\x01\x01\xff\xff\xe7\x28MTrk\xff\xff\xff\xff\x45\x40",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
