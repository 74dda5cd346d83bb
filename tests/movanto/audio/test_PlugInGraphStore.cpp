// The installed LADSPA plug-ins as the host lists them, against ladspa-sdk's own tools; and a
// track's chain of them written as its "tdrx" payload and read back into a new graph: the same
// plug-ins with every control value bit for bit, and the mute and solo states.
#include "audio/PlugInGraph.h"
#include "audio/PlugInGraphStore.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "project/ProjectChunks.h"
#include "samples/AudioSampleFixture.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kAmpStereo = 1049; // amp.so amp_stereo: one control, "Gain"

// Only Data1 carries the plug-in id; the other fields are the same for each LADSPA plug-in.
// RegistryMatchesLadspaTools relies on this when it tells LADSPA filters from others.
CLSID LadspaClsid(unsigned long id) {
    CLSID c{0, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x64, 0x78, 0x70, 0x6C, 0x67}};
    c.Data1 = id;
    return c;
}

// What the plug-in's IPersistStream saves: its id, the count and the control values.
std::vector<uint8_t> Saved(PInNode* node) {
    IStream* s = nullptr;
    // TRUE hands the memory block to the stream, so the final Release frees it. That is why the
    // bytes are copied out before Release and the handle is not freed here.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    EXPECT_EQ(node->pn_Persist->Save(s, FALSE), S_OK);
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(s, &h);
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // A move by zero from the current position reports that position, which after Save is the
    // number of bytes written. The memory block itself may be larger than that, so its own size
    // would not do as the length.
    s->Seek(zero, STREAM_SEEK_CUR, &end);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> bytes(p, p + end.QuadPart);
    GlobalUnlock(h);
    s->Release();
    return bytes;
}

// Sets the control through the plug-in's own Load rather than a parameter call: it builds the
// saved form by hand, 12 bytes made of the id, a count of 1 and one float.
void SetGain(PInNode* node, float gain) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    const DWORD header[2] = {static_cast<DWORD>(kAmpStereo), 1};
    s->Write(header, sizeof header, nullptr);
    s->Write(&gain, 4, nullptr);
    LARGE_INTEGER zero{};
    // The writes leave the position at byte 12, and Load reads from the current position, so
    // without the rewind it would find nothing.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(node->pn_Persist->Load(s), S_OK);
    s->Release();
}

// Gives each test a settings file in its own temporary folder, the plug-in registry, and a project
// with one track whose plug-in slot starts empty. SetUp changes process-wide state (settings path,
// message hook, play unit, sample base), and TearDown undoes that.
class PlugInGraphStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", DXLADSPA_DIR, 1);
        setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
        // The path in use is kept for TearDown. The switch comes before the first WriteSettingInt,
        // so the setting lands in the temporary file.
        saved = CAppServices::GetSettingsFile();
        CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
        CAppServices::WriteSettingInt("DirectX", "IgnoreOldRuntime", 1);
        ASSERT_EQ(InitSampleBase(), 1);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        // Each question is answered with its default, so no message box waits for a user during
        // the run.
        previousHook = win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        InitAM();
        int32_t value = 0;
        // A skip here also skips the test body, but TearDown still runs. The project is still null
        // then, hence the check there.
        if (PlugInIndexFromClsid(LadspaClsid(kAmpStereo), &value) != 0)
            GTEST_SKIP() << "ladspa-sdk's amp.so is not installed";
        SaveSampleBase.ssb_MixSampleFormat = 1;
        PlayUnits[0].pu_SamplesPerBuffer = 1024;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = 44100;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folderText.c_str();
        project = NewProjekt(&d, 0);
        ASSERT_NE(project, nullptr);
        project->pi_Periods = 44100;
        // pd_TrackCount is 1, so the first entry of the list is the track whose slot the tests
        // use.
        track = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override {
        if (project) {
            // The graphs hang on the project's tracks, so they are closed while the project still
            // exists.
            CloseAllGrafs(project, 0);
            DeleteProjekt(project);
        }
        // Takes the head of the list until none is left, which relies on DeleteProjekt unlinking
        // the project. It must come before FreeSampleBase, because the loop reads SampleBase.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
        PlayUnits[0].pu_SamplesPerBuffer = 0;
        win32::SetAnswerHook(previousHook);
        CAppServices::SetSettingsFile(saved);
        CoUninitialize();
    }
    // Returns the address of the track's plug-in field, not the graph, so that inserting, closing
    // and reading can set or clear the pointer in the track itself.
    FilterGraph** Slot() { return reinterpret_cast<FilterGraph**>(&track->si_MixerBlock.tf_Plugin); }
    // Goes through the slot on each call, so it also finds the nodes of the graph that replaced a
    // closed one. Positions count from 0.
    PInNode* Node(int32_t position) {
        PInNode* n = nullptr;
        EXPECT_EQ((*Slot())->FindNodeByPosition(position, &n), 0);
        return n;
    }

    testsupport::ScopedTempDir dir;
    // Must stay below dir, since members are initialised in the order they are declared.
    std::string folderText = dir.str();
    CString saved;
    win32::AnswerHook previousHook;
    ProjektInfo* project = nullptr;
    SampleInfo* track = nullptr;
};

