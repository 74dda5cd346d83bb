// The plug-in editor run modally and driven through the answer hook: the chain it shows, and
// what its buttons do to the graph, on a real-time slot and on the offline graph.
#include "audio/PlugInEditorDialog.h"
#include "audio/AudioWindowHooks.h"
#include "audio/AudioWindows.h"
#include "audio/OfflineEditing.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInPersistence.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "samples/AudioSampleFixture.h"

#include "PlugInHostFixture.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kFreeverb = 1123; // cmt freeverb3, stereo
constexpr unsigned long kAmpStereo = 1049;

using plugintest::RegistryIndex;

void Click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}
void Select(HWND dlg, int list, int row) {
    SendMessageA(GetDlgItem(dlg, list), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dlg, list)));
}
int Rows(HWND dlg, int list) {
    return static_cast<int>(SendMessageA(GetDlgItem(dlg, list), LB_GETCOUNT, 0, 0));
}
// The chain as the editor shows it: each row's name and image.
std::vector<std::pair<std::string, int>> Chain(HWND dlg) {
    std::vector<std::pair<std::string, int>> rows;
    HWND list = GetDlgItem(dlg, IDC_PLUGIN_CHAIN);
    for (int i = 0; i < Rows(dlg, IDC_PLUGIN_CHAIN); ++i) {
        char text[256] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text,
                          static_cast<int>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    }
    return rows;
}
// A key pressed in a list, which offers it to the dialog first.
void Key(HWND dlg, int list, UINT key) {
    SendMessageA(GetDlgItem(dlg, list), WM_KEYDOWN, key, 0);
}
// A mouse message at x pixels into the row of a list.
void Mouse(HWND dlg, int list, UINT message, int row, int x) {
    HWND lb = GetDlgItem(dlg, list);
    RECT r{};
    ASSERT_NE(SendMessageA(lb, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)),
              LB_ERR);
    SendMessageA(lb, message, message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(x, r.top + 2));
    SendMessageA(lb, message == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(x, r.top + 2));
}
bool Shown(HWND dlg, int id) {
    return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE;
}
bool Enabled(HWND dlg, int id) {
    return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}

std::vector<int32_t>& Opened() {
    static std::vector<int32_t> opened;
    return opened;
}

class PlugInEditorTest : public plugintest::PlugInHostTest {
protected:
    void SetUp() override {
        PlugInHostTest::SetUp();
        if (HasFatalFailure())
            return;
        // The editor answers through the case's script, every other question by default.
        win32::SetAnswerHook([this](const win32::Question& q) {
            if (q.kind != "Dialog:Plugins DirectX") {
                messages.push_back(q.text);
                return q.defaultAnswer;
            }
            HWND dlg = FindWindowA(nullptr, "Plugins DirectX");
            EXPECT_NE(dlg, nullptr);
            ++dialogs;
            if (dlg)
                ShowWindow(dlg, SW_SHOW); // as the modal loop does when it first idles
            return dlg && script ? script(dlg) : IDCANCEL;
        });
        FreeClipboardBlobs();
        Opened().clear();
        SetPlugInWindowOpener([](FilterGraph*, int32_t position) { Opened().push_back(position); });
    }
    void TearDown() override {
        SetPlugInWindowOpener(nullptr);
        FreeClipboardBlobs();
        ExitAM();
        PlugInHostTest::TearDown();
    }
    ProjektInfo* Arrangement() { return NewArrangement(); }

    std::function<int(HWND)> script;
    int dialogs = 0;
};

