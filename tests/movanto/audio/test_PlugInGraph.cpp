// Plug-in chains in effect slots: the installed LADSPA plug-ins from the component folder and
// filters that misbehave, through the push source and the dump sink, processed in place.
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "audio/PlugInFilters.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/MasterTrackEffects.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "samples/AudioSampleFixture.h"

#include "PlugInHostFixture.h"
#include "PlugInTestFilters.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kLowPass = 1041;   // filter.so lpf, mono
constexpr unsigned long kAmpStereo = 1049; // amp.so amp_stereo, "Gain"

using plugintest::LadspaClsid;
using plugintest::RegistryIndex;
using plugintest::SetControls;

std::vector<int32_t>& OpenedPositions() {
    static std::vector<int32_t> positions;
    return positions;
}

class PlugInGraphTest : public plugintest::PlugInHostTest {
protected:
    void SetUp() override {
        PlugInHostTest::SetUp();
        if (HasFatalFailure())
            return;
        PlayUnits[0].pu_SamplesPerBuffer = 1024;
        project = NewArrangement();
        ASSERT_NE(project, nullptr);
    }
    void TearDown() override {
        CloseAllGrafs(project, 0);
        PlugInHostTest::TearDown();
        PlayUnits[0].pu_SamplesPerBuffer = 0;
    }

    FilterGraph** MasterSlot() {
        return reinterpret_cast<FilterGraph**>(&project->pi_MasterFX.mf_MasterInsert);
    }

    // Inserts at the end of the master insert, without a property window.
    FilterGraph* Insert(const CLSID& clsid) {
        InsertPlugInIntoSlot(project, MasterSlot(), 2 | SLOT_INSERT_NO_WINDOW, RegistryIndex(clsid), 4096);
        return *MasterSlot();
    }

    ProjektInfo* project = nullptr;
};

std::vector<int16_t> Ramp16(size_t frames) {
    std::vector<int16_t> v(frames * 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(((i * 7919) % 40000) - 20000);
    return v;
}

// amp_stereo at Gain 0.5 halves every sample in place, over blocks longer and shorter than the
// output's buffer, in both mix formats.
TEST_F(PlugInGraphTest, StereoGainHalvesTheBlockInPlaceInBothMixFormats) {
    for (const int32_t format : {1, 2}) {
        SaveSampleBase.ssb_MixSampleFormat = format;
        FilterGraph* graph = Insert(LadspaClsid(kAmpStereo));
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(graph->GetCount(), 1);
        PInNode* node = nullptr;
        ASSERT_EQ(graph->FindNodeByPosition(0, &node), S_OK);
        SetControls(node, kAmpStereo, {0.5f});
        for (const size_t frames : {size_t{3000}, size_t{100}}) {
            if (format == 1) {
                std::vector<int16_t> dry = Ramp16(frames), wet = dry;
                AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), graph);
                for (size_t i = 0; i < dry.size(); ++i)
                    ASSERT_LE(std::abs(wet[i] * 2 - dry[i]), 1) << i;
            } else {
                std::vector<float> dry(frames * 2), wet;
                for (size_t i = 0; i < dry.size(); ++i)
                    dry[i] = std::sin(0.01f * static_cast<float>(i));
                wet = dry;
                AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 4), graph);
                for (size_t i = 0; i < dry.size(); ++i)
                    ASSERT_FLOAT_EQ(wet[i], dry[i] * 0.5f) << i;
            }
        }
        EXPECT_EQ(graph->fg_DeliveryState, DELIVERY_AS_SENT);
        RemovePlugInFromSlot(project, MasterSlot(), 0, 0);
        EXPECT_EQ(*MasterSlot(), nullptr); // the last plug-in took the chain with it
    }
    EXPECT_TRUE(messages.empty());
}

// A mono-only plug-in in a stereo slot: with the mono retry it ends active in mono processing
// without a message; muting it connects the source straight to the sink.
TEST_F(PlugInGraphTest, MonoPlugInInStereoSlotRetriesInMono) {
    FilterGraph* graph = Insert(LadspaClsid(kLowPass));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetCount(), 1);
    EXPECT_EQ(graph->IsMonoProcessing(), GRAPH_FLAG_MONO);
    EXPECT_TRUE(messages.empty());

    // With the left-only flag the right channel keeps the unprocessed input.
    graph->fg_Flags |= GRAPH_FLAG_LEFT_ONLY;
    std::vector<int16_t> dry = Ramp16(2000), wet = dry;
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), graph);
    int changedLeft = 0;
    for (size_t f = 0; f < 2000; ++f) {
        EXPECT_EQ(wet[2 * f + 1], dry[2 * f + 1]);
        changedLeft += wet[2 * f] != dry[2 * f];
    }
    EXPECT_GT(changedLeft, 1000);

    StopGraph(graph);
    graph->ToggleMute(0);
    IPin* next = nullptr;
    ASSERT_EQ(graph->fg_SourcePin->ConnectedTo(&next), S_OK);
    EXPECT_EQ(next, graph->fg_SinkPin);
    next->Release();
    wet = dry;
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), graph);
    EXPECT_EQ(wet, dry);
}

