// The colour and tone effects' own rules: the cases their pixel formulas do not show (those are
// checked against ffmpeg and numpy by tone_fx_check.py), and the automatic levels measured on a
// render thread, stored at once and announced on the GUI thread.
#include "video/Video4.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "model/EffectPoints.h"
#include "model/ListEntries.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Frame {
    Frame(int32_t w, int32_t h) : stride((w * 3 + 3) & ~3), bits(size_t(stride) * h) {
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
    }
    void Noise(uint32_t seed) {
        for (BYTE& b : bits)
            b = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    BITMAPINFOHEADER header{};
    int32_t stride;
    std::vector<BYTE> bits;
};

struct Object {
    Object() {
        sample.si_Flags = 0x10;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_EndZeit = 480000;
        o.ple_Volume = 65535;
        SetNewObjectEffectDefaults(&o);
    }
    Object& With(std::initializer_list<std::pair<EffectParamId, int32_t>> effects) {
        for (const auto& [id, value] : effects) {
            SFXSetValue(&o, id, value, 0);
            SFXSetActive(&o, id);
        }
        return *this;
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

const CEffFlags kNoSkip;

void Colour(Frame& f, Object& obj, const CEffFlags& skip = kNoSkip) {
    DoMaskedColorFX(&f.header, f.bits.data(), &obj.o, &obj.sample, 0, skip, 8, 0);
}
void Pixel(Frame& f, Object& obj, const CEffFlags& skip = kNoSkip) {
    DoPixelColorFX(&f.header, f.bits.data(), &obj.o, &obj.sample, 0, skip, 8, 0);
}

} // namespace

// Settings that change nothing, each on a noisy frame.
TEST(Video4Tone, NeutralSettingsLeaveTheFrameAsItCame) {
    std::vector<BYTE> mask(768, 0); // no colour selected: the mask shows the unprocessed frame
    const struct {
        const char* name;
        std::initializer_list<std::pair<EffectParamId, int32_t>> effects;
        bool colourMask;
    } cases[] = {
        {"three equal RGB shifts", {{RFX_RED, 16384}, {RFX_GREEN, 16384}, {RFX_BLUE, 16384}}, false},
        {"an all-zero colour mask over brightness and inversion",
         {{RFX_COLOR_MASK, 1}, {RFX_BRIGHTNESS, 20000}},
         true},
        {"brightness 0", {{RFX_BRIGHTNESS, 0}}, false},
        {"levels already spanning 0..255", {{FX_COLOR_RED_AUTO_EXPOSURE, (255 << 16) | 0}}, false},
    };
    for (const auto& c : cases) {
        Frame f(37, 11);
        f.Noise(5);
        const std::vector<BYTE> before = f.bits;
        Object obj;
        obj.With(c.effects);
        if (c.colourMask)
            obj.o.ple_Block768 = mask.data();
        Colour(f, obj);
        obj.o.ple_Block768 = nullptr;
        EXPECT_EQ(f.bits, before) << c.name;
    }
    // Automatic exposure on a frame that holds every level: measured as 0..255, nothing changes.
    Frame f(256, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 256; ++x)
            std::memset(&f.bits[size_t(y) * f.stride + 3 * x], x, 3);
    const std::vector<BYTE> before = f.bits;
    Object obj;
    obj.With({{FX_COLOR_RED_AUTO_EXPOSURE, 0x0000FFFF}});
    Colour(f, obj);
    EXPECT_EQ(LoadEffectValue(&obj.o, FX_COLOR_RED_AUTO_EXPOSURE), 255 << 16);
    EXPECT_EQ(f.bits, before);
}

// The quantizers' thresholds, the false colours' cycle, and the skip set.
TEST(Video4Tone, QuantizersFalseColoursAndSkipSet) {
    Frame f(2, 1);
    f.bits = {127, 128, 0, 255, 31, 224, 0, 0};
    Object obj;
    obj.With({{FX_DIGITIZE3, 1}});
    Pixel(f, obj);
    EXPECT_EQ(std::vector<BYTE>(f.bits.begin(), f.bits.begin() + 6),
              (std::vector<BYTE>{0, 255, 0, 255, 0, 255}));

    Frame g(33, 7);
    g.Noise(9);
    const std::vector<BYTE> before = g.bits;
    Object col1;
    col1.With({{FX_FALSE_COL1, 1}});
    Pixel(g, col1);
    EXPECT_NE(g.bits, before);
    Pixel(g, col1);
    Pixel(g, col1);
    EXPECT_EQ(g.bits, before) << "three turns of the channels";
    Object inverse;
    inverse.With({{FX_INVERSE, 1}});
    Pixel(g, inverse, CEffFlags::FromFlagNumber(FX_INVERSE));
    EXPECT_EQ(g.bits, before) << "skipped";
}

// The colour mask shows stripes in the selected colours when none of its effects is on.
TEST(Video4Tone, ColourMaskStripesOnlyInTheSelectedColours) {
    std::vector<BYTE> mask(768, 255);
    for (int i = 0; i < 128; ++i)
        mask[i] = 0; // red below 128 is not selected
    Frame f(4, 1);
    f.bits = {10, 20, 200, 10, 20, 100, 10, 20, 255, 1, 2, 3};
    Object obj;
    obj.With({{RFX_COLOR_MASK, 1}});
    obj.o.ple_Block768 = mask.data();
    Colour(f, obj);
    obj.o.ple_Block768 = nullptr;
    EXPECT_EQ(f.bits, (std::vector<BYTE>{100, 100, 100, 10, 20, 100, 200, 200, 200, 1, 2, 3}));
}

// Bad input: other depths, missing bits or object leave everything as it is.
TEST(Video4Tone, UnsupportedFramesAreLeftAlone) {
    Frame f(8, 4);
    f.Noise(2);
    const std::vector<BYTE> before = f.bits;
    Object obj;
    obj.With({{FX_INVERSE, 1}, {RFX_BRIGHTNESS, 9000}});
    f.header.biBitCount = 32;
    Colour(f, obj);
    Pixel(f, obj);
    f.header.biBitCount = 24;
    f.header.biCompression = BI_BITFIELDS;
    Pixel(f, obj);
    f.header.biCompression = BI_RGB;
    DoPixelColorFX(&f.header, f.bits.data(), nullptr, nullptr, 0, kNoSkip, 8, 0);
    DoMaskedColorFX(&f.header, nullptr, &obj.o, nullptr, 0, kNoSkip, 8, 0);
    EXPECT_EQ(f.bits, before);
    EXPECT_EQ(BuildColorMaskAlpha(nullptr, nullptr, &f.header, f.bits.data(), &obj.o), 0);
}

namespace {

class EffectEvents : public IObjectListener {
public:
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry* object,
                       intptr_t parameter) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (event == PE_EFFECT_VALUE)
            m_seen.push_back({object, int(parameter), std::this_thread::get_id()});
    }
    struct Seen {
        PlayListEntry* object;
        int id;
        std::thread::id thread;
    };
    std::vector<Seen> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_seen, {});
    }

