/*
 * Makes, fills in, finds and frees the control records of a mixer surface. A tree hangs off a root
 * that is its own surface; children sit in their container's list, linked through a node at the
 * start of each record, while the strips belong to the tracks and are reached through the engine's
 * track list. The kind number decides which concrete type a record is cast to, so it has to match
 * the type that was allocated. SCtrlCreate allocates, initialises and links in that order, and
 * SCtrlFree undoes it from the children upwards. Callbacks run through SCtrlCall or under an
 * SCtrlWatch, which learn from the shared chain of frames whether the control was freed meanwhile.
 */
#include "NewStyleMixer/sctrl.h"

#include "NewStyleMixer/nsm_state.h"
#include "model/Tracks.h"
#include "model/records/SampleInfo.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <new>

namespace {

// The calls in progress: a control freed inside its own callback is marked here, so that the
// caller reads nothing of it afterwards.
struct CallFrame {
    SCtrl* control;
    bool freed;
    CallFrame* outer;
};
// Head of the chain, innermost call first; each frame lives in its caller's stack or in an
// SCtrlWatch, so frames have to leave in the reverse order of their entry.
CallFrame* g_calls = nullptr; // GUI thread only, as the controls

// This test guards the casts to SCtrlContainer, so a kind added to these ranges must have a record
// with a child list.
bool IsContainerKind(int32_t kind) {
    return (kind >= SCTRL_GROUP && kind <= SCTRL_SECTION_LAST) || kind == SCTRL_ROOT_EMBEDDED ||
           kind == SCTRL_ROOT;
}

bool IsFaderKind(int32_t kind) {
    return kind >= SCTRL_VFADER && kind <= SCTRL_KNOB;
}

// The nothrow form turns a failed allocation into null, which SCtrlAlloc and SCtrlCreate pass on
// to their callers.
template <typename T> SCtrl* Make() {
    return new (std::nothrow) T();
}

// Mirrors the switch in SCtrlAlloc, so that a record is deleted as the type it was created with. A
// new kind with a record of its own needs a case in both. Changing a fader's kind is harmless
// here, since all fader kinds share SCtrlFader.
void Delete(SCtrl* c) {
    switch (c->kind) {
    case SCTRL_BUTTON:
        delete static_cast<SCtrlButton*>(c);
        break;
    case SCTRL_PLAIN:
    case SCTRL_VFADER:
    case SCTRL_HSLIDER:
    case SCTRL_KNOB:
        delete static_cast<SCtrlFader*>(c);
        break;
    case SCTRL_SCROLLBAR:
        delete static_cast<SCtrlScrollBar*>(c);
        break;
    case SCTRL_METER:
        delete static_cast<SCtrlMeter*>(c);
        break;
    case SCTRL_POINTS:
        delete static_cast<SCtrlPoints*>(c);
        break;
    case SCTRL_TEXT:
        delete static_cast<SCtrlTextElement*>(c);
        break;
    case SCTRL_CUSTOM:
        delete static_cast<SCtrlCustom*>(c);
        break;
    case SCTRL_WINDOW:
        delete static_cast<SCtrlWindow*>(c);
        break;
    case SCTRL_DRAGBAR:
        delete static_cast<SCtrlDragBar*>(c);
        break;
    case SCTRL_GROUP:
        delete static_cast<SCtrlContainer*>(c);
        break;
    case SCTRL_ROOT:
        delete static_cast<SCtrlSurface*>(c);
        break;
    default:
        delete c;
        break;
    }
}

void InitContainer(SCtrlContainer* k) {
    // The list is embedded in the same record, so a container must not be copied or moved
    // bytewise: children would still point into the old place.
    k->children = &k->list;
    ListInitLocked(k->children, &k->count, 0);
    k->words[0] = -2;
    k->words[1] = 0;
}

// The kind geometry and what follows it in the fader tail.
void FaderGeometryDefaults(SCtrlFader* f, int32_t kind) {
    // The kinds read the same array through different index names, so everything is zeroed before
    // the few non-zero defaults of one kind are set; nothing of the previous kind's layout may
    // remain.
    std::memset(f->geometry, 0, sizeof f->geometry);
    f->markerBitmap = nullptr;
    f->smallBitmap = nullptr;
    std::memset(f->bar, 0, sizeof f->bar);
    if (kind == SCTRL_VFADER) {
        f->geometry[kVThumbX] = 2;
        f->geometry[1] = 10;
        f->geometry[kVThumbLength] = 39;
        f->geometry[kVFineY] = -1;
    } else if (kind == SCTRL_HSLIDER) {
        f->geometry[kHThumbLength] = 3;
        f->geometry[kHThumbY] = 1;
        f->geometry[kHFineX] = -1;
    } else if (kind == SCTRL_KNOB) {
        f->geometry[kKCentreX] = 15;
        f->geometry[kKCentreY] = 16;
        f->geometry[kKOuter] = 8;
        f->geometry[kKInner] = 0;
    }
}

void FaderDefaults(SCtrlFader* f, int32_t kind) {
    // A horizontal slider starts in the middle, a vertical fader at the top of the 0 to 1 range
    // and a knob at 0. The default, the reference and the remembered values follow it, so a new
    // fader counts as being at its default.
    f->value = kind == SCTRL_HSLIDER ? 0.5 : kind == SCTRL_VFADER ? 1.0 : 0.0;
    f->defaultValue = f->value;
    f->tolerance = 0.01;
    f->reference = f->value;
    f->beforeReset = f->value;
    f->atPress = f->value;
    f->boxValue = f->value;
    f->step = 0.01;
    f->previous = f->value;
    f->spare[0] = f->spare[1] = (kind == SCTRL_VFADER) ? 0 : 4;
    // SCtrlChangeFaderKind reads the kind's own flags back from here after it has run SCtrlInit.
    f->faderFlags = kind == SCTRL_KNOB ? SCFF_ANGLE : 0;
    f->valueText[0] = 0;
    f->box[0] = 0;
    f->box[1] = 0;
    f->box[2] = 30;
    f->box[3] = 14;
    f->textColours[0] = f->textColours[1] = -1;
    f->boxBackground = nullptr;
    f->userStep = 0;
    f->userAtPress = f->userValue = 0;
    f->anchorX = f->anchorY = 0;
    f->marker = -1.0;
    f->toUser = f->fromUser = nullptr;
    f->onValueText = nullptr;
    f->linkTransform = nullptr;
    f->onUserChange = nullptr;
    FaderGeometryDefaults(f, kind);
}

void ReportMissing(const char* name) {
    NSMProgramState& s = NSMState();
    if (!(s.mixerFlags & NSM_FLAG_REPORT_MISSING))
        return;
    // Cleared before the box opens, because a message box dispatches messages and another lookup
    // could fail meanwhile. Of several missing bitmaps only the first is reported until the flag
    // is set again.
    s.mixerFlags &= ~NSM_FLAG_REPORT_MISSING;
    char text[100];
    std::snprintf(text, sizeof text, "Could not open %s!", name);
    SCtrlErrorBox(text);
}

NSMBitmap* FindForControl(SCtrl* c, const char* name) {
    // A control without a surface has no cache to look in, and a surface with SCW_NOBITMAPS does
    // without bitmaps, so neither case is reported as missing.
    if (!c || !name || !c->surface || (c->surface->windowFlags & SCW_NOBITMAPS))
        return nullptr;
    NSMBitmap* b = NSMFindBitmap(&c->surface->cache, name, 0);
    if (!b)
        ReportMissing(name);
    return b;
}

void FreeStripsOf(SCtrl* container);
void ReleaseStrip(void* strip);

} // namespace

