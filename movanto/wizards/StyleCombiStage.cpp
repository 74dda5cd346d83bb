// The combi and insert stage: effect clips laid in gaps opened before chosen clips (combi), effect
// files laid over chosen clips after fitting their length (insert), positioned entries bound to a
// clip in their position range, and the overlays faded at every cut.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/ArrangerMouse.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "project/StoredVideoEffects.h"
#include "titles/Transitions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Both insert types share one mark, so a clip taken by one is no longer free for the other. Combi
// has its own mark, and a clip can carry both.
uint32_t ConflictMark(int32_t type) {
    return type == STYLE_TYPE_INSERT || type == STYLE_TYPE_PICTURE_INSERT ? WIZ_INSERT
           : type == STYLE_TYPE_COMBI                                     ? WIZ_COMBI
                                                                          : 0u;
}

bool IsFirstOrLast(const VideoStyleEffect* e) {
    return (e->ve_Flags & (STYLE_ENTRY_FIRST | STYLE_ENTRY_LAST)) != 0;
}

bool IsPositioned(const VideoStyleEffect* e) {
    return (e->ve_Flags & STYLE_ENTRY_ACTIVE) && (e->ve_Flags & STYLE_ENTRY_POSITIONED);
}

uint32_t LayFlags(const StyleRunContext& run) {
    return (run.creation & STYLE_CREATE_NO_QUESTIONS) ? 0x02u : 0u;
}

// Returns the matches in list order as a snapshot of pointers; the entries still belong to the
// style's list. A null style gives an empty vector.
template <typename F> std::vector<VideoStyleEffect*> EntriesWhere(VideoStyleListEntry* style, F&& keep) {
    std::vector<VideoStyleEffect*> out;
    for (auto* e = style ? CountedListFirst<VideoStyleEffect>(style->vs_Entries) : nullptr; e;
         e = CountedListNext(e))
        if (keep(e))
            out.push_back(e);
    return out;
}

// The empty test comes first because a modulo by a size of zero is undefined.
VideoStyleEffect* Draw(const std::vector<VideoStyleEffect*>& from) {
    return from.empty() ? nullptr : from[static_cast<size_t>(StyleRand()) % from.size()];
}

// Returns the first positioned entry of the given types whose ve_Bound is x, as set by
// BindPositionedEntries, or null. The loop leaves on its first turn, so list order decides between
// several.
VideoStyleEffect* BoundEntry(VideoStyleListEntry* style, PlayListEntry* x,
                             std::initializer_list<int32_t> types) {
    for (auto* e : EntriesWhere(style, [&](VideoStyleEffect* e) {
             return IsPositioned(e) && e->ve_Bound == x &&
                    std::find(types.begin(), types.end(), e->ve_Type) != types.end();
         }))
        return e;
    return nullptr;
}

// Truncates towards zero, so 3 entries at a factor of 1.5 count as 4.
int32_t Scaled(int32_t count, double factor) {
    return static_cast<int32_t>(std::trunc(count * factor));
}

bool IsVisual(const PlayListEntry* o) {
    return (StyleKindOf(o) & (WIZ_KIND_VIDEO | WIZ_KIND_PICTURE)) != 0;
}

// The video or picture object of the group on the track that starts (or ends) where the clip does.
PlayListEntry* GroupPartnerOnTrack(SampleInfo* track, PlayListEntry* clip, bool atStart) {
    // Objects outside a group share a number of zero or less, so without this test they would pass
    // as partners of each other.
    if (clip->ple_Group <= 0)
        return nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (o != clip && o->ple_Group == clip->ple_Group && IsVisual(o) &&
            (atStart ? o->ple_StartZeit == clip->ple_StartZeit : o->ple_EndZeit == clip->ple_EndZeit))
            return o;
    return nullptr;
}

} // namespace