// On a real-time slot: the rows follow the chain through insert, mute, move, copy, remove and
// paste; the mono option shows and the offline ones do not.
TEST_F(PlugInEditorTest, RealTimeChainFollowsTheButtons) {
    ProjektInfo* p = Arrangement();
    ASSERT_NE(p, nullptr);
    auto** slot = reinterpret_cast<FilterGraph**>(&p->pi_MasterFX.mf_MasterInsert);
    InsertPlugInIntoSlot(p, slot, 2 | SLOT_INSERT_NO_WINDOW, RegistryIndex(kAmpStereo), 4096);
    ASSERT_NE(*slot, nullptr);
    char ampName[PLUGIN_NAME_BYTES] = {};
    ASSERT_EQ(PlugInName(RegistryIndex(kAmpStereo) + 1, ampName), S_OK);
    char reverbName[PLUGIN_NAME_BYTES] = {};
    ASSERT_EQ(PlugInName(RegistryIndex(kFreeverb) + 1, reverbName), S_OK);
    script = [&](HWND dlg) {
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_INSTALLED), PlugInMenuCount());
        EXPECT_TRUE(Shown(dlg, IDC_PLUGIN_MONO));
        EXPECT_FALSE(Shown(dlg, IDC_PLUGIN_OFFLINE_OPTION));
        EXPECT_FALSE(Shown(dlg, IDC_PLUGIN_OFFLINE_BUTTON));
        EXPECT_FALSE(Enabled(dlg, IDC_PLUGIN_PASTE)); // the clipboard is empty
        EXPECT_TRUE(((*slot)->fg_StateFlags & GRAPH_STATE_EDITOR_OPEN) != 0);
        using Rows_ = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(Chain(dlg), (Rows_{{ampName, PLUGIN_ROW_ACTIVE}}));
        // A plug-in behind the selected one, its window opened.
        Select(dlg, IDC_PLUGIN_CHAIN, 0);
        Select(dlg, IDC_PLUGIN_INSTALLED, RegistryIndex(kFreeverb));
        Click(dlg, IDC_PLUGIN_INSERT);
        EXPECT_EQ(Chain(dlg), (Rows_{{ampName, PLUGIN_ROW_ACTIVE}, {reverbName, PLUGIN_ROW_ACTIVE}}));
        EXPECT_EQ(Opened(), std::vector<int32_t>{1});
        Click(dlg, IDC_PLUGIN_MUTE); // the new one is selected
        Click(dlg, IDC_PLUGIN_UP);
        EXPECT_EQ(Chain(dlg), (Rows_{{reverbName, PLUGIN_ROW_MUTED}, {ampName, PLUGIN_ROW_ACTIVE}}));
        PInNode* first = nullptr;
        EXPECT_EQ((*slot)->FindNodeByPosition(0, &first), S_OK);
        EXPECT_TRUE(first && first->pn_State == PLUGIN_MUTED && std::string(first->pn_Name) == reverbName);
        Click(dlg, IDC_PLUGIN_COPY);
        EXPECT_TRUE(Enabled(dlg, IDC_PLUGIN_PASTE));
        Click(dlg, IDC_PLUGIN_REMOVE);
        Click(dlg, IDC_PLUGIN_REMOVE);
        EXPECT_TRUE(Chain(dlg).empty());
        Click(dlg, IDC_PLUGIN_PASTE);
        EXPECT_EQ(Chain(dlg), (Rows_{{reverbName, PLUGIN_ROW_MUTED}, {ampName, PLUGIN_ROW_ACTIVE}}));
        Select(dlg, IDC_PLUGIN_CHAIN, 0);
        Click(dlg, IDC_PLUGIN_DOWN);
        Click(dlg, IDC_PLUGIN_DOWN); // already the last: nothing
        EXPECT_EQ(Chain(dlg), (Rows_{{ampName, PLUGIN_ROW_ACTIVE}, {reverbName, PLUGIN_ROW_MUTED}}));
        // A waveOut buffer reaching the editor goes to the playback, which finds no such buffer.
        messages.clear();
        SendMessageA(dlg, MM_WOM_DONE, 0, 0);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(!messages.empty() &&
                    messages[0].find("No WaveInstance while WomData") != std::string::npos);
        // A change made elsewhere (the mixer's bypass) shows once the editor is told.
        EXPECT_EQ((*slot)->fg_Editor, static_cast<void*>(dlg));
        (*slot)->ToggleMute(0);
        RefreshEditorDialog(*slot);
        EXPECT_EQ(Chain(dlg), (Rows_{{ampName, PLUGIN_ROW_MUTED}, {reverbName, PLUGIN_ROW_MUTED}}));
        return IDOK;
    };
    EXPECT_EQ(RunPlugInEditor(p, slot), IDOK);
    EXPECT_EQ(dialogs, 1);
    ASSERT_NE(*slot, nullptr);
    EXPECT_EQ((*slot)->GetCount(), 2);
    EXPECT_EQ((*slot)->fg_StateFlags & GRAPH_STATE_EDITOR_OPEN, 0u);
    EXPECT_EQ((*slot)->fg_Editor, nullptr);
    ASSERT_NE((*slot)->fg_EditorPlacement, nullptr); // the next editor opens where this one was
    EXPECT_EQ((*slot)->fg_EditorPlacement->length, sizeof(WINDOWPLACEMENT));

    // Emptied and closed: the slot's chain goes with the editor.
    script = [&](HWND dlg) {
        Select(dlg, IDC_PLUGIN_CHAIN, 1);
        Click(dlg, IDC_PLUGIN_REMOVE);
        Click(dlg, IDC_PLUGIN_REMOVE);
        Click(dlg, IDC_PLUGIN_REMOVE); // nothing left to remove
        EXPECT_TRUE(Chain(dlg).empty());
        return IDCANCEL;
    };
    EXPECT_EQ(RunPlugInEditor(p, slot), IDCANCEL);
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(RunPlugInEditor(p, slot), -1); // no graph, no editor
    EXPECT_EQ(dialogs, 2);
}

