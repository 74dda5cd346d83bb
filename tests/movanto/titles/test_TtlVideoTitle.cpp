// The title editor: its rules as tables, and the dialog run modally on title objects, its text
// stored at OK, the re-render half a second after the last change, movements, lengths, deletion
// and the title command that opens it.
#include "../project/PhysicalProjectsFixture.h"
#include "TestSupport.h"
#include "DialogTextFit.h"

#include "core/AppServices.h"
#include "dialogs/RequesterHost.h"
#include "model/EffectPoints.h"
#include "model/FileLists.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/UndoHistory.h"
#include "project/EffectPresetCommands.h"
#include "project/ObjectKeptChunks.h"
#include "project/VideoDescriptionFile.h"
#include "titles/TitleFiles.h"
#include "titles/TitleObjects.h"
#include "titles/TitlePlacement.h"
#include "video/CPosSizeValues.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"
#include "titles/TtlAddFileInfoDlg.h"
#include "titles/TtlAdvancedDlg.h"
#include "titles/TtlDialogRules.h"
#include "titles/TtlTitleEditor.h"
#include "titles/TtlVideoTitle.h"
#include "WOXTreeListBase.h"
#include "views/DocCommands.h"

#include <afxanimate.h>
#include <dshow/animate.h>
#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/png.h>
#include <win32/present.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The rows cover the order of the steps: control characters and blanks are stripped, the first
// line with something left is taken, then it is cut at 30 and trimmed once more. With 28 letters
// and two blanks the cut falls right after the blanks, so the second trim brings the name back to
// 28. A text without such a line gives an empty name.
TEST(TitleDialogRules, DisplayNameIsTheFirstNonBlankLineCutTo30) {
    const struct {
        std::string text, name;
    } rows[] = {
        {"Bonjour", "Bonjour"},
        {"\r\n  \t \r\n  Deuxième ligne  \r\nTrois", "Deuxième ligne"},
        {"\x7f\xff Hallo\x01", "Hallo"},
        {std::string(28, 'a') + "  bcd", std::string(28, 'a')}, // cut at 30, then trimmed
        {std::string(40, 'x'), std::string(30, 'x')},
        {"   \r\n\r\n", ""},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ttl::DisplayName(r.text), r.name) << r.text;
}

// Lengths are in samples at the given rate. One sample more than a second already counts as two
// seconds, and zero or negative lengths give 0.
TEST(TitleDialogRules, LengthSecondsRoundUp) {
    const struct {
        int64_t length;
        int32_t seconds;
    } rows[] = {{0, 0}, {-5, 0}, {1, 1}, {48000, 1}, {48001, 2}, {5 * 48000, 5}};
    for (const auto& r : rows)
        EXPECT_EQ(ttl::LengthSeconds(r.length, 48000), r.seconds) << r.length;
}

// One row ties together the stored movement byte, the dialog control, its place among the choices
// and the clip beside it. The clip numbers do not run in the order of the choices (choice 2 has
// 835, choice 3 has 833), so they cannot be computed from the choice.
TEST(TitleDialogRules, MovementTableMapsBytesControlsAndClips) {
    const struct {
        uint32_t byte;
        int control, choice, clip;
    } rows[] = {{0, 802, 0, 0}, {0x20, 804, 1, 832}, {0xA0, 806, 2, 835}, {0x10, 807, 3, 833}, {0x50, 808, 4, 834}};
    for (const auto& r : rows) {
        EXPECT_EQ(ttl::MovementChoice(r.byte), r.choice);
        EXPECT_EQ(ttl::MovementByte(r.choice), r.byte);
        const ttl::MovementRow* row = ttl::MovementRowOfControl(r.control);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->byte, r.byte);
        EXPECT_EQ(row->animation, r.clip);
    }
    // An unknown byte falls back to choice 0, whereas a control that is no movement button, such
    // as 803, gives a null row that the caller has to check.
    EXPECT_EQ(ttl::MovementChoice(0x33), 0) << "an unknown byte shows none";
    EXPECT_EQ(ttl::MovementRowOfControl(803), nullptr);
    // The bytes 0x20 and 0xA0 form one kind and 0x10 and 0x50 the other. Changing direction inside
    // a kind is no change of kind; going to or from no movement is.
    EXPECT_FALSE(ttl::MovementKindChanges(0x20, 0xA0));
    EXPECT_FALSE(ttl::MovementKindChanges(0x10, 0x50));
    EXPECT_TRUE(ttl::MovementKindChanges(0, 0x20));
    EXPECT_TRUE(ttl::MovementKindChanges(0x20, 0x10));
}

// The value 1 stands for the white background and 0 for the black one. A text colour whose mean of
// red, green and blue is 20 or less asks for white, a mean of 235 or more asks for black, and
// between the two the present background stays. Because of that middle range the result depends on
// the state before.
TEST(TitleDialogRules, BackgroundSwitchesAtBrightness20And234) {
    const struct {
        COLORREF colour;
        int before, after;
    } rows[] = {
        {RGB(20, 20, 20), 0, 1}, {RGB(21, 21, 21), 0, 0}, {RGB(60, 0, 0), 0, 1}, // (60+0+0)/3 = 20
        {RGB(235, 235, 235), 1, 0}, {RGB(234, 234, 234), 1, 1}, {RGB(0, 0, 0), 1, 1},
        {RGB(255, 255, 255), 0, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ttl::BackgroundAfterColour(r.colour, r.before), r.after) << std::hex << r.colour;
}

// The top is the monitor's top less the two frame sizes, 200 - 3 - 20 = 177, which puts the bottom
// at 477. With a work area ending at 400 the dialog moves up by 100 to 77, so its bottom at 377
// keeps the same 23 pixels clear.
TEST(TitleDialogRules, PlacementBesideTheMonitor) {
    const RECT monitor{100, 200, 740, 680}, main{0, 0, 1000, 900};
    const struct {
        int screen, workBottom;
        RECT expected;
    } rows[] = {
        {1920, 1040, {598, 200 - 3 - 20, 998, 200 - 3 - 20 + 300}}, // right of the main window
        {900, 1040, {908 - 400, 177, 908, 477}},                              // past the screen: at its edge
        {1920, 400, {598, 200 - 100 - 23, 998, 200 - 100 - 23 + 300}}, // raised above the work area's bottom
    };
    for (const auto& r : rows) {
        const RECT got = ttl::PlaceBesideMonitor(400, 300, 3, 20, monitor, main, r.screen, r.workBottom);
        EXPECT_EQ(got.left, r.expected.left);
        EXPECT_EQ(got.top, r.expected.top);
        EXPECT_EQ(got.right, r.expected.right);
        EXPECT_EQ(got.bottom, r.expected.bottom);
    }
}

// The change means different things by action. For Ask it is what is lacking to the minimum: 10 s
// wanted, 4 s there, 6 s to add. For Restore it is the base length to go back to. Restore comes up
// when an earlier preset had lengthened the title and the new one is content with the base; a
// minimum of -1 makes no demand.
TEST(TitleDialogRules, APresetAsksForItsMinimumLength) {
    using ttl::PresetLength;
    const struct {
        int32_t minimum;
        int64_t base;
        bool extended;
        PresetLength action;
        int64_t change;
    } rows[] = {
        {10, 4 * 48000, false, PresetLength::Ask, 6 * 48000},
        {10, 10 * 48000, false, PresetLength::Keep, 0},
        {-1, 4 * 48000, false, PresetLength::Keep, 0},
        {-1, 4 * 48000, true, PresetLength::Restore, 4 * 48000},
        {3, 4 * 48000, true, PresetLength::Restore, 4 * 48000},
    };
    for (const auto& r : rows) {
        const ttl::PresetLengthDecision d = ttl::DecidePresetLength(r.minimum, r.base, 48000, r.extended);
        EXPECT_EQ(d.action, r.action) << r.minimum << " " << r.base;
        EXPECT_EQ(d.change, r.change);
    }
}

// Fixture that runs the real modal dialog without a person. The answer hook is called for each
// question or dialog; when the title editor comes up, it hands the live window to the test's
// script, and what the script returns ends the dialog. A script returns 0 when it has already
// closed the dialog itself.
class TitleDialogTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        // The title services are registered before the first title is made, and TearDown removes
        // them after the base fixture has cleaned up its projects.
        RegisterTitleServices();
        ASSERT_TRUE(CreateRequesterHost());
        titles = Media("titre.wav", 48000 * 20);
        ASSERT_NE(titles, nullptr);
        Track(titles, 0)->si_Flags |= SI_TITLE;
        win32::SetAnswerHook([this](const win32::Question& q) {
            // The editor's own opening is recorded here too, so a test that counts notices has to
            // clear the list from inside its script.
            asked.push_back(q.kind + "|" + q.text);
            if (q.kind.rfind("Dialog:", 0) != 0)
                return otherScript ? otherScript(q) : q.defaultAnswer;
            // The hook gets a caption and no pointer, so the window is looked up by title and then
            // checked by type. Another dialog fails the cast and takes its answer from otherScript
            // or otherDialogs.
            auto* d = dynamic_cast<CVideoTitle*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            if (!d)
                return otherScript ? otherScript(q) : otherDialogs;
            dialog = d;
            return script ? script(*d) : IDOK;
        });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it is taken out first, before anything else
        // in the teardown can ask a question.
        win32::SetAnswerHook({});
        // The switches are shared by the whole program; a newTitle left on would change what
        // Cancel does in the next test.
        GetTitleEditorSwitches() = TitleEditorSwitches{};
        DestroyRequesterHost();
        PhysicalProjectsTest::TearDown();
        UnregisterTitleServices();
    }
    // Makes a title with a record and a minimal RTF text; start and length are in samples. The
    // text goes into the RTF as it stands, so it must not hold braces or backslashes.
    PlayListEntry* Title(ProjektInfo* a, int track, int32_t start, int32_t length, const std::string& text) {
        PlayListEntry* o = Play(a, track, titles, start, length);
        // EXPECT is used because the function returns a value, and a failing ASSERT would need a
        // plain return.
        EXPECT_TRUE(CreateTitleRecord(o));
        const std::string rtf = "{\\rtf1\\ansi " + text + "\\par}";
        SetTitleRecordText(GetTitleRecord(o), rtf.data(), static_cast<int32_t>(rtf.size()));
        return o;
    }
    // Returns the stored RTF source and not the visible text, so tests search it for a word
    // instead of comparing the whole.
    static std::string Text(const PlayListEntry* o) {
        const std::vector<uint8_t> t = TitleRecordText(o);
        return std::string(t.begin(), t.end());
    }
    // Reads at most 255 characters; a longer text arrives cut, which is enough for the short texts
    // used here.
    static std::string EditText(CVideoTitle& d) {
        char text[256] = {};
        ::GetWindowTextA(d.GetEdit()->GetSafeHwnd(), text, sizeof text);
        // Line ends as "\n" whatever the edit gives.
        std::string out;
        // The carriage return of a "\r\n" pair is dropped and a lone one becomes "\n", so either
        // form ends as one line end.
        for (const char* c = text; *c; ++c)
            if (*c != '\r' || c[1] != '\n')
                out += *c == '\r' ? '\n' : *c;
        // The closing \par of the RTF can show up as an empty last line, which would disturb exact
        // comparisons.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    static void Type(CVideoTitle& d, const char* text) {
        ::SetWindowTextA(d.GetEdit()->GetSafeHwnd(), text);
        // The handler is called directly, so the change is registered whether or not setting the
        // window text sends a notification.
        d.OnTextChanged();
    }
    // Runs the editor on the object with the script answering for the person.
    bool Run(PlayListEntry** o, ProjektInfo* a, std::function<int(CVideoTitle&)> s) {
        // The pointer is cleared first so that the check below proves the editor opened in this
        // run and not in an earlier one. The object is passed by address because the editor can
        // delete the title and sets the caller's pointer to null then.
        script = std::move(s);
        dialog = nullptr;
        const bool ok = OpenTitleEditor(o, a);
        // Scripts capture the test's local variables by reference, so they are not kept beyond the
        // run.
        script = nullptr;
        EXPECT_NE(dialog, nullptr) << "the editor did not open";
        return ok;
    }
    // Counts the objects of all tracks, not just titles, so expected numbers include music and
    // video objects.
    int Count(ProjektInfo* a) {
        int n = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                ++n;
        return n;
    }

    ProjektInfo* titles = nullptr;
    // Once a run is over this serves just as a sign that the editor came up; it is not followed
    // any more.
    CVideoTitle* dialog = nullptr;
    std::function<int(CVideoTitle&)> script;
    // Answers the dialogs the editor opens in place of otherDialogs when set.
    std::function<int(const win32::Question&)> otherScript;
    // Entries have the form "kind|text" and pile up over several runs within a test.
    std::vector<std::string> asked;
    int otherDialogs = IDCANCEL; // the answer of the dialogs the editor opens
};

} // namespace

