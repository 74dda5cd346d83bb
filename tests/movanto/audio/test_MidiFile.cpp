// The standard MIDI file layer on hand-made files: what the reader hands out, how tracks are
// found, what the writer puts on disk, and damaged files.
#include "audio/MidiFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v with its highest byte first, the byte order of MIDI chunk lengths: 6 becomes 00 00 00
// 06. The counter is signed because it has to fall below 0 to end the loop.
void Be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

// The chunk length is fixed at 6, for three 16-bit fields, each stored high byte first. Values are
// not checked, so tests can ask for impossible track counts.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    Bytes b = {'M', 'T', 'h', 'd'};
    Be32(b, 6);
    b.insert(b.end(), {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks),
                       uint8_t(division >> 8), uint8_t(division)});
    return b;
}

// lengthChange alters only the length written in the chunk, not the data. Four data bytes with a
// change of 900 claim 904, which is how the damaged files get their wrong lengths.
Bytes Track(std::initializer_list<uint8_t> data, int32_t lengthChange = 0) {
    Bytes b = {'M', 'T', 'r', 'k'};
    Be32(b, uint32_t(int32_t(data.size()) + lengthChange));
    b.insert(b.end(), data);
    return b;
}

// The left side is taken by value and returned, so a header and several chunks can be chained in
// one expression without changing named operands.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Write(const testsupport::ScopedTempDir& dir, const Bytes& b, const char* name = "t.mid") {
    const std::string path = dir.file(name);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is returned. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Holds an open reader for one scope. A failed open leaves tracks at -1, so tests check that
// before they read; the destructor calls SmfClose in either case.
struct Opened {
    SmfFile* file = nullptr;
    int32_t tracks = -1;
    int32_t format = -1;
    explicit Opened(const std::string& path) { tracks = SmfOpen(&file, path.c_str(), &format, 'r'); }
    ~Opened() { SmfClose(&file); }
    // Reads on from the track's event position to its end, so a second call does not start over.
    // The batch of three is small on purpose of coverage: longer tracks need several calls and
    // must continue without a gap.
    std::vector<SmfEvent> All(int32_t track) {
        std::vector<SmfEvent> out;
        SmfEvent e[3];
        for (int32_t n; (n = SmfReadEvents(file, track, e, 3)) > 0;)
            out.insert(out.end(), e, e + n);
        return out;
    }
};

} // namespace

TEST(MidiFile, ReadsFormatDivisionEventsAndSystemExclusive) {
    testsupport::ScopedTempDir dir;
    // Format 2 with SMPTE -25 fps, 40 ticks per frame; a name between two notes, running status,
    // a system-exclusive message.
    const auto path =
        Write(dir, Header(2, 1, 0xE728) + Track({0x00, 0x90, 60,   100,  0x10, 0xFF, 0x03, 2,    'h',
                                                 'i',  0x05, 62,   90,   0x00, 0xF0, 0x04, 0x43, 0x10,
                                                 0x4C, 0xF7, 0x07, 0xC3, 9,    0x00, 0xFF, 0x2F, 0x00}));
    Opened f(path);
    ASSERT_EQ(f.tracks, 1);
    EXPECT_EQ(f.format, 1);
    // 0xE7 is -25 as a signed byte and 0x28 is 40, so there are 1000 ticks a second; a quarter at
    // 120 BPM lasts half a second, hence 500.
    EXPECT_EQ(SmfGetDivision(f.file), 500);
    const auto ev = f.All(0);
    // The skipped name's delta is added to the next note's: 0x10 + 0x05 = 0x15. That note also
    // still uses the status 0x90 from before the name. The system-exclusive message comes out as
    // one event per byte, 0xF0 itself included, with the byte in data1.
    const std::vector<std::vector<int>> want = {{0, 0x90, 60, 100}, {0x15, 0x90, 62, 90}, {0, 0xF0, 0xF0, 0},
                                                {0, 0xF0, 0x43, 0}, {0, 0xF0, 0x10, 0},   {0, 0xF0, 0x4C, 0},
                                                {0, 0xF0, 0xF7, 0}, {7, 0xC3, 9, 0}};
    ASSERT_EQ(ev.size(), want.size());
    for (size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].delta, want[i][0]);
        EXPECT_EQ(ev[i].status, want[i][1]);
        EXPECT_EQ(ev[i].data1, want[i][2]);
        EXPECT_EQ(ev[i].data2, want[i][3]);
    }
}

