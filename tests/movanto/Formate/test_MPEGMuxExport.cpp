// The MPEG multiplex exporter over the multiplexer module: program streams of ffmpeg-made
// elementary streams, split files, pausing, status items, bad input; and the time-shift ring
// buffer's states.
#include "Formate/MPEGMuxExport.h"
#include "TestSupport.h"

#include <objbase.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Reads bytes as they are, whitespace included. A path that cannot be opened gives an empty vector
// and no error, so callers check a size or compare the contents.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The deleter calls Release where the default one would call delete, so leaving a test early
// through an ASSERT still gives back the exporter or ring buffer. References handed out by the
// exporter itself, such as the one from RingBuffer(), are not wrapped and are released by hand.
struct Released {
    template <typename T> void operator()(T* p) const { p->Release(); }
};
using Mux = std::unique_ptr<CMPEGMuxExport, Released>;
using Ring = std::unique_ptr<CDVBRingBuffer, Released>;

// Two seconds of PAL MPEG-2 video and MPEG-1 layer II audio, made once.
class MuxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::ScopedTempDir();
        const std::string v = s_dir->file("v.m2v"), a = s_dir->file("a.mp2");
        // The numbers here carry the expectations below: 2 s at 25 pictures a second make 50
        // pictures, in groups of 12. Changing the length, rate or -g changes the expected picture
        // counts.
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=2:r=25:s=720x576 "
                      "-c:v mpeg2video -b:v 6M -g 12 -bf 2 -aspect 4:3 '" +
                      v + "'"),
                  0);
        // 2 s at 48,000 Hz are 96,000 samples. At 1,152 samples a layer II frame that is 83.3, so
        // the encoder writes 84 frames.
        ASSERT_EQ(
            testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=f=440:d=2:r=48000 "
                                    "-ac 2 -c:a mp2 -b:a 192k '" +
                                    a + "'"),
            0);
        s_video = ReadAll(v);
        s_audio = ReadAll(a);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    // Returns an exporter ready for writing. PrepareSettings has to come before InitWriter, which
    // otherwise answers OLE_E_ADVF. The checks are EXPECTs because an ASSERT cannot be used in a
    // function that returns a value, so a failed start is reported and the test carries on.
    Mux Started(const std::string& path, uint32_t flags, uint64_t split = 0) {
        Mux m(CreateMPEGMuxExport());
        EXPECT_TRUE(m->ModuleLoaded());
        m->SetSplitSize(split, 0);
        EXPECT_EQ(m->PrepareSettings(nullptr, 0, 0, 0, nullptr), S_OK);
        EXPECT_EQ(m->InitWriter(path.c_str(), nullptr, 0, nullptr, flags), S_OK);
        return m;
    }
    // Both streams in 2 KiB blocks, video and audio alternating by their share; the first failure.
    static HRESULT Feed(CMPEGMuxExport* m) {
        size_t vi = 0, ai = 0;
        while (vi < s_video.size() || ai < s_audio.size()) {
            // Compares vi / video size with ai / audio size, multiplied out to stay in integers; a
            // tie goes to video. With 1,500,000 video and 48,000 audio bytes, one block of each
            // goes first, then video alone until vi passes 64,000, the same share as 2,048 audio
            // bytes. Once one stream is used up the other supplies the rest.
            const bool video =
                ai >= s_audio.size() || (vi < s_video.size() && vi * s_audio.size() <= ai * s_video.size());
            const std::vector<uint8_t>& b = video ? s_video : s_audio;
            // A reference, so that the advance below moves the position of the stream chosen in
            // this pass.
            size_t& at = video ? vi : ai;
            const uint32_t n = uint32_t(std::min<size_t>(2048, b.size() - at));
            const HRESULT hr =
                m->WriteProprietaryData(0, 0, b.data() + at, n, video ? MUX_STREAM_VIDEO : MUX_STREAM_AUDIO);
            at += n;
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // New for each test, as the fixture is built anew every time. It outlives the exporters local
    // to a test body, so they are released before the directory goes.
    testsupport::ScopedTempDir dir;
    // Shared by the whole suite, so a test that changes the streams has to put them back.
    static testsupport::ScopedTempDir* s_dir;
    static std::vector<uint8_t> s_video, s_audio;
};

testsupport::ScopedTempDir* MuxTest::s_dir = nullptr;
std::vector<uint8_t> MuxTest::s_video, MuxTest::s_audio;

} // namespace

