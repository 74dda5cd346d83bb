// The skinned static as a window: its painter's life, the look its state asks for, the factory
// registration, and its pixels checked from outside (python with numpy, ImageMagick's compare).
#include "WOXControlFactory.h"
#include "WOXDIB.h"
#include "WOXStatic.h"
#include "WOXStaticTemplate.h"
#include "test_DrawSurface.h"
#include "test_MemoryDrawingControl.h"
#include "test_StaticPainter.h"

#include "TestSupport.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using statictest::Arial;

// Both handlers only record. OnStaticDrawText answers false, which leaves the drawing to the
// painter; the text is copied into a std::string, so the log stays readable after the record is
// gone. The DC pointers are merely counted by the test, not used after the call.
struct TextLog : CWOX_StaticListener {
    void OnStaticPainted(const CWOX_Sender&, CDC* dc) override { dcs.push_back(dc); }
    bool OnStaticDrawText(const CWOX_Sender&, StaticTextRecord* record) override {
        texts.push_back(record->text);
        return false;
    }
    std::vector<CDC*> dcs;
    std::vector<std::string> texts;
};

// Gives each test one popup parent and a place to keep its child statics. The parent has neither
// caption nor border, so its client coordinates and the pixels of a captured window line up. Tests
// that need another creation path build their own CWOX_Static on the stack and use just the
// parent.
class StaticControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here makes gtest skip the test body, so the tests may rely on a parent
        // window. 420 x 160 holds the largest layout used below, which ends at 410, 80.
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "statics", WS_POPUP | WS_VISIBLE, 0, 0, 420, 160, nullptr, nullptr));
    }
    void TearDown() override {
        // The statics go first: destroying the parent would also destroy their child windows while
        // the C++ objects still stood for them.
        statics.clear();
        parent.DestroyWindow();
    }
    // Returns a reference that stays good when later calls grow the vector, because the vector
    // holds pointers and the controls themselves do not move. The control lives until TearDown,
    // well past the end of the test body.
    CWOX_Static& Add(const char* text, RECT rect, DWORD style, UINT id) {
        statics.push_back(std::make_unique<CWOX_Static>());
        CWOX_Static& s = *statics.back();
        // EXPECT and not ASSERT: gtest's fatal checks return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(s.Create(text, WS_CHILD | WS_VISIBLE, rect, &parent, id));
        // Two style words are in play. Create took the window's WS_ bits; this one takes the WOXS_
        // bits that choose background and text mode. Both it and the font are in place before
        // InitControl runs.
        s.SetStyle(style);
        s.GetPainter()->Font = Arial(13);
        s.InitControl();
        return s;
    }
    CWnd parent;
    std::vector<std::unique_ptr<CWOX_Static>> statics;
};

TEST_F(StaticControlTest, PainterLivesWithTheControlAndDrawsTheStatesLook) {
    CWOX_Static& s = Add("Etat", {0, 0, 60, 20}, WOXS_BLACK_BACKGRND, 500);
    CWOX_StaticGUIBase* painter = s.GetPainter();
    // All bits set means that no DrawText flags were chosen. Zero would not do as that mark, since
    // DT_LEFT is 0 and a valid choice.
    EXPECT_EQ(painter->GetOptions(), unsigned(-1));
    EXPECT_EQ(painter->GetDisabledColor(), WOXColor(255, 255, 255, 255));
    // One listener is on the painter before the test adds any. The log below joins the static's
    // own list, not the painter's, and still hears of painting and text.
    EXPECT_EQ(painter->GetListenerCount(), 1u);
    painter->Color = WOXColor(0, 0, 255);
    // Without a disabled font the painter keeps the last font and colour, so the text would stay
    // blue after EnableWindow(FALSE) and the white look would not appear.
    painter->DisabledFont = Arial(13);
    TextLog log;
    s.GetListeners().AddListenerWithMask(&log, 0);
    s.UpdateWindow();
    ASSERT_TRUE(s.RenderToSurface());
    EXPECT_FALSE(log.dcs.empty());
    // Looks for one exact colour anywhere in the 60 x 20 surface, with the top byte masked off.
    // Colours read as red, green, blue from the high byte down: WOXColor(0, 0, 255) is 0x0000FF
    // here, whereas a COLORREF would hold blue as 0xFF0000.
    const auto has = [&](uint32_t colour) {
        CWOXControlRC& rc = s.GetControlRC();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                if ((statictest::Pixel(rc, x, y) & 0xFFFFFF) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(0x0000FF));
    s.EnableWindow(FALSE); // flags bit 0 clear: the disabled look, white
    ASSERT_TRUE(s.RenderToSurface());
    EXPECT_TRUE(has(0xFFFFFF));
    EXPECT_FALSE(has(0x0000FF));
    s.SetWindowText("Neu"); // a text change draws anew, at once
    // back() on an empty vector is undefined, hence the fatal check first.
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.back(), "Neu");
}

