// The quick title line on an object without a title: the typed text makes a new title from the
// standard title file over the object, with that text; emptying the line removes it again.
#include "../project/PhysicalProjectsFixture.h"

#include "core/AppServices.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/ZezaFx_QuickTitle.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetCommands.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"

#include <win32/shellfolders.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the quick title line against a project whose object plays real media, from the typed text
// to the title in the arrangement and back to none. SetUp registers the loader, the title services
// and the builder and points the title folder at the installed standard titles before the dialog
// is opened. The test then opens the line itself and feeds it messages, and the helpers read the
// outcome from the arrangement and the shared title edit. The folder, the current arrangement and
// the main frame handle outlive a single test, so TearDown resets them.
class QuickTitleFromFileTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        RegisterProjectLoaderServices();
        RegisterTitleServices();
        RegisterTitleProjectBuilder();
        const std::string shipped = win32::ProgramDataFolder() + "/Titles/standard/";
        SetEffectPresetFolder(PresetFolder::Title, shipped.c_str());
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        SetMainFrameHwnd(frame.GetSafeHwnd());
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "titles", WS_POPUP | WS_VISIBLE, 0, 0, 700, 100, nullptr, nullptr));
        host.SetView(EXPLORER_VIEW_QUICK_TITLE);
        arrangement = NewArrangement(4);
        SetCurrentArrangement(arrangement);
        media = Media("clip.wav", 10 * 48000);
        Track(media, 0)->si_Flags |= SI_VIDEO; // the line writes titles over video and pictures
        object = Play(arrangement, 0, media, 48000, 10 * 48000);
        object->ple_Flags |= PLE_SELECTED;
    }
    // The dialog and pages go before their parent window. The current arrangement is cleared and
    // the builder unregistered before the base tears down its projects, while the title services
    // are unregistered only after that.
    void TearDown() override {
        if (line.GetSafeHwnd())
            line.DestroyWindow();
        host.DestroyAll();
        ReleaseTitleWorkEdit();
        SetMainFrameHwnd(nullptr);
        parent.DestroyWindow();
        frame.DestroyWindow();
        SetCurrentArrangement(nullptr);
        SetEffectPresetFolder(PresetFolder::Title, "");
        UnregisterTitleProjectBuilder();
        PhysicalProjectsTest::TearDown();
        UnregisterTitleServices();
    }
    // Always plays the whole sequence of text, change notification and timer end, so the text has
    // been handled when the call returns.
    void Type(const char* text) {
        line.TextEdit().SetWindowText(text);
        line.SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFx_QuickTitleDialog::IDC_TITLE_TEXT, EN_CHANGE),
                         reinterpret_cast<LPARAM>(line.TextEdit().GetSafeHwnd()));
        line.SendMessage(WM_TIMER, CZezaFx_QuickTitleDialog::kTypingTimer);
    }
    // Walks all tracks, so the count does not depend on the track a new title is put on. Each
    // object of the title kind adds one; other kinds add nothing.
    int Titles() {
        int n = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                n += modelwalk::IsKind(o, SI_TITLE);
        return n;
    }
    // Trailing line ends are stripped because a rich text's last paragraph mark can be read back
    // as one, which would make the comparison with the typed word fail.
    static std::string Plain(PlayListEntry* title) {
        char text[256] = {};
        ::GetWindowTextA(GetSharedTitleEdit(title), text, sizeof text);
        std::string out = text;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    CWnd frame, parent;
    CEffectPageHost host;
    CZezaFx_QuickTitleDialog line;
    ProjektInfo* arrangement = nullptr;
    ProjektInfo* media = nullptr;
    PlayListEntry* object = nullptr;
};

TEST_F(QuickTitleFromFileTest, TypedTextMakesATitleFromTheStandardFileAndAnEmptyLineRemovesIt) {
    ASSERT_TRUE(line.CreateModeless(IDD_EASYFX_QUICK_TITLE, &parent));
    line.ShowWindow(SW_SHOW);
    line.RequestRebind(true);
    ASSERT_TRUE(line.IsActive());
    // Shows that the title found later comes from the typing and was not there before.
    ASSERT_EQ(line.FindTitle(), nullptr);
    Type("Salut");
    PlayListEntry* title = line.FindTitle();
    // The lines below read through the pointer, so a null title has to end the test here. Nothing
    // is left behind by that, as the clean-up is in TearDown.
    ASSERT_NE(title, nullptr) << "no title made over the object";
    EXPECT_EQ(Titles(), 1);
    EXPECT_STREQ(title->ple_PI->pi_FileName, "title.tfx");
    EXPECT_EQ(title->ple_StartZeit, object->ple_StartZeit);
    EXPECT_EQ(Plain(title), "Salut");
    ASSERT_NE(GetTitleRecord(title), nullptr);
    EXPECT_TRUE(GetTitleRecord(title)->flags & TTL_MADE_BY_PROGRAM);
    Type("");
    EXPECT_EQ(line.FindTitle(), nullptr);
    // Counting over the whole arrangement also catches a title that was only moved away from the
    // object, which FindTitle alone would not show.
    EXPECT_EQ(Titles(), 0);
}

} // namespace
