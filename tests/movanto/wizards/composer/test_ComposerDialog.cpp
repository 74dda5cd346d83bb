// The composer's dialog over styles written by configparser: the style list and the emotions of
// the chosen style in French, one dialog at most, emotions added and removed at the START marker,
// the question text without styles, and "Annuler" leaving the arrangement as it was.
#include "wizards/composer/ComposerDialog.h"

#include "../StyleFixture.h"
#include "TestSupport.h"
#include "core/AppServices.h"
#include "model/MarkerListEntry.h"
#include "model/TimelineColors.h"
#include "model/ViewServices.h"
#include "wizards/composer/ComposerMarkers.h"
#include "views/DocCommands.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "video/CVideoEngineOptionsDialog.h"
#include "wizards/composer/ComposerStyles.h"

#include <win32/messagebox.h>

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
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.back(), "Acheter en ligne des styles supplémentaires...") << "the shop entry last";
    styles.pop_back();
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
    // Seven controls explain themselves in tool tips.
    {
        CToolTipCtrl* tips = nullptr;
        for (CWnd* w = CWnd::FromHandle(::GetWindow(GetComposerDialog()->GetSafeHwnd(), GW_HWNDFIRST));
             w && !tips; w = w->GetNextWindow())
            tips = dynamic_cast<CToolTipCtrl*>(CWnd::FromHandlePermanent(w->GetSafeHwnd()));
        ASSERT_NE(tips, nullptr);
        EXPECT_EQ(tips->GetToolCount(), 7);
        CString text;
        tips->GetText(text, CWnd::FromHandle(Item(IDC_ECA_STYLES)));
        EXPECT_EQ(std::string(text), "Sélectionnez un style de musique.");
    }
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
    EXPECT_EQ(a->pi_Size, styletest::kRate * 60) << "the length the opening gave it";
    EXPECT_TRUE(emotionMarkers().empty());
    EXPECT_FALSE(CloseComposerForProject(a));
}

TEST_F(ComposerDialogTest, WithoutStylesItSaysToInstallThem) {
    const std::string root = dir.file("none");
    std::filesystem::create_directories(root);
    ASSERT_TRUE(CAppServices::WriteSettingString("Paths", "CadenZorStyles", root.c_str()));
    ProjektInfo* a = NewArrangement();
    // « Annuler »: the dialog stays without styles.
    static std::vector<win32::Question> asked;
    asked.clear();
    win32::SetAnswerHook([](const win32::Question& q) {
        asked.push_back(q);
        return 2;
    });
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("Styles Melvora"), std::string::npos) << asked[0].text;
    EXPECT_NE(asked[0].text.find("« Continuer »"), std::string::npos) << asked[0].text;
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Continuer", "Annuler"}));
    EXPECT_EQ(::SendMessageA(Item(IDC_ECA_STYLES), CB_GETCOUNT, 0, 0), 1) << "the shop entry alone";
    char text[1024] = {};
    ::GetWindowTextA(Item(IDC_ECA_WAITING), text, sizeof text);
    EXPECT_NE(std::string(text).find("Continuer"), std::string::npos) << text;
    EXPECT_TRUE(CloseComposerForProject(a));
    EXPECT_FALSE(IsComposerOpen());

    // « Continuer » looks again: still nothing asks once more; once installed, the styles are listed.
    static std::string installRoot;
    installRoot = root;
    asked.clear();
    win32::SetAnswerHook([](const win32::Question& q) {
        asked.push_back(q);
        if (asked.size() == 2)
            testsupport::RunCommand("python3 " MOVANTO_SOURCE_DIR
                                    "/tests/movanto/wizards/composer/make_style_inf.py '" +
                                    installRoot + "'");
        return 1;
    });
    ProjektInfo* b = NewArrangement();
    OpenComposer(b);
    win32::SetAnswerHook({});
    ASSERT_TRUE(IsComposerOpen());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(::SendMessageA(Item(IDC_ECA_STYLES), CB_GETCOUNT, 0, 0), 5);
    CloseComposer();
}

