// Objects fetched and mixed into tracks, and the track mix of whole play buffers.
#include "UnioutpMixFixture.h"
#include "model/ObjectSearch.h"

#include <thread>

namespace {

using audiotest::TestSample;
using unioutptest::UnioutpBuffers;
using unioutptest::UnioutpMix;

TEST_F(UnioutpMix, LoopsFoldAndEmptyLoopsPlayStraight) {
    PlayListEntry* o = Add(0, 10000, 100);
    o->ple_Flags |= PLE_LOOPS;
    struct Case {
        int32_t loopStart, loopEnd, position;
        std::vector<int> want;
    } cases[] = {
        // 2.5 loop lengths past the loop start: half-way into the loop, then round again.
        {200, 300, 350, {250, 251}},
        {200, 300, 95, {195, 196, 197, 198, 199, 200}},
        {200, 300, 195, {295, 296, 297, 298, 299, 200, 201}},
        // An empty or inverted loop is no loop.
        {200, 200, 350, {450, 451}},
        {300, 200, 350, {450, 451}},
    };
    for (const Case& c : cases) {
        o->ple_LoopStart = c.loopStart;
        o->ple_LoopEnd = c.loopEnd;
        int32_t answer = 0;
        EXPECT_EQ(Fetch(o, c.position, static_cast<int32_t>(c.want.size()), 1, &answer), c.want)
            << c.loopStart << ".." << c.loopEnd << " at " << c.position;
        EXPECT_EQ(answer, 1);
    }
}

TEST_F(UnioutpMix, SilentTailsMutedObjectsAndMissingData) {
    PlayListEntry* o = Add(0, 100000, 0);
    int32_t answer = 0;
    // The copy switch off reads nothing, even past the source's end.
    EXPECT_EQ(Fetch(o, 50000, 4, 0, &answer), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(answer, 1);
    // Missing source data fails the fetch and the whole buffer.
    Fetch(o, 19998, 4, 1, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(MixObjectIntoTrack(nullptr, &params, o, &track, std::vector<float>(8).data(),
                                 std::vector<float>(8).data(), 4, 0, 19998, 0),
              0);
    o->ple_Flags |= PLE_FLAG_20000;
    EXPECT_EQ(Fetch(o, 10, 3, 1, &answer), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(answer, 1);
    params.mp_Arrangement = nullptr;
    EXPECT_EQ(Fetch(o, 10, 3, 1, &answer), (std::vector<int>{99 * 32768, 99 * 32768, 99 * 32768}));
    EXPECT_EQ(answer, 0);
}

TEST_F(UnioutpMix, ObjectsEndAtTheNextObjectUnlessItMayOverlap) {
    Add(0, 100, 1000);
    PlayListEntry* next = Add(50, 100, 5000);
    std::vector<int> cut = Mix(48, 4);
    EXPECT_EQ(cut, (std::vector<int>{1048, 1049, 5000, 5001}));
    next->ple_Flags |= PLE_MAY_OVERLAP;
    EXPECT_EQ(Mix(48, 4), (std::vector<int>{1048, 1049, 1050 + 5000, 1051 + 5001}));
}

TEST_F(UnioutpMix, AMixOnItsThreadPlaysToTheEndAndLeavesTheTemporaryEndsToTheGuiThread) {
    // The temporary ends are the GUI thread's (its searches, snapping and drags write and read them
    // while the mixer thread mixes): the mix takes an object's end as it is and writes none of them.
    // The thread checker sees any write of them on the mixing thread.
    PlayListEntry* o = Add(0, 100, 1000);
    o->ple_EndZeit = 50; // cut by an edit that has not gone over the temporary ends yet
    const std::vector<int> cut{1048, 1049, 0, 0};
    std::thread([&] { EXPECT_EQ(Mix(48, 4), cut); }).join();
    EXPECT_EQ(o->ple_TempEndZeit, 100); // left as the GUI thread had it

    // Relaxed atomics only: they order nothing, so the checker still sees every pair of accesses.
    std::atomic<int> mixed{0}, looks{0};
    std::thread mixer([&] {
        while (looks.load(std::memory_order_relaxed) == 0)
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(Mix(48, 4), cut);
            mixed.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Meanwhile the GUI thread looks for the object under the mouse, snaps to its end and drags it.
    while (mixed.load(std::memory_order_relaxed) < 200) {
        EXPECT_EQ(FindObjectAtPosOnTrack(&arr, 49, 0), o);
        EXPECT_EQ(SnapDeltaToTrackEdges(&arr, &track, 45, INT32_MAX, 0), 5);
        o->ple_TempEndZeit = 100;
        looks.fetch_add(1, std::memory_order_relaxed);
    }
    mixer.join();
}

TEST_F(UnioutpMix, FadesLongerThanTheObjectLeaveItSilent) {
    PlayListEntry* o = Add(0, 100, 1000);
    o->ple_TempStartOffset = 60;
    o->ple_TempEndOffset = 41;
    EXPECT_EQ(Mix(0, 4), (std::vector<int>{0, 0, 0, 0}));
    o->ple_TempEndOffset = 40;
    EXPECT_NE(Mix(80, 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(UnioutpMix, VolumesOfBodyAndSwitchedOffFades) {
    PlayListEntry* o = Add(0, 1000, 8000);
    o->ple_Volume = 32768;
    o->ple_TempStartOffset = 100;
    track.si_MixerBlock.tf_Volume = 0; // half of unity
    // Body: track volume times object volume.
    EXPECT_EQ(Mix(500, 1), (std::vector<int>{static_cast<int>(std::lround(8500 * 0.25))}));
    // A switched-off fade-in plays like the body.
    o->ple_FadeFlags |= PLE_FADE_NO_FADE_IN;
    EXPECT_EQ(Mix(52, 1), (std::vector<int>{static_cast<int>(std::lround(8052 * 0.25))}));
}

TEST_F(UnioutpMix, CoverageMarksABlockInsideOneObjectsBody) {
    PlayListEntry* a = Add(0, 1000, 0);
    Add(1000, 2000, 0)->ple_TempStartOffset = 100;
    a->ple_TempStartOffset = 100;
    struct Case {
        int32_t position, frames;
        bool alone;
    } cases[] = {{200, 100, true}, {50, 100, false}, {950, 100, false}, {1100, 500, true}, {3000, 10, false}};
    for (const Case& c : cases) {
        uint32_t flags = MIX_COVER_ALONE;
        MarkTrackCoverage(nullptr, &arr, &track, c.position, c.frames, &flags);
        EXPECT_EQ((flags & MIX_COVER_ALONE) != 0, c.alone) << c.position;
    }
}

TEST_F(UnioutpMix, MutedAndSoloTracksAreExcluded) {
    SampleInfo other{};
    CountedListInit(&other.si_PlayListEntryList);
    ListAddTail(&arr.pi_SampleInfoList.list, &other.si_Node, &arr.pi_SampleInfoList.count, 0);
    InitTrackFXParams(&other);
    // The two-step form (the solos taken once for a block) answers the same.
    auto excluded = [&](SampleInfo* t) {
        const bool answer = IsTrackExcluded(&arr, t);
        EXPECT_EQ(IsTrackExcludedWith(t, AnyTrackSolo(&arr)), answer);
        return answer;
    };
    EXPECT_FALSE(excluded(&track));
    other.si_MixerBlock.tf_Flags |= TFX_FLAG_SOLO;
    EXPECT_TRUE(AnyTrackSolo(&arr));
    EXPECT_TRUE(excluded(&track));
    EXPECT_FALSE(excluded(&other));
    other.si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE;
    EXPECT_TRUE(excluded(&other));
    track.si_MixerBlock.tf_Flags |= TFX_FLAG_SOLO;
    EXPECT_FALSE(excluded(&track));
    track.si_MixerBlock.tf_Flags &= ~TFX_FLAG_SOLO;
    EXPECT_TRUE(IsTrackExcluded(nullptr, &track));
    EXPECT_FALSE(AnyTrackSolo(nullptr));
    ListRemHead(&arr.pi_SampleInfoList.list, &arr.pi_SampleInfoList.count, 0);
    ListRemHead(&arr.pi_SampleInfoList.list, &arr.pi_SampleInfoList.count, 0);
    ListAddTail(&arr.pi_SampleInfoList.list, &track.si_Node, &arr.pi_SampleInfoList.count, 0);
}

// Objects mixed from the source into the track in one pass against the passes they stand for:
// the track buffers must agree bit for bit, over objects of every shape the one pass takes and
// some it hands back to the passes.
TEST_F(UnioutpMix, OnePassMixesWhatThePassesMix) {
    // A stereo 16-bit source over several memory blocks, a stereo float one and a mono float one,
    // all of varied values.
    TestSample stereo16, stereoFloat, monoFloat;
    stereo16.Memory(2 * 40000, 16, 2);
    stereoFloat.Memory(2 * 12000, 32, 2);
    monoFloat.Memory(12000, 32, 1);
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (TestSample* t : {&stereo16, &stereoFloat, &monoFloat})
        for (auto* b = CountedListFirst<BlockEntry>(t->si.si_Blocks); b; b = CountedListNext(b))
            for (int32_t i = 0; i < b->be_ByteSize / t->si.si_BytesPerSample; ++i) {
                if (t->si.si_BytesPerSample == 2)
                    static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(next() >> 16);
                else
                    static_cast<float*>(b->be_Memory)[i] = static_cast<int32_t>(next()) * 0x1p-31f;
            }
    // The track emptied and its objects freed with their curves.
    auto Clear = [&] {
        while (ListRemHead(&track.si_PlayListEntryList.list, &track.si_PlayListEntryList.count, 0)) {
        }
        for (auto& o : objects)
            DeleteAndSwitchOffCurve(o.get(), MIX_CURVE_VOLUME);
        objects.clear();
    };
    enum Source { kMono16, kStereo16, kStereoFloat, kMonoFloat };
    struct Case {
        const char* name;
        Source source;
        int32_t fadeIn, fadeOut, inCurve, outCurve;
        uint32_t fadeFlags;
        bool volumeCurve;
        int32_t volume, trackVolume, pan;
        double balance;
        int32_t loopStart, loopEnd; // 0, 0: no loop
        uint32_t flags;
        int32_t format;
        double speed;
        int32_t position, frames;
        int32_t sourceStart;
    } cases[] = {
        // clang-format off
        {"quadratic fades", kStereo16, 700, 900, 40, -70, 0, false, 50000, 20000, 0, 0, 0, 0, 0, 2, 1, 0, 3000, 100},
        {"cosine fades", kStereo16, 700, 900, 100, -30, PLE_FADE_COSINE_IN | PLE_FADE_COSINE_OUT, false, 40000, 0,
         0, 0, 0, 0, 0, 2, 1, 0, 3000, 100},
        {"straight fades, curve", kStereo16, 600, 600, 0, 0, 0, true, 65535, 32767, 0, 0, 0, 0, 0, 2, 1, 100, 2900,
         100},
        {"fades inside the block", kStereo16, 333, 257, -128, 127, PLE_FADE_COSINE_OUT, true, 30000, -5000, 0, 0,
         0, 0, 0, 2, 1, 350, 1713, 100},
        {"fades switched off", kStereo16, 500, 500, 50, 50, PLE_FADE_NO_FADE_IN | PLE_FADE_NO_FADE_OUT, true, 45000,
         1000, 0, 0, 0, 0, 0, 2, 1, 0, 3000, 100},
        {"pan and balance", kStereo16, 400, 400, 20, 20, PLE_FADE_COSINE_IN, true, 60000, 10000, -12000, 0.3, 0, 0,
         0, 2, 1, 0, 3000, 100},
        {"pan right, balance left", kStereo16, 400, 400, 20, 20, 0, false, 60000, 10000, 9000, -0.6, 0, 0, 0, 2, 1,
         0, 3000, 100},
        {"across memory blocks", kStereo16, 1000, 1000, 10, 10, 0, true, 50000, 0, 0, 0, 0, 0, 0, 2, 1, 0, 3000,
         7900},
        {"looping", kStereo16, 300, 300, 30, 30, PLE_FADE_COSINE_OUT, true, 50000, 0, 0, 0, 2100, 2237, PLE_LOOPS,
         2, 1, 0, 3000, 100},
        {"mono source", kMono16, 500, 500, 60, -60, PLE_FADE_COSINE_IN, true, 50000, 0, 0, 0, 0, 0, 0, 2, 1, 0,
         3000, 100},
        {"float source", kStereoFloat, 500, 500, 60, -60, PLE_FADE_COSINE_IN, true, 50000, 0, 3000, 0, 0, 0, 0, 2,
         1, 0, 3000, 100},
        {"mono float source", kMonoFloat, 500, 500, 60, -60, 0, true, 50000, 0, 0, 0.5, 0, 0, 0, 2, 1, 0, 3000,
         100},
        {"muted", kStereo16, 500, 500, 60, -60, 0, true, 50000, 0, 0, 0, 0, 0, PLE_FLAG_20000, 2, 1, 0, 3000, 100},
        {"reverse with a tail", kStereo16, 500, 500, 60, -60, 0, true, 50000, 0, 0, 0, 0, 0, 0, 2, -1, 0, 3000,
         100},
        {"16-bit mix", kStereo16, 500, 500, 60, -60, PLE_FADE_COSINE_OUT, true, 50000, 0, 2000, 0.2, 0, 0, 0, 1, 1,
         0, 3000, 100},
        // clang-format on
    };
    const std::map<Source, SampleInfo*> sources = {{kMono16, &source->si},
                                                   {kStereo16, &stereo16.si},
                                                   {kStereoFloat, &stereoFloat.si},
                                                   {kMonoFloat, &monoFloat.si}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        SaveSampleBase.ssb_MixSampleFormat = c.format;
        params.mp_Speed = c.speed;
        track.si_MixerBlock.tf_Volume = static_cast<int16_t>(c.trackVolume);
        track.si_MixerBlock.tf_Pan = static_cast<int16_t>(c.pan);
        // Two objects on the track, the second starting where the first ends.
        for (int32_t k = 0; k < 2; ++k) {
            PlayListEntry* o = Add(k * 1500, (k + 1) * 1500, c.sourceStart + 977 * k);
            o->ple_Sample = sources.at(c.source);
            o->ple_TempStartOffset = c.fadeIn / (k + 1);
            o->ple_TempEndOffset = c.fadeOut / (k + 1);
            o->ple_FadeInCurve = static_cast<int8_t>(c.inCurve);
            o->ple_FadeOutCurve = static_cast<int8_t>(c.outCurve);
            o->ple_FadeFlags = c.fadeFlags;
            o->ple_Volume = c.volume;
            o->ple_Balance = c.balance;
            o->ple_Flags |= c.flags;
            o->ple_LoopStart = c.loopStart;
            o->ple_LoopEnd = c.loopEnd;
            if (c.speed < 0)
                o->ple_MixState |= PLE_MIX_EFFECT_TAIL;
            if (c.volumeCurve) {
                RubberCurve* curve = CreateRubberCurveOnObject(o, MIX_CURVE_VOLUME);
                ASSERT_NE(curve, nullptr);
                const int32_t at = o->ple_StartSample;
                AppendRubberPoint(curve, at + 10, -20000, 0, -1.0);
                AppendRubberPoint(curve, at + 600, 25000, 0, -1.0);
                AppendRubberPoint(curve, at + 601, 5000, 0, -1.0);
                AppendRubberPoint(curve, at + 1200, 5000, 0, -1.0);
                AppendRubberPoint(curve, at + 1400, -32768, 0, -1.0);
                SetRubberCurveActive(o, MIX_CURVE_VOLUME);
            }
        }
        const size_t n = 2 * static_cast<size_t>(c.frames);
        std::vector<float> initial(n);
        for (size_t i = 0; i < n; ++i)
            initial[i] = static_cast<float>(i % 7) * 0.01f;
        for (int32_t overwrite = 0; overwrite < 2; ++overwrite) {
            std::vector<float> tracks[2];
            std::vector<int16_t> tracks16[2];
            for (int32_t onePass = 0; onePass < 2; ++onePass) {
                SetObjectMixInOnePass(onePass != 0);
                std::vector<float> scratch(n, 5.0f);
                std::vector<float>& out = tracks[onePass];
                out = initial;
                // The 16-bit mix works in the first half of the same buffers.
                void* buffer = out.data();
                if (c.format == 1)
                    std::memset(buffer, 0, n * 2);
                ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), buffer, c.position,
                                          c.frames, 0, overwrite),
                          1);
                if (c.format == 1)
                    tracks16[onePass].assign(static_cast<int16_t*>(buffer),
                                             static_cast<int16_t*>(buffer) + n);
            }
            SetObjectMixInOnePass(true);
            if (c.format == 1) {
                EXPECT_EQ(tracks16[0], tracks16[1]) << "overwrite " << overwrite;
                continue;
            }
            size_t differing = 0;
            for (size_t i = 0; i < n; ++i)
                differing += std::memcmp(&tracks[0][i], &tracks[1][i], sizeof(float)) != 0;
            EXPECT_EQ(differing, 0u) << "overwrite " << overwrite;
            // The objects sounded: a muted one adds nothing to what was there.
            EXPECT_EQ(tracks[1] == initial, (c.flags & PLE_FLAG_20000) && !overwrite);
        }
        // A track buffer left uncleared (holding anything) is cleared as the objects fill it: the
        // same bits as the passes into a cleared buffer, through either path.
        if (c.format == 2) {
            std::vector<float> scratch(n), cleared(n, 0.0f);
            SetObjectMixInOnePass(false);
            ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), cleared.data(), c.position,
                                      c.frames, 0, 0),
                      1);
            for (bool onePass : {false, true}) {
                SetObjectMixInOnePass(onePass);
                std::vector<float> filled(n, std::nanf(""));
                ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), filled.data(), c.position,
                                          c.frames, 0, 0, true),
                          1);
                size_t first = n;
                for (size_t i = n; i-- > 0;)
                    if (std::memcmp(&cleared[i], &filled[i], sizeof(float)))
                        first = i;
                EXPECT_EQ(first, n) << onePass;
            }
        }
    }
    // Missing source data fails the one pass as it fails the fetch, before anything is mixed.
    Clear();
    SaveSampleBase.ssb_MixSampleFormat = 2;
    params.mp_Speed = 1.0;
    PlayListEntry* o = Add(0, 50000, 39000);
    o->ple_Sample = &stereo16.si;
    std::vector<float> scratch(200), out(200, 0.25f);
    EXPECT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 990, 100, 0, 0), 0);
    EXPECT_EQ(out, std::vector<float>(200, 0.25f));
    Clear();
}

