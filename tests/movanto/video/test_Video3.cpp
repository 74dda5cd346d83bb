// Local source positions (reverse, clamping, stroboscope, speed, time stretch, loops), reader
// positions, and the frame copies that leave shared frames alone.
#include "video/Video3.h"

#include "../Formate/import/AviFixtures.h"
#include "../model/TraceLogCapture.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "TestSupport.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/VideoEngineFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <initializer_list>
#include <random>

namespace {

// A playlist object with its sample and source in one place. `o` holds pointers to the two
// neighbouring members, so a Clip is used where it was built and not copied.
struct Clip {
    Clip(int32_t startZeit, int32_t start, int32_t end) {
        sample.si_Flags = SI_PICTURE; // no reader: the last-field limit does not apply
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        source.pi_Periods = 48000;
        o.ple_StartZeit = startZeit;
        // The original range starts out equal to the trimmed one; tests on time stretching widen
        // it afterwards.
        o.ple_StartSample = o.ple_OrigStartSample = start;
        o.ple_EndSample = o.ple_OrigEndSample = end;
        // The defaults come last here and before With(), which switches effects on over them.
        SetNewObjectEffectDefaults(&o);
    }
    Clip& With(std::initializer_list<EffectParamId> ids) {
        for (EffectParamId id : ids)
            SFXSetActive(&o, id);
        return *this;
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

// Gives 1 or 0 so that the result can be printed as a column for the checking script.
int On(std::initializer_list<EffectParamId> ids, EffectParamId id) {
    for (EffectParamId i : ids)
        if (i == id)
            return 1;
    return 0;
}

} // namespace

TEST(Video3, LocalPositionsFollowTheObjectsRules) {
    struct {
        int32_t startZeit, start, end;
        std::initializer_list<EffectParamId> effects;
        int32_t position, local;
    } cases[] = {
        {1000, 0, 48000, {}, 1500, 500},
        {1000, 0, 48000, {}, 900, 0},          // clamped to the start
        {1000, 0, 48000, {}, 100000, 48000},   // past the end
        {0, 0, 48000, {FX_REVERSE}, 0, 48000}, // reverse from the end
        {0, 0, 48000, {FX_REVERSE}, 48000, 0},
        {0, 0, 100000, {FX_SPEED_DOUBLE}, 1001, 2002}, // on the absolute local position
        {0, 0, 100000, {FX_SPEED_HALF}, 1001, 500},    // toward zero
        {0, 0, 100000, {FX_SPEED_DOUBLE, FX_SPEED_HALF}, 1001, 1001},
        {0, 5000, 1000, {}, 3000, 1000},        // inverted range: the end wins
        {INT32_MAX, 0, 1000, {}, INT32_MIN, 0}, // 64-bit offsets
    };
    for (const auto& c : cases) {
        Clip clip(c.startZeit, c.start, c.end);
        clip.With(c.effects);
        EXPECT_EQ(CalcLocalPosition(&clip.o, c.position, CALC_LOCAL_LOOPING), c.local)
            << c.startZeit << " " << c.position;
    }
    // A missing object gives position 0.
    EXPECT_EQ(CalcLocalPosition(nullptr, 10, 1), 0);
}

TEST(Video3, StroboscopeStepsFromTheTempo) {
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektInfo arrangement{};
    arrangement.pi_Periods = 48000;
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    // The arrangement lives on the stack, so it has to be taken off this list again before the
    // test returns.
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement.pi_Node, &SampleBase->sb_PLProjektList.count,
                0);
    // At 120 beats per minute and 48000 samples per second a beat is 48000 * 60 / 120 = 24000
    // samples, so 30000 falls back to 24000. With FX_STROP_TWO and FX_STROP_ONE switched on the
    // step is 12000: 23999 gives 12000, where steps of a whole beat would give 0.
    struct {
        double bpm;
        std::initializer_list<EffectParamId> effects;
        int32_t local, want;
    } cases[] = {{120.0, {FX_STROP_ONE}, 30000, 24000},
                 {120.0, {FX_STROP_TWO, FX_STROP_ONE}, 30000, 24000},
                 {120.0, {FX_STROP_TWO, FX_STROP_ONE}, 23999, 12000},
                 {120.0, {FX_STROP_FOUR}, 100000, 96000},
                 {0.0, {FX_STROP_ONE}, 30000, 30000},    // no tempo: no step
                 {1e12, {FX_STROP_HALF}, 30000, 30000}}; // the step truncates to 0
    for (const auto& c : cases) {
        arrangement.pi_BPM = c.bpm;
        SetCurrentVIP(&arrangement);
        // Makes sure the tempo set above is the one in use; without a current arrangement the
        // positions would come back unchanged.
        ASSERT_EQ(GetCurrentVIP(), &arrangement);
        Clip clip(0, 0, 1000000);
        clip.With(c.effects);
        int32_t p = c.local;
        DoEffectsForCalcLocalPosition(&clip.o, &p);
        EXPECT_EQ(p, c.want) << c.bpm;
    }
    // The steps depend on the current arrangement as well as on the object, so the same effect now
    // leaves 30000 as it is.
    SetCurrentVIP(nullptr);
    Clip clip(0, 0, 1000000);
    clip.With({FX_STROP_ONE});
    int32_t p = 30000;
    DoEffectsForCalcLocalPosition(&clip.o, &p); // no arrangement: no step
    EXPECT_EQ(p, 30000);
    // A null position is simply ignored.
    DoEffectsForCalcLocalPosition(&clip.o, nullptr);
    ListRemove(&arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    FreeSampleBase();
}

TEST(Video3, TimeStretchAndLoops) {
    modeltest::TraceLogCapture log;
    Clip clip(0, 0, 1000);
    // At factor 2 the 1000 samples on the timeline stand for 2000 of the original, so the original
    // range has to be twice as long.
    clip.o.ple_OrigEndSample = 2000;
    clip.o.ple_TimeFactor = 2.0f;
    // Positions are scaled first and then held inside the original range: 1200 becomes 2400 and is
    // cut to 2000, and -5 becomes -10 and is raised to 0.
    for (auto [in, out] : {std::pair{500, 1000}, {1000, 2000}, {1200, 2000}, {0, 0}, {-5, 0}}) {
        int32_t p = in;
        DoEffectsForCalcLocalPosition(&clip.o, &p);
        EXPECT_EQ(p, out) << in;
    }
    EXPECT_TRUE(
        log.Has("Video3(88) DoEffectsForCalcLocalPosition - ERROR original variables more restrictive"));
    EXPECT_TRUE(log.Has("Video3(93) DoEffectsForCalcLocalPosition"));
    Clip slow(0, 0, 1000);
    slow.o.ple_TimeFactor = 0.5f;
    int32_t p = 333;
    DoEffectsForCalcLocalPosition(&slow.o, &p);
    // 333 * 0.5 = 166.5.
    EXPECT_EQ(p, 167); // half away from zero

    Clip loop(0, 0, 100000);
    // The loop limits count only with this flag set on the object and CALC_LOCAL_LOOPING asked for
    // by the caller.
    loop.o.ple_Flags |= PLE_LOOP_SET_UP;
    loop.o.ple_OrigLoopStart = 1000, loop.o.ple_OrigLoopEnd = 2000;
    // The loop is 1000 samples long and its end does not belong to it, so 2000 is the start again.
    // Positions before the start wrap as well: 500 lies 500 before it and lands 500 before the
    // end, at 1500, and -1 lands at 1999. A bare remainder would be negative there.
    for (auto [in, out] :
         {std::pair{2500, 1500}, {500, 1500}, {1000, 1000}, {1999, 1999}, {2000, 1000}, {-1, 1999}}) {
        int32_t q = in;
        DoLoopingForCalcLocalPosition(&loop.o, &q, CALC_LOCAL_LOOPING);
        EXPECT_EQ(q, out) << in;
    }
    int32_t q = 2500;
    DoLoopingForCalcLocalPosition(&loop.o, &q, 0); // looping not asked
    EXPECT_EQ(q, 2500);
    // Start and end now coincide. A length of 0 cannot serve as a divisor, so the position becomes
    // 0, not the loop start, and the error is traced.
    loop.o.ple_OrigLoopEnd = 1000;
    DoLoopingForCalcLocalPosition(&loop.o, &q, CALC_LOCAL_LOOPING);
    EXPECT_EQ(q, 0);
    EXPECT_TRUE(log.Has("Video3(126) DoLoopingForCalcLocalPosition - ERROR loop length is ZERO OR LESS"));
}

TEST(Video3, MillisecondsOfSourcePositions) {
    modeltest::TraceLogCapture log;
    Clip clip(0, 0, 1000);
    // The result is the milliseconds plus one: 48000 samples are 1000 ms, which gives 1001, and
    // position 0 gives 1.
    EXPECT_EQ(SamplesToMilliSecondsForGetVideoFrame(&clip.o, 48000), 1001);
    EXPECT_EQ(SamplesToMilliSecondsForGetVideoFrame(&clip.o, 0), 1);
    // 2 to the 40th divided by 48 is 22906492245.33, truncated and raised by one. Both the input
    // and the result are beyond 32 bits.
    EXPECT_EQ(SamplesToMilliSecondsForGetVideoFrame(&clip.o, int64_t{1} << 40), 22906492246);
    // A sample rate of 0 must not lead to a division; the time then counts as 0, and the added one
    // remains.
    clip.source.pi_Periods = 0;
    EXPECT_EQ(SamplesToMilliSecondsForGetVideoFrame(&clip.o, 48000), 1);
    // -1 tells a missing object or source from a time, since position 0 already gives 1.
    EXPECT_EQ(SamplesToMilliSecondsForGetVideoFrame(nullptr, 48000), -1);
    clip.o.ple_PI = nullptr;
    EXPECT_EQ(SamplesToMilliSecondsForGetVideoFrame(&clip.o, 48000), -1);
    EXPECT_TRUE(log.Has("Video3(446) SamplesToMilliSecondsForGetVideoFrame() error: PLE is NULL"));
    EXPECT_TRUE(log.Has("Video3(445) SamplesToMilliSecondsForGetVideoFrame() error: PLE has no physical PI"));
}

TEST(Video3, CopiesLeaveSharedFramesAlone) {
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(GetGlobalVideoAllocator(&pool), S_OK);
    VideoFrameRequest format;
    InitVideoFrameRequest(&format, MEDIASUBTYPE_RGB24, SIZE{16, 8}, -1.0, 0);
    IWOXVideoFrame* shared = nullptr;
    ASSERT_EQ(pool->AllocVideoFrame(&shared, &format, AVF_ALPHA, __FILE__, __LINE__), S_OK);
    // One marked byte in the image and one in the alpha channel show later whether each part was
    // copied. They are written before the frame is made read-only.
    shared->GetBits()[5] = 77;
    shared->GetAlphaBits()[3] = 200;
    ASSERT_EQ(shared->SetFlags(VFF_READONLY | VFF_ALPHA_HIDDEN), S_OK);
    const DWORD before = shared->GetFlags();

    IWOXVideoFrame* copy = CopyVideoFrameNew(shared, pool, __FILE__, __LINE__);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(shared->GetFlags(), before) << "the source's flags are never touched";
    // The copy takes over the hidden alpha but not the read-only mark, or it would be of no use as
    // a writeable frame.
    EXPECT_EQ(copy->GetFlags(), VFF_ALPHA_HIDDEN);
    EXPECT_EQ(copy->GetBits()[5], 77);
    // Alpha is shown again before it is read. The value 200 proves that it was copied although it
    // was hidden in the source.
    ASSERT_EQ(SetVideoFrameAlphaHidden(copy, false), S_OK);
    EXPECT_EQ(copy->GetAlphaBits()[3], 200);

    // Writeable frames are themselves, shared ones copies.
    IWOXVideoFrame* w = GetWriteableVideoFrame(copy, pool, __FILE__, __LINE__);
    EXPECT_EQ(w, copy);
    // The same frame came back, but with a reference of its own, so this release does not use up
    // the one behind `copy`.
    w->Release();
    IWOXVideoFrame* held = shared;
    // `held` gets its own reference, so that exchanging it for a copy does not cost the one behind
    // `shared`, which is used further down.
    held->AddRef();
    EXPECT_EQ(MakeVideoFrameWriteable(&held, pool), S_OK);
    EXPECT_NE(held, shared);
    EXPECT_EQ(held->GetFlags() & VFF_READONLY, 0u);
    held->Release();

    // A copy into a frame without alpha traces and still copies the image.
    modeltest::TraceLogCapture log;
    IWOXVideoFrame* plain = nullptr;
    ASSERT_EQ(pool->AllocVideoFrame(&plain, &format, 0, __FILE__, __LINE__), S_OK);
    // The missing alpha channel is only traced; the call still succeeds.
    EXPECT_EQ(CopyVideoFrame(plain, shared), S_OK);
    EXPECT_EQ(plain->GetBits()[5], 77);
    EXPECT_TRUE(log.Has("CopyVideoFrame ERROR: no dest alpha channel"));
    EXPECT_EQ(shared->GetFlags(), before);
    // Other sizes and missing frames fail.
    VideoFrameRequest other;
    InitVideoFrameRequest(&other, MEDIASUBTYPE_RGB24, SIZE{8, 8}, -1.0, 0);
    IWOXVideoFrame* small = nullptr;
    ASSERT_EQ(pool->AllocVideoFrame(&small, &other, 0, __FILE__, __LINE__), S_OK);
    // 8 x 8 against 16 x 8: a copy does not scale, so sizes have to match.
    EXPECT_EQ(CopyVideoFrame(small, shared), E_FAIL);
    EXPECT_EQ(CopyVideoFrame(nullptr, shared), E_INVALIDARG);
    EXPECT_EQ(DuplicateVideoFrame(nullptr, pool, __FILE__, __LINE__, -1.0), nullptr);
    EXPECT_EQ(GetWriteableVideoFrame(nullptr, pool, __FILE__, __LINE__), nullptr);
    IWOXVideoFrame* none = nullptr;
    // The pointer to the frame is valid here, but the frame it leads to is missing.
    EXPECT_EQ(EnsureVideoFrameWriteable(&none, 12, "caller.cpp", 9), E_FAIL);
    EXPECT_TRUE(IsRGB24Frame(plain));
    EXPECT_FALSE(IsRGB24Frame(nullptr));
    // Each frame still held is released once, and the pool they came from goes last.
    small->Release();
    plain->Release();
    copy->Release();
    shared->Release();
    pool->Release();
}

// Frames that carry their number as pixels (red + 256 green), fetched through the reader at 200
// positions per object; a Python model of the position rules and ffprobe's frame rate judge them.
TEST(Video3, PositionsThroughTheReaderMatchTheModel) {
    using namespace avifixtures;
    const std::string python = testsupport::SystemPython();
    if (!HaveFfmpeg() || python.empty())
        GTEST_SKIP() << "ffmpeg and python3 are needed";
    testsupport::ScopedTempDir dir;
    modeltest::TraceLogCapture log;
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterVideoFrameRequestServices();
    ProjektInfo arrangement{};
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement.pi_Periods = 48000;
    // A beat at this tempo is 48000 * 60 / 137, about 21021.9 samples, so the strobe cases also
    // test how a step that is not whole gets cut. The script is given the same 137 at the end.
    arrangement.pi_BPM = 137.0;
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement.pi_Node, &SampleBase->sb_PLProjektList.count,
                0);
    SetCurrentVIP(&arrangement);
    const std::string list = dir.file("fetched.txt");
    std::FILE* f = std::fopen(list.c_str(), "w");
    ASSERT_TRUE(f);
    // A fixed seed, so a position that fails can be fetched again.
    std::mt19937 rng(99);
    for (const char* rate : {"25", "30000/1001"}) {
        // The rate itself cannot serve as a name because 30000/1001 contains a slash; its first
        // character tells the two apart.
        const std::string path = dir.file(std::string("numbers") + (rate[0] == '2' ? "25" : "2997") + ".avi");
        // 34 seconds make 850 frames at 25 per second, more than one byte can count, hence the
        // second channel: frame 700 is red 188 and green 2. The clip covers 34 * 48000 = 1632000
        // samples, beyond the furthest range end used below, 1500000.
        ASSERT_TRUE(MakeAvi(path,
                            std::string("color=black:s=64x16:r=") + rate +
                                ":d=34,format=rgb24,geq=r='mod(N\\,256)':g='floor(N/256)':b=128",
                            "-c:v rawvideo -pix_fmt bgr24"));
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        ASSERT_NE(plugIn, nullptr);
        IWOXVideoStream* stream = nullptr;
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        // The stream interface obtained above carries its own reference, so the object lives on
        // until the stream is released.
        plugIn->Release();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        ProjektInfo source{};
        source.pi_Type = PI_TYPE_WAVE;
        source.pi_SampleFlags = SI_VIDEO;
        source.pi_Periods = 48000;
        // The source uses the stream opened above and takes no reference here, so the stream has
        // to stay alive while frames are fetched.
        source.pi_VideoReader = stream;
        std::snprintf(source.pi_DirName, sizeof source.pi_DirName, "%s", dir.str().c_str());
        // Folder and file name are stored apart; the + 1 skips the separator between them.
        std::snprintf(source.pi_FileName, sizeof source.pi_FileName, "%s",
                      path.substr(dir.str().size() + 1).c_str());
        {
            VideoStreamInfo info{};
            info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
            int64_t first = -1;
            ASSERT_EQ(stream->GetStreamInfo(&info), S_OK);
            ASSERT_EQ(stream->GetStreamTime(1, 2, &first), S_OK);
            // Checks the setup: the source has to count as video before any frame is asked of it.
            ASSERT_EQ(GetWaveProjektFlags(&source), SI_VIDEO);
            // The engine opens the reading session before it renders.
            ASSERT_TRUE(SUCCEEDED(stream->BeginFrameRead(2, 0, 0)));
        }
        struct Config {
            const char* name;
            int32_t startZeit, start, end;
            std::initializer_list<EffectParamId> effects;
            float factor;
            int32_t loopStart, loopEnd;
        } configs[] = {{"offset", 96000, 24000, 1400000, {}, 1.0f, 0, 0},
                       {"reverse", 0, 48000, 1500000, {FX_REVERSE}, 1.0f, 0, 0},
                       {"double", 0, 0, 700000, {FX_SPEED_DOUBLE}, 1.0f, 0, 0},
                       {"half", 10000, 0, 1500000, {FX_SPEED_HALF}, 1.0f, 0, 0},
                       {"strobe", 0, 0, 1500000, {FX_STROP_TWO, FX_STROP_HALF}, 1.0f, 0, 0},
                       {"loop", 0, 0, 1500000, {}, 1.0f, 100000, 400000},
                       {"stretch", 0, 0, 700000, {}, 2.0f, 0, 0}};
        for (const Config& c : configs) {
            SampleInfo sample{};
            sample.si_Flags = SI_VIDEO;
            PlayListEntry o{};
            o.ple_Sample = &sample;
            o.ple_PI = &source;
            o.ple_OrigSize[0] = 64, o.ple_OrigSize[1] = 16;
            o.ple_StartZeit = c.startZeit;
            o.ple_StartSample = c.start, o.ple_EndSample = c.end;
            // The original range is the trimmed one times the factor: in the stretch case 700000 *
            // 2 = 1400000, still inside the clip.
            o.ple_OrigStartSample = int32_t(c.start * c.factor),
            o.ple_OrigEndSample = int32_t(c.end * c.factor);
            o.ple_TimeFactor = c.factor;
            if (c.loopEnd) {
                o.ple_Flags |= PLE_LOOP_SET_UP;
                o.ple_OrigLoopStart = o.ple_LoopStart = c.loopStart;
                o.ple_OrigLoopEnd = o.ple_LoopEnd = c.loopEnd;
            }
            // Has to come before the effects are switched on, as it sets the object's effects to
            // their defaults.
            SetNewObjectEffectDefaults(&o);
            for (EffectParamId id : c.effects)
                SFXSetActive(&o, id);
            // Reaches 20000 samples past both ends of the object, so that clamping is tested too:
            // the offset case draws from 76000 to 1492000.
            std::uniform_int_distribution<int32_t> at(c.startZeit - 20000,
                                                      c.startZeit + (c.end - c.start) + 20000);
            for (int n = 0; n < 200; ++n) {
                const int32_t pos = at(rng);
                // The same three steps for each position: timeline position to source position,
                // source position to milliseconds, milliseconds to a frame.
                const int32_t local = CalcLocalPosition(&o, pos, CALC_LOCAL_LOOPING);
                const int64_t ms = SamplesToMilliSecondsForGetVideoFrame(&o, local);
                VideoFrameRequest request;
                // Set up anew for each fetch, because fetching can change the request, as the YUY2
                // case below shows.
                InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{64, 16}, -1.0, 0);
                IWOXVideoFrame* frame = GetVideoFrameFromPhysicalPI(&source, ms, pos, &request, 0, &o);
                // Stays -1 when no frame or no pixels come back, so the script gets a line for
                // that position as well.
                long number = -1;
                if (frame) {
                    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
                    const BYTE* first = frame->GetBits(); // a bottom-up row: every row holds the number
                    // Pixels are stored blue, green, red, so byte 2 is the low part of the number
                    // and byte 1 the high part.
                    if (h && first)
                        number = long(first[2]) + 256L * first[1];
                    frame->Release();
                }
                // The order of the columns is an agreement with local_position_check.py; a change
                // here needs the same change there.
                std::fprintf(f, "%s %s %ld %ld %ld %.3f %ld %ld %d %d %d %d %d %ld %ld %ld\n", rate, c.name,
                             long(c.startZeit), long(c.start), long(c.end), double(c.factor),
                             long(c.loopStart), long(c.loopEnd), On(c.effects, FX_REVERSE),
                             On(c.effects, FX_SPEED_DOUBLE), On(c.effects, FX_SPEED_HALF),
                             On(c.effects, FX_STROP_TWO), On(c.effects, FX_STROP_HALF), long(pos),
                             long(local), number);
            }
        }
        // A YUY2 request: either delivered as asked (counted once as a direct YUV use) or as RGB24,
        // which succeeds and leaves the request reset to RGB24.
        static int counted = 0;
        // The initialiser above runs only once, so the second frame rate needs this reset.
        counted = 0;
        SetUsageCountHook([](const char* name, const char* category) {
            if (std::string(name) == "UseDirectYUV" && std::string(category) == "SESSION")
                ++counted;
        });
        VideoFrameRequest yuv;
        InitVideoFrameRequest(&yuv, MEDIASUBTYPE_YUY2, SIZE{64, 16}, -1.0, 0);
        IWOXVideoFrame* got = nullptr;
        int64_t at = 500;
        const HRESULT hr = GetPIVideoFrame(&source, &at, &got, &yuv, 0, 0, __FILE__, __LINE__);
        ASSERT_NE(got, nullptr);
        const DWORD compression = got->GetBitmapInfo()->biCompression;
        // Which way it goes depends on the decoder, so both are accepted, but the counter and the
        // request's subtype must agree with the frame delivered.
        if (compression == MakeFourCC('Y', 'U', 'Y', '2')) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(counted, 1);
            EXPECT_TRUE(IsEqualGUID(yuv.subtype, MEDIASUBTYPE_YUY2));
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(counted, 0);
            EXPECT_TRUE(IsEqualGUID(yuv.subtype, MEDIASUBTYPE_RGB24));
        }
        got->Release();
        // Removed at once, so that later fetches do not count.
        SetUsageCountHook(nullptr);
        // No source, no frame pointer, no reader.
        EXPECT_EQ(GetPIVideoFrame(nullptr, &at, &got, &yuv, 0, 0, __FILE__, __LINE__), E_POINTER);
        ProjektInfo readerless{};
        // This record has neither a reader nor a file name, and the error differs from the one for
        // a missing source.
        EXPECT_EQ(GetPIVideoFrame(&readerless, &at, &got, &yuv, 0, 0, __FILE__, __LINE__), E_INVALIDARG);
        // Before the stream's start nothing is fetched.
        EXPECT_EQ(GetVideoFrameFromPhysicalPI(&source, -5, 0, &yuv, 0, nullptr), nullptr);
        // Closes the reading session opened by BeginFrameRead before the stream is given up.
        stream->EndFrameRead();
        stream->Release();
        // A missing file gives no frame.
        std::snprintf(source.pi_FileName, sizeof source.pi_FileName, "%s", "gone.avi");
        EXPECT_EQ(GetVideoFrameFromPhysicalPI(&source, 500, 0, &yuv, 0, nullptr), nullptr);
    }
    // Closed before the script starts, or the last lines could still sit in the buffer and be
    // missing from what it reads.
    std::fclose(f);
    SetCurrentVIP(nullptr);
    // Unlinked before the sample base goes, because the arrangement is a local of this test.
    ListRemove(&arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    FreeSampleBase();
    std::string out;
    const int rc = testsupport::RunCommand(
        python + " " MOVANTO_SOURCE_DIR "/tests/movanto/video/local_position_check.py " + list + " 137",
        &out);
    // On failure the script's own output is shown, along with the first 2000 characters of the
    // trace.
    EXPECT_EQ(rc, 0) << out << log.Text().substr(0, 2000);
}