// Without the retry (the menu's insert) the conflict removes the plug-in with the message.
TEST_F(PlugInGraphTest, TypeConflictRemovesThePlugIn) {
    InitializeGraf(MasterSlot(), project, GRAPH_TYPE_REALTIME, 2, 0);
    FilterGraph* graph = *MasterSlot();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->InsertPlugIn(-1, RegistryIndex(LadspaClsid(kLowPass)), nullptr, 0), 1);
    EXPECT_EQ(graph->GetCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Type conflict! The causing Plug-In(s)\n   Simple Low Pass Filter,...", 0),
              0u)
        << messages[0];
}

// Wrong output size and no delivery are each reported on the second push after a run: the first
// block after the priming push, and only then.
TEST_F(PlugInGraphTest, DeliveryFaultsAreReportedOnTheSecondPush) {
    struct Case {
        const CLSID* clsid;
        const char* message;
    };
    for (const Case& c :
         {Case{&CLSID_TestShortFilter, "Used Plug-Ins are not suitable for realtime processing!"},
          Case{&CLSID_TestSilentFilter, "Used Plug-Ins do not support synced operation!"}}) {
        messages.clear();
        FilterGraph* graph = Insert(*c.clsid);
        ASSERT_NE(graph, nullptr);
        std::vector<int16_t> block = Ramp16(1024);
        AMCalcBufferShortLoop(block.data(), static_cast<int32_t>(block.size() * 2), graph);
        AMCalcBufferShortLoop(block.data(), static_cast<int32_t>(block.size() * 2), graph);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        CloseGraf(MasterSlot(), 1);
    }
}

// A plug-in that throws loses no buffer: the audio passes and the next push works again.
TEST_F(PlugInGraphTest, ThrowingPlugInLeavesTheAudioAndTheBuffer) {
    FilterGraph* graph = Insert(CLSID_TestThrowingFilter);
    ASSERT_NE(graph, nullptr);
    std::vector<int16_t> dry = Ramp16(512), wet = dry;
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), graph);
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), graph);
    EXPECT_EQ(wet, dry);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(static_cast<CBaseOutputPin*>(graph->fg_Source->Stream())
                  ->GetDeliveryBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT),
              S_OK);
    sample->Release();
}

// Solo keeps one plug-in; solo again brings all back. The source's pin ids are "1", "2", ...
TEST_F(PlugInGraphTest, SoloAndPinIds) {
    Insert(LadspaClsid(kAmpStereo));
    FilterGraph* graph = Insert(LadspaClsid(kAmpStereo));
    ASSERT_EQ(graph->GetCount(), 2);
    graph->ToggleSolo(1);
    PInNode *first = nullptr, *second = nullptr;
    graph->FindNodeByPosition(0, &first);
    graph->FindNodeByPosition(1, &second);
    EXPECT_EQ(first->pn_State, PLUGIN_MUTED);
    EXPECT_EQ(second->pn_State, PLUGIN_SOLO);
    graph->ToggleSolo(1);
    EXPECT_EQ(first->pn_State, PLUGIN_ACTIVE);
    EXPECT_EQ(second->pn_State, PLUGIN_ACTIVE);

    IPin* pin = nullptr;
    EXPECT_EQ(graph->fg_Source->FindPin(u"2", &pin), VFW_E_NOT_FOUND);
    ASSERT_EQ(graph->fg_Source->FindPin(u"1", &pin), S_OK);
    EXPECT_EQ(pin, graph->fg_SourcePin);
    pin->Release();
}

