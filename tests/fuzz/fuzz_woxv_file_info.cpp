// The file information of JPEG-frame video files of any content: the table read as the header's
// version and counts ask, else rebuilt by the scan (refused, kept in memory or written back, as
// the first byte chooses). Whatever the file, a table that was accepted passes its own check,
// every entry it resolves lies in the table, the sample search lands on a frame that holds the
// sample, and a table written back reads again as stored with the same counts.
#include "Formate/import/OrvelRIFF64.h"
#include "Formate/import/WOXVFileInfo.h"

#include "../movanto/Formate/import/WoxvWriter.h"
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The answer of the write-back question: refuse, write back, keep in memory.
int32_t g_answer = 1;

int32_t Answer(void*, const char*) {
    return g_answer;
}

// The header of the file as the reader takes it: the long header chunk, else the short one.
bool ReadHeader(HANDLE file, WOXVHeader* header) {
    R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE);
    if (!root)
        return false;
    bool found = false;
    for (const char* id : {WOXV_ID_HEADER2, WOXV_ID_HEADER}) {
        if (R64ChunkInfo* chunk = R64FindChunkFirst(file, root, id)) {
            found =
                R64Seek(file, int64_t(chunk->position + 16), FILE_BEGIN) == int64_t(chunk->position + 16) &&
                ReadWoxvRecordFrom(file, uint32_t(std::min<uint64_t>(chunk->size, woxvheader::kSize)),
                                   header);
            R64Free(&chunk);
        }
        if (found)
            break;
    }
    R64Free(&root);
    return found;
}

void CheckTable(const CWOXVFrameTable& table) {
    if (!table.Check())
        std::abort(); // an accepted table passes its own check
    const int64_t frames = table.NumVideoFrames();
    for (int64_t i = -1; i <= frames; ++i) {
        const WOXVVideoEntry e = table.VideoFrameTableEntry(i);
        if (e.position == -1)
            continue;
        if (i < 0 || i >= frames || e.sztSize == 0 || e.sztSize == 0xFFFFFFFFu)
            std::abort(); // a resolved entry is one of the table's, and a usable one
    }
    table.MaxVideoFrameSize();
    table.MaxVideoFrameSizeVersion0();
    table.MaxAudioFrameSize();
    table.EndOfLastFrame();
    const int64_t total = table.AudioTotalLengthSamples();
    if (total <= 0)
        return;
    const int64_t first = table.audio.front().startSample;
    for (const int64_t sample : {int64_t(0), total / 3, total / 2, total - 1, total}) {
        const int64_t at = table.FindAudioFrameBySample(sample);
        if (at < 0)
            continue;
        if (at >= table.NumAudioFrames())
            std::abort();
        const WOXVAudioEntry& e = table.audio[size_t(at)];
        if (e.startSample - first > sample || e.startSample - first + int64_t(e.sampleCount) <= sample)
            std::abort(); // the frame found holds the sample
    }
}

