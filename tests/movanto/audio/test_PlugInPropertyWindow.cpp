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

#include "PlugInHostFixture.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using plugintest::LadspaClsid;
using plugintest::RegistryIndex;

void Click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}
bool Enabled(HWND dlg, int id) {
    return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}

class PlugInPropertyWindowTest : public plugintest::PlugInHostTest {
protected:
    void SetUp() override {
        PlugInHostTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallPlugInPropertyWindows(); // a suite run before may have put its own opener there
        project = NewArrangement();
        ASSERT_NE(project, nullptr);
    }
    void TearDown() override {
        CloseAllGrafs(project, 0);
        PlugInHostTest::TearDown();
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

// The main window that looks at keys first: it records them and takes 'K'.
class KeyedMain : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* msg) override {
        keys.push_back(static_cast<UINT>(msg->wParam));
        return msg->wParam == 'K';
    }
    std::vector<UINT> keys;
};

// Keys pressed in the window of a plug-in whose name begins with "TC" go to the main window
// first, which may take them; other plug-ins keep their keys to themselves.
TEST_F(PlugInPropertyWindowTest, TransportPlugInsOfferKeysToTheMainWindow) {
    KeyedMain main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    const HWND oldMain = GetMainFrameHwnd();
    SetMainFrameHwnd(main.GetSafeHwnd());
    struct Case {
        const char* name;
        UINT key;
        bool seen;
        bool taken;
    } cases[] = {{"TC Controller", 'K', true, TRUE},
                 {"TC Controller", 'L', true, FALSE},
                 {"Amp TC", 'K', false, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.key);
        PInNode* node = Insert(LadspaClsid(1049));
        ASSERT_NE(node, nullptr);
        std::snprintf(node->pn_Name, sizeof node->pn_Name, "%s", c.name);
        ASSERT_EQ(ShowPlugInProperties(*Slot(), static_cast<int32_t>((*Slot())->GetCount()) - 1, 0), 0);
        auto* window = static_cast<CAMProperties*>(node->pn_PropertyWindow);
        ASSERT_NE(window, nullptr);
        main.keys.clear();
        MSG m{window->m_hWnd, WM_KEYDOWN, c.key, 0, 0, {}};
        const BOOL handled = static_cast<CWnd*>(window)->PreTranslateMessage(&m);
        if (c.taken)
            EXPECT_TRUE(handled); // the dialog's own keys answer for the others
        EXPECT_EQ(main.keys, c.seen ? std::vector<UINT>{c.key} : std::vector<UINT>{});
        CloseAllGrafs(project, 0);
    }
    SetMainFrameHwnd(oldMain);
    main.DestroyWindow();
}

} // namespace