// The mixer's data of a strip record goes with it (nsm_strip.cpp).
void NSMForgetTrackStrip(SCtrl* strip);

namespace {

void FreeChildren(SCtrlContainer* k) {
    // Starts again from the head each time, as freeing a child changes the list under the loop.
    while (TListNode* n = ListFirst(k->children)) {
        // A child still at the head afterwards was not unlinked by SCtrlFree. Without the removal
        // below, the loop would meet the same node for ever.
        SCtrlFree(reinterpret_cast<SCtrl*>(n));
        // Sections that stay in place (102, 1000) and records without a surface are only unlinked.
        if (ListFirst(k->children) == n)
            ListRemove(n, &k->count, 0);
    }
}

void MarkFreed(SCtrl* c) {
    // Goes through the whole chain, because one control can be in several nested calls, and each
    // of those callers has to learn of it.
    for (CallFrame* f = g_calls; f; f = f->outer)
        if (f->control == c)
            f->freed = true;
}

// A strip record (and what it holds) freed with its track: controls of a surface go through
// SCtrlFree, records made without one are unlinked and deleted here.
void ReleaseDetached(SCtrl* c) {
    if (c->surface) {
        SCtrlFree(c);
        return;
    }
    if (auto* k = SCtrlAsContainer(c))
        while (TListNode* n = ListFirst(k->children)) {
            auto* child = reinterpret_cast<SCtrl*>(n);
            if (child->surface)
                SCtrlFree(child);
            // A child that SCtrlFree has unlinked is no longer at the head, and then its memory
            // must not be read again. One without a surface was not passed to SCtrlFree, so it is
            // unlinked here before the recursion deletes it.
            if (ListFirst(k->children) == n) {
                ListRemove(n, &k->count, 0);
                if (!child->surface)
                    ReleaseDetached(child);
            }
        }
    // Marked while the address still identifies the record, so that watchers of this control stop
    // using it.
    MarkFreed(c);
    Delete(c);
}

void ReleaseStrip(void* strip) {
    if (!strip)
        return;
    // Runs first, while the strip record still exists. Taking void* lets this function serve as
    // the release hook of the track model as well.
    NSMForgetTrackStrip(static_cast<SCtrl*>(strip));
    ReleaseDetached(static_cast<SCtrl*>(strip));
}

void FreeStripsOf(SCtrl* container) {
    (void)container;
    // Strips are not in the container's child list but hang on the mixer records of the tracks, so
    // FreeChildren does not reach them. Without a track list there is nothing to free.
    const NSMEngineServices& services = NSMServices();
    TListHeader* tracks = services.mixerTracks ? services.mixerTracks() : nullptr;
    if (!tracks)
        return;
    for (TListNode* n = ListFirst(tracks); n; n = ListNext(n)) {
        auto* track = reinterpret_cast<SampleInfo*>(n);
        // Reads the mixer record directly, since GetTrackStrip would create a strip for a track
        // that has none.
        TrackMixerChannel* slot = GetTrackMixerRecord(track);
        if (slot && slot->tmc_Strip) {
            ReleaseStrip(slot->tmc_Strip);
            // Cleared so that the pointer is not released a second time with the track, and
            // GetTrackStrip builds a new strip when next asked.
            slot->tmc_Strip = nullptr;
        }
    }
}

} // namespace

