// The library's scroll bar over the platform's: set positions and the user's steps reach the
// listeners with the position clamped into the range.
#include "WOXScrollBar.h"

#include "WOXButtonTemplate.h"
#include "WOXDIB.h"
#include "WOXFaderTemplate.h"
#include "WOXStatic.h"
#include "WOXUniButton.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Log : CWOX_ScrollBarListener {
    void OnScrollPosSet(const CWOX_Sender&, const SCROLLINFO& info) override { set.push_back(info.nPos); }
    void OnScroll(const CWOX_Sender&, const SCROLLINFO& info, UINT action) override {
        scrolled.push_back({int(action), info.nPos});
    }
    std::vector<int> set;
    std::vector<std::pair<int, int>> scrolled;
};

TEST(ScrollBar, PositionsAndUserStepsReachTheListeners) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "bars", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    CWOX_ScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{180, 0, 196, 200}, &parent, 1003));
    EXPECT_EQ(bar.GetFlags() & WOXSB_FLAG_VERTICAL, WOXSB_FLAG_VERTICAL);
    Log log;
    bar.AddListener(&log);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 40, 0};
    bar.SetScrollInfo(&info, FALSE);
    EXPECT_EQ(log.set, std::vector<int>{40});
    EXPECT_EQ(bar.SetScrollPos(95), 40);
    EXPECT_EQ(log.set.back(), 91); // clamped by the page: 100 - 10 + 1
    bar.SetScrollPos(50);
    struct Case {
        UINT code;
        int pos;
    };
    // The owner sends nothing back: each step starts from 50.
    for (Case c : {Case{SB_LINEUP, 49}, Case{SB_LINEDOWN, 51}, Case{SB_PAGEUP, 40}, Case{SB_PAGEDOWN, 60},
                   Case{SB_TOP, 0}, Case{SB_BOTTOM, 91}}) {
        ::SendMessageA(parent.m_hWnd, WM_VSCROLL, MAKEWPARAM(c.code, 0),
                       reinterpret_cast<LPARAM>(bar.m_hWnd));
        ASSERT_FALSE(log.scrolled.empty());
        EXPECT_EQ(log.scrolled.back(), std::make_pair(int(c.code), c.pos));
    }
    EXPECT_EQ(bar.Show(SW_HIDE), SW_SHOW);
    EXPECT_FALSE(bar.IsShown());
    // Without a template the bar has no buttons; asked to, it makes a plain one.
    EXPECT_EQ(bar.GetPart(1, false), nullptr);
    EXPECT_NE(bar.GetPart(1, true), nullptr);
    EXPECT_EQ(bar.GetPart(1, false), bar.GetPart(1, true));
    EXPECT_EQ(bar.GetPart(3, true), nullptr);
    WOXScrollBarTemplate skin;
    skin.dwOptions = 0x2;
    EXPECT_FALSE(bar.ApplyTemplate(&parent, 1003, &skin));
    EXPECT_FALSE(bar.ApplyTemplate(nullptr, 1003, &skin));
    // As the skin reader fills it: the steps in the option word, the bar's flags in the flags word.
    skin.dwOptions = WOXSB_OPT_INIT;
    skin.dwFlags = WOXSB_FLAG_VERTICAL;
    EXPECT_TRUE(bar.ApplyTemplate(&parent, 1003, &skin));
    EXPECT_EQ(bar.GetFlags(), WOXSB_FLAG_VERTICAL);
    bar.DestroyWindow();
    parent.DestroyWindow();
}