TEST_F(StaticControlTest, FactoryMakesTheSkinnedStaticFromItsTemplate) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_Static", &ops));
    // The factory's own destroy is the deleter, so the object is released by the side that created
    // it. It runs at the end of the body, before TearDown destroys the parent.
    std::unique_ptr<CWnd, void (*)(CWnd*)> control(ops.create(), ops.destroy);
    auto* skinned = dynamic_cast<CWOX_Static*>(control.get());
    ASSERT_NE(skinned, nullptr);

    // At 6 x 4 the picture is far smaller than the 90 x 30 placement below, so the size check can
    // tell which of the two won. Being declared after the control, it is also destroyed before it,
    // which works because the painter holds its own copy.
    CWOX_DIB picture = drawtest::MakePicture(6, 4, [](int, int) { return RGB(40, 80, 120); });
    WOXStaticTemplate record;
    record.dwFlags = WOXS_TEXTALIGN_LEFT | WOXS_BITMAP_SIZE;
    // These options make setup take the matching record fields: the background colour, the text
    // offset, which arrives as the painter's Rect, and the DrawText flags, which arrive as its
    // Options.
    record.dwOptions = WOXS_OPT_BKGCOLOR | WOXS_OPT_SETTEXTOFFSET | WOXS_OPT_SETDRAWTEXTFLAGS;
    record.crText = RGB(1, 2, 3);
    record.crBackground = RGB(4, 5, 6);
    record.rcTextOffset = RECT{1, 2, 3, 4};
    record.dwTextFormat = DT_LEFT;
    record.pBackgroundDIB = &picture;
    WOXControlDescription description;
    description.strText = "Modèle";
    description.rcPlacement = RECT{5, 6, 95, 36};
    WOXControlCreateContext context;
    context.pDescription = &description;
    context.pParent = &parent;
    context.nId = 777;
    context.pTemplateRecord = &record;
    ASSERT_TRUE(ops.setup(control.get(), context));
    EXPECT_EQ(skinned->GetText(), "Modèle");
    // The qualifier matters: CWnd has a GetStyle of its own that returns the window's WS_ bits.
    // This one returns the WOXS_ word.
    EXPECT_EQ(skinned->CWOX_ControlBase::GetStyle(), record.dwFlags);
    EXPECT_EQ(skinned->GetSize(), CSize(6, 4)); // sized to its bitmap
    CWOX_StaticGUIBase* painter = skinned->GetPainter();
    EXPECT_EQ(painter->GetColor(), WOXColor(1, 2, 3));
    EXPECT_EQ(painter->GetBackgroundColor(), WOXColor(4, 5, 6));
    EXPECT_EQ(painter->GetRect(), (CWOXRect{1, 2, 3, 4}));
    // DT_LEFT is 0, so this also shows that a zero from the template replaces the initial
    // unsigned(-1).
    EXPECT_EQ(painter->GetOptions(), unsigned(DT_LEFT));
    // Fatal, because a null bitmap would also differ from &picture and let the next check pass for
    // the wrong reason.
    ASSERT_TRUE(painter->GetBitmap());
    EXPECT_NE(painter->GetBitmap().Get(), &picture); // its own copy: the template's stays the list's
    EXPECT_TRUE(skinned->IsInitialized());
}

