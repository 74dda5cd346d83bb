// The entries' half of GPU mixing against a recording mixer: what DecideGPU hands over, the
// records and their order, the halving of too large input, the field choice, the record size
// both sides check, and the CPU mix when the mixer refuses the frame.
#include "video/GPUVideoMixer.h"
#include "video/Video3Entry.h"

#include "../model/TraceLogCapture.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/SampleInfo.h"
#include "video/Video4.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// 64 pixels of 3 bytes make rows of 192 bytes, already a multiple of 4, so a picture can be walked
// as one run of bytes.
const int kW = 64, kH = 48;

// One flat record for all kinds of mixer call, so that their order can be checked in a single
// list. What kind, id and value mean depends on op.
struct Call {
    Call(std::string o, const GUID& g, uint32_t k = 0, uint32_t i = 0, int32_t v = 0, uint32_t rs = 0,
         uint32_t ds = 0)
        : op(std::move(o)), object(g), kind(k), id(i), value(v), recordSize(rs), dataSize(ds) {}
    std::string op;
    GUID object;
    uint32_t kind = 0, id = 0; // SetValue kind and effect id, or the block's kind and parameter id
    int32_t value = 0;         // SetValue's value, or the block's sub-id
    uint32_t recordSize = 0, dataSize = 0;
    std::vector<uint8_t> data;
};

// Logs the calls, answers capability queries from its public fields, and can be told to refuse
// frames or to answer with records of another size. Tests create it on the stack before the Scene,
// so that it outlives the engine holding it.
class RecordingMixer final : public IGPUVideoMixer {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IGPUVideoMixer) || IsEqualGUID(riid, IID_IUnknown)) {
            *object = static_cast<IGPUVideoMixer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts and never deletes, because the object lives on the stack; refs starts at 1 for the
    // test itself.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP BeginObject(REFGUID o, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        calls.push_back(Call{"BeginObject", o});
        return S_OK;
    }
    STDMETHODIMP EndObject(REFGUID o, DWORD) override {
        calls.push_back(Call{"EndObject", o});
        return S_OK;
    }
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }
    STDMETHODIMP SetValue(REFGUID o, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD kind,
                          DWORD id, LONG value) override {
        calls.push_back(Call{"SetValue", o, kind, id, value});
        return S_OK;
    }
    STDMETHODIMP Property(REFGUID o, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD operation,
                          DWORD, GPUMixParam* p) override {
        // Built before the size check but pushed after it, so a refused record leaves no trace in
        // calls.
        Call c(operation == GPU_PROPERTY_GET ? "Get" : "Set", o, p->dataKind, p->paramId, int32_t(p->subId),
               p->recordSize, p->dataSize);
        if (p->recordSize != sizeof(GPUMixParam))
            return E_INVALIDARG;
        // A get is answered when the parameter id and the data size both match. Otherwise it still
        // succeeds and is logged, with the caller's buffer untouched.
        if (operation == GPU_PROPERTY_GET && p->paramId == GPU_PARAM_EFFECT_CAPS &&
            p->dataSize == sizeof(CEffFlags))
            std::memcpy(p->data, &caps, sizeof caps);
        else if (operation == GPU_PROPERTY_GET && p->paramId == GPU_PARAM_MAX_INPUT && p->dataSize == 8)
            std::memcpy(p->data, maxInput, 8);
        else if (operation == GPU_PROPERTY_SET)
            c.data.assign(static_cast<uint8_t*>(p->data), static_cast<uint8_t*>(p->data) + p->dataSize);
        calls.push_back(c);
        // Changed after the data was copied and with S_OK still returned, so the caller notices
        // the other layout only by checking recordSize again.
        if (shrinkRecords)
            p->recordSize = 24;
        return S_OK;
    }
    STDMETHODIMP SetFrame(REFGUID o, DWORD, DWORD, DWORD, DWORD, DWORD, IWOXVideoFrame* frame) override {
        // Logged before the answer is decided, so a refused or null frame still shows in the order
        // of calls.
        calls.push_back(Call{"SetFrame", o});
        return frame && !refuseFrames ? S_OK : E_FAIL;
    }
    // Joins the op with the number that tells calls apart: the kind for SetValue, the parameter id
    // for Set. A SetValue of kind 2 reads "SetValue2"; a get stays bare.
    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const Call& c : calls)
            ops.push_back(c.op == "SetValue" ? "SetValue" + std::to_string(c.kind)
                                             : (c.op == "Set" ? "Set" + std::to_string(c.id) : c.op));
        return ops;
    }

    ULONG refs = 1;
    std::vector<Call> calls;
    CEffFlags caps;
    int32_t maxInput[2] = {2048, 2048};
    bool refuseFrames = false;
    bool shrinkRecords = false;
};

