// The control base: descriptor, flags word with its change notification, properties routed
// through the overridable operations, and the window-backed reads.
#include "WOXControlBase.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Stores calls in order of arrival, the code paired with the sender's id and the owners in a
// parallel vector, so a test can compare a whole sequence of notifications at once.
struct RecordingListener : CWOXPropertyChangedListener {
    std::vector<std::pair<int, DWORD>> changes; // code, sender id
    std::vector<void*> owners;
    void PropertyChanged(const CWOX_Sender& sender, int code) override {
        changes.emplace_back(code, sender.GetId());
        owners.push_back(sender.GetOwner());
    }
};

// A control that keeps its text itself and may have a window.
class CTestControl : public CWOX_ControlBase {
public:
    // The brackets make the read value differ from m_own, so a test can tell a read through this
    // override from a direct look at the stored text.
    CString GetText() const override { return "[" + m_own + "]"; }
    void SetText(CString value) override { m_own = value; }
    // The base's window reads get their handle from here. It stays null until a test attaches a
    // window.
    HWND GetControlHwnd() const override { return m_hwnd; }
    HWND m_hwnd = nullptr;
    CString m_own;
};

TEST(ControlBase, StartsEnabledWithOwnDescriptorAndInitialisesOnce) {
    CWOX_ControlBase control;
    EXPECT_EQ(control.GetFlags(), WOXCTRL_FLG_ENABLED);
    EXPECT_EQ(control.GetControlId(), -1);
    EXPECT_EQ(control.GetStyle(), 0u);
    EXPECT_FALSE(control.IsInitialized());
    EXPECT_EQ(control.GetOpacity(), 255);
    control.opacity = 10; // the base stays opaque
    EXPECT_EQ(control.opacity.Get(), 255);
    // The scale is reversed from a BOOL: 0 stands for visible and any other value for not visible.
    EXPECT_NE(control.GetVisibility(), 0); // no window: not visible

    control.InitControl();
    EXPECT_TRUE(control.IsInitialized());

    // The descriptor is shared: the description sees what the control sets, and the reverse.
    CWOX_ControlBase::Descriptor shared(new WOXControlDescriptor);
    // The test keeps its own handle to the descriptor, so it can change it behind the control and
    // read back what the control wrote.
    shared->id = 4231;
    shared->options = 0x30;
    control.SetDescriptor(shared);
    EXPECT_EQ(control.controlId.Get(), 4231);
    EXPECT_EQ(control.style.Get(), 0x30u);
    // The initialised mark follows the descriptor: InitControl ran earlier, yet a new descriptor
    // starts uninitialised.
    EXPECT_FALSE(control.IsInitialized());
    control.style = 0x31;
    EXPECT_EQ(shared->options, 0x31u);

    // Without a descriptor the id and style fall back to -1 and 0, and the control counts as
    // initialised.
    control.SetDescriptor(CWOX_ControlBase::Descriptor());
    EXPECT_EQ(control.GetControlId(), -1);
    EXPECT_EQ(control.GetStyle(), 0u);
    EXPECT_TRUE(control.IsInitialized());
    control.SetControlId(7); // nothing to store it in
    control.InitControl();
    EXPECT_EQ(control.GetControlId(), -1);
}

TEST(ControlBase, ChangesFireTheirCodeOnlyWhenTheValueChanges) {
    CWOX_ControlBase control;
    RecordingListener listener;
    control.AddListenerWithMask(&listener, 0);

    // A new control already has the enabled flag, position (0, 0), size 0 x 0 and an empty text,
    // so these four writes change nothing and must stay silent.
    control.flags = WOXCTRL_FLG_ENABLED; // unchanged
    control.SetPosition(0, 0);
    control.SetSize(0, 0);
    control.SetText("");
    EXPECT_TRUE(listener.changes.empty());

    control.flags = WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_CHECKED;
    control.position = CPoint(3, 4);
    control.size = CWOXSize(30, 40);
    control.text = "Titre";
    control.SetFlags(control.GetFlags()); // unchanged again
    // One entry for each real change, in the order of the assignments. The repeated SetFlags adds
    // no fifth, and the sender id is 0 because this control has no window.
    const std::vector<std::pair<int, DWORD>> expected = {
        {WOX_PROPERTY_FLAGS, 0}, {WOX_PROPERTY_POSITION, 0}, {WOX_PROPERTY_SIZE, 0}, {WOX_PROPERTY_TEXT, 0}};
    EXPECT_EQ(listener.changes, expected);
    for (void* owner : listener.owners)
        EXPECT_EQ(owner, static_cast<void*>(&control));
    EXPECT_TRUE(control.HasFlag(WOXCTRL_FLG_CHECKED));
    EXPECT_EQ(control.position.Get(), CPoint(3, 4));
    EXPECT_EQ(control.size.Get(), CWOXSize(30, 40));
    EXPECT_EQ(CString(control.text), "Titre");

    // A listener that masks out event 0 hears nothing.
    RecordingListener masked;
    control.AddListenerWithMask(&masked, 0x2);
    // The flags do change here, from enabled and checked to 0, so the silence comes from the mask
    // and not from an unchanged value.
    control.flags = 0;
    EXPECT_TRUE(masked.changes.empty());
    // The listeners are declared after the control and so die before it. They are taken off first,
    // while their pointers are still valid.
    control.RemoveListener(&listener);
    control.RemoveListener(&masked);
}

TEST(ControlBase, PropertiesCallTheDerivedOperationsAndReadTheWindow) {
    CTestControl control;
    control.text = "abc";
    EXPECT_EQ(control.m_own, "abc");
    EXPECT_EQ(CString(control.text), "[abc]");

    HWND parent =
        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // For a WS_CHILD window the menu argument carries the child id, so 321 is what the sender must
    // report. WS_VISIBLE is left out to start the child hidden.
    HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | SS_NOTIFY, 5, 5, 20, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(321)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // IsWindowVisible also needs every ancestor to be visible. Without this call the child would
    // still count as hidden after its visibility is set to 0.
    ShowWindow(parent, SW_SHOW);
    control.m_hwnd = child;

    EXPECT_NE(control.visibility.Get(), 0);
    control.visibility = 0;
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(control.GetVisibility(), 0);
    EXPECT_TRUE(control.GetWindowStyle() & SS_NOTIFY);
    EXPECT_EQ(control.MakeSender().GetId(), 321u);

    RecordingListener listener;
    control.AddListenerWithMask(&listener, 0);
    control.flags = 0;
    control.SetPosition(1, 1);
    ASSERT_EQ(listener.changes.size(), 2u);
    // Both changes come from the same control with the same window, but the flags change carries
    // the window's id while the position change carries 0.
    EXPECT_EQ(listener.changes[0], std::make_pair(int(WOX_PROPERTY_FLAGS), DWORD(321)));
    EXPECT_EQ(listener.changes[1], std::make_pair(int(WOX_PROPERTY_POSITION), DWORD(0)));
    control.RemoveListener(&listener);

    // Destroying the parent destroys the child too, so m_hwnd now holds a stale handle. The reads
    // must then answer as they do without a window.
    DestroyWindow(parent);
    EXPECT_NE(control.GetVisibility(), 0); // a destroyed window is not visible
    EXPECT_EQ(control.MakeSender().GetId(), 0u);
}

} // namespace