// Returns false only if the control was freed during the callback; the caller must then leave at
// once without touching it. With no control or no callback nothing can have been freed, and the
// answer is true.
bool SCtrlCall(SCtrl* c, SCtrlCallback callback, float value) {
    if (!c || !callback)
        return true;
    void* owner = c->surface ? c->surface->owner : nullptr;
    CallFrame frame{c, false, g_calls};
    g_calls = &frame;
    callback(c, owner, c->index, c->extra, value);
    g_calls = frame.outer;
    // Only the frame is read here, as c may no longer exist.
    return !frame.freed;
}

// Does over a scope what SCtrlCall does for one callback. The frame is built in a raw buffer,
// which keeps CallFrame private to this code; the assertion stops the build if the buffer becomes
// too small.
SCtrlWatch::SCtrlWatch(SCtrl* control) {
    static_assert(sizeof(m_frame) >= sizeof(CallFrame), "a watch holds a call frame");
    auto* frame = new (m_frame) CallFrame{control, false, g_calls};
    g_calls = frame;
}

SCtrlWatch::~SCtrlWatch() {
    auto* frame = reinterpret_cast<CallFrame*>(m_frame);
    // Watches end in the reverse order of their start.
    g_calls = frame->outer;
}

// Reads the frame and not the control, so it can be asked after the control is gone.
bool SCtrlWatch::Alive() const {
    return !reinterpret_cast<const CallFrame*>(m_frame)->freed;
}

// Returns a record with only its kind set and, for a group or a root, an empty child list;
// SCtrlInit has to supply the rest. Unknown kinds, the section kinds and SCTRL_ROOT_EMBEDDED give
// null, just like a failed allocation.
SCtrl* SCtrlAlloc(int32_t kind) {
    SCtrl* c = nullptr;
    switch (kind) {
    case SCTRL_STATIC:
        c = Make<SCtrl>();
        break;
    case SCTRL_BUTTON:
        c = Make<SCtrlButton>();
        break;
    case SCTRL_PLAIN:
    case SCTRL_VFADER:
    case SCTRL_HSLIDER:
    case SCTRL_KNOB:
        c = Make<SCtrlFader>();
        break;
    case SCTRL_SCROLLBAR:
        c = Make<SCtrlScrollBar>();
        break;
    case SCTRL_METER:
        c = Make<SCtrlMeter>();
        break;
    case SCTRL_POINTS:
        c = Make<SCtrlPoints>();
        break;
    case SCTRL_TEXT:
        c = Make<SCtrlTextElement>();
        break;
    case SCTRL_CUSTOM:
        c = Make<SCtrlCustom>();
        break;
    case SCTRL_WINDOW:
        c = Make<SCtrlWindow>();
        break;
    case SCTRL_DRAGBAR:
        c = Make<SCtrlDragBar>();
        break;
    case SCTRL_GROUP:
        c = Make<SCtrlContainer>();
        break;
    case SCTRL_ROOT:
        c = Make<SCtrlSurface>();
        break;
    default:
        return nullptr;
    }
    if (!c)
        return nullptr;
    c->kind = kind;
    if (kind == SCTRL_GROUP || kind == SCTRL_ROOT)
        InitContainer(static_cast<SCtrlContainer*>(c));
    return c;
}

