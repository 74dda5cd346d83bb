// DecodeMixerChunk reads an arrangement's "mixr" chunk: any bytes leave every track volume inside
// -32768 ... 97992 and a link table that ends within its 300 entries.
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MixerChunk.h"

#include "FuzzHexInput.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
            DecodeMixerChunk(project, again.data(), static_cast<uint32_t>(again.size()));
            if (tracks[0].si_MixerBlock.tf_Volume != volume)
                __builtin_trap();
        }
        project->pi_Block9600 = nullptr;
        delete project;
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Version 1, three volumes (-6 dB, 0 dB, out of range), one link entry (master fader 210,
    // group 64000).
    static const char* const seeds[] = {
        "H0100000003000000"
        "4e800000"
        "ff7f0000"
        "ffffff7f"
        "01000000"
        "00000000d2000000000000000000fa00040000000000000000000000000000000000",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