// OK comes right after typing, with no timer message in between, so the pending text must be
// stored by OK itself. The name is taken from the first of the two lines.
TEST_F(TitleDialogTest, TypedTextIsStoredAtOkAndNamesTheTitle) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Hallo");
    PushUndoProjekt(a);
    const bool ok = Run(&o, a, [&](CVideoTitle& d) {
        EXPECT_EQ(EditText(d).substr(0, 5), "Hallo");
        EXPECT_EQ(d.GetSpinSeconds(), 5);
        EXPECT_FALSE(d.IsPreviewAvailable()) << "no video monitor: no preview";
        EXPECT_FALSE(d.GetDlgItem(IDC_TTL_PREVIEW)->IsWindowEnabled());
        Type(d, "Bonjour\r\nle monde");
        return IDOK;
    });
    ASSERT_TRUE(ok);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(Text(o).find("Bonjour"), std::string::npos) << Text(o);
    EXPECT_EQ(Text(o).find("Hallo"), std::string::npos);
    EXPECT_STREQ(o->ple_Name, "Bonjour");
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 5 * 48000);
    const TitleRecord* r = GetTitleRecord(o);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->flags & TTL_REMOVE_ON_CLOSE2);
}

TEST_F(TitleDialogTest, EveryLabelOfTheEditorFitsItsControl) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Hallo");
    PushUndoProjekt(a);
    Run(&o, a, [&](CVideoTitle& d) {
        // The misfits are reported with ADD_FAILURE, which does not leave the script; an ASSERT
        // would not compile in a lambda that returns an int.
        for (const std::string& misfit : testsupport::LabelMisfits(d.GetSafeHwnd()))
            ADD_FAILURE() << misfit;
        return IDCANCEL;
    });
}