// Resets a record to the defaults of its kind without allocating. The list node and a container's
// child list are left alone, but parent and surface are cleared, so a caller must set them again
// for a control that belongs to a tree. The record must already be of the type that the kind is
// cast to.
void SCtrlInit(SCtrl* c, int32_t kind, int x, int y, int width, int height) {
    if (!c)
        return;
    c->kind = kind;
    c->left = x;
    c->top = y;
    c->width = width;
    c->height = height;
    // The right and bottom edges are exclusive: x 10 with width 20 gives right 30.
    c->right = x + width;
    c->bottom = y + height;
    c->parent = nullptr;
    c->relX = c->relY = 0;
    c->surface = nullptr;
    c->style = 0;
    c->state = SCF_WANTED | SCF_VISIBLE;
    c->text[0] = 0;
    // Going through "%s" stores the text %.2f itself as the format instead of having it
    // interpreted.
    std::snprintf(c->valueFormat, sizeof c->valueFormat, "%s", "%.2f");
    for (int32_t& v : c->colours)
        v = -1;
    std::memset(c->textOffset, 0, sizeof c->textOffset);
    c->reserved0 = -1;
    c->parentImage = 0;
    c->backgroundMode = 0;
    for (NSMBitmap*& b : c->bitmaps)
        b = nullptr;
    std::memset(c->parts, 0, sizeof c->parts);
    for (int32_t& v : c->colours2)
        v = -1;
    c->buttonState = 0;
    c->id = 0;
    // Just above the highest index, 0xFFFE, for which FindIn looks into the strips.
    c->index = 0xFFFF;
    c->extra = 0;
    c->linkGroup = 0;
    c->linkOptions = 0;
    c->visualGroup = 0;
    c->onChange = c->onPress = c->onRelease = c->onRightClick = c->reserved1 = c->onRepeat = nullptr;
    c->onEdit = nullptr;
    c->onSelect = nullptr;
    switch (kind) {
    case SCTRL_BUTTON: {
        auto* b = static_cast<SCtrlButton*>(c);
        b->pressState = 0;
        b->mode = SCB_PUSH;
        c->style |= SCS_REPAINTBKG;
        break;
    }
    case SCTRL_VFADER:
    case SCTRL_HSLIDER:
    case SCTRL_KNOB:
        FaderDefaults(static_cast<SCtrlFader*>(c), kind);
        c->style |= SCS_SMALLFONT;
        break;
    case SCTRL_SCROLLBAR: {
        auto* s = static_cast<SCtrlScrollBar*>(c);
        s->thumbStart = s->thumbEnd = s->anchorX = s->frameFlags = 0;
        s->thumbColour = 0x00AAAAAA;
        s->smallThumbColour = 0x00646464;
        s->pageCode = 0;
        s->position = s->atPress = 0;
        s->margins[0] = s->margins[1] = 4;
        break;
    }
    case SCTRL_METER: {
        auto* m = static_cast<SCtrlMeter*>(c);
        m->level = m->peak = 0;
        // Differs from the starting level and peak of 0, so nothing counts as already drawn.
        m->drawnLevel = m->drawnPeak = -1;
        m->meterFlags = 0;
        break;
    }
    case SCTRL_POINTS: {
        auto* p = static_cast<SCtrlPoints*>(c);
        p->centre[0] = p->centre[1] = 0.5;
        p->unused[0] = p->unused[1] = -1.0;
        for (auto& pt : p->points)
            pt[0] = pt[1] = -1.0;
        std::memset(p->area, 0, sizeof p->area);
        p->pointColours[0] = 0x003232FF;
        p->pointColours[1] = 0x00FF0000;
        break;
    }
    case SCTRL_TEXT:
        static_cast<SCtrlTextElement*>(c)->colour = 0x0064FFFF;
        break;
    case SCTRL_ROOT:
    case SCTRL_ROOT_EMBEDDED: {
        auto* s = static_cast<SCtrlSurface*>(c);
        s->words[0] = -2;
        s->words[1] = 0;
        // A root is its own surface. SCtrlFree and SCtrlFind ignore records whose surface is null,
        // and the children inherit this pointer in SCtrlCreate.
        c->surface = s;
        s->window = nullptr;
        s->dc = s->memoryDC = nullptr;
        s->drawBitmaps = s->drawLines = 1;
        s->controlsNeedRepaint = s->backgroundNeedsRepaint = 0;
        s->backgroundMode = 0;
        s->zoomMode = 3;
        s->zoomX = s->zoomY = s->zoom3 = 1.0;
        s->directDrawing = 0;
        s->interaction = 0;
        s->windowFlags = 0;
        s->assignGroup = 0;
        s->selectedCount = 0;
        s->currentPen = s->currentFont = s->originalPen = s->originalFont = nullptr;
        s->defaultTextColour = 0;
        s->inactiveTextColour = 0x00969696;
        const int32_t slots[6] = {0, 1, 2, 3, 12, 14};
        std::memcpy(s->fontSlots, slots, sizeof slots);
        s->captured = s->focused = s->hover = s->edited = nullptr;
        s->capturedGroup = 0;
        s->editor = nullptr;
        // With a null instance this is a shared system cursor, which must not be destroyed with
        // the surface.
        s->crossCursor = LoadCursor(nullptr, IDC_CROSS);
        s->visibleStrips = s->firstStrip = s->totalStrips = 0;
        break;
    }
    default:
        break;
    }
}