// Holds an arrangement, a track, the objects and an engine bound to the given mixer, which may be
// null. What Entry returns points into the scene, so it has to be destroyed before the scene is.
struct Scene {
    explicit Scene(RecordingMixer* mixer) {
        RegisterVideoFrameRequestServices();
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Periods = 48000;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, -1.0, 0);
        // EXPECT and not ASSERT: a fatal assertion returns from the function with a value
        // expression that a constructor does not allow.
        EXPECT_EQ(GetGlobalVideoAllocator(&allocator), S_OK);
        engine = CreateVideoEngine(&arrangement, 1000, &request, 0, allocator, mixer);
    }
    ~Scene() {
        // The engine was created with the allocator and goes first, then the allocator. The curves
        // go last, when this scene has no engine left to read them.
        if (engine)
            engine->NonDelegatingRelease();
        if (allocator)
            allocator->Release();
        // The objects are the scene's own records: their curves go with them.
        for (PlayListEntry& o : objects)
            FreeAllObjectCurves(&o);
    }
    PlayListEntry* Object(uint32_t kind = SI_VIDEO) {
        // Entries and the links below keep addresses, so a new object must not move the earlier
        // ones. A deque's emplace_back leaves references to its elements valid; a vector's may
        // not.
        SampleInfo& m = media.emplace_back();
        m.si_Flags = kind;
        ProjektInfo& s = sources.emplace_back();
        s.pi_Periods = 48000;
        // Source size and original size equal the output size, so the quadrangle a test reads back
        // has the frame's own corners.
        s.pi_Res[0] = kW;
        s.pi_Res[1] = kH;
        PlayListEntry& o = objects.emplace_back();
        o.ple_Sample = &m;
        o.ple_PI = &s;
        o.ple_EndZeit = o.ple_TempEndZeit = 48000;
        o.ple_EndSample = o.ple_OrigEndSample = 48000;
        o.ple_Volume = PLE_DEFAULT_VOLUME;
        o.ple_OrigSize[0] = kW;
        o.ple_OrigSize[1] = kH;
        o.ple_PictureFlags = GRAPHIC_SOLID;
        SetNewObjectEffectDefaults(&o);
        return &o;
    }
    std::unique_ptr<CVideoListEntry> Entry(PlayListEntry* o, int32_t mixIndex = 0) {
        auto e = std::make_unique<CVideoListEntry>(o, &track, engine, 0);
        e->Prepare(mixIndex);
        return e;
    }
    // The caller owns the returned frame and releases it, unless it hands it on to an entry.
    IWOXVideoFrame* Frame(SIZE size = SIZE{kW, kH}) {
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, size, -1.0, 0);
        return CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    }
    ProjektInfo arrangement{};
    SampleInfo track{};
    std::deque<SampleInfo> media;
    std::deque<ProjektInfo> sources;
    std::deque<PlayListEntry> objects;
    VideoFrameRequest request{};
    IWOXVideoAllocator* allocator = nullptr;
    CVideoEngine* engine = nullptr;
};

TEST(GPUMixing, TheEngineTakesTheMixerOfItsOutputDevice) {
    RecordingMixer mixer;
    {
        Scene s(&mixer);
        ASSERT_NE(s.engine, nullptr);
        EXPECT_EQ(s.engine->GPUMixer(), &mixer);
        // One reference belongs to the test and one to the engine. The inner scope ends the scene,
        // after which the count must be back at 1.
        EXPECT_EQ(mixer.refs, 2u);
    }
    EXPECT_EQ(mixer.refs, 1u);
    // Without a mixer DecideGPU leaves no work to the GPU, and the sending methods report failure.
    Scene none(nullptr);
    auto e = none.Entry(none.Object());
    e->DecideGPU();
    EXPECT_EQ(e->m_dwGPUFlags, 0u);
    EXPECT_EQ(e->BeginGPUObject(), E_FAIL);
    EXPECT_EQ(e->SendOpacityToGPU(), E_FAIL);
}

