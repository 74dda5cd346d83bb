// The markers an object's tempo feed adds ahead of each request: loop runs walked with their wrap
// pairs, the beats and the data end of a plain object, all without data.
#include "audio/UnioutpMixParams.h"
#include "audio/Playback.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FillRecords.h"

#include "RuViCore/CoreMemory.h"

#include "../AudioEffects/ChainTestEffects.h"
#include "../AudioEffects/FactoryStandIns.h"
#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using audiotest::TestSample;

// The source's beats (source frames); a marker of another name between them is never copied.
constexpr int32_t kBeats[] = {105, 130, 160, 190, 230};
constexpr int32_t kRequest = 40; // frames of every request below

// A mono 16-bit source whose value i is i, its project with the beats above, and an object on it
// that starts on the timeline at 0, reading from `start`.
class FillLookAhead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        saved = SaveSampleBase.ssb_MixSampleFormat;
        SaveSampleBase.ssb_MixSampleFormat = 2;
        source = std::make_unique<TestSample>();
        source->Memory(2000, 16, 1);
        int64_t at = 0;
        for (auto* b = CountedListFirst<BlockEntry>(source->si.si_Blocks); b; b = CountedListNext(b))
            for (int32_t i = 0; i < b->be_ByteSize / 2; ++i)
                static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(at++);
        wave.pi_Size = 2000;
        CountedListInit(&wave.pi_CursorList);
        int32_t n = 0;
        for (int32_t at : kBeats) {
            if (n == 2)
                AddSourceMarker(at - 5, "Bar");
            AddSourceMarker(at, "Beat");
            ++n;
        }
        CountedListInit(&object.ple_CurveList);
        object.ple_Sample = &source->si;
        object.ple_PI = &wave;
        object.ple_Volume = PLE_DEFAULT_VOLUME;
        object.ple_TimeFactor = 1.0f;
        object.ple_EndZeit = object.ple_TempEndZeit = 1000;
        arr.pi_Type = PI_TYPE_ARRANGEMENT;
        arr.pi_Periods = 48000;
    }
    void TearDown() override {
        SaveSampleBase.ssb_MixSampleFormat = saved;
        source.reset();
        FreeSampleBase();
    }
    void AddSourceMarker(int32_t at, const char* name) {
        marks.push_back(std::make_unique<MarkerListEntry>());
        MarkerListEntry* m = marks.back().get();
        m->mle_StartSample = at;
        std::strcpy(m->mle_Name, name);
        ListAddTail(&wave.pi_CursorList.list, &m->mle_Node, &wave.pi_CursorList.count, 0);
    }
    void Place(int32_t start, int32_t end, int32_t loopStart, int32_t loopEnd) {
        object.ple_StartSample = object.ple_OrigStartSample = start;
        object.ple_OrigEndSample = end;
        object.ple_Flags = loopEnd > loopStart ? PLE_LOOPS : 0;
        object.ple_OrigLoopStart = loopStart;
        object.ple_OrigLoopEnd = loopEnd;
    }
    // The markers of the record as "name@frame=value", without the information markers of the
    // first request.
    static std::vector<std::string> Markers(TAsynchFillRecord* record) {
        std::vector<std::string> out;
        for (TListNode* n = ListFirst(&record->items); n; n = ListNext(n)) {
            const TAEMarker& m = reinterpret_cast<TFillMarkerItem*>(n)->marker;
            if (std::strncmp(m.fill.name, "LEN_", 4) != 0)
                out.push_back(std::string(m.fill.name) + "@" + std::to_string(m.position) + "=" +
                              std::to_string(m.fill.value));
        }
        return out;
    }
    // Two requests of kRequest frames from the object's start with the look-ahead: the markers of
    // each and the left channel heard (16-bit units).
    struct Fed {
        std::vector<std::string> first, second;
        std::vector<int> heard;
    };
    Fed Feed(int32_t ahead) {
        ObjectFillOwner owner{nullptr, &arr, nullptr, nullptr, &object, 1};
        TAEISpecificData data{4, &owner, static_cast<int32_t>(sizeof owner), 0, nullptr};
        TAsynchFillRecord record;
        InitFillRecord(&record);
        record.ownerRecord = &data;
        record.format = FORMAT_STEREOFLOAT;
        record.lookAheadFrames = ahead;
        std::vector<float> out(2 * kRequest);
        record.destination = out.data();
        record.byteCount = static_cast<int32_t>(out.size() * sizeof(float));
        Fed fed;
        for (auto* markers : {&fed.first, &fed.second}) {
            EXPECT_EQ(FillObjectDataRequest(&record), 1);
            *markers = Markers(&record);
            for (int32_t i = 0; i < kRequest; ++i)
                fed.heard.push_back(
                    static_cast<int>(std::lround(out[2 * static_cast<size_t>(i)] * 32768.0f)));
        }
        ClearFillMarkers(&record);
        return fed;
    }

    int32_t saved = 2;
    std::unique_ptr<TestSample> source;
    ProjektInfo wave{};
    ProjektInfo arr{};
    PlayListEntry object{};
    std::vector<std::unique_ptr<MarkerListEntry>> marks;
};