// Takes x and y relative to the parent and stores both forms: with a parent at left 100, x 20
// gives left 120 and relX 20. If the parent is not a container, the control takes over its surface
// but enters no list. Returns null if the record could not be made.
SCtrl* SCtrlCreate(SCtrl* parent, int32_t kind, int x, int y, int width, int height) {
    SCtrl* c = SCtrlAlloc(kind);
    if (!c)
        return nullptr;
    const int px = parent ? parent->left : 0, py = parent ? parent->top : 0;
    SCtrlInit(c, kind, x + px, y + py, width, height);
    if (kind == SCTRL_GROUP)
        InitContainer(static_cast<SCtrlContainer*>(c));
    c->parent = parent;
    // Without a parent, a root keeps the pointer to itself that SCtrlInit has just set; any other
    // kind stays without a surface.
    c->surface = parent ? parent->surface : c->surface;
    c->relX = x;
    c->relY = y;
    if (c->surface) {
        if (kind == SCTRL_BUTTON && (c->surface->windowFlags & SCW_BUTTONSREPAINT))
            c->style |= SCS_REPAINTBKG;
        if (IsFaderKind(kind) && (c->surface->windowFlags & SCW_FADERMODE4))
            c->backgroundMode = 4;
    }
    if (SCtrlContainer* k = SCtrlAsContainer(parent))
        ListAddTail(k->children, &c->node, &k->count, 0);
    return c;
}

// Turns one fader kind into another in place, so pointers to the control and its links in the list
// stay valid. The bytes before the geometry are saved, the record is initialised as the new kind,
// and the saved bytes are copied back over it. Fields that must survive a change of kind therefore
// have to be declared before geometry.
void SCtrlChangeFaderKind(SCtrl* c, int32_t kind) {
    if (!c || !IsFaderKind(c->kind) || !IsFaderKind(kind) || c->kind == kind)
        return;
    auto* f = static_cast<SCtrlFader*>(c);
    // Everything before the kind geometry stays; the geometry takes the new kind's defaults.
    const size_t kept = size_t(reinterpret_cast<const unsigned char*>(f->geometry) -
                               reinterpret_cast<const unsigned char*>(static_cast<SCtrl*>(f)));
    unsigned char saved[sizeof(SCtrlFader)];
    std::memcpy(saved, static_cast<void*>(static_cast<SCtrl*>(f)), kept);
    const uint32_t oldFlags = f->faderFlags;
    // The zero position does no harm, as the real one is among the bytes restored below.
    SCtrlInit(f, kind, 0, 0, 0, 0);
    const uint32_t newDefaults = f->faderFlags;
    std::memcpy(static_cast<void*>(static_cast<SCtrl*>(f)), saved, kept);
    // The restored bytes brought the old kind back with them.
    f->kind = kind;
    // The two flags that depend on the kind come from the new one and all others from the old: a
    // vertical fader with a value box that becomes a knob keeps SCFF_VALUEBOX and gains
    // SCFF_ANGLE.
    f->faderFlags =
        (oldFlags & ~(SCFF_ANGLE | SCFF_VERTICALTOO)) | (newDefaults & (SCFF_ANGLE | SCFF_VERTICALTOO));
    f->state |= SCF_KINDCHANGED;
}

