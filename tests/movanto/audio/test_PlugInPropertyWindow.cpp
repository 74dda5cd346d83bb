// A plug-in's property window: its pages, its navigation and presets, reopening and closing, on
// the test filter with three pages and 129 presets and on a LADSPA plug-in's generic page.
#include "audio/PlugInPropertyWindow.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "samples/AudioSampleFixture.h"

#include "PlugInTestFilters.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

CLSID LadspaClsid(unsigned long id) {
    CLSID c{0, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x64, 0x78, 0x70, 0x6C, 0x67}};
    c.Data1 = id;
    return c;
}

int32_t RegistryIndex(const CLSID& clsid) {
    int32_t value = 0;
    return PlugInIndexFromClsid(clsid, &value) == 0 ? value - 2 : -1;
}

void Click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}
bool Enabled(HWND dlg, int id) {
    return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}

class PlugInPropertyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", DXLADSPA_DIR, 1);
        setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
        saved = CNelk4App::GetSettingsFile();
        CNelk4App::SetSettingsFile(dir.file("settings.ini").c_str());
        CNelk4App::WriteSettingInt("DirectX", "IgnoreOldRuntime", 1);
        ASSERT_EQ(InitSampleBase(), 1);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(RegisterPlugInTestFilters(), S_OK);
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            messages.push_back(q.text);
            return IDOK;
        });
        InitAM();
        // The host starts once a process: a suite run before may have emptied its registry or
        // listed the plug-ins before the test filters were registered.
        if (RegistryIndex(LadspaClsid(1049)) < 0 || RegistryIndex(CLSID_TestPresetsFilter) < 0) {
            ClearPlugInRegistry();
            ScanAudioPlugIns();
        }
        ASSERT_GE(RegistryIndex(CLSID_TestPresetsFilter), 0);
        InstallPlugInPropertyWindows(); // a suite run before may have put its own opener there
        SaveSampleBase.ssb_MixSampleFormat = 1;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = 44100;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folderText.c_str();
        project = NewProjekt(&d, 0);
        ASSERT_NE(project, nullptr);
        project->pi_Periods = 44100;
    }
    void TearDown() override {
        CloseAllGrafs(project, 0);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
        win32::SetAnswerHook(previousHook);
        CNelk4App::SetSettingsFile(saved);
        CoUninitialize();
    }
    FilterGraph** Slot() { return reinterpret_cast<FilterGraph**>(&project->pi_MasterFX.mf_MasterInsert); }
    PInNode* Insert(const CLSID& clsid) {
        InsertPlugInIntoSlot(project, Slot(), 2 | SLOT_INSERT_NO_WINDOW, RegistryIndex(clsid), 4096);
        PInNode* node = nullptr;
        if (*Slot())
            (*Slot())->FindNodeByPosition(static_cast<int32_t>((*Slot())->GetCount()) - 1, &node);
        return node;
    }
    static HWND WindowOf(const PInNode* node) {
        auto* w = static_cast<CAMProperties*>(node->pn_PropertyWindow);
        return w ? w->m_hWnd : nullptr;
    }

    testsupport::ScopedTempDir dir;
    std::string folderText = dir.str();
    CString saved;
    win32::AnswerHook previousHook;
    std::vector<std::string> messages;
    ProjektInfo* project = nullptr;
};

// Three pages: the window opens on page 1 with "Retour" off; "Continuer" twice reaches page 3 and
// turns itself off. 129 presets are more than the list takes: it stays empty. Asked again, the
// open window only comes to the front; asked to close, it goes with its page.
TEST_F(PlugInPropertyWindowTest, PagesPresetsReopenAndClose) {
    PInNode* node = Insert(CLSID_TestPresetsFilter);
    ASSERT_NE(node, nullptr);
    OpenPlugInWindow(*Slot(), 0); // through the slots' hook
    HWND w = WindowOf(node);
    ASSERT_NE(w, nullptr);
    char title[512] = {};
    GetWindowTextA(w, title, sizeof title);
    EXPECT_EQ(std::string(title).rfind(TEST_PRESETS_FILTER_NAME, 0), 0u) << title;
    EXPECT_EQ(node->pn_PageCount, TEST_PAGE_COUNT);
    EXPECT_EQ(node->pn_CurrentPage, 1);
    EXPECT_FALSE(Enabled(w, IDC_PROPERTIES_BACK));
    EXPECT_TRUE(Enabled(w, IDC_PROPERTIES_NEXT));
    EXPECT_EQ(SendMessageA(GetDlgItem(w, IDC_PROPERTIES_PRESETS), CB_GETCOUNT, 0, 0), 0);
    Click(w, IDC_PROPERTIES_NEXT);
    Click(w, IDC_PROPERTIES_NEXT);
    EXPECT_EQ(node->pn_CurrentPage, 3);
    EXPECT_FALSE(Enabled(w, IDC_PROPERTIES_NEXT));
    EXPECT_TRUE(Enabled(w, IDC_PROPERTIES_BACK));
    Click(w, IDC_PROPERTIES_NEXT); // on the last page: stays
    EXPECT_EQ(node->pn_CurrentPage, 3);
    Click(w, IDC_PROPERTIES_BACK);
    EXPECT_EQ(node->pn_CurrentPage, 2);
    EXPECT_TRUE(Enabled(w, IDC_PROPERTIES_NEXT));

    EXPECT_EQ(ShowPlugInProperties(*Slot(), 0, 0), 0);
    EXPECT_EQ(WindowOf(node), w);
    EXPECT_EQ(ShowPlugInProperties(*Slot(), 0, 1), 1);
    EXPECT_EQ(node->pn_PropertyWindow, nullptr);
    EXPECT_EQ(node->pn_Page, nullptr);
    EXPECT_EQ(node->pn_CurrentPage, 1);
    ASSERT_NE(node->pn_Placement, nullptr); // remembered for the next opening
    EXPECT_EQ(node->pn_Placement->length, sizeof(WINDOWPLACEMENT));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(ShowPlugInProperties(*Slot(), 5, 0), E_FAIL);
    EXPECT_TRUE(messages.empty());
}

// A LADSPA plug-in's one generic page: both navigation buttons off. A filter without pages gets
// no window but the message. Removing a plug-in takes its open window with it.
TEST_F(PlugInPropertyWindowTest, OnePageNoPagesAndRemoval) {
    PInNode* amp = Insert(LadspaClsid(1049));
    ASSERT_NE(amp, nullptr);
    EXPECT_EQ(ShowPlugInProperties(*Slot(), 0, 0), 0);
    HWND w = WindowOf(amp);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(amp->pn_PageCount, 1);
    EXPECT_FALSE(Enabled(w, IDC_PROPERTIES_BACK));
    EXPECT_FALSE(Enabled(w, IDC_PROPERTIES_NEXT));

    PInNode* silent = Insert(CLSID_TestSilentFilter);
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(FAILED(ShowPlugInProperties(*Slot(), 1, 0)));
    EXPECT_EQ(silent->pn_PropertyWindow, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("No special property page available!"), std::string::npos) << messages[0];

    RemovePlugInFromSlot(project, Slot(), 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

} // namespace
