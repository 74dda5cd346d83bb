// Template arrangements and their placeholder runs; see the header.
#include "model/TemplatePlaceholders.h"

#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ResultCodes.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangerMouse.h"
#include "model/InsertModeLog.h"
#include "model/ListEntries.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/PlaceholderDescription.h"
#include "model/PlayListEntry.h"
#include "model/VirtualClip.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Treats neighbouring objects with the same description id as one run and replaces such a run, or
// part of it, with the material of a virtual clip. Adding at a position, filling the selection and
// deleting a filled object all end in ReplacePlaceholder; deletion passes an empty clip. The
// arrangement keeps a separate list of template objects, found by id, which supply effects and
// fades and the copy that returns when a run becomes empty. During a fill the objects behind the
// replaced one travel through the clip, so the whole run comes back in one move.
constexpr uint32_t kEdgeModeAlone = 20; // an edge moved without the partners
constexpr uint32_t kKindVideo = 0x10u;

int32_t IdOf(const PlayListEntry* o) {
    const PlaceholderInfo* p = PlaceholderOf(o);
    return p ? p->ph_Id : -1;
}

// The description is tested as well as the id, because IdOf gives -1 for objects without one and a
// search for -1 would otherwise match them.
bool HasId(const PlayListEntry* o, int32_t id) {
    return PlaceholderOf(o) && IdOf(o) == id;
}

// The neighbour on the track, passing over one transition.
PlayListEntry* Neighbour(PlayListEntry* o, bool forward) {
    PlayListEntry* n = forward ? modelwalk::NextObject(o) : modelwalk::PrevObject(o);
    if (n && modelwalk::IsTransition(n))
        n = forward ? modelwalk::NextObject(n) : modelwalk::PrevObject(n);
    return n;
}

// Any other object in between, even one without a description, ends the run. Two stretches with
// the same id on one track are then separate runs.
PlayListEntry* Sibling(PlayListEntry* o, bool forward) {
    if (!PlaceholderOf(o))
        return nullptr;
    PlayListEntry* n = Neighbour(o, forward);
    return n && HasId(n, IdOf(o)) ? n : nullptr;
}

// Halves round away from zero: a grid step of 25 gives 13.
int32_t HalfRasterStep(const ProjektInfo* a) {
    return a ? static_cast<int32_t>(std::lround(a->pi_GridStep / 2.0)) : 0;
}

// The nearest object with a description in one direction.
PlayListEntry* NearestPlaceholder(PlayListEntry* o, bool forward) {
    for (PlayListEntry* n = forward ? modelwalk::NextObject(o) : modelwalk::PrevObject(o); n;
         n = forward ? modelwalk::NextObject(n) : modelwalk::PrevObject(n))
        if (PlaceholderOf(n))
            return n;
    return nullptr;
}

// Takes the object off the track without freeing it. Whoever calls this must link it again or
// release it, as ReplacePlaceholder does with the kept placeholder and its transitions.
void Unlink(SampleInfo* t, PlayListEntry* o) {
    ListRemove(&o->ple_Node, &t->si_PlayListEntryList.count, 0);
}

void LinkAfter(SampleInfo* t, PlayListEntry* o, PlayListEntry* after) {
    ListInsert(&t->si_PlayListEntryList.list, &o->ple_Node, after ? &after->ple_Node : nullptr,
               &t->si_PlayListEntryList.count);
}

void LinkBefore(SampleInfo* t, PlayListEntry* o, PlayListEntry* before) {
    ListInsertBefore(&t->si_PlayListEntryList.list, &o->ple_Node, &before->ple_Node,
                     &t->si_PlayListEntryList.count);
}

// Changes the times and keeps the length, but does not move the object within the track's list.
// The caller has to link it at the matching place.
void PlaceAt(PlayListEntry* o, int32_t start) {
    const int32_t length = o->ple_EndZeit - o->ple_StartZeit;
    o->ple_StartZeit = start;
    o->ple_EndZeit = start + length;
    o->ple_TempEndZeit = o->ple_EndZeit;
}

// One reference of a description for the length of a scope.
class DescriptionHold {
public:
    explicit DescriptionHold(PlaceholderInfo* p) : m_p(p) { AddPlaceholderRef(m_p); }
    ~DescriptionHold() { ReleasePlaceholderRef(m_p); }
    // A copy would release a reference that it never took.
    DescriptionHold(const DescriptionHold&) = delete;
    DescriptionHold& operator=(const DescriptionHold&) = delete;

private:
    PlaceholderInfo* m_p;
};