TEST_F(UnioutpMix, TracksGoIntoTheMixWithTheSumsAndPeaksOfTheirBlock) {
    // The track's block and its sum as the whole-block path gives them (the block into the track
    // buffer, added into the mix when it is not silent, peaks per meter part) against the track
    // going into the mix as it is mixed.
    struct Object {
        int32_t start, end, startSample;
        int32_t volume = 65535;
        bool mayOverlap = false, panCurve = false, tail = false;
        bool volumeCurve = true; // it replaces the track volume
    };
    struct Case {
        const char* name;
        std::vector<Object> objects;
        int32_t trackVolume;
        int32_t position, frames, offset;
        bool loud;                  // the block is not silent
        bool summed;                // the track goes into the mix
        bool negativeZeros = false; // from a float source of which every third value is -0
    } cases[] = {
        // clang-format off
        {"objects one after another", {{0, 700, 100}, {700, 1500, 3000}, {1500, 2600, 9000}}, 0, 0, 2048, 0, true,
         true},
        {"a gap, a block offset", {{100, 600, 100}, {900, 1400, 3000}}, -9000, 50, 1000, 37, true, true},
        {"silent first, then loud", {{0, 900, 100, 1, false, false, false, false}, {900, 2000, 5000}}, -32767, 0,
         2000, 0, true, true},
        {"silent but not zero", {{0, 900, 100, 1, false, false, false, false},
         {900, 2000, 5000, 1, false, false, false, false}}, -32767, 0, 2000, 0, false, false},
        {"zeros", {{0, 900, 100, 0}, {900, 2000, 5000, 0}}, 0, 0, 2000, 0, false, false},
        {"a pan curve goes through the passes", {{0, 700, 100}, {700, 1400, 3000, 65535, false, true},
         {1400, 2100, 9000}}, 0, 0, 2100, 0, true, true},
        {"an effect tail", {{0, 700, 100}, {700, 1200, 3000, 65535, false, false, true}}, 0, 0, 2000, 0, true,
         true},
        {"overlapping objects stay in the track", {{0, 1000, 100}, {600, 1800, 3000, 65535, true}}, 0, 0, 2000, 0,
         true, false},
        {"one meter part", {{0, 100, 100}, {100, 200, 3000}}, 0, 20, 200, 5, true, true},
        {"too short to scan", {{0, 100, 100}}, 0, 40, 3, 0, true, true},
        {"negative zeros", {{0, 700, 100}, {700, 1500, 3000}}, 0, 0, 1500, 0, true, true, true},
        // clang-format on
    };
    TestSample zeros;
    zeros.Memory(2 * 6000, 32, 2);
    int32_t at = 0;
    for (auto* b = CountedListFirst<BlockEntry>(zeros.si.si_Blocks); b; b = CountedListNext(b))
        for (int32_t i = 0; i < b->be_ByteSize / 4; ++i, ++at)
            static_cast<float*>(b->be_Memory)[i] = at % 3 ? static_cast<float>(at % 101) * 0.004f : -0.0f;
    auto Clear = [&] {
        while (ListRemHead(&track.si_PlayListEntryList.list, &track.si_PlayListEntryList.count, 0)) {
        }
        for (auto& o : objects) {
            DeleteAndSwitchOffCurve(o.get(), MIX_CURVE_VOLUME);
            DeleteAndSwitchOffCurve(o.get(), MIX_CURVE_PAN);
        }
        objects.clear();
    };
    auto bits = [](const std::vector<float>& v) {
        std::vector<uint32_t> b(v.size());
        std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        track.si_MixerBlock.tf_Volume = static_cast<int16_t>(c.trackVolume);
        for (const Object& spec : c.objects) {
            PlayListEntry* o = Add(spec.start, spec.end, spec.startSample);
            if (c.negativeZeros)
                o->ple_Sample = &zeros.si;
            o->ple_Volume = spec.volume;
            o->ple_TempStartOffset = (spec.end - spec.start) / 5;
            o->ple_TempEndOffset = (spec.end - spec.start) / 3;
            o->ple_FadeInCurve = 30;
            o->ple_FadeFlags = PLE_FADE_COSINE_OUT;
            if (spec.mayOverlap)
                o->ple_Flags |= PLE_MAY_OVERLAP;
            if (spec.tail)
                o->ple_MixState |= PLE_MIX_EFFECT_TAIL;
            if (spec.volumeCurve) {
                RubberCurve* volume = CreateRubberCurveOnObject(o, MIX_CURVE_VOLUME);
                ASSERT_NE(volume, nullptr);
                AppendRubberPoint(volume, spec.startSample, -20000, 0, -1.0);
                AppendRubberPoint(volume, spec.startSample + 300, 25000, 0, -1.0);
                SetRubberCurveActive(o, MIX_CURVE_VOLUME);
            }
            if (spec.panCurve) {
                RubberCurve* pan = CreateRubberCurveOnObject(o, MIX_CURVE_PAN);
                ASSERT_NE(pan, nullptr);
                AppendRubberPoint(pan, spec.startSample, -20000, 0, -1.0);
                AppendRubberPoint(pan, spec.startSample + 500, 30000, 0, -1.0);
                SetRubberCurveActive(o, MIX_CURVE_PAN);
            }
        }
        const size_t n = 2 * static_cast<size_t>(c.offset + c.frames);
        std::vector<float> initial(n);
        for (size_t i = 0; i < n; ++i)
            initial[i] = static_cast<float>(i % 7) * 0.01f;
        MixMeterParts parts{};
        parts.first = c.offset;
        parts.count = c.frames >= 5 ? (c.frames > 256 ? MIX_METER_PARTS : 1) : 0;
        parts.length = parts.count ? c.frames / parts.count : 0;
        // The whole block first.
        std::vector<float> scratch(n), block(n, std::nanf("")), mix = initial;
        ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), block.data(), c.position,
                                  c.frames, c.offset, 0, true),
                  1);
        const bool silent = IsBlockSilent(block.data(), c.frames, c.offset);
        EXPECT_EQ(!silent, c.loud);
        MixMeterParts peaks = parts;
        if (!silent)
            for (int32_t f = c.offset; f < c.offset + c.frames; ++f) {
                mix[2 * f] += block[2 * f];
                mix[2 * f + 1] += block[2 * f + 1];
                const int32_t part = parts.length ? (f - c.offset) / parts.length : parts.count;
                if (part < parts.count) {
                    peaks.left[part] = std::max(peaks.left[part], std::fabs(block[2 * f]));
                    peaks.right[part] = std::max(peaks.right[part], std::fabs(block[2 * f + 1]));
                }
            }
        // Then into the mix.
        std::vector<float> into(initial), buffer(n, std::nanf(""));
        TrackIntoMix sum{into.data(), parts, false};
        ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), buffer.data(), c.position,
                                  c.frames, c.offset, 0, true, &sum),
                  1);
        EXPECT_EQ(sum.summed, c.summed);
        if (sum.summed) {
            EXPECT_EQ(bits(into), bits(mix));
            for (int32_t i = 0; i < parts.count; ++i) {
                EXPECT_EQ(sum.meter.left[i], peaks.left[i]) << i;
                EXPECT_EQ(sum.meter.right[i], peaks.right[i]) << i;
            }
        } else {
            // Left to the whole-block path: the mix untouched, the track buffer holding the block.
            EXPECT_EQ(bits(into), bits(initial));
            EXPECT_TRUE(std::equal(buffer.begin() + 2 * c.offset, buffer.end(), block.begin() + 2 * c.offset,
                                   [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
        }
    }
    Clear();
}

TEST_F(UnioutpBuffers, AShortLoopIsMixedOnceAndRepeated) {
    Add(0, 10000, 0);
    arr.RangeInfo.ri_Left = 1000;
    arr.RangeInfo.ri_Right = 1100;
    for (const bool back : {false, true}) {
        int32_t after = 0;
        const std::vector<int> got = Buffer(back ? 1100 : 1000, 4096, back ? PLAYMODE_BACKWARDS : 0, &after);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], back ? 1099 - i % 100 : 1000 + i % 100)
                << back << " " << i;
        EXPECT_EQ(after, back ? 1100 - 96 : 1000 + 96) << back;
    }
}