// SMPTE divisions: ticks at frames per second x ticks per frame (-29 standing for 29.97), and
// as a division the ticks of a quarter at 120 BPM, rounded; metrical files have no tick rate.
TEST(MidiFile, SmpteDivisionsGiveTheirTickRate) {
    // For 0xE332 the rate is 50 x 30000 / 1001, about 1498.5 ticks a second; half of that is
    // 749.25, rounded to 749. A division with a clear top bit, as 0x01E0, is returned unchanged.
    const struct {
        uint16_t division;
        int32_t ticks;
        double perSecond;
    } cases[] = {
        {0xE818, 288, 576.0},                 // -24 fps, 24 per frame
        {0xE728, 500, 1000.0},                // -25, 40
        {0xE332, 749, 50 * 30000.0 / 1001.0}, // -29, 50
        {0xE250, 1200, 2400.0},               // -30, 80
        {0xE028, 640, 1280.0},                // -32, 40
        {0xFF64, 50, 100.0},                  // -1, 100: a second a frame
        {0x01E0, 480, 0.0},                   // 480 ticks per quarter
    };
    testsupport::ScopedTempDir dir;
    for (const auto& c : cases) {
        // Each pass rewrites the same file; the reader of the pass before was closed at the end of
        // its loop body.
        Opened f(Write(dir, Header(0, 1, c.division) + Track({0x00, 0xFF, 0x2F, 0x00})));
        EXPECT_EQ(f.tracks, 1) << std::hex << c.division;
        EXPECT_EQ(SmfGetDivision(f.file), c.ticks) << std::hex << c.division;
        EXPECT_DOUBLE_EQ(SmfGetSmpteTicksPerSecond(f.file), c.perSecond) << std::hex << c.division;
    }
}

TEST(MidiFile, MetaEventsAreFoundByTypeWithAbsoluteTicks) {
    testsupport::ScopedTempDir dir;
    const auto path =
        Write(dir, Header(0, 1, 96) + Track({0x00, 0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0x60, 0x90, 60,
                                             1,    0x10, 0xFF, 0x51, 3,    0x0F, 0x42, 0x40, 0x20, 0xFF,
                                             0x51, 3,    0x05, 0x00, 0x00, 0x30, 0xFF, 0x2F, 0x00}));
    Opened f(path);
    const uint8_t* data = nullptr;
    int32_t length = 0;
    EXPECT_EQ(SmfReadMeta(f.file, 0, 0x51, &data, &length), 0);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(data[0], 0x07);
    // Each call goes on behind the last match and returns the sum of all deltas up to it, the
    // note's included: 0x60 + 0x10 = 0x70, then 0x90 with the next 0x20.
    EXPECT_EQ(SmfReadMeta(f.file, 0, 0x51, &data, &length), 0x70);
    EXPECT_EQ(data[2], 0x40);
    EXPECT_EQ(SmfReadMeta(f.file, 0, 0x51, &data, &length), 0x90);
    EXPECT_EQ(SmfReadMeta(f.file, 0, 0x51, &data, &length), -1);
    // The tempo search that ran out does not hide other types: the end mark is still found, at
    // 0x90 + 0x30 = 0xC0. It has no content, so the data pointer comes back null.
    EXPECT_EQ(SmfReadMeta(f.file, 0, 0x2F, &data, &length), 0xC0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(SmfReadMeta(f.file, 0, 0x2F, &data, &length), -1);
    // The event position was not moved by the walks; tempo changes are not events.
    const auto ev = f.All(0);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].delta, 0x60);
}

TEST(MidiFile, TracksAreWalkedByTheirLengths) {
    testsupport::ScopedTempDir dir;
    // Event data spelling "MTrk" must not start a track; an unknown chunk between tracks is passed.
    const Bytes first = Track({0x00, 0xF0, 0x05, 'M', 'T', 'r', 'k', 0xF7, 0x00, 0x90, 1, 1});
    const Bytes other = Bytes{'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 0x90, 0x90};
    const Bytes second = Track({0x00, 0x91, 2, 2});
    Opened f(Write(dir, Header(1, 2, 480) + first + other + second));
    ASSERT_EQ(f.tracks, 2);
    // The system-exclusive message gives six events, 0xF0 and the five bytes after its length, and
    // the note is the seventh.
    EXPECT_EQ(f.All(0).size(), 7u);
    const auto ev = f.All(1);
    ASSERT_EQ(ev.size(), 1u);
    // Channel 1 occurs only in the second track, so this status shows that the unknown chunk was
    // neither counted nor read as track 1.
    EXPECT_EQ(ev[0].status, 0x91);
}

TEST(MidiFile, DamagedFilesReadWhatIsThere) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t tracks;
        // The size also sets how many tracks are read; it stays empty where the open fails.
        std::vector<size_t> events; // per track
    };
    // Events complete before the damage are kept, and a cut system-exclusive message still gives
    // the bytes present: 0xF0, 1 and 2 make three. A delta of five bytes, one more than the format
    // allows, ends the track without an event. Keep the row order, since one row is used again by
    // its index.
    const Case cases[] = {
        {"no header", Track({0x00, 0x90, 1, 1}) + Track({0x00, 0x90, 1, 1}), -1, {}},
        {"header length past the file", Bytes{'M', 'T', 'h', 'd', 0, 0, 1, 0, 0, 0, 0, 1, 0, 96}, -1, {}},
        {"65535 tracks in a small file", Header(1, 0xFFFF, 96) + Track({0x00, 0x90, 1, 1}), 1, {1}},
        {"track truncated inside a message",
         Header(0, 1, 96) + Track({0x00, 0x90, 1, 1, 0x00, 0x90, 2}, 0),
         1,
         {1}},
        {"track length past the file",
         Header(0, 1, 96) + Track({0x00, 0x90, 1, 1, 0x00, 0x91, 2, 2}, 1000),
         1,
         {2}},
        {"length misses, next track found by search",
         Header(1, 2, 96) + Track({0x00, 0x90, 1, 1}, 900) + Track({0x00, 0x92, 3, 3}),
         2,
         {1, 1}},
        {"running status before any status",
         Header(0, 1, 96) + Track({0x05, 0x40, 0x00, 0x90, 1, 1}),
         1,
         {1}},
        {"system-exclusive length past the track",
         Header(0, 1, 96) + Track({0x00, 0xF0, 0x7F, 1, 2}),
         1,
         {3}},
        {"a track header cut by the file's end",
         Header(1, 2, 96) + Track({0x00, 0x90, 1, 1}) + Bytes{'M', 'T', 'r', 'k', 0},
         1,
         {1}},
        {"overlong delta", Header(0, 1, 96) + Track({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 1, 1}), 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened f(Write(dir, c.bytes));
        ASSERT_EQ(f.tracks, c.tracks);
        for (size_t t = 0; t < c.events.size(); ++t)
            EXPECT_EQ(f.All(int32_t(t)).size(), c.events[t]) << "track " << t;
        const uint8_t* data;
        int32_t length;
        // The counts are not compared here; the walk over damaged data only has to come to an end.
        // With -1 tracks the loop does not run.
        for (int32_t t = 0; t < f.tracks; ++t)
            while (SmfReadMeta(f.file, t, 0x2F, &data, &length) >= 0) {
            }
    }
    // Running status before any status: the stray byte's time is kept for the next event.
    Opened f(Write(dir, cases[6].bytes));
    // Row 6 has a stray data byte at delta 5 and then a note at delta 0, so the note is handed out
    // with 5 + 0.
    EXPECT_EQ(f.All(0)[0].delta, 5);
}