bool IsTemplate(const ProjektInfo* a) {
    return a && (a->pi_Flags2 & PI2_TEMPLATE);
}

// GetKeyState sets the high bit while a key is down, which makes the returned value negative.
uint32_t KeyboardFlags() {
    uint32_t flags = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= ADDF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= ADDF_CTRL;
    if (GetKeyState(VK_MENU) < 0)
        flags |= ADDF_ALT;
    return flags;
}

// Being constexpr, the table is ready before the initializer of kRegistered runs, and it lives as
// long as the registration that points to it.
constexpr TemplatePlaceholderServices kServices{FindTemplatePlaceholderAt, ReplaceSelectedPlaceholderIn};
// The add-file objects reach the fill through this registration, made when the program starts.
const bool kRegistered = (RegisterTemplatePlaceholders(), true);

} // namespace

void RegisterTemplatePlaceholders() {
    SetTemplatePlaceholderServices(&kServices);
}

// --- Descriptions ---

PlaceholderInfo* PlaceholderOf(const PlayListEntry* o) {
    return o ? static_cast<PlaceholderInfo*>(o->ple_Placeholder) : nullptr;
}

bool IsFilledPlaceholder(const PlayListEntry* o) {
    const PlaceholderInfo* p = PlaceholderOf(o);
    return p && (p->ph_Flags & PH_FLAG_FILLED);
}

bool IsUnfilledPlaceholder(const PlayListEntry* o) {
    const PlaceholderInfo* p = PlaceholderOf(o);
    return p && !(p->ph_Flags & PH_FLAG_FILLED);
}

PlaceholderInfo* ClonePlaceholder(const PlaceholderInfo* d) {
    if (!d)
        return nullptr;
    PlaceholderInfo* c = NewPlaceholderInfo();
    if (!c)
        return nullptr;
    // The record copy overwrites the count too. Without putting it back, a clone of a description
    // held by five objects would start with five references that nobody will release.
    const int32_t references = c->ph_RefCount;
    *c = *d; // the texts are held in the record itself
    c->ph_RefCount = references;
    return c;
}

// --- Runs ---

PlayListEntry* GetNextPlaceholderSibling(PlayListEntry* o) {
    return Sibling(o, true);
}

PlayListEntry* GetPrevPlaceholderSibling(PlayListEntry* o) {
    return Sibling(o, false);
}

PlayListEntry* GetFirstOfPlaceholderRun(PlayListEntry* o) {
    if (!PlaceholderOf(o))
        return nullptr;
    while (PlayListEntry* p = GetPrevPlaceholderSibling(o))
        o = p;
    return o;
}

PlayListEntry* GetLastOfPlaceholderRun(PlayListEntry* o) {
    if (!PlaceholderOf(o))
        return nullptr;
    while (PlayListEntry* n = GetNextPlaceholderSibling(o))
        o = n;
    return o;
}

// Looks from the given object onwards only. To cover a whole run, pass its first object, as
// FindSelectedPlaceholder does.
PlayListEntry* GetFirstSelectedOfRun(PlayListEntry* o) {
    if (!PlaceholderOf(o))
        return nullptr;
    for (; o; o = GetNextPlaceholderSibling(o))
        if (modelwalk::IsSelected(o))
            return o;
    return nullptr;
}

// The link is a name and not a pointer: the object is looked up anew by the text in ph_Audio, so
// renaming it breaks the link.
PlayListEntry* FindLinkedObject(PlayListEntry* o, ProjektInfo* a) {
    const PlaceholderInfo* p = PlaceholderOf(o);
    if (!p || !p->ph_Audio[0])
        return nullptr;
    if (!a)
        a = FindArrangementOfObject(o);
    return a ? FindObjectByNameIn(a, p->ph_Audio) : nullptr;
}

PlayListEntry* FindFirstPlaceholderObject(ProjektInfo* a, int32_t id) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (HasId(o, id))
                return o;
    return nullptr;
}

// Tracks are still searched from the first one on; only the objects are walked backwards. The
// result is the last match on the first track that has one, not the latest in time over all
// tracks.
PlayListEntry* FindLastPlaceholderObject(ProjektInfo* a, int32_t id) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::LastObject(t); o; o = modelwalk::PrevObject(o))
            if (HasId(o, id))
                return o;
    return nullptr;
}

