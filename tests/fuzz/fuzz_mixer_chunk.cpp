// DecodeMixerChunk reads an arrangement's "mixr" chunk: any bytes leave every track volume inside
// -32768 ... 97992, a link table that ends within its 300 entries and track tables of at most 100
// entries, none of them an end mark.
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MixerChunk.h"

#include "FuzzHexInput.h"

#include <algorithm>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The tracks' tables as the mixer would keep them; one input at a time.
std::map<const SampleInfo*, std::vector<uint8_t>> g_tables;

int32_t TrackLinks(SampleInfo* track, uint8_t* out, int32_t capacity) {
    const std::vector<uint8_t>& t = g_tables[track];
    const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(t.size() / 32));
    if (n > 0) // an empty table has no data to copy from
        std::memcpy(out, t.data(), size_t(n) * 32);
    return n;
}

void SetTrackLinks(SampleInfo* track, const uint8_t* entries, int32_t count) {
    if (count < 0 || count > 100)
        __builtin_trap();
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        std::memcpy(&id, entries + 32 * i + 4, 4);
        if (id == -1)
            __builtin_trap();
    }
    g_tables[track].assign(entries, entries + size_t(count) * 32);
}

const TMixerChunkServices kServices = {nullptr, nullptr, &TrackLinks, &SetTrackLinks};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetMixerChunkServices(&kServices);
    g_tables.clear();
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        static std::vector<uint8_t> block(PI_BLOCK9600_SIZE);
        auto* project = new ProjektInfo();
        project->pi_Type = PI_TYPE_ARRANGEMENT;
        CountedListInit(&project->pi_SampleInfoList);
        SampleInfo tracks[3] = {};
        for (SampleInfo& t : tracks) {
            t.si_MixerBlock.tf_Volume = 0x7FFF;
            ListAddTail(&project->pi_SampleInfoList.list, &t.si_Node, &project->pi_SampleInfoList.count, 0);
        }
        project->pi_Block9600 = block.data();
        DecodeMixerChunk(project, bytes, static_cast<uint32_t>(n));
        for (const SampleInfo& t : tracks)
            if (t.si_MixerBlock.tf_Volume < -32768 || t.si_MixerBlock.tf_Volume > 97992)
                __builtin_trap();
        // The encoder writes back what was taken, and that reads again to the same.
        std::vector<uint8_t> again;
        if (EncodeMixerChunk(project, &again)) {
            const int32_t volume = tracks[0].si_MixerBlock.tf_Volume;
            const auto tables = g_tables;
            DecodeMixerChunk(project, again.data(), static_cast<uint32_t>(again.size()));
            if (tracks[0].si_MixerBlock.tf_Volume != volume)
                __builtin_trap();
            for (const SampleInfo& t : tracks)
                if (tables.count(&t) && g_tables[&t] != tables.at(&t))
                    __builtin_trap();
        }
        g_tables.clear();
        project->pi_Block9600 = nullptr;
        delete project;
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Version 1, three volumes (-6 dB, 0 dB, out of range), one link entry (master fader 210,
    // group 64000); the same with the tracks' tables (none, a pan knob 201 in group 5, none).
    static const char* const seeds[] = {
        "H0100000003000000"
        "4e800000"
        "ff7f0000"
        "ffffff7f"
        "01000000"
        "00000000d2000000000000000000fa00040000000000000000000000000000000000",
        "H0100000003000000"
        "4e800000"
        "ff7f0000"
        "ffffff7f"
        "01000000"
        "00000000"
        "d2000000"
        "00000000"
        "00fa0000"
        "04000000"
        "00000000"
        "0000000000000000"
        "00000000"
        "01000000"
        "03000000"
        "c9000000"
        "00000000"
        "05000000"
        "00000000"
        "00000000"
        "0000000000000000"
        "00000000",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