// The menu's commands on a slot: a plug-in, the same one again (its window opens instead),
// and "no effect", which closes the chain.
TEST_F(PlugInGraphTest, MenuCommandsOnASlot) {
    SetPlugInWindowOpener([](FilterGraph*, int32_t position) { OpenedPositions().push_back(position); });
    OpenedPositions().clear();
    SetPlugInMenuTarget(reinterpret_cast<void**>(MasterSlot()), 2, 0, project);
    const uint32_t amp = PLUGIN_CMD_NONE + 1 + static_cast<uint32_t>(RegistryIndex(LadspaClsid(kAmpStereo)));
    OnPlugInMenuCommand(project, amp);
    ASSERT_NE(*MasterSlot(), nullptr);
    EXPECT_EQ((*MasterSlot())->GetCount(), 1);
    OnPlugInMenuCommand(project, amp);
    EXPECT_EQ((*MasterSlot())->GetCount(), 1);
    EXPECT_EQ(OpenedPositions(), (std::vector<int32_t>{0, 0}));
    OnPlugInMenuCommand(project, PLUGIN_CMD_NONE);
    EXPECT_EQ(*MasterSlot(), nullptr);
    SetPlugInWindowOpener(nullptr);
}

} // namespace

namespace {

using audiotest::TestSample;

// A track of an arrangement with amp_stereo at Gain 0.5 in its slot: the mixer's play buffers
// are half the dry ones, sample for sample.
TEST_F(PlugInGraphTest, TrackChainHalvesTheMixedPlayBuffers) {
    constexpr int32_t kFrames = 512;
    constexpr int32_t kBlocks = 4;
    PlayUnits[0].pu_SamplesPerBuffer = kFrames;
    TestSample s;
    s.Memory(2 * kFrames * kBlocks, 16, 2);
    auto* in = static_cast<int16_t*>(FindBlockEntry(&s.si, 0)->be_Memory);
    for (int i = 0; i < 2 * kFrames * kBlocks; ++i)
        in[i] = static_cast<int16_t>((i * 977) % 50000 - 25000);
    SampleInfo* track = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    ASSERT_NE(track, nullptr);
    track->si_Channels = 2;
    PlayListEntry object{};
    object.ple_Sample = &s.si;
    object.ple_EndZeit = object.ple_EndSample = kFrames * kBlocks;
    object.ple_Volume = PLE_DEFAULT_VOLUME;
    ListAddTail(&track->si_PlayListEntryList.list, &object.ple_Node, &track->si_PlayListEntryList.count, 0);
    project->pi_Size = kFrames * kBlocks;
    project->pi_MasterFX.mf_GainLeft = project->pi_MasterFX.mf_GainRight = 1.0f;
    SetPlayModeWord(project, 1);

    auto mix = [&]() {
        std::vector<int16_t> out;
        PlayUnit& u = PlayUnits[0];
        EXPECT_EQ(PreparePlayUnit(&u, project, -1, nullptr), 1);
        u.pu_SamplesPerBuffer = kFrames;
        u.pu_SlotIndex = 100;
        u.pu_MixPosition = 0; // the start of playback sets it, which this test leaves out
        EXPECT_TRUE(CheckPlaySpan(&u));
        for (int b = 0; b < kBlocks; ++b) {
            EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
            const auto* buffer = reinterpret_cast<const int16_t*>(u.pu_PlayBuffers[u.pu_SlotIndex]);
            out.insert(out.end(), buffer, buffer + 2 * kFrames);
        }
        ReleasePlayUnit(&u);
        ClearPositionQueues();
        return out;
    };
    const std::vector<int16_t> dry = mix();
    auto** slot = reinterpret_cast<FilterGraph**>(&track->si_MixerBlock.tf_Plugin);
    InsertPlugInIntoSlot(project, slot, 1 | SLOT_INSERT_NO_WINDOW, RegistryIndex(LadspaClsid(kAmpStereo)),
                         4096);
    ASSERT_NE(*slot, nullptr);
    PInNode* node = nullptr;
    ASSERT_EQ((*slot)->FindNodeByPosition(0, &node), S_OK);
    SetControls(node, kAmpStereo, {0.5f});
    track->si_MixerBlock.tf_Flags |= MFX_FLAG_PLUGIN;
    const std::vector<int16_t> wet = mix();
    ASSERT_EQ(wet.size(), dry.size());
    int nonZero = 0;
    for (size_t i = 0; i < dry.size(); ++i) {
        ASSERT_LE(std::abs(2 * wet[i] - dry[i]), 1) << i;
        nonZero += dry[i] != 0;
    }
    EXPECT_GT(nonZero, static_cast<int>(dry.size()) / 2);
    ListRemove(&object.ple_Node, &track->si_PlayListEntryList.count, 0);
    CloseTrackGraph(&track->si_MixerBlock, 0);
}

} // namespace