PlayListEntry* FindLastPlaceholderOnTrack(ProjektInfo* a, int32_t track) {
    if (!IsTemplate(a))
        return nullptr;
    SampleInfo* t = GetTrackByIndex(a, track);
    for (PlayListEntry* o = t ? modelwalk::LastObject(t) : nullptr; o; o = modelwalk::PrevObject(o))
        if (PlaceholderOf(o))
            return o;
    return nullptr;
}

// Returns the first object of the run that contains a selection, which need not be selected
// itself. ReplacePlaceholder finds the selected one again when it gets TPL_SELECTED_FIRST.
PlayListEntry* FindSelectedPlaceholder(ProjektInfo* a) {
    if (!IsTemplate(a))
        return nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (PlaceholderOf(o) && GetFirstSelectedOfRun(GetFirstOfPlaceholderRun(o)))
                return o;
    return nullptr;
}

// --- Template objects ---

bool AddTemplateObject(ProjektInfo* a, const PlayListEntry* o) {
    if (!a || !o)
        return false;
    // The list owns a duplicate, so the model outlives the object on the track, which may be
    // replaced or deleted.
    PlayListEntry* copy = DuplicatePlayListEntry(o); // copies start without cached frames
    if (!copy)
        return false;
    ListAddTail(&a->pi_PlaceholderList.list, &copy->ple_Node, &a->pi_PlaceholderList.count, 0);
    return true;
}

void ClearTemplateObjectList(ProjektInfo* a) {
    if (a)
        FreeObjectList(&a->pi_PlaceholderList.list, &a->pi_PlaceholderList.count);
}

PlayListEntry* FindTemplateObject(ProjektInfo* a, int32_t id) {
    // -1 stands for an object without a description, so it can't name a template object.
    if (!a || id == -1)
        return nullptr;
    for (PlayListEntry* o = CountedListFirst<PlayListEntry>(a->pi_PlaceholderList); o; o = CountedListNext(o))
        if (HasId(o, id))
            return o;
    return nullptr;
}

PlayListEntry* FindTemplateObjectAnywhere(int32_t id) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (PlayListEntry* o = FindTemplateObject(a, id))
            return o;
    return nullptr;
}

// --- Supporting operations ---

bool DeleteObjectAndAudioPartner(SampleInfo* t, PlayListEntry* o) {
    if (!t || !o)
        return false;
    // The partner is found by its relation to the object, so it has to be looked up while the
    // object still exists. It is deleted only if the object itself was.
    PlayListEntry* partner = FindAudioPartnerBelow(o, t, PARTNER_ALL, o->ple_StartZeit);
    SampleInfo* partnerTrack = partner ? FindTrackOfObject(partner) : nullptr;
    const bool deleted = DeleteObjectFromTrack(t, o);
    if (deleted && partnerTrack)
        DeleteObjectFromTrack(partnerTrack, partner);
    return deleted;
}

// The partner goes to the track behind the target, by the same offset. The result speaks for the
// object alone; the partner stays where it is when no track follows the target.
bool MoveObjectAndPartnerToTrack(SampleInfo* target, int32_t offset, SampleInfo* source, PlayListEntry* o) {
    if (!target || !source || !o)
        return false;
    PlayListEntry* partner = FindAudioPartnerBelow(o, source, PARTNER_ALL, o->ple_StartZeit);
    SampleInfo* partnerTrack = partner ? FindTrackOfObject(partner) : nullptr;
    if (!MoveObjectToTrack(target, source, o, offset))
        return false;
    if (SampleInfo* behind = partnerTrack ? modelwalk::NextTrack(target) : nullptr)
        MoveObjectToTrack(behind, partnerTrack, partner, offset);
    return true;
}

HRESULT ShiftFollowingForPlaceholder(ProjektInfo* a, PlayListEntry* linked, int32_t runEnd, int32_t next,
                                     int32_t distance) {
    if (!a)
        return E_INVALIDARG;
    // Starts half a grid step early, so that objects slightly in front of the run's end move too.
    // With the run ending at 10000, the next object at 9900 and a step of 200, everything from
    // 9800 on is shifted. The start is held at zero or above.
    const int32_t from = std::max(0, std::min(runEnd, next) - HalfRasterStep(a));
    const HRESULT hr = ShiftObjectsFromPosition(a, from, distance, 1, -1, -1);
    // The linked object is lengthened or shortened by the same distance as the shift, so it keeps
    // spanning the run. It is left alone if the shift failed.
    if (SUCCEEDED(hr) && linked && distance)
        TrimObjectEnd(a, distance, linked, kEdgeModeAlone);
    return hr;
}

