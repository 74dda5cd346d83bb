// What the arranger paints: the body colour by kind and state, the header and ruler, the marker
// flags and the START-END band, and objects whose media cannot be read drawn plainly.
#include "views/ArrangerGeometry.h"
#include "views/ArrangerView.h"
#include "views/DocCommands.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using searchtest::TestModel;

namespace {

// Each row adds a fresh object and asks for its colour, which shows the precedence: selection
// beats PLE_FLAG_20000, that flag beats the object's own colour, and the own colour beats the kind
// given by the media. A title also carries SI_PICTURE, so the title bit has to be looked at before
// the picture bit.
TEST(ArrangerPainting, TheBodyColourFollowsStateColourAndKind) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(1, 1000);
    // Both PLE_DEFAULT_COLOUR and 0 count as no own colour; a 0 is not painted black. An own
    // colour has the COLORREF byte order, red in the low byte: 0x00123456 is RGB(0x56, 0x34,
    // 0x12).
    const struct {
        uint32_t media;
        uint32_t flags;
        uint32_t colour;
        COLORREF body;
    } cases[] = {
        {SI_MEMORY, 0, PLE_DEFAULT_COLOUR, ARRANGER_OBJECT},
        {SI_HARDDISK, 0, 0, ARRANGER_OBJECT},
        {SI_VIDEO, 0, PLE_DEFAULT_COLOUR, ARRANGER_VIDEO_OBJECT},
        {SI_PICTURE, 0, PLE_DEFAULT_COLOUR, ARRANGER_VIDEO_OBJECT},
        {SI_TITLE | SI_PICTURE, 0, PLE_DEFAULT_COLOUR, ARRANGER_TITLE_OBJECT},
        {SI_MEMORY, 0, 0x00123456u, RGB(0x56, 0x34, 0x12)}, // its own colour
        {SI_VIDEO, PLE_FLAG_20000, 0x00123456u, ARRANGER_OBJECT_OFF},
        {SI_VIDEO, PLE_SELECTED | PLE_FLAG_20000, 0, ARRANGER_OBJECT_SELECTED},
    };
    for (const auto& c : cases) {
        PlayListEntry* o = model.AddObject(model.Track(a, 0), 0, 100, model.Media(c.media));
        // The flags are added with OR, so whatever AddObject set stays in place.
        o->ple_Flags |= c.flags;
        o->ple_Colour = c.colour;
        EXPECT_EQ(views::ObjectBodyColour(o), c.body)
            << std::hex << c.media << " " << c.flags << " " << c.colour;
    }
    EXPECT_EQ(views::MarkerFlagColour(MT_START), ARRANGER_MARKER_START);
    EXPECT_EQ(views::MarkerFlagColour(MT_END), ARRANGER_MARKER_END);
    // 9 is neither MT_START nor MT_END and stands for the fallback branch.
    EXPECT_EQ(views::MarkerFlagColour(9), ARRANGER_MARKER_OTHER);
}

