// MPEG audio files of any content: the header probe, the frame-table scan of "mp3util.DLL" and
// reads through the MP3 reader answer without a fault or a read outside the file.
#include "Formate/import/audr_mp3.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        setenv("MOVANTO_COMPONENT_DIR", MP3UTIL_FOLDER, 1);
        return fuzzscratch::Folder("fuzz_wave_mp3_frames") + "input.mp3";
    }();
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        std::fwrite(bytes, 1, count, f);
        std::fclose(f);
        int64_t length = 0;
        WAVEFORMATEX format{};
        int32_t rate = 0;
        ProbeMP3File(path.c_str(), &length, &format, &rate);
        TID3v1Texts texts;
        ReadID3v1Texts(path.c_str(), &texts);
        IWOXBasicAudioReader* reader = CreateMP3Reader();
        if (!reader)
            return;
        reader->CheckAudioFile(path.c_str());
        if (reader->OpenAudio(path.c_str(), nullptr, 0, nullptr) == S_OK) {
            WOXAudioReaderInfo info{};
            info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
            reader->GetAudioInfo(&info, 0);
            std::vector<uint8_t> buffer(20000);
            for (int64_t p : {int64_t(0), info.ari_Length / 2, info.ari_Length - 10})
                reader->GetAudioBuffer(p < 0 ? 0 : p, buffer.data(), int32_t(buffer.size()), 0);
        }
        reader->Release();
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // An ID3v2 header and four MPEG-1 Layer III frames of 128 kbit/s at 44100 Hz (417 bytes).
    static const std::string seed = [] {
        std::string hex = "H49443303000000000000";
        for (int i = 0; i < 4; ++i)
            hex += "fffb9000" + std::string(413 * 2, '0');
        return hex;
    }();
    static const char* const seeds[] = {seed.c_str()};
    *count = 1;
    return seeds;
}