// Puts an unlinked object back on the track and stretches or trims it to end at the given time. It
// must not be linked anywhere when this is called.
void ReinsertPlaceholderAt(ProjektInfo* a, SampleInfo* t, PlayListEntry* q, PlayListEntry* after,
                           int32_t start, int32_t end) {
    if (!a || !t || !q)
        return;
    if (after && HasId(after, IdOf(q)))
        after = GetLastOfPlaceholderRun(after);
    LinkAfter(t, q, after);
    PlaceAt(q, start);
    if (q->ple_EndZeit != end) {
        const int32_t fades[2] = {q->ple_StartOffset, q->ple_EndOffset};
        // PlaceAt has kept the old length, so only the difference is trimmed: a length of 2000
        // placed at 5000 ends at 7000, and an end of 9000 adds 2000. An end in front of the start
        // counts as the start. The saved fades go back afterwards, so the object keeps them
        // whatever the trim does.
        TrimObjectEnd(a, std::max(end, q->ple_StartZeit) - q->ple_EndZeit, q, kEdgeModeAlone);
        q->ple_StartOffset = fades[0];
        q->ple_EndOffset = fades[1];
    }
    UpdateTrackCrossfades(a, false);
}

// --- Filling ---

HRESULT CheckMovieFitsPlaceholder(CVirtClip* clip, ProjektInfo* c, int32_t span) {
    // S_OK means that the fill may go on, also when there is nothing to check. The question comes
    // up only if the first object is a video longer than the span.
    if (!clip || !c)
        return S_OK;
    const PlayListEntry* first = FindFirstObject(c, nullptr);
    if (!first || !(modelwalk::KindOf(first) & kKindVideo) ||
        first->ple_EndZeit - first->ple_StartZeit <= span)
        return S_OK;
    return AskQuestionByID(IDS_TEMPLATE_MOVIE_TOO_LONG, IDS_TEMPLATE_SHORTEN_MYSELF,
                           IDS_TEMPLATE_FIT_AUTOMATICALLY)
               ? RC_USER_SHORTENS
               : S_OK;
}