// A template gives the bar its two skinned arrow buttons beside it, each showing its part
// template's picture; the steps not built fail without changing the bar.
TEST(ScrollBar, TemplateArrowButtonsShowTheirPictures) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with PIL is needed";
    testsupport::ScopedTempDir dir;
    const std::string less = dir.file("less.bmp"), more = dir.file("more.bmp");
    ASSERT_EQ(
        testsupport::RunCommand(
            python +
            " -c \"from PIL import Image\n"
            "a=Image.new('RGB',(16,16)); a.putdata([(x*15,y*15,40) for y in range(16) for x in range(16)])\n"
            "b=Image.new('RGB',(16,16)); b.putdata([(200,x*10,255-y*15) for y in range(16) for x in "
            "range(16)])\n"
            "a.save('" +
            less + "'); b.save('" + more +
            "')\n"
            "open('" +
            less + ".rgb','wb').write(a.tobytes()); open('" + more + ".rgb','wb').write(b.tobytes())\""),
        0);
    CWOX_DIB lessPicture, morePicture;
    ASSERT_TRUE(lessPicture.LoadFile(less.c_str()));
    ASSERT_TRUE(morePicture.LoadFile(more.c_str()));
    WOXUniButtonTemplate lessButton, moreButton;
    lessButton.pStandardDIB = &lessPicture;
    lessButton.rcPlacement = RECT{0, 0, 16, 16};
    moreButton.pStandardDIB = &morePicture;
    moreButton.rcPlacement = RECT{0, 0, 16, 16};

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "bars", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    CWOX_ScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{180, 20, 196, 180}, &parent, 1003));
    WOXScrollBarTemplate skin;
    skin.parts[WOXSB_PART_BUTTONLESS].tmpl = WOXTemplateReference{&lessButton, "CWOX_UniButton"};
    skin.parts[WOXSB_PART_BUTTONLESS].rcOffset = RECT{0, -16, 0, -160};
    skin.parts[WOXSB_PART_BUTTONMORE].tmpl = WOXTemplateReference{&moreButton, "CWOX_UniButton"};
    skin.parts[WOXSB_PART_BUTTONMORE].rcOffset = RECT{0, 160, 0, 16};

    // Steps with nothing to apply, or a part template of another kind, fail; nothing is made
    // (the first button's step comes first and would succeed).
    WOXScrollBarTemplate wrongKind = skin;
    wrongKind.parts[WOXSB_PART_BUTTONMORE].tmpl.className = "CWOX_Fader";
    WOXScrollBarTemplate buttonAsFader = skin;
    buttonAsFader.parts[WOXSB_PART_FADERSCROLL].tmpl = skin.parts[WOXSB_PART_BUTTONLESS].tmpl;
    WOXScrollBarTemplate buttonAsStatic = skin;
    buttonAsStatic.parts[WOXSB_PART_STATICMORE].tmpl = skin.parts[WOXSB_PART_BUTTONLESS].tmpl;
    const struct {
        const char* name;
        DWORD flags;
        const WOXScrollBarTemplate* tmpl;
    } refused[] = {{"pictures", 0x2, &skin},
                   {"window rectangle", 0x4, &skin},
                   {"second button of another kind", 0x20 | 0x40, &wrongKind},
                   {"fader track of another kind", 0x20 | 0x80, &buttonAsFader},
                   {"static of another kind", 0x20 | 0x100, &buttonAsStatic}};
    for (const auto& k : refused) {
        SCOPED_TRACE(k.name);
        WOXScrollBarTemplate t = *k.tmpl;
        t.dwOptions = k.flags;
        EXPECT_FALSE(bar.ApplyTemplate(&parent, 1003, &t));
        EXPECT_EQ(bar.GetPart(1, false), nullptr);
        EXPECT_EQ(bar.GetPart(2, false), nullptr);
        EXPECT_EQ(bar.GetFader(), nullptr);
        EXPECT_EQ(bar.GetStatic(2), nullptr);
    }

    skin.dwOptions = 0x20 | 0x40;
    ASSERT_TRUE(bar.ApplyTemplate(&parent, 1003, &skin));
    const struct {
        int part;
        RECT where;
        const char* pixels;
    } parts[] = {{1, RECT{180, 4, 196, 20}, ".rgb less"}, {2, RECT{180, 180, 196, 196}, ".rgb more"}};
    for (const auto& k : parts) {
        SCOPED_TRACE(k.part);
        auto* button = dynamic_cast<CWOX_UniButton*>(bar.GetPart(k.part, false));
        ASSERT_NE(button, nullptr);
        RECT r{};
        ::GetWindowRect(button->m_hWnd, &r);
        ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_TRUE(::EqualRect(&r, &k.where)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(::GetParent(button->m_hWnd), parent.m_hWnd);
        button->SendMessage(WM_PAINT, 0, 0);
        GdiFlush();
        const auto* got = reinterpret_cast<const uint32_t*>(button->GetControlRC().GetBits());
        ASSERT_NE(got, nullptr);
        const std::string want = testsupport::ReadFileText((k.part == 1 ? less : more) + ".rgb");
        ASSERT_EQ(want.size(), 16u * 16u * 3u);
        int wrong = 0;
        for (int i = 0; i < 16 * 16; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(want.data()) + i * 3;
            const uint32_t w = (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
            if ((got[i] & 0xFFFFFF) != w && wrong++ < 3)
                ADD_FAILURE() << "pixel " << i % 16 << "," << i / 16 << ": " << std::hex
                              << (got[i] & 0xFFFFFF) << " wanted " << w;
        }
        EXPECT_EQ(wrong, 0);
    }
    // Hiding the bar hides its buttons; it counts as shown while a button shows.
    EXPECT_EQ(bar.Show(SW_HIDE), SW_SHOW);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_FALSE(::IsWindowVisible(bar.GetPart(2, false)->m_hWnd));
    ::ShowWindow(bar.GetPart(1, false)->m_hWnd, SW_SHOW);
    EXPECT_TRUE(bar.IsShown());
    bar.DestroyWindow();
    parent.DestroyWindow();
}

// A fader as the track: it lies on the bar grown by its offset, takes the range less the page,
// the position (a vertical fader counts from the bottom) and the page's share as its thumb; the
// user's drags on it scroll the bar and reach the listeners; the statics sit at their offsets.
TEST(ScrollBar, FaderTrackFollowsTheBarAndScrollsIt) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "bars", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    WOXFaderTemplate track;
    const struct {
        const char* name;
        DWORD style;
        DWORD flags;
        int wantFaderPos; // after range 10..110, page 21, position 40
        int dragTo;       // the fader's position the user drags to
        int wantBarPos;
    } cases[] = {{"vertical", SBS_VERT, WOXSB_FLAG_VERTICAL, 10 + 90 - 40, 80, 10 + 90 - 80},
                 {"horizontal", SBS_HORZ, WOXSB_FLAG_HORIZONTAL, 40, 80, 80}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CWOX_ScrollBar bar;
        Log log;
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | k.style, RECT{20, 20, 36, 180}, &parent, 1004));
        bar.AddListenerWithMask(&log, 0);
        WOXScrollBarTemplate skin;
        skin.dwOptions = 0x8 | 0x80 | 0x100;
        skin.dwFlags = k.flags;
        skin.parts[WOXSB_PART_FADERSCROLL].tmpl = WOXTemplateReference{&track, "CWOX_Fader"};
        skin.parts[WOXSB_PART_FADERSCROLL].rcOffset = RECT{-2, 0, 2, 0};
        skin.parts[WOXSB_PART_STATICLESS].rcOffset = RECT{0, -10, 0, -160};
        skin.parts[WOXSB_PART_STATICMORE].rcOffset = RECT{0, 160, 0, 10};
        ASSERT_TRUE(bar.ApplyTemplate(&parent, 1004, &skin));
        CWOX_Fader* fader = bar.GetFader();
        ASSERT_NE(fader, nullptr);
        const struct {
            CWnd* window;
            RECT where;
        } places[] = {{fader, RECT{18, 20, 38, 180}},
                      {bar.GetStatic(1), RECT{20, 10, 36, 20}},
                      {bar.GetStatic(2), RECT{20, 180, 36, 190}}};
        for (const auto& p : places) {
            ASSERT_NE(p.window, nullptr);
            RECT r{};
            ::GetWindowRect(p.window->m_hWnd, &r);
            ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_TRUE(::EqualRect(&r, &p.where))
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }

        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 10, 110, 21, 40, 0};
        bar.SetScrollInfo(&info, FALSE);
        EXPECT_EQ(fader->GetRangeMin(), 10);
        EXPECT_EQ(fader->GetRangeMax(), 90); // 110 less the page, plus one
        EXPECT_EQ(fader->GetPos(), k.wantFaderPos);
        EXPECT_EQ(fader->GetPageSize(), 21);
        EXPECT_EQ(bar.SetScrollPos(50, FALSE), 40);
        EXPECT_EQ(fader->GetPos(), k.style == SBS_VERT ? 10 + 90 - 50 : 50);

        // The user drags the fader (the fader tells its listeners so).
        log.scrolled.clear();
        ASSERT_TRUE(fader->SetPos(k.dragTo, false, false));
        fader->GetListeners().FirePositionChanged(CWOX_Sender(fader, 1004), k.dragTo, true);
        ASSERT_EQ(log.scrolled.size(), 1u);
        EXPECT_EQ(log.scrolled[0], std::make_pair(int(SB_THUMBTRACK), k.wantBarPos));
        SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(bar.GetScrollInfo(&now, SIF_ALL));
        EXPECT_EQ(now.nPos, k.wantBarPos);
        EXPECT_EQ(now.nTrackPos, k.wantBarPos);
        // A position the program gives the fader is no scrolling.
        fader->GetListeners().FirePositionChanged(CWOX_Sender(fader, 1004), 20, false);
        EXPECT_EQ(log.scrolled.size(), 1u);

        // Hiding the bar hides the track and the statics.
        EXPECT_EQ(bar.Show(SW_HIDE), SW_SHOW);
        EXPECT_FALSE(::IsWindowVisible(fader->m_hWnd));
        EXPECT_FALSE(bar.IsShown());
        ::ShowWindow(bar.GetStatic(2)->m_hWnd, SW_SHOW);
        EXPECT_TRUE(bar.IsShown());
        bar.DestroyWindow();
    }
    parent.DestroyWindow();
}

} // namespace
