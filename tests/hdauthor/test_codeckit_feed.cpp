// Codec-kit file feeding: the video units and the second file's chunks the callbacks receive.
#include "hdauthor.h"

#include "mux/CodecKitFeed.h"
#include "support/HdFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Records every callback invocation. The kit passes the user value back untouched, so it carries
// the address of this object and the static functions cast it back; the object must therefore
// outlive the muxEmu call it is given to.
struct Calls {
    std::vector<Bytes> video, other;
    std::vector<char> order;  // 'v' or 'o' per call
    // Counts video calls from 1; 0 means the callback never reports a failure.
    uint32_t failVideoAt = 0; // 1-based
    static uint32_t Video(const uint8_t* d, uint32_t n, uintptr_t user) {
        auto* c = reinterpret_cast<Calls*>(user);
        c->video.emplace_back(d, d + n);
        c->order.push_back('v');
        // The call is recorded before the failure is returned, so a failing call still shows up in
        // video and order.
        return c->failVideoAt && c->video.size() >= c->failVideoAt ? 0x1Fu : 0u;
    }
    static uint32_t Other(const uint8_t* d, uint32_t n, uintptr_t user) {
        auto* c = reinterpret_cast<Calls*>(user);
        c->other.emplace_back(d, d + n);
        c->order.push_back('o');
        return 0;
    }
    uintptr_t User() { return reinterpret_cast<uintptr_t>(this); }
};

// Builds a start code 00 00 01 c followed by body filler bytes: Code(0xB3, 8) is 12 bytes long.
// The filler 0x55 can never form a 00 00 01 prefix, so the only start codes in a stream are those
// placed on purpose.
Bytes Code(uint8_t c, size_t body) {
    Bytes b = {0, 0, 1, c};
    b.resize(4 + body, 0x55);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class CodecKit : public testing::Test {
protected:
    // Writes the content to a file, then opens it for reading. The string is built from a byte
    // range, so zero bytes survive. The fixture keeps the handle and closes it, so callers must
    // not.
    HANDLE Open(const std::string& name, const Bytes& content) {
        const std::string path = dir_.str() + "/" + name;
        testsupport::WriteFileText(path, std::string(content.begin(), content.end()));
        HANDLE h = nullptr;
        EXPECT_EQ(FileOpenA(path.c_str(), HD_OPEN_READ, &h), 0u);
        handles_.push_back(h);
        return h;
    }
    // Runs before the members are destroyed, so the files are closed while dir_ still exists.
    void TearDown() override {
        for (HANDLE& h : handles_)
            FileClose(&h);
    }
    testsupport::ScopedTempDir dir_;
    std::vector<HANDLE> handles_;
};

} // namespace

TEST_F(CodecKit, UnitsAndAudioChunksPerPicture) {
    const Bytes seq = Code(0xB3, 8), gop = Code(0xB8, 4), i = Code(0x00, 300), p = Code(0x00, 200),
                b = Code(0x00, 100), end = Code(0xB7, 0);
    HANDLE video = Open("v.m2v", Cat({seq, gop, i, p, b, end}));
    HANDLE audio = Open("a.raw", Bytes(10000, 0x11));
    Calls c;
    // 3840 is the chunk size for the second file. Its 10000 bytes give 3840 + 3840 + 2320 over the
    // three pictures, the last chunk being short.
    ASSERT_EQ(muxEmuCodeckit(video, audio, &Calls::Video, &Calls::Other, 3840, c.User()), 0u);
    ASSERT_EQ(c.video.size(), 4u);
    EXPECT_EQ(c.video[0], Cat({seq, gop, i}));
    EXPECT_EQ(c.video[1], p);
    EXPECT_EQ(c.video[2], b);
    EXPECT_EQ(c.video[3], end);
    ASSERT_EQ(c.other.size(), 3u);
    EXPECT_EQ(c.other[0].size(), 3840u);
    EXPECT_EQ(c.other[1].size(), 3840u);
    EXPECT_EQ(c.other[2].size(), 2320u);
    // Each picture's chunk comes before the unit that ends at that picture is cut.
    EXPECT_EQ(std::string(c.order.begin(), c.order.end()), "oovovvv");
}

TEST_F(CodecKit, EndCodesLastUnitsAndLongUnits) {
    const Bytes seq = Code(0xB3, 8), end = Code(0xB7, 0);
    // A picture longer than one 512 KiB read, an end code mid-file, and a last unit without one.
    const Bytes big = Code(0x00, 0x90000), small = Code(0x00, 50), tail = Code(0x00, 70);
    HANDLE video = Open("v.m2v", Cat({seq, big, small, end, seq, tail}));
    Calls c;
    // Without a second file, a null callback and a chunk size of 0 are accepted.
    ASSERT_EQ(muxEmuCodeckit(video, nullptr, &Calls::Video, nullptr, 0, c.User()), 0u);
    ASSERT_EQ(c.video.size(), 4u);
    EXPECT_EQ(c.video[0], Cat({seq, big}));
    EXPECT_EQ(c.video[1], small);
    EXPECT_EQ(c.video[2], end); // once, and not again at the start of the next unit
    EXPECT_EQ(c.video[3], Cat({seq, tail}));
}