// The position fader and the time code follow the play position of the composer's arrangement;
// a move of the fader takes the START marker along; the opening selects the first object the
// START marker meets.
TEST_F(ComposerDialogTest, TheFaderFollowsThePlayPositionAndMovesTheStartMarker) {
    ProjektInfo* a = NewArrangement();
    ProjektInfo* other = NewArrangement();
    PlayListEntry* first = Clip(a, 0, 0, styletest::kRate * 10, &picture);
    PlayListEntry* second = Clip(a, 0, styletest::kRate * 10, styletest::kRate * 100, &picture);
    ASSERT_TRUE(first && second);
    SetRangeMarkers(a, styletest::kRate * 12, styletest::kRate * 30);
    first->ple_Flags |= PLE_SELECTED;
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    EXPECT_FALSE(first->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(second->ple_Flags & PLE_SELECTED);

    CWOX_Fader* fader = GetComposerDialog()->PositionFader();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetRangeMax(), a->pi_Size - 1);
    auto timecode = [&] {
        char text[32] = {};
        ::GetWindowTextA(Item(IDC_ECA_POS_TEXT), text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(timecode(), "00:00:12:00");
    const struct {
        ProjektInfo* arrangement;
        int32_t position;
        long fader;
        const char* text;
    } rows[] = {
        {a, styletest::kRate * 65 + styletest::kRate / 2, styletest::kRate * 65 + styletest::kRate / 2,
         "00:01:05:12"},
        {other, styletest::kRate * 3, styletest::kRate * 65 + styletest::kRate / 2,
         "00:01:05:12"},                                                      // not its own
        {a, -1, styletest::kRate * 65 + styletest::kRate / 2, "00:01:05:12"}, // nothing
        {a, 0, 0, "00:00:00:00"},
    };
    for (const auto& r : rows) {
        UpdateComposerPosition(r.arrangement, r.position);
        EXPECT_EQ(fader->GetPos(), r.fader) << r.position;
        EXPECT_EQ(timecode(), r.text) << r.position;
    }

    GetComposerDialog()->OnPositionFader(styletest::kRate * 7);
    EXPECT_EQ(GetRangeStartPos(a), styletest::kRate * 7);
    GetComposerDialog()->OnPositionFader(a->pi_Size + 100);
    EXPECT_EQ(GetRangeStartPos(a), a->pi_Size - 1) << "at most the fader's end";
    CloseComposer();
}

// The opening gives the arrangement the length of its objects, at least a minute, and keeps its
// range inside it; while the dialog is open the arrangement's draw mode carries the composer's
// mark, and nothing else of the draw modes changes.
TEST_F(ComposerDialogTest, TheOpeningFitsTheLengthAndRangeAndMarksTheDrawMode) {
    constexpr int32_t s = styletest::kRate;
    const struct {
        int32_t objectsEnd, start, end, division;
        int32_t size, startAfter, endAfter;
    } rows[] = {
        {30 * s, 100 * s, 150 * s, 4, 60 * s, 0, 60 * s},    // START beyond the minute: 0
        {90 * s, 10 * s, 50 * s, 4, 90 * s, 10 * s, 50 * s}, // both inside
        {30 * s, 20 * s, 500 * s, 8, 60 * s, 20 * s, 60 * s},
        {30 * s, 20 * s, 500 * s, 0, 30 * s, 20 * s, 30 * s}, // no division: no least length
    };
    for (const auto& r : rows) {
        ProjektInfo* a = NewArrangement();
        ASSERT_NE(Clip(a, 0, 0, r.objectsEnd, &picture), nullptr);
        SetRangeMarkers(a, r.start, r.end);
        a->pi_RasterDivision = r.division;
        a->pi_GridStep = 12345.5;
        uint64_t modes[DRAWMODE_COUNT];
        for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
            modes[m] = GetDrawModeProperties(m);
        OpenComposer(a);
        ASSERT_TRUE(IsComposerOpen());
        EXPECT_EQ(a->pi_Size, r.size) << r.objectsEnd << " " << r.start;
        EXPECT_EQ(GetRangeStartPos(a), r.startAfter) << r.start;
        EXPECT_EQ(GetRangeEndPos(a), r.endAfter) << r.end;
        EXPECT_EQ(a->pi_GridStep, 12345.5) << "its own beat length back";
        EXPECT_EQ(a->pi_RasterDivision, r.division);
        for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
            EXPECT_EQ(GetDrawModeProperties(m),
                      m == a->pi_DrawMode ? modes[m] | DRAWMODE_COMPOSER_OPEN : modes[m])
                << m;
        // The mark goes from the mode it was set on even after the arrangement changed mode.
        const int32_t marked = a->pi_DrawMode;
        a->pi_DrawMode = (marked + 1) % DRAWMODE_COUNT;
        CloseComposer();
        a->pi_DrawMode = marked;
        for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
            EXPECT_EQ(GetDrawModeProperties(m), modes[m]) << m;
    }
}

// The last entry of the style list buys styles in the online catalogue: closed without a
// download the list stays as it was with the entry chosen and no emotion; with styles taken
// from it they are listed. Without the catalogue the entry changes nothing.
TEST_F(ComposerDialogTest, TheShopEntryOpensTheCatalogueAndListsWhatItBrought) {
    const std::string root = dir.file("cadenzo");
    ASSERT_EQ(testsupport::RunCommand("python3 " MOVANTO_SOURCE_DIR
                                      "/tests/movanto/wizards/composer/make_style_inf.py '" +
                                      root + "'"),
              0);
    ASSERT_TRUE(CAppServices::WriteSettingString("Paths", "CadenZorStyles", root.c_str()));
    const DocumentNeighbours kept = GetDocumentNeighbours();
    static std::vector<std::pair<int32_t, int32_t>> calls;
    static std::string shopRoot;
    static int32_t answer = 0;
    calls.clear();
    shopRoot = root;
    DocumentNeighbours fake = kept;
    fake.openOnlineSuggestion = [](int32_t size, int32_t kind) -> int32_t {
        calls.emplace_back(size, kind);
        if (answer) { // a style downloaded into the style folder
            std::filesystem::create_directories(shopRoot + "/bought");
            testsupport::WriteFileText(shopRoot + "/bought/style.inf",
                                       "[Speed]\nBPM=100\n[Names]\nStyle=Achat\nEmotion1=Calm\n"
                                       "[Names_F]\nEmotion1=Calme\n[Paths]\nVIPFile=bought.vip\n");
        }
        return answer;
    };
    ProjektInfo* a = NewArrangement();
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    HWND combo = Item(IDC_ECA_STYLES);
    const auto styles = Items(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    ASSERT_EQ(styles.size(), 5u);
    EXPECT_EQ(styles.back(), "Acheter en ligne des styles supplémentaires...");
    const LRESULT shop = static_cast<LRESULT>(styles.size()) - 1;
    auto chooseShop = [&] {
        ::SendMessageA(combo, CB_SETCURSEL, shop, 0);
        GetComposerDialog()->OnStyleChanged();
    };

    // Without the catalogue: nothing opens, the list stays.
    DocumentNeighbours none = fake;
    none.openOnlineSuggestion = nullptr;
    SetDocumentNeighbourServices(&none);
    chooseShop();
    EXPECT_EQ(Items(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT), styles);
    EXPECT_EQ(::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_GETCOUNT, 0, 0), 0);

    SetDocumentNeighbourServices(&fake);
    answer = 0; // closed without a download
    chooseShop();
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{308, 17}}));
    EXPECT_EQ(Items(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT), styles);
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), shop);
    EXPECT_EQ(::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_GETCOUNT, 0, 0), 0);

    answer = 1; // a style bought
    chooseShop();
    EXPECT_EQ(calls.size(), 2u);
    const auto after = Items(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    EXPECT_EQ(after.size(), 6u);
    EXPECT_NE(std::find(after.begin(), after.end(), "Achat"), after.end());
    EXPECT_EQ(after.back(), styles.back());
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_GT(::SendMessageA(Item(IDC_ECA_EMOTIONS), LB_GETCOUNT, 0, 0), 0);
    CloseComposer();
    SetDocumentNeighbourServices(&kept);
}