// The lists' keys: the left arrow inserts, M and S mute and solo, E opens, Delete removes in the
// chain and, after the question, lists the installed plug-ins anew.
// The mouse in the lists: a right click on an installed plug-in inserts it; in the chain a click
// or double click on a row's icon mutes it, a double click on its text or a right click opens it.
TEST_F(PlugInEditorTest, ListClicks) {
    ProjektInfo* p = Arrangement();
    ASSERT_NE(p, nullptr);
    auto** slot = reinterpret_cast<FilterGraph**>(&p->pi_MasterFX.mf_MasterInsert);
    InsertPlugInIntoSlot(p, slot, 2 | SLOT_INSERT_NO_WINDOW, RegistryIndex(kAmpStereo), 4096);
    ASSERT_NE(*slot, nullptr);
    script = [&](HWND dlg) {
        Select(dlg, IDC_PLUGIN_CHAIN, 0);
        Opened().clear();
        Mouse(dlg, IDC_PLUGIN_INSTALLED, WM_RBUTTONDOWN, RegistryIndex(kFreeverb), 30);
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_CHAIN), 2);
        EXPECT_EQ(Opened(), std::vector<int32_t>{1});
        const int icon = PLUGIN_ROW_ICON_PIXELS / 2, text = PLUGIN_ROW_ICON_PIXELS + 20;
        struct Step {
            UINT message;
            int row, x;
            int image;                  // the row's image afterwards
            std::vector<int32_t> opens; // plug-ins opened by the step
        } steps[] = {
            {WM_LBUTTONDOWN, 1, icon, PLUGIN_ROW_MUTED, {}},
            {WM_LBUTTONDOWN, 1, text, PLUGIN_ROW_MUTED, {}},
            {WM_LBUTTONDBLCLK, 1, icon, PLUGIN_ROW_ACTIVE, {}},
            {WM_LBUTTONDBLCLK, 1, text, PLUGIN_ROW_ACTIVE, {1}},
            {WM_RBUTTONDOWN, 0, icon, PLUGIN_ROW_ACTIVE, {0}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.message << " row " << step.row << " x " << step.x);
            Opened().clear();
            Mouse(dlg, IDC_PLUGIN_CHAIN, step.message, step.row, step.x);
            EXPECT_EQ(Chain(dlg).at(step.row).second, step.image);
            EXPECT_EQ(Opened(), step.opens);
            EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_PLUGIN_CHAIN), LB_GETCURSEL, 0, 0), step.row);
        }
        return IDOK;
    };
    EXPECT_EQ(RunPlugInEditor(p, slot), IDOK);
    PInNode* node = nullptr;
    ASSERT_EQ((*slot)->FindNodeByPosition(1, &node), S_OK);
    EXPECT_NE(node->pn_State, PLUGIN_MUTED);
}

