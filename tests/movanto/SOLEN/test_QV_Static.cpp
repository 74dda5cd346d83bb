// The legacy text field: its lines, the shortening of one-line texts, the grey and transparent
// backgrounds, the click message and the drag callback.
#include "QVTestSupport.h"
#include "SOLEN/QV_Static.h"

#include "DibSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using qvtest::At;

namespace {

TEST(QVStaticLines, SplitAtLineBreaksAndDropAnEmptyLastPart) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\nB\n", {"A", "B"}}, {"A\n\nB", {"A", "", "B"}}, {"Durée", {"Durée"}}, {"", {}}, {"\n", {""}},
    };
    // An empty part between two breaks is a line, and so is the one before a lone break; only what
    // follows the last break is dropped when empty. An empty text therefore has no lines, while a
    // single break has one empty line.
    for (const auto& c : cases) {
        char lines[8][256];
        const int n = QV_Static::SplitLines(c.text, lines, 8);
        std::vector<std::string> got(lines, lines + n);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(QVStaticLines, AOneLineTextAsWideAsTheRoomIsShortened) {
    // The surface only supplies a device context for measuring, so its 10 x 10 size does not limit
    // the text width.
    testsupport::DibSurface s(10, 10);
    HGDIOBJ old = ::SelectObject(s.dc, ::GetStockObject(DEFAULT_GUI_FONT));
    char text[64] = "00:01:02:03";
    SIZE size{};
    ::GetTextExtentPoint32A(s.dc, text, int(std::strlen(text)), &size);
    char same[64];
    std::snprintf(same, sizeof same, "%s", text);
    // The text is shortened in place, so the test works on a copy and keeps the full text for the
    // second call. The text has to be narrower than the room: equal width already counts as too
    // wide.
    QV_Static::ShortenToWidth(s.dc, same, size.cx);
    const std::string cut = same;
    EXPECT_EQ(cut.substr(cut.size() - 3), "...") << "exactly as wide: shortened";
    SIZE after{};
    ::GetTextExtentPoint32A(s.dc, same, int(std::strlen(same)), &after);
    EXPECT_LT(after.cx, size.cx);
    QV_Static::ShortenToWidth(s.dc, text, size.cx + 1);
    EXPECT_STREQ(text, "00:01:02:03") << "one pixel more room: kept";
    ::SelectObject(s.dc, old);
}

// The parent is a recording window, so a test can look up afterwards which messages the field sent
// to it.
class StaticTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(parent.Make()); }
    void TearDown() override {
        text.DestroyWindow();
        parent.DestroyWindow();
        qvtest::Pump();
    }
    qvtest::RecordingWindow parent;
    QV_Static text;
};

TEST_F(StaticTest, WithoutSheetOrBackgroundOptionsItIsLightGrey) {
    ASSERT_TRUE(text.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 110, 40}, &parent, 9));
    // An empty text draws no glyphs, so the sampled pixel can only show the background.
    text.Init(9, "", 12, RGB(0, 0, 0), 0, nullptr, 0, 0, 0, 0, nullptr);
    text.UpdateWindow();
    EXPECT_EQ(qvtest::ClientPixel(text.m_hWnd, 50, 15), 0xC0C0C0u);
}

TEST_F(StaticTest, TransparentShowsTheParentPixelsOfItsFirstPosition) {
    // The parent paints a left half red and a right half blue.
    struct Painter : qvtest::RecordingWindow {
        // The two halves are drawn in WM_PAINT, and the message is not passed on to the base
        // class. BeginPaint and EndPaint also mark the area as painted; without them Windows would
        // keep sending WM_PAINT.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_PAINT) {
                PAINTSTRUCT ps{};
                HDC dc = ::BeginPaint(m_hWnd, &ps);
                const RECT left{0, 0, 200, 300}, right{200, 0, 400, 300};
                HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0)), blue = ::CreateSolidBrush(RGB(0, 0, 255));
                ::FillRect(dc, &left, red);
                ::FillRect(dc, &right, blue);
                ::DeleteObject(red);
                ::DeleteObject(blue);
                ::EndPaint(m_hWnd, &ps);
                return 0;
            }
            return qvtest::RecordingWindow::WindowProc(message, wParam, lParam);
        }
    } painter;
    ASSERT_TRUE(painter.Make());
    // The parent has to be painted before the field takes its snapshot, otherwise there would be
    // no red to copy.
    painter.UpdateWindow();
    ASSERT_TRUE(text.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 110, 40}, &painter, 9));
    text.Init(9, "", 12, RGB(0, 0, 0), QVS_TRANSPARENT, nullptr, 0, 0, 0, 0, nullptr);
    text.UpdateWindow();
    // ClientPixel values read as 0xRRGGBB, so red is 0xFF0000 here although the COLORREF from
    // RGB(255, 0, 0) is 0x0000FF.
    EXPECT_EQ(qvtest::ClientPixel(text.m_hWnd, 50, 15), 0xFF0000u);
    // The field moves from x 10, over the red half, to x 250, over the blue half that starts at
    // 200.
    text.MoveWindow(250, 10, 100, 30);
    text.Invalidate(FALSE);
    text.UpdateWindow();
    EXPECT_EQ(qvtest::ClientPixel(text.m_hWnd, 50, 15), 0xFF0000u)
        << "moved over blue, still the first snapshot";
    // The painter is local to this test and the field belongs to the fixture, so the field's
    // window is destroyed here, before the parent it sits in goes out of scope.
    text.DestroyWindow();
    painter.DestroyWindow();
}

TEST_F(StaticTest, APressGoesToTheNotifyWindowAndADragToTheCallback) {
    ASSERT_TRUE(text.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 110, 40}, &parent, 9));
    text.Init(9, "Texte", 12, RGB(0, 0, 0), 0, nullptr, 0, 0, 0, 0, nullptr);
    // The vector is static so that the lambda can reach it without a capture. A static outlives
    // one run of the test, hence the clear.
    static std::vector<POINT> points;
    points.clear();
    text.m_dragCallback = [](int x, int y, QV_Static*) { points.push_back(POINT{x, y}); };
    text.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // Of the two moves, this one falls between press and release and is reported; the one to x 30
    // comes after the release and must not be.
    text.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(20, 7));
    text.SendMessage(WM_LBUTTONUP, 0, At(20, 7));
    text.SendMessage(WM_MOUSEMOVE, 0, At(30, 7));
    ASSERT_EQ(parent.Of(QVM_STATIC_CLICK).size(), 1u);
    // The click message carries the control's id, 9, in wParam.
    EXPECT_EQ(parent.Of(QVM_STATIC_CLICK)[0].wParam, 9u);
    ASSERT_EQ(points.size(), 1u) << "only while dragging";
    EXPECT_EQ(points[0].x, 20);
    // The release must also give up the mouse capture, or later mouse input would still go to the
    // field.
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(StaticTest, TextsOver255CharactersKeepTheirFirst255) {
    ASSERT_TRUE(text.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &parent, 9));
    const std::string longText(300, 'x');
    text.Init(9, longText.c_str(), 12, 0, 0, nullptr, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(std::strlen(text.GetText()), 255u);
    // A null text is accepted and empties the field.
    text.SetText(nullptr);
    EXPECT_STREQ(text.GetText(), "");
}

} // namespace