namespace {

// Copying a chain is lazy: the copy holds the stored stream and gets its plug-ins, with their
// control values, only from RestoreGraphState.
TEST_F(PlugInGraphTest, ChainCopiesAreRestoredLazily) {
    FilterGraph* source = Insert(LadspaClsid(kAmpStereo));
    ASSERT_NE(source, nullptr);
    PInNode* node = nullptr;
    ASSERT_EQ(source->FindNodeByPosition(0, &node), S_OK);
    SetControls(node, kAmpStereo, {0.25f});
    FilterGraph* copy = nullptr;
    CloneGraphForSlot(project, source, &copy, 2, 0x10);
    EXPECT_EQ(copy, nullptr); // flag 0x10 copies nothing
    CloneGraphForSlot(project, source, &copy, 2, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 0);
    EXPECT_TRUE(copy->fg_StateFlags & GRAPH_STATE_CLONE);
    RestoreGraphState(copy);
    EXPECT_FALSE(copy->fg_StateFlags & GRAPH_STATE_CLONE);
    ASSERT_EQ(copy->GetCount(), 1);
    std::vector<int16_t> dry = Ramp16(1024), wet = dry;
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), copy);
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_LE(std::abs(4 * wet[i] - dry[i]), 3) << i;
    CloneGraphForSlot(project, nullptr, &copy, 2, 0); // no source: the target's chain goes
    EXPECT_EQ(copy, nullptr);
}

// Closing a null slot or one already closed does nothing; a one-channel graph refuses mono
// processing; inserting far behind the end appends.
TEST_F(PlugInGraphTest, ClosingTwiceMonoRefusalAndAppending) {
    FilterGraph* none = nullptr;
    CloseGraf(nullptr, 1);
    CloseGraf(&none, 1);
    FilterGraph* graph = Insert(LadspaClsid(kAmpStereo));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->InsertPlugIn(50, RegistryIndex(LadspaClsid(kAmpStereo)), nullptr, 0), 0);
    ASSERT_EQ(graph->GetCount(), 2);
    PInNode* last = nullptr;
    graph->FindNodeByPosition(1, &last);
    EXPECT_EQ(last->pn_Position, 1);
    CloseGraf(MasterSlot(), 1);
    EXPECT_EQ(*MasterSlot(), nullptr);
    CloseGraf(MasterSlot(), 1);

    SampleInfo* track = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    track->si_Channels = 1;
    auto** slot = reinterpret_cast<FilterGraph**>(&track->si_MixerBlock.tf_Plugin);
    InitializeGraf(slot, project, GRAPH_TYPE_REALTIME, 1, 0);
    ASSERT_NE(*slot, nullptr);
    EXPECT_EQ((*slot)->fg_Format.nChannels, 1);
    (*slot)->SetMonoProcessing(1);
    EXPECT_EQ((*slot)->IsMonoProcessing(), 0u);
    CloseTrackGraph(&track->si_MixerBlock, 0);
    EXPECT_EQ(*slot, nullptr);
}

} // namespace

namespace {

// The filter with pages and presets sits in a chain like any other and offers what the property
// window reads: three creatable pages and 129 named presets.
TEST_F(PlugInGraphTest, PresetsFilterOffersPagesAndPresets) {
    FilterGraph* graph = Insert(CLSID_TestPresetsFilter);
    ASSERT_NE(graph, nullptr);
    PInNode* node = nullptr;
    ASSERT_EQ(graph->FindNodeByPosition(0, &node), S_OK);
    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(node->pn_Filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)),
              S_OK);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    specify->Release();
    ASSERT_EQ(pages.cElems, static_cast<ULONG>(TEST_PAGE_COUNT));
    for (ULONG i = 0; i < pages.cElems; ++i) {
        IPropertyPage* page = nullptr;
        EXPECT_EQ(CoCreateInstance(pages.pElems[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                   reinterpret_cast<void**>(&page)),
                  S_OK);
        if (page)
            page->Release();
    }
    CoTaskMemFree(pages.pElems);
    IPlugInPresets* presets = nullptr;
    ASSERT_EQ(node->pn_Filter->QueryInterface(IID_IPlugInPresets, reinterpret_cast<void**>(&presets)), S_OK);
    LONG count = 0;
    presets->GetPresetCount(&count);
    EXPECT_EQ(count, TEST_PRESET_COUNT);
    WCHAR name[PLUGIN_PRESET_NAME_CHARS] = {};
    ASSERT_EQ(presets->GetPresetName(128, name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Preset 129");
    EXPECT_EQ(presets->GetPresetName(129, name), E_INVALIDARG);
    presets->Release();
    std::vector<int16_t> dry = Ramp16(256), wet = dry;
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), graph);
    EXPECT_EQ(wet, dry);
}