// Gives each positioned entry of the type one random free clip within its position range. The clip
// list is gathered once, but isFree is asked again for each entry, because every binding sets a
// mark that takes its clip out of the choice for the next.
void BindPositionedEntries(StyleRunContext& run, int32_t type) {
    const uint32_t conflict = ConflictMark(type);
    auto isFree = [&](const PlayListEntry* o) {
        return (o->ple_WizardFlags & WIZ_MATERIAL) && !(o->ple_WizardFlags & (conflict | WIZ_HANDLED)) &&
               !IsInSingleTrackTransition(o);
    };
    std::vector<PlayListEntry*> material;
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(run.arrangement, 0)); o;
         o = modelwalk::NextObject(o))
        if ((o->ple_WizardFlags & WIZ_MATERIAL) && !IsInSingleTrackTransition(o))
            material.push_back(o);
    for (VideoStyleEffect* e : EntriesWhere(
             run.style, [&](VideoStyleEffect* e) { return IsPositioned(e) && e->ve_Type == type; })) {
        const int32_t s = static_cast<int32_t>(std::count_if(material.begin(), material.end(), isFree));
        // The bounds are percentages of the free clips, and -1 leaves that side open. With ten
        // clips, all free, a range of 20 to 50 gives lo = 2 and hi = 5, so clips 2 to 5, counted
        // from 1, are candidates.
        const int32_t lo = e->ve_MinPos == -1 ? 0 : static_cast<int32_t>(e->ve_MinPos * 0.01 * s);
        const int32_t hi = e->ve_MaxPos == -1 ? s : static_cast<int32_t>(e->ve_MaxPos * 0.01 * s);
        std::vector<PlayListEntry*> candidates;
        for (size_t i = 0; i < material.size(); ++i) {
            const int32_t number = static_cast<int32_t>(i) + 1;
            if (number >= lo && number <= hi && isFree(material[i]))
                candidates.push_back(material[i]);
        }
        // An entry without a candidate is passed over and its ve_Bound is left as it was.
        if (candidates.empty())
            continue;
        PlayListEntry* x = candidates[static_cast<size_t>(StyleRand()) % candidates.size()];
        // The mark and the pointer belong together: WIZ_BOUND sends ApplyCombiAndInsertFx to
        // BoundEntry, which finds the entry through ve_Bound.
        x->ple_WizardFlags |= conflict | WIZ_BOUND;
        e->ve_Bound = x;
    }
}

// Changes no clip lengths and lays no effects; it sets the marks that ApplyCombiAndInsertFx reads
// later, so it has to run first. Positioned entries are bound before the random picks are made.
void PickEffectPoints(StyleRunContext& run) {
    if (run.Cancelled() || !run.style)
        return;
    ProjektInfo* a = run.arrangement;
    // A factor of zero or less is taken as 1, otherwise the scaled entries would drop out of the
    // counts.
    const double factor = run.style->vs_EffectFactor > 0.0 ? run.style->vs_EffectFactor : 1.0;
    BindPositionedEntries(run, STYLE_TYPE_COMBI);
    int32_t f = GetIntensityObjectCount(a, run.style);
    // Without scene recognition the video clips are taken off the cap. A count of 8 with 5 videos
    // leaves f = 3; if f falls to zero or below, neither random pick runs.
    if (!run.recogniseScenes)
        f -= CountMaterialObjects(a, WIZ_KIND_VIDEO, nullptr);
    int32_t k = std::min(Scaled(CountMatchingEntries(run.style, STYLE_TYPE_COMBI, 2), factor) +
                             CountMatchingEntries(run.style, STYLE_TYPE_COMBI, 1),
                         f);
    if (k > 0)
        for (PlayListEntry* o : PickRandomMaterialObjects(a, nullptr, 1, -1, -1, &k))
            o->ple_WizardFlags |= WIZ_COMBI;
    BindPositionedEntries(run, STYLE_TYPE_INSERT);
    BindPositionedEntries(run, STYLE_TYPE_PICTURE_INSERT);
    // The two insert types are added before scaling, so one entry of each at a factor of 1.5 gives
    // 3. Scaled and truncated one by one they would give 2.
    int32_t m = std::min(Scaled(CountMatchingEntries(run.style, STYLE_TYPE_INSERT, 2) +
                                    CountMatchingEntries(run.style, STYLE_TYPE_PICTURE_INSERT, 2),
                                factor) +
                             CountMatchingEntries(run.style, STYLE_TYPE_INSERT, 1) +
                             CountMatchingEntries(run.style, STYLE_TYPE_PICTURE_INSERT, 1),
                         f);
    // The first and last clip draw on m before the random picks. The mark set here is what later
    // lets F and L keep their clips in ApplyCombiAndInsertFx; with m used up they get none and are
    // treated like other clips.
    for (auto [active, clip] : {std::pair{run.firstActive, GetFirstMaterialObject(a)},
                                std::pair{run.lastActive, GetLastMaterialObject(a)}})
        if (active && m > 0 && clip && !(clip->ple_WizardFlags & WIZ_HANDLED)) {
            clip->ple_WizardFlags |= WIZ_INSERT;
            --m;
        }
    if (m > 0)
        for (PlayListEntry* o : PickRandomMaterialObjects(a, nullptr, 2, -1, -1, &m))
            o->ple_WizardFlags |= WIZ_INSERT;
}

