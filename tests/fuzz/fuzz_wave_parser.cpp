// Wave files of any content through the wave-file reader: the check, the open and reads at a few
// positions answer without a fault or a read outside the file or the buffers.
#include "Formate/import/AudioReader.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first run and then reused; being static, the path is usable in the lambda
    // without a capture. Each run overwrites the same file.
    static const std::string path = fuzzscratch::Folder("fuzz_wave_parser") + "input.wav";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        std::fwrite(bytes, 1, count, f);
        // Closing flushes the bytes, so the reader opened below by name sees the complete file.
        std::fclose(f);
        IWOXBasicAudioReader* reader = CreateACMReader();
        if (!reader)
            return;
        // The answer is ignored on purpose of coverage: a file that the check refuses still goes
        // through the open.
        reader->CheckAudioFile(path.c_str());
        if (reader->OpenAudio(path.c_str(), nullptr, 0, nullptr) == S_OK) {
            WOXAudioReaderInfo info{};
            // The size field is filled in before the call, as it is for the details record further
            // down.
            info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
            reader->GetAudioInfo(&info, 0);
            std::vector<uint8_t> buffer(70000);
            // A reported length of zero or less counts as 1, which keeps length - 1 from going
            // negative. A length of 9 reads at 0, 3, 8 and 19: the start, a third, the last sample
            // position and one past the end.
            const int64_t length = info.ari_Length > 0 ? info.ari_Length : 1;
            for (int64_t p : {int64_t(0), length / 3, length - 1, length + 10})
                reader->GetAudioBuffer(p, buffer.data(), int32_t(buffer.size()), 0);
            WOXAudioFileDetails details{};
            details.afd_Size = sizeof(details);
            reader->GetAudioFileDetails(&details);
        }
        // Reached whether or not the open succeeded, so no run keeps its reader.
        reader->Release();
    });
    return 0;
}

// Wave headers contain zero bytes, hence the hex form; each seed has a different format so that
// mutation starts from more than one decoding path.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // 16-bit PCM, IMA ADPCM with a fact chunk, Microsoft ADPCM with its seven coefficient pairs.
    static const char* const seeds[] = {
        "H524946466400000057415645666d74201000000001000200401f0000007d000004001000646174614000000000010203040"
        "5060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363"
        "738393a3b3c3d3e3f",
        "H524946463401000057415645666d74201400000011000100401f0000d70f0000000104000200f9016661637404000000f90"
        "10000646174610001000010000500000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222"
        "32425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f50515253545"
        "5565758595a5b5c5d5e5f606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868"
        "788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b"
        "9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eae"
        "becedeeeff0f1f2f3f4f5f6f7f8f9fafb",
        "H524946468600000057415645666d74203200000002000100401f0000001000004000040020007400070000010000000200f"
        "f00000000c0004000f0000000cc0130ff880118ff646174614000000001100000000000000102030405060708090a0b0c0d0"
        "e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