// Loop wraps counted by the play-state listeners.
int g_loopEvents = 0;
void CountLoopEvent(TProgramEvent event, ProjektInfo*, void*, intptr_t) {
    if (event == PE_PLAY_LOOPED)
        ++g_loopEvents;
}

// What the range end does, by the play-mode word: a plain loop tells the listeners (event 8) and
// moves the MIDI window to the range start; mode 0x2000 goes on once more from the start of the
// range its new mode 1024 gives (the END marker, to the arrangement's end); 0x08 and the other
// stopping modes stop there.
TEST_F(UnioutpBuffers, TheRangeEndLoopsRestartsOrStopsByTheModeWord) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Left = 1000;
    arr.RangeInfo.ri_Right = 5000;
    const int reaction = AddProgramEventReaction(PEK_PLAY_STATE, CountLoopEvent);
    ASSERT_NE(reaction, 0);
    struct Case {
        uint32_t mode;
        int32_t position;
        int32_t firstAfterEnd; // the value heard 500 frames in (-1: silence)
        int32_t after;         // the position after the buffer
        uint32_t modeAfter;
        int loops;
        int32_t stopState, midiStart;
    } cases[] = {
        {0, 4500, 1000, 1500, 0, 1, 0, 1000},         // [1000, 5000) loops
        {0x2000, 19500, 5000, 5500, 1024, 0, 0, 777}, // [1000, 20000), then [5000, 20000)
        {PLAYMODE_STOP_AT_END, 4500, -1, 5000, PLAYMODE_STOP_AT_END, 0, 1, 777},
        {0x200, 19500, -1, 20000, 0x200, 0, 1, 777},   // [1000, 20000) once
        {0x1000, 19500, -1, 20000, 0x1000, 0, 1, 777}, // [5000, 20000) once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        g_loopEvents = 0;
        SetMidiPlayStartPosition(777);
        SetPlayModeWord(&arr, c.mode);
        PlayUnit& u = PlayUnits[0];
        ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
        u.pu_SamplesPerBuffer = 1000;
        u.pu_SlotIndex = 100;
        SetPlayStopRequest(0);
        u.pu_MixPosition = c.position;
        EXPECT_TRUE(CheckPlaySpan(&u));
        u.pu_MixPosition = c.position;
        EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
        const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
        for (int32_t i = 0; i < 1000; ++i) {
            const int want = i < 500 ? c.position + i : c.firstAfterEnd < 0 ? 0 : c.firstAfterEnd + i - 500;
            ASSERT_EQ(std::lround(mix[2 * static_cast<size_t>(i)] * 32768.0f), want) << i;
        }
        EXPECT_EQ(u.pu_MixPosition, c.after);
        EXPECT_EQ(GetPlayModeWord(&arr), c.modeAfter);
        EXPECT_EQ(g_loopEvents, c.loops);
        EXPECT_EQ(u.pu_StopState, c.stopState);
        EXPECT_EQ(GetPlayStopRequest(), c.stopState);
        EXPECT_EQ(MidiPlayStartPosition(), c.midiStart);
        ReleasePlayUnit(&u);
        ClearPositionQueues();
        SetPlayStopRequest(0);
    }
    RemoveProgramEventReaction(reaction);
}

TEST_F(UnioutpBuffers, ARangeOfNoLengthPlaysToTheEnd) {
    Add(0, 3000, 0);
    arr.RangeInfo.ri_Left = arr.RangeInfo.ri_Right = 1000;
    int32_t after = 0;
    const std::vector<int> got = Buffer(1000, 2048, PLAYMODE_STOP_AT_END, &after);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], 1000 + i) << i;
    for (int i = 2000; i < 2048; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], 0) << i;
}

TEST_F(UnioutpBuffers, UnknownFormatsAndOddUnitsFailWithoutTouchingTheDevice) {
    Add(0, 3000, 0);
    arr.RangeInfo.ri_Right = 3000;
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 256;
    u.pu_SlotIndex = 0;
    ASSERT_TRUE(CheckPlaySpan(&u));
    std::memset(u.pu_PlayBuffers[0], 0x55, 1024);
    SaveSampleBase.ssb_MixSampleFormat = 3;
    EXPECT_EQ(MixArrangementBuffer(&u, 0, 0), 0);
    SaveSampleBase.ssb_MixSampleFormat = 2;
    // A slot the fill has not moved onto one of the unit's buffers yet.
    for (const int32_t slot : {-1, u.pu_BufferCount, 100}) {
        u.pu_SlotIndex = slot;
        EXPECT_EQ(MixArrangementBuffer(&u, 0, 0), 0) << slot;
    }
    u.pu_SlotIndex = 0;
    u.pu_SamplesPerBuffer = u.pu_TrackBufferBytes; // more frames than the buffers hold
    EXPECT_EQ(MixArrangementBuffer(&u, 0, 0), 0);
    EXPECT_EQ(static_cast<uint8_t>(u.pu_PlayBuffers[0][1023]), 0x55);
    ReleasePlayUnit(&u);
    EXPECT_EQ(MixArrangementBuffer(nullptr, 0, 0), 0);
}

