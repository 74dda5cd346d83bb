// The colour table picker: values from clicks and drags (64-bit products), the cross, the change
// messages to the parent, the defaults on double click and the picture's source rectangle.
#include "WOXControlFactory.h"
#include "WOXFarbTafelCtrl.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records in senders the control pointer that WM_FARBTAFEL_CHANGED carries in wParam, so a test
// can count the changes and see which control reported them. The message still goes on to CWnd.
class ChangeParent : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_FARBTAFEL_CHANGED)
            senders.push_back(reinterpret_cast<CWOX_FarbTafelCtrl*>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<CWOX_FarbTafelCtrl*> senders;
};

// Dispatches what is queued and returns once the queue is empty. A posted message reaches
// ChangeParent only through such a loop, so the tests pump before they read senders.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

class FarbTafelTest : public ::testing::Test {
protected:
    // The child has no border, so its client area is exactly width by height, the extents that the
    // expected values divide by.
    void Make(int width, int height) {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
        WOXFarbTafelCreate record;
        record.flags = WOXFARBTAFEL_CREATE;
        record.rect = {5, 5, 5 + width, 5 + height};
        record.pParent = &parent;
        record.id = 300;
        record.style = WS_CHILD | WS_VISIBLE;
        ASSERT_TRUE(table.CreateFromDescription(record));
        Pump();
    }
    void TearDown() override {
        table.DestroyWindow();
        parent.DestroyWindow();
        Pump();
    }
    // Both messages are sent, so the control has handled press and release when the calls return;
    // the pump then delivers what was posted to the parent.
    void Click(int x, int y) {
        table.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        table.SendMessage(WM_LBUTTONUP, 0, At(x, y));
        Pump();
    }
    CPoint Values() const {
        int32_t x = 0, y = 0;
        table.GetValues(&x, &y);
        return CPoint(x, y);
    }
    ChangeParent parent;
    CWOX_FarbTafelCtrl table;
};

// Expected values are python's (lo + (hi - lo) * offset / extent, truncated toward zero); the
// wide ranges overflow a 32-bit product.
TEST_F(FarbTafelTest, ClicksGiveValuesOfBothAxes) {
    Make(256, 101);
    // Columns count from the left as x, so x = 128 gives 255 * 128 / 256 = 127 and the last column
    // gives 254, not 255. Rows count up from the bottom as height - y: y = 99 gives 100 * 2 / 101
    // = 1, and y = 0 gives the full maximum.
    const struct {
        int32_t xMin, xMax, yMin, yMax;
        int x, y;
        int32_t wantX, wantY;
    } cases[] = {
        {0, 255, 0, 100, 128, 0, 127, 100},
        {0, 255, 0, 100, 0, 100, 0, 0}, // the bottom row is the minimum
        {0, 255, 0, 100, 255, 99, 254, 1},
        {-2000000000, 2000000000, INT32_MIN, INT32_MAX, 64, 0, -1000000000, 2147483647},
        {100, -100, 0, 100, 64, 50, 50, 50},
    };
    for (const auto& c : cases) {
        table.SetRanges(c.xMin, c.xMax, 0, c.yMin, c.yMax, 0);
        Click(c.x, c.y);
        EXPECT_EQ(Values(), CPoint(c.wantX, c.wantY)) << c.x << "," << c.y;
    }
}

TEST_F(FarbTafelTest, WideRangesKeepTheirSigns) {
    Make(1000, 100);
    table.SetRanges(-2000000000, 2000000000, 0, INT32_MIN, INT32_MAX, 0);
    // Column 999 gives -2000000000 + 4000000000 * 999 / 1000 = 1996000000. Row 37 lies 63 up, and
    // -2147483648 + 4294967295 * 63 / 100 is 558345747 after truncation.
    Click(999, 37);
    EXPECT_EQ(Values(), CPoint(1996000000, 558345747));
    Click(1, 0);
    EXPECT_EQ(Values(), CPoint(-1996000000, 2147483647));
}

TEST_F(FarbTafelTest, DragClampsToTheLastColumnAndPostsOnlyChanges) {
    Make(256, 101);
    // The third and sixth arguments are the defaults, 10 and 20, which the double click below
    // brings back.
    table.SetRanges(0, 255, 10, 0, 100, 20);
    table.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(250, 50));
    Pump();
    EXPECT_TRUE(table.IsDragging());
    ASSERT_EQ(parent.senders.size(), 1u);
    EXPECT_EQ(parent.senders[0], &table);
    // Past the 256 columns the cursor is held at 255, whose value is 255 * 255 / 256 = 254. The
    // step from column 250 to 255 is a change, hence the second message.
    table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(400, 50));
    Pump();
    EXPECT_EQ(table.GetCursor(), CPoint(255, 50));
    EXPECT_EQ(Values().x, 254);
    EXPECT_EQ(parent.senders.size(), 2u);
    table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(500, 50)); // the same clamped point
    table.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(600, 50));
    Pump();
    EXPECT_EQ(parent.senders.size(), 2u);
    table.SendMessage(WM_LBUTTONUP, 0, At(600, 50));
    EXPECT_FALSE(table.IsDragging());
    table.SendMessage(WM_MOUSEMOVE, 0, At(10, 10)); // no drag: nothing
    Pump();
    EXPECT_EQ(parent.senders.size(), 2u);

    // A double click returns to the defaults and tells the parent even when nothing changes.
    for (int i = 0; i < 2; ++i) {
        // The first pass moves the values from the drag's to the defaults, the second finds them
        // already there; each adds one message.
        table.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(3, 3));
        Pump();
        EXPECT_EQ(Values(), CPoint(10, 20));
        EXPECT_EQ(parent.senders.size(), 3u + i);
    }
    // Cursor from value: 10 / 255 of 256 columns, 20 / 100 of 101 rows up from the bottom.
    EXPECT_EQ(table.GetCursor(), CPoint(10, 101 - 20));
}

