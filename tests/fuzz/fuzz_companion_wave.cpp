// A wave file's companion ".HDP" comes from the recorder or anywhere else: any bytes in it must
// give the same answer whether read from memory or from the file, and the wave counts as a
// companion exactly when the named source is a regular file.
#include "ExplorerV3/ExplorerLocations.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>(v >> (8 * i)));
}

void PutChunk(std::string* out, const char* id, const std::string& data) {
    out->append(id, 4);
    Put32(out, static_cast<uint32_t>(data.size()));
    *out += data;
    if (data.size() & 1)
        out->push_back('\0');
}

// A companion naming source, its project flags at 188 of the PROI chunk; cut bytes left off.
std::string Companion(uint32_t flags, const std::string& source, size_t cut) {
    std::string proi(192, '\0');
    for (int i = 0; i < 4; ++i)
        proi[188 + i] = static_cast<char>(flags >> (8 * i));
    std::string body = "KVOR";
    PutChunk(&body, "SHDP", std::string("\1\0\0\0", 4));
    PutChunk(&body, "PROI", proi);
    PutChunk(&body, "HOVN", source);
    std::string riff = "RIFF";
    Put32(&riff, static_cast<uint32_t>(body.size()));
    riff += body;
    riff.resize(riff.size() - cut);
    static const char* hex = "0123456789abcdef";
    std::string text = "H";
    for (unsigned char c : riff) {
        text.push_back(hex[c >> 4]);
        text.push_back(hex[c & 15]);
    }
    return text;
}

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const std::string texts[] = {
        Companion(0x2000000u, std::string("/proc/self/exe\0", 15), 0),
        Companion(0x1u, std::string("/proc/self/exe\0", 15), 0),
        Companion(0x2000000u, "/nowhere/clip.avi", 5),
    };
    static const char* const seeds[] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-companion");
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        FILE* f = std::fopen((folder + "take.HDP").c_str(), "wb");
        if (!f)
            return;
        std::fwrite(bytes, 1, n, f);
        std::fclose(f);
        const std::string fromBytes = explorerv3::CompanionSourceOfBytes(bytes, n);
        if (fromBytes != explorerv3::CompanionSourceOfFile(folder + "take.HDP"))
            std::abort();
        struct stat st {};
        const bool regular = !fromBytes.empty() && ::stat(fromBytes.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (IsCompanionWaveFile(folder.c_str(), "take.wav") != regular ||
            IsCompanionWaveFile(folder.c_str(), "take.WAV") != regular)
            std::abort();
        if (IsCompanionWaveFile(folder.c_str(), "take.avi"))
            std::abort();
    });
    return 0;
}