TEST(GPUMixing, DecideGPUHandsOverWhatEachKindAllows) {
    RecordingMixer mixer;
    Scene s(&mixer);
    // The expected words share 0x15: mixing 0x1, opacity 0x4 and effects 0x10. A picture adds the
    // resize 0x20 and gives 0x35; a video adds 0x40 and 0x80 on top and gives 0xF5.
    struct Case {
        uint32_t kind;
        uint32_t flags;
    } cases[] = {
        {SI_VIDEO, 0xF5u},   // everything, field handling included
        {SI_PICTURE, 0x35u}, // never the GPU's field flags 0x40 and 0x80
        {SI_TITLE, 0x15u},   // never the resize 0x20
    };
    for (const Case& c : cases) {
        auto e = s.Entry(s.Object(c.kind));
        e->DecideGPU();
        EXPECT_EQ(e->m_dwGPUFlags, c.flags) << std::hex << c.kind;
    }
    // The effect set is asked of the mixer with the zero GUID and a record of its true size.
    bool asked = false;
    for (const Call& c : mixer.calls)
        if (c.op == "Get" && c.id == GPU_PARAM_EFFECT_CAPS) {
            asked = true;
            EXPECT_TRUE(IsEqualGUID(c.object, GUID_NULL));
            EXPECT_EQ(c.recordSize, sizeof(GPUMixParam));
            EXPECT_EQ(c.dataSize, 16u);
            EXPECT_EQ(c.kind, GPU_KIND_BLOCK);
        }
    EXPECT_TRUE(asked);
    // A colour effect the mixer cannot render keeps the effects on the CPU.
    PlayListEntry* toned = s.Object();
    // The mixer's caps are still empty, so an active saturation costs the entry its 0x10. After
    // the OrWith below the same entry gets the bit, because the next DecideGPU works the flags out
    // anew.
    SFXSetActive(toned, RFX_SATURATION);
    auto e = s.Entry(toned);
    e->DecideGPU();
    EXPECT_FALSE(e->m_dwGPUFlags & 0x10u);
    mixer.caps.OrWith(CEffFlags::FromFlagNumber(RFX_SATURATION));
    e->DecideGPU();
    EXPECT_TRUE(e->m_dwGPUFlags & 0x10u);
    // The table effects go to a mixer that renders them: their tables are sent.
    PlayListEntry* bright = s.Object();
    SFXSetActive(bright, RFX_BRIGHTNESS);
    auto b = s.Entry(bright);
    // Saturation is in the caps by now but brightness is not: having some other effect does not
    // help an entry whose own effect is missing.
    b->DecideGPU();
    EXPECT_FALSE(b->m_dwGPUFlags & 0x10u);
    mixer.caps.OrWith(CEffFlags::FromFlagNumber(RFX_BRIGHTNESS));
    b->DecideGPU();
    EXPECT_TRUE(b->m_dwGPUFlags & 0x10u);
}