// Two chains: the rows show the first under "Pre" and the second under "Post"; commands work on
// the selected row's chain, and the first chain's last plug-in moved down goes to the front of
// the second, in both graphs and both stored chains.
TEST_F(PlugInEditorTest, TwoChainsUnderPreAndPost) {
    ProjektInfo* p = Arrangement();
    ASSERT_NE(p, nullptr);
    auto** first = reinterpret_cast<FilterGraph**>(&p->pi_MasterFX.mf_MasterInsert);
    auto** second = reinterpret_cast<FilterGraph**>(&p->pi_MasterFX.mf_Aux1Plugin);
    InsertPlugInIntoSlot(p, first, 2 | SLOT_INSERT_NO_WINDOW, RegistryIndex(kAmpStereo), 4096);
    InsertPlugInIntoSlot(p, second, 3 | SLOT_INSERT_NO_WINDOW, RegistryIndex(kFreeverb), 4096);
    ASSERT_NE(*first, nullptr);
    ASSERT_NE(*second, nullptr);
    char amp[PLUGIN_NAME_BYTES] = {}, reverb[PLUGIN_NAME_BYTES] = {};
    ASSERT_EQ(PlugInName(RegistryIndex(kAmpStereo) + 1, amp), S_OK);
    ASSERT_EQ(PlugInName(RegistryIndex(kFreeverb) + 1, reverb), S_OK);
    const std::string pre = "-------------Pre--------------------------------";
    const std::string post = "-------------Post-----------------------------";
    using Rows = std::vector<std::pair<std::string, int>>;
    script = [&](HWND dlg) {
        EXPECT_EQ(Chain(dlg), (Rows{{pre, PLUGIN_ROW_NONE},
                                    {amp, PLUGIN_ROW_ACTIVE},
                                    {post, PLUGIN_ROW_NONE},
                                    {reverb, PLUGIN_ROW_ACTIVE}}));
        Select(dlg, IDC_PLUGIN_CHAIN, 3);
        Click(dlg, IDC_PLUGIN_MUTE);
        EXPECT_EQ(Chain(dlg).at(3).second, PLUGIN_ROW_MUTED);
        EXPECT_EQ(Chain(dlg).at(1).second, PLUGIN_ROW_ACTIVE);
        Select(dlg, IDC_PLUGIN_CHAIN, 1);
        Click(dlg, IDC_PLUGIN_DOWN);
        EXPECT_EQ(Chain(dlg), (Rows{{pre, PLUGIN_ROW_NONE},
                                    {post, PLUGIN_ROW_NONE},
                                    {amp, PLUGIN_ROW_ACTIVE},
                                    {reverb, PLUGIN_ROW_MUTED}}));
        EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_PLUGIN_CHAIN), LB_GETCURSEL, 0, 0), 2);
        Click(dlg, IDC_PLUGIN_UP); // at the front of its chain: stays
        EXPECT_EQ(Chain(dlg).at(2).first, amp);
        // Inserting on the "Pre" row puts the plug-in at the front of the first chain.
        Select(dlg, IDC_PLUGIN_CHAIN, 0);
        Select(dlg, IDC_PLUGIN_INSTALLED, RegistryIndex(kFreeverb));
        Click(dlg, IDC_PLUGIN_INSERT);
        EXPECT_EQ(Chain(dlg).at(1).first, reverb);
        EXPECT_EQ(Chain(dlg).at(2).first, post);
        return IDOK;
    };
    EXPECT_EQ(RunPlugInEditor(p, first, second), IDOK);
    ASSERT_NE(*first, nullptr);
    ASSERT_NE(*second, nullptr);
    EXPECT_EQ((*first)->GetCount(), 1);
    ASSERT_EQ((*second)->GetCount(), 2);
    PInNode* moved = nullptr;
    ASSERT_EQ((*second)->FindNodeByPosition(0, &moved), S_OK);
    EXPECT_STREQ(moved->pn_Name, amp);
    EXPECT_EQ(moved->pn_Graph, *second);
    EXPECT_EQ((*second)->fg_StateFlags & GRAPH_STATE_EDITOR_OPEN, 0u);
    // The moved plug-in works in its new chain (the reverb behind it muted): Gain 0.5 halves.
    plugintest::SetControls(moved, kAmpStereo, {0.5f});
    const int32_t savedFormat = SaveSampleBase.ssb_MixSampleFormat;
    SaveSampleBase.ssb_MixSampleFormat = 1;
    std::vector<int16_t> dry(2 * 300), wet;
    for (size_t i = 0; i < dry.size(); ++i)
        dry[i] = static_cast<int16_t>(static_cast<int>(i) * 37 - 11000);
    wet = dry;
    AMCalcBufferShortLoop(wet.data(), static_cast<int32_t>(wet.size() * 2), *second);
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_LE(std::abs(wet[i] * 2 - dry[i]), 1) << i;
    StopGraph(*second);
    SaveSampleBase.ssb_MixSampleFormat = savedFormat;
    // The second graph's stored-size estimate grew by the moved plug-in as by an inserted one.
    for (FilterGraph* g : {*second}) {
        uint64_t want = GRAPH_STORED_BASE;
        for (int32_t i = 0; i < g->GetCount(); ++i) {
            PInNode* node = nullptr;
            ASSERT_EQ(g->FindNodeByPosition(i, &node), S_OK);
            want += node->pn_StoredSize + GRAPH_STORED_PER_PLUGIN;
        }
        EXPECT_EQ(g->fg_StoredSize, want);
    }
}

