// Offline plug-in editing of wave projects: the chain built in the editor (a scripted one here)
// applied to the marked range, checked against ladspa-sdk's applyplugin and sox on the same file.
#include "audio/OfflineEditing.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/DirectSoundOutput.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "samples/AudioSampleFixture.h"

#include "PlugInHostFixture.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"
#include "win32/realtime.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kLowPass = 1041;    // filter.so lpf, mono, "Cutoff Frequency (Hz)"
constexpr unsigned long kAmpStereo = 1049;  // amp.so amp_stereo, "Gain"
constexpr unsigned long kCompressor = 1882; // swh sc4, stereo
constexpr unsigned long kFreeverb = 1123;   // cmt freeverb3, stereo

using plugintest::RegistryIndex;

void SetControls(FilterGraph* graph, int32_t position, unsigned long id, const std::vector<float>& values) {
    PInNode* node = nullptr;
    ASSERT_EQ(graph->FindNodeByPosition(position, &node), S_OK);
    plugintest::SetControls(node, id, values);
}

// What the scripted editor does with the offline graph, and how it closes.
std::function<int(FilterGraph**)>& Editor() {
    static std::function<int(FilterGraph**)> editor;
    return editor;
}
int RunEditor(ProjektInfo*, FilterGraph** slot) {
    return Editor() ? Editor()(slot) : IDCANCEL;
}

class OfflineEditingTest : public plugintest::PlugInHostTest {
protected:
    void SetUp() override {
        PlugInHostTest::SetUp();
        SetOfflineEditorRunner(&RunEditor);
    }
    void TearDown() override {
        SetOfflineEditorRunner(nullptr);
        Editor() = nullptr;
        ExitAM();
        PlugInHostTest::TearDown();
    }

    // A wave project in memory holding the values (channels interleaved).
    ProjektInfo* WaveProject(const std::vector<int16_t>& values, int32_t channels) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = "clip.RAP";
        d.pd_Folder = folderText.c_str();
        d.pd_Sample.sd_Length = static_cast<int64_t>(values.size()) / channels;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | (channels == 2 ? SI_STEREO : 0u);
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        if (!p)
            return nullptr;
        p->pi_Periods = 44100;
        SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        size_t at = 0;
        for (auto* b = CountedListFirst<BlockEntry>(s->si_Blocks); b && at < values.size();
             b = CountedListNext(b))
            for (int32_t i = 0; i < b->be_ByteSize / 2 && at < values.size(); ++i)
                static_cast<int16_t*>(b->be_Memory)[i] = values[at++];
        return p;
    }
    static std::vector<int16_t> Values(ProjektInfo* p) {
        std::vector<int16_t> v;
        SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        for (auto* b = CountedListFirst<BlockEntry>(s->si_Blocks); b; b = CountedListNext(b))
            for (int32_t i = 0; i < b->be_ByteSize / 2 && static_cast<int64_t>(v.size()) < s->si_Size; ++i)
                v.push_back(static_cast<int16_t*>(b->be_Memory)[i]);
        return v;
    }
    // A 16-bit wave file's values as sox reads them.
    static std::vector<int16_t> FileValues(const std::string& path) {
        std::vector<int16_t> v;
        for (int32_t x : audiotest::SoxValues(path))
            v.push_back(static_cast<int16_t>(x >> 16));
        return v;
    }
    // The editor (with fresh, on an emptied chain) puts the plug-ins (id, controls) into the chain
    // and closes with answer.
    void ScriptEditor(std::vector<std::pair<unsigned long, std::vector<float>>> chain, int answer,
                      bool fresh = true) {
        Editor() = [this, chain, answer, fresh](FilterGraph** slot) {
            seenCounts.push_back((*slot)->GetCount());
            if (fresh)
                (*slot)->RemoveAllPlugIns();
            for (const auto& [id, controls] : chain) {
                InsertPlugInIntoSlot(nullptr, slot, 4 | SLOT_INSERT_NO_WINDOW, RegistryIndex(id), 4096);
                SetControls(*slot, (*slot)->GetCount() - 1, id, controls);
            }
            return answer;
        };
    }

    std::vector<int32_t> seenCounts;
};