// The mixer's master section runs the master insert over the sum, and an aux return's chain over
// that bus before it joins the sum, in both mix formats.
TEST_F(PlugInGraphTest, MasterSectionRunsInsertAndReturnChains) {
    constexpr int32_t kFrames = 300;
    MasterFXParamBlock& m = project->pi_MasterFX;
    struct Case {
        const char* name;
        int32_t kind;
        void** slot;
        uint32_t flags;
        int bus; // -1: the input is the sum itself
    };
    const Case cases[] = {
        {"master insert", 2, &m.mf_MasterInsert, MFX_FLAG_PLUGIN, -1},
        {"aux 1 return", 3, &m.mf_Aux1Plugin, MFX_FLAG_AUX1_RETURNS, 0},
        {"aux 2 return", 6, &m.mf_Aux2Plugin, MFX_FLAG_AUX2_RETURNS, 1},
    };
    const std::vector<int16_t> input = Ramp16(kFrames);
    for (const int32_t format : {1, 2}) {
        SaveSampleBase.ssb_MixSampleFormat = format;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (format == 2 ? " float" : " 16-bit"));
            m.mf_Flags = c.flags;
            m.mf_GainLeft = m.mf_GainRight = m.mf_Aux1Return = m.mf_Aux2Return = 1.0f;
            auto** slot = reinterpret_cast<FilterGraph**>(c.slot);
            InsertPlugInIntoSlot(project, slot, c.kind | SLOT_INSERT_NO_WINDOW,
                                 RegistryIndex(LadspaClsid(kAmpStereo)), 4096);
            ASSERT_NE(*slot, nullptr);
            PInNode* node = nullptr;
            ASSERT_EQ((*slot)->FindNodeByPosition(0, &node), S_OK);
            SetControls(node, kAmpStereo, {0.5f});
            std::vector<int16_t> sum16(input.size()), aux16(input.size());
            std::vector<float> sumF(input.size()), auxF(input.size());
            std::vector<int16_t>& in16 = c.bus < 0 ? sum16 : aux16;
            std::vector<float>& inF = c.bus < 0 ? sumF : auxF;
            for (size_t i = 0; i < input.size(); ++i) {
                in16[i] = input[i];
                inF[i] = input[i] / 32768.0f;
            }
            void* aux = format == 2 ? static_cast<void*>(auxF.data()) : aux16.data();
            SetAuxBuffers(c.bus == 0 ? aux : nullptr, c.bus == 1 ? aux : nullptr);
            if (format == 2)
                MasterFXProcessFloat(&m, sumF.data(), kFrames, MFX_PASS_MASTER | MFX_PASS_AUX_RETURNS);
            else
                MasterFXProcess16(&m, sum16.data(), kFrames);
            for (size_t i = 0; i < input.size(); ++i) {
                const double out = format == 2 ? sumF[i] * 32768.0 : sum16[i];
                ASSERT_NEAR(2 * out, input[i], 1.01) << i;
            }
            CloseGraf(slot, 1);
        }
    }
    SetAuxBuffers(nullptr, nullptr);
}

// Playback start runs the arrangement's chains and its stop stops them; freeing a track's or the
// arrangement's effects closes the track's and the master insert's chain.
TEST_F(PlugInGraphTest, PlaybackRunsAndStopsChainsAndFreeingEffectsClosesThem) {
    FilterGraph* master = Insert(LadspaClsid(kAmpStereo));
    ASSERT_NE(master, nullptr);
    SampleInfo* track = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    ASSERT_NE(track, nullptr);
    auto** trackSlot = reinterpret_cast<FilterGraph**>(&track->si_MixerBlock.tf_Plugin);
    InsertPlugInIntoSlot(project, trackSlot, 1 | SLOT_INSERT_NO_WINDOW,
                         RegistryIndex(LadspaClsid(kAmpStereo)), 4096);
    FilterGraph* trackGraph = *trackSlot;
    ASSERT_NE(trackGraph, nullptr);
    PrepareEffectsForPlayback(project, &PlayUnits[0], 1);
    EXPECT_TRUE(IsAMStarted());
    EXPECT_EQ(master->GraphState(100), State_Running);
    EXPECT_EQ(trackGraph->GraphState(100), State_Running);
    ReleaseEffectsAfterPlayback(project, 0);
    EXPECT_FALSE(IsAMStarted());
    EXPECT_EQ(master->GraphState(100), State_Stopped);
    EXPECT_EQ(trackGraph->GraphState(100), State_Stopped);
    FreeTrackFX(track);
    EXPECT_EQ(*trackSlot, nullptr);
    EXPECT_FALSE(IsFilterGraph(trackGraph));
    EXPECT_TRUE(IsFilterGraph(master));
    FreeProjectFX(project);
    EXPECT_EQ(*MasterSlot(), nullptr);
    EXPECT_FALSE(IsFilterGraph(master));
}

