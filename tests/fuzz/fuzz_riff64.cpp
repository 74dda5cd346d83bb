// JPEG-frame video files of any content: the 64-bit RIFF walk, the reader's header walk, the
// stored table and the recovery scan, and a few frames and audio blocks answer without a fault,
// a read outside the file or an allocation beyond the file's size.
#include "Formate/import/OrvelRIFF64.h"
#include "Formate/import/WOXVFileInfo.h"
#include "Formate/import/vids_jpeg.h"

#include "../movanto/Formate/import/WoxvWriter.h"
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Recurses into lists only while depth is 0, 1 or 2, so a list met at depth 3 is stepped over as a
// plain chunk. Together with the cap of 4096 chunks per level, this ends the walk even when sizes
// in the file lead in circles.
void WalkAll(HANDLE file, const R64ListInfo* parent, int depth) {
    R64ListInfo walk = {};
    int children = 0;
    while (children++ < 4096 && R64Descend(file, &walk, parent)) {
        // Children of this list are stepped through with the 32-bit calls, so it is told apart
        // before the general list test.
        if (depth < 3 && std::memcmp(walk.id, R64_ID_LIST32, 8) == 0) {
            R32ListInfo small = {};
            int n = 0;
            while (n++ < 4096 && R64Descend32(file, &small, &walk))
                if (!R64SkipChunk32(file, &small))
                    break;
        } else if (depth < 3 && R64IsListId(walk.id)) {
            WalkAll(file, &walk, depth + 1);
        }
        // Also reached when the inner walk stopped early, since its break leaves only the inner
        // loop.
        if (!R64SkipChunk(file, &walk))
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static storage lets the lambda below use the path without capturing it.
    static const std::string path = fuzzscratch::Folder("fuzz_riff64") + "input.woxv";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        // With count 0 the file stays empty and everything below still runs on it.
        if (count)
            std::fwrite(bytes, 1, count, f);
        // Closing flushes the buffered bytes, which the handle opened next has to see.
        std::fclose(f);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE)) {
                WalkAll(file, root, 0);
                // The second walk gets a copy with only the size changed, so root reaches R64Free
                // with its own size.
                R64ListInfo wide = *root;
                wide.size = R64_UNLIMITED_SIZE;
                WalkAll(file, &wide, 0);
                R64Free(&root);
            }
            CWOXVFrameTable table, rebuilt;
            table.ReadStored(file, 1, 4, 4);
            const bool built = rebuilt.Build(file, nullptr);
            // This handle shares reading only, so the open for writing below would fail while it
            // is still held.
            CloseHandle(file);
            // The rebuilt table written into the file, a copy of the input.
            HANDLE rw = built ? CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
            if (rw != INVALID_HANDLE_VALUE) {
                // Happens before the reader opens the same path: after a successful rebuild the
                // reader gets the input plus whatever was appended here.
                rebuilt.AppendFrameTableToFile(rw);
                CloseHandle(rw);
            }
        }
        auto* reader = new CJpegVideoStream;
        reader->AddRef();
        if (reader->InitVideoStream(path.c_str(), GUID_NULL, 0) == S_OK) {
            VideoStreamInfo info = {};
            info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
            reader->GetStreamInfo(&info);
            int64_t end = 0;
            reader->GetStreamTime(WOX_STREAM_TIME_END, 2, &end);
            if (reader->BeginFrameRead(0, 0, 0) == S_OK) {
                // An end of 1000 gives 0, 40, 500 and 1000; if the time query leaves end at 0,
                // three of the four positions are 0.
                const int64_t positions[] = {0, 40, end / 2, end};
                for (int64_t p : positions) {
                    // The call takes a pointer to the position, so it gets a copy and the array
                    // stays constant.
                    int64_t position = p;
                    BITMAPINFOHEADER* frame = nullptr;
                    if (reader->GetVideoFrame(2, &position, nullptr, &frame, 0, 0) == S_OK && frame) {
                        // Volatile keeps the compiler from dropping the loop, so each byte that
                        // biSizeImage promises is really read. Pixels begin after the 40-byte
                        // header.
                        volatile uint8_t sum = 0;
                        const auto* pixels = reinterpret_cast<const uint8_t*>(frame) + 40;
                        for (DWORD k = 0; k < frame->biSizeImage; ++k)
                            sum = uint8_t(sum + pixels[k]);
                    }
                }
                WOXHostInfo host = {};
                host.hi_Kind = WOX_HOST_INFO_KIND;
                reader->SetHostInfo(&host);
                // Reads from the start, inside and across frames, and from inside a gap.
                int16_t pcm[512];
                for (const int64_t start : {0, 1, 3, 5, 7, 300})
                    reader->GetAudioBuffer(start, pcm, sizeof pcm, 0);
                reader->EndFrameRead();
            }
            // Pairs with the successful InitVideoStream, so it runs even when BeginFrameRead
            // refused.
            reader->CloseVideoStream();
        }
        reader->Release();
        std::remove(path.c_str());
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Small files as the writer lays them out: finished with audio, fields, unfinished, and audio
    // with samples missing between its frames.
    static std::string texts[4];
    // The pointers lead into the static texts above and stay valid after the return.
    static const char* seeds[4];
    WoxvSpec specs[4];
    for (auto& s : specs) {
        s.width = 16;
        s.height = 8;
        s.frames = 2;
        s.quality = 30;
    }
    specs[0].audioPerFrame = 4;
    specs[1].fields = WOXV_FLAG_FIELDS_TFF;
    specs[2].finished = false;
    specs[3].audioPerFrame = 4;
    specs[3].audioGap = 3;
    for (int i = 0; i < 4; ++i) {
        const WoxvLayout file = MakeWoxv(specs[i]);
        static const char digits[] = "0123456789abcdef";
        // One 'H' and two hex digits per byte: three bytes make 7 characters, and 0x5a becomes
        // "5a". A zero byte becomes "00", so it cannot end the C string early.
        texts[i].assign(1 + 2 * file.bytes.size(), 'H');
        for (size_t k = 0; k < file.bytes.size(); ++k) {
            texts[i][1 + 2 * k] = digits[file.bytes[k] >> 4];
            texts[i][2 + 2 * k] = digits[file.bytes[k] & 15];
        }
        // Taken once the text has its final length, as assign may move the buffer.
        seeds[i] = texts[i].c_str();
    }
    *count = 4;
    return seeds;
}