// The engine hands the topmost run to the GPU: it asks the entries from the last one back and
// stops at the first that the mixer cannot take; without a mixer no entry is asked.
TEST(GPUMixing, TheEngineAsksFromTheTopAndStopsAtTheFirstEntryTheGpuCannotMix) {
    // Marks an entry that was not asked, as opposed to one refused with 0. Its lowest bit is set,
    // so it has to be compared before masking with 0x1, or it would pass for accepted.
    constexpr uint32_t kUnasked = 0xDEADu;
    struct Case {
        const char* what;
        bool mixer;
        std::vector<int32_t> mixTypes; // bottom first
        std::vector<uint32_t> gpu;     // the entries' GPU flags after the walk (& 0x1, or unasked)
    } cases[] = {
        {"all mixable", true, {1, 3, 1}, {1, 1, 1}},
        {"a key mode in the middle", true, {1, 4, 1}, {kUnasked, 0, 1}},
        {"the top one refused", true, {1, 1, 6}, {kUnasked, kUnasked, 0}},
        {"the bottom one refused", true, {5, 1, 1}, {0, 1, 1}},
        {"no mixer", false, {1, 1, 1}, {kUnasked, kUnasked, kUnasked}},
    };
    // In the second case the walk accepts the top entry (type 1), refuses the middle one (type 4)
    // and stops. The bottom entry keeps the marker although its type 1 could be mixed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMixer mixer;
        Scene s(c.mixer ? &mixer : nullptr);
        std::vector<CVideoListEntry*> entries;
        for (size_t i = 0; i < c.mixTypes.size(); ++i) {
            CVideoListEntry* e = s.engine->AddRenderEntry(s.Object(), &s.track, 0);
            ASSERT_NE(e, nullptr);
            e->Prepare(int32_t(i));
            // Set by hand after Prepare, so that the type comes from the table and not from the
            // object.
            e->m_lMixType = c.mixTypes[i];
            e->m_dwGPUFlags = kUnasked;
            entries.push_back(e);
        }
        s.engine->DecideGPU();
        std::vector<uint32_t> gpu;
        for (const CVideoListEntry* e : entries)
            gpu.push_back(e->m_dwGPUFlags == kUnasked ? kUnasked : (e->m_dwGPUFlags & 0x1u));
        EXPECT_EQ(gpu, c.gpu);
        EXPECT_TRUE(c.mixer || mixer.calls.empty());
        // The engine keeps the entries made by AddRenderEntry, so they are cleared through it; the
        // pointers in entries are not used after this.
        s.engine->ClearList();
    }
    // A render of the arrangement asks its entries too.
    RecordingMixer mixer;
    Scene s(&mixer);
    // BuildRenderList finds objects through the lists, so the track is linked into the arrangement
    // and the object into the track. AddRenderEntry above got both directly and needed no links.
    CountedListInit(&s.track.si_PlayListEntryList);
    ListAddTail(&s.arrangement.pi_SampleInfoList.list, &s.track.si_Node, &s.arrangement.pi_SampleInfoList.count, 0);
    PlayListEntry* o = s.Object();
    ListAddTail(&s.track.si_PlayListEntryList.list, &o->ple_Node, &s.track.si_PlayListEntryList.count, 0);
    s.engine->BuildRenderList();
    ASSERT_EQ(s.engine->Count(), 1);
    IWOXVideoFrame* frame = s.engine->Render();
    ASSERT_NE(frame, nullptr);
    frame->Release();
    // DecideGPU queries the effect caps, so such a query in the log is the sign that the render
    // asked its entry.
    const auto asked = [&] {
        for (const Call& c : mixer.calls)
            if (c.op == "Get" && c.id == GPU_PARAM_EFFECT_CAPS)
                return true;
        return false;
    };
    EXPECT_TRUE(asked());
}

TEST(GPUMixing, MixTypes) {
    RecordingMixer mixer;
    Scene s(&mixer);
    auto e = s.Entry(s.Object());
    // Type 2 passes without key flags and fails with 0x1000, while type 3 passes with that same
    // bit. Types 4 to 6 fail even with no flags set.
    struct Case {
        int32_t mixType;
        uint32_t keys;
        bool supported;
    } cases[] = {{1, 0, true},  {2, 0, true},  {2, 0x1000u, false}, {3, 0x1000u, true},
                 {4, 0, false}, {5, 0, false}, {6, 0, false}};
    for (const Case& c : cases) {
        e->m_lMixType = c.mixType;
        // Replaces the whole word, including the GRAPHIC_SOLID that Object set, so the bits in the
        // table are the only ones present.
        e->m_pPLE->ple_PictureFlags = c.keys;
        EXPECT_EQ(e->IsGPUMixTypeSupported(), c.supported) << c.mixType << " " << c.keys;
    }
}

