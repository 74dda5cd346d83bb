// A drop-down: a popup window (CWOX_DropDownDialog) holding one skinned dialog, shown beside an
// opener control on the side asked for, fading in when its show effect says so. The container
// (CWOX_DropDownContainer, no window of its own) hears the opener's presses and the held dialog's
// commands and tells its listeners.
#pragma once

#include "WOXBeautyDialogDesignerListener.h"
#include "WOXDropDownContainerOpener.h"
#include "WOXListener.h"

#include <afxwin.h>

#include <cstdint>
#include <map>
#include <utility>

class CWOX_BeautyDialog;

// Listener of the container; the slot order is fixed.
class CWOX_DropDownContainerListener : public CWOX_Listener {
public:
    // 1: a control of the held dialog sent a mapped command; the answers of all listeners are
    // combined with and.
    virtual bool OnDropDownCommand(CWOX_Sender* /*sender*/, int32_t /*code*/) { return true; }
    // 2: the drop-down was opened from its opener.
    virtual void OnDropDownShown(CWOX_Sender* /*sender*/, int32_t /*value*/) {}
    // 3: the drop-down was hidden.
    virtual void OnDropDownHidden(CWOX_Sender* /*sender*/) {}
    // 4: the held dialog is about to go with the drop-down window.
    virtual void OnDropDownDialogGoing(CWOX_Sender* /*sender*/) {}
};

// Show-effect bits of the drop-down window.
constexpr uint32_t WOX_DROPDOWN_EFFECT_FADE = 0x4; // fades in from transparent

// The popup window that holds the dialog; owns and deletes it.
class CWOX_DropDownDialog : public CWnd {
public:
    CWOX_DropDownDialog() = default;
    ~CWOX_DropDownDialog() override;

    BOOL CreateDropDown(CWnd* parent);
    // The dialog becomes a child of this window at (0, 0); the window takes its size.
    void HoldDialog(CWOX_BeautyDialog* dialog);
    CWOX_BeautyDialog* GetDialog() const { return m_dialog; }
    void SetShowEffect(uint32_t effect) { m_effect = effect; }
    // Shows at the screen point without activating it (fading in with the effect's bit), or hides.
    void ShowAt(POINT at);
    void HideDropDown();
    // The opacity reached by the fade (255 once shown without fading).
    BYTE GetOpacity() const { return m_alpha; }
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWOX_BeautyDialog* m_dialog = nullptr;
    uint32_t m_effect = 0;
    BYTE m_alpha = 255;
};

class CWOX_DropDownContainer : public CWOX_ListenerAccu,
                               public IWOX_DropDownContainerOpenerListener,
                               public CWOX_BeautyDialogDesignerListener {
public:
    CWOX_DropDownContainer() = default;
    ~CWOX_DropDownContainer() override;
    CWOX_DropDownContainer(const CWOX_DropDownContainer&) = delete;
    CWOX_DropDownContainer& operator=(const CWOX_DropDownContainer&) = delete;

    // Remembers the parent and the value and, when asked, makes the drop-down window now; false
    // for a null parent.
    bool Init(CWnd* parent, int32_t value, bool createWindow);
    // Stops listening to the previous opener, then listens to the new one; false for null.
    bool SetOpener(CWOX_DropDownContainerOpener* opener);
    CWOX_DropDownContainerOpener* DetachOpener();
    CWOX_DropDownContainerOpener* GetOpener() const { return m_opener; }
    // Puts the dialog (a window already) into the drop-down window, hidden; false for null.
    bool SetDialog(CWOX_BeautyDialog* dialog);
    // A WM_COMMAND of the control with that notification code fires slot 1 with the code.
    void MapCommand(std::pair<int32_t, int32_t> codeAndNotification, UINT controlId);
    // 0 left of the opener, tops aligned; 1 right of it; 2 above, left edges aligned; 4 above,
    // right edges aligned; 16 below, right edges aligned; anything else below, left edges aligned.
    void SetDropSide(int side, int distance) {
        m_side = side;
        m_distance = distance;
    }
    void SetShowEffect(uint32_t effect);
    CWOX_DropDownDialog* GetDropDownWindow() const { return m_window; }
    // true: placed from the opener's and the dialog's rectangles, kept on the screen, shown
    // without activating it; false: hidden.
    void ShowDropDown(bool show);
    bool IsDroppedDown() const;
    // Where the drop-down goes for an opener's and a drop-down's screen rectangles, kept on a
    // screen of that size.
    static POINT PlaceBeside(const RECT& opener, SIZE dropDown, int side, int distance, SIZE screen);

    // The opener's press opens the drop-down and fires slot 2.
    void OnOpenerPressed(CWOX_Sender* sender, int32_t parameter) override;
    void OnOpenerMouseMove(CWOX_Sender*, int32_t) override {}
    // The held dialog's commands.
    bool OnDialogMessage(const CWOX_Sender& sender, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT* result) override;

private:
    bool FireCommand(int32_t code);
    bool MakeWindow();

    CWnd* m_parent = nullptr;
    int32_t m_value = 0;
    CWOX_DropDownContainerOpener* m_opener = nullptr;
    CWOX_DropDownDialog* m_window = nullptr;                // owned
    std::map<std::pair<UINT, int32_t>, int32_t> m_commands; // (control, notification) -> code
    int m_side = 8;
    int m_distance = 0;
    uint32_t m_effect = 0;
};