// Gives left, top, right and bottom as text for the failure messages.
std::string Rect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The editor as it shows: no visible control lies over another (the skin's caption above the
// text, the position faders beside and below it, the preset list inside its group), except a
// frame around what it frames; the faders run along the text's frame.
TEST_F(TitleDialogTest, NoControlOfTheEditorLiesOverAnother) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Hallo");
    PushUndoProjekt(a);
    Run(&o, a, [&](CVideoTitle& d) {
        // The rectangle and a readable name are stored together, so an overlap report tells the
        // control's number, caption and place.
        struct Shown {
            HWND hwnd;
            RECT rect;
            std::string name;
        };
        std::vector<Shown> shown;
        for (HWND child = ::GetWindow(d.GetSafeHwnd(), GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The style bit is tested instead of IsWindowVisible, which also asks whether the
            // parent is shown; the dialog need not be on screen while the script runs.
            if (!(::GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
                continue;
            // The screen rectangle is mapped into the dialog's client area as two points, so the
            // numbers in a report do not depend on where the dialog stands.
            RECT r{};
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, d.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
            char text[64] = {};
            ::GetWindowTextA(child, text, sizeof text);
            shown.push_back(
                {child, r, std::to_string(::GetDlgCtrlID(child)) + " \"" + text + "\" " + Rect(r)});
        }
        const auto holds = [](const RECT& outer, const RECT& inner) {
            return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
                   outer.bottom >= inner.bottom;
        };
        const auto isFrame = [&](HWND w) {
            const int id = ::GetDlgCtrlID(w);
            return id == IDC_TTL_FRAME || id == IDC_TTL_PRESET_GROUP;
        };
        // Guards the test itself: a walk that found few or no controls would report no overlaps
        // and pass.
        EXPECT_GT(shown.size(), 20u);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t k = i + 1; k < shown.size(); ++k) {
                // IntersectRect gives false for an empty intersection, so controls that just touch
                // along an edge are accepted.
                RECT both{};
                if (!::IntersectRect(&both, &shown[i].rect, &shown[k].rect))
                    continue;
                // The exception holds only when the frame contains the other control completely; a
                // control that sticks out of its frame is still reported.
                if ((isFrame(shown[i].hwnd) && holds(shown[i].rect, shown[k].rect)) ||
                    (isFrame(shown[k].hwnd) && holds(shown[k].rect, shown[i].rect)))
                    continue;
                ADD_FAILURE() << shown[i].name << " and " << shown[k].name << " overlap";
            }
        RECT frame{}, vertical{}, horizontal{};
        // The three rectangles are brought into client coordinates so that they can be compared
        // with each other.
        for (const auto& [id, r] :
             {std::pair{IDC_TTL_FRAME, &frame}, std::pair{IDC_TTL_FADER_VERTICAL, &vertical},
              std::pair{IDC_TTL_FADER_HORIZONTAL, &horizontal}}) {
            CWnd* w = d.GetDlgItem(id);
            EXPECT_TRUE(w && (w->GetStyle() & WS_VISIBLE)) << id;
            if (w) {
                w->GetWindowRect(r);
                d.ScreenToClient(r);
            }
        }
        // A gap of 0 to 8 pixels is allowed, and the fader must not reach beyond the ends of the
        // frame it runs along.
        EXPECT_TRUE(vertical.left >= frame.right && vertical.left - frame.right <= 8 &&
                    vertical.top >= frame.top && vertical.bottom <= frame.bottom)
            << "the vertical fader runs beside the text's frame: " << Rect(vertical) << " beside "
            << Rect(frame);
        EXPECT_TRUE(horizontal.top >= frame.bottom && horizontal.top - frame.bottom <= 8 &&
                    horizontal.left >= frame.left && horizontal.right <= frame.right)
            << "the horizontal fader runs below the text's frame: " << Rect(horizontal) << " below "
            << Rect(frame);
        return IDCANCEL;
    });
}

// The group "Préréglages" shows the shipped templates as the editor draws it: the list's dark face
// fills the panel, not the bare group, and the templates' rows show in the skin's colour (the
// list opens on the title's own template).
TEST_F(TitleDialogTest, ThePresetPanelShowsTheShippedTemplates) {
    // The folder is set before the editor opens, and set back to empty at the end, because it is a
    // program-wide setting that later tests would otherwise see.
    SetEffectPresetFolder(PresetFolder::Title, (win32::ProgramDataFolder() + "/Titles/standard/").c_str());
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Hallo");
    // A title made from the standard template: its group opens on it.
    const std::string made = win32::ProgramDataFolder() + "/Titles/standard/title.tfx";
    // The object's source file name tells the list which template the title came from, and so
    // which group to open.
    std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", made.c_str());
    PushUndoProjekt(a);
    testsupport::ScopedTempDir folder;
    const std::string shot = folder.file("title-presets.png");
    Run(&o, a, [&](CVideoTitle& d) {
        EXPECT_GE(d.Presets().Control()->GetCount(), 4) << "one group and its three templates";
        // SW_SHOWNA shows the window without activating it, and UpdateWindow paints at once, so
        // the capture does not come before the first drawing.
        d.ShowWindow(SW_SHOWNA);
        d.UpdateWindow();
        EXPECT_TRUE(win32::CaptureWindow(d.GetSafeHwnd(), shot));
        RECT group{};
        d.GetDlgItem(IDC_TTL_PRESET_GROUP)->GetWindowRect(&group);
        RECT window{};
        // The capture starts at the window's corner while the group's rectangle is in screen
        // coordinates, so the window's position is subtracted.
        d.GetWindowRect(&window);
        ::OffsetRect(&group, -window.left, -window.top);
        win32::SurfacePtr picture = win32::LoadPng(shot);
        EXPECT_TRUE(picture);
        if (!picture)
            return IDCANCEL;
        int face = 0, rowText = 0, all = 0;
        // The margins leave out the group's caption at the top and its border on the other sides;
        // the picture's size limits the loops in case the group reaches past it.
        for (int y = group.top + 16; y < group.bottom - 4 && y < picture->height(); ++y)
            for (int x = group.left + 4; x < group.right - 4 && x < picture->width(); ++x) {
                const uint32_t p = picture->pixel(x, y) & 0xFFFFFF;
                // Exact colours are counted. Smoothed edges of letters have mixed colours and do
                // not count, which is why 20 pixels of text colour suffice, while the face has to
                // fill more than a quarter.
                face += p == 0x1E222C;    // 30,34,44
                rowText += p == 0xA0AAB8; // 160,170,184
                ++all;
            }
        EXPECT_GT(face, all / 4) << "the list's face covers the panel (" << shot << ")";
        EXPECT_GT(rowText, 20) << "the templates' rows show (" << shot << ")";
        return IDCANCEL;
    });
    SetEffectPresetFolder(PresetFolder::Title, "");
}

// Three changes in a row must end in one drawing. The timer message is sent by hand, so the test
// needs no waiting and cannot fail on a slow machine.
TEST_F(TitleDialogTest, TheTextIsRenderedOnceHalfASecondAfterTheLastChange) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Hallo");
    Run(&o, a, [&](CVideoTitle& d) {
        const int before = d.GetRenderCount();
        Type(d, "B");
        Type(d, "Bo");
        Type(d, "Bon");
        EXPECT_TRUE(d.IsTextChangePending());
        EXPECT_EQ(d.GetRenderCount(), before) << "nothing is drawn while typing";
        d.SendMessage(WM_TIMER, IDT_TTL_TEXT_CHANGE, 0);
        EXPECT_EQ(d.GetRenderCount(), before + 1);
        EXPECT_FALSE(d.IsTextChangePending());
        // The timer does more than draw: the text is already in the title's record before the
        // dialog closes.
        EXPECT_NE(Text(o).find("Bon"), std::string::npos);
        return IDCANCEL;
    });
    ASSERT_NE(o, nullptr) << "Cancel on an existing title keeps it";
}

// A ticker travels sideways, so the three alignment buttons are off while it runs and come back
// when the movement is taken away.
TEST_F(TitleDialogTest, ATickerDoesNotWrapOrAlignUntilItStops) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Laufschrift");
    o->ple_TitleMotion = ttl::kMoveTickerLeft;
    {
        // A title smaller than the frame, so that it has room to move.
        const TitlePlacement c(o);
        SetPLEPosRect(o, a, o->ple_StartZeit, c.Frame(), c.Aspect(), 260, 238, 200, 100);
    }
    // The starting x is away from the middle on purpose; at 0.5 the later move to the centre could
    // not be seen.
    SetTitlePosX(o, 0.2f);
    EXPECT_NEAR(GetTitlePosX(o), 0.2, 0.01);
    Run(&o, a, [&](CVideoTitle& d) {
        EXPECT_EQ(d.GetMovementChoice(), 3);
        for (int id : {IDC_TTL_ALIGN_LEFT, IDC_TTL_ALIGN_CENTRE, IDC_TTL_ALIGN_RIGHT})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        // Stopping the ticker centres the title across the picture, from 0.2 to 0.5.
        d.OnMovement(IDC_TTL_MOVE_NONE);
        EXPECT_EQ(o->ple_TitleMotion, 0u);
        EXPECT_NEAR(GetTitlePosX(o), 0.5, 0.01);
        for (int id : {IDC_TTL_ALIGN_LEFT, IDC_TTL_ALIGN_CENTRE, IDC_TTL_ALIGN_RIGHT})
            EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        // A roll: y goes to the middle, x stays.
        d.SetPosition(0.3, 0.9, false);
        // The position was 0.3 and 0.9. Starting the roll changes just the axis it runs along: y
        // becomes 0.5 and x stays at 0.3.
        d.OnMovement(IDC_TTL_MOVE_UP);
        EXPECT_EQ(o->ple_TitleMotion, ttl::kMoveRollUp);
        EXPECT_NEAR(GetTitlePosX(o), 0.3, 0.01);
        EXPECT_NEAR(GetTitlePosY(o), 0.5, 0.01);
        // Out of range coordinates are not applied.
        d.SetPosition(1.5, -0.1, false);
        // Here 1.5 lies above the range and -0.1 below it. They are refused and not clamped,
        // otherwise x would have gone to 1.
        EXPECT_NEAR(GetTitlePosX(o), 0.3, 0.01);
        return IDOK;
    });
}

// The title starts as a roll. Going to a ticker is a change of kind and is turned down with one
// notice, and the dialog's choice goes back to what the object has; rolling the other way stays
// within the kind.
TEST_F(TitleDialogTest, AMovementOfAnotherKindIsRefusedUnderA3DDistortion) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Verzerrt");
    o->ple_TitleMotion = ttl::kMoveRollUp;
    o->ple_FXActive.AtomicSetBit(FX_3D_VIDEO_LEFT);
    // Makes sure that the distortion counts as active for the object, since without it the refusal
    // below would have no cause.
    ASSERT_TRUE(IsObjectEffectActive(o, FX_3D_VIDEO_LEFT, 0));
    Run(&o, a, [&](CVideoTitle& d) {
        // The list already holds the entry for the editor's own opening; it is emptied so that the
        // one entry expected below can only be the notice.
        asked.clear();
        d.OnMovement(IDC_TTL_MOVE_LEFT);
        EXPECT_EQ(o->ple_TitleMotion, ttl::kMoveRollUp);
        EXPECT_EQ(d.GetMovementChoice(), 1);
        EXPECT_EQ(asked.size(), 1u) << "the notice";
        // Within the same kind the change goes through.
        d.OnMovement(IDC_TTL_MOVE_DOWN);
        EXPECT_EQ(o->ple_TitleMotion, ttl::kMoveRollDown);
        return IDOK;
    });
}

// Checks that the controls write straight into the title's record and object while the dialog is
// open.
TEST_F(TitleDialogTest, EffectsAndBackgroundFollowTheControls) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Schatten");
    o->ple_Flags |= TTL_OBJ_BLACK_BACKGROUND;
    Run(&o, a, [&](CVideoTitle& d) {
        // CheckDlgButton sets the mark without telling the dialog, so the handler is called by
        // hand after it.
        d.CheckDlgButton(IDC_TTL_SHADOW, BST_CHECKED);
        d.OnEffect(IDC_TTL_SHADOW);
        EXPECT_TRUE(GetTitleRecord(o)->flags & TTL_SHADOW);
        // The record had no shadow before. Without an offset the shadow would lie exactly behind
        // the letters and not be seen.
        EXPECT_NE(GetTitleRecord(o)->shadowX, 0) << "the shadow gets its default offset";
        d.CheckDlgButton(IDC_TTL_SHADOW, BST_UNCHECKED);
        d.OnEffect(IDC_TTL_SHADOW);
        EXPECT_FALSE(GetTitleRecord(o)->flags & TTL_SHADOW);
        // A dark text colour on black turns the background white.
        d.SetButtonColour(RGB(10, 10, 10));
        // The mean of the colour is 10, below the limit of 20. The two background flags are
        // exchanged, so one is set and the other cleared.
        d.OnColour();
        EXPECT_TRUE(o->ple_Flags & TTL_OBJ_WHITE_BACKGROUND);
        EXPECT_FALSE(o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND);
        return IDOK;
    });
}

// Each way in a fixture of its own: removing the last title closes the fixture's title project.
class TitleRemovalTest : public TitleDialogTest, public ::testing::WithParamInterface<bool> {};

