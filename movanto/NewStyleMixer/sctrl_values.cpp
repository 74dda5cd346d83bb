/*
 * Changes the values of buttons, faders and scroll bars and carries each change to the callbacks,
 * the linked or selected controls and the repaint flags. SCtrlSetValue stores the value, calls
 * back and hands over to SCtrlPropagate, which sends it through SCtrlBroadcastValue to
 * SCtrlSetValue of the partners, this time without the flag to propagate. Linked faders move by
 * their distance from a stored reference, so that reference has to be taken whenever a control is
 * linked or selected. A callback can free its control, so the result of SCtrlCall is checked
 * before the control is used again.
 */
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"

#include <cmath>
#include <cstdio>

namespace {

// The same ranges as IsContainerKind in sctrl_record.cpp; the two have to change together.
bool IsContainer(const SCtrl* c) {
    return (c->kind >= SCTRL_GROUP && c->kind <= SCTRL_SECTION_LAST) || c->kind == SCTRL_ROOT_EMBEDDED ||
           c->kind == SCTRL_ROOT;
}

bool ShiftHeldNow();

void* OwnerOf(SCtrl* c) {
    return c->surface ? c->surface->owner : nullptr;
}

// Converts from the fader's 0 to 1 scale to user units; without a converter both scales are the
// same.
double ToUser(SCtrlFader* f, double v) {
    return f->toUser ? f->toUser(f, OwnerOf(f), f->index, f->extra, v) : v;
}

double FromUser(SCtrlFader* f, double v) {
    return f->fromUser ? f->fromUser(f, OwnerOf(f), f->index, f->extra, v) : v;
}

// Converts to the scale on which links compare faders, and LinkIn converts back; the last argument
// gives the direction. The reference of a fader is kept on this link scale.
double LinkOut(SCtrlFader* f, double v) {
    return f->linkTransform ? f->linkTransform(f, float(v), 0) : v;
}

double LinkIn(SCtrlFader* f, double v) {
    return f->linkTransform ? f->linkTransform(f, float(v), 1) : v;
}

// Visits every control of the tree, the strips of kinds 103 (matching index) and 104 included.
template <typename Visit> void Walk(SCtrl* c, int32_t index, bool allStrips, Visit&& visit) {
    if (!c)
        return;
    visit(c);
    if (!IsContainer(c))
        return;
    auto* k = static_cast<SCtrlContainer*>(c);
    for (TListNode* n = ListFirst(k->children); n;) {
        // Fetched before the child is visited, so the walk keeps its place if the visit unlinks
        // that child.
        TListNode* next = ListNext(n);
        Walk(reinterpret_cast<SCtrl*>(n), index, allStrips, visit);
        n = next;
    }
    // A section of kind 104 always shows its strips. One of kind 103 does so for index -1, meaning
    // all strips, or 0 to 0xFFFE, meaning the strips with that index; allStrips lifts this range
    // check.
    const bool strips = c->kind == 104 || (c->kind == 103 && (allStrips || (index >= -1 && index <= 0xFFFE)));
    if (!strips)
        return;
    const NSMEngineServices& services = NSMServices();
    TListHeader* tracks = services.mixerTracks ? services.mixerTracks() : nullptr;
    for (TListNode* n = tracks ? ListFirst(tracks) : nullptr; n; n = ListNext(n)) {
        SCtrl* strip = nullptr;
        int32_t counter = 0;
        NSMStripIterGet(n, &strip, &counter);
        if (strip && (c->kind == 104 || index < 0 || strip->index == index))
            Walk(strip, index, allStrips, visit);
    }
}

void MarkRepaintByStyle(SCtrl* c) {
    if (!c->surface)
        return;
    // A control that draws over its parent's image needs only the controls painted again, any
    // other one the background.
    if (c->style & SCS_PARENTIMAGE)
        c->surface->controlsNeedRepaint = 1;
    else
        c->surface->backgroundNeedsRepaint = 1;
}

} // namespace

// With the usual tolerance of 0.01, a value of 0.505 still counts as the default 0.5.
bool SCtrlOffDefault(const SCtrlFader* f) {
    return f && std::fabs(f->value - f->defaultValue) >= f->tolerance;
}

