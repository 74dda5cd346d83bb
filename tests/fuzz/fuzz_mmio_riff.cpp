// RIFF files (projects, WAVE files) come from disk: walking the chunk tree of any file must end
// with an MMIOERR result, never a read out of bounds.
#include <windows.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void Walk(HMMIO mmio, const MMCKINFO* parent, int depth) {
    MMCKINFO chunk{};
    for (int n = 0; n < 64 && mmioDescend(mmio, &chunk, parent, 0) == MMSYSERR_NOERROR; ++n) {
        if ((chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST) && depth < 8) {
            Walk(mmio, &chunk, depth + 1);
        } else {
            char buffer[64];
            mmioRead(mmio, buffer, sizeof(buffer));
        }
        if (mmioAscend(mmio, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/movanto-fuzz-riff-" + std::to_string(getpid()) + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    HMMIO mmio = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (mmio) {
        Walk(mmio, nullptr, 0);
        mmioClose(mmio, 0);
    }
    std::remove(path.c_str()); // the next input writes it anew; none is left behind
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Strings cannot carry zero bytes, so the seeds use sizes without them.
    static const char* const seeds[] = {
        "RIFF\x24\x01\x01\x01" "WAVEfmt \x10\x01\x01\x01" "abcdefghijklmnopdata\x04\x01\x01\x01" "wxyz",
        "RIFF\x30\x01\x01\x01" "KVORLIST\x14\x01\x01\x01" "INFOINAM\x04\x01\x01\x01" "name",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
