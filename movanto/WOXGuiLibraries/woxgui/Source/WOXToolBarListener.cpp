#include "WOXToolBarListener.h"

using L = CWOX_ToolBarListener;

void CWOX_ToolBarListenerAccu::FireMouseMove(const CWOX_Sender& sender, int value, const CPoint* point) {
    FireEvent<L>(WOXTB_EV_MOUSE_MOVE, [&](L* l) { l->woxtbMouseMove(sender, value, point); });
}

void CWOX_ToolBarListenerAccu::FireButtonPressed(const CWOX_Sender& sender, const std::string& name, UINT flags,
                                                 const CPoint* point) {
    FireEvent<L>(WOXTB_EV_BUTTON_PRESSED, [&](L* l) { l->woxtbButtonPressed(sender, name, flags, point); });
}

void CWOX_ToolBarListenerAccu::FireButtonReleased(const CWOX_Sender& sender, const std::string& name, UINT flags,
                                                  const CPoint* point) {
    FireEvent<L>(WOXTB_EV_BUTTON_RELEASED, [&](L* l) { l->woxtbButtonReleased(sender, name, flags, point); });
}

void CWOX_ToolBarListenerAccu::FireRightButtonDown(const CWOX_Sender& sender, const std::string& name, UINT flags,
                                                   const CPoint* point) {
    FireEvent<L>(WOXTB_EV_RIGHT_BUTTON_DOWN, [&](L* l) { l->woxtbRightButtonDown(sender, name, flags, point); });
}

bool CWOX_ToolBarListenerAccu::FirePreTranslateMessage(MSG* message) {
    return FireQuery<L>(WOXTB_EV_PRETRANSLATE, [&](L* l) { return l->woxtbPreTranslateMessage(message); });
}

void CWOX_ToolBarListenerAccu::FireLabelEditDone(const CWOX_Sender& sender, CWOX_LabelDlg* dialog,
                                                 CWOX_UniButton* button) {
    FireEvent<L>(WOXTB_EV_LABEL_EDIT_DONE, [&](L* l) { l->woxtbLabelEditDone(sender, dialog, button); });
}

void CWOX_ToolBarListenerAccu::FireButtonRemoved(const CWOX_Sender& sender) {
    FireEvent<L>(WOXTB_EV_BUTTON_REMOVED, [&](L* l) { l->woxtbButtonRemoved(sender); });
}

void CWOX_ToolBarListenerAccu::FireScrollBarButtonPressed(const CWOX_Sender& sender, int value) {
    FireEvent<L>(WOXTB_EV_SCROLLBAR_BUTTON, [&](L* l) { l->woxtbScrollBarButtonPressed(sender, value); });
}

bool CWOX_ToolBarListenerAccu::FireLayoutScrollArea(const CWOX_Sender& sender, RECT* area) {
    return FireQuery<L>(WOXTB_EV_LAYOUT_SCROLL_AREA, [&](L* l) { return l->woxtbLayoutScrollArea(sender, area); });
}

void CWOX_ToolBarListenerAccu::FireScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO* info) {
    FireEvent<L>(WOXTB_EV_SCROLL_POSITION_SET, [&](L* l) { l->woxtbScrollPositionSet(sender, info); });
}

void CWOX_ToolBarListenerAccu::FireToolTipRequest(const CWOX_Sender& sender, int controlId, const std::string* name) {
    FireEvent<L>(WOXTB_EV_TOOLTIP_REQUEST, [&](L* l) { l->woxtbToolTipRequest(sender, controlId, name); });
}