// Fills in phases: it notes the run's times, prepares the clip, takes the replaced objects and the
// trailing placeholder off the track, gathers the surviving siblings in the clip, makes room, and
// moves the clip in. Every failure return comes before the first change to the arrangement, which
// DeletePlaceholderObject relies on.
HRESULT ReplacePlaceholder(CVirtClip* clip, PlayListEntry* p, SampleInfo* t, ProjektInfo* a, uint32_t flags) {
    PlaceholderInfo* r = PlaceholderOf(p);
    if (!r)
        return RC_NO_PLACEHOLDER;
    if (!clip || !t || !a || FindTrackOfObjectIn(a, p) != t) // the run is unlinked from that track
        return E_INVALIDARG;
    // The objects holding this description may be deleted below, yet its fit mode is read after
    // that.
    DescriptionHold hold(r);
    const int32_t id = r->ph_Id;

    // The run, the object in front of it and the object the run stretches along.
    PlayListEntry* first = GetFirstOfPlaceholderRun(p);
    PlayListEntry* before = modelwalk::PrevObject(first);
    PlayListEntry* last = GetLastOfPlaceholderRun(p);
    PlayListEntry* linked = FindLinkedObject(p, a);

    bool behind = false;
    if (flags & TPL_SELECTED_FIRST) {
        // With TPL_SELECTED_FIRST a selected object of the run is replaced. Without a selection, a
        // filled run is extended at its end and an unfilled placeholder is replaced.
        if (PlayListEntry* selected = GetFirstSelectedOfRun(first))
            p = selected;
        else
            behind = IsFilledPlaceholder(p);
    } else {
        behind = (flags & TPL_INSERT_BEHIND) != 0;
    }

    PlayListEntry* model = FindTemplateObject(a, id);
    if (!model)
        return E_UNEXPECTED;

    // All times are taken now, since the objects they come from may be unlinked, deleted or moved
    // further down.
    const int32_t at = behind ? last->ple_EndZeit : p->ple_StartZeit;
    const int32_t runStart = first->ple_StartZeit;
    const int32_t runEnd = last->ple_EndZeit;
    const PlayListEntry* after = modelwalk::NextObject(last);
    const int32_t next = after ? after->ple_StartZeit : INT32_MAX;

    ProjektInfo* c = clip->GetClipArrangement();
    if (!c)
        return E_FAIL;
    clip->AddUse();
    // Gives the use back on every way out of the function, including the early return below.
    const std::unique_ptr<CVirtClip, void (*)(CVirtClip*)> use(clip, [](CVirtClip* v) { v->Release(); });
    if (!(flags & ADDF_NO_SHORTEN_ASK) && CheckMovieFitsPlaceholder(clip, c, runEnd - runStart) != S_OK)
        return RC_USER_SHORTENS;

    // The run's outer edges lose their fades, but an unfilled placeholder keeps its own.
    if (!IsUnfilledPlaceholder(first))
        first->ple_StartOffset = 0;
    if (!IsUnfilledPlaceholder(last))
        last->ple_EndOffset = 0;
    else if (PlayListEntry* prev = GetPrevPlaceholderSibling(last))
        prev->ple_EndOffset = 0;

    // This needs the run's first object and so has to happen before the selected objects are
    // deleted.
    clip->AttachPlaceholder(first);
    clip->ApplyVideoEffectsOf(model);
    clip->FitToPlaceholderAspect(model);

    const int32_t length = clip->GetLength();
    const bool empty = length <= 0;
    int32_t end = at + length;
    if (!IsUnfilledPlaceholder(last) && !behind && !empty && !GetNextPlaceholderSibling(p) &&
        modelwalk::IsSelected(p) && (flags & TPL_KEEP_RUN))
        end -= model->ple_EndOffset;
    // With an empty clip the end starts at the removed object, and the siblings gathered below
    // push it back again.
    if (first != last && empty)
        end = GetPLEStartPosition(p);

    // The template's own placeholder at the run's end is taken out to be put back behind the fill.
    PlayListEntry* kept = nullptr;
    PlayListEntry* transitionBefore = nullptr;
    PlayListEntry* transitionBehind = nullptr;
    if (IsUnfilledPlaceholder(last) && IdOf(last) == id) {
        PlayListEntry* prev = modelwalk::PrevObject(last);
        PlayListEntry* following = modelwalk::NextObject(last);
        if (prev && modelwalk::IsTransition(prev)) {
            transitionBefore = prev;
            Unlink(t, prev);
        }
        if (following && modelwalk::IsTransition(following)) {
            transitionBehind = following;
            Unlink(t, following);
        }
        kept = last;
        Unlink(t, last);
        // The only object to replace is the placeholder itself, which is now off the track.
        // Clearing p skips both the deletion and the gathering of siblings.
        if (p == last)
            p = nullptr;
    }

    if (!(flags & TPL_KEEP_RUN))
        while (p && modelwalk::IsSelected(p)) {
            // The next sibling is read first because the deletion frees the current one. The loop
            // stops at the first unselected object, so selected ones after it survive and are
            // moved with the rest.
            PlayListEntry* n = GetNextPlaceholderSibling(p);
            DeleteObjectAndAudioPartner(t, p);
            p = n;
        }

    SampleInfo* clipTrack = modelwalk::FirstTrack(c);
    if (!behind && clipTrack) {
        // Behind the new material, in the clip's time.
        const int32_t clipStart = empty ? 0 : GetStartOfFirstObject(c);
        // Sends the first surviving sibling to the end of the new material. With the sibling at
        // 3000 and a clip from 0 to 5000 the offset is -2000, and 3000 becomes 5000.
        const int32_t offset = (p ? p->ple_StartZeit : 0) - length - clipStart;
        for (PlayListEntry* o = p; o;) {
            PlayListEntry* n = GetNextPlaceholderSibling(o);
            if (IsFilledPlaceholder(o)) {
                // An overlap with the next sibling counts once: an object from 0 to 1000 whose
                // successor starts at 900 adds 900 to the end.
                const int32_t taken =
                    (n && n->ple_StartZeit < o->ple_EndZeit ? n->ple_StartZeit : o->ple_EndZeit) -
                    o->ple_StartZeit;
                if (MoveObjectAndPartnerToTrack(clipTrack, offset, t, o))
                    end += taken;
            }
            o = n;
        }
    }

    // Nothing filled in: the template object comes back.
    if (end == runStart && clipTrack)
        if (PlayListEntry* copy = DuplicatePlayListEntry(model)) {
            PlaceAt(copy, 0);
            InsertObjectSorted(copy, clipTrack, true);
            end = runStart + clip->GetLength();
        }

    const int32_t fit = r->ph_FitMode;
    bool cut = fit == PH_FIT_MATERIAL_TO_PLACEHOLDER;
    // Everything behind the run moves by the change in length: a run that ended at 6000 and now
    // ends at 8000 shifts it by 2000, a shorter one pulls it forward. If the shift fails, the
    // material is cut to the old room instead.
    if (fit == PH_FIT_PLACEHOLDER_TO_MATERIAL &&
        FAILED(ShiftFollowingForPlaceholder(a, linked, runEnd, next, end - runEnd)))
        cut = true;
    if (cut) {
        // The room is measured in the clip's time. Filling at 2000 a run that ends at 6000 leaves
        // 4000 from the clip's first object on; the rest is cleared.
        ClearRange(c, GetStartOfFirstObject(c) + (runEnd - at), INT32_MAX, -1, -1);
        end = runEnd;
    }

    // Comes after the shift or the cut, so that the room is settled before the material arrives.
    clip->MoveInto(a, at, t->si_TrackIndex);

    if (kept) {
        // The moved material carries the same id, so its last object marks where the kept
        // placeholder belongs. If none is found, the object that stood in front of the run takes
        // that part.
        PlayListEntry* anchor = FindLastPlaceholderObject(a, id);
        if (!anchor)
            anchor = before;
        SampleInfo* anchorTrack = anchor ? FindTrackOfObjectIn(a, anchor) : t;
        if (!anchorTrack)
            anchorTrack = t;
        const int32_t place = anchor ? anchor->ple_EndZeit : 0;
        PlayListEntry* behindPlace =
            anchor ? modelwalk::NextObject(anchor) : modelwalk::FirstObject(anchorTrack);
        const int32_t placeEnd = place + (kept->ple_EndZeit - kept->ple_StartZeit);
        // The placeholder returns only if there is room left. With the material ending at 5000 and
        // a kept length of 2000, a next object at 6500 rules it out. It is also released when the
        // material already reaches the end; otherwise it is fitted between the two.
        if ((behindPlace && behindPlace->ple_StartZeit < placeEnd) || place >= end)
            ReleasePlayListEntry(kept);
        else
            ReinsertPlaceholderAt(a, anchorTrack, kept, anchor, place, end);
    }

    // The run is searched again by id, because the objects noted at the start may be gone.
    PlayListEntry* firstWithId = FindFirstPlaceholderObject(a, id);
    SampleInfo* firstTrack = firstWithId ? FindTrackOfObjectIn(a, firstWithId) : nullptr;
    if (transitionBefore && firstTrack) {
        LinkBefore(firstTrack, transitionBefore, firstWithId);
        // A cleared pointer means that the transition is back on a track. Whatever is still set is
        // released below.
        transitionBefore = nullptr;
    } else if (firstWithId) {
        firstWithId->ple_StartOffset = model->ple_StartOffset;
    }
    PlayListEntry* lastWithId = FindLastPlaceholderObject(a, id);
    SampleInfo* lastTrack = lastWithId ? FindTrackOfObjectIn(a, lastWithId) : nullptr;
    if (transitionBehind && lastTrack) {
        LinkAfter(lastTrack, transitionBehind, lastWithId);
        transitionBehind = nullptr;
        UpdateTrackCrossfades(a, false);
    } else if (lastWithId) {
        lastWithId->ple_EndOffset = model->ple_EndOffset;
    }
    // A transition with nothing left to stand beside goes.
    for (PlayListEntry* o : {transitionBefore, transitionBehind})
        if (o)
            ReleasePlayListEntry(o);

    UpdateTrackCrossfades(a, false);
    return S_OK;
}