// Chains applied over a whole project of several blocks equal the outside tools on the same file:
// lpf at 440 Hz on mono 16-bit equals applyplugin and sox within 1 LSB; sc4 then freeverb3 on
// stereo equal one applyplugin run of both in turn within 2 LSB (levels below full scale, where
// applyplugin would wrap and the filters saturate).
TEST_F(OfflineEditingTest, ChainsOverTheMarkedRangeEqualTheOutsideTools) {
    using Chain = std::vector<std::pair<unsigned long, std::vector<float>>>;
    struct Case {
        const char* name;
        int channels;
        const char* synth;    // sox's generator
        Chain chain;          // ids and controls
        std::string apply;    // applyplugin's plug-ins and controls
        std::string soxChain; // sox's ladspa effect, or empty
        int tolerance;
    };
    const Case cases[] = {
        {"lpf, mono",
         1,
         "synth 0.5 whitenoise vol 0.5",
         {{kLowPass, {440.0f}}},
         "filter.so lpf 440",
         "ladspa filter.so lpf 440",
         1},
        {"sc4 then freeverb3, stereo",
         2,
         "synth 0.6 sine 330 sine 550 vol 0.15 synth 0.6 whitenoise amod 10",
         {{kCompressor, {0.5f, 20.0f, 200.0f, -18.0f, 4.0f, 3.0f, 0.0f}},
          {kFreeverb, {0.0f, 0.6f, 0.3f, 0.2f, 0.5f, 0.7f}}},
         "sc4_1882.so sc4 0.5 20 200 -18 4 3 0 cmt.so freeverb3 0 0.6 0.3 0.2 0.5 0.7",
         "",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.file("in.wav");
        ASSERT_EQ(testsupport::RunCommand("sox -R -n -r 44100 -b 16 -c " + std::to_string(c.channels) + " '" +
                                          in + "' " + c.synth + " >/dev/null 2>&1"),
                  0);
        const std::vector<int16_t> input = FileValues(in);
        ASSERT_GT(input.size(), static_cast<size_t>(2 * OFFLINE_BLOCK_FRAMES * c.channels));
        ProjektInfo* p = WaveProject(input, c.channels);
        ASSERT_NE(p, nullptr);
        p->RangeInfo.ri_Left = 0;
        p->RangeInfo.ri_Right = static_cast<int32_t>(input.size()) / c.channels;
        ScriptEditor(c.chain, IDOK);
        EXPECT_EQ(OnOfflinePlugInEditing(p), 1);
        const std::vector<int16_t> ours = Values(p);
        ASSERT_EQ(ours.size(), input.size());
        DeleteProjekt(p);

        std::vector<std::string> outputs = {"apply.wav"};
        ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa applyplugin -s 0 '" + in + "' '" +
                                          dir.file("apply.wav") + "' " + c.apply + " >/dev/null 2>&1"),
                  0);
        if (!c.soxChain.empty()) {
            outputs.push_back("sox.wav");
            ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa sox -D '" + in + "' '" +
                                              dir.file("sox.wav") + "' " + c.soxChain + " >/dev/null 2>&1"),
                      0);
        }
        for (const std::string& name : outputs) {
            SCOPED_TRACE(name);
            const std::vector<int16_t> theirs = FileValues(dir.file(name));
            ASSERT_GE(theirs.size(), input.size());
            int worst = 0, changed = 0;
            for (size_t i = 0; i < input.size(); ++i) {
                worst = std::max(worst, std::abs(ours[i] - theirs[i]));
                changed += ours[i] != input[i];
            }
            EXPECT_LE(worst, c.tolerance);
            EXPECT_GT(changed, static_cast<int>(input.size()) / 2);
        }
    }
}

