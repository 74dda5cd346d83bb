// The plain coloured dialog base: the program's dialog colours while it lives, the colours and
// brushes it gives its controls, and the helpers of the dialogs that step through objects.
#include "ShownMovies.h"
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "core/DialogColours.h"
#include "disc/PlainColourDialog.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/dialog.h>

#include <gtest/gtest.h>

namespace {

// Checks that a CMyBeautyDialog replaces the program's two dialog colours when it is constructed
// and puts back the ones it found when it is destroyed, and that its window answers the colour
// messages of its controls with matching colours and brushes. The colour swap needs no window,
// while the message test registers a template and creates the dialog from it. The last test builds
// a movie on the sample base and follows the visible range of its track view through
// ScrollViewToObject.
constexpr UINT kTemplate = 29381;
constexpr int kStatic = 1001, kEdit = 1002, kList = 1003, kButton = 1004;

// Must run before Create, which looks the template up by its id. The item ids are the ones
// GetDlgItem later finds the controls by.
void RegisterTestTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 90;
    t.caption = "Couleurs";
    t.AddItem("Static", "Texte", SS_LEFT | WS_VISIBLE, kStatic, 7, 7, 60, 10);
    t.AddItem("Edit", "Saisie", ES_LEFT | WS_BORDER | WS_VISIBLE, kEdit, 7, 20, 80, 12);
    t.AddItem("ListBox", "", LBS_NOTIFY | WS_BORDER | WS_VISIBLE, kList, 7, 36, 80, 30);
    t.AddItem("Button", "OK", BS_PUSHBUTTON | WS_VISIBLE, kButton, 100, 70, 50, 14);
    win32::RegisterDialogTemplate(kTemplate, t);
}

TEST(PlainColourDialog, TheProgramsColoursAreTheDialogsWhileItLivesAndComeBackAfter) {
    SetProgramBackgroundColour(0x102030);
    SetProgramControlColour(0x405060);
    {
        CMyBeautyDialog outer(kTemplate);
        // The values are COLORREFs with red in the lowest byte: 0xA19894 is red 0x94, green 0x98,
        // blue 0xA1.
        EXPECT_EQ(GetProgramBackgroundColour(), 0xA19894u);
        EXPECT_EQ(GetProgramControlColour(), 0x585351u);
        // A second one alive meanwhile, gone first: the first one's colours stay.
        SetProgramBackgroundColour(0x111111);
        {
            CMyBeautyDialog inner(kTemplate);
            EXPECT_EQ(GetProgramBackgroundColour(), 0xA19894u);
        }
        // The inner dialog puts back what it found, 0x111111, and not the colour from before the
        // outer one. Each dialog keeps its own saved values, so nested dialogs have to end in
        // reverse order.
        EXPECT_EQ(GetProgramBackgroundColour(), 0x111111u);
        EXPECT_EQ(GetProgramControlColour(), 0x585351u);
    }
    EXPECT_EQ(GetProgramBackgroundColour(), 0x102030u);
    EXPECT_EQ(GetProgramControlColour(), 0x405060u);
}

