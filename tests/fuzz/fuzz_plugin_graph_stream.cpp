// A stored plug-in chain comes from a project file, the clipboard or an object copy: any bytes
// must be read or refused without harm by the file reader (from a file, bounded by the chunk,
// also merging), the blob reader and the reader of the oldest form, keeping what they read.
#include "audio/PlugInPersistence.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"
#include "../movanto/audio/PlugInGraphFake.h"

#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void ReadAll(const uint8_t* data, size_t size) {
    // The missing-plug-in message is answered at once.
    static const bool registered =
        (plugintest::RegisterTestPlugIns(4),
         win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; }), true);
    (void)registered;
    {
        plugintest::FakeGraph g;
        ReadGraphFromBytes(data, size, &g, 1, 0);
        plugintest::FakeGraph merge;
        ReadGraphFromBytes(data, size, &merge, GRAPH_STREAM_MERGE, 0);
        plugintest::FakeGraph old(2);
        LoadGraphFromBytes(data, size, &old);
    }
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
        if (h) {
            if (void* p = GlobalLock(h)) {
                if (size)
                    std::memcpy(p, data, size);
                GlobalUnlock(h);
            }
            PersistGraf* blob = new PersistGraf{0, h, size};
            plugintest::FakeGraph g;
            RestoreGraphFromBlob(blob, 1, &g);
            FreeGraphBlob(&blob);
        }
    }
    // The file reader over a real file, stopping short of its end by a chunk limit.
    static const std::string path = fuzzscratch::Folder("fuzz_plugin_graph_stream") + "chain.bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    plugintest::FakeGraph g;
    ReadGraphFromFile(file, path.c_str(), &g, 1, 0, size / 2 + 1);
    CloseHandle(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, ReadAll);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // The stream with header and two records, the named form, the headerless form.
    static const char* const seeds[] = {
        "Hc01aa3130a2bd3119a35aafbe3ad7a1a0c0000000100000002000000030000000000a7510b0a0d0c00000000000000423c0"
        "000002c000000000000000100000000000000000000000000000000000000000000000000000000000000000000000100000"
        "00400000000000000010203040100a7510b0a0d0c0000000000000042380000002c000000000000000100000000000000000"
        "00000000000000000000000000000000000000000000000000000030000000000000000000000c0e9c55f3f68d2119a34e53"
        "ae9126b0a0000000000000000",
        "H506c75672031000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000100a7510b0a0d0c000000000000004202000000000"
        "000000708454e445f4f465f46494c54455247524146000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000",
        "H0200a7510b0a0d0c00000000000000422c00000000000000010000000000000000000000000000000000000000000000000"
        "00000000000000000000003000000010000000000000055c0e9c55f3f68d2119a34e53ae9126b0a",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