// Only the marked range changes, whatever its length against the block length; a cancelled
// editor leaves the project as it was and drops the graph, but the next editing starts from the
// chain it had.
TEST_F(OfflineEditingTest, RangesAndCancelling) {
    std::vector<int16_t> input(2 * 20000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<int16_t>(((i * 7919) % 40000) - 20000);
    ProjektInfo* p = WaveProject(input, 2);
    ASSERT_NE(p, nullptr);
    struct Case {
        int32_t start, length;
    };
    for (const Case c : {Case{100, 1}, Case{3000, 8191}, Case{0, 8192}, Case{1234, 16385}, Case{19990, 10}}) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
        std::vector<int16_t> before = Values(p);
        p->RangeInfo.ri_Left = c.start;
        p->RangeInfo.ri_Right = c.start + c.length;
        ScriptEditor({{kAmpStereo, {0.5f}}}, IDOK);
        EXPECT_EQ(OnOfflinePlugInEditing(p), 1);
        const std::vector<int16_t> after = Values(p);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const int64_t frame = static_cast<int64_t>(i / 2);
            if (frame >= c.start && frame < c.start + c.length)
                ASSERT_LE(std::abs(2 * after[i] - before[i]), 1) << i;
            else
                ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    // Cancelled: nothing changes and the graph goes, the chain is remembered.
    seenCounts.clear();
    const std::vector<int16_t> before = Values(p);
    ScriptEditor({{kAmpStereo, {0.5f}}}, IDCANCEL);
    EXPECT_EQ(OnOfflinePlugInEditing(p), 0);
    EXPECT_EQ(Values(p), before);
    EXPECT_EQ(*OfflineGraphSlot(), nullptr);
    EXPECT_TRUE(HasRememberedOfflineChain());
    // Reopened: the editor finds the cancelled editor's chain.
    ScriptEditor({}, IDOK, false);
    EXPECT_EQ(OfflineEditPlugIns(p), 1);
    ASSERT_EQ(seenCounts.size(), 2u);
    EXPECT_EQ(seenCounts[0], 1); // the chain of the last OK
    EXPECT_EQ(seenCounts[1], 1);
    // A range past the samples' end is cut to them; one starting behind the end does nothing.
    const std::vector<int16_t> whole = Values(p);
    EXPECT_EQ(ApplyOfflinePlugIns(p, 19995, 100, 19995), 1);
    EXPECT_EQ(ApplyOfflinePlugIns(p, 20000, 100, 0), 0);
    EXPECT_EQ(ApplyOfflinePlugIns(p, -5, 100, 0), 0);
    EXPECT_EQ(ApplyOfflinePlugIns(nullptr, 0, 100, 0), 0);
    const std::vector<int16_t> cut = Values(p);
    for (size_t i = 0; i < cut.size(); ++i)
        ASSERT_EQ(cut[i] != whole[i], i >= 2u * 19995 && whole[i] / 2 != whole[i]) << i;
    // Without offline graph nothing is applied.
    EndOfflineEditing();
    EXPECT_EQ(ApplyOfflinePlugIns(p, 0, 100, 0), 0);
    EXPECT_FALSE(HasRememberedOfflineChain());
}

// Escape held during the run ends it after the block being processed: the first block is changed,
// the rest of the range is as it was.
TEST_F(OfflineEditingTest, EscapeEndsTheRunAfterTheCurrentBlock) {
    std::vector<int16_t> input(2 * 3 * OFFLINE_BLOCK_FRAMES);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<int16_t>(((i * 7919) % 40000) - 20000);
    ProjektInfo* p = WaveProject(input, 2);
    ASSERT_NE(p, nullptr);
    p->RangeInfo.ri_Left = 0;
    p->RangeInfo.ri_Right = 3 * OFFLINE_BLOCK_FRAMES;
    ScriptEditor({{kAmpStereo, {0.5f}}}, IDOK);
    win32::InjectKey(VK_ESCAPE, true);
    EXPECT_EQ(OnOfflinePlugInEditing(p), 1);
    win32::InjectKey(VK_ESCAPE, false);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    const std::vector<int16_t> after = Values(p);
    ASSERT_EQ(after.size(), input.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < 2u * OFFLINE_BLOCK_FRAMES)
            ASSERT_LE(std::abs(2 * after[i] - input[i]), 1) << i;
        else
            ASSERT_EQ(after[i], input[i]) << i;
    }
    EXPECT_FALSE(GetStatusProgressState().running);
    SetContinueFlag(true);
}