// Each case: the object, the look-ahead and the first request's markers, worked out by hand from
// the beats 105, 130, 160, 190, 230 (output frame = source frame - first source frame of the run +
// output frame where the run starts; the request covers output frames 0-39, the look-ahead 40 on).
TEST_F(FillLookAhead, TheMarkersAheadFollowTheLoopOrTheDataEnd) {
    struct Case {
        const char* what;
        int32_t start, end, loopStart, loopEnd, ahead;
        std::vector<std::string> markers;
    } cases[] = {
        {"plain, nothing ahead", 100, 1100, 0, 0, 0, {"Beat@5=0", "Beat@30=0"}},
        // Source 140-199 ahead: 160 -> 60, 190 -> 90.
        {"plain, end far", 100, 1100, 0, 0, 60, {"Beat@5=0", "Beat@30=0", "Beat@60=0", "Beat@90=0"}},
        // The data end at source 170 is output frame 70, 70 frames after the request's start.
        {"plain, end inside",
         100,
         170,
         0,
         0,
         60,
         {"Beat@5=0", "Beat@30=0", "Beat@60=0", "Data end@70=70", "Beat@70=0"}},
        // The end at 200 is the look-ahead's end, outside it.
        {"plain, end just outside", 100, 200, 0, 0, 60, {"Beat@5=0", "Beat@30=0", "Beat@60=0", "Beat@90=0"}},
        // The data ends with the request: its pair falls on the look-ahead's first frame.
        {"plain, end at the request end",
         100,
         140,
         0,
         0,
         60,
         {"Beat@5=0", "Beat@30=0", "Data end@40=40", "Beat@40=0"}},
        // The data end cuts the request at 20: nothing ahead, with or without look-ahead.
        {"plain, cut, nothing ahead", 100, 120, 0, 0, 0, {"Beat@5=0", "Data end@20=20", "Beat@20=0"}},
        {"plain, cut", 100, 120, 0, 0, 60, {"Beat@5=0", "Data end@20=20", "Beat@20=0"}},
        // Loop 120-170 read from 100: silence to output 20 (the beat at 105 is not heard), the
        // run 120-139 gives 130 -> 30. Ahead: 140-169 at 40 (160 -> 60), wrap at 70, 120-169 at 70
        // (130 -> 80, 160 -> 110), wrap at 120, 120-139 at 120 (130 -> 130).
        {"loop, before it, nothing ahead", 100, 1100, 120, 170, 0, {"Beat@30=0"}},
        {"loop, before it",
         100,
         1100,
         120,
         170,
         100,
         {"Beat@30=0", "Beat@60=0", "Loop end@70=0", "Beat@70=0", "Beat@80=0", "Beat@110=0", "Loop end@120=0",
          "Beat@120=0", "Beat@130=0"}},
        // Read from 150 inside the loop: 150-169 (160 -> 10), wrap at 20, 120-139 (130 -> 30).
        // Ahead: 140-169 at 40 (160 -> 60); the wrap at 70 is the look-ahead's end.
        {"loop, inside it",
         150,
         1100,
         120,
         170,
         30,
         {"Beat@10=0", "Loop end@20=0", "Beat@20=0", "Beat@30=0", "Beat@60=0"}},
        // Loop 120-140 from 125: 125-139 (130 -> 5), wrap 15, 120-139 (130 -> 25), wrap 35,
        // 120-124. Ahead: 125-139 at 40 (130 -> 45), wrap 55, 120-139 (130 -> 65), wrap 75,
        // 120-134 (130 -> 85).
        {"loop, several wraps",
         125,
         1100,
         120,
         140,
         50,
         {"Beat@5=0", "Loop end@15=0", "Beat@15=0", "Beat@25=0", "Loop end@35=0", "Beat@35=0", "Beat@45=0",
          "Loop end@55=0", "Beat@55=0", "Beat@65=0", "Loop end@75=0", "Beat@75=0", "Beat@85=0"}},
        // The request ends on the loop end: the wrap is due at the look-ahead's first frame.
        {"loop, wrap at the request end, nothing ahead", 100, 1100, 120, 140, 0, {"Beat@30=0"}},
        {"loop, wrap at the request end",
         100,
         1100,
         120,
         140,
         10,
         {"Beat@30=0", "Loop end@40=0", "Beat@40=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.start, c.end, c.loopStart, c.loopEnd);
        const Fed with = Feed(c.ahead);
        EXPECT_EQ(with.first, c.markers);
        // The look-ahead only adds: the request's own markers come first and stay as they are,
        // the data and the read position do not move.
        const Fed without = Feed(0);
        std::vector<std::string> own;
        for (const std::string& m : with.first)
            if (std::stoi(m.substr(m.find('@') + 1)) < kRequest)
                own.push_back(m);
        EXPECT_EQ(own, without.first);
        EXPECT_EQ(std::vector<std::string>(with.first.begin(), with.first.begin() + own.size()), own);
        EXPECT_EQ(with.heard, without.heard);
    }
}

// The second request goes on where the first one ended and looks ahead from there again.
TEST_F(FillLookAhead, EveryRequestLooksAheadFromItsOwnEnd) {
    Place(100, 1100, 0, 0);
    // Requests 100-139 and 140-179; ahead of the second 180-239: 190 -> 50, 230 -> 90.
    const Fed fed = Feed(60);
    EXPECT_EQ(fed.second, (std::vector<std::string>{"Beat@20=0", "Beat@50=0", "Beat@90=0"}));
    std::vector<int> want;
    for (int v = 100; v < 180; ++v)
        want.push_back(v);
    EXPECT_EQ(fed.heard, want);
    // Loop 120-170: the second request reads 140-169 and 120-129 (wrap at 30), ahead 130-169
    // (130 -> 40, 160 -> 70) and the wrap at 80.
    Place(100, 1100, 120, 170);
    EXPECT_EQ(Feed(50).second,
              (std::vector<std::string>{"Beat@20=0", "Loop end@30=0", "Beat@30=0", "Beat@40=0", "Beat@70=0",
                                        "Loop end@80=0", "Beat@80=0"}));
}

// A tempo stand-in that asks for markers ahead and keeps those of its last request.
class CLookingTempo : public fxtest::CStandInEffect {
public:
    explicit CLookingTempo(const TAudioEffectSettings* s) : CStandInEffect(148, s, 148) {
        markers.reserve(256); // room kept from the start: the effect's section takes no memory
    }
    bool IsProcessingNeeded() override { return true; }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState*, TChannelBufferSet*) override {
        const int32_t r = FillFromSource(destination, bytes, nullptr);
        markers.clear();
        if (TAsynchFillRecord* record = GetFillContext())
            for (TListNode* n = ListFirst(&record->items); n; n = ListNext(n)) {
                const TAEMarker& m = reinterpret_cast<TFillMarkerItem*>(n)->marker;
                markers.push_back(m.position);
            }
        return r;
    }
    std::vector<int64_t> markers;
};

std::atomic<int32_t> g_markerBlocks{0};
bool CountMarkerBlock(int32_t, TMemoryType type) {
    if (type == EXCHANGE_MEMORY || type == EFFECT_MEMORY)
        ++g_markerBlocks;
    return false;
}

// The effect's look-ahead reaches the feed through its fill record, and the marker pool made
// ready at its play start holds the items of the markers ahead: a prepared object's first blocks
// take none of the effect core's memory, even with the pool emptied before the start.
TEST_F(FillLookAhead, TheEffectsLookAheadReachesTheFeedWithoutTakingMemory) {
    // Beats every 25 source frames: more markers with those ahead than a request of its own holds.
    CountedListInit(&wave.pi_CursorList);
    marks.clear();
    for (int32_t at = 100; at < 2000; at += 25)
        AddSourceMarker(at, "Beat");
    Place(100, 1900, 0, 0);
    SampleInfo track{};
    track.si_Channels = 2;
    MixParams params{};
    params.mp_Arrangement = &arr;
    params.mp_Speed = 1.0;
    TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_ASYNCH);
    auto* tempo = new CLookingTempo(&settings);
    EXPECT_EQ(tempo->GetMarkerLookAhead(), 0);
    tempo->SetMarkerLookAhead(-5);
    EXPECT_EQ(tempo->GetMarkerLookAhead(), 0);
    tempo->SetMarkerLookAhead(300);
    EXPECT_EQ(tempo->GetMarkerLookAhead(), 300);
    IAudioEffect* chains[2] = {tempo, nullptr};
    object.ple_AudioFXChains = chains;
    object.ple_AudioFXChainCount = 2;
    std::vector<float> block(2 * 64);
    auto fetch = [&](int32_t position) {
        return FetchObjectBlock(nullptr, &params, &object, &track, block.data(), 64, position, 0, position,
                                1);
    };
    // A first run keeps the effect's fill record and owner copies for the next start.
    StartObjectChainsForPlay(&object, &arr);
    ASSERT_EQ(fetch(0), 1);
    ASSERT_FALSE(tempo->markers.empty());
    tempo->GlobalPlayStop();
    // Every spare marker item is held elsewhere: only the start's reserve can serve the fill.
    TAsynchFillRecord holder;
    InitFillRecord(&holder);
    for (int32_t n = SpareFillMarkers(); n > 0; --n)
        ASSERT_TRUE(AddFillMarker(&holder, TAEMarker{}));
    ASSERT_EQ(SpareFillMarkers(), 0);
    TAudioEffectSettings start;
    FillEffectSettingsForPlay(&start, &arr);
    int32_t in = FORMAT_STEREO16, out = FORMAT_STEREO16;
    ObjectTempoFormats(&object, &in, &out);
    tempo->SetProperty(4, in);
    tempo->SetProperty(5, out);
    ASSERT_GE(tempo->GlobalPlayStart(&start), 0);
    std::vector<int32_t> taken;
    std::vector<int64_t> last;
    for (int32_t position : {0, 64, 128}) {
        g_markerBlocks = 0;
        SetCoreAllocFailureHook(CountMarkerBlock);
        EXPECT_EQ(fetch(position), 1);
        SetCoreAllocFailureHook(nullptr);
        taken.push_back(g_markerBlocks);
        last.push_back(tempo->markers.empty() ? -1 : tempo->markers.back());
    }
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 0, 0}));
    // Each request of 64 frames saw the beats of the 300 frames after it: its last beat lies in
    // the last 25 of them.
    for (int64_t at : last) {
        EXPECT_GE(at, 64 + 300 - 25);
        EXPECT_LT(at, 64 + 300);
    }
    ClearFillMarkers(&holder);
    object.ple_AudioFXChains = nullptr;
    object.ple_AudioFXChainCount = 0;
    tempo->GlobalPlayStop();
    tempo->Release();
}

} // namespace