TEST(GPUMixing, TooLargeInputIsHalvedWithAWarning) {
    RecordingMixer mixer;
    Scene s(&mixer);
    auto e = s.Entry(s.Object());
    // The limit is 2048 per side, and both sides are halved together until they fit: 8200 goes to
    // 4100, 2050 and then 1025. One column too many turns 2049 × 100 into 1024 × 50, rounded down.
    // A result of 0 × 0 means that no halving is needed.
    struct Case {
        SIZE in;
        SIZE out;
    } cases[] = {{{4000, 3000}, {2000, 1500}},
                 {{1920, 1080}, {0, 0}},
                 {{2049, 100}, {1024, 50}},
                 {{8200, 8200}, {1025, 1025}}};
    e->m_dwGPUFlags = 0x35u;
    for (const Case& c : cases) {
        const SIZE fit = e->FitGPUInputSize(c.in);
        EXPECT_EQ(fit.cx, c.out.cx) << c.in.cx;
        EXPECT_EQ(fit.cy, c.out.cy) << c.in.cx;
    }
    // 0x15 lacks the resize bit 0x20, so no smaller size is proposed even though 4000 exceeds the
    // limit.
    e->m_dwGPUFlags = 0x15u;
    EXPECT_EQ(e->FitGPUInputSize(SIZE{4000, 3000}).cx, 0);

    // The resize step sends a halved copy's rectangle and the quadrangle, and traces the warning.
    e->m_dwGPUFlags = 0x35u;
    // With a limit of 40 the 64 × 48 frame needs one halving, to 32 × 24.
    mixer.maxInput[0] = mixer.maxInput[1] = 40;
    IWOXVideoFrame* frame = s.Frame();
    modeltest::TraceLogCapture trace;
    // The frame goes in by address because the step puts the halved copy in its place. The size
    // check and the release below act on that copy.
    EXPECT_EQ(e->ResizePosRotateGPU(&frame), 1);
    EXPECT_TRUE(trace.Has("ResizePosRotateGPU WARNING: input video frame res too large"));
    SIZE size{};
    frame->GetDimensions(&size);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 24);
    frame->Release();
    // These point into mixer.calls, so no call may be logged while they are in use: a push_back
    // can move the vector's elements.
    const Call* rect = nullptr;
    const Call* quad = nullptr;
    for (const Call& c : mixer.calls) {
        if (c.op == "Set" && c.id == GPU_PARAM_SOURCE_RECT)
            rect = &c;
        if (c.op == "Set" && c.id == GPU_PARAM_QUAD)
            quad = &c;
    }
    ASSERT_TRUE(rect && quad);
    EXPECT_EQ(rect->kind, GPU_KIND_RECT);
    ASSERT_EQ(rect->data.size(), 16u);
    int32_t r[4];
    std::memcpy(r, rect->data.data(), 16);
    // The source rectangle is measured in the halved copy, 32 wide, while the quadrangle below
    // keeps the full 64 × 48 output. The smaller input therefore still fills the frame.
    EXPECT_EQ(r[2] - r[0], 32);
    EXPECT_EQ(quad->kind, GPU_KIND_BLOCK);
    ASSERT_EQ(quad->data.size(), 64u);
    // Eight doubles, x and y of the corners in turn: index 2 is the second corner's x and index 5
    // the third corner's y.
    double q[8];
    std::memcpy(q, quad->data.data(), 64);
    EXPECT_DOUBLE_EQ(q[0], 0.0); // top-left
    EXPECT_DOUBLE_EQ(q[2], kW);  // top-right
    EXPECT_DOUBLE_EQ(q[5], kH);  // bottom-right
    EXPECT_TRUE(IsEqualGUID(rect->object, GPU_MIX_OBJECT_GUID));
}