// Turns a position into an object to replace. If no placeholder is found at all,
// ReplacePlaceholder answers with RC_NO_PLACEHOLDER.
HRESULT FindTemplatePlaceholderAt(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                  uint32_t flags) {
    if (!target || !GetTrackByIndex(target, track))
        return E_INVALIDARG;
    PlayListEntry* found = nullptr;
    SampleInfo* t = nullptr;
    const HRESULT hr =
        FindObjectToReplace(clip, &found, &t, target, position, track, flags | ADDF_NEAREST_START);
    if (FAILED(hr)) {
        INSERT_LOG("CAddFileToTemplateArrangement::Add:  ERROR finding PLE to replace\n");
        return hr;
    }
    if (found && !PlaceholderOf(found)) {
        PlayListEntry* prev = NearestPlaceholder(found, false);
        PlayListEntry* next = NearestPlaceholder(found, true);
        if (prev && next) {
            // The closer neighbour wins. With the previous placeholder ending at 1000, the found
            // object from 3000 to 4000 and the next placeholder at 5000, the gaps are 2000 and
            // 1000, so the next one is replaced. On a tie the material goes behind the previous
            // one. The 64-bit differences can't overflow.
            const int64_t gapBefore = static_cast<int64_t>(found->ple_StartZeit) - prev->ple_EndZeit;
            const int64_t gapBehind = static_cast<int64_t>(next->ple_StartZeit) - found->ple_EndZeit;
            if (gapBefore > gapBehind) {
                found = next;
            } else {
                found = prev;
                flags |= TPL_INSERT_BEHIND;
            }
        } else if (prev) {
            found = prev;
            flags |= TPL_INSERT_BEHIND;
        } else if (next) {
            found = next;
        }
    }
    return ReplacePlaceholder(clip, found, t, target, flags);
}

