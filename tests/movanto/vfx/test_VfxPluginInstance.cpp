// COM plug-in instances: the walk through a plug-in's parameters (levels named twice or as the top
// level again end no walk in a loop), the private data, the connector's answers, and where a
// module may be created from.
#include "TestSupport.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "vfx/LegacyPluginHost.h"
#include "vfx/VfxPluginInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace {

// A plug-in object whose parameter levels are given as a table: level -> child levels of its
// parameters (one parameter per entry).
class FakePlugin final : public IWOXVFXPlugin, public IWOXVFXRender, public IWOXVFXParameters {
public:
    explicit FakePlugin(std::map<int32_t, std::vector<int32_t>> levels) : m_levels(std::move(levels)) {}
    // The three bases each carry their own IUnknown part, so the answer is cast to the exact
    // interface asked for; IUnknown goes through IWOXVFXPlugin, which gives one fixed identity
    // pointer. Success counts one reference, and a refusal sets the result to null and counts
    // none.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IWOXVFXPluginMain) || IsEqualIID(riid, IID_IUnknown))
            *object = static_cast<IWOXVFXPlugin*>(this);
        else if (IsEqualIID(riid, IID_IWOXVFXRender))
            *object = static_cast<IWOXVFXRender*>(this);
        else if (IsEqualIID(riid, IID_IWOXVFXParameters))
            *object = static_cast<IWOXVFXParameters*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts down without deleting, because the object lives on the test's stack. refs starts at 1
    // for the test's own hold, so 1 is also the value expected once the instance has given
    // everything back.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Initialise(int32_t kind) override {
        initialised = kind;
        return S_OK;
    }
    STDMETHODIMP GetInfo(int32_t, VfxInfoRecord* r) override {
        if (r->id == VFX_INFO_PARAMETER_SET) {
            const int32_t v[4] = {7, 8, 9, 10};
            std::memcpy(r->value, v, 16);
            return S_OK;
        }
        return E_NOTIMPL;
    }
    STDMETHODIMP Settings(int32_t close) override {
        settings.push_back(close);
        return S_OK;
    }
    STDMETHODIMP SetState(int32_t) override { return S_OK; }
    STDMETHODIMP Begin(REFGUID) override { return S_OK; }
    STDMETHODIMP End() override { return S_OK; }
    STDMETHODIMP SetParameter(int32_t, int32_t) override { return S_OK; }
    STDMETHODIMP SetKeyedValue(const uint8_t*, int32_t, double) override { return S_OK; }
    STDMETHODIMP AddInput(const VfxPixelMap*) override { return S_OK; }
    STDMETHODIMP SetAllocator(IUnknown*, REFGUID) override { return S_OK; }
    STDMETHODIMP Render(VfxPixelMap*) override { return S_OK; }
    // Hands out one parameter per call. With next at 0 it starts the level over; otherwise it goes
    // on from the index the previous call left in reserved[0], so the caller must pass the same
    // description back in. Level 3 with {0, 4} gives index 0, then index 1 with child level 4,
    // then E_FAIL because 2 is past the end.
    STDMETHODIMP Enumerate(int32_t next, VfxParameterDescription* d, int32_t level) override {
        ++calls;
        auto it = m_levels.find(level);
        if (it == m_levels.end())
            return E_FAIL;
        // Read before the memset below, which would wipe the position and leave the walk stuck at
        // index 1.
        const int32_t index = next ? d->reserved[0] + 1 : 0;
        if (index >= int32_t(it->second.size()))
            return E_FAIL;
        std::memset(d, 0, sizeof *d);
        d->size = sizeof *d;
        d->key[0] = uint8_t(level), d->key[1] = uint8_t(index);
        d->childLevel = it->second[size_t(index)];
        d->reserved[0] = index;
        d->flags = level == 5 ? VFX_PARAM_NOT_KEYED : 0;
        return S_OK;
    }
    // Every kind is answered as a double. The default 0.25 matches neither end of the range 0..1,
    // so reading it back shows that the default was taken.
    STDMETHODIMP GetValue(const VfxParameterDescription*, int32_t kind, VfxInfoRecord* r) override {
        r->valueType = VFX_VALUE_DOUBLE;
        *static_cast<double*>(r->value) = kind == VFX_VALUE_KIND_DEFAULT   ? 0.25
                                          : kind == VFX_VALUE_KIND_MAXIMUM ? 1
                                                                           : 0;
        return S_OK;
    }
    int refs = 1, calls = 0, initialised = 0;
    std::vector<int32_t> settings;