TEST_F(FarbTafelTest, ZeroSpansOrExtentsComputeNothing) {
    Make(100, 100);
    // A zero span on the x axis stops the y axis as well: row 50 would give 50, yet 40 stays.
    table.SetRanges(5, 5, 5, 0, 100, 0);
    table.SetValues(5, 40);
    Click(50, 50);
    EXPECT_EQ(Values(), CPoint(5, 40));
    table.SetRanges(0, 100, 0, 0, 100, 0);
    // Leaves no extent to divide by. The double click still restores the defaults, 0 and 0, as
    // they need no division.
    table.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    table.SetValues(7, 8);
    Click(0, 0);
    table.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(0, 0));
    EXPECT_EQ(Values(), CPoint(0, 0));
    Pump();
}

TEST_F(FarbTafelTest, PaintShowsThePictureAndTheCrossWithoutEndPoints) {
    Make(40, 30);
    CWOX_DIB picture;
    ASSERT_TRUE(picture.CreateBlank(60, 50, 24, 0));
    picture.Fill(RGB(200, 100, 50));
    // The source is 40 by 30 like the client, so nothing is scaled. The ranges set below equal the
    // extents, so the value (20, 15) falls on the pixel (20, 15).
    const RECT source{10, 10, 50, 40};
    table.SetPicture(&picture, &source, 0);
    table.SetRanges(0, 40, 0, 0, 30, 0);
    table.SetValues(20, 15);
    ASSERT_EQ(table.GetCursor(), CPoint(20, 15));
    // A fill that occurs in neither picture nor cross, so a pixel left unpainted fails the
    // comparison.
    drawtest::Surface s(40, 30, RGB(9, 9, 9));
    table.PaintTo(s.dc());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Each arm runs from 2 before the centre to 1 after it, four pixels in all.
            const bool cross = (y == 15 && x >= 18 && x < 22) || (x == 20 && y >= 13 && y < 17);
            ASSERT_EQ(s.At(x, y), cross ? RGB(0, 0, 0) : RGB(200, 100, 50)) << x << "," << y;
        }
    // At the corner the arms are cut at the client edges.
    table.SetValues(0, 0);
    // Value 0 would give row 30 - 0 = 30, outside the client. The cross is centred on row 29
    // instead, so its vertical arm starts at row 27.
    drawtest::Surface corner(40, 30, RGB(9, 9, 9));
    table.PaintTo(corner.dc());
    EXPECT_EQ(corner.At(0, 29), RGB(0, 0, 0));
    EXPECT_EQ(corner.At(1, 29), RGB(0, 0, 0));
    EXPECT_EQ(corner.At(0, 27), RGB(0, 0, 0));
    EXPECT_EQ(corner.At(2, 29), RGB(200, 100, 50));
}

TEST_F(FarbTafelTest, SourceRectanglesPastThePictureAreRefused) {
    Make(40, 30);
    CWOX_DIB picture;
    ASSERT_TRUE(picture.CreateBlank(60, 50, 24, 0));
    const RECT good{0, 0, 60, 50};
    ASSERT_TRUE(table.LoadPicture(&picture, &good));
    // One column too wide, one row too high, a negative edge, no width, and an empty rectangle.
    const RECT bad[] = {{0, 0, 61, 50}, {0, 0, 60, 51}, {-1, 0, 10, 10}, {5, 5, 5, 20}, {0, 0, 0, 0}};
    for (const RECT& r : bad) {
        EXPECT_FALSE(table.LoadPicture(&picture, &r));
        // A refusal keeps the picture that was loaded before.
        EXPECT_EQ(table.GetPicture().GetWidth(), 60);
    }
    EXPECT_FALSE(table.LoadPicture(&picture, nullptr));
    EXPECT_FALSE(table.LoadPicture(nullptr, &good));
    // Swapped edges are put in order: 10 to 30 across and 20 to 40 down, a piece 20 wide.
    const RECT inverted{30, 40, 10, 20};
    EXPECT_TRUE(table.LoadPicture(&picture, &inverted));
    EXPECT_EQ(table.GetPicture().GetWidth(), 20);
    // Option 1 sizes the window to the picture without moving it.
    table.SetPicture(&picture, &good, WOXFARBTAFEL_OPT_SIZE_TO_PICTURE);
    CRect window;
    table.GetWindowRect(&window);
    parent.ScreenToClient(&window);
    EXPECT_EQ(window, CRect(5, 5, 65, 55));
}

TEST(FarbTafelCtrl, TheFactoryMakesItFromADescription) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_FarbTafelCtrl", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    WOXControlDescription d;
    d.strType = "CWOX_FarbTafelCtrl";
    d.rcPlacement = {10, 20, 110, 70};
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 444;
    // create gives an object without a window and setup makes the window from the description. At
    // the end the window goes first, then the object through the factory's own destroy.
    CWnd* made = ops.create();
    ASSERT_TRUE(ops.setup(made, context));
    EXPECT_EQ(parent.GetDlgItem(444), made);
    CRect client;
    made->GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(100, 50));
    made->DestroyWindow();
    ops.destroy(made);
    parent.DestroyWindow();
}

} // namespace