TEST_F(UnioutpMix, ObjectAndMasterChainsProcessTheirSignalInPlace) {
    ASSERT_TRUE(RegisterEffectChainClass());
    ASSERT_TRUE(RegisterAudioEffectClass(22, chaintest::BuildOffset));
    auto chainWith = [](float offset) {
        IAudioEffect* c = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
        IAudioEffect* e = CreateAudioEffect(22, nullptr, 0, nullptr);
        e->SetParameterValueByIndex(0, offset, true, true);
        static_cast<CAudioEffChain*>(c)->AddEffect(e);
        return c;
    };
    PlayListEntry* o = Add(0, 10000, 0);
    IAudioEffect* objectChains[2] = {nullptr, chainWith(0.25f)};
    o->ple_AudioFXChains = objectChains;
    o->ple_AudioFXChainCount = 2;
    // The mix never starts a chain: before the playback start (or the feeder) has, the block
    // passes unchanged and the chain stays stopped.
    std::vector<float> scratch(16), out(16);
    ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 9998, 8, 0, 0), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], (9998 + i / 2) / 32768.0f) << i;
    EXPECT_FALSE(objectChains[1]->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    StartObjectChainsForPlay(o, &arr);
    ASSERT_TRUE(objectChains[1]->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    // The object's chain adds a quarter of full scale to both channels of its frames only.
    std::fill(out.begin(), out.end(), 0.0f);
    ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 9998, 8, 0, 0), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], (9998 + i / 2) / 32768.0f + 0.25f) << i;
    for (int i = 4; i < 16; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    // The block reached the object's end: its chain stopped playing locally; a block inside the
    // object starts it again.
    EXPECT_FALSE(objectChains[1]->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 5000, 8, 0, 0), 1);
    EXPECT_TRUE(objectChains[1]->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    // The master's chain, started with the playback, processes the whole mix buffer.
    IAudioEffect* masterChains[2] = {nullptr, chainWith(-0.5f)};
    TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_SYNCH);
    masterChains[1]->SetProperty(4, FORMAT_STEREOFLOAT);
    masterChains[1]->SetProperty(5, FORMAT_STEREOFLOAT);
    ASSERT_EQ(masterChains[1]->GlobalPlayStart(&settings), 0);
    arr.pi_MasterAudioFXChains = masterChains;
    arr.pi_MasterAudioFXChainCount = 2;
    arr.RangeInfo.ri_Right = 10000;
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 64;
    u.pu_SlotIndex = 100;
    ASSERT_TRUE(CheckPlaySpan(&u));
    u.pu_MixPosition = 100;
    SetPlayStopRequest(0);
    ASSERT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
    const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
    for (int i = 0; i < 128; ++i)
        EXPECT_FLOAT_EQ(mix[i], (100 + i / 2) / 32768.0f + 0.25f - 0.5f) << i;
    ReleasePlayUnit(&u);
    ClearPositionQueues();
    arr.pi_MasterAudioFXChains = nullptr;
    arr.pi_MasterAudioFXChainCount = 0;
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    for (IAudioEffect* c : {objectChains[1], masterChains[1]}) {
        c->GlobalPlayStop();
        c->Release();
    }
    RegisterAudioEffectClass(22, nullptr);
}

// A tempo stand-in that pulls its input through the fill callback, negates it and keeps the names,
// frames and values of the markers that came with each request.
class CNegatingTempo : public fxtest::CStandInEffect {
public:
    explicit CNegatingTempo(const TAudioEffectSettings* s) : CStandInEffect(148, s, 148) {}
    bool IsProcessingNeeded() override { return true; }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState*, TChannelBufferSet*) override {
        const int32_t r = FillFromSource(destination, bytes, nullptr);
        auto* f = static_cast<float*>(destination);
        for (int32_t i = 0; i < bytes / 4; ++i)
            f[i] = -f[i];
        // Inside the effect's section: copy the markers into room kept from the start.
        seenCount = 0;
        if (TAsynchFillRecord* record = GetFillContext())
            for (TListNode* n = ListFirst(&record->items); n && seenCount < kSeenRoom; n = ListNext(n))
                seen[seenCount++] = reinterpret_cast<TFillMarkerItem*>(n)->marker;
        return r;
    }
    std::vector<std::string> Markers() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < seenCount; ++i)
            out.push_back(std::string(seen[i].fill.name) + "@" + std::to_string(seen[i].position) + "=" +
                          std::to_string(seen[i].fill.value));
        return out;
    }
    static constexpr int32_t kSeenRoom = 64;
    TAEMarker seen[kSeenRoom]{};
    int32_t seenCount = 0;
};

TEST_F(UnioutpMix, TempoEffectsPullTheSourceWithTheirMarkers) {
    ProjektInfo wave{};
    wave.pi_Size = 20000;
    // The source's beats at 602 and 605 (and a marker of another name) go to their output frames.
    CountedListInit(&wave.pi_CursorList);
    MarkerListEntry beats[3] = {};
    for (auto [i, at, name] : {std::tuple{0, 602, "Beat"}, {1, 603, "Bar"}, {2, 605, "Beat"}}) {
        beats[i].mle_StartSample = at;
        std::strcpy(beats[i].mle_Name, name);
        ListAddTail(&wave.pi_CursorList.list, &beats[i].mle_Node, &wave.pi_CursorList.count, 0);
    }
    PlayListEntry* o = Add(0, 10000, 100);
    o->ple_PI = &wave;
    o->ple_OrigStartSample = 100;
    o->ple_OrigEndSample = 10100;
    TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_ASYNCH);
    auto* tempo = new CNegatingTempo(&settings);
    IAudioEffect* chains[2] = {tempo, nullptr};
    o->ple_AudioFXChains = chains;
    o->ple_AudioFXChainCount = 2;
    // Before the tempo effect plays (the mix never starts it), and while another thread holds it,
    // the object's block is silent and the effect is not asked for data.
    int32_t unstarted = 0;
    EXPECT_EQ(Fetch(o, 500, 4, 1, &unstarted), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(unstarted, 1);
    EXPECT_FALSE(tempo->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    EXPECT_TRUE(tempo->Markers().empty());
    StartObjectChainsForPlay(o, &arr);
    ASSERT_TRUE(tempo->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    {
        chaintest::ForeignHolder holder(tempo);
        float block[8];
        std::fill(std::begin(block), std::end(block), 99.0f);
        EXPECT_EQ(win32::RunRealTime("feeder mix",
                                     [&] {
                                         return FetchObjectBlock(nullptr, &params, o, &track, block, 4, 500,
                                                                 0, 500, 1);
                                     }),
                  1);
        EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](float v) { return v == 0.0f; }));
        EXPECT_TRUE(tempo->Markers().empty());
    }
    struct Case {
        uint32_t flags;
        int32_t loopStart, loopEnd, origEnd, position;
        std::vector<int> first, second; // negated source values of two following requests
        std::vector<std::string> firstMarkers, secondMarkers;
    } cases[] = {
        // The first request starts where the object's start maps to, the next one goes on.
        {0,
         0,
         0,
         10100,
         500,
         {-600, -601, -602, -603},
         {-604, -605, -606, -607},
         {"LEN_F_20000@0=-2", "LEN_O_10000@0=-2", "Beat@2=0"},
         {"Beat@1=0"}},
        // The data ends inside the request: silence after it, then nothing.
        {0,
         0,
         0,
         603,
         500,
         {-600, -601, -602, 0},
         {0, 0, 0, 0},
         {"LEN_F_20000@0=-2", "LEN_O_503@0=-2", "Beat@2=0", "Data end@3=3", "Beat@3=0"},
         {}},
        // A loop wraps with its marker pair at the frame of the new run.
        {PLE_LOOPS,
         600,
         603,
         10100,
         500,
         {-600, -601, -602, -600},
         {-601, -602, -600, -601},
         {"LEN_F_20000@0=-2", "LEN_O_10000@0=-2", "Beat@2=0", "Loop end@3=0", "Beat@3=0"},
         {"Beat@1=0", "Loop end@2=0", "Beat@2=0"}},
        // An empty loop is no loop.
        {PLE_LOOPS,
         600,
         600,
         10100,
         500,
         {-600, -601, -602, -603},
         {-604, -605, -606, -607},
         {"LEN_F_20000@0=-2", "LEN_O_10000@0=-2", "Beat@2=0"},
         {"Beat@1=0"}},
    };
    for (const Case& c : cases) {
        o->ple_Flags = (o->ple_Flags & ~PLE_LOOPS) | c.flags;
        o->ple_OrigLoopStart = c.loopStart;
        o->ple_OrigLoopEnd = c.loopEnd;
        o->ple_OrigEndSample = c.origEnd;
        if (tempo->GetStateFlags() & EFFECT_LOCAL_PLAYING)
            tempo->LocalPlayStop();
        int32_t answer = 0;
        EXPECT_EQ(Fetch(o, c.position, 4, 1, &answer), c.first) << c.origEnd << " " << c.loopEnd;
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(tempo->Markers(), c.firstMarkers) << c.origEnd << " " << c.loopEnd;
        EXPECT_EQ(Fetch(o, c.position + 4, 4, 1, &answer), c.second) << c.origEnd << " " << c.loopEnd;
        EXPECT_EQ(tempo->Markers(), c.secondMarkers) << c.origEnd << " " << c.loopEnd;
    }
    EXPECT_TRUE(tempo->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    // The source's tempo goes first: the detected one, else the user's.
    struct Tempo {
        int32_t detected, user, userFraction;
        const char* marker;
    } tempos[] = {
        {120, 0, 0, "BPM_W_120@0=-2"}, {120, 90, 0, "BPM_W_120@0=-2"}, {0, 95, 50000000, "BPM_A_95.5@0=-2"}};
    for (const Tempo& t : tempos) {
        wave.pi_BeatInfo.bi_Tempo1Integer = t.detected;
        wave.pi_BeatInfo.bi_Tempo2Integer = t.user;
        wave.pi_BeatInfo.bi_Tempo2Fraction = t.userFraction;
        tempo->LocalPlayStop();
        int32_t answer = 0;
        Fetch(o, 500, 4, 1, &answer);
        ASSERT_FALSE(tempo->Markers().empty());
        EXPECT_EQ(tempo->Markers()[0], t.marker);
    }
    // Records of another owner or of an unknown format are not served.
    ObjectFillOwner owner{nullptr, &arr, nullptr, &track, o, 1};
    TAEISpecificData data{0, &owner, static_cast<int32_t>(sizeof owner), 0, nullptr};
    TAsynchFillRecord record;
    InitFillRecord(&record);
    float out[8] = {};
    record.destination = out;
    record.byteCount = sizeof out;
    record.format = FORMAT_STEREOFLOAT;
    record.ownerRecord = &data;
    EXPECT_EQ(FillObjectDataRequest(&record), 0);
    data.kind = 4;
    record.format = 3;
    EXPECT_EQ(FillObjectDataRequest(&record), -1);
    record.format = FORMAT_STEREOFLOAT;
    EXPECT_EQ(FillObjectDataRequest(&record), 1);
    EXPECT_EQ(std::lround(out[2] * 32768.0f), 101);
    EXPECT_EQ(ObjectFillCallback(nullptr), 1);
    ClearFillMarkers(&record);
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    tempo->GlobalPlayStop();
    tempo->Release();
}