// The preview plays the unit's range through the chain while the editor is open, looping over
// the range whatever its length against the buffer, two blocks a buffer, into the unit's slots in
// turn; without preview, and after the editor closes, a step gives nothing.
TEST_F(OfflineEditingTest, PreviewLoopsTheRangeThroughTheChain) {
    std::vector<int16_t> input(2 * 6000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<int16_t>(((i * 7919) % 40000) - 20000);
    ProjektInfo* p = WaveProject(input, 2);
    ASSERT_NE(p, nullptr);
    constexpr int32_t kFrames = 1024;
    struct Case {
        int32_t start, end;
    };
    for (const Case c : {Case{1000, 4000}, Case{0, 512}, Case{100, 1124}, Case{5000, 5300}}) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        std::vector<int16_t> slots[2] = {std::vector<int16_t>(2 * kFrames),
                                         std::vector<int16_t>(2 * kFrames)};
        PlayUnit unit{};
        unit.pu_Project = p;
        unit.pu_Kind = PU_KIND_OFFLINE_PREVIEW;
        unit.pu_BufferCount = 2;
        unit.pu_SlotIndex = 100;
        unit.pu_Channels = 2;
        unit.pu_BytesPerSample = 2;
        unit.pu_SamplesPerBuffer = kFrames;
        unit.pu_PlayBufferBytes = 4 * kFrames;
        unit.pu_PlayBuffers[0] = reinterpret_cast<char*>(slots[0].data());
        unit.pu_PlayBuffers[1] = reinterpret_cast<char*>(slots[1].data());
        unit.pu_RangeStart = c.start;
        unit.pu_RangeEnd = c.end;
        std::vector<int16_t> heard;
        std::vector<int32_t> filled;
        Editor() = [&](FilterGraph** slot) {
            InsertPlugInIntoSlot(nullptr, slot, 4 | SLOT_INSERT_NO_WINDOW, RegistryIndex(kAmpStereo), 4096);
            SetControls(*slot, 0, kAmpStereo, {0.5f});
            EXPECT_EQ(OfflinePreviewStep(&unit), 0); // not previewing yet
            EXPECT_TRUE(BeginOfflinePreview());
            // A step without its read-ahead plays silence and goes on.
            EXPECT_EQ(OfflinePreviewStep(&unit), 1);
            EXPECT_TRUE(std::all_of(slots[0].begin(), slots[0].end(), [](int16_t v) { return v == 0; }));
            unit.pu_SlotIndex = 100;
            unit.pu_PlayPosition = 0;
            for (int step = 0; step < 5; ++step) {
                // The plug-ins process before the mix; the step, a real-time section, only copies.
                ReadOfflinePreviewAhead(&unit, kFrames);
                win32::RunRealTime("feeder mix", [&] { EXPECT_EQ(OfflinePreviewStep(&unit), 1); });
                filled.push_back(unit.pu_SlotIndex);
                const std::vector<int16_t>& b = slots[unit.pu_SlotIndex];
                heard.insert(heard.end(), b.begin(), b.end());
            }
            // The ring buffer's one block goes on where the preview stands.
            PlayUnit ring = unit;
            ring.pu_BufferCount = 1;
            ring.pu_PlayBuffers[1] = nullptr;
            ReadOfflinePreviewAhead(&ring, kFrames);
            EXPECT_EQ(FillDirectSoundBlock(&ring, 4 * kFrames), 1);
            EXPECT_EQ(GetPlayStopRequest(), 0);
            heard.insert(heard.end(), slots[0].begin(), slots[0].end());
            return IDCANCEL;
        };
        EXPECT_EQ(OfflineEditPlugIns(p), 0);
        EXPECT_EQ(filled, (std::vector<int32_t>{0, 1, 0, 1, 0}));
        EXPECT_EQ(unit.pu_PlayPosition, 5 * kFrames);
        ASSERT_EQ(heard.size(), static_cast<size_t>(6 * 2 * kFrames));
        const int32_t length = c.end - c.start;
        for (size_t i = 0; i < heard.size(); ++i) {
            const size_t frame = c.start + (i / 2) % length;
            ASSERT_LE(std::abs(2 * heard[i] - input[2 * frame + i % 2]), 1) << i;
        }
        EXPECT_FALSE(IsOfflinePreviewActive());
        EXPECT_EQ(OfflinePreviewStep(&unit), 0);
        // Without preview the ring buffer's fill asks playback to stop.
        FillDirectSoundBlock(&unit, 4 * kFrames);
        EXPECT_EQ(GetPlayStopRequest(), 1);
        SetPlayStopRequest(0);
        EXPECT_EQ(OfflinePreviewOutputFloats(), 0);
    }
    DeleteProjekt(p);
}

// The block reader and writer: one interleaved record or two mono records, clipped at the end,
// nothing for bad parameters.
TEST_F(OfflineEditingTest, BlockReaderAndWriter) {
    std::vector<int16_t> stereo(2 * 100);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<int16_t>(i);
    ProjektInfo* p = WaveProject(stereo, 2);
    ASSERT_NE(p, nullptr);
    SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    OfflineBlockParams one{p, {s, nullptr}, 1, 1.0f};
    float block[64];
    ASSERT_EQ(ReadOfflineBlock(block, &one, 10, 95), 5);
    EXPECT_EQ(block[0], 190.0f);
    EXPECT_EQ(block[9], 199.0f);
    const float loud[4] = {40000.0f, -40000.0f, 1.5f, -1.5f};
    ASSERT_EQ(WriteOfflineBlock(loud, &one, 2, 0), 2);
    const std::vector<int16_t> v = Values(p);
    EXPECT_EQ(v[0], 32767);
    EXPECT_EQ(v[1], -32768);
    EXPECT_EQ(std::abs(v[2]), 1);
    struct Bad {
        const char* name;
        OfflineBlockParams params;
        int32_t frames;
        int64_t position;
    };
    const Bad bad[] = {
        {"no record", {p, {nullptr, nullptr}, 1, 1.0f}, 4, 0},
        {"three records", {p, {s, s}, 3, 1.0f}, 4, 0},
        {"two records, not mono", {p, {s, s}, 2, 1.0f}, 4, 0},
        {"past the end", one, 4, 100},
        {"negative position", one, 4, -1},
        {"no frames", one, 0, 0},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(ReadOfflineBlock(block, &b.params, b.frames, b.position), 0);
        EXPECT_EQ(WriteOfflineBlock(block, &b.params, b.frames, b.position), 0);
    }
    EXPECT_EQ(ReadOfflineBlock(block, nullptr, 4, 0), 0);
    EXPECT_EQ(ReadOfflineBlock(nullptr, &one, 4, 0), 0);
}

} // namespace