// Lays one combi entry at x and then works on r, the object that was returned, instead of x.
void ApplyCombiFx(StyleRunContext& run, PlayListEntry* x, VideoStyleEffect* entry) {
    if (!x || !entry)
        return;
    PlayListEntry* r = ApplyStyleEntryToObject(run, x, entry, LayFlags(run));
    // Cleared before r is tested, so a clip whose effect could not be laid doesn't stay marked for
    // a combi.
    x->ple_WizardFlags &= ~WIZ_COMBI;
    if (!r)
        return;
    SetGroupVolumeFactor(run.arrangement, r->ple_Group, run.originalFactor);
    AssignVipNumbers(run.arrangement, r);
    UpdateMaterialBounds(run);
    // Clearing starts ve_MinLength after the start of the new object, with a negative length taken
    // as 0. The end is read from run.materialEnd after UpdateMaterialBounds has run.
    ClearForeignObjects(run, r->ple_StartZeit + std::max(0, entry->ve_MinLength), run.materialEnd, false);
    ApplyEntryTransitions(run, r, entry);
}

// The order matters: the clip's length is fitted before the effect is laid over it, and the
// transitions come last, once the length is settled and the range behind the clip is cleared.
void ApplyInsertFx(StyleRunContext& run, PlayListEntry* x, VideoStyleEffect* entry) {
    if (!x || !entry)
        return;
    FitObjectLengthToMusic(run, x, entry);
    ApplyStyleEntryToObject(run, x, entry, LayFlags(run));
    UpdateMaterialBounds(run);
    // Read after the steps above, since they can move the end. The latest end among the linked
    // objects wins: a clip ending at 100000 with linked sound up to 120000 gives 120000, so the
    // tail of the sound lies outside the cleared range.
    int32_t from = x->ple_EndZeit;
    if (x->ple_LinkId != 0)
        for (PlayListEntry* o : CollectLinkedObjects(run.arrangement, x->ple_LinkId))
            from = std::max(from, o->ple_EndZeit);
    PlayListEntry* last = GetLastMaterialObject(run.arrangement);
    const int32_t to = last ? last->ple_EndZeit : run.materialEnd;
    // For the last clip the range is normally empty, and nothing is cleared.
    if (from < to)
        ClearForeignObjects(run, from, to, false);
    ApplyEntryTransitions(run, x, entry);
}