// Each case builds three copies of the amplifier, notes their saved bytes, writes the chain to a
// chunk, closes the graph and reads the chunk into the empty slot.
TEST_F(PlugInGraphStoreTest, TrackChainComesBackBitForBit) {
    int32_t value = 0;
    ASSERT_EQ(PlugInIndexFromClsid(LadspaClsid(kAmpStereo), &value), 0);
    struct Case {
        const char* what;
        int32_t solo, muted; // positions, -1 for none
        // Expected state by position after reading back. In the solo case positions 0 and 1 are
        // expected muted, although only position 2 is toggled.
        std::vector<int32_t> states;
    } cases[] = {
        {"plain", -1, -1, {PLUGIN_ACTIVE, PLUGIN_ACTIVE, PLUGIN_ACTIVE}},
        {"one muted", -1, 1, {PLUGIN_ACTIVE, PLUGIN_MUTED, PLUGIN_ACTIVE}},
        {"one solo", 2, -1, {PLUGIN_MUTED, PLUGIN_MUTED, PLUGIN_SOLO}},
    };
    // One third and 1.9999999 have no exact binary form, so a detour through rounded text would
    // show up as changed bytes.
    const float gains[3] = {0.5f, 1.0f / 3.0f, 1.9999999f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i)
            InsertPlugInIntoSlot(project, Slot(), PLUGIN_SLOT_TRACK | SLOT_INSERT_NO_WINDOW, value - 2, 4096);
        ASSERT_NE(*Slot(), nullptr);
        ASSERT_EQ((*Slot())->GetCount(), 3);
        std::vector<std::vector<uint8_t>> before;
        for (int i = 0; i < 3; ++i) {
            // Each position gets its own gain. The plug-ins are otherwise identical, so this is
            // what reveals a changed order after reading.
            SetGain(Node(i), gains[i]);
            before.push_back(Saved(Node(i)));
        }
        if (c.muted >= 0)
            (*Slot())->ToggleMute(c.muted);
        if (c.solo >= 0)
            (*Slot())->ToggleSolo(c.solo);
        std::vector<uint8_t> chunk;
        ASSERT_TRUE(WritePlugInChainChunk({CKID_tdrx, project, track, nullptr}, &chunk));
        // The graph's stored blob goes with it.
        FreeGraphBlob(&(*Slot())->fg_StoredBlob);
        CloseGraf(Slot(), 1);
        ASSERT_EQ(*Slot(), nullptr);

        // Reopening: the chunk read into the empty slot.
        ASSERT_TRUE(ReadPlugInChainChunk({CKID_tdrx, project, track, nullptr}, chunk.data(),
                                         static_cast<uint32_t>(chunk.size())));
        ASSERT_NE(*Slot(), nullptr);
        ASSERT_EQ((*Slot())->GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Node(i)->pn_Clsid, LadspaClsid(kAmpStereo));
            EXPECT_EQ(Saved(Node(i)), before[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(Node(i)->pn_State, c.states[static_cast<size_t>(i)]) << i;
        }
        // The next case fills the same slot; a graph left here would make its count 6 instead of
        // 3.
        CloseGraf(Slot(), 1);
    }
}

