// The grabbed track's WAVE writer: sox noise fed in CD sectors comes out as a WAVE that soxi,
// python's wave module, a RIFF walk and numpy read as the source, with its overview's peaks;
// every failing file operation, a failed buffer and a filling disk stop the copy and leave no
// file behind.
#include "DspNew/FormatSave.h"

#include "FileSizeLimit.h"
#include "RuViCore/CoreMemory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One CD sector is 588 frames of 4 bytes, two 16-bit channels.
constexpr int32_t kSectorBytes = 2352;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size.
std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Hands the bytes over sector by sector, the last piece possibly shorter, and stops at the first
// refusal with *ok false. Empty input leaves *ok true without a call to the writer.
void Feed(CCdTrackWriter& writer, const std::vector<char>& bytes, bool* ok) {
    *ok = true;
    for (size_t at = 0; at < bytes.size() && *ok; at += kSectorBytes) {
        const size_t n = std::min<size_t>(kSectorBytes, bytes.size() - at);
        *ok = writer.WriteSamples(bytes.data() + at, uint32_t(n));
    }
}

TEST(FormatSave, OutsideReadersFindTheFramesTheLayoutAndTheOverview) {
    testsupport::ScopedTempDir dir;
    // Whole buffers, one frame more, less than one group, one sector.
    for (const int32_t frames : {16384 * 30, 16384 * 30 + 1, 77, 588}) {
        SCOPED_TRACE(frames);
        const std::string raw = dir.file("source.raw");
        ASSERT_EQ(testsupport::RunCommand("sox -R -r 44100 -c 2 -n -b 16 -e signed -t raw '" + raw +
                                          "' synth " + std::to_string(frames) + "s whitenoise vol 0.8"),
                  0);
        std::vector<char> bytes = ReadBytes(raw);
        ASSERT_EQ(bytes.size(), size_t(frames) * 4);
        // The most negative value in a left channel reads as the peak 32767.
        const int16_t lowest = -32768;
        // 4 * (frames / 2) is the byte offset of the middle frame's left sample: 77 frames give
        // frame 38, byte 152.
        std::memcpy(bytes.data() + 4 * (frames / 2), &lowest, 2);
        // The raw file is rewritten so that the checker compares against the patched samples. The
        // temporary stream closes at the end of this statement, so the data is on file before
        // anything reads it.
        std::ofstream(raw, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        const std::string wave = dir.file("Track01.wav");
        {
            CFormatSave writer(nullptr, wave.c_str(), true);
            ASSERT_TRUE(writer.IsReady());
            bool ok = false;
            Feed(writer, bytes, &ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(writer.FramesDelivered(), frames);
            // Before Finish the samples are split between the file and the buffer. BytesWritten
            // counts sample bytes only; header bytes in it would break this sum.
            EXPECT_EQ(writer.BytesWritten() / 4 + writer.BufferedFrames(), frames);
            EXPECT_TRUE(writer.Finish());
        }
        ASSERT_TRUE(std::filesystem::exists(dir.file("Track01.H0")));
        std::string out;
        testsupport::RunCommand("/usr/bin/python3 '" + std::string(MOVANTO_SOURCE_DIR) +
                                    "/tests/movanto/DspNew/format_save_check.py' '" + wave + "' '" +
                                    dir.file("Track01.H0") + "' '" + raw + "' " + std::to_string(frames),
                                &out);
        // The script's printed verdict decides, not its exit code. A script that cannot start
        // prints no "ok" and fails here as well.
        EXPECT_EQ(out, "ok\n");
    }
}

TEST(FormatSave, GroupPeaks) {
    // Peaks are magnitudes per channel. The frames (-3, -9) and (-5, -2) give 5 on the left and 9
    // on the right. The magnitude of -32768 does not fit an int16_t, so it is held at 32767.
    struct Case {
        std::vector<int16_t> frames; // interleaved
        int16_t left, right;
    } cases[] = {
        {{5, -7}, 5, 7},
        {{-32768, 0, 100, 32767}, 32767, 32767},
        {{-3, -9, -5, -2}, 5, 9},
        {{0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t peaks[2];
        FormatSaveGroupPeaks(c.frames.data(), int32_t(c.frames.size() / 2), peaks);
        EXPECT_EQ(peaks[0], c.left);
        EXPECT_EQ(peaks[1], c.right);
    }
}

// File operations of which the one given fails once its call count is reached.
struct Failing {
    enum Op { kOpen, kWrite, kSeek, kChunk, kAscend, kClose };
    // The table below holds plain function pointers, which carry no context, so the chosen failure
    // lives in statics. All three values must be set before each writer is made.
    static inline Op op = kOpen;
    static inline int failAt = -1; // the call of that operation that fails (0 = the first)
    static inline int calls = 0;
    // The count moves only when o is the chosen operation, because && stops before calls++
    // otherwise. With failAt = 2 the third such call fails, and later ones go through again, so a
    // writer has to remember the failure itself.
    static bool Fails(Op o) { return o == op && calls++ == failAt; }
    static HMMIO Open(const char* p) { return Fails(kOpen) ? nullptr : FormatSaveFileIo().open(p); }
    static LONG Write(HMMIO f, const char* d, LONG n) {
        return Fails(kWrite) ? -1 : FormatSaveFileIo().write(f, d, n);
    }
    static LONG Seek(HMMIO f, LONG o, int w) { return Fails(kSeek) ? -1 : FormatSaveFileIo().seek(f, o, w); }
    static MMRESULT Chunk(HMMIO f, LPMMCKINFO c, UINT fl) {
        return Fails(kChunk) ? MMIOERR_CANNOTWRITE : FormatSaveFileIo().createChunk(f, c, fl);
    }
    static MMRESULT Ascend(HMMIO f, LPMMCKINFO c, UINT fl) {
        return Fails(kAscend) ? MMIOERR_CANNOTWRITE : FormatSaveFileIo().ascend(f, c, fl);
    }
    static MMRESULT Close(HMMIO f, UINT fl) {
        const MMRESULT r = FormatSaveFileIo().close(f, fl); // the handle is always given back
        return Fails(kClose) ? MMIOERR_CANNOTCLOSE : r;
    }
    // The entries are matched by position, so their order must follow the members of
    // TFormatSaveIo.
    static inline const TFormatSaveIo io{&Open, &Write, &Seek, &Chunk, &Ascend, &Close};
};

TEST(FormatSave, AnyFailingFileOperationStopsTheCopyAndRemovesBothFiles) {
    testsupport::ScopedTempDir dir;
    const std::vector<char> bytes(size_t(16384) * 4 * 3 + 400, 3); // three full buffers and a rest
    // The write numbers follow the writer's sequence: call 0 is the format record, then each
    // buffer takes a sample write and an overview write, 1 and 2, 3 and 4, 5 and 6. The 100 frames
    // left over are written as 7 and 8 only when the files are completed, which is why Feed still
    // succeeds in those rows.
    struct Case {
        const char* what;
        Failing::Op op;
        int at;
        bool ready; // the writer was made
        bool fed;   // every block was taken (the failure comes when the files are completed)
    } cases[] = {
        {"the WAVE cannot be created", Failing::kOpen, 0, false, false},
        {"the overview cannot be created", Failing::kOpen, 1, false, false},
        {"the RIFF chunk", Failing::kChunk, 0, false, false},
        {"the data chunk", Failing::kChunk, 2, false, false},
        {"the format record", Failing::kWrite, 0, false, false},
        {"the first buffer", Failing::kWrite, 1, true, false},
        {"the first overview records", Failing::kWrite, 2, true, false},
        {"the third buffer", Failing::kWrite, 5, true, false},
        {"the last flush", Failing::kWrite, 7, true, true},
        {"the last overview records", Failing::kWrite, 8, true, true},
        {"the size of the data chunk", Failing::kAscend, 1, true, true},
        {"the size of the RIFF chunk", Failing::kAscend, 2, true, true},
        {"the seek to the end", Failing::kSeek, 1, true, true},
        {"closing the WAVE", Failing::kClose, 0, true, true},
        {"closing the overview", Failing::kClose, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Failing::op = c.op;
        Failing::failAt = c.at;
        // The reset comes before the constructor, which already opens files and writes chunks and
        // so uses up calls.
        Failing::calls = 0;
        const std::string wave = dir.file("Track02.wav");
        {
            CFormatSave writer(nullptr, wave.c_str(), true, Failing::io);
            EXPECT_EQ(writer.IsReady(), c.ready);
            EXPECT_EQ(writer.Error(), c.ready ? 0 : CFormatSave::kError);
            bool ok = false;
            // A writer that never became ready is fed too and must refuse the first sector.
            Feed(writer, bytes, &ok);
            EXPECT_EQ(ok, c.fed);
            EXPECT_FALSE(writer.Finish());
        }
        // Checked once the writer is gone. Every case uses the same two names, so each must clear
        // them away, even when only a close failed.
        EXPECT_FALSE(std::filesystem::exists(wave));
        EXPECT_FALSE(std::filesystem::exists(dir.file("Track02.H0")));
    }
}

// Matches the writer's own buffer by size and type, so other allocations still succeed.
bool FailBuffer(int32_t size, TMemoryType type) {
    return size == CFormatSave::kBufferBytes && type == 12;
}

TEST(FormatSave, WithoutItsBufferOrOnAFullDiskNoFileRemains) {
    testsupport::ScopedTempDir dir;
    const std::string wave = dir.file("Track03.wav");
    // The hook is global; it is cleared right after the call, since the second half of the test
    // needs the buffer.
    SetCoreAllocFailureHook(&FailBuffer);
    EXPECT_EQ(CreateFormatSave(wave.c_str()), nullptr);
    SetCoreAllocFailureHook(nullptr);
    EXPECT_FALSE(std::filesystem::exists(wave));

    const std::vector<char> bytes(size_t(16384) * 4 * 8, 1);
    {
        // Three buffers of 65536 bytes make 196608 and fit under the limit; the fourth would reach
        // 262144 and fails. The limit is declared before the writer, so it is still in force while
        // the writer is destroyed.
        testsupport::FileSizeLimit full(200000);
        std::unique_ptr<CCdTrackWriter> writer = CreateFormatSave(wave.c_str());
        ASSERT_NE(writer, nullptr);
        bool ok = true;
        Feed(*writer, bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(writer->Finish());
    }
    EXPECT_FALSE(std::filesystem::exists(wave));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Track03.H0")));
}

// A sink takes the frames in place of the WAVE file, with their frame positions.
TEST(FormatSave, ASinkTakesTheBuffersAtTheirPositions) {
    // Returning the full byte count tells the writer that everything was taken. The positions
    // arrive in frames, not bytes: the second buffer is at 16384, not 65536.
    struct Collect : CFormatSave::Sink {
        int32_t Take(const void*, int32_t bytes, int64_t at) override {
            positions.push_back(at);
            total += bytes;
            return bytes;
        }
        std::vector<int64_t> positions;
        int64_t total = 0;
    } sink;
    {
        CFormatSave writer(&sink, nullptr, false);
        ASSERT_TRUE(writer.IsReady());
        const std::vector<char> bytes(size_t(16384) * 4 * 2 + 8, 0);
        bool ok = false;
        Feed(writer, bytes, &ok);
        EXPECT_TRUE(ok);
        // Six bytes are one and a half frames. The refusal adds nothing to the total and does not
        // spoil the copy, so Finish still succeeds and the two leftover frames reach the sink at
        // 32768.
        EXPECT_FALSE(writer.WriteSamples(bytes.data(), 6)); // no whole frames
        EXPECT_TRUE(writer.Finish());
    }
    EXPECT_EQ(sink.positions, (std::vector<int64_t>{0, 16384, 32768}));
    EXPECT_EQ(sink.total, 16384 * 4 * 2 + 8);
}

TEST(FormatSave, TheImportTakesItsWriterFromTheSeam) {
    testsupport::ScopedTempDir dir;
    // The factory is a global setting, so it is cleared first to start from a known state and
    // again at the end for later tests.
    SetCdWaveWriterFactory(nullptr);
    EXPECT_EQ(CreateCdWaveWriter(dir.file("a.wav").c_str()), nullptr);
    SetCdWaveWriterFactory(&CreateFormatSave);
    std::unique_ptr<CCdTrackWriter> writer = CreateCdWaveWriter(dir.file("a.wav.part").c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.wav.H0")));
    // Discard itself removes both files; the writer object still exists when they are checked.
    writer->Discard();
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.wav.part")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.wav.H0")));
    SetCdWaveWriterFactory(nullptr);
    // The last extension is replaced, so "a.wav.part" above led to "a.wav.H0". A dot in a
    // directory name does not count: "/x.y/Track" simply gets ".H0" added.
    EXPECT_EQ(CdOverviewPath("/x/Track02.wav"), "/x/Track02.H0");
    EXPECT_EQ(CdOverviewPath("/x.y/Track"), "/x.y/Track.H0");
}

} // namespace