// A table the scan builds names the file's own frames: each entry is a whole frame chunk of its
// kind inside the file, its size the chunk's, an audio entry's samples those of its frame header.
void CheckBuiltTable(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    CWOXVFrameTable built;
    if (built.Build(file, nullptr)) {
        CheckTable(built);
        LARGE_INTEGER fileSize{};
        GetFileSizeEx(file, &fileSize);
        auto chunk = [&](int64_t position, uint32_t size, const char* id, uint8_t* head, DWORD want) {
            DWORD got = 0;
            if (position < 0 || position + int64_t(size) > fileSize.QuadPart ||
                !WoxvReadAt(file, uint64_t(position), head, want, &got) || got != want ||
                std::memcmp(head, id, 8) != 0)
                std::abort();
            uint64_t stored = 0;
            std::memcpy(&stored, head + 8, 8);
            if (stored + 16 != size)
                std::abort();
        };
        uint8_t head[32];
        for (const WOXVVideoEntry& e : built.video)
            chunk(e.position, e.sztSize, WOXV_ID_VIDEO_FRAME, head, 16);
        for (const WOXVAudioEntry& e : built.audio) {
            if (e.sztSize < kWoxvAudioFrameHeadSize) {
                chunk(e.position, e.sztSize, WOXV_ID_AUDIO_FRAME, head, 16);
                continue;
            }
            chunk(e.position, e.sztSize, WOXV_ID_AUDIO_FRAME, head, 32);
            WOXVAudioFrameHeader frame;
            ReadWoxvRecord(head + 16, &frame);
            if (frame.startSample != e.startSample || frame.sampleCount != e.sampleCount)
                std::abort();
        }
    }
    CloseHandle(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("fuzz_woxv_file_info") + "input.woxv";
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    WithFuzzBytes(data + 1, size - 1, [control](const uint8_t* bytes, size_t count) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        if (count)
            std::fwrite(bytes, 1, count, f);
        std::fclose(f);
        CheckBuiltTable(path);
        static const int32_t kAnswers[] = {-1, 0, 1, 1};
        g_answer = kAnswers[control & 3];
        WOXVRebuildCallback callback;
        callback.askWriteBack = Answer;
        CWOXVFileInfo* info = nullptr;
        if (CWOXVFileInfo::OpenFile(&info, path.c_str(), WOXV_MODE_READ, INVALID_HANDLE_VALUE) != S_OK ||
            !info)
            return;
        WOXVHeader header;
        ReadHeader(info->file, &header);
        // The counts as the header gives them, or (by the control byte) as a hostile caller
        // might pass them.
        int64_t video = header.jpgvh_n64VideoFrames, audio = header.jpgvh_n64AudioFrames;
        if (control & 4)
            video = int64_t(count) * 1000;
        if (control & 8)
            audio = -1;
        const HRESULT hr = info->ReadFrameTable(header.jpgvh_ulVersion, video, audio, &callback);
        if (SUCCEEDED(hr) && hr != S_FALSE) {
            if (!info->table)
                std::abort();
            CheckTable(*info->table);
            if (info->CheckFrameTable() != 1 || info->NumVideoFrames() != info->table->NumVideoFrames())
                std::abort();
            if (hr == WOXV_S_TABLE_REBUILT_WRITTEN) {
                // What was written back is a stored table of the same counts.
                CWOXVFrameTable again;
                HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE ||
                    !again.ReadStored(file, 3, info->table->NumVideoFrames(), info->table->NumAudioFrames()))
                    std::abort();
                CloseHandle(file);
            }
        } else if (hr == S_FALSE || info->table) {
            std::abort(); // nothing was loaded before, and a failure keeps no table
        }
        // A second object on the same file shares the first one's handle (one that was reopened
        // after a write-back too) and reads the table again through it.
        CWOXVFileInfo* shared = info;
        if (CWOXVFileInfo::OpenFile(&shared, path.c_str(), WOXV_MODE_READ, INVALID_HANDLE_VALUE) != S_OK ||
            !shared)
            std::abort();
        if (shared->ReadFrameTable(header.jpgvh_ulVersion, video, audio, nullptr) == S_FALSE)
            std::abort();
        shared->Release();
        info->Release();
        std::remove(path.c_str());
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Files as the writer lays them out: finished with audio, with only the version-0 table,
    // unfinished (the table must be rebuilt), with a gap in the audio, and scrambled. The first
    // byte chooses the answer to the write-back question.
    static std::string texts[6];
    static const char* seeds[6];
    WoxvSpec specs[6];
    for (auto& s : specs) {
        s.width = 16;
        s.height = 8;
        s.frames = 3;
        s.quality = 30;
    }
    specs[0].audioPerFrame = 4;
    specs[1].version = 1;
    specs[2].finished = false;
    specs[2].audioPerFrame = 4;
    specs[3].audioPerFrame = 4;
    specs[3].audioGap = 3;
    specs[4].scramble = 0x5a5a1234u;
    specs[5].finished = false;
    static const char kControls[] = {'2', '0', '1', '2', '2', '0'};
    for (int i = 0; i < 6; ++i) {
        const WoxvLayout file = MakeWoxv(specs[i]);
        static const char digits[] = "0123456789abcdef";
        texts[i].assign(2 + 2 * file.bytes.size(), 'H');
        texts[i][0] = kControls[i];
        for (size_t k = 0; k < file.bytes.size(); ++k) {
            texts[i][2 + 2 * k] = digits[file.bytes[k] >> 4];
            texts[i][3 + 2 * k] = digits[file.bytes[k] & 15];
        }
        seeds[i] = texts[i].c_str();
    }
    *count = 6;
    return seeds;
}