// Returns the value one step up or down without storing or limiting it; SCtrlSetValue does both.
// Steps in user units need both converters, otherwise the plain step applies, for which SCV_COARSE
// has no effect.
double SCtrlStepValue(SCtrl* c, uint32_t flags) {
    SCtrlFader* f = SCtrlAsFader(c);
    if (!f)
        return 0;
    if ((flags & SCV_USERUNITS) && f->toUser && f->fromUser) {
        // A user step of 0 stands for 0.1. Fine divides it by ten and coarse multiplies it, so
        // from 3.0 a coarse step up gives 4.0. Fine wins if both are set.
        double step = f->userStep == 0 ? 0.1 : f->userStep;
        if (flags & SCV_FINE)
            step *= 0.1;
        else if (flags & SCV_COARSE)
            step *= 10;
        // With SCV_USERVALUE the stored user value is stepped and written back, so repeated steps
        // do not add up the rounding of the conversions.
        const double user = (flags & SCV_USERVALUE) ? f->userValue : ToUser(f, f->value);
        const float next = float((flags & SCV_DOWN) ? user - step : user + step);
        if (flags & SCV_USERVALUE)
            f->userValue = next;
        return FromUser(f, next);
    }
    double step = f->step;
    if (flags & SCV_FINE)
        step *= 0.1;
    return (flags & SCV_DOWN) ? f->value - step : f->value + step;
}

void SCtrlSetValue(SCtrl* c, double value, uint32_t flags) {
    if (!c)
        return;
    if (SCtrlButton* b = SCtrlAsButton(c)) {
        const int32_t old = b->buttonState;
        // SCV_FINAL marks the release of a button: its state stays, the value is ignored and only
        // onRelease is called.
        if (!(flags & SCV_FINAL)) {
            if (std::isnan(value))
                value = b->buttonState;
            if (value >= -0.5) {
                // 0.3 gives 0 and 0.7 gives 1; from above 1.5 the number itself is the state,
                // where the added 0.01 keeps 1.9999 from being cut to 1.
                b->buttonState = value > 1.5 ? int32_t(value + 0.01) : value > 0.5 ? 1 : 0;
            } else if (((flags & SCV_CALLBACK) && b->onChange) || flags == 0) {
                // A value below -0.5 asks for a toggle. A momentary button always goes back to 0,
                // any other one changes between 0 and 1.
                b->buttonState = ((b->mode & SCB_MOMENTARY) || old != 0) ? 0 : 1;
            }
            if ((flags & SCV_CALLBACK) && b->onChange && !SCtrlCall(b, b->onChange, float(b->buttonState)))
                return;
        } else if (b->onRelease && !SCtrlCall(b, b->onRelease, float(b->buttonState))) {
            return;
        }
        if (flags & SCV_PROPAGATE)
            SCtrlPropagate(b, (flags & SCV_FINAL) ? 17 : 1);
        if (b->buttonState != old)
            MarkRepaintByStyle(b);
        SCtrlInvalidate(b);
        return;
    }
    if (SCtrlFader* f = SCtrlAsFader(c)) {
        if (flags & SCV_MARK)
            f->state |= SCF_MARKEDCHANGE;
        else
            f->state &= ~SCF_MARKEDCHANGE;
        // With a step flag the value passed in is ignored.
        double v = (flags & (SCV_UP | SCV_DOWN)) ? SCtrlStepValue(f, flags) : value;
        // A value below 0 or not a number falls back to the current value, and that to 0.
        if (!(v >= 0))
            v = f->value;
        if (!(v >= 0))
            v = 0;
        // Stepping up from 0.995 by 0.01 ends at 1.0, whereas a step down from 0.005 falls under
        // the rule above and keeps 0.005.
        f->value = std::min(v, 1.0);
        if ((flags & SCV_CALLBACK) && f->onChange) {
            // The callback for user units replaces onChange, but is reached only if onChange is
            // set too.
            if ((flags & SCV_USERVALUE) && f->onUserChange) {
                if (!SCtrlCall(f, f->onUserChange, float(f->userValue)))
                    return;
            } else if (!SCtrlCall(f, f->onChange, float(f->value))) {
                return;
            }
        }
        if (flags & SCV_PROPAGATE)
            SCtrlPropagate(f, (flags & SCV_MARK) + ((flags & SCV_FINAL) ? 0x11 : 1));
        // Comes after the partners have followed, so the release handler finds them at their new
        // values.
        if ((flags & SCV_FINAL) && f->onRelease && !SCtrlCall(f, f->onRelease, float(f->value)))
            return;
        if (f->surface)
            f->surface->controlsNeedRepaint = 1;
        if (flags & SCV_FORMAT)
            SCtrlFormatValue(f);
        SCtrlInvalidate(f);
        return;
    }
    if (SCtrlScrollBar* s = SCtrlAsScrollBar(c)) {
        // A scroll bar is not moved here: its owner gets a code for the step and decides on the
        // position. Without a direction nothing happens.
        int32_t code = 0;
        if (flags & SCV_DOWN)
            code = (flags & SCV_FINE) ? 18 : 16;
        else if (flags & SCV_UP)
            code = (flags & SCV_FINE) ? 19 : 17;
        else
            return;
        if ((flags & SCV_CALLBACK) && s->onChange)
            SCtrlCall(s, s->onChange, float(code));
    }
}