// First takes the control out of everything on the surface that points to it, then frees what it
// holds, unlinks it and deletes it. Records without a surface are ignored; ReleaseDetached handles
// those of a strip.
void SCtrlFree(SCtrl* c) {
    if (!c || !c->surface)
        return;
    SCtrlSurface* s = c->surface;
    // The editor is closed while the control is still whole, and the pointer is cleared even if
    // the engine offers no such service.
    if (s->edited == c) {
        if (NSMServices().endEditor)
            NSMServices().endEditor(s, false);
        s->edited = nullptr;
    }
    if (s->captured == c)
        s->captured = nullptr;
    if (s->focused == c)
        s->focused = nullptr;
    if (s->hover == c)
        s->hover = nullptr;
    // Done for sections that stay in memory too: their content goes, so callers further up must
    // stop as well.
    MarkFreed(c);
    if (IsContainerKind(c->kind)) {
        auto* k = static_cast<SCtrlContainer*>(c);
        FreeChildren(k);
        if (c->kind == 103 || c->kind == 104)
            FreeStripsOf(c);
        SCtrlContainer* parent = SCtrlAsContainer(c->parent);
        switch (c->kind) {
        case SCTRL_ROOT:
            // The children went first, because freeing them gives bitmaps back to this very cache.
            NSMFreeBitmapCache(&static_cast<SCtrlSurface*>(c)->cache);
            Delete(c);
            break;
        case SCTRL_GROUP:
            if (parent)
                ListRemove(&c->node, &parent->count, 0);
            Delete(c);
            break;
        // These sections are unlinked but not deleted, as SCtrlAlloc does not create their kinds.
        case 101:
        case 103:
        case 104:
        case 105:
            if (parent)
                ListRemove(&c->node, &parent->count, 0);
            break;
        default:
            break; // 102 and 1000 stay where they are
        }
        return;
    }
    if (SCtrlFader* f = SCtrlAsFader(c)) {
        // This bitmap is held by the one fader, so it goes back to the surface's cache here.
        if (f->boxBackground)
            NSMFreeBitmap(&s->cache, f->boxBackground);
        f->boxBackground = nullptr;
    }
    if (c->kind == SCTRL_WINDOW) {
        auto* w = static_cast<SCtrlWindow*>(c);
        // The record deletes the window only in these two ownership modes; otherwise it just drops
        // the pointer.
        if (w->ownership == 1 || w->ownership == 4)
            delete w->window;
        w->window = nullptr;
    }
    if (c->bitmaps[9])
        NSMFreeBitmap(&s->cache, c->bitmaps[9]);
    c->bitmaps[9] = nullptr;
    // Keeps the count in step with the style bit, since SCtrlPropagate takes its selection path
    // only when the count is above 1.
    if ((c->style & SCS_SELECTED) && s->selectedCount > 0)
        --s->selectedCount;
    if (SCtrlContainer* parent = SCtrlAsContainer(c->parent))
        ListRemove(&c->node, &parent->count, 0);
    Delete(c);
}

namespace {

// A negative index and an extra of -1 match anything. An id of -1 does so only without exactId;
// containers are compared exactly, otherwise a search for any id would stop at the tree's own
// root.
bool Matches(const SCtrl* c, int32_t id, int32_t index, int32_t extra, bool exactId) {
    if (exactId ? c->id != id : (id != -1 && c->id != id))
        return false;
    if (index >= 0 && c->index != index)
        return false;
    return extra == -1 || c->extra == extra;
}

// Searches depth first, a container before its children, and returns the first hit, so among
// duplicates the earlier one in the tree wins.
SCtrl* FindIn(SCtrl* c, int32_t id, int32_t index, int32_t extra) {
    if (IsContainerKind(c->kind)) {
        if (Matches(c, id, index, extra, true))
            return c;
        auto* k = static_cast<SCtrlContainer*>(c);
        for (TListNode* n = ListFirst(k->children); n; n = ListNext(n))
            if (SCtrl* hit = FindIn(reinterpret_cast<SCtrl*>(n), id, index, extra))
                return hit;
        if (c->kind == 103 && index >= -1 && index <= 0xFFFE) {
            SCtrl* strip = nullptr;
            int32_t counter = 0;
            const NSMEngineServices& services = NSMServices();
            TListHeader* tracks = services.mixerTracks ? services.mixerTracks() : nullptr;
            for (TListNode* n = tracks ? ListFirst(tracks) : nullptr; n; n = ListNext(n)) {
                // This goes through GetTrackStrip, which creates a missing strip, so even a search
                // can allocate.
                NSMStripIterGet(n, &strip, &counter);
                // With index 3, only strips whose own index is 3 are entered, and the controls
                // inside must carry index 3 too.
                if (strip && (index < 0 || strip->index == index))
                    if (SCtrl* hit = FindIn(strip, id, index, extra))
                        return hit;
            }
        }
        return nullptr;
    }
    if (c->kind == SCTRL_PLAIN)
        return nullptr;
    return Matches(c, id, index, extra, false) ? c : nullptr;
}

} // namespace