// Two ways to the same end: the delete button, and OK with the length at zero. In both cases the
// editor reports success and sets the caller's pointer to null.
TEST_P(TitleRemovalTest, OkWithoutLengthOrDeleteRemovesTheTitle) {
    {
        const bool viaDelete = GetParam();
        ProjektInfo* a = NewArrangement(2);
        PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Weg");
        ASSERT_EQ(Count(a), 1);
        const bool ok = Run(&o, a, [&](CVideoTitle& d) {
            if (viaDelete) {
                d.OnDelete();
                // The delete handler has already ended the dialog, so the script has no answer of
                // its own to give.
                return 0;
            }
            d.LengthEdit().SetPosition(0);
            return IDOK;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(o, nullptr);
        EXPECT_EQ(Count(a), 0) << (viaDelete ? "delete" : "length 0");
    }
}
INSTANTIATE_TEST_SUITE_P(LengthZeroOrDelete, TitleRemovalTest, ::testing::Bool());

// Cancel on a title that was just created takes away the title itself and the titles flagged as
// made from file information, and leaves an unflagged one on the same track alone.
TEST_F(TitleDialogTest, CancelOnANewTitleDeletesItWithTheFileInformationTitles) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Neu");
    PlayListEntry* info = Title(a, 1, 6 * 48000, 48000, "Info");
    GetTitleRecord(info)->flags |= TTL_MADE_BY_FILE_INFO;
    Title(a, 1, 8 * 48000, 48000, "Andere");
    // This switch is what tells a new title from an existing one; with it off, Cancel restores the
    // title instead.
    GetTitleEditorSwitches().newTitle = true;
    Run(&o, a, [&](CVideoTitle&) { return IDCANCEL; });
    EXPECT_EQ(o, nullptr);
    ASSERT_EQ(Count(a), 1);
    EXPECT_NE(Text(modelwalk::FirstObject(Track(a, 1))).find("Andere"), std::string::npos);
}

// The text and the movement have already been written into the title when Cancel comes, so
// restoring relies on the undo state pushed before the editor opened.
TEST_F(TitleDialogTest, CancelOnAnExistingTitleRestoresIt) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Alt");
    PushUndoProjekt(a);
    Run(&o, a, [&](CVideoTitle& d) {
        Type(d, "Neu");
        d.SendMessage(WM_TIMER, IDT_TTL_TEXT_CHANGE, 0);
        d.OnMovement(IDC_TTL_MOVE_UP);
        return IDCANCEL;
    });
    // Looks at the pointer that the editor was given by address, which is the one to use after an
    // undo.
    ASSERT_NE(o, nullptr);
    EXPECT_NE(Text(o).find("Alt"), std::string::npos) << "undo brings the text back: " << Text(o);
    EXPECT_EQ(o->ple_TitleMotion, 0u);
}

// Without an object DoModal gives -1 before any window exists, so the answer hook is not reached
// and the fixture's pointer stays null.
TEST_F(TitleDialogTest, ADialogWithoutObjectDoesNotOpen) {
    CVideoTitle d;
    EXPECT_EQ(d.DoModal(), -1);
    EXPECT_EQ(dialog, nullptr);
}

// The command is given a video object that is no title. The title on the next track, from 2 s to 5
// s, lies within the video's 0 s to 10 s and is the one to be edited.
TEST_F(TitleDialogTest, TheTitleCommandEditsTheTitleBelowTheObject) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* video = Play(a, 0, titles, 0, 10 * 48000);
    video->ple_Sample = nullptr; // no title
    PlayListEntry* o = Title(a, 1, 2 * 48000, 3 * 48000, "Dessous");
    RegisterTitleEditor();
    ASSERT_NE(GetDocumentNeighbours().titleCommand, nullptr);
    // The script is set directly because here the command opens the editor, not Run.
    script = [&](CVideoTitle& d) {
        EXPECT_EQ(d.GetCurrentObject(), o);
        Type(d, "Dessus");
        return IDOK;
    };
    GetDocumentNeighbours().titleCommand(a, video, 34742);
    UnregisterTitleEditor();
    EXPECT_NE(dialog, nullptr);
    // The title is looked up again in its track instead of being reached through the pointer from
    // before the edit.
    EXPECT_STREQ(modelwalk::FirstObject(Track(a, 1))->ple_Name, "Dessus");
}

// Runs the whole way from a real MP3 tag to the title's text, once with a proper artist and once
// with "inconnu", which counts as no artist: its line is left out and the title begins with the
// song.
TEST_F(TitleDialogTest, TheMusicUnderTheTitleGivesItsArtistAndTitle) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "needs ffmpeg and python3 with mutagen";
    const std::string song = folder.file("chanson.mp3");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -v quiet -y -f lavfi -i sine=d=3 -ac 2 " + song), 0);
    // An empty ID3 tag is saved first, so the second pass does not inherit the first one's values.
    // The artist is appended to the command as the last argument.
    const std::string tag = python + " -c \"import sys; from mutagen.easyid3 import EasyID3; from mutagen.id3 import ID3; "
                                     "ID3().save(sys.argv[1]); t = EasyID3(sys.argv[1]); t['title'] = 'Chanson'; "
                                     "t['artist'] = sys.argv[2]; t['album'] = 'Album'; t.save()\" " + song + " ";
    // The music object is as long as ffprobe says the song is; its time code is whole seconds.
    std::string probed;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v quiet -show_entries format=duration -of csv=p=0 " + song, &probed), 0);
    const double seconds = std::stod(probed);
    char expected[32];
    // The cast drops the fraction, so a song of 3.9 s would be shown as 00:00:03.
    std::snprintf(expected, sizeof expected, "(00:00:%02d)", static_cast<int>(seconds));
    for (const std::string artist : {"Artiste", "inconnu"}) {
        ASSERT_EQ(testsupport::RunCommand(tag + artist), 0);
        ProjektInfo* a = NewArrangement(2);
        PlayListEntry* o = Title(a, 0, 48000, 2 * 48000, "Titre");
        // Here the length is rounded to the nearest sample by adding a half before the cast.
        PlayListEntry* music = Play(a, 1, titles, 0, static_cast<int32_t>(seconds * 48000 + 0.5));
        SetObjectTagTexts(music, song.c_str(), "", "", nullptr);
        char** texts = GetObjectTagTexts(music);
        // Checks the reading of the tag by itself, so that a failure further down can be put down
        // to the dialog. Index 1 holds the artist.
        ASSERT_STREQ(texts[1], artist.c_str()) << "the model read mutagen's tag";
        std::string shown;
        // The editor opens a further dialog for the audio information; it is accepted with OK,
        // without a change.
        otherDialogs = IDOK;
        Run(&o, a, [&](CVideoTitle& d) {
            d.OnAudioInfo();
            shown = EditText(d);
            return IDOK;
        });
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                                [](const std::string& q) { return q.rfind("Dialog:Édition des infos audio", 0) == 0; }));
        if (artist == "inconnu") {
            EXPECT_EQ(shown.rfind("Chanson (", 0), 0u) << shown;
            EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.rfind("Artiste\nChanson (", 0), 0u) << shown;
        }
        EXPECT_NE(shown.find(expected), std::string::npos) << shown << " " << probed;
        ASSERT_NE(o, nullptr);
        EXPECT_NE(Text(o).find("Chanson"), std::string::npos);
    }
}

// Characters that are no digits are thrown out before reading, which turns "4-2" into 42 and "3.9"
// into 39; a minus counts only at the front. An empty field gives the fallback value, here 7. The
// rewrite is what the field should show instead, and is empty when the typed text can stay, so
// "+5" is not disturbed while typing.
TEST(TitleAdvancedRules, TypedValuesAreCleanedAndClamped) {
    const struct {
        std::string text;
        int value;
        std::string rewrite;
    } rows[] = {
        {"1a2", 12, "12"},   {"-150", -99, "-99"}, {"+5", 5, ""},  {"150", 99, "99"},
        {"", 7, ""},         {"4-2", 42, "42"},    {"3.9", 39, "39"}, {"-0", 0, ""}, // the point is dropped before reading
    };
    for (const auto& r : rows) {
        const ClampedValue v = ClampEditValue(r.text, -99, 99, 7);
        EXPECT_EQ(v.value, r.value) << r.text;
        EXPECT_EQ(v.rewrite, r.rewrite) << r.text;
    }
    // The plain parser works differently: it stops at the first character that does not belong to
    // a number, so the comma ends it at -12.
    EXPECT_EQ(ParseEditInt("-12,5"), -12);
}