// Setup accepts a control that is not a CWOX_Static as long as its window exists. It then applies
// the description's text and placement and has no painter to give the record to.
TEST_F(StaticControlTest, APlainStaticBoundByItsDialogTakesOnlyTextAndPlace) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_Static", &ops));
    CStatic plain; // the dialog's own member, not made by the factory
    ASSERT_TRUE(plain.Create("avant", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 778));
    WOXStaticTemplate record;
    record.dwFlags = WOXS_BLACK_BACKGRND;
    WOXControlDescription description;
    description.strText = "après";
    description.rcPlacement = RECT{3, 4, 53, 24};
    WOXControlCreateContext context;
    context.pDescription = &description;
    context.pParent = &parent;
    context.nId = 778;
    // Tells setup that the window is already there. The same context is used again below with
    // true, where setup must refuse a control it did not create.
    context.bCreateWindow = false;
    context.pTemplateRecord = &record;
    EXPECT_TRUE(ops.setup(&plain, context));
    CString text;
    plain.GetWindowText(text);
    EXPECT_EQ(text, "après");
    CRect placed;
    plain.GetWindowRect(&placed);
    // GetWindowRect answers in screen coordinates while rcPlacement is in the parent's client
    // area, so the rectangle is converted before the comparison.
    parent.ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(3, 4, 53, 24));
    context.bCreateWindow = true;
    CStatic windowless;
    EXPECT_FALSE(ops.setup(&windowless, context)); // not the factory's object: no window is made
    plain.DestroyWindow();
}

// Registers the static with a manager, checks the place stored for it, then lets the manager copy
// the static's surface into a larger one standing for the dialog's. The stored rectangle decides
// where the pixels land.
TEST_F(StaticControlTest, AManagedStaticRedrawsThroughItsDrawingManager) {
    CWOX_Static& s = Add("Géré", {20, 30, 80, 50}, WOXS_BLACK_BACKGRND, 520);
    memtest::OwnerLog owner;
    owner.answer = true;
    CWOXMemoryRCDrawingManager manager;
    manager.AddListenerWithMask(&owner, 0);
    ASSERT_TRUE(manager.RegisterDrawer(&s));
    EXPECT_TRUE(s.IsManaged());
    s.SetActive(true);
    RECT stored{};
    ASSERT_TRUE(manager.GetStoredRect(&s, &stored));
    // The stored rectangle is the static's place in its parent, exactly as given to Add, and not
    // one that starts at 0, 0.
    EXPECT_TRUE(memtest::SameRect(stored, {20, 30, 80, 50}));
    // The manager composes the static's surface into the dialog's.
    CWOXControlRC target(100, 80);
    ASSERT_NE(target.GetDC(), nullptr);
    // 100 x 80 pixels of four bytes, 32,000 bytes in all. White is the opposite of the static's
    // black, so an untouched pixel cannot be taken for a composed one.
    std::memset(target.GetBits(), 0xFF, size_t(100) * 80 * 4); // white under the static
    ASSERT_TRUE(s.RenderToSurface());
    EXPECT_TRUE(manager.Compose(&target, {0, 0, 100, 80}, WOXRC_BLIT_ALPHA));
    // The static's corner lies at 20, 30. This pixel is one step diagonally inside it and the next
    // check reads one step outside, so a static composed at 0, 0 would fail.
    EXPECT_EQ(statictest::Pixel(target, 21, 31) & 0xFFFFFF, 0u);        // the static's black
    EXPECT_EQ(statictest::Pixel(target, 19, 29) & 0xFFFFFF, 0xFFFFFFu); // outside it
    // The static lives in the fixture and outlasts both locals. It is unregistered, and the owner
    // removed, while manager and owner still exist.
    manager.UnregisterDrawer(&s);
    manager.RemoveListener(&owner);
}