TEST_F(UnioutpBuffers, AMasterTempoEffectPullsTheMixedTracks) {
    Add(0, 10000, 0);
    arr.RangeInfo.ri_Right = 10000;
    TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_ASYNCH);
    auto* tempo = new CNegatingTempo(&settings);
    IAudioEffect* masterChains[2] = {tempo, nullptr};
    arr.pi_MasterAudioFXChains = masterChains;
    arr.pi_MasterAudioFXChainCount = 2;
    // Not started for global play: the buffer fails.
    int32_t after = 0;
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 64;
    u.pu_SlotIndex = 0;
    ASSERT_TRUE(CheckPlaySpan(&u));
    u.pu_MixPosition = 100;
    SetPlayStopRequest(0);
    EXPECT_EQ(MixArrangementBuffer(&u, 0, 0), 0);
    ReleasePlayUnit(&u);
    ClearPositionQueues();
    tempo->SetProperty(4, FORMAT_STEREOFLOAT);
    tempo->SetProperty(5, FORMAT_STEREOFLOAT);
    ASSERT_EQ(tempo->GlobalPlayStart(&settings), 0);
    for (const int32_t from : {100, 164}) {
        const std::vector<int> got = Buffer(from, 64, 0, &after);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], -(from + i)) << from << " " << i;
        EXPECT_EQ(after, from + 64);
    }
    arr.pi_MasterAudioFXChains = nullptr;
    arr.pi_MasterAudioFXChainCount = 0;
    tempo->GlobalPlayStop();
    tempo->Release();
}

TEST_F(UnioutpMix, OneChannelTracksFeedTheirOwnSide) {
    Add(0, 10000, 100);
    std::vector<float> scratch(8), reference(8);
    ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), reference.data(), 5000, 4, 0, 0), 1);
    ASSERT_NE(reference[0], 0.0f);
    struct Case {
        uint32_t flags;
        int32_t overwrite;
        bool left, right; // the sides the object reaches
    } cases[] = {{SI_LEFT_TRACK, 0, true, false},
                 {SI_RIGHT_TRACK, 0, false, true},
                 {0, 0, true, true},
                 // The pair's other side in the buffer survives an overwrite.
                 {SI_LEFT_TRACK, 1, true, false},
                 {SI_RIGHT_TRACK, 1, false, true}};
    track.si_Channels = 1;
    for (const Case& c : cases) {
        track.si_Flags = c.flags;
        std::vector<float> out(8, 0.125f);
        ASSERT_EQ(
            MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 5000, 4, 0, c.overwrite),
            1);
        // A side the object reaches gets it (added or stored), the other keeps what it held.
        const float own = c.overwrite ? 0.0f : 0.125f;
        for (size_t i = 0; i < 8; i += 2) {
            EXPECT_FLOAT_EQ(out[i], c.left ? reference[i] + own : 0.125f) << c.flags << " " << i;
            EXPECT_FLOAT_EQ(out[i + 1], c.right ? reference[i] + own : 0.125f) << c.flags << " " << i;
        }
    }
    track.si_Channels = 2;
    track.si_Flags = 0;
}

TEST_F(UnioutpMix, AuxSendCurvesFeedTheirBus) {
    PlayListEntry* o = Add(0, 10000, 100);
    std::vector<float> scratch(8), out(8), aux0(8), aux1(8);
    SetAuxBuffers(aux0.data(), aux1.data());
    // Curve positions are source positions: the block at 5000 reads source 5100 on.
    struct Case {
        int32_t kind;
        std::vector<std::pair<int32_t, int32_t>> points;
        std::vector<float> factors0, factors1; // send factor of each frame on bus 0 and 1
    } cases[] = {
        {4, {{0, 0}, {10000, 0}}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}},
        {5,
         {{0, 32767}, {10000, 32767}},
         {0, 0, 0, 0},
         {16383.0f / 16384, 16383.0f / 16384, 16383.0f / 16384, 16383.0f / 16384}},
        // A ramp over the block from a quarter to three quarters of the level.
        {4, {{5100, -16384}, {5104, 16384}}, {0.25f, 0.375f, 0.5f, 0.625f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RubberCurve* curve = CreateRubberCurveOnObject(o, c.kind);
        ASSERT_NE(curve, nullptr);
        for (const auto& [x, y] : c.points)
            AppendRubberPoint(curve, x, y, 0, -1.0);
        SetRubberCurveActive(o, c.kind);
        std::fill(aux0.begin(), aux0.end(), 0.0f);
        std::fill(aux1.begin(), aux1.end(), 0.0f);
        ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 5000, 4, 0, 0), 1);
        for (size_t i = 0; i < 4; ++i) {
            const float source = (5100 + static_cast<float>(i)) / 32768.0f;
            EXPECT_NEAR(aux0[2 * i], source * c.factors0[i], 1e-6) << c.kind << " " << i;
            EXPECT_NEAR(aux0[2 * i + 1], source * c.factors0[i], 1e-6) << c.kind << " " << i;
            EXPECT_NEAR(aux1[2 * i], source * c.factors1[i], 1e-6) << c.kind << " " << i;
        }
        DeleteAndSwitchOffCurve(o, c.kind);
    }
    SetAuxBuffers(nullptr, nullptr);
}

// The one-pole curve filters written out: s += a (x - s) with a = level / 2^14; the low-pass gives
// s, the high-pass x - s. The 16-bit form keeps s with 8 fraction bits and saturates.
std::vector<float> OnePoleFloat(const std::vector<float>& x, int32_t level, int32_t kind) {
    std::vector<float> y;
    float s = 0.0f;
    const float a = static_cast<float>(level / 16384.0);
    for (float v : x) {
        if (kind == 3) {
            y.push_back(v * a);
            continue;
        }
        s += a * (v - s);
        y.push_back(kind == 1 ? s : v - s);
    }
    return y;
}

std::vector<float> OnePole16(const std::vector<float>& x, int32_t level, int32_t kind) {
    std::vector<float> y;
    int64_t s = 0;
    for (float f : x) {
        const int64_t v = static_cast<int64_t>(f);
        int64_t out;
        if (kind == 3) {
            out = (v * level) >> 14;
        } else {
            s += (level * (v * 256 - s)) >> 14;
            const int64_t low = (s + 128) >> 8;
            out = kind == 1 ? low : v - low;
        }
        y.push_back(static_cast<float>(std::clamp<int64_t>(out, -32768, 32767)));
    }
    return y;
}

TEST_F(UnioutpMix, FilterCurvesRunEachChannelThroughTheTracksFilterState) {
    PlayListEntry* o = Add(0, 20000, 0);
    constexpr int32_t kFrames = 300;
    // Curve value v gives the level (v + 32768) / 4.
    struct Case {
        int32_t kind, value, format;
        bool square; // a full-scale square wave, so the 16-bit high-pass must saturate
    } cases[] = {
        {1, -30000, 2, false}, {1, 20000, 2, false},  {2, -24000, 2, false}, {2, 30000, 2, false},
        {3, 0, 2, false},      {1, -30000, 1, false}, {1, 20000, 1, false},  {2, -24000, 1, false},
        {2, -16384, 1, true},  {3, 12000, 1, false},  {3, 32767, 1, true},
    };
    for (const Case& c : cases) {
        SaveSampleBase.ssb_MixSampleFormat = c.format;
        const int32_t level = static_cast<int32_t>((c.value + 32768) * 0.25);
        // Left and right differ so that a channel mix-up shows.
        std::vector<float> left, right;
        for (int32_t i = 0; i < kFrames; ++i) {
            const float l = c.square ? ((i / 8) % 2 ? 32767.0f : -32767.0f) : ((i * 37) % 200 - 100) * 150.0f;
            left.push_back(l);
            right.push_back(c.square ? -l : 9000.0f - ((i * 11) % 50) * 300.0f);
        }
        const auto model = c.format == 1 ? OnePole16 : OnePoleFloat;
        const float unit = c.format == 1 ? 1.0f : 32768.0f;
        std::vector<float> inLeft = left, inRight = right;
        if (c.format == 2)
            for (size_t i = 0; i < left.size(); ++i)
                inLeft[i] /= unit, inRight[i] /= unit;
        const std::vector<float> wantLeft = model(inLeft, level, c.kind);
        const std::vector<float> wantRight = model(inRight, level, c.kind);

        RubberCurve* curve = CreateRubberCurveOnObject(o, c.kind);
        ASSERT_NE(curve, nullptr);
        AppendRubberPoint(curve, 0, c.value, 0, -1.0);
        AppendRubberPoint(curve, 20000, c.value, 0, -1.0);
        SetRubberCurveActive(o, c.kind);
        // One long run, then the same frames in three blocks on a fresh filter state.
        std::vector<std::vector<float>> runs;
        for (const std::vector<int32_t>& cuts : {std::vector<int32_t>{0, kFrames}, {0, 37, 101, kFrames}}) {
            std::memset(track.si_CurveFilterFloat, 0, sizeof track.si_CurveFilterFloat);
            std::memset(track.si_CurveFilterFixed, 0, sizeof track.si_CurveFilterFixed);
            std::vector<float> f(2 * kFrames);
            std::vector<int16_t> s16(2 * kFrames);
            for (int32_t i = 0; i < kFrames; ++i) {
                f[2 * i] = inLeft[i], f[2 * i + 1] = inRight[i];
                s16[2 * i] = static_cast<int16_t>(left[i]), s16[2 * i + 1] = static_cast<int16_t>(right[i]);
            }
            void* buffer = c.format == 1 ? static_cast<void*>(s16.data()) : static_cast<void*>(f.data());
            for (size_t k = 0; k + 1 < cuts.size(); ++k)
                ApplyObjectRubberCurves(buffer, 2 * cuts[k], cuts[k + 1] - cuts[k], cuts[k], cuts[k + 1],
                                        &track, o, 0, 0);
            if (c.format == 1)
                for (size_t i = 0; i < f.size(); ++i)
                    f[i] = s16[i];
            runs.push_back(f);
        }
        for (int32_t i = 0; i < kFrames; ++i) {
            EXPECT_NEAR(runs[0][2 * i], wantLeft[i], 1e-6) << c.kind << " " << c.format << " " << i;
            EXPECT_NEAR(runs[0][2 * i + 1], wantRight[i], 1e-6) << c.kind << " " << c.format << " " << i;
        }
        EXPECT_EQ(runs[0], runs[1]) << c.kind << " " << c.format;
        if (c.square && c.kind == 2) {
            const auto [low, high] = std::minmax_element(runs[0].begin(), runs[0].end());
            EXPECT_EQ(*high, 32767.0f);
            EXPECT_EQ(*low, -32768.0f);
        }
        DeleteAndSwitchOffCurve(o, c.kind);
    }
}