// Old marks are stripped before the new one is added, so repeated updates do not pile up stars: "*
// Film.OVQ" gives "Film.OVQ *". A name made of stars and blanks leaves only " *", and a null name
// gives an empty title.
TEST(ArrangerPainting, AnArrangementWithChangesEndsItsTitleInAMark) {
    const struct {
        const char* name;
        bool modified;
        const char* title;
    } cases[] = {{"Film.OVQ", false, "Film.OVQ"},
                 {"Film.OVQ", true, "Film.OVQ *"},
                 {"* Film.OVQ", true, "Film.OVQ *"},
                 {"**  ", true, " *"},
                 {nullptr, false, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(views::TitleWithModifiedMark(c.name, c.modified), c.title) << (c.name ? c.name : "null");
}

// Paints into a memory bitmap and probes single pixels. The positions are spread so that each
// probe meets one thing only: objects from 100000 to 400000, the START marker at 500000, the range
// from 600000 to 800000.
TEST(ArrangerPainting, HeadersRulerBandFlagsAndUnreadableMediaArePainted) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 1000000);
    // Both rows show the whole movie, so every position used below is visible.
    for (int i = 0; i < 2; ++i) {
        model.Track(a, i)->si_TrackViews[0].tvs_Start = 0;
        model.Track(a, i)->si_TrackViews[0].tvs_End = 1000000;
    }
    // Media without a file: the video body and the sound body stay plain.
    model.AddObject(model.Track(a, 0), 100000, 400000, model.Media(SI_VIDEO));
    model.AddObject(model.Track(a, 1), 100000, 400000, model.Media(SI_HARDDISK));
    ASSERT_NE(SetCursorEntry(a, "S", MT_START, 500000, 0), nullptr);
    a->RangeInfo.ri_Left = 600000;
    a->RangeInfo.ri_Right = 800000;
    views::RegisterArrangerViews();
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 600, 300});
    ASSERT_NE(w, nullptr);
    HDC screen = GetDC(w);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the window's DC, not from dc: a new memory DC holds a monochrome
    // bitmap, and one compatible with it would lose the colours probed below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 300);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ReleaseDC(w, screen);
    // The count is raised after the window was created, so the caption read below has its mark
    // only if painting brings the title up to date.
    a->pi_ChangeCount = 1;
    views::PaintArrangerViews(dc, a);
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), views::TitleWithModifiedMark(a->pi_FileName, true));
    const TrackViewState& r0 = model.Track(a, 0)->si_TrackViews[0];
    const TrackViewState& r1 = model.Track(a, 1)->si_TrackViews[0];
    // 250000 is the middle of both objects, away from their frames.
    const int32_t mid = PositionToViewXClamped(&r0, 250000);
    EXPECT_EQ(GetPixel(dc, mid, r0.tvs_Y + r0.tvs_Height / 2), ARRANGER_VIDEO_OBJECT);
    EXPECT_EQ(GetPixel(dc, mid, r1.tvs_Y + r1.tvs_Height / 2), ARRANGER_OBJECT);
    EXPECT_EQ(GetPixel(dc, 4, r1.tvs_Y + r1.tvs_Height - 2), ARRANGER_HEADER);
    // The band over the marked range in the marker area, the START flag at its position.
    const int32_t rulerTop = RulerTop(&r0);
    EXPECT_EQ(GetPixel(dc, PositionToViewXClamped(&r0, 700000), rulerTop + 1), ARRANGER_RANGE_BAND);
    // 550000 lies between the marker and the start of the band, so the plain ruler must show
    // there.
    EXPECT_EQ(GetPixel(dc, PositionToViewXClamped(&r0, 550000), rulerTop + 1), ARRANGER_RULER);
    const RECT flag = MarkerFlagRect(&r0, PositionToViewXClamped(&r0, 500000));
    EXPECT_EQ(GetPixel(dc, flag.left, flag.bottom), ARRANGER_MARKER_START);
    // The flag's right edge is inclusive, unlike the usual RECT: the pixel at flag.right is
    // painted and the next one is not.
    EXPECT_EQ(GetPixel(dc, flag.right, flag.top), ARRANGER_MARKER_START);
    EXPECT_NE(GetPixel(dc, flag.right + 1, flag.top), ARRANGER_MARKER_START);
    // The grid's lines cross the empty part of a row, not the objects; without the grid none.
    int32_t first = 0, step = 0, lines = 0;
    ASSERT_TRUE(views::GetGridLines(dc, a, &r1, 0, &first, &step, &lines));
    int32_t grid = first;
    // Walks to the first grid line at or after 450000. The objects end at 400000, so this line
    // crosses an empty part of the row.
    while (grid < 450000)
        grid += step;
    const int32_t gridX = PositionToViewXClamped(&r1, grid);
    EXPECT_EQ(GetPixel(dc, gridX, r1.tvs_Y + 2), ARRANGER_GRID);
    // Two pixels beside the line the row colour is back, so the probe before it met a line and not
    // a filled area.
    EXPECT_EQ(GetPixel(dc, gridX + 2, r1.tvs_Y + 2), ARRANGER_ROW);
    // The first paint relied on the grid being on in a new arrangement. Repainting into the same
    // bitmap must also clear the old line.
    a->pi_RasterOn = 0;
    views::PaintArrangerViews(dc, a);
    EXPECT_EQ(GetPixel(dc, gridX, r1.tvs_Y + 2), ARRANGER_ROW);
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(w);
    views::UnregisterArrangerViews();
    // What is kept for the arrangement is dropped while model still owns it; the pointer is dead
    // once the test returns.
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