private:
    std::mutex m_lock;
    std::vector<Seen> m_seen;
};

} // namespace

// Measured on a render thread: the values are there at once (the next frame is not measured
// again), the events come on the GUI thread, and a notice for an object that left its
// arrangement (or whose address a newer object took) is dropped.
TEST(Video4Tone, AutoLevelsFromARenderThreadAreAnnouncedOnTheGuiThread) {
    ASSERT_EQ(InitSampleBase(), 1);
    EffectEvents events;
    GetProgramListenerAccu()->AddObjectListener(&events);
    SetGuiThreadId(GetCurrentThreadId());
    InitToneEffects();
    ProjektInfo arrangement{};
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    SampleInfo track{};
    CountedListInit(&arrangement.pi_SampleInfoList);
    CountedListInit(&track.si_PlayListEntryList);
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement.pi_Node, &SampleBase->sb_PLProjektList.count,
                0);
    ListAddTail(&arrangement.pi_SampleInfoList.list, &track.si_Node, &arrangement.pi_SampleInfoList.count, 0);
    Object kept, removed;
    kept.o.ple_ID = 41;
    removed.o.ple_ID = 42;
    for (Object* obj : {&kept, &removed}) {
        obj->With({{FX_COLOR_RED_AUTO_EXPOSURE, 0x0000FFFF}, {FX_COLOR_GREEN_AUTO_COLOR, 0}});
        ListAddTail(&track.si_PlayListEntryList.list, &obj->o.ple_Node, &track.si_PlayListEntryList.count, 0);
    }
    ASSERT_EQ(FindArrangementOfObject(&kept.o), &arrangement);
    ASSERT_FALSE(events.Take().empty()) << "the listener hears the set-up";
    Frame f(64, 8);
    f.Noise(3);
    std::thread render([&] {
        for (Object* obj : {&kept, &removed}) {
            Frame copy = f;
            Colour(copy, *obj);
        }
    });
    render.join();
    EXPECT_TRUE(events.Take().empty()) << "no event from the render thread";
    for (Object* obj : {&kept, &removed}) {
        const int32_t red = LoadEffectValue(&obj->o, FX_COLOR_RED_AUTO_EXPOSURE);
        EXPECT_GE(red >> 16, red & 0xFFFF) << "measured and stored at once";
    }
    ListRemove(&removed.o.ple_Node, &track.si_PlayListEntryList.count, 0);
    MSG msg; // the notices' window hands them out
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    const auto seen = events.Take();
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].object, &kept.o);
        EXPECT_EQ(seen[i].id, FX_COLOR_RED_AUTO_EXPOSURE + int(i));
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }
    DeliverMeasuredLevels();
    EXPECT_TRUE(events.Take().empty()) << "each notice once";

    // On the GUI thread the values go through SFXSetValue at once.
    Object here;
    here.With({{FX_COLOR_RED_AUTO_EXPOSURE, 0x0000FFFF}});
    events.Take();
    Frame g = f;
    Colour(g, here);
    const auto direct = events.Take();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].id, FX_COLOR_RED_AUTO_EXPOSURE);

    GetProgramListenerAccu()->RemoveObjectListener(&events);
    ListRemove(&kept.o.ple_Node, &track.si_PlayListEntryList.count, 0);
    ListRemove(&track.si_Node, &arrangement.pi_SampleInfoList.count, 0);
    ListRemove(&arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    ExitToneEffects();
    SetGuiThreadId(0);
    FreeSampleBase();
}