// Changes reach the title at once while the dialog is open. Cancel has to bring back the flags,
// colours and offsets; OK keeps them and also writes the values of the spins.
TEST_F(TitleDialogTest, AdvancedSettingsChangeTheTitleLiveAndCancelPutsThemBack) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Avancé");
    o->ple_Flags |= TTL_OBJ_WHITE_BACKGROUND;
    TitleRecord* r = GetTitleRecord(o);
    r->shadowColour = 0;
    r->shadowX = r->shadowY = 0;
    // A negative value checks that the sign survives the way from the record into the spin and
    // back.
    r->depth3DX = -5;
    r->flags |= TTL_3D;
    const uint32_t flagsBefore = o->ple_Flags, recordBefore = r->flags;
    // Cancel runs first: it leaves the title as it was, so the pass with OK starts from the same
    // values and the same expectations hold in both.
    for (const int answer : {IDCANCEL, IDOK}) {
        CVideoTitleAdvancedDlg d;
        d.m_object = o;
        // Replaces the fixture's hook, because this dialog is not the title editor and the test
        // holds it as a local object.
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            // The position is narrowed to 16 bits with a sign before comparing, so a negative
            // value held in the low word is read as negative.
            EXPECT_EQ(static_cast<int16_t>(d.SendDlgItemMessage(IDC_TTLA_SPIN_3D_X, UDM_GETPOS32, 0, 0)), -5)
                << "a 3D extent of -5 shows as -5";
            d.CheckDlgButton(IDC_TTLA_SHADOW, BST_CHECKED);
            // The click is sent as a real WM_COMMAND, which also checks that the message map leads
            // to the handler.
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TTLA_SHADOW, BN_CLICKED), 0);
            EXPECT_TRUE(r->flags & TTL_SHADOW);
            EXPECT_EQ(r->shadowColour, 0xFFFFFFu) << "black on white becomes white";
            EXPECT_EQ(r->shadowX, 3);
            EXPECT_EQ(r->shadowY, 3);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TTLA_BLACK, BN_CLICKED), 0);
            EXPECT_TRUE(o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND);
            // The colour is put into the button's field beforehand, so the click finds a chosen
            // colour; index 1 belongs to the outline.
            d.m_buttonColour[1] = RGB(1, 2, 3);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TTLA_OUTLINE_COLOUR, BN_CLICKED), 0);
            EXPECT_EQ(r->outlineColour, RGB(1, 2, 3));
            d.SetDlgItemText(IDC_TTLA_SHADOW_Y, "-150");
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TTLA_SHADOW_Y, EN_CHANGE), 0);
            // The field is clamped as soon as it changes: -150 is below the limit and the spin
            // holds -99.
            EXPECT_EQ(static_cast<int16_t>(d.SendDlgItemMessage(IDC_TTLA_SPIN_SHADOW_Y, UDM_GETPOS32, 0, 0)), -99);
            return answer;
        });
        EXPECT_EQ(d.DoModal(), answer);
        if (answer == IDCANCEL) {
            EXPECT_EQ(o->ple_Flags, flagsBefore);
            EXPECT_EQ(r->flags, recordBefore);
            EXPECT_EQ(r->shadowColour, 0u);
            EXPECT_EQ(r->shadowX, 0);
            EXPECT_EQ(r->outlineColour, 0u);
        } else {
            // The offset was 3 after the shadow was switched on and became -99 through the typed
            // text.
            EXPECT_EQ(r->shadowY, -99) << "OK writes the spins";
            EXPECT_EQ(r->depth3DX, -5);
            EXPECT_TRUE(o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND);
        }
    }
}

// Two titles lie on the track and the second one is selected, so the command must go by the
// selection and not take the first title it finds.
TEST_F(TitleDialogTest, CtrlTOfTheDocumentOpensTheEditorOnTheSelectedTitle) {
    ProjektInfo* a = NewArrangement(2);
    Title(a, 1, 0, 2 * 48000, "Premier");
    PlayListEntry* second = Title(a, 1, 3 * 48000, 2 * 48000, "Second");
    second->ple_Flags |= PLE_SELECTED;
    RegisterTitleEditor();
    script = [&](CVideoTitle& d) {
        EXPECT_EQ(d.GetCurrentObject(), second);
        Type(d, "Changé");
        return IDOK;
    };
    EXPECT_TRUE(RunDocCommand(a, 33289));
    UnregisterTitleEditor();
    ASSERT_NE(dialog, nullptr);
    PlayListEntry* edited = modelwalk::NextObject(modelwalk::FirstObject(Track(a, 1)));
    EXPECT_STREQ(edited->ple_Name, "Changé");
    // The search stops before the accented letter, since RTF can store it as an escape.
    EXPECT_NE(Text(edited).find("Chang"), std::string::npos);
}

// The font dialog's answer is a line of fields separated by bars. The test uses the face, the size
// of 36 points, the weight 700 for bold, and the colour at the end.
TEST_F(TitleDialogTest, TheFontDialogsChoiceGoesIntoTheStoredRtf) {
    if (!testsupport::HaveTool("unrtf"))
        GTEST_SKIP() << "needs unrtf";
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Police");
    std::vector<std::string> proposed;
    const auto fontHook = [&](const std::string& answer, int said) {
        // This hook serves the font dialog and the editor in one. The editor's branch presses the
        // font button and closes with OK, and the font dialog is answered while that call is
        // running.
        win32::SetAnswerHook([&, answer, said](const win32::Question& q) {
            if (q.kind == "ChooseFont") {
                proposed.push_back(q.text);
                *q.pathAnswer = answer;
                return said;
            }
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            auto* d = dynamic_cast<CVideoTitle*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            if (!d)
                return IDCANCEL;
            dialog = d;
            d->OnFont();
            return IDOK;
        });
    };
    // A face fontconfig does not know, then a cancel: nothing changes.
    for (const auto& [answer, said] : {std::pair<std::string, int>{"Nulle Police|36|700|0|0|0|0", IDOK},
                                       std::pair<std::string, int>{"", IDCANCEL}}) {
        fontHook(answer, said);
        // The editor is opened directly, because Run answers through the fixture's own hook, which
        // has been replaced here.
        OpenTitleEditor(&o, a);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(Text(o).find("Nulle"), std::string::npos);
    }
    ASSERT_FALSE(proposed.empty()) << "the dialog proposes the selection's font";
    // Black is no colour choice: the text keeps its colour.
    fontHook("Liberation Serif|36|700|0|0|0|0x000000", IDOK);
    OpenTitleEditor(&o, a);
    ASSERT_NE(o, nullptr);
    const std::string rtf = folder.file("police.rtf");
    testsupport::WriteFileText(rtf, Text(o));
    std::string html;
    // A separate program reads the stored RTF, so the check does not rest on the same code that
    // wrote it.
    ASSERT_EQ(testsupport::RunCommand("unrtf --html " + rtf + " 2>/dev/null", &html), 0);
    EXPECT_NE(html.find("Liberation Serif"), std::string::npos) << html;
    EXPECT_NE(html.find("font-size:36pt"), std::string::npos) << html;
    EXPECT_NE(html.find("<b>"), std::string::npos) << html;
    EXPECT_NE(html.find("Police"), std::string::npos) << html;
}

// The style goes to the titles of all tracks: one other title shares the model's track and one
// lies on track 0.
TEST_F(TitleDialogTest, ApplyToAllGivesTheOtherTitlesTheStyleAndKeepsTheirText) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 2 * 48000, "Modèle");
    Title(a, 1, 3 * 48000, 2 * 48000, "Autre");
    Title(a, 0, 0, 2 * 48000, "Troisième");
    Run(&o, a, [&](CVideoTitle& d) {
        d.CheckDlgButton(IDC_TTL_SHADOW, BST_CHECKED);
        d.OnEffect(IDC_TTL_SHADOW);
        d.OnMovement(IDC_TTL_MOVE_UP);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TTL_APPLY_ALL, BN_CLICKED), 0);
        return 0; // closed by the command
    });
    int others = 0;
    // The loop covers the model as well, which must carry the shadow and the roll like the others.
    // Titles are told apart by "Mod", the part of the word before its accent.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* e = modelwalk::FirstObject(t); e; e = modelwalk::NextObject(e)) {
            const TitleRecord* r = GetTitleRecord(e);
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->flags & TTL_SHADOW) << Text(e);
            EXPECT_EQ(e->ple_TitleMotion, ttl::kMoveRollUp);
            if (Text(e).find("Mod") == std::string::npos) {
                ++others;
                EXPECT_TRUE(Text(e).find("Autre") != std::string::npos || Text(e).find("Troisi") != std::string::npos)
                    << "each keeps its own text: " << Text(e);
            }
        }
    // Without this count the test would pass even if the other titles had disappeared.
    EXPECT_EQ(others, 2);
}

// Opening the editor and pressing OK must not round the length: a title of one sample shows as 1 s
// and still has one sample afterwards. Just the last case moves the spin, and there 48001 samples
// become 3 s.
TEST_F(TitleDialogTest, TheSpinShowsWholeSecondsAndSetsTheLength) {
    for (const auto& [length, seconds] : {std::pair<int32_t, int>{1, 1}, {48000, 1}, {48001, 2}}) {
        ProjektInfo* a = NewArrangement(2);
        PlayListEntry* o = Title(a, 1, 0, length, "Durée");
        // The value is copied under its own name because C++17 does not let a lambda capture a
        // structured binding.
        Run(&o, a, [&, seconds = seconds](CVideoTitle& d) {
            EXPECT_EQ(d.SendDlgItemMessage(IDC_TTL_LENGTH_SPIN, UDM_GETPOS32, 0, 0), seconds);
            if (seconds == 2) {
                // The spin stepped to 3: the time code and the object follow.
                d.SendDlgItemMessage(IDC_TTL_LENGTH_SPIN, UDM_SETPOS32, 0, 3);
                // Setting the position by message does not notify the parent, so the scroll
                // message that a real step would bring is sent after it.
                d.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3),
                              reinterpret_cast<LPARAM>(d.GetDlgItem(IDC_TTL_LENGTH_SPIN)->GetSafeHwnd()));
                EXPECT_EQ(d.GetTypedLength(), 3 * 48000);
            }
            return IDOK;
        });
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, seconds == 2 ? 3 * 48000 : length);
    }
}