TEST(UnioutpCurveKernels, LevelsRampSampleBySampleAndBadArgumentsChangeNothing) {
    // A quarter to three quarters over four samples, on every second sample.
    std::vector<float> f = {1, 9, 1, 9, 1, 9, 1, 9};
    CurveOpFloat(f.data(), 4, 4096, 12288, 2);
    EXPECT_EQ(f, (std::vector<float>{0.25f, 9, 0.375f, 9, 0.5f, 9, 0.625f, 9}));
    std::vector<int16_t> s = {16384, 16384, 16384, 16384};
    CurveOp16(s.data(), 4, 4096, 12288, 1);
    EXPECT_EQ(s, (std::vector<int16_t>{4096, 6144, 8192, 10240}));
    // The low-pass coefficient follows the ramp: from 0 (holds the state) upwards.
    float state = 0.5f;
    std::vector<float> x = {1, 1, 1, 1};
    CurveFilterFloat(&state, x.data(), 4, 0, 8192, CURVE_FILTER_LOW_PASS, 1);
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    EXPECT_FLOAT_EQ(x[1], 0.5f + 0.125f * 0.5f);
    EXPECT_FLOAT_EQ(state, x[3]);
    // Unknown modes, empty counts and a NaN state leave things as they are or recover.
    std::vector<float> keep = {0.3f, 0.3f};
    state = 0.0f;
    CurveFilterFloat(&state, keep.data(), 2, 8000, 8000, 5, 1);
    CurveFilterFloat(&state, keep.data(), 0, 8000, 8000, CURVE_FILTER_LOW_PASS, 1);
    CurveFilterFloat(nullptr, keep.data(), 2, 8000, 8000, CURVE_FILTER_LOW_PASS, 1);
    EXPECT_EQ(keep, (std::vector<float>{0.3f, 0.3f}));
    state = std::nanf("");
    CurveFilterFloat(&state, keep.data(), 2, 16383, 16383, CURVE_FILTER_HIGH_PASS, 1);
    EXPECT_TRUE(std::isfinite(state));
    EXPECT_TRUE(std::isfinite(keep[1]));
}

TEST_F(UnioutpMix, MetersStampRunningPeaksAfterEachPartOfABlock) {
    std::vector<float> block(2 * 600);
    for (size_t j = 0; j < 600; ++j) {
        block[2 * j] = static_cast<float>(j) / 32768.0f; // left rises by one a frame
        block[2 * j + 1] = 100.0f / 32768.0f;
    }
    PlayUnit unit{};
    unit.pu_IsProjectUnit = 1;
    struct Stamp {
        int32_t at, left, right;
        bool operator==(const Stamp&) const = default;
    };
    struct Case {
        int32_t offset, frames;
        double speed;
        bool monitoring, leftClipped;
        std::vector<Stamp> want; // output frames after the current count
    } cases[] = {
        {0, 4, 1.0, true, false, {}},
        {10, 100, 1.0, true, false, {{110, 109, 100}}},
        {0, 100, 2.0, true, false, {{50, 99, 100}}},
        {0, 100, 0.0, true, false, {}},
        {0, 100, 1.0, false, false, {}},
        {0, 100, 1.0, true, true, {{100, 66000, 100}}},
        // Over 256 frames: 16 parts of 32 frames (the last 8 frames fall outside every part).
        {0,
         520,
         1.0,
         true,
         false,
         {{32, 31, 100},
          {64, 63, 100},
          {96, 95, 100},
          {128, 127, 100},
          {160, 159, 100},
          {192, 191, 100},
          {224, 223, 100},
          {256, 255, 100},
          {288, 287, 100},
          {320, 319, 100},
          {352, 351, 100},
          {384, 383, 100},
          {416, 415, 100},
          {448, 447, 100},
          {480, 479, 100},
          {512, 511, 100}}},
    };
    for (const Case& c : cases) {
        ClearPositionQueues();
        unit.pu_IsProjectUnit = c.monitoring;
        const int32_t base = static_cast<int32_t>(SampleBase->sb_OutputBase +
                                                  static_cast<int32_t>(SampleBase->sb_MixedSamples));
        auto stamps = [&] {
            std::vector<Stamp> got;
            for (TListNode* n = ListFirst(&SampleBase->sb_MeterQueue.list); n; n = ListNext(n)) {
                const auto* m = reinterpret_cast<const MeterStamp*>(n);
                EXPECT_EQ(m->ms_Values[0], 3);
                got.push_back({m->ms_OutputCount - base, m->ms_Values[1], m->ms_Values[2]});
            }
            return got;
        };
        int32_t left = 0, right = 0;
        ScanPeaksForMeters(&unit, block.data(), c.offset, c.frames, &left, &right, 3, c.speed, c.leftClipped,
                           false);
        EXPECT_EQ(stamps(), c.want) << c.frames << " " << c.speed;
        // With a mix to add into: the same peaks and stamps, and every frame of a scanned block added
        // (those after the last part too), nothing when the block is not scanned.
        ClearPositionQueues();
        std::vector<float> mix(block.size() + 2, 0.5f);
        int32_t sumLeft = 0, sumRight = 0;
        const bool added = ScanPeaksForMeters(&unit, block.data(), c.offset, c.frames, &sumLeft, &sumRight, 3,
                                              c.speed, c.leftClipped, false, mix.data());
        EXPECT_EQ(added, c.monitoring && c.frames >= 5) << c.frames;
        EXPECT_EQ(std::make_pair(sumLeft, sumRight), std::make_pair(left, right));
        EXPECT_EQ(stamps(), c.want) << c.frames << " " << c.speed;
        size_t wrong = 0;
        for (size_t i = 0; i < mix.size(); ++i) {
            const size_t frame = i / 2;
            const bool inside = added && frame >= static_cast<size_t>(c.offset) &&
                                frame < static_cast<size_t>(c.offset + c.frames);
            wrong += mix[i] != (inside ? 0.5f + block[i] : 0.5f);
        }
        EXPECT_EQ(wrong, 0u) << c.frames;
    }
    ClearPositionQueues();
}

TEST_F(UnioutpMix, TheTempoContainerPlaysTheObjectThroughItsSelectedMember) {
    // Chain 0 of the object is the tempo-pitch/resample container; its resample member at factor
    // 2 takes every second source frame. The object's own time factor stays 1, so the feed starts
    // at 100 + 500 = 600 in the source and output frame k is the source at 600 + (k + 1) x 2; the
    // next request goes on from there.
    SetObjectTempoServices(nullptr); // the object's tempo factor is its own
    ProjektInfo wave{};
    wave.pi_Size = 20000;
    CountedListInit(&wave.pi_CursorList);
    PlayListEntry* o = Add(0, 10000, 100);
    o->ple_PI = &wave;
    o->ple_OrigStartSample = 100;
    o->ple_OrigEndSample = 10100;
    TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_ASYNCH);
    IAudioEffect* container = CreateAudioEffect(150, &settings, 0, nullptr);
    ASSERT_NE(container, nullptr);
    container->SetParameterValueById(5, 1.0f, true, false);
    IAudioEffect* resample = container->FindFirstEff(149, 0x40);
    ASSERT_NE(resample, nullptr);
    resample->SetActive(true);
    resample->SetParameterValueById(0, 2.0f, true, false);
    container->SetActive(true);
    IAudioEffect* chains[2] = {container, nullptr};
    o->ple_AudioFXChains = chains;
    o->ple_AudioFXChainCount = 2;
    StartObjectChainsForPlay(o, &arr);
    int32_t answer = 0;
    EXPECT_EQ(Fetch(o, 500, 4, 1, &answer), (std::vector<int>{602, 604, 606, 608}));
    EXPECT_EQ(Fetch(o, 504, 4, 1, &answer), (std::vector<int>{610, 612, 614, 616}));
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    container->GlobalPlayStop();
    container->Release();
}

// Effect buffers taken while the counter is on.
std::atomic<int32_t> g_effectAllocations{0};
std::atomic<int32_t> g_effectMemoryBlocks{0}; // of the effect core's two memory types
bool CountAllocation(int32_t, TMemoryType type) {
    ++g_effectAllocations;
    if (type == EFFECT_MEMORY || type == EXCHANGE_MEMORY)
        ++g_effectMemoryBlocks;
    return false;
}