// The mixer sees the same calls in both rounds. A refusal comes at SetFrame, after the values were
// sent, and EndObject still closes the object. The entry then clears its GPU flags and mixes the
// layer itself.
TEST(GPUMixing, OneEntryInOrderAndTheCpuWhenTheFrameIsRefused) {
    for (bool refuse : {false, true}) {
        RecordingMixer mixer;
        mixer.refuseFrames = refuse;
        Scene s(&mixer);
        auto e = s.Entry(s.Object(), 1);
        e->DecideGPU();
        ASSERT_TRUE(e->m_dwGPUFlags & 0x1u);
        e->m_dwGPUFlags = 0x5u; // the GPU only mixes and applies the opacity: the frame is done
        // The entry holds this frame from here on; the test itself releases just the destination.
        e->m_pFrame = s.Frame();
        FillVideoFrame(e->m_pFrame, RGB(0, 255, 0));
        IWOXVideoFrame* destination = s.Frame();
        // Drops the queries DecideGPU made, so that BeginObject can be the first call in the log.
        mixer.calls.clear();
        const HRESULT hr = e->Mix(&destination);
        const std::vector<std::string> ops = mixer.Ops();
        // Guards the end() - 4 below, which is undefined on a shorter vector.
        ASSERT_GE(ops.size(), 4u);
        EXPECT_EQ(ops.front(), "BeginObject");
        EXPECT_TRUE(IsEqualGUID(mixer.calls.front().object, e->m_guidGPU));
        const std::vector<std::string> tail(ops.end() - 4, ops.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"SetValue2", "SetValue1", "SetFrame", "EndObject"}));
        EXPECT_TRUE(IsEqualGUID(mixer.calls.back().object, e->m_guidGPU));
        if (!refuse) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(e->m_dwGPUFlags & 0x1u, 0x1u);
        } else {
            // Mixed on the CPU: the destination shows the green layer.
            EXPECT_TRUE(SUCCEEDED(hr));
            EXPECT_EQ(e->m_dwGPUFlags, 0u);
            // RGB24 stores blue, green, red, so p[1] is the green of the first pixel and p[2] its
            // red. The destination was requested black, so the 255 has to come from the layer.
            const BYTE* p = destination->GetBits();
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 0);
        }
        // Mix got the pointer by address, so the release goes to the frame it holds now.
        destination->Release();
    }
}

TEST(GPUMixing, RecordsOfAnotherSizeAreRefusedOnBothSides) {
    RecordingMixer mixer;
    mixer.caps.OrWith(CEffFlags::FromFlagNumber(RFX_SATURATION));
    EXPECT_TRUE(QueryGPUEffectCaps(&mixer).IsSet(RFX_SATURATION));
    // The mixer still copies out caps with saturation set, yet the whole answer is dropped because
    // recordSize came back as 24.
    mixer.shrinkRecords = true; // a mixer of 32-bit records
    EXPECT_FALSE(QueryGPUEffectCaps(&mixer).Any());
    EXPECT_FALSE(QueryGPUEffectCaps(nullptr).Any());
    // The data pointer can be null here because the mixer compares recordSize before it touches
    // the data.
    GPUMixParam param = MakeGPUMixParam(16, GPU_KIND_BLOCK, GPU_PARAM_EFFECT_CAPS, 0, nullptr);
    param.recordSize = 24;
    RecordingMixer strict;
    EXPECT_EQ(strict.Property(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, GPU_PROPERTY_GET, 0, &param), E_INVALIDARG);
    // The record holds a pointer, so its size follows the build: this expects 8-byte pointers.
    // That is how the size alone tells the two layouts apart.
    EXPECT_EQ(sizeof(GPUMixParam), 32u);
}