// The clips have the control numbers 10 to 13 and show 12 frames each.
TEST_F(TitleDialogTest, TheFourMovementClipsPlayBesideTheirButtons) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Clips");
    Run(&o, a, [&](CVideoTitle& d) {
        for (int i = 0; i < 4; ++i) {
            CAnimateCtrl* clip = d.Animation(i);
            EXPECT_NE(clip, nullptr) << i;
            if (!clip)
                continue;
            EXPECT_EQ(clip->GetDlgCtrlID(), 10 + i);
            EXPECT_EQ(dshow::AnimateFrameCount(clip->GetSafeHwnd()), 12) << "ffprobe counts 12 frames";
            EXPECT_TRUE(clip->IsPlaying()) << "played at once";
            const int before = dshow::AnimateShownFrame(clip->GetSafeHwnd());
            // One timer message advances the clip by one frame; the remainder by 12 covers the
            // case where the last frame was showing.
            clip->SendMessage(WM_TIMER, 1, 0);
            EXPECT_EQ(dshow::AnimateShownFrame(clip->GetSafeHwnd()), (before + 1) % 12);
        }
        return IDOK;
    });
}

// The order is title, artist, album, whatever the mask. The separator belongs to the artist and
// album lines, so a text without the title starts with an empty line.
TEST(TitleFileInfoRules, TheTickedFieldsMakeTheText) {
    const struct {
        uint32_t mask;
        std::string text;
    } rows[] = {
        {TTL_INFO_TITLE | TTL_INFO_ARTIST | TTL_INFO_ALBUM, "Chanson\nArtiste: Chanteur\nAlbum: Disque"},
        {TTL_INFO_ARTIST, "\nArtiste: Chanteur"}, // begins with the separator
        {TTL_INFO_TITLE, "Chanson"},
        {0, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ttl::BuildAudioInfoText("Disque", "Chanteur", "Chanson", r.mask), r.text) << r.mask;
    // A ticked field whose value is null or empty adds nothing, not even its label or line end.
    EXPECT_EQ(ttl::BuildAudioInfoText(nullptr, "", "Chanson", TTL_INFO_ARTIST | TTL_INFO_ALBUM), "");
}

// The title lies from 2 s to 4 s over music from 1 s to 7 s. After the file information is taken
// over, it has the music's place and length.
TEST_F(TitleDialogTest, FileInformationPutsTheMusicsTextsIntoTheTitleAndFitsItsSpan) {
    ProjektInfo* a = NewArrangement(3);
    PlayListEntry* o = Title(a, 0, 2 * 48000, 2 * 48000, "Avant");
    PlayListEntry* music = Play(a, 1, titles, 48000, 6 * 48000);
    ReplaceObjectTagTexts(music, "Disque", "Chanteur", "Chanson");
    PlayListEntry* silent = Play(a, 2, titles, 0, 10 * 48000); // no texts: no candidate
    // The object without tag texts is left out although it lies under the title, and the title is
    // no source for itself.
    ASSERT_EQ(ttl::FindFileInfoCandidates(a, o), std::vector<PlayListEntry*>{music});
    ASSERT_FALSE(ttl::IsAudioInfoCandidate(a, o, silent, true));
    ASSERT_FALSE(ttl::IsAudioInfoCandidate(a, o, o, true));
    std::string shown;
    otherDialogs = IDOK;
    Run(&o, a, [&](CVideoTitle& d) {
        EXPECT_TRUE(d.GetDlgItem(IDC_TTL_FILE_INFO)->IsWindowEnabled());
        d.OnFileInfo();
        shown = EditText(d);
        EXPECT_EQ(d.GetTypedLength(), 6 * 48000) << "the length controls follow";
        return IDOK;
    });
    EXPECT_EQ(shown, "Chanson\nArtiste: Chanteur\nAlbum: Disque");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_StartZeit, 48000);
    EXPECT_EQ(o->ple_EndZeit, 7 * 48000);
}

// A film for the file-information dialog: the title on track 0 from 2 s to 5 s, a song under
// it on track 2 and a recorded programme under it on track 1 (its guide in the source project).
class FileInfoTest : public TitleDialogTest {
protected:
    // One second in samples, the unit of the positions in these tests.
    static constexpr int32_t s = 48000;
    void SetUp() override {
        TitleDialogTest::SetUp();
        a = NewArrangement(4);
        title = Title(a, 0, 2 * s, 3 * s, "Avant");
        recordingSource = Media("journal.wav", 20 * s);
        SampleInfo* video = Track(recordingSource, 0);
        // The audio bits are cleared and the video bit is set, so that objects of this source
        // count as a recording and not as music.
        video->si_Flags = (video->si_Flags & ~SI_AUDIO_MASK) | SI_VIDEO;
        guide = ProjectProgrammeGuide(recordingSource, true);
        ASSERT_NE(guide, nullptr);
        // The texts are addressed by fixed places: 1 is the subtitle, 4 the genre, 5 the country
        // and year, 10 the station. The programme's own title in place 0 belongs to none of the
        // fields offered.
        std::string* t = guide->pgr_Event.eei_Texts;
        t[0] = "Le journal";
        t[1] = "Suite";
        t[4] = "Information";
        t[5] = "France 2020";
        t[10] = "Arte";
        // The recording covers 0 s to 9 s and the song 1 s to 7 s, so both lie under the title's 2
        // s to 5 s.
        recording = Play(a, 1, recordingSource, 0, 9 * s);
        song = Play(a, 2, titles, s, 6 * s);
        std::strcpy(song->ple_SourceFileName, "/musique/chanson.mp3");
        ReplaceObjectTagTexts(song, "", "Chanteur", "Chanson");
    }
    void TearDown() override {
        // The tag texts and the guide are released while the arrangement and the source project
        // still exist; the base fixture's teardown comes after that.
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                ReplaceObjectTagTexts(o, nullptr, nullptr, nullptr);
        FreeProjectDescriptionRecords(recordingSource);
        TitleDialogTest::TearDown();
    }
    // Runs the editor, presses its file-information button and lets the script answer the
    // file-information dialog; requesters get `answer`.
    void RunFileInfo(std::function<int(CTtlAddFileInfoDlg&)> fileInfo, int answer = 2) {
        // The lambda refers to this function's parameters, which is sound because the editor runs
        // and closes within the call; it is taken out again before the return.
        otherScript = [&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.text.find("objets similaires") != std::string::npos ? answer : q.defaultAnswer;
            auto* d = dynamic_cast<CTtlAddFileInfoDlg*>(
                CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            return d ? fileInfo(*d) : q.defaultAnswer;
        };
        Run(&title, a, [&](CVideoTitle& d) {
            EXPECT_TRUE(d.GetDlgItem(IDC_TTL_FILE_INFO)->IsWindowEnabled());
            d.OnFileInfo();
            // The text is read while the editor is still open, after the file-information dialog
            // has closed.
            shown = EditText(d);
            return IDOK;
        });
        otherScript = nullptr;
    }
    // Like titles get their texts in the main frame's hidden title edit: a frame for the time of
    // the test, null when none could be made.
    static std::shared_ptr<void> HiddenTitleEditFrame() {
        HWND frame =
            ::CreateWindowExA(0, "Static", "cadre", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        if (!frame)
            return nullptr;
        SetMainFrameHwnd(frame);
        // The deleter puts things back in order: the work edit goes first, then the main frame's
        // handle is cleared, and last the window is destroyed, so nobody is left with a handle to
        // a dead window.
        return std::shared_ptr<void>(frame, [](void* w) {
            ReleaseTitleWorkEdit();
            SetMainFrameHwnd(nullptr);
            ::DestroyWindow(static_cast<HWND>(w));
        });
    }
    // The list's items as "text=bit" (ticked ones with a "+").
    static std::vector<std::string> Items(CTtlAddFileInfoDlg& d) {
        // Tick, label and field bit in one string let a test compare the order and the state of
        // the list at once.
        std::vector<std::string> items;
        CListCtrl& list = d.FieldList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            items.push_back(std::string(list.GetCheck(i) ? "+" : "") + list.GetItemText(i, 0).GetString() +
                            "=" + std::to_string(list.GetItemData(i)));
        return items;
    }
    // The person picks a source in the combo box.
    static void Select(CTtlAddFileInfoDlg& d, int at) {
        // Setting the selection by message does not send CBN_SELCHANGE, so it is sent separately,
        // as it would come from a person's choice.
        d.SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_SETCURSEL, at, 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TTL_INFO_SOURCES, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(IDC_TTL_INFO_SOURCES)->GetSafeHwnd()));
    }
    static std::string ComboText(CTtlAddFileInfoDlg& d, int at) {
        // CB_GETLBTEXT copies without being told the buffer's size, so the buffer has to hold the
        // longest name.
        char text[MAX_PATH] = {};
        d.SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
        return text;
    }

    ProjektInfo* a = nullptr;
    ProjektInfo* recordingSource = nullptr;
    ProgrammeGuideRecord* guide = nullptr;
    PlayListEntry* title = nullptr;
    PlayListEntry* recording = nullptr;
    PlayListEntry* song = nullptr;
    std::string shown;
};