// Rendering an object's effects runs its plug-in chain over the audio: a gain of 0.5 halves every
// value of the source (to the 16-bit mix's precision), and the chain goes with the success.
// A plug-in that fails or throws fails the rendering: the audio and the chain stay.
TEST_F(PlugInGraphTest, RenderingAnObjectRunsItsPlugInsIntoTheAudio) {
    struct Case {
        const char* name;
        CLSID clsid;
        int32_t mixFormat;
        int32_t result;
    };
    const Case cases[] = {
        {"gain, 16-bit mix", LadspaClsid(kAmpStereo), 1, RENDER_DONE},
        {"gain, float mix", LadspaClsid(kAmpStereo), 2, RENDER_DONE},
        {"throwing", CLSID_TestThrowingFilter, 1, RENDER_CHAIN_FAILED},
        {"silent", CLSID_TestSilentFilter, 2, RENDER_CHAIN_FAILED},
    };
    ASSERT_TRUE(RegisterEffectChainClass());
    const int32_t savedBlock = EngineBlockLength;
    EngineBlockLength = 4096; // several blocks, each in several pieces of the output's buffer
    constexpr int32_t kFrames = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSampleBase.ssb_MixSampleFormat = c.mixFormat;
        TakeRenderFailure();
        auto sample = std::make_unique<audiotest::TestSample>();
        sample->Memory(2 * kFrames, 32, 2);
        std::vector<float> dry;
        for (BlockEntry* b = CountedListFirst<BlockEntry>(sample->si.si_Blocks); b; b = CountedListNext(b)) {
            auto* v = static_cast<float*>(b->be_Memory);
            for (int32_t i = 0; i < b->be_EndSample - b->be_FirstSample; ++i) {
                v[i] = 0.8f * std::sin(0.003f * static_cast<float>(dry.size()));
                dry.push_back(v[i]);
            }
        }
        auto wave = std::make_unique<audiotest::TestProjekt>();
        wave->Add(*sample);
        wave->pi.pi_Periods = 44100;
        PlayListEntry object{};
        object.ple_PI = &wave->pi;
        object.ple_Sample = &sample->si;
        object.ple_EndSample = kFrames;
        InitObjectAudioFX(project, &object, nullptr, 0);
        auto** slot = reinterpret_cast<FilterGraph**>(&object.ple_DxPlugins);
        InsertPlugInIntoSlot(project, slot, 5 | SLOT_INSERT_NO_WINDOW, RegistryIndex(c.clsid), 4096);
        ASSERT_NE(*slot, nullptr);
        if (c.result == RENDER_DONE) {
            PInNode* node = nullptr;
            ASSERT_EQ((*slot)->FindNodeByPosition(0, &node), S_OK);
            SetControls(node, kAmpStereo, {0.5f});
        }
        EXPECT_EQ(RenderObjectEffects(&wave->pi, &object, false), c.result);
        std::vector<float> wet;
        for (BlockEntry* b = CountedListFirst<BlockEntry>(sample->si.si_Blocks); b; b = CountedListNext(b))
            wet.insert(wet.end(), static_cast<float*>(b->be_Memory),
                       static_cast<float*>(b->be_Memory) + (b->be_EndSample - b->be_FirstSample));
        ASSERT_EQ(wet.size(), dry.size());
        const float tolerance = c.mixFormat == 1 ? 1.5f / 32768.0f : 0.0f;
        for (size_t i = 0; i < dry.size(); ++i)
            ASSERT_NEAR(wet[i], c.result == RENDER_DONE ? dry[i] * 0.5f : dry[i], tolerance) << i;
        EXPECT_EQ(*slot == nullptr, c.result == RENDER_DONE);
        CloseGraf(slot, 1);
        FreeObjectAudioFX(&object);
        wave.reset();
        sample.reset();
    }
    EngineBlockLength = savedBlock;
    messages.clear();
}

} // namespace