// A strip is one bitmap cut into equal frames by dwIconCount: 30 pixels over 3 frames gives 10
// each. The index counts from zero, so frame 1 covers columns 10 to 19, the green ones.
TEST_F(StaticControlTest, IconStripFramesShowInTheStatic) {
    // Three 10 x 10 frames side by side: red, green, blue.
    CWOX_DIB strip = drawtest::MakePicture(30, 10, [](int x, int) {
        return x < 10 ? RGB(255, 0, 0) : x < 20 ? RGB(0, 255, 0) : RGB(0, 0, 255);
    });
    // The control is as large as one frame, so the frame fills it and pixel 5, 5 falls in its
    // middle, away from the neighbouring colours.
    CWOX_Static& s = Add("", {0, 0, 10, 10}, WOXS_NO_BACKGRND, 510);
    WOXStaticTemplate record;
    record.dwFlags = WOXS_NO_BACKGRND;
    record.pIconDIB = &strip;
    record.dwIconCount = 3;
    record.dwIconIndex = 1;
    s.ApplyTemplate(record);
    ASSERT_EQ(s.GetIconFrameCount(), 3u);
    ASSERT_TRUE(s.RenderToSurface());
    EXPECT_EQ(statictest::Pixel(s.GetControlRC(), 5, 5) & 0xFFFFFF, 0x00FF00u);
    s.SetIconFrame(2);
    // The painter draws once and then keeps its result until something changes, so the icon is
    // asked for anew before the surface is read again.
    s.RedrawIcon();
    ASSERT_TRUE(s.RenderToSurface());
    EXPECT_EQ(statictest::Pixel(s.GetControlRC(), 5, 5) & 0xFFFFFF, 0x0000FFu);
}

// Gives the child's place as Windows reports it, in the parent's client coordinates, so the tests
// can compare it with the rectangle asked for and not with what the control remembers.
CRect PlacedIn(CWnd& parent, CWnd& child) {
    CRect placed;
    child.GetWindowRect(&placed);
    parent.ScreenToClient(&placed);
    return placed;
}