HRESULT ReplaceSelectedPlaceholderIn(CVirtClip* clip, ProjektInfo* a, uint32_t flags) {
    SampleInfo* t = nullptr;
    PlayListEntry* o = a ? FindFirstSelectedObjectAndTrack(a, &t) : nullptr;
    if (!o)
        return E_FAIL;
    return ReplacePlaceholder(clip, o, t, a, flags);
}

// A run with a selection comes first, then the last placeholder on the first track. Without either
// nothing is added.
bool AddFilesToTemplate(ProjektInfo* a, const AddFileList& files, bool withUndo) {
    if (!IsTemplate(a) || files.empty())
        return false;
    PlayListEntry* placeholder = FindSelectedPlaceholder(a);
    if (!placeholder)
        placeholder = FindLastPlaceholderOnTrack(a, 0);
    if (!placeholder)
        return false;
    CLSID id{};
    IAddFileToArrangement* adder = nullptr;
    if (FAILED(CAddFileToArrangement::ModeToClassID(&id, ADD_MODE_TEMPLATE)) ||
        FAILED(CreateAddFileObject(id, &adder)) || !adder)
        return false;
    const AddFileList copy(files);
    uint32_t flags = KeyboardFlags() | TPL_SELECTED_FIRST | TPL_KEYBOARD_FILL;
    if (!withUndo)
        flags |= ADDF_NO_UNDO;
    const HRESULT hr = adder->Add(copy, a, placeholder->ple_StartZeit, 0, flags);
    adder->Release();
    // Stricter than SUCCEEDED: other success codes also count as not added.
    return hr == S_OK;
}

// --- Deleting ---

bool DeletePlaceholderObject(SampleInfo* t, PlayListEntry* o, ProjektInfo* a) {
    if (!t || !o)
        return false;
    if (!IsFilledPlaceholder(o) || !a)
        return DeleteObjectFromTrack(t, o);
    // ReplacePlaceholder would refuse a wrong track too, but its failure leads to a plain deletion
    // below, which must not run with that track.
    if (FindTrackOfObjectIn(a, o) != t)
        return false;
    o->ple_Flags |= PLE_SELECTED; // the fill deletes the selected objects of the run
    CVirtClip clip;               // empty: the run gets a copy of its template object back
    const HRESULT hr = ReplacePlaceholder(&clip, o, t, a, ADDF_NO_SHORTEN_ASK);
    clip.Close();
    if (FAILED(hr)) {
        INSERT_LOG("DeletePlaceholderObject:  ERROR 0x%08lx restoring the placeholder\n",
                   static_cast<uint32_t>(hr));
        // A failed fill has not touched the run, so the object is still on its track and can be
        // deleted directly.
        return DeleteObjectFromTrack(t, o);
    }
    return true;
}

bool DeleteObjectRestoringPlaceholder(PlayListEntry* o) {
    SampleInfo* t = nullptr;
    ProjektInfo* a = o ? FindArrangementAndTrack(o, &t) : nullptr;
    return a && t && DeletePlaceholderObject(t, o, a);
}