// Reports the present value without changing it, in the same order as SCtrlSetValue: callback,
// partners, release.
void SCtrlNotify(SCtrl* c, uint32_t flags) {
    if (!c)
        return;
    if ((flags & SCV_CALLBACK) && c->onChange) {
        float v = 0;
        bool call = true;
        if (SCtrlButton* b = SCtrlAsButton(c)) {
            v = float(b->buttonState);
        } else if (SCtrlFader* f = SCtrlAsFader(c)) {
            v = float(f->value);
            if ((flags & SCV_USERVALUE) && f->onUserChange) {
                if (!SCtrlCall(f, f->onUserChange, float(f->userValue)))
                    return;
                // The user callback has already reported the change, so onChange must not do it
                // again.
                call = false;
            }
        } else if (SCtrlScrollBar* s = SCtrlAsScrollBar(c)) {
            v = s->pageCode ? float(s->pageCode) : float(s->position);
        } else {
            call = false;
        }
        if (call && !SCtrlCall(c, c->onChange, v))
            return;
    }
    if (flags & SCV_PROPAGATE) {
        if (!SCtrlAltHeld())
            SCtrlPropagate(c, (flags & SCV_FINAL) ? 17 : 1);
        else if (SCtrlAsFader(c) && c->surface)
            SCtrlTakeReference(c->surface, 0, 0);
    }
    if (flags & SCV_FINAL)
        if (SCtrlFader* f = SCtrlAsFader(c))
            if (f->onRelease)
                SCtrlCall(f, f->onRelease, float(f->value));
}

// Sends the change to the other selected controls if this one is among several, otherwise to its
// link group. SCV_PROPAGATE is removed either way, or the partners would send the change back
// without end.
void SCtrlPropagate(SCtrl* c, uint32_t flags) {
    if (!c || !c->surface || (c->style & SCS_NOLINK))
        return;
    int32_t group = 0;
    if ((c->style & SCS_SELECTED) && c->surface->selectedCount > 1) {
        flags = (flags & ~SCV_PROPAGATE) | SCV_SELECTION;
    } else {
        if (c->linkGroup == 0)
            return;
        group = c->linkGroup;
        flags &= ~SCV_PROPAGATE;
    }
    double value = 0;
    if (SCtrlButton* b = SCtrlAsButton(c)) {
        if (ShiftHeldNow())
            return;
        value = (c->linkOptions & SCL_INVERTED) ? double(!b->buttonState) : double(b->buttonState);
    } else if (SCtrlFader* f = SCtrlAsFader(c)) {
        // The distance is measured from the reference and not from the last position, so rounding
        // does not build up during a drag. Reference 0.5 and value 0.6 give 0.1; a partner with
        // reference 0.3 goes to 0.4, or to 0.2 if it is inverted.
        const double d = LinkOut(f, f->value) - f->reference;
        value = (c->linkOptions & SCL_INVERTED) ? -d : d;
    } else {
        return;
    }
    SCtrlBroadcastValue(c->surface, -1, -1, -1, group, value, c, flags);
}

// Sets every button and fader that matches by selection, else by link group, else by the ids, and
// returns 1 if there was one. The source is skipped in the first two cases, as it already has its
// value.
int SCtrlBroadcastValue(SCtrl* tree, int32_t id, int32_t index, int32_t extra, int32_t group, double value,
                        SCtrl* source, uint32_t flags) {
    if (!tree)
        return 0;
    int any = 0;
    Walk(tree, index, false, [&](SCtrl* c) {
        if (!SCtrlAsButton(c) && !SCtrlAsFader(c))
            return;
        bool byLink = false;
        if (flags & SCV_SELECTION) {
            if (!(c->style & SCS_SELECTED) || c == source)
                return;
            byLink = true;
        } else if (group != 0) {
            if (c->linkGroup != group || c == source)
                return;
            byLink = true;
        } else {
            if (!((id == -1 || c->id == id) && (index < 0 || c->index == index) &&
                  (extra == -1 || c->extra == extra)))
                return;
        }
        double v = value;
        if (byLink) {
            c->state &= ~SCF_RELEASED;
            if (SCtrlAsButton(c)) {
                // Only real states are inverted; a value such as -1 passes unchanged, because
                // SCtrlSetValue takes it as a toggle.
                if ((c->linkOptions & SCL_INVERTED) && value > -0.1)
                    v = value > 0.5 ? 0 : 1;
            } else {
                SCtrlFader* f = SCtrlAsFader(c);
                v = LinkIn(f, (c->linkOptions & SCL_INVERTED) ? f->reference - value : f->reference + value);
            }
        }
        SCtrlSetValue(c, v, flags);
        any = 1;
    });
    return any;
}