// The playback start runs every object chain (the tempo container of chain 0 resampling, a
// reverb in chain 1); a chain that is not playing yet when its object comes up (an edit added it
// while playing) is started by the feeder's read ahead of the mix, never by the mix itself. Either
// way what is heard is the same, no buffer takes an effect buffer, and the end of the run stops
// the chains. A chain nobody started leaves its object silent.
TEST_F(UnioutpBuffers, ThePlaybackStartOrTheFeederStartsTheObjectChainsNeverTheMix) {
    RegisterBuiltInEffectClasses();
    ProjektInfo wave{};
    PlayListEntry* o = AddObjectWithChains(&wave, 20000);
    ASSERT_EQ(GetObjectChainCount(o), 2);
    IAudioEffect* container = GetObjectChain(o, 0)->FindFirstEff(150, 0x40);
    ASSERT_NE(container, nullptr);
    IAudioEffect* resample = container->FindFirstEff(149, 0x40);
    ASSERT_NE(resample, nullptr);
    IAudioEffect* reverb = GetObjectChain(o, 1)->FindFirstEff(24, 0x40);
    ASSERT_NE(reverb, nullptr);
    // (The end of a run resets the effects.)
    auto configure = [&] {
        container->SetParameterValueById(5, 1.0f, true, false);
        resample->SetActive(true);
        resample->SetParameterValueById(0, 0.5f, true, false);
        container->SetActive(true);
        reverb->SetActive(true);
    };
    auto playing = [&] {
        return std::vector<bool>{(GetObjectChain(o, 0)->GetStateFlags() & EFFECT_GLOBAL_PLAYING) != 0,
                                 (GetObjectChain(o, 1)->GetStateFlags() & EFFECT_GLOBAL_PLAYING) != 0};
    };
    enum class Start { Preparation, Feeder, Nobody };
    // Three buffers from 100, the chains started as `start` says; the effect buffers each fill
    // took, and the left channel heard.
    auto run = [&](Start start, std::vector<int32_t>* effectBlocks) {
        configure();
        PlayUnit& u = StartPlay(100, 1024, start == Start::Preparation);
        if (start == Start::Preparation) {
            EXPECT_EQ(playing(), (std::vector<bool>{true, true}));
        }
        std::vector<float> heard;
        for (int b = 0; b < 3; ++b) {
            // The feeder reads (and stretches) ahead, then mixes without waiting.
            if (start == Start::Feeder)
                ReadArrangementSourcesAhead(&u, u.pu_SamplesPerBuffer);
            g_effectMemoryBlocks = 0;
            SetCoreAllocFailureHook(CountAllocation);
            SetMixWithoutWaiting(start == Start::Feeder);
            EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
            SetMixWithoutWaiting(false);
            SetCoreAllocFailureHook(nullptr);
            effectBlocks->push_back(g_effectMemoryBlocks);
            const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
            for (int32_t i = 0; i < 1024; ++i)
                heard.push_back(mix[2 * static_cast<size_t>(i)]);
            ClearPositionQueues(); // as the play step takes the stamps
        }
        EXPECT_EQ(playing(), (std::vector<bool>(2, start != Start::Nobody)));
        EndPlay(u);
        EXPECT_EQ(playing(), (std::vector<bool>{false, false}));
        return heard;
    };
    std::vector<int32_t> prepared, fed, none;
    const std::vector<float> early = run(Start::Preparation, &prepared);
    const std::vector<float> late = run(Start::Feeder, &fed);
    const std::vector<float> silent = run(Start::Nobody, &none);
    // Not even the first buffer takes effect memory: local play starts with the owner copies,
    // fill records and marker items the effects kept or reserved at their start.
    EXPECT_EQ(prepared, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(fed, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(none, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(early, late);
    // The reverb and the resampling were heard: not the source's values 100, 101, ...
    EXPECT_NE(std::lround(early[10] * 32768.0f), 110);
    EXPECT_EQ(silent, std::vector<float>(early.size(), 0.0f));
    FreeObjectAudioFX(o);
}

// The tempo-pitch member of an object's chain 0 changes its tempo and pitch while playing: the
// feeder's read-ahead stretches (the stretcher makes room for the new ratio there), and the mix,
// a real-time section, only copies the stretched frames: nothing in it allocates or waits, no
// frame is missing, and what is heard is what the same blocks stretched in a render's mix give,
// the change taken up by the read-ahead's next frames (a block later); also where the range
// loops inside a block. The chains' restart after a change of their settings happens there too.
TEST_F(UnioutpBuffers, ATempoChangeWhilePlayingStretchesOnTheFeederSideOnly) {
    RegisterBuiltInEffectClasses();
    ProjektInfo wave{};
    PlayListEntry* o = AddObjectWithChains(&wave, 40000);
    ASSERT_NE(TempoPitchOf(o, 1.25f, 0.0f), nullptr);
    constexpr int32_t kFrames = 1024, kBlocks = 8;
    // kBlocks buffers from 100 with the ratio changed before block `changeAt`: the left channel.
    // Both chains' settings change between the read-ahead and the mix: they restart with the next
    // read-ahead (never in the mix), that is where the render's mix restarts them a block later.
    auto run = [&](bool feeder, int changeAt) {
        return PlayStretched(o, feeder, 100, 0, kBlocks, kFrames, changeAt, [&](int b) {
            if (b == (feeder ? changeAt : changeAt + 1))
                for (int32_t i = 0; i < GetObjectChainCount(o); ++i)
                    GetObjectChain(o, i)->SetStateFlags(EFFECT_CONFIG_CHANGED);
        });
    };
    // The whole object as the range, and a range looping inside a block (and then on a block's
    // edge).
    struct Range {
        int32_t left, right;
    } ranges[] = {{0, 40000}, {100, 100 + 2 * kFrames + kFrames / 2}};
    for (const Range& r : ranges) {
        arr.RangeInfo.ri_Left = r.left;
        arr.RangeInfo.ri_Right = r.right;
        const int64_t missing = StretchRingMissingFrames();
        const std::vector<float> fed = run(true, 3);
        EXPECT_EQ(StretchRingMissingFrames(), missing) << r.right;
        const std::vector<float> rendered = run(false, 4);
        ASSERT_EQ(fed.size(), rendered.size());
        // The same sound, across the loop inside a block too (the effect started afresh at the
        // range's start) and the loop that falls on a block's end (the effect asked for the range's
        // start).
        EXPECT_TRUE(std::equal(fed.begin(), fed.end(), rendered.begin())) << r.right;
        // Both ratios were heard: sound before and after the change.
        EXPECT_TRUE(Loud(fed, 0, kFrames)) << r.right; // the first block holds the first stretched frames
        EXPECT_TRUE(Loud(fed, 2, kFrames)) << r.right;
        EXPECT_TRUE(Loud(fed, kBlocks - 1, kFrames)) << r.right;
    }
    arr.RangeInfo.ri_Left = 0;
    arr.RangeInfo.ri_Right = 40000;
    // A fed run without the read-ahead finds nothing in the ring: silence, counted.
    {
        PlayUnit& u = StartPlay(100, kFrames, true);
        const int64_t before = StretchRingMissingFrames();
        win32::RunRealTime("feeder mix", [&] {
            SetMixWithoutWaiting(true);
            EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
            SetMixWithoutWaiting(false);
        });
        EXPECT_EQ(StretchRingMissingFrames() - before, kFrames);
        const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
        EXPECT_TRUE(std::all_of(mix, mix + 2 * kFrames, [](float v) { return v == 0.0f; }));
        EndPlay(u);
    }
    FreeObjectAudioFX(o);
}

// An object with a tempo effect placed while the arrangement plays, ahead of the mix (as a
// preview loop lands on the next bar line): the feeder's read-ahead starts its chains and
// stretches its first frames before the mix reaches it, so it is heard from its start exactly as
// the same object in place when playback starts: stretched, pitch-shifted, its end unset as a
// loaded object has it, its settings changed as it is placed; inside a block and on its edge.
TEST_F(UnioutpBuffers, AStretchedObjectPlacedWhilePlayingIsHeardFromItsStart) {
    RegisterBuiltInEffectClasses();
    constexpr int32_t kFrames = 1024, kBlocks = 8;
    ProjektInfo wave{};
    arr.RangeInfo.ri_Left = 0;
    arr.RangeInfo.ri_Right = 40000;
    arr.pi_Size = 40000;
    struct Case {
        const char* what;
        float tempo, pitch;
        bool endUnset, changed;
    } cases[] = {{"stretched", 1.25f, 0.0f, false, false},
                 {"pitch-shifted", 1.0f, 3.0f, false, false},
                 {"end unset", 1.25f, 0.0f, true, false},
                 {"settings changed", 1.25f, 0.0f, false, true}};
    // The first frame heard of the object at `start`, placed before block `placedAt` (0: in place
    // when playback starts).
    const auto firstHeard = [&](const Case& c, int32_t start, int placedAt) {
        PlayListEntry* o = nullptr;
        const auto place = [&] {
            wave.pi_Size = 20000;
            wave.pi_Periods = arr.pi_Periods;
            CountedListInit(&wave.pi_CursorList);
            o = Add(start, start + 20000, 1000);
            o->ple_PI = &wave;
            o->ple_OrigEndSample = 20000;
            InitObjectAudioFX(&arr, o, nullptr, -1);
            EXPECT_NE(TempoPitchOf(o, c.tempo, c.pitch), nullptr);
            if (c.endUnset)
                o->ple_TempEndZeit = 0;
            if (c.changed)
                for (int32_t i = 0; i < GetObjectChainCount(o); ++i)
                    GetObjectChain(o, i)->SetStateFlags(EFFECT_CONFIG_CHANGED);
        };
        if (placedAt == 0)
            place();
        PlayUnit& u = StartPlay(0, kFrames, true);
        const std::vector<float> heard = PlayBlocks(u, true, kBlocks, [&](int b) {
            if (placedAt > 0 && b == placedAt)
                place();
        });
        EndPlay(u);
        if (o) {
            FreeObjectAudioFX(o);
            ListRemove(&o->ple_Node, &track.si_PlayListEntryList.count, 0);
        }
        return std::find_if(heard.begin(), heard.end(), [](float v) { return std::fabs(v) > 1e-3f; }) -
               heard.begin();
    };
    for (const int32_t start : {3 * kFrames + 300, 3 * kFrames}) {
        for (const Case& c : cases) {
            const auto inPlace = firstHeard(c, start, 0);
            // The stretcher's first grain fades in over some frames from the object's start.
            EXPECT_GE(inPlace, start) << c.what << ", from " << start;
            EXPECT_LT(inPlace, start + 256) << c.what << ", from " << start;
            EXPECT_EQ(firstHeard(c, start, 2), inPlace) << c.what << ", from " << start;
        }
    }
}

// Backwards every block the mix takes is a span of its own for the tempo effect, from its lower
// end up, the spans going down the range and round it from its end: the feeder's read-ahead
// stretches the spans of the next block into the ring, the ratio changed while playing, and the
// mix, a real-time section, only copies them. Nothing is missing, and the sound is that of a
// render's backward mix, across a loop inside a block and one on a block's edge.
TEST_F(UnioutpBuffers, BackwardsTheTempoEffectStretchesOnTheFeederSideToo) {
    RegisterBuiltInEffectClasses();
    ProjektInfo wave{};
    PlayListEntry* o = AddObjectWithChains(&wave, 40000);
    ASSERT_NE(TempoPitchOf(o, 1.25f, 0.0f), nullptr);
    constexpr int32_t kFrames = 1024, kBlocks = 8;
    arr.RangeInfo.ri_Left = 100;
    arr.RangeInfo.ri_Right = 100 + 2 * kFrames + kFrames / 2;
    auto run = [&](bool feeder) {
        return PlayStretched(o, feeder, arr.RangeInfo.ri_Right, PLAYMODE_BACKWARDS, kBlocks, kFrames, 3);
    };
    const int64_t missing = StretchRingMissingFrames();
    const std::vector<float> fed = run(true);
    EXPECT_EQ(StretchRingMissingFrames(), missing);
    const std::vector<float> rendered = run(false);
    ASSERT_EQ(fed.size(), rendered.size());
    EXPECT_TRUE(std::equal(fed.begin(), fed.end(), rendered.begin()));
    for (int b : {0, 2, kBlocks - 1})
        EXPECT_TRUE(Loud(fed, b, kFrames)) << b;
    arr.RangeInfo.ri_Left = 0;
    arr.RangeInfo.ri_Right = 40000;
    FreeObjectAudioFX(o);
}

// A reposition resets the master and object effects that answer the capability query 512, inside
// chains at any depth, and leaves the others (their values and their reset flag) alone.
TEST_F(UnioutpBuffers, ARepositionResetsTheEffectsThatAskForIt) {
    ASSERT_TRUE(RegisterEffectChainClass());
    ASSERT_TRUE(RegisterAudioEffectClass(22, chaintest::BuildOffset));
    std::vector<IAudioEffect*> effects; // per chain: one that asks, one that does not
    auto chain = [&](bool nested) {
        IAudioEffect* c = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
        IAudioEffect* into = c;
        if (nested) {
            into = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
            static_cast<CAudioEffChain*>(c)->AddEffect(into);
        }
        for (const bool asks : {true, false}) {
            IAudioEffect* e = CreateAudioEffect(22, nullptr, 0, nullptr);
            if (asks)
                e->SetCapabilities(512);
            e->SetParameterValueByIndex(0, 0.5f, true, true);
            e->TakeWasReset(true);
            static_cast<CAudioEffChain*>(into)->AddEffect(e);
            effects.push_back(e);
        }
        return c;
    };
    PlayListEntry* o = Add(0, 10000, 0);
    IAudioEffect* objectChains[2] = {nullptr, chain(true)};
    o->ple_AudioFXChains = objectChains;
    o->ple_AudioFXChainCount = 2;
    IAudioEffect* masterChains[1] = {chain(false)};
    arr.pi_MasterAudioFXChains = masterChains;
    arr.pi_MasterAudioFXChainCount = 1;
    arr.RangeInfo.ri_Left = 0;
    arr.RangeInfo.ri_Right = 10000;
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_MixPosition = 500;
    EXPECT_TRUE(CheckPlaySpan(&u)); // inside the range, no request: nothing is reset
    for (IAudioEffect* e : effects)
        EXPECT_FALSE(e->TakeWasReset(false));
    u.pu_UnitFlags |= PU_FLAG_REPOSITION;
    EXPECT_TRUE(CheckPlaySpan(&u));
    std::vector<bool> reset;
    std::vector<float> values;
    for (IAudioEffect* e : effects) {
        reset.push_back(e->TakeWasReset(true));
        values.push_back(e->GetParameterValueByIndex(0));
    }
    EXPECT_EQ(reset, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(values, (std::vector<float>{0.0f, 0.5f, 0.0f, 0.5f}));
    // A mix that may not wait finds the request itself: it leaves the reset (which waits for the
    // chains' locks) to the feeder's next look at the span, before the next block.
    u.pu_UnitFlags |= PU_FLAG_REPOSITION;
    u.pu_MixPosition = 500;
    win32::RunRealTime("feeder mix", [&] {
        SetMixWithoutWaiting(true);
        EXPECT_TRUE(CheckPlaySpan(&u));
        SetMixWithoutWaiting(false);
    });
    EXPECT_EQ(u.pu_MixPosition, 0);
    EXPECT_FALSE(effects[0]->TakeWasReset(false));
    EXPECT_TRUE(CheckPlaySpan(&u));
    EXPECT_EQ(effects[0]->TakeWasReset(true), true);
    EXPECT_EQ(effects[2]->TakeWasReset(true), true);
    EXPECT_TRUE(CheckPlaySpan(&u)); // asked once, reset once
    EXPECT_FALSE(effects[0]->TakeWasReset(false));
    // One track's objects alone.
    ResetTrackEffects(&track);
    EXPECT_EQ(effects[0]->TakeWasReset(true), true);
    EXPECT_EQ(effects[2]->TakeWasReset(true), false);
    ReleasePlayUnit(&u);
    ClearPositionQueues();
    arr.pi_MasterAudioFXChains = nullptr;
    arr.pi_MasterAudioFXChainCount = 0;
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    objectChains[1]->Release();
    masterChains[0]->Release();
    RegisterAudioEffectClass(22, nullptr);
    RegisterBuiltInEffectClasses();
}

// A run prepared on a fresh sample and an empty stamp pool (every free stamp held elsewhere, as
// in a new process) fills its first buffers without taking memory: the preparation filled the
// pool and built the sample's block look-up.
TEST_F(UnioutpBuffers, ThePreparedFirstBuffersTakeNoMemory) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Left = 0;
    arr.RangeInfo.ri_Right = 20000;
    std::vector<void*> held(static_cast<size_t>(GetPoolFreeCount(POOL_SLOT_PEAK)));
    ASSERT_TRUE(held.empty() ||
                TakeElements(POOL_SLOT_PEAK, static_cast<int32_t>(sizeof(MeterStamp)), __FILE__, __LINE__,
                             256, held.data(), static_cast<int32_t>(held.size())));
    ASSERT_EQ(GetPoolFreeCount(POOL_SLOT_PEAK), 0);
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 4096;
    u.pu_SlotIndex = 100;
    u.pu_MixPosition = 0;
    SetPlayStopRequest(0);
    EXPECT_TRUE(CheckPlaySpan(&u));
    std::vector<int32_t> taken;
    for (int b = 0; b < 3; ++b) {
        g_effectAllocations = 0;
        SetCoreAllocFailureHook(CountAllocation);
        EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
        SetCoreAllocFailureHook(nullptr);
        taken.push_back(g_effectAllocations);
    }
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 0, 0}));
    // What was heard is the source: value i at frame i.
    const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
    EXPECT_EQ(std::lround(mix[2 * 10] * 32768.0f), 2 * 4096 + 10);
    ReleasePlayUnit(&u);
    ClearPositionQueues();
    if (!held.empty())
        GiveBackElements(POOL_SLOT_PEAK, held.data(), static_cast<int32_t>(held.size()));
}

} // namespace

