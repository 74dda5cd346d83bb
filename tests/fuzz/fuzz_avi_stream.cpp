// AVI files of any content through the AVI reader: the check, the open and a few frames answer
// without a fault or a read outside the file.
#include "Formate/import/vids_avi.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <dshow.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The input is written to one scratch file, which a newly created reader checks, opens and samples
// at six positions. The result of CheckFile is ignored, so the open is also tried on files that it
// refuses. Frame reads sit between BeginFrameRead and EndFrameRead, and the file is removed only
// after the reader is released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("fuzz_avi_stream") + "input.avi";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        std::fwrite(bytes, 1, count, f);
        std::fclose(f);
        IWOXVideoImportPlugIn* plugIn = CreateAviVideoReader();
        if (!plugIn)
            return;
        auto* avi = static_cast<CAVIStream*>(plugIn);
        uint32_t reserved = 0, type = 0;
        avi->CheckFile(path.c_str(), &reserved, &type);
        if (avi->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0x10) == S_OK) {
            VideoStreamInfo info = {};
            info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
            avi->GetStreamInfo(&info);
            // Stays 0 if the call does not set it; the positions are then 0, 40, 0, -1, 1 and 40.
            // An end of 80 gives 0, 40, 40, 79, 1 and 120, the last one past the end.
            int64_t end = 0;
            avi->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end);
            avi->BeginFrameRead(2, 0, 0);
            const int64_t positions[] = {0, 40, end / 2, end - 1, 1, end + 40};
            for (size_t i = 0; i < sizeof positions / sizeof positions[0]; ++i) {
                int64_t position = positions[i];
                int64_t duration = 0;
                BITMAPINFOHEADER* frame = nullptr;
                // The key frame flag goes with end - 1, the sequential flag with the jump back to
                // 1.
                const uint32_t flags = i == 3 ? WOX_READ_KEY_FRAME : i == 4 ? WOX_READ_SEQUENTIAL : 0;
                if (avi->GetVideoFrame(WOX_UNIT_MILLISECONDS, &position, &duration, &frame, 0, flags) == S_OK &&
                    frame) {
                    // Touch the whole picture: it must lie inside what the reader holds.
                    volatile uint8_t sum = 0;
                    // The sum runs over the size the frame's own header states, so a header that
                    // claims too much leads to a read outside the buffer.
                    const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
                    for (DWORD k = 0; k < frame->biSizeImage; ++k)
                        sum = uint8_t(sum + bits[k]);
                }
            }
            avi->EndFrameRead();
            avi->CloseVideoStream();
        }
        plugIn->Release();
        std::remove(path.c_str());
    });
    return 0;
}

// A row takes 12 bytes, a frame 24. The index offsets count from the movi tag: 4 for the first
// chunk, and 4 + 8 + 24 = 36 (0x24) for the second.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 4 x 2 picture of two uncompressed frames with its index.
    static const char* const seeds[] = {
        "H5249464640010000415649204c495354c00000006864726c6176696838000000409c0000000000000000000010000000020000000000000001000000180000000400000002000000000000000000000000000000000000004c495354740000007374726c737472683800000076696473000000000000000000000000000000000100000019000000000000000200000018000000ffffffff0000000000000000040002007374726628000000280000000400000002000000010018000000000018000000000000000000000000000000000000004c495354440000006d6f76693030646218000000000102030405060708090a0b0c0d0e0f1011121314151617303064621800000028292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f69647831200000003030646210000000040000001800000030306462100000002400000018000000",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
