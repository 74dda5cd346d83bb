// What a skinned tool bar reports to its owner: eleven events of one listener interface, each
// selected by its bit of the listener's event mask (event n has the bit 1 << n).
#pragma once

#include "WOXListener.h"

#include <afxwin.h>

#include <string>

class CWOX_LabelDlg;
class CWOX_UniButton;

// Event numbers (mask bit 1 << number).
enum : unsigned {
    WOXTB_EV_BUTTON_PRESSED = 0,      // 0x1
    WOXTB_EV_BUTTON_RELEASED = 1,     // 0x2
    WOXTB_EV_RIGHT_BUTTON_DOWN = 2,   // 0x4
    WOXTB_EV_PRETRANSLATE = 3,        // 0x8
    WOXTB_EV_LABEL_EDIT_DONE = 4,     // 0x10
    WOXTB_EV_BUTTON_REMOVED = 5,      // 0x20
    WOXTB_EV_SCROLLBAR_BUTTON = 6,    // 0x40
    WOXTB_EV_LAYOUT_SCROLL_AREA = 7,  // 0x80
    WOXTB_EV_SCROLL_POSITION_SET = 8, // 0x100
    WOXTB_EV_TOOLTIP_REQUEST = 9,     // 0x200
    WOXTB_EV_MOUSE_MOVE = 10,         // 0x400
};

// The name of a press that no described button of an outline made.
constexpr char WOXTB_NO_BUTTON_NAME[] = "__NO_BUTTON_NAME_FOUND__";

// Names are passed by value (every listener its own copy); flags and point come unchanged from
// the button's own notification (point in the button's client coordinates).
class CWOX_ToolBarListener : public CWOX_Listener {
public:
    ~CWOX_ToolBarListener() override = default;
    virtual void woxtbButtonPressed(const CWOX_Sender& /*sender*/, std::string /*name*/, UINT /*flags*/,
                                    const CPoint* /*point*/) {}
    virtual void woxtbButtonReleased(const CWOX_Sender& /*sender*/, std::string /*name*/, UINT /*flags*/,
                                     const CPoint* /*point*/) {}
    virtual void woxtbRightButtonDown(const CWOX_Sender& /*sender*/, std::string /*name*/, UINT /*flags*/,
                                      const CPoint* /*point*/) {}
    // True: the message is consumed.
    virtual bool woxtbPreTranslateMessage(MSG* /*message*/) { return false; }
    virtual void woxtbLabelEditDone(const CWOX_Sender& /*sender*/, CWOX_LabelDlg* /*dialog*/,
                                    CWOX_UniButton* /*button*/) {}
    virtual void woxtbButtonRemoved(const CWOX_Sender& /*sender*/) {}
    virtual void woxtbScrollBarButtonPressed(const CWOX_Sender& /*sender*/, int /*value*/) {}
    // True: the listener placed the scroll-area controls itself; the viewport then takes the area
    // as the listener left it (the client rectangle, which it may narrow).
    virtual bool woxtbLayoutScrollArea(const CWOX_Sender& /*sender*/, RECT* /*area*/) { return false; }
    virtual void woxtbScrollPositionSet(const CWOX_Sender& /*sender*/, const SCROLLINFO* /*info*/) {}
    virtual void woxtbToolTipRequest(const CWOX_Sender& /*sender*/, int /*controlId*/, const std::string* /*name*/) {}
    virtual void woxtbMouseMove(const CWOX_Sender& /*sender*/, int /*value*/, const CPoint* /*point*/) {}
};

// Each dispatcher delivers nothing while its own event is being delivered or without listeners.
class CWOX_ToolBarListenerAccu : public CWOX_ListenerAccu {
public:
    ~CWOX_ToolBarListenerAccu() override = default;
    virtual void FireMouseMove(const CWOX_Sender& sender, int value, const CPoint* point);

    void FireButtonPressed(const CWOX_Sender& sender, const std::string& name, UINT flags, const CPoint* point);
    void FireButtonReleased(const CWOX_Sender& sender, const std::string& name, UINT flags, const CPoint* point);
    void FireRightButtonDown(const CWOX_Sender& sender, const std::string& name, UINT flags, const CPoint* point);
    // True when a listener consumed the message (the walk ends there).
    bool FirePreTranslateMessage(MSG* message);
    void FireLabelEditDone(const CWOX_Sender& sender, CWOX_LabelDlg* dialog, CWOX_UniButton* button);
    void FireButtonRemoved(const CWOX_Sender& sender);
    void FireScrollBarButtonPressed(const CWOX_Sender& sender, int value);
    // True when a listener placed the scroll area (the rest are not asked).
    bool FireLayoutScrollArea(const CWOX_Sender& sender, RECT* area);
    void FireScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO* info);
    void FireToolTipRequest(const CWOX_Sender& sender, int controlId, const std::string* name);
};