// The colour messages its controls send: edit fields and list boxes white on the control colour
// with one brush, everything else black on the background with the other.
TEST(PlainColourDialog, EditsAndListsAreLightOnDarkAndTheRestBlackOnTheGround) {
    RegisterTestTemplate();
    CMyBeautyDialog dialog(kTemplate);
    ASSERT_TRUE(dialog.Create(kTemplate, nullptr));
    // The test sends the messages itself with this memory DC, so that it can read back the colours
    // the handler selected into it.
    HDC dc = ::CreateCompatibleDC(nullptr);
    struct Case {
        UINT message;
        int control;
        bool light;
    } cases[] = {{WM_CTLCOLOREDIT, kEdit, true},     {WM_CTLCOLORLISTBOX, kList, true},
                 {WM_CTLCOLORSTATIC, kStatic, false}, {WM_CTLCOLORBTN, kButton, false},
                 {WM_CTLCOLORDLG, 0, false},          {WM_CTLCOLORSCROLLBAR, 0, false}};
    HBRUSH light = nullptr, ground = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ::SetTextColor(dc, 0x123456);
        ::SetBkColor(dc, 0x654321);
        // Control 0 stands for the dialog's own window, used for the messages that have no control
        // in the template.
        HWND control = c.control ? ::GetDlgItem(dialog.GetSafeHwnd(), c.control) : dialog.GetSafeHwnd();
        ASSERT_NE(control, nullptr);
        const auto brush = reinterpret_cast<HBRUSH>(
            ::SendMessageA(dialog.GetSafeHwnd(), c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
        ASSERT_NE(brush, nullptr);
        // The text and background colours set before the message match neither expectation, so a
        // handler that leaves the DC alone is noticed.
        EXPECT_EQ(::GetTextColor(dc), c.light ? 0xFFFFFFu : 0u);
        EXPECT_EQ(::GetBkColor(dc), c.light ? 0x585351u : 0xA19894u);
        // A reference to the remembered brush of this group: the first case of a group fills it
        // and the later ones must return the same handle.
        HBRUSH& same = c.light ? light : ground;
        if (!same)
            same = brush;
        EXPECT_EQ(brush, same);
        LOGBRUSH drawn = {};
        ASSERT_EQ(::GetObjectA(brush, sizeof drawn, &drawn), static_cast<int>(sizeof drawn));
        EXPECT_EQ(drawn.lbColor, c.light ? 0x585351u : 0xA19894u);
    }
    EXPECT_NE(light, ground);
    ::DeleteDC(dc);
    dialog.DestroyWindow();
}

class ObjectViewHelpers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    // The movies are deleted while the sample base still exists; it is freed last.
    void TearDown() override {
        shownmovies::DeleteAll();
        FreeSampleBase();
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(ObjectViewHelpers, TheViewIsScrolledSoThatTheObjectsStartIsInItsMiddle) {
    ProjektInfo* a = shownmovies::Movie(dir.str(), "movie.OVQ", 40, 4800);
    ASSERT_NE(a, nullptr);
    // 40 objects of 4800 samples each, 192000 in all.
    a->pi_Size = 40 * 4800;
    TrackViewState* view = GetCurrentTrackView(a);
    ASSERT_NE(view, nullptr);
    view->tvs_Start = 0;
    // The view is 9600 wide and ends well before the object at 96000, so the first call has to
    // move it.
    view->tvs_End = 9600;
    SetCurrentTrackIndex(a, 0);
    auto* object = CountedListFirst<PlayListEntry>(CountedListFirst<SampleInfo>(a->pi_SampleInfoList)->si_PlayListEntryList);
    // Stops at the end of the list, so a movie with too few objects fails at the assertion below.
    for (int i = 0; i < 20 && object; ++i)
        object = CountedListNext(object);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->ple_StartZeit, 20 * 4800);
    ScrollViewToObject(a, object);
    // Half the width lies on each side of the start: 96000 gives 91200 to 100800, and the width
    // stays 9600.
    EXPECT_EQ(view->tvs_Start, 20 * 4800 - 4800);
    EXPECT_EQ(view->tvs_End, 20 * 4800 + 4800);
    // Even when it is in view already, it is put into the middle.
    view->tvs_Start = object->ple_StartZeit - 1000;
    // The view is now 95000 to 104600, which already contains the start at 96000.
    view->tvs_End = view->tvs_Start + 9600;
    ScrollViewToObject(a, object);
    EXPECT_EQ(view->tvs_Start, 20 * 4800 - 4800);
    // Null arguments change nothing.
    ScrollViewToObject(nullptr, object);
    ScrollViewToObject(a, nullptr);
    ShowObjectFrame(nullptr);
    EXPECT_EQ(view->tvs_Start, 20 * 4800 - 4800);
}

} // namespace