TEST(GPUMixing, FieldChoiceFlipsAtTheMiddleOfTheFrame) {
    // At 25 frames a second a frame lasts 40 ms. Times 0 to 19 lie in the first half and give 1,
    // 20 to 39 give 0, and 40 starts the next frame with 1 again. The order flag swaps the
    // answers, so 20 then gives 1.
    struct Case {
        double rate;
        int64_t t;
        bool order;
        int choice;
    } cases[] = {
        {25.0, 0, false, 1},
        {25.0, 19, false, 1},
        {25.0, 20, false, 0}, // exactly on the half-frame
                              // boundary
        {25.0, 39, false, 0},
        {25.0, 40, false, 1},
        {25.0, 20, true, 1},
        {25.0, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GPUFieldChoice(c.rate, c.t, c.order), c.choice) << c.rate << " " << c.t << " " << c.order;
}

// A frame of every byte value in every channel (64 × 48: no row padding).
std::vector<BYTE> Ramp() {
    std::vector<BYTE> bytes(size_t(kW) * 3 * kH);
    // 7 is odd, so stepping by it passes through all 256 values before repeating, and i / 192
    // shifts the pattern by one per row. Byte 1 is 7; byte 192, the start of the second row, is
    // 1345 & 0xFF = 65.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE((i * 7 + i / 192) & 0xFF);
    return bytes;
}

// Describes Ramp's buffer to the CPU effects, which get no other size. It must therefore match the
// 64 × 48 × 3 = 9216 bytes there.
BITMAPINFOHEADER Header24() {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kW;
    h.biHeight = kH;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

// Applies a sent block as the mixer would: three channel tables (blue, green, red) or one table
// for every byte.
void ApplySent(const Call& c, std::vector<BYTE>* bytes) {
    // 768 bytes are three tables of 256. Byte 4 is a green one (4 % 3 = 1) and looks up entry 256
    // plus its value. Taking the channel from i % 3 works because the rows have no padding.
    for (size_t i = 0; i < bytes->size(); ++i) {
        BYTE& b = (*bytes)[i];
        b = c.data.size() == 768 ? c.data[(i % 3) * 256 + b] : c.data[b];
    }
}

TEST(GPUMixing, EffectTablesAreThoseOfTheCpuStepsInTheirOrder) {
    RecordingMixer mixer;
    Scene s(&mixer);
    // Colour correction and white balance send one table per channel, 768 bytes, and the others a
    // single table of 256. Two rows put the value on a curve, so both sources of a value are
    // covered.
    struct Case {
        EffectParamId id;
        int32_t value;
        int32_t extra; // the angle of the colour correction, the gamma type
        bool curve;    // the value on a curve instead of switched on
        int32_t subId;
        uint32_t bytes;
    } cases[] = {
        {RFX_CLRCORR_LEVEL, 12000, 9000, false, 79, 768}, {RFX_CLRCORR_LEVEL, -7000, 0, true, 79, 768},
        {FX_COLOR_COMPRESSION, 1, 0, false, 85, 256},     {FX_WHITE_BALANCE, 0x00A0C0E0, 0, false, 95, 768},
        {FX_BRIGHT_GAMMA, 8000, 0x00, false, 76, 256},    {FX_BRIGHT_GAMMA, 8000, 0x10, false, 76, 256},
        {FX_BRIGHT_GAMMA, -8000, 0x20, false, 76, 256},   {FX_BRIGHT_GAMMA, 8000, 0x30, false, 76, 256},
        {RFX_BRIGHTNESS, -9000, 0, false, 12, 256},       {RFX_BRIGHTNESS, 7000, 0, true, 12, 256},
        {RFX_CONTRAST, 10000, 0, false, 15, 256},
    };
    for (const Case& c : cases) {
        PlayListEntry* o = s.Object();
        if (c.curve) {
            // Equal values at both ends make the curve constant, so the result does not hinge on
            // the position it is read at.
            ASSERT_TRUE(SetRubberPoint(o, c.id, 0, c.value));
            ASSERT_TRUE(SetRubberPoint(o, c.id, 48000, c.value));
            SetRubberCurveActive(o, c.id);
        } else {
            SFXSetValue(o, c.id, c.value, 0);
            SFXSetActive(o, c.id);
        }
        if (c.id == RFX_CLRCORR_LEVEL && !c.curve)
            SFXSetValue(o, RFX_CLRCORR_ANGLE, c.extra, 0);
        if (c.id == FX_BRIGHT_GAMMA)
            SFXSetValue(o, FX_GAMMA_TYPE, c.extra, 0);
        auto e = s.Entry(o);
        IWOXVideoFrame* frame = s.Frame();
        // Kept to show that DoEffectsGPU leaves the pointer alone, unlike the resize step with a
        // too large input.
        IWOXVideoFrame* const sent = frame;
        mixer.calls.clear();
        EXPECT_EQ(e->DoEffectsGPU(&frame), 1);
        EXPECT_EQ(frame, sent); // the frame is not touched
        frame->Release();
        // A single call also means that the effects not switched on sent nothing.
        ASSERT_EQ(mixer.calls.size(), 1u) << c.id << " " << c.extra;
        const Call& call = mixer.calls[0];
        EXPECT_EQ(call.op, "Set");
        EXPECT_TRUE(IsEqualGUID(call.object, GPU_MIX_OBJECT_GUID));
        EXPECT_EQ(call.kind, GPU_KIND_BLOCK);
        EXPECT_EQ(call.id, GPU_PARAM_TABLES);
        EXPECT_EQ(call.value, c.subId);
        EXPECT_EQ(call.recordSize, sizeof(GPUMixParam));
        ASSERT_EQ(call.data.size(), c.bytes);
        ASSERT_EQ(call.dataSize, c.bytes);
        // The mixer's picture equals the CPU's.
        std::vector<BYTE> cpu = Ramp(), gpu = Ramp();
        const BITMAPINFOHEADER h = Header24();
        // The CPU steps get the entry's own position, so both sides are compared at the same point
        // of the object.
        const int32_t at = e->GetEnginePosition();
        // Both CPU steps run in every case, so the table need not say which of them handles the
        // effect.
        DoColorCorrectionFX(&h, cpu.data(), o, &s.track, at, CEffFlags(), 8, 0);
        DoToneFX(&h, cpu.data(), o, &s.track, at, CEffFlags(), 8, 0);
        ApplySent(call, &gpu);
        EXPECT_EQ(gpu, cpu) << c.id << " " << c.extra;
        // Without this, a table that changes nothing would pass together with a CPU step that did
        // nothing.
        EXPECT_NE(gpu, Ramp()) << c.id << " " << c.extra;
    }

    // Everything at once: the tables in their order, then the saturation and the border colour.
    PlayListEntry* o = s.Object();
    // The six table effects are switched on in the reverse of the order expected below, so a match
    // shows that the order does not come from the activation.
    for (EffectParamId id : {RFX_CONTRAST, RFX_BRIGHTNESS, FX_BRIGHT_GAMMA, FX_WHITE_BALANCE,
                             FX_COLOR_COMPRESSION, RFX_CLRCORR_LEVEL, RFX_SATURATION, FX_COLOR_BORDER}) {
        SFXSetValue(o, id, 5000, 0);
        SFXSetActive(o, id);
    }
    auto e = s.Entry(o);
    // DecideGPU is not run in this test, so the saturation bit is put into the entry's flags by
    // hand.
    e->m_EffFlags.OrWith(CEffFlags::FromFlagNumber(RFX_SATURATION));
    mixer.calls.clear();
    IWOXVideoFrame* frame = s.Frame();
    e->DoEffectsGPU(&frame);
    frame->Release();
    std::vector<int32_t> order;
    // Tables are noted by sub-id and other calls by negated id, so the two sorts of number cannot
    // be confused in one list.
    for (const Call& c : mixer.calls)
        order.push_back(c.op == "Set" && c.id == GPU_PARAM_TABLES ? c.value : -int32_t(c.id));
    EXPECT_EQ(order, (std::vector<int32_t>{79, 85, 95, 76, 12, 15, -RFX_SATURATION,
                                           -int32_t(GPU_PARAM_BORDER_COLOUR)}));
    ASSERT_EQ(mixer.calls.size(), 8u);
    // The six tables take indexes 0 to 5. Saturation follows as a plain value, and the border
    // colour comes last.
    EXPECT_EQ(mixer.calls[6].kind, GPU_VALUE_EFFECT);
    EXPECT_EQ(mixer.calls[6].value, 5000);
    EXPECT_EQ(mixer.calls[7].kind, GPU_KIND_COLOUR);

    // Nothing switched on sends nothing, and without a mixer nothing is asked.
    auto plain = s.Entry(s.Object());
    mixer.calls.clear();
    frame = s.Frame();
    EXPECT_EQ(plain->DoEffectsGPU(&frame), 1);
    EXPECT_TRUE(mixer.calls.empty());
    Scene none(nullptr);
    auto lone = none.Entry(none.Object());
    // The frame of the other scene serves again, and an entry without a mixer also returns 1. The
    // one release below covers both calls.
    EXPECT_EQ(lone->DoEffectsGPU(&frame), 1);
    frame->Release();
}

} // namespace