// Empties a container but keeps the container itself; other kinds are left as they are.
void SCtrlFreeChildren(SCtrl* c) {
    if (SCtrlContainer* k = SCtrlAsContainer(c))
        FreeChildren(k);
}

SCtrl* SCtrlFind(SCtrl* tree, int32_t id, int32_t index, int32_t extra) {
    // A surface that is closing gives no hits, so nobody gets hold of controls about to be freed.
    if (!tree || !tree->surface || (tree->surface->windowFlags & SCW_CLOSING))
        return nullptr;
    return FindIn(tree, id, index, extra);
}

namespace {

// Lists the tree in the order in which FindIn visits it, but with the strips of every track,
// whatever their index.
void Collect(SCtrl* c, std::vector<SCtrl*>* out) {
    if (IsContainerKind(c->kind)) {
        out->push_back(c);
        auto* k = static_cast<SCtrlContainer*>(c);
        for (TListNode* n = ListFirst(k->children); n; n = ListNext(n))
            Collect(reinterpret_cast<SCtrl*>(n), out);
        if (c->kind == 103) {
            const NSMEngineServices& services = NSMServices();
            TListHeader* tracks = services.mixerTracks ? services.mixerTracks() : nullptr;
            SCtrl* strip = nullptr;
            int32_t counter = 0;
            for (TListNode* n = tracks ? ListFirst(tracks) : nullptr; n; n = ListNext(n)) {
                NSMStripIterGet(n, &strip, &counter);
                if (strip)
                    Collect(strip, out);
            }
        }
    } else if (c->kind != SCTRL_PLAIN) {
        out->push_back(c);
    }
}

} // namespace

// Takes a snapshot of plain pointers. It has to be built again after controls were created or
// freed, as nothing removes an entry when its control goes.
void SCtrlIndex::Build(SCtrl* tree) {
    m_controls.clear();
    if (tree && tree->surface && !(tree->surface->windowFlags & SCW_CLOSING))
        Collect(tree, &m_controls);
}

// Here an id of -1 is an ordinary value and not a wildcard; only extra accepts -1 for any.
SCtrl* SCtrlIndex::Find(int32_t id, int32_t extra) const {
    for (SCtrl* c : m_controls)
        if (c->id == id && (extra == -1 || c->extra == extra))
            return c;
    return nullptr;
}

SCtrl* SCtrlFindInStrip(SampleInfo* track, int32_t id, int32_t index, int32_t extra, int which) {
    if (which != -1 && which != 1)
        return nullptr;
    SCtrl* strip = GetTrackStrip(track);
    SCtrlContainer* k = SCtrlAsContainer(strip);
    // GetTrackStrip may just have made the strip, and an empty one has nothing to find.
    if (!k || k->count == 0)
        return nullptr;
    return SCtrlFind(strip, id, index, extra);
}

// The SCtrlAs functions return null for a null pointer or another kind, so callers can test and
// cast in one step.
SCtrlButton* SCtrlAsButton(SCtrl* c) {
    return c && c->kind == SCTRL_BUTTON ? static_cast<SCtrlButton*>(c) : nullptr;
}

SCtrlFader* SCtrlAsFader(SCtrl* c) {
    return c && IsFaderKind(c->kind) ? static_cast<SCtrlFader*>(c) : nullptr;
}

SCtrlScrollBar* SCtrlAsScrollBar(SCtrl* c) {
    return c && c->kind == SCTRL_SCROLLBAR ? static_cast<SCtrlScrollBar*>(c) : nullptr;
}

SCtrlContainer* SCtrlAsContainer(SCtrl* c) {
    return c && IsContainerKind(c->kind) ? static_cast<SCtrlContainer*>(c) : nullptr;
}

void SCtrlSetIds(SCtrl* c, int32_t id, int32_t index, int32_t extra) {
    if (!c)
        return;
    c->id = id;
    c->index = index;
    c->extra = extra;
}

void SCtrlSetVisualGroup(SCtrl* c, int32_t group) {
    if (c)
        c->visualGroup = group;
}

void SCtrlSetBitmap(SCtrl* c, int slot, const char* name) {
    if (!c || !name || slot < 0 || slot > 9 || !c->surface || (c->surface->windowFlags & SCW_NOBITMAPS))
        return;
    // A name that is not found sets the slot to null, while a null name or a slot outside 0 to 9
    // was turned away above and changes nothing.
    c->bitmaps[slot] = FindForControl(c, name);
}

void SCtrlSetBitmaps(SCtrl* c, const char* name0, const char* name1, const char* name2) {
    if (name0)
        SCtrlSetBitmap(c, 0, name0);
    if (name1)
        SCtrlSetBitmap(c, 1, name1);
    if (name2)
        SCtrlSetBitmap(c, 2, name2);
}