TEST(MidiFile, MissingFilesAreNotCreated) {
    testsupport::ScopedTempDir dir;
    SmfFile* f = nullptr;
    const std::string missing = dir.file("missing.mid");
    EXPECT_EQ(SmfOpen(&f, missing.c_str(), nullptr, 'r'), -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A missing folder already fails the open for writing, not just the close, and the pointer
    // stays null.
    EXPECT_EQ(SmfOpen(&f, dir.file("no/such/folder.mid").c_str(), nullptr, 'w'), -1);
    EXPECT_EQ(f, nullptr);
}

TEST(MidiFile, WritesRunningStatusSystemExclusiveAndTrackLengths) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("w.mid");
    // An older, longer file of that name leaves no tail behind.
    Write(dir, Bytes(4000, 0x55), "w.mid");
    SmfFile* f = nullptr;
    int32_t format = 0;
    ASSERT_EQ(SmfOpen(&f, path.c_str(), &format, 'w'), 0);
    SmfSetDivision(f, 96);
    // Status 0 stands for a tempo change whose three data bytes are the microseconds per quarter:
    // 0x07A120 is 500000. The five 0xF0 events carry one byte each and together form one message.
    const SmfEvent events[] = {{0, 0x90, 60, 100, 0}, {10, 0x90, 62, 90, 0}, {0, 0, 0x07, 0xA1, 0x20},
                               {5, 0xF0, 0xF0, 0, 0}, {0, 0xF0, 0x43, 0, 0}, {0, 0xF0, 0x10, 0, 0},
                               {0, 0xF0, 0x4C, 0, 0}, {0, 0xF0, 0xF7, 0, 0}, {3, 0x90, 64, 0, 0}};
    EXPECT_EQ(SmfWriteEvents(f, 0, events, 9), 9);
    SmfWriteMeta(f, 1, 0x03, "bass", 0);
    EXPECT_EQ(SmfWriteEvents(f, 1, events, 1), 1);
    ASSERT_TRUE(SmfClose(&f));
    // The second note drops its repeated 0x90, but the note after the system-exclusive message
    // writes it again. That message's length is 4, as 0xF0 is not counted. An end mark closes each
    // track, and the header says format 1 for the two tracks although 0 was passed to the open.
    const Bytes want =
        Header(1, 2, 96) +
        Track({0x00, 0x90, 60,   100,  0x0A, 62,   90,   0x00, 0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0x05,
               0xF0, 0x04, 0x43, 0x10, 0x4C, 0xF7, 0x03, 0x90, 64,   0,    0x00, 0xFF, 0x2F, 0x00}) +
        Track({0x00, 0xFF, 0x03, 4, 'b', 'a', 's', 's', 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(ReadAll(path), want);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    // Read back: the same system-exclusive bytes as five events.
    Opened r(path);
    const auto ev = r.All(0);
    // Nine events went in and eight come back, because the tempo change is stored as a meta event
    // and is not handed out as an event.
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[2].delta, 5);
    EXPECT_EQ(ev[6].data1, 0xF7);
}
