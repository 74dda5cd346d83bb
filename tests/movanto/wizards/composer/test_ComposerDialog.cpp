// The composer's dialog over styles written by configparser: the style list and the emotions of
// the chosen style in French, one dialog at most, emotions added and removed at the START marker,
// the question text without styles, and "Annuler" leaving the arrangement as it was.
#include "wizards/composer/ComposerDialog.h"

#include "../StyleFixture.h"
#include "TestSupport.h"
#include "core/AppServices.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "wizards/composer/ComposerStyles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(HWND control, UINT countMsg, UINT lenMsg, UINT textMsg) {
    std::vector<std::string> out;
    const LRESULT n = ::SendMessageA(control, countMsg, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        std::string text(static_cast<size_t>(::SendMessageA(control, lenMsg, i, 0)) + 1, '\0');
        ::SendMessageA(control, textMsg, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::strlen(text.c_str()));
        out.push_back(text);
    }
    return out;
}

class ComposerDialogTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        settings = dir.file("settings.ini");
        CAppServices::SetSettingsFile(settings.c_str());
    }
    void TearDown() override {
        CloseComposer();
        CAppServices::SetSettingsFile("");
        StyleTest::TearDown();
    }
    std::string settings;
    HWND Item(int id) const { return ::GetDlgItem(GetComposerDialog()->GetSafeHwnd(), id); }
};

TEST_F(ComposerDialogTest, ListsStylesAndEmotionsAndCancelLeavesTheArrangement) {
    const std::string root = dir.file("cadenzo");
    ASSERT_EQ(testsupport::RunCommand("python3 " MOVANTO_SOURCE_DIR
                                      "/tests/movanto/wizards/composer/make_style_inf.py '" +
                                      root + "'"),
              0);
    ASSERT_TRUE(CAppServices::WriteSettingString("Paths", "CadenZorStyles", root.c_str()));
    ProjektInfo* a = NewArrangement();
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = Clip(a, 0, 0, styletest::kRate * 30, &picture);
    ASSERT_NE(o, nullptr);

    EXPECT_FALSE(OpenComposer(a));
    ASSERT_TRUE(IsComposerOpen());
    CEmotionControlDlg* first = GetComposerDialog();
    OpenComposer(a); // a second request keeps the one dialog
    EXPECT_EQ(GetComposerDialog(), first);

    std::vector<std::string> styles = Items(Item(IDC_ECA_STYLES), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    std::vector<std::string> sorted = styles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"Alpha F", "Beta", "Gamma F", "Un style au nom bien trop lon"}));

    // Each style shows its French emotion names, empty ones left out.
    for (size_t i = 0; i < styles.size(); ++i) {
        ::SendMessageA(Item(IDC_ECA_STYLES), CB_SETCURSEL, i, 0);
        GetComposerDialog()->OnStyleChanged();
        const auto emotions = Items(Item(IDC_ECA_EMOTIONS), LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
        if (styles[i] == "Alpha F")
            EXPECT_EQ(emotions, (std::vector<std::string>{"Calme", "Joie"}));
        else if (styles[i] == "Gamma F")
            EXPECT_EQ(emotions, (std::vector<std::string>{"Un", "Deux"}));
        EXPECT_EQ(::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_GETCURSEL, 0, 0), emotions.empty() ? LB_ERR : 0);
    }
    for (int id :
         {IDOK, IDCANCEL, IDC_ECA_CREATE, IDC_ECA_ADD_EMOTION, IDC_ECA_REMOVE_EMOTION, IDC_ECA_PREVIEW})
        EXPECT_TRUE(::IsWindowEnabled(Item(id))) << id;
    // Varying one emotion makes sense once music exists.
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_ECA_VARY_SELECTED)));

    // « Ajouter une ambiance » places the selected emotion at the START marker with the end of
    // the emotions after it and selects the next emotion; « Suppr. une ambiance » takes it away.
    const auto alpha = std::find(styles.begin(), styles.end(), "Alpha F") - styles.begin();
    ::SendMessageA(Item(IDC_ECA_STYLES), CB_SETCURSEL, alpha, 0);
    GetComposerDialog()->OnStyleChanged();
    auto emotionMarkers = [&] {
        std::vector<std::string> names;
        for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
            if (m->mle_Type == MT_EMOTION)
                names.push_back(m->mle_Name);
        return names;
    };
    // « Préécouter » plays the selected emotion's preview and stops it; a missing file plays nothing.
    auto click = [&](int id) {
        ::SendMessageA(GetComposerDialog()->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Item(id)));
    };
    ::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_SETCURSEL, 1, 0); // "Joie": its "joy.wav" is missing
    click(IDC_ECA_PREVIEW);
    EXPECT_FALSE(GetComposerDialog()->PreviewPlaying());
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 48000 -c 2 '" + root + "/alpha/calm.wav' synth 1 sine 440"),
              0);
    ::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_SETCURSEL, 0, 0);
    click(IDC_ECA_PREVIEW);
    EXPECT_TRUE(GetComposerDialog()->PreviewPlaying());
    click(IDC_ECA_PREVIEW);
    EXPECT_FALSE(GetComposerDialog()->PreviewPlaying());

    ::SendMessageA(GetComposerDialog()->GetSafeHwnd(), WM_COMMAND,
                   MAKEWPARAM(IDC_ECA_ADD_EMOTION, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDC_ECA_ADD_EMOTION)));
    EXPECT_EQ(emotionMarkers(), (std::vector<std::string>{"0", "-1"}));
    EXPECT_EQ(::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_GETCURSEL, 0, 0), 1);
    ::SendMessageA(GetComposerDialog()->GetSafeHwnd(), WM_COMMAND,
                   MAKEWPARAM(IDC_ECA_REMOVE_EMOTION, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDC_ECA_REMOVE_EMOTION)));
    EXPECT_TRUE(emotionMarkers().empty());
    ::SendMessageA(GetComposerDialog()->GetSafeHwnd(), WM_COMMAND,
                   MAKEWPARAM(IDC_ECA_ADD_EMOTION, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDC_ECA_ADD_EMOTION)));
    EXPECT_FALSE(emotionMarkers().empty());

    ::SendMessageA(GetComposerDialog()->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(IDCANCEL)));
    EXPECT_FALSE(IsComposerOpen());
    EXPECT_EQ(o->ple_StartZeit, 0);
    EXPECT_EQ(o->ple_EndZeit, styletest::kRate * 30);
    EXPECT_EQ(a->pi_Size, styletest::kRate * 600);
    EXPECT_TRUE(emotionMarkers().empty());
    EXPECT_FALSE(CloseComposerForProject(a));
}

TEST_F(ComposerDialogTest, WithoutStylesItSaysToInstallThem) {
    const std::string root = dir.file("none");
    std::filesystem::create_directories(root);
    ASSERT_TRUE(CAppServices::WriteSettingString("Paths", "CadenZorStyles", root.c_str()));
    ProjektInfo* a = NewArrangement();
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    EXPECT_EQ(::SendMessageA(Item(IDC_ECA_STYLES), CB_GETCOUNT, 0, 0), 0);
    char text[1024] = {};
    ::GetWindowTextA(Item(IDC_ECA_WAITING), text, sizeof text);
    EXPECT_NE(std::string(text).find("Continuer"), std::string::npos) << text;
    EXPECT_TRUE(CloseComposerForProject(a));
    EXPECT_FALSE(IsComposerOpen());
}

} // namespace