TEST_F(FileInfoTest, CandidatesOfBothKindsInTrackOrderWithTheirFields) {
    Play(a, 2, titles, 10 * s, 2 * s); // no texts, not under the title
    // It has a text but begins at 6 s, after the title's end at 5 s, so it does not lie under the
    // title.
    PlayListEntry* later = Play(a, 3, titles, 6 * s, 2 * s);
    ReplaceObjectTagTexts(later, "Disque", "", "");
    // The order follows the tracks: the recording on track 1 comes before the song on track 2.
    EXPECT_EQ(ttl::FindFileInfoCandidates(a, title), (std::vector<PlayListEntry*>{recording, song}));
    EXPECT_EQ(ttl::FileInfoSourceName(song), "chanson.mp3");
    EXPECT_EQ(ttl::FileInfoSourceName(recording), "journal.wav");
    EXPECT_EQ(ttl::FileInfoFieldsOf(song), (std::vector<uint32_t>{TTL_INFO_TITLE, TTL_INFO_ARTIST}));
    // Genre comes before country in the list; an episode 0 is no field.
    EXPECT_EQ(
        ttl::FileInfoFieldsOf(recording),
        (std::vector<uint32_t>{TTL_INFO_STATION, TTL_INFO_SUBTITLE, TTL_INFO_GENRE, TTL_INFO_COUNTRY_YEAR}));
    // Place 2 of the date values holds the episode number; from 1 upwards the field appears, at
    // the end of the list.
    guide->pgr_Event.eei_DateTime[2] = 3;
    EXPECT_EQ(ttl::FileInfoFieldsOf(recording).back(), TTL_INFO_EPISODE);
    EXPECT_TRUE(ttl::FileInfoFieldsOf(title).empty());

    RunFileInfo([&](CTtlAddFileInfoDlg& d) {
        EXPECT_EQ(d.SendDlgItemMessage(IDC_TTL_INFO_SOURCES, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(ComboText(d, 0), "journal.wav");
        EXPECT_EQ(ComboText(d, 1), "chanson.mp3");
        EXPECT_EQ(d.Source(), recording);
        // All fields start ticked. The list has an order of its own and does not follow the bits:
        // the genre with 256 stands before the country with 128.
        EXPECT_EQ(Items(d), (std::vector<std::string>{"+Nom de la station=8", "+Sous-titre=16",
                                                      "+Catégorie / Genre=256", "+Pays/Année=128",
                                                      "+Numéro de l'épisode=8192"}));
        Select(d, 1);
        EXPECT_EQ(d.Source(), song);
        EXPECT_EQ(Items(d), (std::vector<std::string>{"+Titre du morceau de musique=1", "+Artiste=2"}));
        return IDCANCEL;
    });
    EXPECT_EQ(title->ple_StartZeit, 2 * s) << "Cancel changes nothing";
    EXPECT_EQ(title->ple_EndZeit, 5 * s);
    // A recording whose guide event keeps no text is no source of either kind.
    EXPECT_EQ(ttl::GetFileInfoKind(recording), ttl::FileInfoKind::Programme);
    // The episode number is still 3 at this point, so a number alone does not make the recording a
    // source.
    for (std::string& text : guide->pgr_Event.eei_Texts)
        text.clear();
    EXPECT_EQ(ttl::GetFileInfoKind(recording), ttl::FileInfoKind::None);
    EXPECT_EQ(ttl::FindFileInfoCandidates(a, title), std::vector<PlayListEntry*>{song});
}

// Checks the text for chosen masks, with all places of the guide filled. Music fields give nothing
// for a recording and the reverse, and a title gives nothing whatever the mask.
TEST_F(FileInfoTest, TheTextOfAMaskForMusicAndForARecording) {
    std::string* t = guide->pgr_Event.eei_Texts;
    t[2] = "Un documentaire";
    t[3] = "Nature";
    t[6] = "Acteur A";
    t[7] = "Réalisatrice R";
    t[8] = "Présentateur P";
    t[9] = "Invitée I";
    guide->pgr_Event.eei_DateTime[2] = 12;
    // Mask 0x3FF8 has bits 3 to 13 and so asks for the programme fields without the lowest three,
    // which are the music ones. The lines come in yet another order than the list's: the episode
    // stands before the description, and the country before the genre.
    const struct {
        PlayListEntry* source;
        uint32_t mask;
        std::string text;
    } rows[] = {
        {song, TTL_INFO_TITLE | TTL_INFO_ARTIST | TTL_INFO_ALBUM, "Chanson\nArtiste: Chanteur"},
        {song, TTL_INFO_ARTIST, "\nArtiste: Chanteur"},
        {song, TTL_INFO_ALBUM, ""}, // the song has no album
        {song, TTL_INFO_STATION, ""},
        {recording, TTL_INFO_STATION | TTL_INFO_SUBTITLE, "Arte\nSuite"},
        {recording, TTL_INFO_SUBTITLE, "\nSuite"},
        {recording, TTL_INFO_EPISODE | TTL_INFO_DESCRIPTION, "\nÉpisode 12\nUn documentaire"},
        {recording, 0x3FF8u,
         "Arte\nSuite\nNature\nÉpisode 12\nUn documentaire\nFrance 2020\nInformation\nActeur A\nRéalisatrice "
         "R\n"
         "Présentateur P\nInvitée I"},
        {recording, TTL_INFO_TITLE, ""},
        {title, 0x3FFFu, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ttl::BuildInfoText(r.source, r.mask), r.text) << r.mask;
    // The subtitle was the middle one of three ticked fields; its neighbours move together without
    // an empty line between them.
    t[1].clear();
    EXPECT_EQ(ttl::BuildInfoText(recording, TTL_INFO_STATION | TTL_INFO_SUBTITLE | TTL_INFO_THEME),
              "Arte\nNature")
        << "a missing value is skipped";
    guide->pgr_Event.eei_DateTime[2] = 0;
    EXPECT_EQ(ttl::BuildInfoText(recording, TTL_INFO_EPISODE), "");
}

// The time is 7 s times the text's size divided by the picture's, rounded, and at least 5 s: three
// pictures give 21 s, while 100 of 576 would give about 1.2 s and is raised to 5. A size of zero
// or less gives 0, which also avoids dividing by an empty picture.
TEST(TitleFileInfoRules, AMovingTitleOverAVideoRunsSevenSecondsAPicture) {
    const struct {
        int32_t text, picture, seconds;
    } rows[] = {
        {3 * 576, 576, 21}, {576, 576, 7}, {100, 576, 5}, {11, 14, 6}, // 5.5 rounds up
        {0, 576, 0},        {-4, 576, 0},  {100, 0, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ttl::FileInfoTitleSeconds(r.text, r.picture), r.seconds) << r.text << "/" << r.picture;
}

TEST_F(FileInfoTest, OkWritesTheTickedTextsAndFitsTheTitle) {
    // Untick the station of the recording: the text begins with the separator.
    RunFileInfo([&](CTtlAddFileInfoDlg& d) {
        // The items are station, subtitle, genre and country; without numbers 0 and 2 the subtitle
        // and the country remain.
        d.FieldList().SetCheck(0, FALSE);
        d.FieldList().SetCheck(2, FALSE);
        return IDOK;
    });
    EXPECT_EQ(shown, "\nSuite\nFrance 2020");
    if (testsupport::HaveTool("unrtf")) {
        // The stored text as unrtf reads it: after its "###" header lines and a dashed rule.
        const std::string rtf = folder.file("infos.rtf");
        testsupport::WriteFileText(rtf, Text(title));
        std::string text;
        ASSERT_EQ(testsupport::RunCommand("unrtf --text " + rtf + " 2>/dev/null", &text), 0);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("###", 0) != 0 && line.rfind("---", 0) != 0 && !line.empty())
                lines.push_back(line);
        // The stored text begins with an empty line, which the filter above has dropped, so two
        // lines remain.
        EXPECT_EQ(lines, (std::vector<std::string>{"Suite", "France 2020"})) << text;
    }
    EXPECT_EQ(title->ple_StartZeit, 2 * s) << "a still title over a video keeps its place and length";
    EXPECT_EQ(title->ple_EndZeit, 5 * s);

    // The song: the title goes to its start and over its length.
    RunFileInfo([&](CTtlAddFileInfoDlg& d) {
        Select(d, 1);
        d.FieldList().SetCheck(0, FALSE);
        return IDOK;
    });
    // The second run works on the same title: the song's text replaces that of the recording and
    // is not added to it.
    EXPECT_EQ(shown, "\nArtiste: Chanteur");
    EXPECT_EQ(title->ple_StartZeit, s);
    EXPECT_EQ(title->ple_EndZeit, 7 * s);
}

// Three songs lie on track 2 at 1 s, 9 s and 13 s. The edited title takes the first, the second is
// free above, and the third meets a title that is already on the titles' track from 14 s to 15 s.
TEST_F(FileInfoTest, AllSimilarSongsGetLikeTitlesWhereTheTitlesTrackIsFree) {
    PlayListEntry* second = Play(a, 2, titles, 9 * s, 2 * s);
    ReplaceObjectTagTexts(second, "", "Autre", "Deuxième");
    PlayListEntry* covered = Play(a, 2, titles, 13 * s, 2 * s);
    ReplaceObjectTagTexts(covered, "", "", "Troisième");
    Title(a, 0, 14 * s, s, "Déjà là"); // overlaps the third song
    // The frame has to live until the runs are over, because the texts of the further titles are
    // made in an edit that belongs to it.
    const std::shared_ptr<void> frame = HiddenTitleEditFrame();
    ASSERT_NE(frame, nullptr);
    const auto songTitle = [&](int answer) {
        RunFileInfo(
            [&](CTtlAddFileInfoDlg& d) {
                Select(d, 1);
                return IDOK;
            },
            answer);
    };
    songTitle(2); // only the selected object
    // The six are the edited title, the recording, three songs and the title at 14 s; answer 2
    // adds none.
    EXPECT_EQ(Count(a), 6);
    songTitle(1); // all of them
    // One more and not two: the third song gets no title because its place is taken.
    ASSERT_EQ(Count(a), 7);
    PlayListEntry* made = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(Track(a, 0)); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit == 9 * s)
            made = o;
    ASSERT_NE(made, nullptr) << "a title over the second song";
    EXPECT_EQ(made->ple_EndZeit, 11 * s);
    EXPECT_NE(Text(made).find("Deuxi"), std::string::npos) << Text(made);
    EXPECT_NE(Text(made).find("Autre"), std::string::npos);
    // This flag is what lets Cancel on a new title remove such titles again.
    EXPECT_TRUE(GetTitleRecord(made)->flags & TTL_MADE_BY_FILE_INFO);
}

// A title with a link group: a like title is not made where a slave of the group would meet an
// object on its own track, and is made where the slaves' tracks are free.
TEST_F(FileInfoTest, LikeTitlesKeepClearOfWhatTheTitlesLinkSlavesWouldMeet) {
    // The slave lies on track 3 under the title and shares its link number, so a like title would
    // bring a slave of its own to that track.
    PlayListEntry* slave = Play(a, 3, titles, 2 * s, 3 * s);
    title->ple_LinkId = slave->ple_LinkId = 7;
    title->ple_LinkWords[0] = 1; // the title leads the group
    slave->ple_LinkWords[0] = 0;
    PlayListEntry* blocked = Play(a, 2, titles, 9 * s, 2 * s);
    ReplaceObjectTagTexts(blocked, "", "Autre", "Deuxième");
    // It runs from 10 s to 12 s and so meets a slave placed with the second song at 9 s to 11 s,
    // although the titles' own track is free there.
    Play(a, 3, titles, 10 * s, 2 * s); // in the slave's track, under the second song
    PlayListEntry* free = Play(a, 2, titles, 17 * s, 2 * s);
    ReplaceObjectTagTexts(free, "", "Autre", "Quatrième");
    const std::shared_ptr<void> frame = HiddenTitleEditFrame();
    ASSERT_NE(frame, nullptr);
    RunFileInfo(
        [&](CTtlAddFileInfoDlg& d) {
            Select(d, 1);
            return IDOK;
        },
        1);
    std::vector<int32_t> starts;
    for (PlayListEntry* o = modelwalk::FirstObject(Track(a, 0)); o; o = modelwalk::NextObject(o))
        starts.push_back(o->ple_StartZeit / s);
    // The title has moved to the first song at 1 s; the song at 9 s is passed over, and the one at
    // 17 s has nothing in its way on either track.
    EXPECT_EQ(starts, (std::vector<int32_t>{1, 17})) << "the title on the song, a like title only at 17 s";
}

// ---- The editor on an X server, driven by xdotool ----
// The peer (a further run of this program on Xvfb) opens the editor on a title and, once it
// closes, writes what became of the title; the driver types and clicks like a person.

namespace {

// The first variable makes a run of this program the peer and names the folder through which both
// sides talk; the second one, if present, makes the title a new one.
constexpr const char* kEditorPeerDir = "MOVANTO_TITLE_EDITOR_PEER_DIR";
constexpr const char* kEditorPeerNew = "MOVANTO_TITLE_EDITOR_PEER_NEW";

// Four numbers separated by blanks, in screen coordinates, so that the driver can read them with a
// stream and click on them.
std::string ScreenRect(CWnd* w) {
    RECT r{};
    w->GetWindowRect(&r);
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

} // namespace

// The peer's half of the display test. In a normal run the variable is not set and the test skips
// itself.
TEST_F(TitleDialogTest, OnDisplayPeerEditsUntilClosed) {
    const char* dirText = std::getenv(kEditorPeerDir);
    if (!dirText)
        GTEST_SKIP() << "run by TitleEditorOnXvfb with " << kEditorPeerDir;
    const std::filesystem::path dir = dirText;
    // This has to come before the presenter starts, which is then expected to choose the real
    // display.
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 1, 0, 5 * 48000, "Hallo");
    GetTitleEditorSwitches().newTitle = std::getenv(kEditorPeerNew) != nullptr;
    // Asked once the editor is made: where its edit and OK button are; then it runs for real.
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        auto* d = dynamic_cast<CVideoTitle*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
        if (!d)
            return IDCANCEL;
        const std::string where = ScreenRect(d->GetEdit()) + " " + ScreenRect(d->GetDlgItem(IDOK)) + "\n";
        // Written under another name and then renamed, so the driver, which waits for the file to
        // appear, cannot read it half written.
        testsupport::WriteFileText(dir / "ready.tmp", where);
        std::filesystem::rename(dir / "ready.tmp", dir / "ready");
        return 0;
    });
    const bool ok = OpenTitleEditor(&o, a);
    // The title's text is written before the result, because the driver reads it as soon as the
    // result is there.
    testsupport::WriteFileText(dir / "title.rtf", o ? Text(o) : std::string());
    testsupport::WriteFileText(dir / "result.tmp", std::string(ok ? "ok" : "cancel") + (o ? " kept" : " gone") + "\n");
    std::filesystem::rename(dir / "result.tmp", dir / "result");
}