// Where the grid is denser than the labels are wide, the short ticks under a label give way to
// it (the digits stay readable); the others are drawn.
TEST(ArrangerPainting, TheRulersLabelsAreNotCrossedByTheShortTicks) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 1000000);
    for (int i = 0; i < 2; ++i) {
        model.Track(a, i)->si_TrackViews[0].tvs_Start = 0;
        model.Track(a, i)->si_TrackViews[0].tvs_End = 1000000;
    }
    views::RegisterArrangerViews();
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 600, 300});
    ASSERT_NE(w, nullptr);
    HDC screen = GetDC(w);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 300);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ReleaseDC(w, screen);
    views::PaintArrangerViews(dc, a);
    const TrackViewState& r0 = model.Track(a, 0)->si_TrackViews[0];
    // Only labelled ticks reach this far above the row, so a pixel at this height tells the two
    // sorts of tick apart.
    const int32_t height = RulerLayout().rl_ExtraRulerHeight;
    const int32_t bottom = r0.tvs_Y - 2; // the ticks end above the row
    int32_t first = 0, step = 0, lines = 0;
    ASSERT_TRUE(views::GetGridLines(dc, a, &r0, 0, &first, &step, &lines));
    // The labels are measured here with the stock GUI font, so the computed label ends hold only
    // while the ruler draws its text in that font too.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // With -1 as the label end, ticks before the first label count as free.
    int32_t labelEnd = -1, covered = 0, free = 0;
    for (int32_t i = 0; i < lines; ++i) {
        // The product is formed in 64 bits, so a large index times the step cannot overflow before
        // it is narrowed for the conversion.
        const int64_t position = int64_t{first} + int64_t{i} * step;
        const int32_t x = PositionToViewXClamped(&r0, static_cast<int32_t>(position));
        if (x < r0.tvs_X || x >= r0.tvs_X + r0.tvs_Width - 1)
            continue;
        // A labelled tick reaches the ruler's full height; its label begins two pixels right.
        if (GetPixel(dc, x, r0.tvs_Y - height) == ARRANGER_TICK) {
            char text[32] = {};
            FormatVipPosition(a, position, text, sizeof text, 0);
            SIZE size{};
            GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
            // The end is exclusive: a label 40 pixels wide at a tick on x 100 ends at 142, so a
            // short tick at 141 must be missing and one at 142 must be drawn.
            labelEnd = x + 2 + size.cx;
            continue;
        }
        if (x < labelEnd) {
            ++covered;
            EXPECT_NE(GetPixel(dc, x, bottom), ARRANGER_TICK) << "a short tick crosses a label at " << x;
        } else {
            ++free;
            EXPECT_EQ(GetPixel(dc, x, bottom), ARRANGER_TICK) << "no short tick at " << x;
        }
    }
    // Both sorts must have occurred, or the loop would pass without having tested one of its
    // branches.
    EXPECT_GT(covered, 0);
    EXPECT_GT(free, 0);
    SelectObject(dc, oldFont);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(w);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

} // namespace