// The skin's emotion marker colours: up to ten are read (the tenth like the nine before it, an
// eleventh left out); the markers take them in turn.
TEST_F(ComposerDialogTest, TheSkinGivesUpToTenMarkerColours) {
    static const SkinValueReader reader{nullptr,
                                        [](const char* section, const char* key, RECT* rect) {
                                            int n = 0;
                                            if (std::strcmp(section, "TIMELINE") ||
                                                std::sscanf(key, "EmotionMarkerColor_%d", &n) != 1 || n < 1 ||
                                                n > 11)
                                                return false;
                                            *rect = RECT{n, 2 * n, 3 * n, 0}; // red n, green 2n, blue 3n
                                            return true;
                                        },
                                        nullptr};
    SetSkinValueReader(&reader);
    ProjektInfo* a = NewArrangement();
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    EXPECT_EQ(GetEmotionMarkerColourCount(), 10);
    for (int i = 0; i < 11; ++i) {
        const MarkerDescriptor d{i * styletest::kRate, i * styletest::kRate, 0x7FFF, -0x8000, "0"};
        NewCursorEntry(a, MT_EMOTION, &d, nullptr);
    }
    int i = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m)) {
        if (m->mle_Type != MT_EMOTION)
            continue;
        COLORREF colour = 0;
        ASSERT_TRUE(GetEmotionMarkerColour(m, a, &colour));
        const COLORREF n = static_cast<COLORREF>(i % 10 + 1);
        EXPECT_EQ(colour, n + 2 * n * 256 + 3 * n * 65536) << "marker " << i;
        ++i;
    }
    EXPECT_EQ(i, 11);
    CloseComposer();
    SetSkinValueReader(nullptr);
}