TEST_F(PlugInEditorTest, ListKeys) {
    ProjektInfo* p = Arrangement();
    ASSERT_NE(p, nullptr);
    auto** slot = reinterpret_cast<FilterGraph**>(&p->pi_MasterFX.mf_MasterInsert);
    InsertPlugInIntoSlot(p, slot, 2 | SLOT_INSERT_NO_WINDOW, RegistryIndex(kAmpStereo), 4096);
    ASSERT_NE(*slot, nullptr);
    int questions = 0;
    auto answerQuestions = win32::SetAnswerHook(nullptr);
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind == "Dialog:Plugins DirectX")
            return answerQuestions(q);
        ++questions;
        return q.buttons.empty() ? IDOK : 1; // the first button: go on
    });
    script = [&](HWND dlg) {
        Select(dlg, IDC_PLUGIN_INSTALLED, RegistryIndex(kFreeverb));
        Select(dlg, IDC_PLUGIN_CHAIN, 0);
        Key(dlg, IDC_PLUGIN_INSTALLED, VK_LEFT);
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_CHAIN), 2);
        Key(dlg, IDC_PLUGIN_CHAIN, 'M');
        EXPECT_EQ(Chain(dlg).at(1).second, PLUGIN_ROW_MUTED);
        Key(dlg, IDC_PLUGIN_CHAIN, 'S');
        EXPECT_EQ(Chain(dlg).at(1).second, PLUGIN_ROW_ACTIVE);
        EXPECT_EQ(Chain(dlg).at(0).second, PLUGIN_ROW_MUTED); // the other is muted by the solo
        Opened().clear();
        Key(dlg, IDC_PLUGIN_CHAIN, 'E');
        EXPECT_EQ(Opened(), std::vector<int32_t>{1});
        Key(dlg, IDC_PLUGIN_CHAIN, VK_DELETE);
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_CHAIN), 1);
        Key(dlg, IDC_PLUGIN_INSTALLED, VK_DELETE);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_INSTALLED), PlugInMenuCount());
        EXPECT_GT(PlugInMenuCount(), 0);
        return IDOK;
    };
    EXPECT_EQ(RunPlugInEditor(p, slot), IDOK);
    win32::SetAnswerHook(answerQuestions);
}

// The offline editing opens the editor itself: the offline options show, the mono one does not,
// and a chain built there is what the command applies.
TEST_F(PlugInEditorTest, OfflineEditingRunsTheEditor) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_FileName = "clip.RAP";
    d.pd_Folder = folderText.c_str();
    d.pd_Sample.sd_Length = 1000;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
    ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
    ASSERT_NE(p, nullptr);
    p->pi_Periods = 44100;
    script = [&](HWND dlg) {
        EXPECT_FALSE(Shown(dlg, IDC_PLUGIN_MONO));
        EXPECT_TRUE(Shown(dlg, IDC_PLUGIN_OFFLINE_OPTION));
        EXPECT_TRUE(Chain(dlg).empty());
        Select(dlg, IDC_PLUGIN_INSTALLED, RegistryIndex(kAmpStereo));
        Click(dlg, IDC_PLUGIN_INSERT);
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_CHAIN), 1);
        return IDOK;
    };
    EXPECT_EQ(OfflineEditPlugIns(p), 1);
    ASSERT_NE(*OfflineGraphSlot(), nullptr);
    EXPECT_EQ((*OfflineGraphSlot())->GetCount(), 1);
    // Opened again it shows the remembered chain; cancelled, no graph stays.
    script = [&](HWND dlg) {
        EXPECT_EQ(Rows(dlg, IDC_PLUGIN_CHAIN), 1);
        return IDCANCEL;
    };
    EXPECT_EQ(OfflineEditPlugIns(p), 0);
    EXPECT_EQ(*OfflineGraphSlot(), nullptr);
    EXPECT_EQ(dialogs, 2);
}

// Without the engine's windows handed in, the offline editing shows no editor and applies
// nothing, and the built-in reverb is set up without its dialog.
TEST_F(PlugInEditorTest, WithoutTheWindowsNothingOpens) {
    SetAudioWindowHooks(nullptr);
    ProjektInfo* p = Arrangement();
    ASSERT_NE(p, nullptr);
    int others = 0;
    win32::SetAnswerHook([&](const win32::Question& q) {
        ++others;
        return q.defaultAnswer;
    });
    EXPECT_EQ(OfflineEditPlugIns(p), 0);
    EXPECT_EQ(*OfflineGraphSlot(), nullptr);
    SelectBuiltInReverb(p, 3); // the first aux bus
    EXPECT_TRUE(p->pi_MasterFX.mf_Flags & MFX_FLAG_AUX1_RETURNS);
    EXPECT_EQ(others, 0);
    RegisterAudioWindows();
}

} // namespace