// The driver's half: per pass it starts an X server and a peer, acts with mouse and keyboard, and
// judges by the files the peer leaves. The first pass types into an existing title and presses OK,
// the second cancels a new one.
TEST(TitleEditorOnXvfb, TypedTextIsSavedAtOkAndCancelOnANewTitleSavesNone) {
    for (const char* tool : {"Xvfb", "xdotool", "unrtf"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    for (const bool isNew : {false, true}) {
        testsupport::ScopedTempDir dir;
        testsupport::ScopedXvfb xvfb(dir, "1024x768x24");
        if (xvfb.Display().empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
        // The peer is this same program, reached through /proc and limited to the one test by the
        // filter. Its output goes to a log that is shown when something fails.
        const int peer = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS " + std::string(kEditorPeerDir) + "=" + dir.str() +
            (isNew ? " " + std::string(kEditorPeerNew) + "=1" : std::string()) + " DISPLAY=" + xvfb.Display() +
            " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
            "/exe --gtest_filter=TitleDialogTest.OnDisplayPeerEditsUntilClosed >" + dir.file("peer.log") + " 2>&1");
        ASSERT_GT(peer, 0);
        ASSERT_TRUE(testsupport::WaitForFile(dir.path() / "ready", 20000)) << testsupport::ReadFileText(dir.file("peer.log"));
        std::istringstream ready(testsupport::ReadFileText(dir.path() / "ready"));
        RECT edit{}, ok{};
        // The eight numbers come in the order in which the peer wrote them: first the edit, then
        // the OK button.
        ASSERT_TRUE(ready >> edit.left >> edit.top >> edit.right >> edit.bottom >> ok.left >> ok.top >> ok.right >> ok.bottom);
        // The caption is searched without its accented first letter. The pause after it gives the
        // window time to take input.
        ASSERT_EQ(xvfb.Xdotool("search --sync --onlyvisible --name 'diteur de titres'"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto click = [&](const RECT& r) {
            return xvfb.Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " +
                                std::to_string((r.top + r.bottom) / 2) + " click 1");
        };
        if (isNew) {
            ASSERT_EQ(xvfb.Xdotool("key Escape"), 0);
        } else {
            ASSERT_EQ(click(edit), 0);
            // Selecting the whole text first makes the typing replace "Hallo", which must be gone
            // at the end.
            ASSERT_EQ(xvfb.Xdotool("key ctrl+a"), 0);
            ASSERT_EQ(xvfb.Xdotool("type --delay 30 Bonjour"), 0);
            // The pause is shorter than the half second after which typed text is taken over by
            // itself, so the click on OK can come while the change is still pending.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(click(ok), 0);
        }
        const bool closed = testsupport::WaitForFile(dir.path() / "result", 20000);
        // The peer is stopped before the check, so a failure here does not leave a process behind
        // on the X server.
        testsupport::StopProcess(peer);
        ASSERT_TRUE(closed) << testsupport::ReadFileText(dir.file("peer.log"));
        const std::string result = testsupport::ReadFileText(dir.path() / "result");
        if (isNew) {
            // The first word is "ok" even after Escape, because the editor reports the removal of
            // a new title as a change; the second word tells that the title is gone.
            EXPECT_EQ(result, "ok gone\n") << "Cancel on a new title deletes it";
            continue;
        }
        EXPECT_EQ(result, "ok kept\n");
        std::string text;
        ASSERT_EQ(testsupport::RunCommand("unrtf --text " + dir.file("title.rtf") + " 2>/dev/null", &text), 0);
        // unrtf's header lines start with "###"; the title's text follows.
        EXPECT_NE(text.find("Bonjour"), std::string::npos) << text;
        EXPECT_EQ(text.find("Hallo"), std::string::npos) << text;
    }
}