TEST_F(MuxTest, ProgramStreamReadByFfprobeAndDvdauthor) {
    const std::string out = dir.file("rec.mpg");
    Mux m = Started(out, MUX_FLAG_ELEMENTARY);
    // This reference belongs to the test. It is held over Finish and given back by the explicit
    // Release.
    CDVBRingBuffer* ring = m->RingBuffer();
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(Feed(m.get()), S_OK);
    // What the player reads from the ring buffer before the end is the file's beginning.
    std::vector<uint8_t> early(150000);
    // Reads 150,000 bytes from position 0 while the exporter is still running. The fed streams are
    // well past the 250,000 byte pre-buffering threshold and well below 16 MiB, so the start is
    // both readable and still held.
    ASSERT_EQ(ring->ReadData(0, early.data(), 0, uint32_t(early.size())), S_OK);
    ASSERT_EQ(m->Finish(), S_OK);
    ring->Release();
    const std::vector<uint8_t> file = ReadAll(out);
    ASSERT_GT(file.size(), early.size());
    EXPECT_EQ(std::memcmp(file.data(), early.data(), early.size()), 0);
    // The output is made of whole 2,048 byte packs, so a remainder would mean a pack cut short at
    // the end.
    EXPECT_EQ(file.size() % 2048, 0u);

    std::string probe;
    testsupport::RunCommand(
        "ffprobe -v error -count_frames -show_entries stream=id,codec_name,nb_read_frames "
        "-of csv=p=0 '" +
            out + "' | grep -v nav",
        &probe);
    EXPECT_NE(probe.find("mpeg2video,0x1e0,50"), std::string::npos) << probe;
    EXPECT_NE(probe.find("mp2,0x1c0,84"), std::string::npos) << probe;
    std::string rising;
    // The awk script keeps the last time stamp per stream and reports "falls" when one is not
    // greater than its predecessor, so a repeated stamp fails as well. Frames without a numeric
    // stamp are passed over, and the first frame of a stream has nothing to be compared with.
    testsupport::RunCommand(
        "ffprobe -v error -show_entries frame=stream_index,pts -of csv=p=0 '" + out +
            "' | awk -F, '$2 ~ /^[0-9]+$/ { if (($1 in last) && $2 + 0 <= last[$1]) bad = 1; "
            "last[$1] = $2 + 0 } END { print bad ? \"falls\" : \"rises\" }'",
        &rising);
    EXPECT_EQ(rising, "rises\n");
    std::string errors;
    // Decodes everything and discards the result. The 2>&1 brings the decoder's messages into the
    // captured text, so a single complaint makes it non-empty.
    testsupport::RunCommand("ffmpeg -nostdin -v error -i '" + out + "' -f null - 2>&1", &errors);
    EXPECT_EQ(errors, "");
    const std::string disc = dir.file("disc");
    // The first run adds the recording as a title, the second writes the disc's table of contents
    // over it, so their order matters.
    EXPECT_EQ(testsupport::RunCommand("dvdauthor -o '" + disc + "' -t '" + out + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(testsupport::RunCommand("VIDEO_FORMAT=PAL dvdauthor -o '" + disc + "' -T >/dev/null 2>&1"), 0);
}

// A video stream joined on its way (its opening and first sequence header lost, as a receiver
// that maps its PIDs after the tuner has begun) is recorded from its next sequence header on.
TEST_F(MuxTest, AVideoStreamJoinedOnItsWayStartsAtItsNextSequenceHeader) {
    // The second picture of the first group of pictures.
    const uint8_t picture[] = {0, 0, 1, 0};
    // The bytes 0, 0, 1, 0 are the picture start code. The first search finds the first picture,
    // the second starts 4 bytes later so as not to find the same one again.
    auto at = std::search(s_video.begin() + 4, s_video.end(), std::begin(picture), std::end(picture));
    ASSERT_NE(at, s_video.end());
    at = std::search(at + 4, s_video.end(), std::begin(picture), std::end(picture));
    ASSERT_NE(at, s_video.end());
    const std::vector<uint8_t> whole = s_video;
    // Copies from the saved vector because assign may not take a range of the vector it is
    // filling. The stream now opens with a picture and no sequence header before it.
    s_video.assign(whole.begin() + (at - s_video.begin()), whole.end());
    const std::string out = dir.file("joined.mpg");
    Mux m = Started(out, MUX_FLAG_ELEMENTARY);
    const HRESULT fed = Feed(m.get());
    // Put back before the first ASSERT, which would leave the function and hand the shortened
    // stream to the tests that follow.
    s_video = whole;
    ASSERT_EQ(fed, S_OK);
    ASSERT_EQ(m->Finish(), S_OK);
    std::string probe;
    // 50 pictures less the 12 of the broken first group leave 38. The rfind with position 0 tests
    // that the output begins with these values.
    testsupport::RunCommand("ffprobe -v error -count_frames -select_streams v -show_entries "
                            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                                out + "'",
                            &probe);
    // Groups of 12 pictures: the first is gone.
    EXPECT_EQ(probe.rfind("mpeg2video,720,576,38,", 0), 0u) << probe;
    std::string errors;
    testsupport::RunCommand("ffmpeg -nostdin -v error -i '" + out + "' -f null - 2>&1", &errors);
    EXPECT_EQ(errors, "");
}

TEST_F(MuxTest, SplitsJoinToTheWholeAndStopAfterEightMore) {
    const std::string whole = dir.file("whole.mpg"), part = dir.file("part.mpg");
    {
        // The same input without splitting gives the reference that the parts are compared with.
        Mux m = Started(whole, MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER);
        ASSERT_EQ(Feed(m.get()), S_OK);
        ASSERT_EQ(m->Finish(), S_OK);
    }
    const std::vector<uint8_t> all = ReadAll(whole);
    // A split size below the 10 MiB reserve splits at the size itself.
    const uint64_t size = all.size() / 3 + 1;
    // The size is a third rounded down, plus 1. For 3,000,000 bytes it is 1,000,001, so three full
    // parts would hold more than the whole and no fourth file is begun.
    Mux m = Started(part, MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER, size);
    ASSERT_EQ(Feed(m.get()), S_OK);
    ASSERT_EQ(m->Finish(), S_OK);
    uint32_t count = 0;
    m->GetFileCount(&count);
    ASSERT_EQ(count, 3u);
    std::vector<uint8_t> joined;
    for (uint32_t i = 0; i < count; ++i) {
        char name[MAX_PATH];
        // Set anew in each pass, as the call receives its address.
        uint32_t length = sizeof name;
        ASSERT_EQ(m->GetFileInfo(int32_t(i), nullptr, name, &length), S_OK);
        const std::vector<uint8_t> piece = ReadAll(name);
        EXPECT_LE(piece.size(), size + 16 * 2048) << name; // a split comes after a whole output block
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    // Equality shows that no byte is lost, repeated or added where one file ends and the next
    // begins, and that the same input is multiplexed to the same bytes twice.
    EXPECT_EQ(joined, all);

    // Nine splits are one too many: the write fails and the files are closed.
    Mux small =
        Started(dir.file("small.mpg"), MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER, all.size() / 12);
    // Parts of a twelfth would need about eleven splits. The first file and eight more are
    // allowed, so Feed stops with the failure and the count stays at 9.
    EXPECT_EQ(Feed(small.get()), E_FAIL);
    small->GetFileCount(&count);
    EXPECT_EQ(count, 9u);
}

TEST_F(MuxTest, PausedWritingStillFeedsTheRingBuffer) {
    const std::string out = dir.file("paused.mpg");
    Mux m = Started(out, MUX_FLAG_ELEMENTARY);
    const uint8_t pause = 1, resume = 0;
    EXPECT_EQ(m->SetStatus(&pause, 4, 0x2), S_OK);
    // Item 0 can be read through GetStatus but not set.
    EXPECT_EQ(m->SetStatus(&pause, 4, 0), E_FAIL);
    ASSERT_EQ(Feed(m.get()), S_OK);
    CDVBRingBuffer* ring = m->RingBuffer();
    StreamRangeRecord* range = nullptr;
    ASSERT_EQ(ring->GetStreamRange(0, 1, &range), S_OK);
    // Over 150,000 bytes reached the ring buffer although the file was paused throughout.
    EXPECT_GT(range->srr_End, 150000);
    EXPECT_EQ(range->srr_BufferSize, CDVBRingBuffer::kSize);
    // GetStreamRange allocates the record and the caller frees it.
    CoTaskMemFree(range);
    ring->Release();
    // Starts at 1 so that a call which leaves the value alone does not pass for the expected 0.
    uint64_t since = 1;
    EXPECT_EQ(m->GetBytesSinceSplit(&since), S_OK);
    EXPECT_EQ(since, 0u);
    EXPECT_EQ(m->SetStatus(&resume, 4, 0x2), S_OK);
    ASSERT_EQ(m->Finish(), S_OK);
    // The multiplexer's last packs came after the resume.
    EXPECT_LT(ReadAll(out).size(), 150000u);
}

TEST_F(MuxTest, StatusItemsAndRefusals) {
    Mux fresh(CreateMPEGMuxExport());
    EXPECT_EQ(fresh->InitWriter(dir.file("x.mpg").c_str(), nullptr, 0, nullptr, 0), OLE_E_ADVF);
    // The path is checked before the state: this exporter is still unprepared, yet an empty path
    // gives E_INVALIDARG and not OLE_E_ADVF.
    EXPECT_EQ(fresh->InitWriter("", nullptr, 0, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(fresh->PrepareSettings(nullptr, 0, 0, 0, nullptr), S_OK);
    // Settings are accepted once per exporter.
    EXPECT_EQ(fresh->PrepareSettings(nullptr, 0, 0, 0, nullptr), E_FAIL);
    EXPECT_EQ(fresh->WriteProprietaryData(0, 0, "x", 1, MUX_STREAM_AUDIO), S_OK); // no multiplexer yet
    EXPECT_EQ(fresh->InitWriter(dir.file("none/x.mpg").c_str(), nullptr, 0, nullptr, 0), E_FAIL);

    Mux m = Started(dir.file("s.mpg"), MUX_FLAG_ELEMENTARY | MUX_FLAG_AUDIO_MODE_32);
    EXPECT_EQ(m->InitWriter(dir.file("t.mpg").c_str(), nullptr, 0, nullptr, 0), E_FAIL); // running
    EXPECT_EQ(m->WriteProprietaryData(0, 0, "x", 1, 7), E_FAIL);
    EXPECT_EQ(m->WriteProprietaryData(0, 0, "not audio", 9, MUX_STREAM_AUDIO), E_FAIL);
    struct Item {
        uint32_t item;
        int64_t size;
    } items[] = {{0, sizeof(void*)}, {1, sizeof(MuxFileTable)}, {2, sizeof(void*)}, {3, 8}, {4, 4}, {8, 4}};
    // A null buffer asks for the size an item needs. The second call offers one byte more and is
    // refused, so the size has to match exactly and a larger buffer is not enough. The vector
    // really has that extra byte.
    for (const Item& i : items) {
        int64_t size = 0;
        EXPECT_EQ(m->GetStatus(nullptr, &size, i.item), S_OK) << i.item;
        EXPECT_EQ(size, i.size) << i.item;
        std::vector<uint8_t> wrong(size_t(i.size) + 1);
        int64_t off = i.size + 1;
        EXPECT_EQ(m->GetStatus(wrong.data(), &off, i.item), E_FAIL) << i.item;
    }
    int64_t size = 4;
    uint32_t word = 0;
    EXPECT_EQ(m->GetStatus(&word, &size, 5), E_FAIL);
    ASSERT_EQ(m->GetStatus(&word, &size, 4), S_OK);
    EXPECT_EQ(word, 3u);
    ASSERT_EQ(m->GetStatus(&word, &size, 8), S_OK);
    // Follows from the MUX_FLAG_AUDIO_MODE_32 given at the start.
    EXPECT_EQ(word, 32u);
    // Item 0 fills in an interface pointer with a reference for the caller, hence the Release
    // below.
    IWOXAbstractStreamRead* reader = nullptr;
    size = sizeof reader;
    ASSERT_EQ(m->GetStatus(&reader, &size, 0), S_OK);
    ASSERT_NE(reader, nullptr);
    uint32_t streams = 0;
    EXPECT_EQ(reader->GetStreamCount(&streams), S_OK);
    EXPECT_EQ(streams, 1u);
    reader->Release();
    CRITICAL_SECTION* lock = nullptr;
    size = sizeof lock;
    ASSERT_EQ(m->GetStatus(&lock, &size, 2), S_OK);
    // Item 2 lends the exporter's lock: it is entered and left here but not deleted. The try
    // succeeds when no other thread holds it.
    EXPECT_TRUE(TryEnterCriticalSection(lock));
    LeaveCriticalSection(lock);
    EXPECT_EQ(m->Finish(), S_OK);

    // Pointed at a directory without the module, the exporter can still be built and prepared; the
    // failure shows in ModuleLoaded and again in InitWriter.
    Mux missing(new CMPEGMuxExport(dir.path().c_str()));
    EXPECT_FALSE(missing->ModuleLoaded());
    missing->PrepareSettings(nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(missing->InitWriter(dir.file("m.mpg").c_str(), nullptr, 0, nullptr, MUX_FLAG_ELEMENTARY),
              E_FAIL);
}

TEST(DVBRingBuffer, ReadStates) {
    Ring ring(new CDVBRingBuffer(nullptr, false));
    ASSERT_TRUE(ring->Initialised());
    EXPECT_EQ(ring->PreBufferThreshold(), 250000);
    std::vector<uint8_t> block(100000);
    uint8_t* out = block.data();
    // The pattern repeats every 256 bytes, which does not divide 100,000, so the sequence jumps at
    // the block boundaries.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 13);
    std::vector<uint8_t> got(100000);
    // Pre-buffering: a reader at the start waits until the threshold is buffered.
    EXPECT_EQ(ring->ReadData(0, got.data(), 0, 1000), RING_READ_AGAIN);
    // 100,000 bytes would cover the 1,000 asked for, but the threshold of 250,000 is not reached
    // and the reader still waits. The two further blocks bring the total to 300,000.
    ASSERT_EQ(ring->AddData(0, out, 100000), S_OK);
    EXPECT_EQ(ring->ReadData(0, got.data(), 0, 1000), RING_READ_AGAIN);
    ASSERT_EQ(ring->AddData(0, out, 100000), S_OK);
    ASSERT_EQ(ring->AddData(0, out, 100000), S_OK);
    // With 300,000 bytes buffered, 250,000 + 50,000 ends exactly at the last byte and succeeds,
    // while one byte more has to wait. Streams 0 and 1 read the same data, stream 2 is refused,
    // and so is a length of 0.
    struct Case {
        uint32_t stream;
        int64_t position;
        uint32_t length;
        HRESULT expected;
    } cases[] = {
        {0, 0, 100000, S_OK},     {1, 100000, 100000, S_OK},
        {0, 250000, 50000, S_OK}, {0, 250000, 50001, RING_READ_AGAIN},
        {2, 1000, 10, E_FAIL},    {0, 1000, 0, E_FAIL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ring->ReadData(c.stream, got.data(), c.position, c.length), c.expected)
            << c.stream << " " << c.position << " " << c.length;
        if (c.expected == S_OK) {
            // Positions count from the start of the stream, so the remainder by 100,000 is the
            // place within the repeated block. The successful cases each stay inside one block, as
            // the comparison needs.
            EXPECT_EQ(std::memcmp(got.data(), out + (c.position % 100000), c.length), 0);
        }
    }
    // Stream 1 can be read but not written to.
    EXPECT_EQ(ring->AddData(1, out, 10), E_FAIL);
    EXPECT_EQ(ring->AddData(0, nullptr, 10), E_FAIL);
    EXPECT_EQ(ring->AddData(0, out, 0), S_OK);

    // Past 16 MiB the newest 8 MiB stay; older positions are an underrun that resets the buffer.
    while (true) {
        StreamRangeRecord* r = nullptr;
        ASSERT_EQ(ring->GetStreamRange(0, 1, &r), S_OK);
        // Taken out before the record is freed. It stays 0 up to 167 blocks, 16,700,000 bytes, as
        // the limit is 16,777,216.
        const int64_t first = r->srr_First;
        CoTaskMemFree(r);
        if (first > 0) {
            EXPECT_EQ(first, int64_t(CDVBRingBuffer::kHalf));
            break;
        }
        ASSERT_EQ(ring->AddData(0, out, 100000), S_OK);
    }
    uint8_t small[4] = {9, 9, 9, 9};
    EXPECT_EQ(ring->ReadData(0, small, 100, sizeof small), RING_READ_RESET);
    EXPECT_EQ(small[0], 9) << "no distance written into a place of under 8 bytes";
    EXPECT_TRUE(ring->InReset());
    EXPECT_EQ(ring->AddData(0, out, 10), E_FAIL);
    // This position was the oldest one still held, so it is the reset state that refuses the read
    // and not the position.
    EXPECT_EQ(ring->ReadData(0, got.data(), int64_t(CDVBRingBuffer::kHalf), 10), RING_READ_RESET);

    // A new buffer, since the first one stays in its reset state.
    Ring second(new CDVBRingBuffer(nullptr, false));
    second->AddData(0, out, 100000);
    second->AddData(0, out, 100000);
    second->AddData(0, out, 100000);
    int64_t distance = 0;
    // Data gone before the reader's place: the distance goes into its first 8 bytes.
    for (int i = 0; i < 170; ++i)
        second->AddData(0, out, 100000);
    // 173 blocks make 17,300,000 bytes, so the older half was dropped once and the data now begins
    // at 8,388,608. A reader at 5 is 8,388,603 bytes behind.
    ASSERT_EQ(second->ReadData(0, &distance, 5, sizeof distance), RING_READ_RESET);
    EXPECT_EQ(distance, int64_t(CDVBRingBuffer::kHalf) - 5);
    EXPECT_EQ(second->Underruns(), 1u);

    // A block larger than the buffer is refused, never copied past its end.
    Ring third(new CDVBRingBuffer(nullptr, false));
    std::vector<uint8_t> huge(CDVBRingBuffer::kSize + 1);
    EXPECT_EQ(third->AddData(0, huge.data(), uint32_t(huge.size())), E_FAIL);
    ASSERT_EQ(third->AddData(0, huge.data(), 4 << 20), S_OK);
    // 13 MiB would fit an empty buffer but not beside the 4 MiB already held. The refusal leaves
    // the buffer usable: 12 MiB then fill it to exactly 16.
    EXPECT_EQ(third->AddData(0, huge.data(), 13 << 20), E_FAIL);
    EXPECT_EQ(third->AddData(0, huge.data(), 12 << 20), S_OK);

    Ring audio(new CDVBRingBuffer(nullptr, true));
    // A twentieth of the other threshold, chosen by the constructor's second argument.
    EXPECT_EQ(audio->PreBufferThreshold(), 12500);
}

// A full disk: the output fails, the files are closed and the failure reaches the caller.
TEST_F(MuxTest, FullDiskFailsTheWrite) {
    // Set up by hand because Started would count a failed InitWriter as a test failure, while here
    // it means a skip.
    Mux m(CreateMPEGMuxExport());
    m->PrepareSettings(nullptr, 0, 0, 0, nullptr);
    if (m->InitWriter("/dev/full", nullptr, 0, nullptr, MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER) !=
        S_OK)
        GTEST_SKIP() << "/dev/full cannot be opened here";
    EXPECT_EQ(Feed(m.get()), E_FAIL);
    // The failure lasts: a block that is valid in itself is refused after it too.
    EXPECT_EQ(m->WriteProprietaryData(0, 0, s_video.data(), 2048, MUX_STREAM_VIDEO), E_FAIL);
    m->Finish();
}

// Random bytes as either stream, alone or after real data, are refused or dropped, never a crash.
TEST_F(MuxTest, RandomBlocksNeverBreakTheFraming) {
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. It is not
    // reset between rounds, so each round gets different noise.
    uint32_t seed = 12345;
    std::vector<uint8_t> noise(4096);
    for (int round = 0; round < 6; ++round) {
        Mux m = Started(dir.file("noise" + std::to_string(round) + ".mpg"),
                        MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER);
        // Odd rounds begin with real video, so the noise meets a multiplexer already at work; even
        // rounds begin with noise.
        if (round % 2)
            m->WriteProprietaryData(0, 0, s_video.data(), 20000, MUX_STREAM_VIDEO);
        for (int i = 0; i < 64; ++i) {
            for (uint8_t& b : noise) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top byte, because the low bits of such a generator repeat after a
                // short period.
                b = uint8_t(seed >> 24);
            }
            // One block in three goes to audio, and the round shifts which one comes first. The
            // result is ignored, since refusing and accepting are both allowed.
            m->WriteProprietaryData(0, 0, noise.data(), uint32_t(noise.size()),
                                    (i + round) % 3 ? MUX_STREAM_VIDEO : MUX_STREAM_AUDIO);
        }
        // Has to return even when earlier writes were refused.
        m->Finish();
    }
}