void SCtrlSetMarkerBitmap(SCtrl* c, const char* name) {
    if (!c || c->kind != SCTRL_VFADER)
        return;
    auto* f = static_cast<SCtrlFader*>(c);
    // Unlike in SCtrlSetBitmap, a null name clears the marker.
    f->markerBitmap = FindForControl(c, name);
    // The state belongs to the bitmap in the cache, not to this fader.
    if (f->markerBitmap && f->markerBitmap->state != NSM_EMPTY)
        f->markerBitmap->state = NSM_DIB_AND;
}

void SCtrlSetSmallBitmap(SCtrl* c, const char* name) {
    if (!c || c->kind != SCTRL_VFADER)
        return;
    static_cast<SCtrlFader*>(c)->smallBitmap = FindForControl(c, name);
}

// A false argument leaves its bitmap as it is; it does not undo transparency.
void SCtrlSetTransparent(SCtrl* c, bool first, bool second, bool third) {
    if (!c)
        return;
    const bool set[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
        if (set[i])
            NSMSetTransparent(c->bitmaps[i], COLORREF(-1));
}

// Null text and an offset of -1 keep the present setting, so -1 cannot be set as an offset. At
// most 49 characters are stored, and unlike SCtrlSetText this does not ask for a repaint.
void SCtrlSetLabel(SCtrl* c, const char* text, int x, int y) {
    if (!c)
        return;
    if (text)
        std::snprintf(c->text, sizeof c->text, "%.49s", text);
    if (x != -1)
        c->textOffset[0] = x;
    if (y != -1)
        c->textOffset[1] = y;
}

// Returns 1 and repaints only if the text really changed. A length below 0 or above 49 means 49:
// "Bass 12" with length 4 gives "Bass", with -1 the whole text. Null text clears the label.
int SCtrlSetText(SCtrl* c, const char* text, int length) {
    if (!c)
        return 0;
    if (length < 0 || length > 49)
        length = 49;
    // Zero filled, because strncpy adds no terminator when the text reaches the length; the last
    // byte stays 0 in any case.
    char buffer[50] = {};
    if (text)
        std::strncpy(buffer, text, size_t(length));
    if (std::memcmp(buffer, c->text, sizeof buffer) == 0 || std::strcmp(buffer, c->text) == 0)
        return 0;
    std::memcpy(c->text, buffer, sizeof buffer);
    SCtrlInvalidate(c);
    return 1;
}

void SCtrlSetValueBox(SCtrl* c, int x, int y, int width, int32_t colour) {
    SCtrlFader* f = SCtrlAsFader(c);
    if (!f)
        return;
    // The box keeps its height from FaderDefaults, as only position and width are passed.
    f->faderFlags |= SCFF_VALUEBOX | SCFF_BOXRESTORE;
    f->box[0] = x;
    f->box[1] = y;
    f->box[2] = width;
    f->textColours[0] = colour;
}

void SCtrlErrorBox(const char* text) {
    MessageBoxA(nullptr, text ? text : "", "sctrl Error", MB_OK);
}

void RegisterMixerModelHooks() {
    SetTrackMixerReleaseHook(ReleaseStrip);
}

// Creates the strip at the first request and keeps it in the track's mixer record. The new strip
// has no parent, surface or children yet. Null means that the track has no mixer record or that
// memory ran out.
SCtrl* GetTrackStrip(SampleInfo* track) {
    TrackMixerChannel* slot = GetTrackMixerRecord(track);
    if (!slot)
        return nullptr;
    if (!slot->tmc_Strip) {
        // The strip record is the mixer's: the model frees it through the hook with the track.
        RegisterMixerModelHooks();
        SCtrl* strip = SCtrlAlloc(SCTRL_GROUP);
        if (!strip)
            return nullptr;
        SCtrlInit(strip, SCTRL_GROUP, 0, 0, 0, 0);
        InitContainer(static_cast<SCtrlContainer*>(strip));
        slot->tmc_Strip = strip;
    }
    return static_cast<SCtrl*>(slot->tmc_Strip);
}

// Gives the strip of this node and returns the node after it, fetched before the strip is touched.
// The control may come back null even for a valid node, so callers test it.
TListNode* NSMStripIterGet(TListNode* node, SCtrl** control, int32_t* counter) {
    if (!node)
        return nullptr;
    TListNode* next = ListNext(node);
    if (control)
        *control = GetTrackStrip(reinterpret_cast<SampleInfo*>(node));
    if (counter)
        *counter = 0;
    return next;
}

void NSMStripIterNext(TListNode** node) {
    if (node && *node)
        *node = ListNext(*node);
}