// Every plug-in listplugins names with one or two audio inputs and as many outputs is listed
// under its Name, sorted and numbered, less the hidden ones; a folder prefix gathers a package.
TEST_F(PlugInGraphStoreTest, RegistryMatchesLadspaTools) {
    const std::string python = testsupport::SystemPython();
    // The command fails if just one of the two tools is missing.
    if (python.empty() || testsupport::RunCommand("which listplugins analyseplugin >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 or ladspa-sdk's tools are not installed";
    std::string listed;
    ASSERT_EQ(testsupport::RunCommand(python + " " + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/audio/ladspa_registry_check.py",
                                      &listed),
              0)
        << listed;
    std::vector<std::string> want;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "Stereo Amplifier" && line != "Mono Amplifier")
            want.push_back(line);
    // Guards the comparison below against passing on two nearly empty lists.
    ASSERT_GT(want.size(), 10u);
    // An ini of this test's own: tests run side by side.
    testsupport::ScopedTempDir iniFolder;
    SetDxPluginsIniPath(iniFolder.file("DxPlugins.ini").c_str());
    {
        // The inner block closes the file, so its text is on disk before the scan reads it.
        std::ofstream ini(DxPluginsIniPath());
        ini << "[DirectX_Folders]\nFolder01=\"TAP \"\n[DirectX_Hide]\nStereo Amplifier=1\nMono Amplifier=1\n";
    }
    ClearPlugInRegistry();
    ReadPlugInFolders();
    EXPECT_EQ(ScanAudioPlugIns(), 0);
    SetDxPluginsIniPath(nullptr);
    // The LADSPA plug-ins among the listed filters (other tests may register filters of their own).
    std::vector<std::string> got;
    char name[PLUGIN_NAME_BYTES];
    for (int32_t i = 1; PlugInName(i, name) == 0; ++i) {
        CLSID c{};
        PlugInClsid(i, &c);
        // Copies the candidate's Data1 into the fixed pattern, so the comparison ignores the id
        // and looks only at the remaining fields.
        CLSID ladspa = LadspaClsid(0);
        ladspa.Data1 = c.Data1;
        if (c == ladspa)
            got.push_back(name);
    }
    // Sorted by name, letters compared as lower case.
    auto lower = [](std::string s) {
        // The parameter is unsigned char because tolower is undefined for negative values other
        // than EOF.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [&](const std::string& a, const std::string& b) {
        return lower(a) < lower(b);
    }));
    // The registry orders without regard to case and the script may order otherwise, so both lists
    // are sorted by plain byte order. A duplicate on one side still fails.
    std::vector<std::string> a = got, b = want;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_GE(PlugInCount(), static_cast<int32_t>(got.size()) + 1);

    // The "TAP " folder holds exactly the tap-plugins, and nothing of them stays in the root.
    const auto taps = static_cast<int32_t>(
        std::count_if(got.begin(), got.end(), [](const std::string& n) { return n.rfind("TAP ", 0) == 0; }));
    ASSERT_GT(taps, 1);
    SetPlugInMenuTarget(nullptr, PLUGIN_SLOT_TRACK, 0, project);
    HMENU root = CreatePopupMenu();
    HMENU subs[PLUGIN_MENU_SUBMENUS];
    for (HMENU& m : subs)
        m = CreatePopupMenu();
    BuildPlugInMenu(root, subs);
    int32_t tapFolders = 0;
    for (int i = 0; i < GetMenuItemCount(root); ++i) {
        char text[256] = {};
        GetMenuStringA(root, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(root, i)) {
            if (std::string(text) == "TAP ") {
                ++tapFolders;
                EXPECT_EQ(GetMenuItemCount(sub), taps);
            }
        } else {
            // rfind with start 0 can only match at the beginning: 0 means the text starts with the
            // prefix, anything else is npos.
            EXPECT_NE(std::string(text).rfind("TAP ", 0), 0u) << text;
        }
    }
    EXPECT_EQ(tapFolders, 1);
    // Destroying the root also destroys the submenus attached to it. The loop below must therefore
    // touch only the unattached ones, which it recognises by their having no items.
    DestroyMenu(root);
    for (HMENU m : subs)
        if (GetMenuItemCount(m) == 0)
            DestroyMenu(m);
}

} // namespace