namespace {

// Painting and mouse handling are checked against the same StoryboardButtons rectangles, so a
// button drawn in one place and hit in another fails here.
TEST(ArrangerPainting, AStoryboardClipShowsItsButtonsWhereTheMouseFindsThem) {
    // The draw modes are set without naming an arrangement, so they are shared; resetting them
    // keeps changes made by earlier tests out of this one.
    for (int m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, DefaultDrawModeProperties(m));
    TestModel model;
    ProjektInfo* a = model.AddArrangement(1, 1000000);
    SampleInfo* track = model.Track(a, 0);
    track->si_TrackViews[0].tvs_Start = 0;
    track->si_TrackViews[0].tvs_End = 1000000;
    PlayListEntry* picture = model.AddObject(track, 0, 400000, model.Media(SI_PICTURE));
    PlayListEntry* video = model.AddObject(track, 400000, 800000, model.Media(SI_VIDEO));
    a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    ASSERT_GE(a->pi_DrawMode, 0);
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 950000; // the cursor line away from the clips
    views::RegisterArrangerViews();
    // Wide enough for both slides (4:3 as high as the row).
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 900, 300});
    ASSERT_NE(w, nullptr);
    HDC screen = GetDC(w);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 900, 300);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ReleaseDC(w, screen);
    views::PaintArrangerViews(dc, a);
    TrackViewState* row = &track->si_TrackViews[0];
    using B = views::StoryboardButton;
    // The order counts too: the vectors are compared element by element, and the timeline check
    // below takes the title button with back().
    const struct {
        PlayListEntry* clip;
        std::vector<B> kinds;
    } clips[] = {{picture, {B::Transition, B::Transition, B::Intro, B::PictureEdit, B::Length, B::Title}},
                 {video, {B::Transition, B::Transition, B::Sound, B::Title}}};
    for (const auto& c : clips) {
        const auto buttons = views::StoryboardButtons(a, track, row, c.clip);
        std::vector<B> kinds;
        for (const auto& b : buttons)
            kinds.push_back(b.kind);
        EXPECT_EQ(kinds, c.kinds);
        for (const auto& b : buttons) {
            if (b.kind == B::Intro)
                continue; // left of the first clip, outside the row here
            SCOPED_TRACE(static_cast<int>(b.kind));
            const RECT& r = b.rect;
            // The scan below leaves out three pixels on each side, so a button of 6 pixels or less
            // would have no column to search.
            ASSERT_GT(r.right - r.left, 6);
            EXPECT_EQ(GetPixel(dc, r.left, r.top), ARRANGER_OBJECT_FRAME);
            EXPECT_EQ(GetPixel(dc, r.left + 1, r.top + 1), ARRANGER_SB_BUTTON);
            // Each button carries a mark in its middle third.
            bool marked = false;
            for (int y = r.top + 3; y < r.bottom - 3; ++y)
                for (int x = r.left + 3; x < r.right - 3; ++x)
                    marked |= GetPixel(dc, x, y) == ARRANGER_SB_BUTTON_MARK;
            EXPECT_TRUE(marked);
        }
    }
    // The mouse finds the picture's length button where it is drawn: press and release there
    // open the object length dialog on the picture, once the window let the mouse go (a dialog
    // opened under its capture would get no click).
    static PlayListEntry* asked;
    // Static, because the handlers below capture nothing and can still reach static variables.
    static UINT askedId;
    static HWND capturedBy;
    // Assigned on each run, since statics keep their values when the test is repeated in one
    // process.
    asked = nullptr, askedId = 0, capturedBy = nullptr;
    // Starts from the current services and replaces two handlers, so the others stay as they were.
    DocumentNeighbours neighbours = GetDocumentNeighbours();
    neighbours.transitionCommand = [](ProjektInfo*, PlayListEntry* o, UINT id) {
        asked = o;
        askedId = id;
        capturedBy = GetCapture();
    };
    static PlayListEntry* edited;
    edited = nullptr;
    // A count other than one leaves null and fails the check, so the editor must get exactly this
    // one picture.
    neighbours.editPicturesExternally = [](ProjektInfo*, PlayListEntry* const* objects, int32_t count) {
        edited = count == 1 ? objects[0] : nullptr;
    };
    SetDocumentNeighbourServices(&neighbours);
    // Looks the button up afresh and clicks its centre. SendMessage returns after the window has
    // handled the message, so the results can be read right after press. It clicks every button of
    // the kind, so it suits kinds that occur once, not Transition.
    auto press = [&](B kind) {
        for (const auto& b : views::StoryboardButtons(a, track, row, picture))
            if (b.kind == kind) {
                const LPARAM at =
                    MAKELPARAM((b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2);
                SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessageA(w, WM_LBUTTONUP, 0, at);
            }
    };
    press(B::Length);
    EXPECT_EQ(asked, picture);
    EXPECT_EQ(askedId, 33509u);
    // capturedBy also starts as null; this check means something only because asked has shown
    // above that the handler ran.
    EXPECT_EQ(capturedBy, nullptr);
    EXPECT_EQ(edited, nullptr);
    press(B::PictureEdit); // the picture in the photo editor
    EXPECT_EQ(edited, picture);
    SetDocumentNeighbourServices(nullptr);

    // The timeline draws none of them: the volume line crosses the clip instead.
    const RECT title = views::StoryboardButtons(a, track, row, video).back().rect;
    // The title rectangle was fetched before this switch, because in mode 0 the button list is
    // empty.
    a->pi_DrawMode = 0;
    video->ple_Volume = 32768;
    // Mode and volume were written straight into the records, so the track is invalidated by hand
    // before the repaint.
    InvalidateTrackViews(track, -1);
    views::PaintArrangerViews(dc, a);
    EXPECT_TRUE(views::StoryboardButtons(a, track, row, video).empty());
    EXPECT_NE(GetPixel(dc, title.left + 1, title.top + 1), ARRANGER_SB_BUTTON);
    // The line's height comes from the same volume the clip holds, and 600000 is the middle of the
    // video, which runs from 400000 to 800000.
    const int32_t y = views::VolumeY(*row, video->ple_Volume);
    EXPECT_EQ(GetPixel(dc, PositionToViewXClamped(row, 600000), y), ARRANGER_VOLUME_LINE);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(w);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

} // namespace