void ApplyCombiAndInsertFx(StyleRunContext& run) {
    if (run.Cancelled() || !run.style)
        return;
    ProjektInfo* a = run.arrangement;
    VideoStyleListEntry* style = run.style;
    PlayListEntry* F = GetFirstMaterialObject(a);
    PlayListEntry* L = GetLastMaterialObject(a);
    // F and L stay set only for an active end whose clip PickEffectPoints marked. Otherwise they
    // are null, which x never equals in the loop, and the clip takes the ordinary branches.
    if (!(run.firstActive && F && (F->ple_WizardFlags & WIZ_INSERT)))
        F = nullptr;
    if (!(run.lastActive && L && (L->ple_WizardFlags & WIZ_INSERT)))
        L = nullptr;
    LogStyleStatus("applying combi and insert fx");
    run.Status(LoadResStringDefault(IDS_STYLE_APPLYING_EFFECTS, "Application des effets..."));
    if (run.host)
        run.host->SetProgressRange(0, CountMaterialObjects(a, -1, nullptr));
    int32_t step = 0;
    const auto inserts = {STYLE_TYPE_INSERT, STYLE_TYPE_PICTURE_INSERT};
    // The successor is fetched before the body lays effects, so objects inserted between x and
    // next are not visited. The body must leave next in the list.
    for (PlayListEntry *x = GetFirstMaterialObject(a), *next = x ? NextMaterialObject(x) : nullptr;
         x && !run.Cancelled(); x = next, next = x ? NextMaterialObject(x) : nullptr) {
        const uint32_t marks = x->ple_WizardFlags;
        // Combi.
        if ((marks & WIZ_COMBI) && (marks & WIZ_BOUND)) {
            if (VideoStyleEffect* e = BoundEntry(style, x, {STYLE_TYPE_COMBI}))
                ApplyCombiFx(run, x, e);
        } else if (marks & WIZ_COMBI) {
            // Both searches share pass: the second starts from the value the first left, and the
            // final value selects the entries for the list below.
            int32_t pass = 1;
            const int32_t p1 = FindEntryPass(style, STYLE_TYPE_COMBI, &pass, 1);
            const int32_t p2 = FindEntryPass(style, STYLE_TYPE_COMBI, &pass, 2);
            if (p1 + p2 > 0) {
                const std::vector<VideoStyleEffect*> list = EntriesWhere(style, [&](VideoStyleEffect* e) {
                    return (IsEntryMatch(e, STYLE_TYPE_COMBI, pass, 2) ||
                            IsEntryMatch(e, STYLE_TYPE_COMBI, 1, 1)) &&
                           !IsFirstOrLast(e);
                });
                // The draw covers p1 + p2 entries, but the list leaves out those for the first and
                // last clip and can be shorter, so the result is folded once more. With five
                // counted and three listed, a draw of 4 becomes index 1.
                if (!list.empty())
                    ApplyCombiFx(run, x, list[static_cast<size_t>(StyleRand() % (p1 + p2)) % list.size()]);
            }
        }
        // Insert.
        VideoStyleEffect* drawn = nullptr;
        // The flags are read again because the combi step above clears WIZ_COMBI and may have
        // changed others.
        const uint32_t now = x->ple_WizardFlags;
        if (x == F || x == L) {
            // A lone clip that is both F and L counts as the first one.
            const uint32_t which = x == F ? STYLE_ENTRY_FIRST : STYLE_ENTRY_LAST;
            for (VideoStyleEffect* e : EntriesWhere(style, [&](VideoStyleEffect* e) {
                     return (e->ve_Type == STYLE_TYPE_INSERT || e->ve_Type == STYLE_TYPE_PICTURE_INSERT) &&
                            (e->ve_Flags & which);
                 })) {
                drawn = e;
                break;
            }
        } else if ((now & WIZ_INSERT) && (now & WIZ_BOUND) && !(now & WIZ_HANDLED)) {
            drawn = BoundEntry(style, x, inserts);
        } else if ((now & WIZ_INSERT) && !(now & (WIZ_HANDLED | WIZ_BOUND))) {
            // Each insert type keeps its own pass. The searches are made for the pass they leave
            // behind; their return values are not needed.
            int32_t q5 = 1, q12 = 1;
            FindEntryPass(style, STYLE_TYPE_INSERT, &q5, 1);
            FindEntryPass(style, STYLE_TYPE_INSERT, &q5, 2);
            FindEntryPass(style, STYLE_TYPE_PICTURE_INSERT, &q12, 1);
            FindEntryPass(style, STYLE_TYPE_PICTURE_INSERT, &q12, 2);
            drawn = Draw(EntriesWhere(style, [&](VideoStyleEffect* e) {
                return (IsEntryMatch(e, STYLE_TYPE_INSERT, q5, 2) ||
                        IsEntryMatch(e, STYLE_TYPE_INSERT, 1, 1) ||
                        IsEntryMatch(e, STYLE_TYPE_PICTURE_INSERT, q12, 2) ||
                        IsEntryMatch(e, STYLE_TYPE_PICTURE_INSERT, 1, 1)) &&
                       !IsFirstOrLast(e);
            }));
        } else if (!(now & (WIZ_HANDLED | WIZ_INSERT))) {
            // A clip without an insert mark can still receive any insert entry that matches with
            // -1, so the mark decides which entries are eligible, not whether the clip gets one.
            drawn = Draw(EntriesWhere(style, [&](VideoStyleEffect* e) {
                return (IsEntryMatch(e, STYLE_TYPE_INSERT, -1, -1) ||
                        IsEntryMatch(e, STYLE_TYPE_PICTURE_INSERT, -1, -1));
            }));
            // ApplyInsertFx normally fits the length, and it isn't called when nothing was drawn,
            // so the clip is fitted here without an entry.
            if (!drawn)
                FitObjectLengthToMusic(run, x, nullptr);
        }
        if (drawn) {
            ApplyInsertFx(run, x, drawn);
            x->ple_WizardFlags |= WIZ_HANDLED;
        }
        SetGroupVolumeFactor(a, x->ple_Group, run.originalFactor);
        AgeStyleEntries(style);
        run.CheckEscape();
        if (run.host)
            run.host->SetProgress(++step);
    }
}

