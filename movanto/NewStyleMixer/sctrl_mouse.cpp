/*
 * Routes mouse input from a root surface down to a single control and turns it into presses,
 * drags, value changes, focus and selection. SCtrlMouse is the way in: a root converts the point
 * to skin coordinates and serves a captured control first, containers offer the message to their
 * children, and leaves act on it. A nonzero result means the message was taken and ends the
 * search. The handlers share the surface's captured, hover, focused and edited pointers, and a
 * repeat code in the program state. A drag runs from TakeCapture to ReleaseCaptured, with moves
 * sent straight to the captured control in between.
 */
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"

#include <algorithm>
#include <cmath>

namespace {

// The high bit of GetKeyState says the key is down now; the low bit is the toggle state, so the
// mask must stay.
bool RealAlt() {
    return (GetKeyState(VK_MENU) & 0x8000) != 0;
}
bool RealShift() {
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
// The mixer's mouse input: GUI thread only.
bool (*g_alt)() = RealAlt;
// While a held press looks for a button to slide onto, the held button does not take the moves;
// GUI thread only.
bool g_slideWalk = false;
// Neither probe is ever null: SCtrlSetKeyProbe puts the real one back when it is given a null
// pointer, so callers need no test.
bool (*g_shift)() = RealShift;

// A kind accepted here is cast to SCtrlContainer and has its child list walked. A kind added to
// the range must therefore really be that type.
bool IsContainer(const SCtrl* c) {
    return (c->kind >= SCTRL_GROUP && c->kind <= SCTRL_SECTION_LAST) || c->kind == SCTRL_ROOT_EMBEDDED ||
           c->kind == SCTRL_ROOT;
}

bool IsRoot(const SCtrl* c) {
    return c->kind == SCTRL_ROOT || c->kind == SCTRL_ROOT_EMBEDDED;
}

// Ctrl+click adds a control to the selection when its family equals that of the focused one.
// Whatever SCtrlAsFader accepts shares family 2, so different fader kinds mix, while the kinds at
// the end are separated by their own number.
int Family(const SCtrl* c) {
    if (SCtrlAsButton(const_cast<SCtrl*>(c)))
        return 1;
    if (SCtrlAsFader(const_cast<SCtrl*>(c)))
        return 2;
    if (c->kind == SCTRL_SCROLLBAR)
        return 3;
    return 100 + c->kind;
}

// Converting an out-of-range double to int is undefined, hence the clamp; NaN and infinity give 0.
// The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
int Trunc(double v) {
    return std::isfinite(v) ? int(std::clamp(v, -2147483647.0, 2147483647.0)) : 0;
}

// Starts a drag. The state flag tells the control's own handler, s->captured tells RootMouse where
// to send what follows, and the window capture keeps moves coming when the pointer leaves the
// window.
void TakeCapture(SCtrl* c) {
    SCtrlSurface* s = c->surface;
    c->state |= SCF_DRAGGING;
    s->captured = c;
    s->capturedGroup = c->linkGroup;
    if (s->window)
        SetCapture(s->window);
}

// The end of a drag as the root sees the left button go up.
void ReleaseCaptured(SCtrlSurface* s, SCtrl* c) {
    // The drag is fully undone before anything outside is called, so a handler that looks at the
    // surface finds no captured control.
    c->state &= ~SCF_DRAGGING;
    s->captured = nullptr;
    s->capturedGroup = 0;
    // Capture is given back only if this window still holds it; otherwise the mouse would be taken
    // from whoever has it now.
    if (s->window && GetCapture() == s->window)
        ReleaseCapture();
    c->state |= SCF_RELEASED;
    SCtrlPropagate(c, SCV_FINAL);
    // Controls that are neither button nor fader, such as a scroll bar, report 0 on release.
    float value = 0;
    if (SCtrlButton* b = SCtrlAsButton(c))
        value = float(b->buttonState);
    else if (SCtrlFader* f = SCtrlAsFader(c))
        value = float(f->value);
    SCtrlCall(c, c->onRelease, value);
}

// Members of a link group are selected and deselected together, so one member stands for the whole
// group; a link group of 0 means the control is on its own.
void DeselectGroupOrSelf(SCtrlSurface* s, SCtrl* c) {
    if (c->linkGroup)
        SCtrlSelectWhere(s, c->linkGroup, 2, 0, -1, 0, -1);
    else
        SCtrlSelect(c, 0);
}

void ToggleInverted(SCtrlSurface* s, SCtrl* c) {
    SCtrlFader* f = SCtrlAsFader(c);
    // A fader with this flag keeps its inversion as it is. Controls that are not faders pass the
    // test and are toggled.
    if (f && (f->faderFlags & SCFF_NOINVERTTOGGLE))
        return;
    c->linkOptions ^= SCL_INVERTED;
    SCtrlTakeReference(s, 0, 0);
}

int ContainerMouse(SCtrl* c, int x, int y, UINT message, UINT keys, bool hit);

// ---- Buttons --------------------------------------------------------------------------------

int ButtonMouse(SCtrlButton* b, int x, int y, UINT message, UINT keys) {
    SCtrlSurface* s = b->surface;
    const bool hit = SCtrlHitTest(b, x, y) != 0;
    const bool dragging = (b->state & SCF_DRAGGING) != 0;
    if (!hit) {
        // During the slide-over walk the held button must refuse the move, or the walk would stop
        // here and not reach the button now under the pointer.
        if (!dragging || g_slideWalk)
            return 0;
        // Outside while held: the press is taken back.
        const int32_t old = b->buttonState;
        // A toggle pressed at 0 shows 1 while held and goes back to 0 here, since pressState keeps
        // the value from before the press. A momentary button simply falls to 0, and a fixed one
        // is not touched.
        if (!(b->mode & SCB_FIXED))
            b->buttonState = (b->mode & SCB_MOMENTARY) ? 0 : b->pressState;
        if (b->buttonState != old)
            SCtrlRedraw(b);
        return 1;
    }
    // Hover, repeat ticks and right clicks are handled before the disabled test further down, so a
    // disabled button still answers them.
    SCtrlSetHover(s, b);
    if (message == NSM_TICK_BUTTON) {
        SCtrlCall(b, b->onRepeat, float(b->buttonState));
        return 1;
    }
    if (message == SCM_RDOWN) {
        SCtrlCall(b, b->onRightClick, float(b->buttonState));
        return 1;
    }
    if (message == SCM_RDBL || (message == SCM_MOVE && !dragging))
        return 1;
    // While link groups are being assigned, a button without link options swallows the click
    // instead of switching.
    if (s->assignGroup && b->linkOptions == 0)
        return 1;
    if (b->style & SCS_DISABLED)
        return 1;
    // A double click counts as a press too; otherwise the second of two quick clicks would be
    // lost.
    const bool press = (message == SCM_LDOWN || message == SCM_LDBL) && !dragging;
    if (press && !(b->style & SCS_NOFOCUS))
        SCtrlFocus(s, b, keys);
    // Ctrl+click is for selecting. SCtrlFocus above has already dealt with it, so the button state
    // must not change, and this test has to follow the focus call.
    if (keys & MK_CONTROL)
        return 1;
    const int32_t old = b->buttonState;
    // A push button acts on release: the press just shows a pressed look, and the new state is set
    // and reported when the left button goes up over it. The other buttons, further down, switch
    // and report on the press.
    if (b->mode & SCB_PUSH) {
        // An onPress that returns 0 refuses the press before anything is stored or captured.
        if (message == SCM_LDOWN && !dragging && !SCtrlCall(b, b->onPress, 0))
            return 1;
        if ((b->buttonState == 0 && (b->mode & SCB_NOON)) || (b->buttonState != 0 && (b->mode & SCB_NOOFF)))
            return 1;
        if (press) {
            // The release decides from pressState, because buttonState may hold the pressed look
            // from here on.
            b->pressState = b->buttonState;
            if (!(b->mode & SCB_FIXED) && (b->buttonState == 0 || b->bitmaps[3])) {
                // PaintButton draws state n from bitmap n + 1, so state 2 shows bitmaps[3], the
                // pressed picture. Without that picture the button borrows the look of state 1,
                // and one that is already on keeps its look.
                b->buttonState = b->bitmaps[3] ? 2 : 1;
                SCtrlRedraw(b);
            }
            TakeCapture(b);
        } else if (message == SCM_LUP && dragging) {
            // Computed from the state before the press: 0 becomes 1 and any other state becomes 0,
            // whatever pressed look was showing.
            if (!(b->mode & SCB_FIXED))
                b->buttonState = (b->mode & SCB_MOMENTARY) ? 0 : !b->pressState;
            // Just the window capture is given up here, so the callback runs without it. The
            // surface's captured pointer and the dragging flag are cleared afterwards by
            // ReleaseCaptured, which RootMouse calls.
            if (s->window && GetCapture() == s->window)
                ReleaseCapture();
            // The callback may destroy the button, so b is read again only once the watch says it
            // still lives.
            SCtrlWatch watch(b);
            SCtrlNotify(b, SCV_CALLBACK | SCV_PROPAGATE);
            if (watch.Alive() && b->buttonState != old)
                SCtrlRedraw(b);
        }
        return 1;
    }
    if (press) {
        if ((b->buttonState == 0 && (b->mode & SCB_NOON)) || (b->buttonState != 0 && (b->mode & SCB_NOOFF)))
            return 1;
        // Kept for the case where the pointer leaves the held button and the press is taken back.
        b->pressState = b->buttonState;
        if (b->mode & SCB_MOMENTARY)
            b->buttonState = 1;
        else if (!(b->mode & SCB_FIXED))
            b->buttonState = b->buttonState ? 0 : 1;
        // Capture comes before the notification, so the callback already sees the button as held.
        TakeCapture(b);
        SCtrlWatch watch(b);
        SCtrlNotify(b, SCV_CALLBACK | SCV_PROPAGATE);
        if (!watch.Alive())
            return 1;
        SCtrlRedraw(b);
        if (b->mode & SCB_REPEAT)
            NSMState().repeatCode = NSM_TICK_BUTTON;
    } else if (message == SCM_LUP) {
        // The fall to 0 is not notified here. RootMouse calls ReleaseCaptured next, which
        // propagates the final state and hands 0 to onRelease.
        if ((b->mode & SCB_MOMENTARY) && !(b->mode & (SCB_NOON | SCB_NOOFF | SCB_FIXED))) {
            b->buttonState = 0;
            SCtrlRedraw(b);
        }
    }
    return 1;
}

// ---- Fader family ---------------------------------------------------------------------------

bool InBox(const SCtrlFader* f, int x, int y) {
    if (!(f->faderFlags & SCFF_VALUEBOX))
        return false;
    // box holds x offset, y offset, width and height, measured from the control's corner. With
    // left 100 and a box starting at 0 and 30 wide, x from 100 to 129 is inside. The box may lie
    // outside the control itself, which is why FaderMouse tests it separately.
    const int l = f->left + f->box[0], t = f->top + f->box[1];
    return x >= l && x < l + f->box[2] && y >= t && y < t + f->box[3];
}

// NaN needs its own test because std::clamp would hand it back unchanged.
double Clamp01(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// The notification comes last because a callback may do away with the fader. Callers do not touch
// f after this returns.
void Changed(SCtrlFader* f, uint32_t flags) {
    SCtrlRedraw(f);
    SCtrlNotify(f, flags);
}

// The two base codes differ just in their direction bits. Shift is tested first, so with both keys
// held the step is fine, not coarse.
uint32_t StepCode(bool down, UINT keys, const SCtrlSurface* s, bool coarseAllowed) {
    uint32_t code = down ? 0x213 : 0x113;
    if (keys & MK_SHIFT)
        code |= SCV_FINE;
    else if (coarseAllowed && (keys & MK_CONTROL))
        code |= SCV_COARSE;
    if (s->interaction & SCI_USERUNITS)
        code |= SCV_USERUNITS;
    return code;
}

// The value for a move of a vertical fader (or, with horizontal, a slider) under the drag rules.
void DragLinear(SCtrlFader* f, int x, int y, UINT keys, bool horizontal) {
    // The thumb's own length does not count as travel: a height of 120 with a thumb of 20 leaves
    // 100 pixels, so 25 pixels up add 0.25. The minimum of 1 prevents a division by zero when the
    // thumb fills the control.
    const int thumb = f->geometry[horizontal ? kHThumbLength : kVThumbLength];
    const int travel = std::max(1, (horizontal ? f->width : f->height) - thumb);
    // Both are references into geometry, so a new anchor set here lasts until the next move. A
    // fine value of -1 means the drag is running at full speed.
    int32_t& anchor = horizontal ? f->geometry[kHAnchorX] : f->geometry[kVAnchorY];
    int32_t& fine = horizontal ? f->geometry[kHFineX] : f->geometry[kVFineY];
    const int along = horizontal ? x : y;
    // Up (and right) raises the value.
    const double moved = horizontal ? double(along - anchor) : double(anchor - along);
    if (keys & MK_SHIFT) {
        // The first move with Shift still counts in full, as it covers the way since the anchor;
        // at a tenth the value would jump back. From then on the anchor follows the pointer and 10
        // pixels of a 100 pixel travel add 0.01.
        const double change = moved / travel * (fine == -1 ? 1.0 : 0.1);
        f->value = f->atPress = f->atPress + change;
        anchor = along;
        fine = along;
    } else {
        const int across = horizontal ? y : x;
        const int low = horizontal ? f->top : f->left, high = horizontal ? f->bottom - 1 : f->right - 1;
        // Distance of the pointer beside the control, across the direction of the drag. Up to 30
        // pixels away nothing changes; farther out the drag slows down.
        const int d = across < low ? low - across : across > high ? across - high : 0;
        if (d <= 30) {
            fine = -1;
            f->value = f->atPress + moved / travel;
        } else {
            if (fine == -1) {
                // The first move beside the fader: the value follows without a jump.
                f->atPress += moved / travel;
                anchor = along;
                fine = along;
            }
            // Measured anew because the anchor may just have moved. At 60 pixels beside the fader
            // the speed is 30 / 60, so 20 pixels along a travel of 100 add 0.1.
            const double again = horizontal ? double(along - anchor) : double(anchor - along);
            f->value = f->atPress + again / travel * 30.0 / d;
        }
    }
    if (horizontal) {
        // Vertical movement counts too: 20 pixels above the press point add 0.1, or 0.01 with
        // Shift. It is worked out from the press point on each move, so it is not stored in
        // atPress.
        if (f->faderFlags & SCFF_VERTICALTOO)
            f->value += (f->geometry[kHPressY] - y) * 0.005 / ((keys & MK_SHIFT) ? 10 : 1);
        // Past the end, the anchor moves to the middle of the thumb at that end. On the way back
        // the thumb starts to follow when the pointer reaches its middle, not after the whole
        // overshoot has been undone. With right 200 and a thumb of 20 the anchor becomes 190.
        if (f->value >= 1.0 && x >= f->right) {
            anchor = f->right - thumb / 2;
            f->atPress = 1.0;
        } else if (f->value <= 0.0 && x <= f->left) {
            anchor = f->left + thumb / 2;
            f->atPress = 0.0;
        }
    } else {
        if (f->value >= 1.0 && y <= f->top) {
            anchor = f->top + thumb / 2;
            f->atPress = 1.0;
        } else if (f->value <= 0.0 && y >= f->bottom) {
            anchor = f->bottom - thumb / 2;
            f->atPress = 0.0;
        }
    }
    if ((f->bitmaps[0] || f->backgroundMode) && f->surface)
        f->surface->controlsNeedRepaint = 1;
}

int FaderMove(SCtrlFader* f, int x, int y, UINT keys) {
    SCtrlSurface* s = f->surface;
    // FaderMouse stores previous before it passes the move on, so the comparison at the end tells
    // whether this one message changed the value.
    const double previous = f->previous;
    bool userChange = false;
    // A drag that began in the value box counts in user units, whatever the kind of fader.
    if (s->interaction & SCI_USERUNITS) {
        double step = f->userStep == 0 ? 0.1 : f->userStep;
        if (keys & MK_SHIFT)
            step *= 0.1;
        else if (keys & MK_CONTROL)
            step *= 10;
        // One step per full 10 pixels, cut towards zero: 25 pixels up give 2 and 9 pixels either
        // way give 0. With the standard step of 0.1 the two steps add 0.2 to the value at the
        // press.
        const int n = (f->anchorY - y) / 10;
        if (n != 0) {
            // The flag stops the release from stepping the value as well, and clearing the code
            // ends the repeat that the press in the box began.
            f->state |= SCF_CHANGEDINPRESS;
            NSMState().repeatCode = 0;
        }
        const double user = f->userAtPress + step * n;
        f->value = (f->toUser && f->fromUser) ? f->fromUser(f, s->owner, f->index, f->extra, user) : user;
        if (f->onUserChange) {
            // The user value can change while the clamped value does not, so it is tracked
            // separately and also leads to a notification.
            userChange = f->userValue != user;
            f->userValue = user;
        }
    } else if (f->kind == SCTRL_VFADER) {
        DragLinear(f, x, y, keys, false);
    } else if (f->kind == SCTRL_HSLIDER) {
        DragLinear(f, x, y, keys, true);
    } else if (f->faderFlags & SCFF_ANGLE) {
        NSMProgramState& st = NSMState();
        // Warping the cursor to the knob causes a mouse move of its own. That one move is dropped,
        // or the value would be set from a pointer position the user did not choose.
        if (st.mixerFlags & (NSM_FLAG_KNOB_WARP | NSM_FLAG_SKIP_KNOB)) {
            st.mixerFlags &= ~(NSM_FLAG_KNOB_WARP | NSM_FLAG_SKIP_KNOB);
            return 1;
        }
        const double m = SCtrlKnobValueFromPoint(x - (f->left + f->geometry[kKCentreX]),
                                                 y - (f->top + f->geometry[kKCentreY]), false);
        // Across the gap at the bottom the knob stays at its end.
        if (std::fabs(f->value - m) < 0.5)
            f->value = m;
    } else {
        // Right and up both raise the value: 20 pixels right and 20 up add 0.2. The anchor follows
        // every move, so a change of Shift or Ctrl during the drag affects just the movement after
        // it.
        double change = ((x - f->anchorX) - (y - f->anchorY)) * 0.005;
        if (keys & MK_SHIFT)
            change *= 0.1;
        else if (keys & MK_CONTROL)
            change *= 10;
        f->value += change;
        f->anchorX = x;
        f->anchorY = y;
    }
    // The branches above may overshoot, and a converter may return something unusable, so the
    // range is enforced here once for all of them.
    f->value = Clamp01(f->value);
    if (f->value != previous || userChange)
        Changed(f, userChange ? 0x80003 : 0x3);
    return 1;
}

int ValueBoxMouse(SCtrlFader* f, int x, int y, UINT message, UINT keys) {
    SCtrlSurface* s = f->surface;
    switch (message) {
    case SCM_LDOWN:
        // From here until a press on the fader itself, steps and drags count in user units.
        s->interaction |= SCI_USERUNITS;
        // Ctrl is hidden from the focus code, where it would change the selection; in the value
        // box it chooses a larger step.
        SCtrlFocus(s, f, keys & ~MK_CONTROL);
        NSMState().repeatCode = NSM_TICK_PAGE_DOWN;
        f->boxValue = f->value;
        f->state &= ~SCF_CHANGEDINPRESS;
        // The starting point for FaderMove in user units. Without both converters the plain value
        // serves as the user value.
        f->userAtPress =
            (f->toUser && f->fromUser) ? f->toUser(f, s->owner, f->index, f->extra, f->value) : f->value;
        f->anchorX = x;
        f->anchorY = y;
        TakeCapture(f);
        break;
    case SCM_LUP:
        // A short click steps down on release. If a repeat tick or a drag has already changed the
        // value during the press, the release must not add another step.
        if (f->state & SCF_CHANGEDINPRESS)
            return 1;
        f->value = std::max(f->value - f->step, 0.0);
        break;
    case SCM_LDBL:
        f->state &= ~SCF_CHANGEDINPRESS;
        // Puts back what the first click of the pair changed. From 0.5 with a step of 0.1, the
        // press stores 0.5, the release makes 0.4, and the double click returns to 0.5 before the
        // editor opens.
        if (f->faderFlags & SCFF_BOXRESTORE) {
            f->value = f->boxValue;
            SCtrlFormatValue(f);
            if (NSMServices().openEditor) {
                s->edited = f;
                NSMServices().openEditor(f);
            }
        } else {
            // The double click takes no capture, and RootMouse drops a release without one, so the
            // step down is made at once.
            f->boxValue = f->value;
            f->value = std::max(f->value - f->step, 0.0);
        }
        break;
    case SCM_RDOWN:
    case SCM_RDBL: {
        // The right button steps up at the press and then repeats; the left button steps down.
        if (message == SCM_RDOWN)
            s->interaction |= SCI_USERUNITS;
        uint32_t code = 0x21113;
        if (keys & MK_SHIFT)
            code = 0x21513;
        else if (keys & MK_CONTROL)
            code = 0x21913;
        SCtrlSetValue(f, -1, code);
        NSMState().repeatCode = NSM_TICK_PAGE_UP;
        return 1;
    }
    case SCM_RUP:
        break;
    default:
        return 1;
    }
    Changed(f, 0x13);
    return 1;
}

int FaderMouse(SCtrlFader* f, int x, int y, UINT message, UINT keys) {
    SCtrlSurface* s = f->surface;
    const bool hit = SCtrlHitTest(f, x, y) != 0;
    const bool dragging = (f->state & SCF_DRAGGING) != 0;
    const bool inBox = InBox(f, x, y);
    if (!hit && !dragging && !inBox)
        return 0;
    if (hit)
        SCtrlSetHover(s, f);
    if (message == SCM_MOVE && !dragging)
        return 1;
    if (f->style & SCS_DISABLED)
        return 1;
    // Must be stored before any branch changes the value, because FaderMove compares against it.
    f->previous = f->value;
    const bool click = (message == SCM_LDOWN || message == SCM_LDBL) && !dragging;
    // In assign mode a click joins the fader to the group, and a click on a member takes it out
    // again. The value is left alone.
    if (s->assignGroup && click && hit) {
        f->linkGroup = f->linkGroup == s->assignGroup ? 0 : s->assignGroup;
        if (keys & MK_SHIFT)
            f->linkOptions |= SCL_INVERTED;
        SCtrlRedraw(f);
        return 1;
    }
    if (message == NSM_TICK_PAGE_DOWN || message == NSM_TICK_PAGE_UP) {
        // Marks the press as used, so that releasing the button over the value box does not step
        // once more.
        f->state |= SCF_CHANGEDINPRESS;
        const uint32_t code = StepCode(message == NSM_TICK_PAGE_DOWN, keys, s, true);
        f->value = Clamp01(SCtrlStepValue(f, code));
        Changed(f, code & 0x13);
        return 1;
    }
    if (inBox && !dragging &&
        (message == SCM_LDOWN || message == SCM_LDBL || message == SCM_RDOWN || message == SCM_RDBL))
        return ValueBoxMouse(f, x, y, message, keys);
    // The release counts for the box only while the pointer is still over it; elsewhere it falls
    // through and is merely taken.
    if (inBox && (s->interaction & SCI_USERUNITS) && (message == SCM_LUP || message == SCM_RUP))
        return ValueBoxMouse(f, x, y, message, keys);
    if (click && hit) {
        // A press on the fader itself returns to pixel dragging, in case the last press was in the
        // value box.
        s->interaction &= ~SCI_USERUNITS;
        SCtrlFocus(s, f, keys);
        if (keys & MK_CONTROL)
            return 1;
        int page = 0;
        if (f->kind == SCTRL_VFADER) {
            // A click beside the thumb moves the value one step towards the pointer instead of
            // starting a drag. SCtrlThumbTop is also what the painter uses, so the areas match
            // what is seen.
            const int thumbTop = f->top + SCtrlThumbTop(f);
            if (y > thumbTop + f->geometry[kVThumbLength])
                page = -1;
            else if (y < thumbTop)
                page = 1;
        } else if (f->kind == SCTRL_KNOB) {
            // Corners of a knob work as step buttons: left ones down, right ones up. Horizontal
            // and vertical distance are added, so 5 across and 7 down, 12 in all, still counts.
            auto near = [&](int cx, int cy) { return std::abs(x - cx) + std::abs(y - cy) <= 12; };
            if (near(f->left, f->top) || near(f->left, f->bottom))
                page = -1;
            else if (near(f->right, f->top) || near(f->right, f->bottom))
                page = 1;
        }
        if (page) {
            const uint32_t code = (page < 0 ? 0x213 : 0x113) | ((keys & MK_SHIFT) ? SCV_FINE : 0);
            f->value = Clamp01(SCtrlStepValue(f, code));
            Changed(f, 0x13);
            NSMState().repeatCode = page < 0 ? NSM_TICK_PAGE_DOWN : NSM_TICK_PAGE_UP;
            return 1;
        }
        if (message == SCM_LDOWN) {
            // Starting values for DragLinear and FaderMove. The fine markers must be -1, or the
            // first move would be treated as part of a slowed drag.
            f->atPress = f->value;
            if (f->kind == SCTRL_VFADER) {
                f->geometry[kVAnchorY] = y;
                f->geometry[kVFineY] = -1;
            } else if (f->kind == SCTRL_HSLIDER) {
                f->geometry[kHAnchorX] = x;
                f->geometry[kHFineX] = -1;
                f->geometry[kHPressY] = y;
            } else {
                f->geometry[kKPressY] = y;
                f->anchorX = x;
                f->anchorY = y;
            }
            if (!(f->faderFlags & SCFF_DIRECTSET)) {
                if (f->kind == SCTRL_KNOB)
                    NSMState().mixerFlags |= NSM_FLAG_KNOB_WARP;
            } else if (f->kind == SCTRL_KNOB) {
                // With direct setting the knob jumps to the angle under the pointer. Otherwise the
                // pointer is moved to the knob's tip further down.
                f->value = Clamp01(SCtrlKnobValueFromPoint(x - (f->left + f->geometry[kKCentreX]),
                                                           y - (f->top + f->geometry[kKCentreY]), false));
                SCtrlRedraw(f);
            }
            TakeCapture(f);
            // The flag is read again after onPress, so a handler that clears it leaves the pointer
            // where it is. A result of 0 ends the handling without another look at f.
            if (!SCtrlCall(f, f->onPress, float(f->value)))
                return 1;
            if (f->kind == SCTRL_KNOB && (NSMState().mixerFlags & NSM_FLAG_KNOB_WARP))
                SCtrlWarpCursorToKnob(f);
            return 1;
        }
        // A double click resets to the default, a second one brings the value back.
        if (SCtrlOffDefault(f)) {
            // With a value of 0.8 and a default of 0.5, the first double click stores 0.8 and sets
            // 0.5; the next finds the fader at its default and brings back 0.8.
            f->beforeReset = f->value;
            f->value = f->defaultValue;
        } else {
            f->value = f->beforeReset;
        }
        if (f->kind == SCTRL_KNOB && !(f->faderFlags & SCFF_DIRECTSET))
            SCtrlWarpCursorToKnob(f);
        Changed(f, 0x13);
        return 1;
    }
    if (message == SCM_RDOWN && hit) {
        s->interaction &= ~SCI_USERUNITS;
        SCtrlFocus(s, f, keys);
        if (f->onRightClick) {
            // The right click is passed on to linked controls only if there is a handler and it
            // returned nonzero.
            if (!SCtrlCall(f, f->onRightClick, float(f->value)))
                return 1;
            if (!(f->style & SCS_NORIGHTLINK))
                SCtrlPropagate(f, 17);
        }
        return 1;
    }
    if (message == SCM_MOVE && dragging)
        return FaderMove(f, x, y, keys);
    return hit || dragging ? 1 : 0;
}

// ---- Scroll bar, drag bar, statics ------------------------------------------------------------

int ScrollMouse(SCtrlScrollBar* b, int x, int y, UINT message, UINT keys) {
    SCtrlSurface* s = b->surface;
    const bool hit = SCtrlHitTest(b, x, y) != 0;
    const bool dragging = (b->state & SCF_DRAGGING) != 0;
    if (!hit && !dragging)
        return 0;
    if (message == SCM_MOVE && !dragging) {
        SCtrlSetHover(s, b);
        return 1;
    }
    if (message == SCM_RDOWN && hit) {
        SCtrlCall(b, b->onRightClick, 0);
        return 1;
    }
    if ((message == SCM_LDOWN || message == SCM_LDBL) && !dragging && hit && !(b->style & SCS_DISABLED)) {
        if (!(b->style & SCS_NOFOCUS))
            SCtrlFocus(s, b, keys);
        if (keys & MK_CONTROL)
            return 1;
        // PaintScrollBar works out both thumb edges relative to the bar's left, so the hit area is
        // that of the last paint.
        if (x >= b->left + b->thumbStart && x < b->left + b->thumbEnd) {
            // The drag starts from the scroll position as a fraction: first strip 10 of 40 gives
            // 0.25. Without strips it is 0, which avoids dividing by zero.
            b->atPress = s->totalStrips ? double(s->firstStrip) / s->totalStrips : 0.0;
            b->anchorX = x;
            b->pageCode = 0;
            TakeCapture(b);
            return 1;
        }
        // Beside the thumb, 16 means a page to the left and 17 a page to the right. A thumb drag
        // reports 0 and uses position instead.
        b->pageCode = x < b->left + b->thumbStart ? 16 : 17;
        SCtrlRedraw(b);
        SCtrlNotify(b, SCV_CALLBACK | SCV_PROPAGATE);
        return 1;
    }
    if (message == SCM_MOVE && dragging) {
        b->pageCode = 0;
        b->position = Clamp01(b->atPress + double(x - b->anchorX) / std::max(1, b->width));
        SCtrlNotify(b, SCV_CALLBACK | SCV_PROPAGATE);
        return 1;
    }
    return 1;
}

int DragBarMouse(SCtrlDragBar* d, int x, int y, UINT message, UINT keys) {
    SCtrlSurface* s = d->surface;
    const bool hit = SCtrlHitTest(d, x, y) != 0;
    const bool dragging = (d->state & SCF_DRAGGING) != 0;
    if (!hit && !dragging)
        return 0;
    if (s->interaction & SCI_CLICKFOCUS) {
        if (message == SCM_LDOWN)
            SCtrlFocus(s, d, keys);
        return message == SCM_LDOWN ? 1 : 0;
    }
    if (message == SCM_LDOWN && !dragging) {
        // Screen coordinates are needed because the window moves with the drag; a point relative
        // to the window would shift along with it.
        GetCursorPos(&d->cursorAtPress);
        RECT r{};
        if (s->window)
            GetWindowRect(s->window, &r);
        d->windowAtPress = POINT{r.left, r.top};
        TakeCapture(d);
        SCtrlFocus(s, nullptr, keys);
        return 1;
    }
    if (message == SCM_MOVE && dragging && s->window) {
        POINT p{};
        GetCursorPos(&p);
        RECT r{};
        GetWindowRect(s->window, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Reckoned from the press and not from the last move, so a position that was refused
        // leaves no offset behind.
        RECT moved{d->windowAtPress.x + (p.x - d->cursorAtPress.x),
                   d->windowAtPress.y + (p.y - d->cursorAtPress.y), 0, 0};
        moved.right = moved.left + w;
        moved.bottom = moved.top + h;
        const auto allowed = NSMServices().placementAllowed;
        if (!allowed || allowed(s->window, moved))
            SetWindowPos(s->window, nullptr, moved.left, moved.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 1;
    }
    return hit ? 1 : 0;
}

int StaticMouse(SCtrl* c, int x, int y, UINT message, UINT keys) {
    if (!SCtrlHitTest(c, x, y))
        return 0;
    SCtrlSurface* s = c->surface;
    switch (message) {
    case SCM_LDOWN:
        if (s->interaction & SCI_CLICKFOCUS) {
            SCtrlFocus(s, c, keys);
            return 1;
        }
        // Without a handler the press counts as not taken, and if nothing else takes it RootMouse
        // clears the focus.
        if (!c->onPress)
            return 0;
        SCtrlCall(c, c->onPress, 0);
        return 1;
    case SCM_LDBL:
        if ((c->style & SCS_EDITABLE) && !(c->style & SCS_DISABLED) && NSMServices().openEditor) {
            s->edited = c;
            NSMServices().openEditor(c);
            return 1;
        }
        return 0;
    case SCM_RDOWN:
        if (!c->onRightClick)
            return 0;
        SCtrlCall(c, c->onRightClick, 0);
        return 1;
    default:
        // Hover is set but the message is not taken, so controls later in the list can still
        // receive it.
        SCtrlSetHover(s, c);
        return 0;
    }
}

int LeafMouse(SCtrl* c, int x, int y, UINT message, UINT keys) {
    if (!(c->state & SCF_VISIBLE) || !c->surface)
        return 0;
    if (SCtrlButton* b = SCtrlAsButton(c))
        return ButtonMouse(b, x, y, message, keys);
    if (SCtrlFader* f = SCtrlAsFader(c))
        return FaderMouse(f, x, y, message, keys);
    switch (c->kind) {
    case SCTRL_SCROLLBAR:
        return ScrollMouse(static_cast<SCtrlScrollBar*>(c), x, y, message, keys);
    case SCTRL_DRAGBAR:
        return DragBarMouse(static_cast<SCtrlDragBar*>(c), x, y, message, keys);
    case SCTRL_STATIC:
    case SCTRL_METER:
    case SCTRL_POINTS:
    case SCTRL_TEXT:
    case SCTRL_CUSTOM:
    case SCTRL_WINDOW:
        return StaticMouse(c, x, y, message, keys);
    default:
        return 0;
    }
}

int ContainerMouse(SCtrl* c, int x, int y, UINT message, UINT keys, bool hit) {
    // Children are not asked when the point is outside their container, even where a child reaches
    // beyond it.
    if (!hit)
        return 0;
    auto* k = static_cast<SCtrlContainer*>(c);
    // The first child in the list that takes the message wins. The loop returns right then, so n
    // is not read after a handler that may have changed the list.
    for (TListNode* n = ListFirst(k->children); n; n = ListNext(n))
        if (SCtrlMouse(reinterpret_cast<SCtrl*>(n), x, y, message, keys))
            return 1;
    // These two kinds also show the strips of the mixer's tracks, which are not in the child list
    // and come from a service that may be absent.
    if (c->kind == 103 || c->kind == 104) {
        const NSMEngineServices& services = NSMServices();
        TListHeader* tracks = services.mixerTracks ? services.mixerTracks() : nullptr;
        for (TListNode* n = tracks ? ListFirst(tracks) : nullptr; n; n = ListNext(n)) {
            SCtrl* strip = nullptr;
            int32_t counter = 0;
            NSMStripIterGet(n, &strip, &counter);
            if (strip && SCtrlMouse(strip, x, y, message, keys))
                return 1;
        }
    }
    return 0;
}

int RootMouse(SCtrlSurface* s, int x, int y, UINT message, UINT keys) {
    NSMProgramState& st = NSMState();
    // The root may hold the capture itself, just to follow hover; see SCtrlSetHover. That is not a
    // drag.
    const bool childCaptured = s->captured && s->captured != s;
    // A release without a captured control has nothing to end. This happens after a double click
    // on a fader, which takes no capture.
    if (message == SCM_LUP && !childCaptured)
        return 0;
    // Window pixels become skin coordinates: x 150 at zoom 1.5 gives 100. A zoom of zero or one
    // that is not finite counts as 1.
    if (s->zoomMode == 3) {
        x = Trunc(x / (s->zoomX != 0 && std::isfinite(s->zoomX) ? s->zoomX : 1.0));
        y = Trunc(y / (s->zoomY != 0 && std::isfinite(s->zoomY) ? s->zoomY : 1.0));
    }
    if (message != SCM_MOVE) {
        st.lastMouseX = x;
        st.lastMouseY = y;
    } else if (!childCaptured && s->hover) {
        // A move goes to the hovered control first, which saves the walk through the tree while
        // the pointer stays on it.
        if (SCtrlMouse(s->hover, x, y, message, keys))
            return 1;
        SCtrlSetHover(s, nullptr);
    }
    bool slideOver = false;
    if (childCaptured) {
        SCtrl* c = s->captured;
        if (message == SCM_RDOWN)
            return 0;
        // Without slide-over a held button sees no moves. That the pointer has left it shows at
        // the release, when ButtonMouse finds the point outside and takes the press back.
        if (message == SCM_MOVE && SCtrlAsButton(c)) {
            if (!(s->interaction & SCI_SLIDEOVER))
                return 1;
            slideOver = true;
        }
        // Armed, a move off the captured button is left for the slide-over check: the button would
        // take every move while held, and no press could ever slide.
        if (!(slideOver && !SCtrlHitTest(c, x, y)) && SCtrlMouse(c, x, y, message, keys))
            slideOver = false;
        // Callbacks run by the release may have changed the capture already, so the pointer is
        // compared before c is used again.
        if (message == SCM_LUP && s->captured == c)
            ReleaseCaptured(s, c);
        if (!slideOver)
            return 1;
    }
    // Any message except a move closes an open editor before it reaches a control, so the edit is
    // finished before a new press acts.
    if (s->edited && message != SCM_MOVE) {
        if (NSMServices().endEditor)
            NSMServices().endEditor(s, (st.mixerFlags & NSM_FLAG_EDIT_COMMIT) != 0);
        s->edited = nullptr;
    }
    g_slideWalk = slideOver && message == SCM_MOVE;
    const int taken = ContainerMouse(s, x, y, message, keys, true);
    g_slideWalk = false;
    // A click that nothing took falls on empty background and clears the focus and selection.
    if (!taken && message != SCM_MOVE)
        SCtrlFocus(s, nullptr, keys);
    if (slideOver && message == SCM_MOVE) {
        SCtrl* captured = s->captured;
        SCtrl* hover = s->hover;
        // The walk has just set hover to the control under the pointer. Only a button with the
        // same id is slid onto, so a row of equal buttons can be swept in one press.
        if (captured && hover && hover != captured && SCtrlAsButton(hover) && hover->id == captured->id) {
            SCtrlWatch next(hover);
            // The release is sent to a point inside the old button, so it counts as a proper
            // release; outside, the press would be taken back.
            SCtrlMouse(captured, captured->left + 1, captured->top + 1, SCM_LUP, keys);
            if (s->captured == captured)
                ReleaseCaptured(s, captured);
            // Callbacks of the first release may have destroyed the next button, so it is pressed
            // only if it still exists.
            if (next.Alive())
                SCtrlMouse(hover, x, y, SCM_LDOWN, keys);
        }
    }
    return taken;
}

} // namespace

bool SCtrlAltHeld() {
    return g_alt();
}

bool SCtrlShiftHeld() {
    return g_shift();
}

void SCtrlSetKeyProbe(bool (*altHeld)(), bool (*shiftHeld)()) {
    g_alt = altHeld ? altHeld : RealAlt;
    g_shift = shiftHeld ? shiftHeld : RealShift;
}

// Right and bottom edges are outside: left 10 and right 20 cover x 10 to 19, so neighbours that
// share an edge do not both match.
int SCtrlHitTest(const SCtrl* c, int x, int y) {
    return c && x >= c->left && x < c->right && y >= c->top && y < c->bottom ? 1 : 0;
}

int SCtrlMouse(SCtrl* c, int x, int y, UINT message, UINT keys) {
    if (!c || !(c->state & SCF_VISIBLE) || !c->surface)
        return 0;
    // Roots must be tested before containers because IsContainer accepts them too; as a plain
    // container a root would skip its zoom and capture handling.
    if (IsRoot(c))
        return RootMouse(static_cast<SCtrlSurface*>(c), x, y, message, keys);
    if (IsContainer(c))
        return ContainerMouse(c, x, y, message, keys, SCtrlHitTest(c, x, y) != 0);
    return LeafMouse(c, x, y, message, keys);
}

void SCtrlSetHover(SCtrlSurface* s, SCtrl* c) {
    if (!s || c == s->hover)
        return;
    SCtrl* old = s->hover;
    // The pointer is stored for controls without a hover light as well; just the highlight flag
    // and the mouse hold depend on that style.
    s->hover = c;
    if (old) {
        old->state &= ~SCF_HOVER;
        SCtrlRedraw(old);
    }
    if (c && (c->style & SCS_HOVERLIGHT)) {
        c->state |= SCF_HOVER;
        SCtrlRedraw(c);
        if (!s->captured) {
            // The root holds the mouse so that leaving the window is seen.
            s->captured = s;
            if (s->window)
                SetCapture(s->window);
        }
    } else if (s->captured == s && !(s->interaction & SCI_SLIDEOVER)) {
        // The root's own hold ends when the pointer is no longer on a lit control. A drag is not
        // disturbed, since captured is then the control and not the root.
        s->captured = nullptr;
        if (s->window && GetCapture() == s->window)
            ReleaseCapture();
    }
}

void SCtrlFocus(SCtrlSurface* s, SCtrl* c, UINT keys) {
    if (!s)
        return;
    const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
    SCtrl* focused = s->focused;
    // A click on the focused control changes nothing unless Ctrl is held: Ctrl alone deselects it,
    // and Shift+Ctrl flips its inversion.
    if (c && c == focused) {
        if (ctrl && !shift && (c->style & SCS_SELECTED)) {
            DeselectGroupOrSelf(s, c);
            s->focused = nullptr;
        } else if (shift && ctrl) {
            ToggleInverted(s, c);
            SCtrlRedraw(c);
        }
        return;
    }
    if (focused) {
        bool extend = false;
        if (c && ctrl && !shift) {
            if (c->style & SCS_SELECTED) {
                DeselectGroupOrSelf(s, c);
                // The focused control has been deselected along with its group, so it cannot keep
                // the focus. If it belongs elsewhere it stays focused.
                if (c->linkGroup && c->linkGroup == focused->linkGroup)
                    s->focused = nullptr;
                SCtrlRedraw(focused);
                return;
            }
            if (Family(c) == Family(focused)) {
                SCtrlRedraw(focused);
                extend = true;
            }
        } else if (c && shift && !ctrl && !SCtrlAltHeld() && SCtrlAsFader(c) && c->id == focused->id &&
                   !(s->interaction & SCI_NORANGE)) {
            // Shift+click selects a block between two faders with the same id. Smaller and larger
            // ends are sorted first, so from index 5 back to 2 gives 2 to 5 just as forwards.
            SCtrlSelectWhere(s, c->id, 3, std::min(c->index, focused->index),
                             std::max(c->index, focused->index), std::min(c->extra, focused->extra),
                             std::max(c->extra, focused->extra));
            SCtrlTakeReference(s, 0, 0);
            extend = true;
        }
        if (!extend) {
            if (focused->kind == SCTRL_WINDOW && s->window)
                SetFocus(s->window);
            // Clicking a member of a multiple selection keeps the selection, so its controls can
            // be moved together. Clicking anything else clears it first.
            if (c && (c->style & SCS_SELECTED))
                SCtrlRedraw(focused);
            else
                SCtrlSelectWhere(s, 0, 2, 0, -1, 0, -1);
        }
    }
    if (!c) {
        s->focused = nullptr;
        return;
    }
    if (!(c->style & SCS_SELECTED)) {
        if (c->linkGroup)
            SCtrlSelectWhere(s, c->linkGroup, 1, 0, -1, 0, -1);
        else
            SCtrlSelect(c, 1);
        // Adding a control with Ctrl changes the set that moves together, so the reference is
        // taken again.
        if (ctrl && !shift)
            SCtrlTakeReference(s, 0, 0);
    }
    if (shift && ctrl)
        ToggleInverted(s, c);
    s->focused = c;
    SCtrlRedraw(c);
}

// Value 0 gives 240 degrees, lower left; 0.5 gives 90, the top; 1 gives -60, lower right. That is
// a sweep of 300 degrees with a gap of 60 at the bottom. The sine is subtracted because y grows
// downwards.
POINT SCtrlKnobTip(const SCtrlFader* f, double value) {
    const double a = (4 - 5 * value) * M_PI / 3;
    const int r = f->geometry[kKOuter] - 1;
    const int cx = f->left + f->geometry[kKCentreX], cy = f->top + f->geometry[kKCentreY];
    return POINT{cx + Trunc(r * std::cos(a)), cy - Trunc(r * std::sin(a))};
}

void SCtrlWarpCursorToKnob(SCtrl* c) {
    if (!c || c->kind != SCTRL_KNOB || !c->surface || !c->surface->window)
        return;
    const POINT tip = SCtrlKnobTip(static_cast<SCtrlFader*>(c), static_cast<SCtrlFader*>(c)->value);
    POINT p{Trunc(tip.x * c->surface->zoomX), Trunc(tip.y * c->surface->zoomY)};
    ClientToScreen(c->surface->window, &p);
    SetCursorPos(p.x, p.y);
}