private:
    std::map<int32_t, std::vector<int32_t>> m_levels;
};

} // namespace

TEST(VfxPluginInstance, ParameterWalkDescendsOnceIntoEachLevel) {
    struct Case {
        const char* name;
        std::map<int32_t, std::vector<int32_t>> levels;
        // Expected number of keyed parameters, with each level counted once. For "nested" that is
        // 2 on level 0, 2 on level 3 and 1 on level 4, so 5. For "level names itself" it is 1 plus
        // the 2 of level 6, which is not entered again. For "child level missing" the failing
        // level 9 adds nothing, and the second top parameter still counts.
        size_t keys;
    };
    // Two top parameters, the first with a level of two below it (one of them naming the top level
    // again, one a level already walked), a level of parameters that are not keyed.
    const std::vector<Case> cases = {
        {"plain", {{0, {0, 0, 0}}}, 3},
        {"nested", {{0, {3, 0}}, {3, {0, 4}}, {4, {0}}}, 5},
        {"child names the top", {{0, {0, 3}}, {3, {0, 0}}}, 4},
        {"levels name each other", {{0, {3}}, {3, {4}}, {4, {3}}}, 3},
        {"level names itself", {{0, {6}}, {6, {6, 6}}}, 3},
        {"unkeyed level", {{0, {5}}, {5, {0, 0}}}, 1},
        {"child level missing", {{0, {9, 0}}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlugin plugin(c.levels);
        PlayListEntry holder{};
        VfxPluginInstance instance;
        instance.Construct(&holder);
        ASSERT_TRUE(instance.ConnectObject(static_cast<IWOXVFXPlugin*>(&plugin)));
        EXPECT_EQ(plugin.initialised, 2) << "a transition";
        EXPECT_EQ(instance.Keys().size(), c.keys);
        // An upper bound that catches a walk going round again without pinning down the exact
        // number of calls. One pass over "nested" takes 8, since each level ends with a failing
        // call.
        EXPECT_LT(plugin.calls, 40);
        EXPECT_EQ(instance.Info()[3], 10);
        ASSERT_FALSE(instance.Keys().empty());
        PluginFxItem item(&holder, instance.Keys()[0]);
        EXPECT_TRUE(item.IsValid());
        EXPECT_FALSE(item.IsAnimated());
        EXPECT_DOUBLE_EQ(item.GetValueAt(0), 0.25);
        instance.ShowSettings();
        instance.CloseSettings();
        EXPECT_EQ(plugin.settings, (std::vector<int32_t>{0, 1}));
        instance.Destroy();
        EXPECT_EQ(plugin.refs, 1) << "every interface released";
        // Registrations are kept by the holder's address, and the next round's holder may well sit
        // at the same address, so leftovers of this case would be found there.
        ForgetPluginKeyframes(&holder);
    }
}

TEST(VfxPluginInstance, KeyframesInterpolateWithinTheRange) {
    PlayListEntry holder{};
    const VfxParameterKey key{1, 2, 3};
    RegisterPluginKeyframeParam(&holder, key, 0.5, 1.0, 0.0);
    EXPECT_TRUE(SetPluginKeyframe(&holder, key, 100, 0.0));
    EXPECT_TRUE(SetPluginKeyframe(&holder, key, 300, 2.0)); // beyond the range: read back clamped
    EXPECT_FALSE(SetPluginKeyframe(&holder, VfxParameterKey{9}, 100, 1.0)) << "not registered";
    PluginFxItem item(&holder, key);
    EXPECT_TRUE(item.IsAnimated());
    EXPECT_DOUBLE_EQ(item.GetValueAt(0), 0.0);
    // The stored 2.0 is interpolated first and clamped afterwards: 150 is a quarter of the way
    // from 100 to 300, so 0.25 * 2.0 = 0.5, and 250 gives 1.5, cut to 1.0. Clamping the keyframe
    // itself would give 0.25 at 150.
    EXPECT_DOUBLE_EQ(item.GetValueAt(150), 0.5);
    EXPECT_DOUBLE_EQ(item.GetValueAt(250), 1.0);
    ForgetPluginKeyframes(&holder);
    EXPECT_FALSE(item.IsValid());
}

TEST(VfxPluginInstance, PrivateDataKeepsItsBufferOnRefusals) {
    CVFXPluginPrivateData* data = MakePrivateData("abcd", 4);
    ASSERT_NE(data, nullptr);
    void* buffer = nullptr;
    // Each refusal must leave the old block as it was: zero bytes, no place for the pointer, and
    // one byte above the limit. The size and content checks below would fail if Allocate dropped
    // the block before judging its arguments.
    EXPECT_EQ(data->Allocate(0, &buffer), E_FAIL);
    EXPECT_EQ(data->Allocate(8, nullptr), E_FAIL);
    EXPECT_EQ(data->Allocate(VFX_MAX_BLOCK + 1, &buffer), E_FAIL);
    int32_t size = 0;
    ASSERT_EQ(data->GetSize(&size), S_OK);
    EXPECT_EQ(size, 4);
    ASSERT_EQ(data->GetBuffer(&buffer), S_OK);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    EXPECT_EQ(data->GetSize(nullptr), E_FAIL);
    CVFXPluginPrivateData* copy = CopyPrivateData(data);
    ASSERT_NE(copy, nullptr);
    // Freed before the copy is read, so the bytes read from the copy must be its own. Free empties
    // the object without ending it; the reference is still given back by Release.
    EXPECT_EQ(data->Free(), S_OK);
    EXPECT_EQ(data->Free(), E_FAIL) << "empty";
    EXPECT_EQ(CopyPrivateData(data), nullptr);
    ASSERT_EQ(copy->GetBuffer(&buffer), S_OK);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    copy->Release();
    data->Release();
    EXPECT_EQ(MakePrivateData(nullptr, 4), nullptr);
}

TEST(VfxPluginInstance, ConnectorAnswersByIdAndType) {
    ProjektInfo arrangement{};
    arrangement.pi_Periods = 48000;
    arrangement.pi_FrameRate = 25.0;
    PlayListEntry holder{};
    // 96000 positions at 48000 per second are 2 seconds, and 2 * 25 frames make the 50 expected
    // below.
    holder.ple_StartZeit = 0, holder.ple_EndZeit = 96000;
    VfxPluginDescription single;
    single.pluginType = VFX_TYPE_SINGLEFX;
    auto* connector = new CVFXPluginConnector(&holder, &single);
    connector->SetArrangement(&arrangement);
    VfxPixelMap* frame = nullptr;
    EXPECT_EQ(connector->GetInputFrame(2, 0, 0.5, &frame), E_FAIL);
    EXPECT_EQ(connector->GetInputFrame(1, 1, 0.5, &frame), E_NOTIMPL);
    EXPECT_EQ(connector->GetInputFrame(1, 0, 0.5, nullptr), E_POINTER);
    int32_t length = 0;
    VfxInfoRecord r{sizeof(VfxInfoRecord), 4, VFX_VALUE_INT32, VFX_INFO_LENGTH_FRAMES, 0, &length};
    ASSERT_EQ(connector->GetValue(0, &r), S_OK);
    EXPECT_EQ(length, 50);
    double rate = 0;
    VfxInfoRecord wrongType{sizeof(VfxInfoRecord), 4, VFX_VALUE_INT32, VFX_INFO_FRAME_RATE, 0, &length};
    EXPECT_EQ(connector->GetValue(0, &wrongType), E_FAIL);
    VfxInfoRecord rateRecord{sizeof(VfxInfoRecord), 8, VFX_VALUE_DOUBLE, VFX_INFO_FRAME_RATE, 0, &rate};
    ASSERT_EQ(connector->GetValue(0, &rateRecord), S_OK);
    EXPECT_DOUBLE_EQ(rate, 25.0);
    // The connector works from the caller's arrangement, so a changed rate shows at once; the same
    // record that succeeded above is refused when the rate is 0.
    arrangement.pi_FrameRate = 0;
    EXPECT_EQ(connector->GetValue(0, &rateRecord), E_FAIL);
    VfxInfoRecord unknown{sizeof(VfxInfoRecord), 4, VFX_VALUE_INT32, 99, 0, &length};
    EXPECT_EQ(connector->GetValue(0, &unknown), E_NOTIMPL);
    VfxInfoRecord shortRecord{8, 4, VFX_VALUE_INT32, VFX_INFO_LENGTH_FRAMES, 0, &length};
    EXPECT_EQ(connector->GetValue(0, &shortRecord), E_POINTER);
    IWOXVFXPrivateData* data = nullptr;
    ASSERT_EQ(connector->GetPrivateData(&data), S_OK);
    IWOXVFXPrivateData* again = nullptr;
    ASSERT_EQ(connector->GetPrivateData(&again), S_OK);
    EXPECT_EQ(data, again) << "one private data per connector";
    // Both calls returned the same object, each with a reference of its own, so two releases are
    // due here besides the connector's.
    data->Release();
    again->Release();
    connector->Release();
}

TEST(VfxPluginInstance, ConnectorTellsTheVideoSizeAspectAndTitleSafeRectangle) {
    ProjektInfo arrangement{};
    arrangement.pi_Res[0] = 720, arrangement.pi_Res[1] = 576;
    arrangement.pi_AntiCropOn = 1;
    for (int32_t& m : arrangement.pi_AntiCropMargins)
        m = 10; // 5 % of the picture on each side
    SampleInfo track{};
    CountedListInit(&track.si_PlayListEntryList);
    PlayListEntry before{}, holder{}, after{};
    // The connector finds the neighbours through the track's list, so the holder has to stand
    // between the other two.
    for (PlayListEntry* o : {&before, &holder, &after})
        ListAddTail(&track.si_PlayListEntryList.list, &o->ple_Node, &track.si_PlayListEntryList.count, 0);
    VfxPluginDescription transition;
    transition.pluginType = VFX_TYPE_TRANSITION;
    auto* connector = new CVFXPluginConnector(&holder, &transition);
    connector->SetArrangement(&arrangement);

    int32_t size[2] = {};
    VfxInfoRecord sizeRecord{sizeof(VfxInfoRecord), 8, VFX_VALUE_TWO_INT32, VFX_INFO_VIDEO_SIZE, 0, size};
    ASSERT_EQ(connector->GetValue(0, &sizeRecord), S_OK);
    EXPECT_EQ(size[0], 720);
    EXPECT_EQ(size[1], 576);
    double aspect = -1;
    VfxInfoRecord aspectRecord{sizeof(VfxInfoRecord), 8, VFX_VALUE_DOUBLE, VFX_INFO_ASPECT, 0, &aspect};
    EXPECT_EQ(connector->GetValue(0, &aspectRecord), S_OK);
    EXPECT_GE(aspect, 0.0);

    struct Case {
        const char* name;
        bool beforeKeeps, afterKeeps, marginsOn;
        // Left, top, right, bottom. 5 % of 720 is 36 and of 576 is 28.8, rounded to 29; the far
        // sides are 720 - 36 = 684 and 576 - 28.8 = 547.2, rounded to 547. If one neighbour does
        // not keep to the margins the answer is an empty rectangle, and with the margins off it is
        // the whole picture.
        int32_t want[4];
    } cases[] = {
        {"both neighbours keep to the margins", true, true, true, {36, 29, 684, 547}},
        {"one neighbour does not", true, false, true, {0, 0, 0, 0}},
        {"the margins are off", true, true, false, {0, 0, 720, 576}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a fresh entry clears the anti-cropping switches of the last round but also the
        // list links, so the list is emptied and all three are linked again in the same order.
        before = after = PlayListEntry{};
        before.ple_Node = {}, after.ple_Node = {};
        track.si_PlayListEntryList.count = 0;
        CountedListInit(&track.si_PlayListEntryList);
        holder.ple_Node = {};
        for (PlayListEntry* o : {&before, &holder, &after})
            ListAddTail(&track.si_PlayListEntryList.list, &o->ple_Node, &track.si_PlayListEntryList.count, 0);
        if (c.beforeKeeps)
            SFXSetActive(&before, RFX_ANTI_CROPPING);
        if (c.afterKeeps)
            SFXSetActive(&after, RFX_ANTI_CROPPING);
        arrangement.pi_AntiCropOn = c.marginsOn;
        int32_t rect[4] = {0, 0, 720, 576};
        VfxInfoRecord r{sizeof(VfxInfoRecord), 16, VFX_VALUE_RECT, VFX_INFO_TITLE_SAFE, 0, rect};
        ASSERT_EQ(connector->GetValue(0, &r), S_OK);
        EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(c.want, c.want + 4));
    }
    // Two int32 give 8 bytes, half of a rectangle; the stated size must be checked before anything
    // is written, or the answer would run past the array.
    int32_t small[2] = {};
    VfxInfoRecord tooSmall{sizeof(VfxInfoRecord), 8, VFX_VALUE_RECT, VFX_INFO_TITLE_SAFE, 0, small};
    EXPECT_EQ(connector->GetValue(0, &tooSmall), E_FAIL) << "a rectangle needs 16 bytes";
    VfxInfoRecord wrongType{sizeof(VfxInfoRecord), 8, VFX_VALUE_DOUBLE, VFX_INFO_VIDEO_SIZE, 0, size};
    EXPECT_EQ(connector->GetValue(0, &wrongType), E_FAIL);
    connector->Release();
}

TEST(VfxPluginInstance, ModulesAreCreatedOnlyFromThePluginFolders) {
    testsupport::ScopedTempDir media;
    // The copy is a real plug-in module, so the refusal below comes from where it lies and not
    // from a broken file.
    std::filesystem::copy_file(VFX_PLUGIN_DIR "/dissolve.dll", media.path() / "beside.dll");
    testsupport::WriteFileText(media.file("beside.VXX"),
                               "[ORVEL VFX Plugin]\nPluginType=Transition\n"
                               "Interface=IWOXVFXPlugin\nCreation=ComDll\nComDll=beside.dll\n");
    SampleInfo sample{};
    ASSERT_TRUE(AttachPluginToSample(&sample, media.file("beside.VXX").c_str()));
    PlayListEntry holder{};
    holder.ple_Sample = &sample;
    EXPECT_FALSE(CreateObjectPluginInstance(&holder)) << "the media folder is no plug-in folder";
    FreeObjectPluginData(&holder);
    DetachPluginFromSample(&sample);
    // The same description naming the module of the plug-in folder is served.
    testsupport::WriteFileText(media.file("named.VXX"),
                               "[ORVEL VFX Plugin]\nPluginType=Transition\n"
                               "Interface=IWOXVFXPlugin\nCreation=ComDll\nComDll=dissolve.dll\n");
    ASSERT_TRUE(AttachPluginToSample(&sample, media.file("named.VXX").c_str()));
    EXPECT_TRUE(CreateObjectPluginInstance(&holder));
    auto* instance = static_cast<VfxPluginInstance*>(holder.ple_EffectInstance);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsCapable());
    EXPECT_FALSE(instance->IsSingleCapable());
    EXPECT_TRUE(instance->SetPrivateData("xyz", 3));
    EXPECT_EQ(instance->GetPrivateDataSize(), 3);
    // A copy of the holder gets the instance's private data.
    PlayListEntry copy{};
    copy.ple_Sample = &sample;
    ASSERT_TRUE(DuplicateObjectPluginData(&copy, &holder, true));
    auto* copied = static_cast<VfxPluginInstance*>(copy.ple_EffectInstance);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetPrivateDataSize(), 3);
    EXPECT_EQ(std::memcmp(copied->GetPrivateDataBuffer(), "xyz", 3), 0);
    // Each entry frees its own instance, and the sample is detached last, when no instance made
    // from its description is left.
    FreeObjectPluginData(&copy);
    FreeObjectPluginData(&holder);
    EXPECT_EQ(holder.ple_EffectInstance, nullptr);
    DetachPluginFromSample(&sample);
}