// Works on the cut between x and the nearest earlier object that isn't itself a transition. The
// first object has no such neighbour and is left alone.
void FadeAroundObject(StyleRunContext& run, PlayListEntry* x) {
    ProjektInfo* a = run.arrangement;
    PlayListEntry* p = nullptr;
    for (PlayListEntry* o = x ? modelwalk::PrevObject(x) : nullptr; o; o = modelwalk::PrevObject(o))
        if (!IsInSingleTrackTransition(o)) {
            p = o;
            break;
        }
    if (!p)
        return;
    // When less than one second of x remains after GetPLEStartPosition, the transition before it
    // is shortened to leave that second. With 44100 samples to the second, an object of 60000 gets
    // a transition of 15900.
    if (x->ple_EndZeit - GetPLEStartPosition(x) < run.oneSecond) {
        // A transition shortened to nothing is not laid.
        const int32_t length = ObjectLength(x) - run.oneSecond;
        if (length > 0)
            transitions::SetTransitionLength(a, p, length, false);
        else
            LayTransition(run, p, 0, nullptr, 0);
    }
    SampleInfo* track0 = StyleTrack(a, WIZ_TRACK_MATERIAL);
    PlayListEntry* lastClip = GetLastMaterialObject(a);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        if (t == track0)
            continue;
        // On each other track, r starts exactly with x and s ends exactly with p. A track with
        // neither has nothing to fade at this cut.
        PlayListEntry* r = GroupPartnerOnTrack(t, x, true);
        PlayListEntry* s = GroupPartnerOnTrack(t, p, false);
        if (!r && !s)
            continue;
        CTransitionInfo info;
        // Read from p after the shortening above, so a changed transition is the one passed on to
        // the overlays.
        info.UpdateForPLE(p);
        const int32_t f = info.GetLength(a);
        const int32_t fade = info.GetDefaultFadeLength(a);
        // The last clip is left out because no cut follows it.
        const bool rEndsWithX = r && r->ple_EndZeit == x->ple_EndZeit && x != lastClip;
        // Overlays that meet or overlap get the clip's own transition. If both exist with a gap
        // between them, none of the branches applies and neither is changed.
        if (r && s && s->ple_EndZeit >= r->ple_StartZeit) {
            info.ApplyToPLE(s, f, false);
            if (PlayListEntry* after = modelwalk::NextObject(p); after && IsInSingleTrackTransition(after))
                after->ple_Flags2 |= 0x20000u;
            if (rEndsWithX)
                r->ple_EndOffset = std::min(fade, ObjectLength(r));
        } else if (s && !r) {
            // With no transition length the overlay ends hard, like the clip. Otherwise the fade
            // is capped by the object: a default of 44100 on an object of 30000 becomes 30000.
            if (f > 0)
                s->ple_EndOffset = std::min(fade, ObjectLength(s));
        } else if (r && !s) {
            if (f > 0) {
                r->ple_StartOffset = std::min(fade, ObjectLength(r));
                if (rEndsWithX)
                    r->ple_EndOffset = std::min(fade, ObjectLength(r));
            }
        }
    }
}

// One pass covers every cut, since each clip handles the one before it. Cancelling is tested on
// entry, not between clips.
void FadeGroupEdges(StyleRunContext& run) {
    if (run.Cancelled())
        return;
    for (PlayListEntry* x = GetFirstMaterialObject(run.arrangement); x; x = NextMaterialObject(x))
        FadeAroundObject(run, x);
}
