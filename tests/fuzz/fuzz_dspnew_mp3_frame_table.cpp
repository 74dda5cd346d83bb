// "mp3t" payloads of hard-disk wave projects of any content: the table is taken only when the
// payload holds it, and never read beyond the payload.
#include "DspNew/AudioFileKinds.h"

#include "FuzzHexInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        // An exact copy, so that a read past the payload meets the sanitizer.
        std::vector<uint8_t> payload(bytes, bytes + count);
        audiokinds::Mp3FrameTable table;
        const uint32_t fileSize = count > 8 ? static_cast<uint32_t>(bytes[count - 1]) * 97 : 0;
        if (audiokinds::ParseMp3FrameTableChunk(payload.data(), static_cast<uint32_t>(payload.size()),
                                                fileSize, 0, &table)) {
            if (table.table.empty() || table.table.size() + 32 > payload.size() ||
                std::memcmp(table.table.data(), payload.data() + 32, table.table.size()) != 0)
                __builtin_trap();
            const std::vector<uint8_t> again = audiokinds::BuildMp3FrameTableChunk(table);
            if (again.size() != 32 + table.table.size())
                __builtin_trap();
        }
    });
    return 0;
}