// Runs CreateFromDescription through combinations of step flags. A window must come from either
// the create or the subclass step; with neither, with no parent, or with no item to attach to, the
// call fails and leaves the object without a window.
TEST_F(StaticControlTest, CreationRecordStepsFollowItsFlags) {
    // The test sets no rectangle in the record, so cases that create or move end at 0, 0, 10, 10.
    // An attach without the move flag keeps the item's own place.
    struct Case {
        const char* name;
        DWORD flags;
        bool existingItem; // a dialog item 701 at 30, 40, 90, 60 with the text "Avant"
        bool withParent;
        bool ok;
        CRect placed;
        const char* text;
    } cases[] = {
        // The scroll view's viewport: create, init and background colour (0x4 is not a step).
        {"viewport", 0xC6, false, true, true, {0, 0, 10, 10}, ""},
        {"attach", WOXS_OPT_SUBCLASS | WOXS_OPT_INIT, true, true, true, {30, 40, 90, 60}, "Avant"},
        {"attach and move", WOXS_OPT_SUBCLASS | WOXS_OPT_MOVEWINDOW | WOXS_OPT_INIT, true, true, true,
         {0, 0, 10, 10}, "Avant"},
        {"create and move", WOXS_OPT_CREATE | WOXS_OPT_MOVEWINDOW, false, true, true, {0, 0, 10, 10}, ""},
        {"attach to a missing item", WOXS_OPT_SUBCLASS | WOXS_OPT_INIT, false, true, false, {}, ""},
        {"no window step", WOXS_OPT_INIT | WOXS_OPT_BKGCOLOR, false, true, false, {}, ""},
        {"create without parent", WOXS_OPT_CREATE | WOXS_OPT_INIT, false, false, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain dialog item that no window object holds yet.
        HWND item = nullptr;
        if (c.existingItem) {
            // Made through the plain Windows call so that no CWnd is attached to it yet. For a
            // child window the menu argument carries the control id, 701, by which the attach
            // finds it. Position 30, 40 and size 60 x 20 give the expected 30, 40, 90, 60.
            item = ::CreateWindowEx(0, "Static", "Avant", WS_CHILD | WS_VISIBLE, 30, 40, 60, 20,
                                    parent.GetSafeHwnd(), reinterpret_cast<HMENU>(701), nullptr, nullptr);
            ASSERT_NE(item, nullptr);
        }
        WOXStaticCreate record;
        record.flags = c.flags;
        record.style = 0x56000100;
        record.exStyle = WS_EX_CONTROLPARENT;
        record.look.dwFlags = WOXS_USER_BACKGRND;
        record.look.crBackground = RGB(10, 20, 30);
        CWOX_Static s;
        EXPECT_EQ(s.CreateFromDescription(c.withParent ? &parent : nullptr, 701, &record), c.ok);
        if (!c.ok) {
            // A refused creation must leave nothing behind. The loop then goes on without
            // DestroyWindow, as there is no window to destroy.
            EXPECT_EQ(s.GetSafeHwnd(), nullptr);
            continue;
        }
        ASSERT_NE(s.GetSafeHwnd(), nullptr);
        EXPECT_EQ(PlacedIn(parent, s), c.placed);
        EXPECT_EQ(s.GetText(), c.text);
        EXPECT_EQ(s.GetControlId(), 701);
        // Holds without WOXS_OPT_INIT as well: the "create and move" case lacks that flag and is
        // still expected to be initialized.
        EXPECT_TRUE(s.IsInitialized());
        if (c.flags & WOXS_OPT_CREATE) {
            // Style bits from the record are checked for created windows alone, since an attached
            // item already has its own. The mask keeps the upper half, where Windows has the
            // general window styles, and drops the control's own lower half.
            EXPECT_EQ(s.CWnd::GetStyle() & 0xFFFF0000u, 0x56000000u);
            EXPECT_TRUE(s.GetExStyle() & WS_EX_CONTROLPARENT);
        }
        if (c.flags & WOXS_OPT_INIT) {
            EXPECT_EQ(s.CWOX_ControlBase::GetStyle(), DWORD(WOXS_USER_BACKGRND));
            // The background colour only under its option: the viewport shows it.
            const bool coloured = (c.flags & WOXS_OPT_BKGCOLOR) != 0;
            EXPECT_EQ(s.GetPainter()->GetBackgroundColor(), coloured ? WOXColor(10, 20, 30) : WOXColor(0, 0, 0));
            ASSERT_TRUE(s.RenderToSurface());
            const uint32_t pixel = statictest::Pixel(s.GetControlRC(), 1, 1) & 0xFFFFFF;
            // RGB(10, 20, 30) reads back as 0x0A141E, red in the high byte: 10 is 0A, 20 is 14, 30
            // is 1E. Without the colour option the user background stays black although the record
            // carries a colour.
            EXPECT_EQ(pixel, coloured ? 0x0A141Eu : 0u); // blue-first in the surface
        }
        // Each round uses id 701 again. The window has to go before the next case, above all
        // before the one that expects no such item.
        s.DestroyWindow();
    }
    CWOX_Static without;
    // A null record is refused in the same way, even with a valid parent.
    EXPECT_FALSE(without.CreateFromDescription(&parent, 701, nullptr));
    EXPECT_EQ(without.GetSafeHwnd(), nullptr);
}

TEST_F(StaticControlTest, SetActiveOptionGivesTheCaptionsActiveLook) {
    WOXStaticCreate record;
    record.flags = WOXS_OPT_CREATE | WOXS_OPT_INIT | WOXS_OPT_SETACTIVE;
    record.rect = RECT{5, 5, 65, 25};
    CWOX_Static s;
    ASSERT_TRUE(s.CreateFromDescription(&parent, 702, &record));
    EXPECT_TRUE(s.HasFlag(WOXCTRL_FLG_ACTIVECAPTION));
    CWOX_Static plain;
    // The record is used a second time with this one bit cleared, so apart from the control id the
    // option is the only difference between the two statics.
    record.flags &= ~DWORD(WOXS_OPT_SETACTIVE);
    ASSERT_TRUE(plain.CreateFromDescription(&parent, 703, &record));
    EXPECT_FALSE(plain.HasFlag(WOXCTRL_FLG_ACTIVECAPTION));
}

// The extent of a text in a 13-pixel Arial, measured here on a DC of its own.
SIZE ArialExtent(const char* text) {
    // Measures without the painter, so the expected sizes do not come from the code under test. A
    // memory DC compatible with the screen is enough for text extents.
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONT font = *statictest::Arial(13);
    HFONT handle = CreateFontIndirect(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    SIZE extent{};
    GetTextExtentPoint32(dc, text, int(std::strlen(text)), &extent);
    // The old font goes back into the DC first, so the created one is no longer selected when it
    // is deleted.
    SelectObject(dc, old);
    DeleteObject(handle);
    DeleteDC(dc);
    return extent;
}

// The window takes the size of the text, held within any limit, plus the margins. The four cases
// differ in the limit applied and in whether the corner or the centre of the asked rectangle stays
// put; the two without a limit also check that a new text resizes the window.
TEST_F(StaticControlTest, SizingOptionsFitTheWindowToItsText) {
    const SIZE bonjour = ArialExtent("Bonjour");
    const SIZE longer = ArialExtent("Bonjour tout le monde");
    // Keeps the "maximum" case meaningful: with a limit of 20 the text has to be wider than that
    // for the limit to act.
    ASSERT_GT(bonjour.cx, 20);
    ASSERT_GT(longer.cx, bonjour.cx);
    const RECT margins{2, 3, 4, 5};
    struct Case {
        const char* name;
        DWORD options;
        SIZE minimum, maximum;
        int width, height; // without the margins
        bool keepCentre;
    } cases[] = {
        {"corner", WOXS_OPT_SIZETOMINEXT, {0, 0}, {0, 0}, bonjour.cx, bonjour.cy, false},
        {"centre", WOXS_OPT_CENTERTOMINEXT, {0, 0}, {0, 0}, bonjour.cx, bonjour.cy, true},
        {"minimum", WOXS_OPT_SIZETOMINEXT | WOXS_OPT_MINTEXTEXT, {150, 30}, {0, 0}, 150, 30, false},
        {"maximum", WOXS_OPT_SIZETOMINEXT | WOXS_OPT_MAXTEXTEXT, {0, 0}, {20, 8}, 20, 8, false},
    };
    UINT id = 710;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WOXStaticCreate record;
        // The font and margin flags belong to the test's arithmetic: the expected sizes are built
        // from this Arial and these margins, and the record's values are taken under their
        // options.
        record.flags = WOXS_OPT_CREATE | WOXS_OPT_INIT | WOXS_OPT_SETFONT | WOXS_OPT_SETTEXTOFFSET | c.options;
        record.rect = RECT{20, 30, 220, 70};
        record.text = "Bonjour";
        record.look.font = *statictest::Arial(13);
        record.look.rcTextOffset = margins;
        record.look.szMinTextExtent = c.minimum;
        record.look.szMaxTextExtent = c.maximum;
        CWOX_Static s;
        ASSERT_TRUE(s.CreateFromDescription(&parent, id++, &record));
        // The margins add left 2 and right 4, then top 3 and bottom 5. They come on top of the
        // limits, so the 150 x 30 minimum gives a window of 156 x 38 and the 20 x 8 maximum one of
        // 26 x 16.
        const int w = c.width + 6, h = c.height + 8;
        const CRect placed = PlacedIn(parent, s);
        EXPECT_EQ(placed.Width(), w);
        EXPECT_EQ(placed.Height(), h);
        EXPECT_EQ(s.GetSize(), CSize(w, h));
        // The asked rectangle is 200 x 40 at 20, 30. Keeping the centre splits the spare width
        // evenly: a 56-pixel window would start at 20 + 144 / 2 = 92.
        if (c.keepCentre)
            EXPECT_EQ(placed.TopLeft(), CPoint(20 + (200 - w) / 2, 30 + (40 - h) / 2));
        else
            EXPECT_EQ(placed.TopLeft(), CPoint(20, 30));
        if (c.options & (WOXS_OPT_MINTEXTEXT | WOXS_OPT_MAXTEXTEXT))
            continue;
        // The static follows its text.
        const CPoint centre = placed.CenterPoint();
        // The new text alone must resize the window; nothing else is called before the place is
        // read again.
        s.SetWindowText("Bonjour tout le monde");
        const CRect again = PlacedIn(parent, s);
        EXPECT_EQ(again.Width(), longer.cx + 6);
        // One pixel of play, because halving an odd difference rounds and the centre can shift by
        // that much.
        if (c.keepCentre)
            EXPECT_LE(std::abs(again.CenterPoint().x - centre.x), 1);
        else
            EXPECT_EQ(again.TopLeft(), CPoint(20, 30));
    }
}

// With a bitmap size style the window shrinks to the 20 x 10 picture. From a 40 x 20 rectangle at
// 20, 30 the centred form starts at 20 + (40 - 20) / 2 = 30 and 30 + (20 - 10) / 2 = 35. When both
// styles are set the centred one wins, and without either the picture leaves the window alone.
TEST_F(StaticControlTest, BitmapSizeKeepsTheCornerOrTheCentre) {
    CWOX_DIB picture = drawtest::MakePicture(20, 10, [](int, int) { return RGB(40, 80, 120); });
    struct Case {
        DWORD style;
        CRect placed;
    } cases[] = {
        {WOXS_BITMAP_SIZE, {20, 30, 40, 40}},
        {WOXS_BITMAP_SIZE_CENTERED, {30, 35, 50, 45}},
        {WOXS_BITMAP_SIZE | WOXS_BITMAP_SIZE_CENTERED, {30, 35, 50, 45}},
        {0, {20, 30, 60, 50}},
    };
    UINT id = 720;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        WOXStaticCreate record;
        record.flags = WOXS_OPT_CREATE | WOXS_OPT_INIT;
        record.rect = RECT{20, 30, 60, 50};
        record.look.dwFlags = c.style;
        record.look.pBackgroundDIB = &picture;
        CWOX_Static s;
        ASSERT_TRUE(s.CreateFromDescription(&parent, id++, &record));
        EXPECT_EQ(PlacedIn(parent, s), c.placed);
        // The position the control stores must agree with the real window after the resize.
        EXPECT_EQ(s.GetPosition(), c.placed.TopLeft());
    }
}