// Whole buffers of many tracks against the plain sum of what each track plays, twice at each
// count in one process: a run of many tracks must leave nothing behind that a later mix reads.
TEST_F(UnioutpBuffers, ManyTracksMixToThePlainSumOfTheirSignals) {
    constexpr int32_t kFrames = 2048, kPosition = 1000, kStep = 7;
    arr.RangeInfo.ri_Left = 0;
    arr.RangeInfo.ri_Right = 10000;
    Add(0, 10000, 0);
    std::vector<std::unique_ptr<SampleInfo>> extra;
    for (const int32_t count : {1, 55, 56, 64, 256}) {
        SCOPED_TRACE(testing::Message() << count << " tracks");
        while (static_cast<int32_t>(extra.size()) + 1 < count) {
            extra.push_back(std::make_unique<SampleInfo>());
            SampleInfo* t = extra.back().get();
            CountedListInit(&t->si_PlayListEntryList);
            t->si_Channels = 2;
            InitTrackFXParams(t);
            ListAddTail(&arr.pi_SampleInfoList.list, &t->si_Node, &arr.pi_SampleInfoList.count, 0);
            // Track k plays the source k * kStep samples on.
            objects.push_back(std::make_unique<PlayListEntry>());
            PlayListEntry* o = objects.back().get();
            CountedListInit(&o->ple_CurveList);
            o->ple_Sample = &source->si;
            o->ple_StartZeit = 0;
            o->ple_EndZeit = o->ple_TempEndZeit = 10000;
            o->ple_StartSample = kStep * static_cast<int32_t>(extra.size());
            o->ple_Volume = PLE_DEFAULT_VOLUME;
            o->ple_TimeFactor = 1.0f;
            ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        }
        ASSERT_EQ(arr.pi_SampleInfoList.count, count);
        for (int run = 0; run < 2; ++run) {
            SetPlayModeWord(&arr, PLAYMODE_STOP_AT_END);
            PlayUnit& u = PlayUnits[0];
            ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
            u.pu_SamplesPerBuffer = kFrames;
            u.pu_SlotIndex = 100;
            SetPlayStopRequest(0);
            u.pu_MixPosition = kPosition;
            ASSERT_TRUE(CheckPlaySpan(&u));
            u.pu_MixPosition = kPosition;
            ASSERT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
            const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
            const double offsets = double(kStep) * count * (count - 1) / 2;
            int bad = 0;
            for (int32_t i = 0; i < kFrames && bad < 5; ++i) {
                const double want = (double(count) * (kPosition + i) + offsets) / 32768.0;
                for (int ch = 0; ch < 2; ++ch) {
                    const float got = mix[2 * static_cast<size_t>(i) + ch];
                    if (!(std::fabs(got - want) <= 1e-6 * count * (kPosition + kFrames))) {
                        ADD_FAILURE() << "run " << run << " frame " << i << " channel " << ch << ": " << got
                                      << " against " << want;
                        ++bad;
                    }
                }
            }
            ReleasePlayUnit(&u);
            ClearPositionQueues();
            SetPlayStopRequest(0);
        }
    }
    for (auto& t : extra) {
        while (ListRemHead(&t->si_PlayListEntryList.list, &t->si_PlayListEntryList.count, 0)) {
        }
        ListRemove(&t->si_Node, &arr.pi_SampleInfoList.count, 0);
    }
}

// The four-band equaliser in an object's chains: where the program's object effects put it
// (chain 0, after the effects of the object's order, where reading the movie again keeps it) and
// in the chain that runs in place (chain 1). New, it is off and what is heard is the dry sound;
// switched on, it filters what the feeder's mix (a real-time section: no allocation, no waiting)
// and a render's mix give alike.
TEST_F(UnioutpBuffers, AFourBandEqualiserInAnObjectsChainFiltersWhatIsHeard) {
    RegisterBuiltInEffectClasses();
    constexpr int32_t kFrames = 1024, kBlocks = 6;
    for (const int32_t chainIndex : {0, 1}) {
        ProjektInfo wave{};
        PlayListEntry* o = AddObjectWithChains(&wave, 40000);
        IAudioEffect* eq = nullptr;
        if (chainIndex == 0) {
            eq = GetObjectChainEffect(o, 102, true, nullptr, &arr);
        } else if ((eq = CreateAudioEffect(102, nullptr, 0, nullptr))) {
            static_cast<CAudioEffChain*>(GetObjectChain(o, 1))->AddEffect(eq);
        }
        ASSERT_NE(eq, nullptr) << chainIndex;
        EXPECT_TRUE(eq->TestPlayModeBits(PLAYMODE_OFF)) << chainIndex;
        auto play = [&](bool fed) {
            PlayUnit& u = StartPlay(100, kFrames, true);
            std::vector<float> heard = PlayBlocks(u, fed, kBlocks, [](int) {});
            EndPlay(u);
            return heard;
        };
        const std::vector<float> dry = play(true);
        for (const auto& [id, value] : std::vector<std::pair<int32_t, float>>{
                 {10, 12.0f}, {11, 200.0f}, {30, -9.0f}, {31, 2000.0f}, {20, 6.0f}})
            eq->SetParameterValueById(id, value, true, false);
        eq->SetActive(true);
        // Reading the movie again orders the chains by the object's table: the equaliser stays.
        ASSERT_TRUE(UpdateObjectChainConfiguration(o, &arr));
        ASSERT_EQ(GetObjectChain(o, chainIndex)->FindFirstEff(102, FIND_NO_CREATE), eq) << chainIndex;
        const std::vector<float> fed = play(true), rendered = play(false);
        ASSERT_EQ(fed.size(), dry.size());
        ASSERT_EQ(rendered.size(), dry.size());
        float change = 0.0f, apart = 0.0f;
        for (size_t i = 0; i < fed.size(); ++i) {
            change = std::max(change, std::fabs(fed[i] - dry[i]));
            apart = std::max(apart, std::fabs(fed[i] - rendered[i]));
        }
        EXPECT_GT(change, 0.05f) << chainIndex; // the low shelf lifts the slow ramp about fourfold
        EXPECT_LT(apart, 1e-6f) << chainIndex;
        FreeObjectAudioFX(o);
    }
}
