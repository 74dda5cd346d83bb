// The drawing manager with controls that paint off screen: registration and unsubscription,
// hit testing, mouse routing, moves, composition and the calls passed on to the owner.
#include "test_MemoryDrawingControl.h"

#include <gtest/gtest.h>

#include <memory>

using memtest::OwnerLog;
using memtest::SameRect;
using memtest::SolidControl;

namespace {

// A drawer that is not a control and has no listener list.
struct BareDrawer : IWOXMemoryRCDrawer {
    void RedrawSurface() override { ++redraws; }
    void HandleMouseEvent(WOXMemoryRCMouseEvent&, bool) override {}
    bool ContainsPoint(POINT) override { return true; }
    IWOXMemoryRC* GetRenderContext() override { return nullptr; }
    int redraws = 0;
};

// The drawer's own listener list (the control part has another one).
CWOXMemoryRCDrawerListenerAccu& Listeners(SolidControl& control) {
    return control;
}

TEST(MemoryDrawingManager, ManagedDrawingIsAskedOfTheOwners) {
    CWOXMemoryRCDrawingManager manager;
    SolidControl control("a", {0, 0, 10, 10}, 0xFF0000FF);
    EXPECT_FALSE(manager.IsManagedDrawing(&control)); // nobody listens: controls paint directly

    OwnerLog refuses, accepts;
    accepts.answer = true;
    manager.AddListenerWithMask(&refuses, 0);
    EXPECT_FALSE(manager.IsManagedDrawing(nullptr));
    manager.AddListenerWithMask(&accepts, 2); // subscribed to the query only
    ASSERT_TRUE(manager.RegisterDrawer(&control));
    EXPECT_TRUE(control.FireIsManagedDrawing(&control)); // through the drawer's notification
    EXPECT_EQ(refuses.queries, 2);
    EXPECT_EQ(accepts.queries, 1);

    OwnerLog invalidateOnly;
    invalidateOnly.answer = true;
    manager.RemoveListener(&accepts);
    manager.AddListenerWithMask(&invalidateOnly, 1); // not asked: its mask lacks the query bit
    EXPECT_FALSE(manager.IsManagedDrawing(nullptr));
    EXPECT_EQ(invalidateOnly.queries, 0);
}

TEST(MemoryDrawingManager, RegistrationKeepsOneEntryAndUnregisteringStopsNotifications) {
    CWOXMemoryRCDrawingManager manager;
    OwnerLog owner;
    manager.AddListenerWithMask(&owner, 0);
    SolidControl a("a", {0, 0, 10, 10}, 0xFF0000FF);

    EXPECT_FALSE(manager.RegisterDrawer(nullptr));
    EXPECT_TRUE(manager.RegisterDrawer(&a));
    EXPECT_FALSE(manager.RegisterDrawer(&a));
    EXPECT_EQ(manager.GetDrawerCount(), 1u);
    EXPECT_TRUE(Listeners(a).HasListener(static_cast<IWOXMemoryRCDrawerListener*>(&manager)));

    EXPECT_FALSE(manager.UnregisterDrawer(nullptr));
    EXPECT_TRUE(manager.UnregisterDrawer(&a));
    EXPECT_FALSE(manager.UnregisterDrawer(&a));
    EXPECT_EQ(manager.GetDrawerCount(), 0u);
    // The drawer lives on and moves: the manager no longer hears it.
    EXPECT_FALSE(Listeners(a).HasListener(static_cast<IWOXMemoryRCDrawerListener*>(&manager)));
    a.MoveTo({5, 5, 15, 15});
    EXPECT_TRUE(owner.invalidated.empty());

    // A drawer without a listener list is kept, but the answer says it cannot be heard.
    BareDrawer bare;
    EXPECT_FALSE(manager.RegisterDrawer(&bare));
    EXPECT_TRUE(manager.IsRegistered(&bare));
    // It cannot announce its end either, so it is taken out before it goes.
    EXPECT_TRUE(manager.UnregisterDrawer(&bare));
}

TEST(MemoryDrawingManager, DrawersAndManagerOutliveEachOtherSafely) {
    auto a = std::make_unique<SolidControl>("a", RECT{0, 0, 10, 10}, 0xFF0000FF);
    {
        CWOXMemoryRCDrawingManager manager;
        ASSERT_TRUE(manager.RegisterDrawer(a.get()));
        auto b = std::make_unique<SolidControl>("b", RECT{0, 0, 10, 10}, 0xFF00FF00);
        ASSERT_TRUE(manager.RegisterDrawer(b.get()));
        b.reset(); // its destructor unregisters it
        EXPECT_EQ(manager.GetDrawerCount(), 1u);
    }
    // The manager is gone: a's notifications reach nobody.
    EXPECT_EQ(Listeners(*a).GetListenerCount(), 0u);
    a->MoveTo({1, 1, 2, 2});
    EXPECT_FALSE(a->FireIsManagedDrawing(a.get()));
}

TEST(MemoryDrawingManager, HitTestFindsTheVisibleControlOnTop) {
    struct Case {
        bool reverse;
        bool hideB;
        POINT point;
        const char* expected; // "a", "b" or nullptr
    } cases[] = {
        {false, false, {15, 15}, "b"}, // overlap: the later one is painted last
        {true, false, {15, 15}, "a"},  // reverse order: the earlier one
        {false, true, {15, 15}, "a"},  // a hidden control is not hit
        {false, false, {5, 5}, "a"},   // only a
        {false, false, {25, 25}, "b"}, // only b
        {false, false, {40, 40}, nullptr},
        {false, false, {20, 20}, "b"}, // right and bottom edges are outside a
    };
    for (const Case& c : cases) {
        CWOXMemoryRCDrawingManager manager(c.reverse);
        SolidControl a("a", {0, 0, 20, 20}, 0xFF0000FF), b("b", {10, 10, 30, 30}, 0xFF00FF00);
        manager.RegisterDrawer(&a);
        manager.RegisterDrawer(&b);
        if (c.hideB)
            b.SetVisibility(1);
        IWOXMemoryRCDrawer* expected = !c.expected ? nullptr : c.expected[0] == 'a' ? &a : &b;
        EXPECT_EQ(manager.HitTest(c.point), expected)
            << c.point.x << "," << c.point.y << " reverse " << c.reverse;
    }
}

TEST(MemoryDrawingManager, MouseRoutingSendsMoveThenLeaveAndButtonsKeepTheHover) {
    std::vector<std::string> log;
    CWOXMemoryRCDrawingManager manager;
    SolidControl a("a", {0, 0, 10, 10}, 0xFF0000FF, &log), b("b", {20, 0, 30, 10}, 0xFF00FF00, &log);
    manager.RegisterDrawer(&a);
    manager.RegisterDrawer(&b);

    const auto send = [&](SolidControl& from, int32_t type, POINT point) {
        WOXMemoryRCMouseEvent event;
        event.type = type;
        event.parentPoint = point;
        from.FireRouteMouseEvent(&from, event);
    };
    send(a, WOXRC_MOUSE_MOVE, {5, 5});
    EXPECT_EQ(manager.GetHovered(), &a);
    send(a, WOXRC_MOUSE_MOVE, {25, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0", "a:1"}));
    EXPECT_EQ(manager.GetHovered(), &b);

    log.clear();
    send(b, WOXRC_MOUSE_BUTTONDOWN, {5, 5}); // over a, but a button leaves the hover alone
    EXPECT_EQ(log, (std::vector<std::string>{"a:3"}));
    EXPECT_EQ(manager.GetHovered(), &b);

    log.clear();
    send(b, WOXRC_MOUSE_MOVE, {50, 50}); // over nothing: b leaves, nothing is hovered
    EXPECT_EQ(log, (std::vector<std::string>{"b:1"}));
    EXPECT_EQ(manager.GetHovered(), nullptr);

    send(a, WOXRC_MOUSE_MOVE, {5, 5});
    ASSERT_EQ(manager.GetHovered(), &a);
    manager.UnregisterDrawer(&a);
    EXPECT_EQ(manager.GetHovered(), nullptr);
}

TEST(MemoryDrawingManager, ShapedControlsAreHitOnlyOnVisiblePixels) {
    std::vector<std::string> log;
    CWOXMemoryRCDrawingManager manager;
    SolidControl under("under", {0, 0, 20, 20}, 0xFF0000FF, &log), shaped("shaped", {0, 0, 20, 20}, 0, &log);
    manager.RegisterDrawer(&under);
    manager.RegisterDrawer(&shaped);
    // The shaped control draws one opaque pixel at (4, 5) on a transparent surface.
    CWOXControlRC& surface = shaped.GetControlRC();
    shaped.GetRenderContext();
    surface.AttachDC(nullptr);
    ASSERT_NE(surface.GetDC(), nullptr);
    surface.ClearSurface();
    GdiFlush();
    reinterpret_cast<uint32_t*>(surface.GetBits())[5 * 20 + 4] = 0xFFFFFFFF;
    surface.DetachDC();

    EXPECT_EQ(manager.HitTest({4, 5}), &shaped);
    EXPECT_EQ(manager.HitTest({5, 5}), &under); // a transparent pixel lets the click through

    // The drawer's own mouse event goes to the control under the point, in owner coordinates.
    shaped.SetPosition(10, 10);
    under.SetPosition(10, 10);
    manager.SetDrawerRect(&shaped, {10, 10, 30, 30});
    shaped.MouseEvent(WOXRC_MOUSE_BUTTONDOWN, POINT{4, 5}, 1);
    shaped.MouseEvent(WOXRC_MOUSE_BUTTONDOWN, POINT{6, 6}, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"shaped:3", "under:3"}));
}

TEST(MemoryDrawingManager, DrawersAskAndTellTheirManager) {
    OwnerLog owner;
    CWOXMemoryRCDrawingManager manager;
    manager.AddListenerWithMask(&owner, 0);
    SolidControl control("c", {3, 4, 13, 9}, 0xFF0000FF);
    EXPECT_FALSE(control.IsManaged()); // not registered yet: nobody answers
    manager.RegisterDrawer(&control);
    owner.answer = true;
    EXPECT_TRUE(control.IsManaged());
    EXPECT_EQ(owner.queries, 1);

    control.InvalidateThroughManager();
    RECT stored{};
    ASSERT_TRUE(manager.GetStoredRect(&control, &stored));
    EXPECT_TRUE(memtest::SameRect(stored, {3, 4, 13, 9}));

    CWOXControlRC scratch(4, 4);
    control.RedrawThroughManager(scratch.GetDC());
    EXPECT_EQ(owner.backgroundDC, scratch.GetDC());
    EXPECT_TRUE(memtest::SameRect(owner.backgroundRect, {3, 4, 13, 9}));
    manager.RemoveListener(&owner);
}

TEST(MemoryDrawingManager, MovesInvalidateTheUnionAndMarkTheListChanged) {
    CWOXMemoryRCDrawingManager manager;
    OwnerLog owner;
    manager.AddListenerWithMask(&owner, 0);
    SolidControl a("a", {0, 0, 10, 10}, 0xFF0000FF), loose("loose", {0, 0, 5, 5}, 0xFF0000FF);
    manager.RegisterDrawer(&a);

    a.FireSetDrawerRect(&a, {0, 0, 10, 10}); // while the position changes: stored, no call
    EXPECT_TRUE(owner.invalidated.empty());
    a.MoveTo({30, 40, 50, 45});
    ASSERT_EQ(owner.invalidated.size(), 1u);
    EXPECT_TRUE(SameRect(owner.invalidated[0], {0, 0, 50, 45}));
    EXPECT_EQ(owner.owners[0], static_cast<void*>(&manager));
    RECT stored{};
    ASSERT_TRUE(manager.GetStoredRect(&a, &stored));
    EXPECT_TRUE(SameRect(stored, {30, 40, 50, 45}));
    EXPECT_EQ(a.redraws, 1);
    EXPECT_TRUE(manager.HasChanged());

    CWOXControlRC target(60, 60);
    EXPECT_TRUE(manager.Compose(&target, {0, 0, 60, 60}, WOXRC_BLIT_ALPHA));
    EXPECT_FALSE(manager.HasChanged());

    // An unregistered control reports the empty rectangle; a drawer that is no control redraws only.
    manager.OnDrawerMoved(&loose, {1, 1, 4, 4});
    ASSERT_EQ(owner.invalidated.size(), 2u);
    EXPECT_TRUE(SameRect(owner.invalidated[1], {0, 0, 0, 0}));
    BareDrawer bare;
    manager.OnDrawerMoved(&bare, {1, 1, 4, 4});
    EXPECT_EQ(bare.redraws, 1);
    EXPECT_EQ(owner.invalidated.size(), 2u);

    // Shown or hidden: the control's rectangle, whatever the flag.
    a.FireDrawerShown(&a, false);
    ASSERT_EQ(owner.invalidated.size(), 3u);
    EXPECT_TRUE(SameRect(owner.invalidated[2], {30, 40, 50, 45}));
}

TEST(MemoryDrawingManager, AnOwnerInvalidatingFromItsHandlerIsNotCalledAgain) {
    CWOXMemoryRCDrawingManager manager;
    OwnerLog owner;
    manager.AddListenerWithMask(&owner, 0);
    SolidControl a("a", {0, 0, 10, 10}, 0xFF0000FF);
    manager.RegisterDrawer(&a);
    uint32_t bitsInside = 0;
    owner.onInvalidate = [&] {
        bitsInside = manager.GetReentrancyBits();
        a.MoveTo({1, 1, 11, 11}); // the owner's redraw moves the control again
    };
    a.MoveTo({2, 2, 12, 12});
    EXPECT_EQ(owner.invalidated.size(), 1u);
    EXPECT_EQ(bitsInside, 1u);
    EXPECT_EQ(manager.GetReentrancyBits(), 0u);
}

TEST(MemoryDrawingManager, BackgroundRequestsReachTheOwner) {
    CWOXMemoryRCDrawingManager manager;
    OwnerLog owner;
    manager.AddListenerWithMask(&owner, 4);
    SolidControl a("a", {0, 0, 10, 10}, 0xFF0000FF);
    manager.RegisterDrawer(&a);
    CWOXControlRC surface(10, 10);
    a.FirePaintDrawerBackground(&a, surface.GetDC(), {3, 4, 13, 14});
    EXPECT_EQ(owner.backgroundDC, surface.GetDC());
    EXPECT_TRUE(SameRect(owner.backgroundRect, {3, 4, 13, 14}));
}

TEST(MemoryDrawingManager, ComposeCopiesVisibleSurfacesThatMeetTheClip) {
    CWOXMemoryRCDrawingManager manager;
    SolidControl red("red", {0, 0, 10, 10}, 0xFFFF0000), green("green", {5, 0, 15, 10}, 0xFF00FF00),
        hidden("hidden", {20, 0, 30, 10}, 0xFFFFFFFF), outside("outside", {0, 20, 10, 30}, 0xFF0000FF);
    for (SolidControl* c : {&red, &green, &hidden, &outside}) {
        c->RedrawSurface();
        manager.RegisterDrawer(c);
    }
    hidden.SetVisibility(1);

    CWOXControlRC target(40, 40);
    ASSERT_NE(target.GetDC(), nullptr);
    EXPECT_TRUE(manager.Compose(&target, {0, 0, 40, 15}, 3));
    EXPECT_EQ(memtest::RgbAt(target, 2, 2), 0xFF0000u);  // red alone
    EXPECT_EQ(memtest::RgbAt(target, 7, 2), 0x00FF00u);  // green registered later, painted over red
    EXPECT_EQ(memtest::RgbAt(target, 25, 2), 0x000000u); // hidden: not painted
    EXPECT_EQ(memtest::RgbAt(target, 5, 25), 0x000000u); // outside the clip: not painted

    // Reverse order paints the earlier one last.
    CWOXMemoryRCDrawingManager reverse(true);
    reverse.RegisterDrawer(&red);
    reverse.RegisterDrawer(&green);
    CWOXControlRC second(40, 40);
    reverse.Compose(&second, {0, 0, 40, 40}, 3);
    EXPECT_EQ(memtest::RgbAt(second, 7, 2), 0xFF0000u);
}

TEST(MemoryDrawingManager, TranslucentSurfacesBlendWithTheControlsOpacity) {
    CWOXMemoryRCDrawingManager manager;
    // Premultiplied half-transparent white over a black target, at half opacity.
    SolidControl glass("glass", {0, 0, 4, 4}, 0x80808080);
    glass.SetOpacityValue(128);
    glass.RedrawSurface();
    manager.RegisterDrawer(&glass);
    CWOXControlRC target(4, 4);
    target.GetDC();
    manager.Compose(&target, {0, 0, 4, 4}, 3);
    const uint32_t pixel = memtest::RgbAt(target, 1, 1);
    EXPECT_NEAR(int(pixel & 0xFF), 64, 2);
    EXPECT_EQ((pixel >> 8) & 0xFF, pixel & 0xFF);
}

} // namespace