void SCtrlSetValueByIds(SampleInfo* track, int32_t id, int32_t index, int32_t extra, double value,
                        uint32_t flags) {
    SCtrl* strip = GetTrackStrip(track);
    if (strip)
        SCtrlBroadcastValue(strip, id, index, extra, 0, value, nullptr, flags);
}

void SCtrlSetLinkGroup(SCtrl* c, int32_t group, uint32_t options) {
    if (!c)
        return;
    c->linkGroup = group;
    c->linkOptions = options;
    if (SCtrlFader* f = SCtrlAsFader(c))
        if (group != 0)
            f->reference = LinkOut(f, f->value);
}

// Returns the link group when it newly selects a linked control, and 0 otherwise. A linked fader
// then keeps the reference of its link, while an unlinked one takes a new reference here.
int32_t SCtrlSelect(SCtrl* c, int on) {
    if (!c)
        return 0;
    SCtrlSurface* s = c->surface;
    if (on && !(c->style & SCS_SELECTED)) {
        c->style |= SCS_SELECTED;
        if (s)
            ++s->selectedCount;
        SCtrlRedraw(c);
        if (c->onSelect)
            c->onSelect(c, 1);
        if (c->linkGroup)
            return c->linkGroup;
        if (SCtrlFader* f = SCtrlAsFader(c))
            f->reference = LinkOut(f, f->value);
    } else if (!on && (c->style & SCS_SELECTED)) {
        c->style &= ~SCS_SELECTED;
        if (s && s->selectedCount > 0)
            --s->selectedCount;
        // A window control may hold the keyboard focus, so it goes back to the window of the
        // surface.
        if (c->kind == SCTRL_WINDOW && s && s->window)
            SetFocus(s->window);
        SCtrlRedraw(c);
        if (c->onSelect)
            c->onSelect(c, 0);
    }
    return 0;
}

void SCtrlSelectWhere(SCtrl* tree, int32_t group, int mode, int32_t lowIndex, int32_t highIndex,
                      int32_t lowExtra, int32_t highExtra) {
    Walk(tree, -1, true, [&](SCtrl* c) {
        // Modes 1 and 2 select and deselect by link group, where group 0 means all. Mode 3
        // compares group with the id instead and only adds to the selection; an upper limit of -1
        // leaves that range open, so 2 to -1 takes index 2 and above.
        if (mode == 1 || mode == 2) {
            if (group == 0 || group == c->linkGroup)
                SCtrlSelect(c, mode == 1);
        } else if (mode == 3) {
            if (c->id == group && lowIndex <= c->index && (highIndex == -1 || c->index <= highIndex) &&
                lowExtra <= c->extra && (highExtra == -1 || c->extra <= highExtra))
                SCtrlSelect(c, 1);
        }
    });
}

void SCtrlTakeReference(SCtrl* tree, int32_t group, int all) {
    Walk(tree, -1, true, [&](SCtrl* c) {
        SCtrlFader* f = SCtrlAsFader(c);
        if (!f)
            return;
        // Group 0 stands for the selected faders here, not for those without a link.
        if (all || (group == 0 ? (c->style & SCS_SELECTED) != 0 : c->linkGroup == group))
            f->reference = LinkOut(f, f->value);
    });
}

void SCtrlFormatValue(SCtrl* c) {
    SCtrlFader* f = SCtrlAsFader(c);
    // Written so that a value that is not a number is refused too; the old text then stays.
    if (!f || !(f->value >= 0.0 && f->value <= 1.0))
        return;
    // The callback receives only the fader and has to write valueText itself; otherwise 0.5
    // becomes "0.50".
    if (f->onValueText)
        f->onValueText(f);
    else
        std::snprintf(f->valueText, sizeof f->valueText, "%4.2f", f->value);
}

namespace {

bool ShiftHeldNow() {
    return SCtrlShiftHeld();
}

} // namespace