TEST_F(CodecKit, WaveHeaderSamplesAndEndMarker) {
    const Bytes stream = Cat({Code(0xB3, 8), Code(0x00, 40), Code(0x00, 40), Code(0xB7, 0)});
    Bytes wave(44 + 5000);
    // The values wrap at 256, so the pattern tells a chunk cut at the wrong offset from the right
    // one.
    for (size_t k = 0; k < wave.size(); ++k)
        wave[k] = static_cast<uint8_t>(k);
    Calls c;
    ASSERT_EQ(muxEmuCodeckitPCM(Open("v.m2v", stream), Open("a.wav", wave), &Calls::Video, &Calls::Other,
                                2000, c.User()),
              0u);
    // The 44 header bytes come as a call of their own, two pictures take 2000 bytes each, the
    // remaining 1000 follow, and the marker makes five.
    ASSERT_EQ(c.other.size(), 5u);
    EXPECT_EQ(c.other[0], Bytes(wave.begin(), wave.begin() + 44));
    EXPECT_EQ(c.other[1], Bytes(wave.begin() + 44, wave.begin() + 2044));
    EXPECT_EQ(c.other[2].size(), 2000u);
    EXPECT_EQ(c.other[3].size(), 1000u);                // the rest after the video
    EXPECT_EQ(c.other[4], (Bytes{'E', 'N', 'D', ' '})); // once, at the end
}

TEST_F(CodecKit, SubpictureOnceAtTheFirstPicture) {
    const Bytes stream = Cat({Code(0xB3, 8), Code(0x00, 40), Code(0x00, 40), Code(0xB7, 0)});
    const Bytes spu(0x90000, 0x77); // more than one read
    Calls c;
    ASSERT_EQ(
        muxEmuCodeckitSPU(Open("v.m2v", stream), Open("s.spu", spu), &Calls::Video, &Calls::Other, c.User()),
        0u);
    // Unlike the other feeds, this one takes no chunk size: the whole file arrives in one call,
    // although it spans two reads.
    ASSERT_EQ(c.other.size(), 1u);
    EXPECT_EQ(c.other[0], spu);
    EXPECT_EQ(c.order.front(), 'o');
    EXPECT_EQ(c.video.size(), 3u);
}

TEST_F(CodecKit, FailuresAndEmptyInput) {
    const Bytes stream = Cat({Code(0xB3, 8), Code(0x00, 40), Code(0x00, 40), Code(0x00, 40)});
    Calls stop;
    stop.failVideoAt = 1;
    // The callback's own value comes back as the result, and feeding stops at once: the stream
    // holds three pictures, yet only one unit is delivered.
    EXPECT_EQ(muxEmuCodeckit(Open("v1", stream), nullptr, &Calls::Video, nullptr, 0, stop.User()), 0x1Fu);
    EXPECT_EQ(stop.video.size(), 1u);

    Calls none;
    // Data without any start code is not an error; it just yields no units.
    EXPECT_EQ(muxEmuCodeckit(Open("v2", Bytes(5000, 0x42)), nullptr, &Calls::Video, nullptr, 0, none.User()),
              0u);
    EXPECT_TRUE(none.video.empty());

    Calls bad;
    EXPECT_EQ(muxEmuCodeckit(nullptr, nullptr, &Calls::Video, nullptr, 0, bad.User()), 0x04010057u);
    // With a second file present, a chunk size of 0 is refused.
    EXPECT_EQ(muxEmuCodeckit(Open("v3", stream), Open("a3", Bytes(10)), &Calls::Video, &Calls::Other, 0,
                             bad.User()),
              0x04010057u);
    // The PCM variant insists on a second file, where the plain one accepts null.
    EXPECT_EQ(muxEmuCodeckitPCM(Open("v4", stream), nullptr, &Calls::Video, &Calls::Other, 100, bad.User()),
              0x04010057u);
    // A handle that cannot be read from.
    HANDLE writeOnly = nullptr;
    ASSERT_EQ(FileOpenA((dir_.str() + "/w").c_str(), HD_OPEN_WRITE, &writeOnly), 0u);
    handles_.push_back(writeOnly);
    EXPECT_EQ(muxEmuCodeckit(writeOnly, nullptr, &Calls::Video, nullptr, 0, bad.User()),
              hdauthor::kErrReadSource);
    // Every refused call above shares this recorder, so none of them may have delivered a unit
    // before failing.
    EXPECT_TRUE(bad.video.empty());
}