// The arrangement deleted while the dialog is open takes the dialog with it.
TEST_F(ComposerDialogTest, DeletingTheArrangementClosesTheDialog) {
    ProjektInfo* a = NewArrangement();
    ASSERT_NE(Clip(a, 0, 0, styletest::kRate * 30, &picture), nullptr);
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            o->ple_Sample = nullptr; // the fixture's own kind
    DeleteProjekt(a);
    EXPECT_FALSE(IsComposerOpen());
    EXPECT_EQ(GetComposerDialog(), nullptr);
    OpenComposer(NewArrangement()); // a new one opens
    EXPECT_TRUE(IsComposerOpen());
    CloseComposer();
}

// The program's icon is the dialog's: its window icons, the icon it gives to be dragged when
// minimised, and what it paints then, centred on the icon's background; shown again it paints
// no icon (the skin paints its face).
TEST_F(ComposerDialogTest, MinimisedTheDialogShowsAndDragsTheProgramsIcon) {
    OpenComposer(NewArrangement());
    ASSERT_TRUE(IsComposerOpen());
    const HWND dialog = GetComposerDialog()->GetSafeHwnd();
    const HICON icon = GetComposerDialog()->Icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, ::LoadIconA(nullptr, MAKEINTRESOURCEA(101)));
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(dialog, WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(dialog, WM_QUERYDRAGICON, 0, 0)), icon);
    static HWND watched = nullptr;
    static int iconErases = 0;
    watched = dialog;
    iconErases = 0;
    HHOOK hook = ::SetWindowsHookExA(
        WH_CALLWNDPROC,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
            if (code >= 0 && m->hwnd == watched && m->message == WM_ICONERASEBKGND && m->wParam)
                ++iconErases;
            return ::CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const struct {
        int show;
        bool iconic;
    } rows[] = {{SW_MINIMIZE, true}, {SW_RESTORE, false}};
    for (const auto& row : rows) {
        ::ShowWindow(dialog, row.show);
        ASSERT_EQ(::IsIconic(dialog) != 0, row.iconic);
        iconErases = 0;
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(iconErases > 0, row.iconic) << row.show;
    }
    ::UnhookWindowsHookEx(hook);
    CloseComposer();
}

// Only the space key's own messages go to the arranger view; the dialog keeps the rest.
TEST_F(ComposerDialogTest, TheSpaceKeyGoesToTheArrangerView) {
    ProjektInfo* a = NewArrangement();
    OpenComposer(a);
    ASSERT_TRUE(IsComposerOpen());
    static HWND view = nullptr;
    view = ::CreateWindowExA(0, "Static", "view", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    SetActiveArrangerViewQuery([] { return view; });
    const struct {
        UINT message;
        bool relayed;
    } rows[] = {
        {WM_KEYDOWN, true}, {WM_CHAR, true}, {WM_KEYUP, true}, {WM_MOUSEMOVE, false}, {WM_TIMER, false}};
    for (const auto& r : rows) {
        MSG msg{GetComposerDialog()->GetSafeHwnd(), r.message, VK_SPACE, 0x390001, 0, {}};
        const BOOL eaten = GetComposerDialog()->PreTranslateMessage(&msg);
        MSG posted{};
        const bool arrived = ::PeekMessageA(&posted, view, r.message, r.message, PM_REMOVE) != 0;
        EXPECT_EQ(arrived, r.relayed) << r.message;
        if (r.relayed) {
            EXPECT_TRUE(eaten) << r.message;
            EXPECT_EQ(posted.wParam, WPARAM{VK_SPACE});
            EXPECT_EQ(posted.lParam, LPARAM{0x390001});
        }
    }
    SetActiveArrangerViewQuery(nullptr);
    ::DestroyWindow(view);
    CloseComposer();
}

} // namespace
