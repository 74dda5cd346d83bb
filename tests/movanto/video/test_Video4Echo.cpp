// The echo and the motion detection: runs of ffmpeg test frames recomputed by numpy from their
// rules, and the buffers' life (one per object number and size, freed with the object, nothing
// kept when memory is refused).
#include "video/Video4.h"
#include "video/Video4Echo.h"

#include "../model/TraceLogCapture.h"
#include "TestSupport.h"
#include "core/ProgramListeners.h"
#include "frames/PalEffect.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit picture with its header and pixels kept together. Copying a Frame copies the pixels
// too, so a test can keep an untouched input beside the buffer that an effect overwrites.
struct Frame {
    int32_t width = 0, height = 0;
    BITMAPINFOHEADER header{};
    Bytes bits; // bottom-up rows padded to 4 bytes
    Frame(int32_t w, int32_t h) : width(w), height(h) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        bits.assign(size_t((3 * w + 3) / 4 * 4) * h, 0);
    }
    // Rounds the row up to a multiple of 4 bytes: width 3 needs 9 bytes and takes 12, width 66
    // needs 198 and takes 200, width 40 fits exactly in 120. It must agree with the allocation in
    // the constructor.
    size_t stride() const { return size_t((3 * width + 3) / 4 * 4); }
};

// A play list entry with its sample and project. The entry points at this struct's own members, so
// a copy would still point into the first one; pass it by pointer or reference.
struct Object {
    Object() {
        sample.si_Flags = SI_VIDEO;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_EndZeit = 480000;
        o.ple_Volume = 65535;
        SetNewObjectEffectDefaults(&o);
        static int64_t next = 7000;
        // The echo buffers are looked up by this number in a store that outlives the test.
        // Counting on from 7001 gives a new object an empty history instead of one left by an
        // earlier Object.
        o.ple_ID = ++next;
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

// The stream is a temporary, so the file is flushed and closed when the statement ends and another
// program can read it straight away.
void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// count frames of ffmpeg's moving test picture at the size, as bottom-up bitmaps.
std::vector<Frame> TestFrames(const testsupport::ScopedTempDir& dir, int32_t w, int32_t h, int count) {
    const std::string path = dir.file("src.bgr");
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=" + std::to_string(w) + "x" +
                            std::to_string(h) + ":r=5 -frames:v " + std::to_string(count) +
                            " -pix_fmt bgr24 -f rawvideo " + path;
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    std::ifstream in(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), {});
    std::vector<Frame> frames;
    // Stops at the first frame that isn't complete in the file, so a short or empty output gives
    // fewer frames, which the count check below reports. The cast comes first to keep the product
    // in size_t.
    for (int i = 0; i < count && all.size() >= size_t(w) * h * 3 * (i + 1); ++i) {
        Frame f(w, h);
        // The raw file is top-down without padding, the bitmap bottom-up with it. At 66 x 34,
        // source row 0 (198 bytes) goes to row 33 at offset 33 * 200 = 6600, and the two padding
        // bytes stay 0.
        for (int y = 0; y < h; ++y)
            std::memcpy(&f.bits[(h - 1 - y) * f.stride()], &all[(size_t(i) * h + y) * w * 3], size_t(w) * 3);
        frames.push_back(f);
    }
    EXPECT_EQ(int(frames.size()), count);
    return frames;
}

// Reads the number after the first "key " in the checker's output: "frames 6" gives 6. A missing
// key gives -1, which fails the callers' comparisons with 0 and 6, so a checker that printed
// nothing can't pass.
double Value(const std::string& out, const std::string& key) {
    const size_t at = out.find(key + " ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + key.size() + 1));
}

const char kPalette[] = MOVANTO_SOURCE_DIR "/resources/Bitmaps/Palette.bmp";

class EchoMotionOutside : public testing::Test {
protected:
    // A skip here also keeps the test body from running. ffmpeg is tried only once Python has been
    // found.
    void SetUp() override {
        python_ = testsupport::SystemPython();
        if (python_.empty() || testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 with numpy or ffmpeg is not installed";
    }
    // Runs the effect over the frames (66 x 34, then 40 x 30 from frame `switchAt` on) and
    // lets numpy judge the results.
    std::string Run(const char* op, int32_t value, int switchAt, int count) {
        testsupport::ScopedTempDir dir;
        // Both runs are made at full length and read into memory, so the second may overwrite the
        // same src.bgr. Index i counts through both: with switchAt 4, the fifth frame is b[4], not
        // b[0].
        std::vector<Frame> a = TestFrames(dir, 66, 34, count), b = TestFrames(dir, 40, 30, count);
        Object obj;
        const EffectParamId id = std::string(op) == "echo" ? FX_ECHO : FX_MOTIONDETECT;
        SFXSetActive(&obj.o, id);
        obj.o.ple_FXValues[id] = value;
        const CPalEffect palette = CPalEffect::FromPath(kPalette);
        EXPECT_TRUE(palette.IsLoaded());
        // The motion history lives in this local and ends with the call. The echo's history sits
        // in the shared store and has to be released by hand below.
        CMotionDetectState motion;
        std::ofstream sizes(dir.file("frames.txt"));
        for (int i = 0; i < count; ++i) {
            Frame& f = i < switchAt ? a[i] : b[i];
            sizes << f.width << " " << f.height << "\n";
            // The effects work in place, so the input must be saved before the call.
            Write(dir.file("in" + std::to_string(i) + ".bin"), f.bits);
            if (id == FX_ECHO) {
                DoEchoFX(&f.header, f.bits.data(), &obj.o, nullptr, 0, CEffFlags(), 8, 0);
            } else {
                // Maps the 16-bit setting to a level from 100 to 181 by integer division: -32768
                // gives 0 / 800 + 100 = 100, 0 gives 40 + 100 = 140, 32767 gives 81 + 100 = 181.
                const int32_t level = (value + 32768) / 800 + 100;
                motion.Apply(f.bits.data(), level, f.width, f.height, &obj.o, &palette);
            }
            Write(dir.file("out" + std::to_string(i) + ".bin"), f.bits);
        }
        // Closed before the checker starts; otherwise the last sizes could still be in the
        // stream's buffer and the script would read a short list.
        sizes.close();
        std::string out;
        const std::string cmd = python_ +
                                " " MOVANTO_SOURCE_DIR "/tests/movanto/video/echo_motion_check.py " + op +
                                " " + dir.path().string() + " " + std::to_string(value) + " " + kPalette;
        // The script's error output is joined to its results, so a Python failure shows up in the
        // test message.
        EXPECT_EQ(testsupport::RunCommand(cmd + " 2>&1", &out), 0) << cmd << "\n" << out;
        GetVideoEchoStore().ReleaseObject(obj.o.ple_ID);
        return out;
    }
    std::string python_;
};

} // namespace

// Four frames at 66 x 34, then two at 40 x 30: the fifth passes and the sixth blends with the
// history begun at the new size. The frame count makes sure the checker judged all six.
TEST_F(EchoMotionOutside, EchoEqualsNumpyAcrossASizeChange) {
    // -32768 still blends (w = half the weights); the size change passes one frame unchanged.
    for (int32_t value : {-32768, 0, 32767}) {
        SCOPED_TRACE(value);
        const std::string out = Run("echo", value, 4, 6);
        EXPECT_EQ(Value(out, "frames"), 6.0) << out;
        EXPECT_EQ(Value(out, "max_difference"), 0.0) << out;
    }
}

// Five frames at the first size and two at the second, so the history is also rebuilt after a
// change of size.
TEST_F(EchoMotionOutside, MotionDetectionEqualsNumpyInBothModes) {
    // Levels 100 and 159 accumulate, 160 and 181 colour directly.
    for (int32_t value : {-32768, 15999, 16000, 32767}) {
        SCOPED_TRACE(value);
        const std::string out = Run("motion", value, 5, 7);
        EXPECT_EQ(Value(out, "max_difference"), 0.0) << out;
    }
}

TEST(VideoEcho, FirstFrameIsScaledAndAFrameAfterASizeChangePasses) {
    Object obj;
    SFXSetActive(&obj.o, FX_ECHO);
    obj.o.ple_FXValues[FX_ECHO] = 32767; // level 32767: w = (65534 / 65536) x the weights
    Frame f(3, 2);
    std::memset(f.bits.data(), 100, f.bits.size());
    DoEchoFX(&f.header, f.bits.data(), &obj.o, nullptr, 0, CEffFlags(), 8, 0);
    const float scale = 65534.0f / 65536.0f;
    // The cast truncates: 100 * 0.99997 * 0.9 is just under 90 and gives 89. Likewise green gives
    // 69 and red 19.
    EXPECT_EQ(f.bits[0], BYTE(100.0f * (scale * 0.9f))) << "blue over a black history";
    EXPECT_EQ(f.bits[1], BYTE(100.0f * (scale * 0.7f)));
    EXPECT_EQ(f.bits[2], BYTE(100.0f * (scale * 0.2f)));
    // In the skip set, or switched off: nothing happens.
    Frame g(3, 2);
    std::memset(g.bits.data(), 50, g.bits.size());
    DoEchoFX(&g.header, g.bits.data(), &obj.o, nullptr, 0, CEffFlags::FromFlagNumber(FX_ECHO), 8, 0);
    EXPECT_EQ(g.bits[0], 50);
    Frame bigger(5, 4);
    std::memset(bigger.bits.data(), 70, bigger.bits.size());
    // Uses the same object on purpose, since its stored history is 3 x 2. A new object would blend
    // with black instead and turn blue 70 into 62.
    DoEchoFX(&bigger.header, bigger.bits.data(), &obj.o, nullptr, 0, CEffFlags(), 8, 0);
    EXPECT_EQ(bigger.bits, Bytes(bigger.bits.size(), 70)) << "the first frame at a new size passes";
    GetVideoEchoStore().ReleaseObject(obj.o.ple_ID);
}

TEST(VideoEcho, EachObjectKeepsItsOwnSizeAndAFreedObjectItsBuffersNot) {
    CGeneralProgramListenerAccu accu;
    CGeneralProgramListenerAccu* before = GetProgramListenerAccu();
    // The local accu has to be in place before the listener is registered, because the events
    // below are sent through it.
    SetProgramListenerAccu(&accu);
    RegisterEchoObjectListener();
    {
        CVideoEchoStore& store = GetVideoEchoStore();
        Object a, b;
        // Starts as true so that the first check proves GetBuffer wrote the flag.
        bool reset = true;
        BYTE* small = store.GetBuffer(a.o.ple_ID, ECHO_BUFFER_FRAME, 4, 3, &reset);
        ASSERT_TRUE(small);
        EXPECT_FALSE(reset) << "a new object starts black, not reset";
        // A mark in the history: finding the 9 again later shows that the buffer was neither
        // cleared nor replaced.
        small[0] = 9;
        ASSERT_TRUE(store.GetBuffer(b.o.ple_ID, ECHO_BUFFER_FRAME, 8, 6, &reset));
        EXPECT_FALSE(reset);
        BYTE* again = store.GetBuffer(a.o.ple_ID, ECHO_BUFFER_FRAME, 4, 3, &reset);
        EXPECT_EQ(again, small) << "another object's size leaves this one's history";
        EXPECT_FALSE(reset);
        EXPECT_EQ(again[0], 9);
        // A size change of b resets b only.
        ASSERT_TRUE(store.GetBuffer(b.o.ple_ID, ECHO_BUFFER_FRAME, 2, 2, &reset));
        EXPECT_TRUE(reset);
        EXPECT_EQ(store.GetBuffer(a.o.ple_ID, ECHO_BUFFER_FRAME, 4, 3, &reset)[0], 9);
        // Freeing a drops its buffers (both stores), the other object's stay.
        GetMotionDetectState().Store().GetBuffer(a.o.ple_ID, ECHO_BUFFER_ACCUMULATOR, 4, 3, nullptr);
        // Sends just the event. The object is on the stack and stays valid, so its number can
        // still be used in the checks.
        accu.ObjectEvent(PE_OBJECT_FREED, nullptr, &a.o);
        EXPECT_FALSE(store.HasBuffer(a.o.ple_ID, ECHO_BUFFER_FRAME));
        EXPECT_FALSE(GetMotionDetectState().Store().HasBuffer(a.o.ple_ID, ECHO_BUFFER_ACCUMULATOR));
        EXPECT_TRUE(store.HasBuffer(b.o.ple_ID, ECHO_BUFFER_FRAME));
        // The model's own freeing announces it the same way.
        PlayListEntry* pooled = CreatePlayListEntry("test_Video4Echo", __LINE__, 0);
        ASSERT_TRUE(pooled);
        // Copied now because the entry must not be read after FreePlayListEntry.
        const int64_t pooledId = pooled->ple_ID;
        ASSERT_TRUE(store.GetBuffer(pooledId, ECHO_BUFFER_FRAME, 4, 3, nullptr));
        FreePlayListEntry(pooled);
        EXPECT_FALSE(store.HasBuffer(pooledId, ECHO_BUFFER_FRAME));
        // A new object at a's address has its own number and starts black.
        a.o.ple_ID += 1000;
        // The address is unchanged and only the number differs, so a 0 here shows that histories
        // are found by number and not by pointer.
        EXPECT_EQ(store.GetBuffer(a.o.ple_ID, ECHO_BUFFER_FRAME, 4, 3, nullptr)[0], 0);
        store.ReleaseObject(a.o.ple_ID);
        store.ReleaseObject(b.o.ple_ID);
    }
    // accu is a local, so the global pointer must be put back before it goes out of scope.
    SetProgramListenerAccu(before);
}

TEST(VideoEcho, RefusedMemoryKeepsNoNodeAndSkipsTheFrame) {
    modeltest::TraceLogCapture trace;
    CVideoEchoStore store;
    bool reset = true;
    // 60000 x 60000 is 3.6 billion pixels, beyond a 32-bit int before bytes per pixel are counted.
    // The others are an empty and a negative size.
    struct Case {
        int32_t width, height;
    } cases[] = {{60000, 60000}, {0, 5}, {5, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(store.GetBuffer(42, ECHO_BUFFER_FRAME, c.width, c.height, &reset), nullptr);
        EXPECT_FALSE(store.HasBuffer(42, ECHO_BUFFER_FRAME));
    }
    EXPECT_TRUE(trace.Has("Out of Memory for VideoEcho"));
    // The same number works after the refusals, and reset stays false: no refused size was
    // remembered as an earlier one.
    EXPECT_TRUE(store.GetBuffer(42, ECHO_BUFFER_FRAME, 5, 5, &reset));
    EXPECT_FALSE(reset);
}

TEST(MotionDetect, StaticPictureConvergesToTheRampEndAndNoPaletteSkips) {
    const CPalEffect palette = CPalEffect::FromPath(kPalette);
    ASSERT_TRUE(palette.IsLoaded());
    Object obj;
    CMotionDetectState state;
    const int32_t level = 100; // accumulating: the sums decay by 100 a frame
    Frame still(4, 3);
    for (size_t i = 0; i < still.bits.size(); ++i)
        still.bits[i] = BYTE(40 + i * 7);
    Frame out = still;
    for (int frame = 0; frame < 10; ++frame) {
        // Apply overwrites its input, so the still picture is restored before each pass. Otherwise
        // the second pass would see the coloured result as movement.
        out = still;
        state.Apply(out.bits.data(), level, 4, 3, &obj.o, &palette);
    }
    // For level 100 this is entry 160 * 768 + 767 = 123647, the last of the 768 colours in that
    // ramp.
    const BYTE* end = palette.GetColour((level + 60) * 768 + 767);
    ASSERT_TRUE(end);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(0, std::memcmp(&out.bits[y * out.stride() + x * 3], end, 3)) << x << "," << y;
    const CPalEffect missing = CPalEffect::FromPath("/nonexistent/Palette.bmp");
    Frame untouched = still;
    // The state already has a history for this object and size, so it is the unloaded palette that
    // leaves the frame alone.
    state.Apply(untouched.bits.data(), level, 4, 3, &obj.o, &missing);
    EXPECT_EQ(untouched.bits, still.bits);
}

TEST(VideoEcho, TheChainRunsTheEchoUnderItsLock) {
    // Two frames through DoBuiltInFX equal the echo alone on another object (the lock is taken
    // again inside the chain's own).
    Object chained, alone;
    // Two objects with the same setting, because with one the second call would blend with the
    // history left by the first.
    for (Object* o : {&chained, &alone}) {
        SFXSetActive(&o->o, FX_ECHO);
        o->o.ple_FXValues[FX_ECHO] = -12000;
    }
    // The first frame meets a black history; the second, shifted by 70, shows that the chain also
    // stored the first one correctly.
    for (int frame = 0; frame < 2; ++frame) {
        Frame a(9, 5), b(9, 5);
        for (size_t i = 0; i < a.bits.size(); ++i)
            a.bits[i] = b.bits[i] = BYTE(i * 13 + frame * 70);
        DoBuiltInFX(&a.header, a.bits.data(), nullptr, nullptr, nullptr, &chained.o, nullptr, 0, 0,
                    CEffFlags(), 8 | 1, 0);
        DoEchoFX(&b.header, b.bits.data(), &alone.o, nullptr, 0, CEffFlags(), 8, 0);
        EXPECT_EQ(a.bits, b.bits) << frame;
    }
    GetVideoEchoStore().ReleaseObject(chained.o.ple_ID);
    GetVideoEchoStore().ReleaseObject(alone.o.ple_ID);
}