// Every background kind and text mode, captured and judged by the outside script.
TEST_F(StaticControlTest, CapturedPixelsFollowThePaintersRules) {
    // A machine without these tools skips the test and does not fail it, since the verdict comes
    // from the outside script.
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("compare") || !testsupport::HaveTool("convert"))
        GTEST_SKIP() << "python3 with numpy and PIL, and ImageMagick, judge the pixels";
    testsupport::ScopedTempDir dir;
    // A skin bitmap of one colour from ImageMagick: any stretch of it is exact.
    const std::string band = dir.file("band.bmp");
    // The colour equals the background expected for the "bitmap" case below, RGB(0x20, 0x40,
    // 0x80).
    ASSERT_EQ(testsupport::RunCommand("convert -size 7x5 xc:'#204080' -type TrueColor BMP3:'" + band + "'"),
              0);
    auto bitmap = CWOX_StaticGUIBase::BitmapPtr(new CWOX_DIB);
    ASSERT_TRUE(bitmap->LoadFile(band.c_str()));

    // background is the colour expected on screen, not one handed to the painter, and mode repeats
    // the alignment that style asks for so that the expected text box can be computed here.
    struct Case {
        const char* name;
        const char* text;
        RECT rect;
        DWORD style;
        COLORREF background;
        int mode; // 0 left, 1 centre, 2 right
    } cases[] = {
        {"black", "Noir", {10, 10, 110, 34}, WOXS_BLACK_BACKGRND | WOXS_TEXTALIGN_LEFT, RGB(0, 0, 0), 0},
        {"user",
         "Utilisateur",
         {120, 10, 240, 34},
         WOXS_USER_BACKGRND | WOXS_TEXTALIGN_RIGHT,
         RGB(30, 60, 90),
         2},
        {"grey", "Gris", {250, 10, 410, 40}, 0, RGB(192, 192, 192), 1},
        {"bitmap", "Image", {10, 50, 130, 80}, 0, RGB(0x20, 0x40, 0x80), 1},
        {"truncated",
         "Un texte beaucoup trop long pour ce champ",
         {140, 50, 240, 74},
         WOXS_TRUNCATE_STRING | WOXS_TEXTALIGN_LEFT,
         RGB(192, 192, 192),
         0},
        {"relief", "Relief", {250, 50, 410, 80}, WOXS_3DTEXT | WOXS_BLACK_BACKGRND, RGB(0, 0, 0), 1},
    };
    // One line per static, fields parted by spaces, so the case names must not contain any: name,
    // window box, background as three numbers, then the text box measured from the static's own
    // corner.
    std::ofstream out(dir.file("cases.txt"));
    UINT id = 600;
    for (const Case& c : cases) {
        // The statics made here stay in the fixture's vector, so all of them are still on screen
        // when the parent is captured after the loop.
        CWOX_Static& s = Add(c.text, c.rect, c.style, id++);
        CWOX_StaticGUIBase* painter = s.GetPainter();
        // Each case gets this colour, yet it is expected to show under the user background style
        // alone. The other cases thus check that it is ignored.
        painter->BackgroundColor = WOXColor(30, 60, 90);
        painter->Color = WOXColor(250, 250, 0);
        if (std::string(c.name) == "bitmap")
            painter->Bitmap = bitmap;
        // The painter was changed after Add had initialized the control, so a repaint is requested
        // and then carried out at once.
        s.Invalidate();
        s.UpdateWindow();
        // Where the text may ink: the extent of what is shown, placed as the painter places it.
        const int W = c.rect.right - c.rect.left, H = c.rect.bottom - c.rect.top;
        CDC* dc = s.GetControlRC().GetDC();
        ASSERT_NE(dc, nullptr);
        // Extents depend on the font selected in the DC. The painter's own font is put in for the
        // truncation and the measuring, and the old one is restored afterwards.
        HGDIOBJ old = SelectObject(dc->GetSafeHdc(), painter->GetFontObject()->GetSafeHandle());
        std::string shown = c.text;
        if (c.style & WOXS_TRUNCATE_STRING) {
            // The truncation writes into the text it is given, so it works on a copy, which leaves
            // the literal alone.
            char buffer[128];
            strcpy(buffer, c.text);
            painter->TruncateWithEllipsis(&s.GetControlRC(), &s, buffer, true);
            shown = buffer;
            // Guards the case itself: if the text fitted whole, nothing about truncation would be
            // tested.
            ASSERT_EQ(shown.substr(shown.size() - 3), "...");
        }
        SIZE extent{};
        GetTextExtentPoint32(dc->GetSafeHdc(), shown.c_str(), int(shown.size()), &extent);
        SelectObject(dc->GetSafeHdc(), old);
        // Half the height less half the text, one pixel lower: a height of 24 with a 16-pixel text
        // gives 12 - 8 + 1 = 5.
        const int y = H / 2 - extent.cy / 2 + 1;
        // The halves are taken separately, which differs from halving the difference when one
        // number is odd: for width 100 and text 41 it is 50 - 20 = 30, not 29.
        int x = c.mode == 0 ? 0 : c.mode == 2 ? W - extent.cx : W / 2 - extent.cx / 2;
        int tw = extent.cx, th = extent.cy;
        // One pixel either way for glyph overhang; the 3D copy one further right and down.
        x -= 1;
        // Two wider, because the left edge has just moved out by one and the right edge is to gain
        // one as well.
        tw += 2;
        if (c.style & WOXS_3DTEXT) {
            tw += 1;
            th += 1;
        }
        out << c.name << ' ' << c.rect.left << ' ' << c.rect.top << ' ' << W << ' ' << H << ' '
            << int(GetRValue(c.background)) << ' ' << int(GetGValue(c.background)) << ' '
            << int(GetBValue(c.background)) << ' ' << x << ' ' << y << ' ' << tw << ' ' << th << '\n';
    }
    // Closing writes out what is still buffered; the script reads the file from another process.
    out.close();
    parent.UpdateWindow();
    const std::string capture = dir.file("capture.png");
    ASSERT_TRUE(win32::CaptureWindow(parent.GetSafeHwnd(), capture));
    const std::string script = std::string(MOVANTO_SOURCE_DIR) +
                               "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_static_pixels.py";
    std::string said;
    // Error output is joined to the normal output, so a Python traceback ends up in the failure
    // message. It also means that a stray warning breaks the exact "ok" comparison.
    const int status = testsupport::RunCommand(python + " '" + script + "' '" + capture + "' '" +
                                                   dir.file("cases.txt") + "' '" + dir.str() + "' 2>&1",
                                               &said);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "ok\n");
}

} // namespace
