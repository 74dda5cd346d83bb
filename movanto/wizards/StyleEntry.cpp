// Laying one style entry on a clip: a transition entry lays its transition; an insert effect first
// fits the clip's length (or picks an entry that suits it) and is laid over the clip, keeping the
// clip's own effects and title; a combi effect is loaded as a new clip in a gap opened before the
// clip and takes over the clip's incoming transition; other entries load their file at the clip.
// The entry's pass and reuse bookkeeping is kept here.
#include "wizards/StyleProduction.h"

#include "model/ArrangementEditing.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "project/StoredVideoEffects.h"
#include "titles/TitleFiles.h"
#include "titles/Transitions.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// The program's default picture length when none is set.
constexpr int32_t kDefaultPictureSeconds = 10;

// Both insert types are laid over an existing clip and share its length fitting, title parking and
// selection.
bool IsInsertType(int32_t type) {
    return type == STYLE_TYPE_INSERT || type == STYLE_TYPE_PICTURE_INSERT;
}

// Both bounds are inclusive and -1 leaves a side open: with 100 and 300, lengths 100 and 300 fit
// and 301 does not; with -1 and 300, 0 fits too.
bool Within(int32_t n, const VideoStyleEffect* e) {
    return (e->ve_MinLength == -1 || n >= e->ve_MinLength) && (e->ve_MaxLength == -1 || n <= e->ve_MaxLength);
}

void DeselectAll(ProjektInfo* arrangement) {
    DeselectObjectsInRange(arrangement, nullptr, 0, INT32_MAX);
}

void Select(PlayListEntry* o) {
    if (o)
        o->ple_Flags |= PLE_SELECTED;
}

// The title over the clip on the other tracks, up to the start of the next clip.
PlayListEntry* TitleOverClip(ProjektInfo* arrangement, PlayListEntry* x) {
    // The range runs to the next clip's start, so a gap after x counts as well. For x at 100..200
    // and a next clip at 250, a title at 240..300 is found, while one ending exactly at 100 is
    // not.
    PlayListEntry* next = NextMaterialObject(x);
    const int32_t limit = next ? next->ple_StartZeit : x->ple_EndZeit;
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index) {
        if (index == WIZ_TRACK_MATERIAL)
            continue;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if ((StyleKindOf(o) & WIZ_KIND_TITLE) && o->ple_StartZeit < limit &&
                o->ple_EndZeit > x->ple_StartZeit)
                return o;
    }
    return nullptr;
}

bool EndsWithTfx(const char* name) {
    const size_t n = std::strlen(name);
    // The length test keeps the pointer from going in front of a name shorter than four
    // characters.
    return n >= 4 && lstrcmpiA(name + n - 4, ".tfx") == 0;
}

PlayListEntry* PreviousClip(PlayListEntry* x) {
    // Objects inside a single track transition are passed over, so the result may lie further back
    // than the direct neighbour.
    for (PlayListEntry* o = modelwalk::PrevObject(x); o; o = modelwalk::PrevObject(o))
        if (!IsInSingleTrackTransition(o))
            return o;
    return nullptr;
}

} // namespace

// Takes the values, the switch word and the state of effect 90 before a load; RestoreObjectEffects
// puts them back afterwards. A null clip gives a default record.
StyleSavedEffects SaveObjectEffects(const PlayListEntry* x) {
    StyleSavedEffects saved;
    if (!x)
        return saved;
    std::copy(std::begin(x->ple_FXValues), std::end(x->ple_FXValues), saved.values);
    saved.switchWord = x->ple_FXFlags;
    saved.effect90On = IsObjectEffectActive(x, 90, 0) != 0;
    return saved;
}

void RestoreObjectEffects(PlayListEntry* x, const StyleSavedEffects& saved) {
    if (!x)
        return;
    // The switch word is written whole before the single activations; written after them, it would
    // overwrite whatever they had set in it.
    x->ple_FXFlags = saved.switchWord;
    auto restore = [&](EffectParamId id) {
        // A saved value returns only where the clip now holds zero, so a value that the loaded
        // effect brought along wins over the clip's old one.
        if (x->ple_FXValues[id] == 0 && saved.values[id] != 0) {
            SFXSetValue(x, id, saved.values[id], 0);
            SFXSetActive(x, id);
        }
    };
    for (EffectParamId id : {12, 76, 15, 13, 65, 66, 67, 19, 74, 26})
        restore(id);
    // 78 depends on 79: it is copied only when 79 is restored, and only 79 is switched on.
    if (x->ple_FXValues[79] == 0 && saved.values[79] != 0) {
        SFXSetValue(x, 79, saved.values[79], 0);
        SFXSetValue(x, 78, saved.values[78], 0);
        SFXSetActive(x, 79);
    }
    restore(95);
    // For 90 only the active state is carried over, not a value.
    if (saved.effect90On)
        SFXSetActive(x, 90);
    const int32_t* v = x->ple_FXValues;
    const int32_t* s = saved.values;
    // 92 to 94 are handled as a group. If only 92 was saved, 93 and 94 are zeroed and made
    // passive; if all three were saved, they return together, and only when all three are zero
    // now. A mix such as 92 and 93 without 94 is not restored.
    if (v[92] == 0 && s[92] != 0 && s[93] == 0 && s[94] == 0) {
        SFXSetValue(x, 92, s[92], 0);
        SFXSetActive(x, 92);
        const int32_t zero = 0;
        SFXSetValue(x, 93, zero, 0);
        SFXSetValue(x, 94, zero, 0);
        SFXSetPassive(x, 93);
        SFXSetPassive(x, 94);
    } else if (v[92] == 0 && v[93] == 0 && v[94] == 0 && s[92] != 0 && s[93] != 0 && s[94] != 0) {
        for (EffectParamId id : {92, 93, 94}) {
            SFXSetValue(x, id, s[id], 0);
            SFXSetActive(x, id);
        }
    }
}

void SetLinkedMarks(ProjektInfo* arrangement, PlayListEntry* r, uint32_t bits) {
    if (!r)
        return;
    std::vector<PlayListEntry*> linked;
    if (r->ple_LinkId != 0)
        linked = CollectLinkedObjects(arrangement, r->ple_LinkId);
    // An unlinked object, or a link that yields no objects, still gets its own mark. Bits are only
    // added, never cleared.
    if (linked.empty())
        linked.push_back(r);
    for (PlayListEntry* o : linked)
        o->ple_WizardFlags |= bits;
}

VideoStyleEffect* PickEntryForLength(VideoStyleListEntry* style, int32_t n, int32_t type, bool lengthTest) {
    if (!style)
        return nullptr;
    // A later pass is tried only when the earlier one has no candidate, so entries of a lower pass
    // are used up first. Entries bound to the first or last position are left out, and the choice
    // within a pass is random.
    for (int32_t pass = 1; pass <= 3; ++pass) {
        std::vector<VideoStyleEffect*> candidates;
        for (auto* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e; e = CountedListNext(e))
            if (IsEntryMatch(e, type, pass, 0) && IsEntryReadyForReuse(e) &&
                !(e->ve_Flags & (STYLE_ENTRY_FIRST | STYLE_ENTRY_LAST)) && (!lengthTest || Within(n, e)))
                candidates.push_back(e);
        if (!candidates.empty())
            return candidates[static_cast<size_t>(StyleRand()) % candidates.size()];
    }
    return nullptr;
}

// Returns 1 when laying may go on, with *replacement set if another entry should be used, and 0
// when nothing suits. It may change the clip's length as a side effect.
int FitInsertLength(StyleRunContext& run, VideoStyleEffect* entry, PlayListEntry* x, bool noReplace,
                    VideoStyleEffect** replacement) {
    if (!run.style || !entry || !x || !replacement)
        return 0;
    *replacement = nullptr;
    const int32_t n = ObjectLength(x);
    const bool video = (StyleKindOf(x) & WIZ_KIND_VIDEO) != 0;
    if (entry->ve_Type == STYLE_TYPE_PICTURE_INSERT && video) {
        // The flag tells ApplyStyleEntryToObject to leave out the entry's first file and to load
        // its further files instead.
        entry->ve_Flags |= STYLE_ENTRY_RETRY;
        return 1;
    }
    // With noReplace, an entry not yet ready is still used and goes on to the length check. The
    // substitute has to suit the length only when x is video.
    if (!IsEntryReadyForReuse(entry) && !noReplace) {
        *replacement = PickEntryForLength(run.style, n, entry->ve_Type, video);
        return *replacement ? 1 : 0;
    }
    if (Within(n, entry))
        return 1;
    // The nearer bound is the target: for 100 to 300, a clip of 80 goes to 100 and one of 400 to
    // 300. Since Within failed, the bound chosen here is never -1.
    const int32_t target =
        (entry->ve_MinLength != -1 && n < entry->ve_MinLength) ? entry->ve_MinLength : entry->ve_MaxLength;
    // A clip marked WIZ_FITTED keeps its length; for it, only another entry can solve the
    // mismatch.
    if (!(x->ple_WizardFlags & WIZ_FITTED) && SetClipLength(run, x, target, false))
        return 1;
    if (noReplace)
        return 0;
    *replacement = PickEntryForLength(run.style, n, entry->ve_Type, true);
    return *replacement ? 1 : 0;
}

// Returns the object loaded from the entry's first file. Null does not always mean failure:
// transitions and entries without a first file to load also give null, yet are noted as used. In
// flags, 0x01 forbids replacing the entry and 0x02 selects other load flags.
PlayListEntry* ApplyStyleEntryToObject(StyleRunContext& run, PlayListEntry* x, VideoStyleEffect* entry,
                                       uint32_t flags) {
    ProjektInfo* a = run.arrangement;
    if (!a || !x || !run.style || !entry || ObjectLength(x) <= 0)
        return nullptr;
    const int32_t type = entry->ve_Type;
    if (IsInsertType(type)) {
        VideoStyleEffect* replacement = nullptr;
        if (!FitInsertLength(run, entry, x, (flags & 0x01u) != 0, &replacement))
            return nullptr;
        // The substitute was searched with the same type, so type above remains in use; its files,
        // text and bookkeeping now count.
        if (replacement)
            entry = replacement;
    }
    if (type == STYLE_TYPE_TRANSITION) {
        LayEntryTransition(run, x, entry);
        NoteEntryUsed(entry);
        return nullptr;
    }
    char path[STYLE_PATH_SIZE * 2] = {};
    const bool havePath = entry->ve_FileCount > 0 &&
                          JoinStyleValue(path, sizeof path, run.style->vs_Folder, entry->ve_Files[0]);
    PlayListEntry* previous = PreviousClip(x);
    CTransitionInfo t;
    // The transition is read before any shift or load, because a combi clip will later sit between
    // these two clips and take it over.
    t.UpdateForPLE(previous ? previous : x);
    const int32_t tLength = std::max(0, t.GetLength(a));

    PlayListEntry* parked = nullptr;
    int32_t parkedStart = 0;
    if (IsInsertType(type))
        if ((parked = TitleOverClip(a, x))) {
            // The title waits behind the last object of track 0 while the effect loads. Its old
            // start is remembered for the way back.
            parkedStart = parked->ple_StartZeit;
            MoveObjectOnTrack(a, parked, GetEndOfLastObject(a, 0) - parked->ple_StartZeit);
        }

    int32_t p = x->ple_StartZeit;
    bool load = havePath;
    if (IsInsertType(type)) {
        // The insert begins after any overlap with the previous clip: for x at 100 and a previous
        // end of 120, p is 120. Without a previous clip it goes to the middle of x.
        p = previous ? std::max(x->ple_StartZeit, previous->ple_EndZeit)
                     : x->ple_StartZeit + ObjectLength(x) / 2;
        if (type == STYLE_TYPE_PICTURE_INSERT && (entry->ve_Flags & STYLE_ENTRY_RETRY))
            load = false;
    } else if (type == STYLE_TYPE_COMBI) {
        p = previous ? std::max(x->ple_StartZeit, previous->ple_EndZeit) : x->ple_StartZeit;
        // The gap is a generous estimate, since the loaded length isn't known yet; a minimum of -1
        // simply loses to the ten seconds. p was taken before the shift, so the new clip lands
        // where x used to begin.
        const int32_t room = std::max(entry->ve_MinLength, kDefaultPictureSeconds * run.oneSecond) + tLength;
        ShiftObjectAndFollowers(run, x, room);
    }
    DeselectAll(a);
    if (type != STYLE_TYPE_COMBI)
        Select(x);
    const StyleSavedEffects saved = SaveObjectEffects(x);
    uint32_t loadFlags = ((flags & 0x02u) ? 0x31A1u : 0x11A1u) | 0x10000000u;
    PlayListEntry* r = nullptr;
    if (load) {
        MoveRangeStartMarker(a, p, -1, 24);
        r = LoadFileIntoArrangement(path, path, WIZ_TRACK_MATERIAL, p, a, 2, 1, 0, loadFlags, -1);
    }
    RestoreObjectEffects(x, saved);

    // If an object linked to x now lies on the title's track, the parked title gives way and is
    // deleted. Otherwise it returns to its old start and is pulled left if it sticks out: with x
    // ending at 500, a title at 400..550 ends up at 350..500.
    if (parked) {
        SampleInfo* titleTrack = FindTrackOfObjectIn(a, parked);
        bool covered = false;
        if (x->ple_LinkId != 0)
            for (PlayListEntry* o : CollectLinkedObjects(a, x->ple_LinkId))
                covered |= o != parked && FindTrackOfObjectIn(a, o) == titleTrack;
        if (covered) {
            DeleteObjectFromProject(a, parked);
        } else {
            MoveObjectOnTrack(a, parked, parkedStart - parked->ple_StartZeit);
            if (parked->ple_EndZeit > x->ple_EndZeit)
                MoveObjectOnTrack(a, parked, x->ple_EndZeit - parked->ple_EndZeit);
        }
    }

    if (type == STYLE_TYPE_COMBI && r) {
        if (entry->ve_MinLength != -1 && ObjectLength(r) < entry->ve_MinLength)
            SetClipLength(run, r, entry->ve_MinLength, false);
        else if (entry->ve_MaxLength != -1 && ObjectLength(r) > entry->ve_MaxLength)
            SetClipLength(run, r, entry->ve_MaxLength, true);
        // Corrects the estimated gap. If x was moved from 1000 to 1500 and the clip occupies
        // 1000..1300, x and its followers move back by 200.
        if (r->ple_EndZeit != x->ple_StartZeit)
            ShiftObjectAndFollowers(run, x, r->ple_EndZeit - x->ple_StartZeit);
        if (FindTrackOfObjectIn(a, r) == StyleTrack(a, WIZ_TRACK_MATERIAL)) {
            // The combi clip takes the transition x had from its predecessor, on both sides.
            if (PlayListEntry* before = PreviousClip(r)) {
                // r's edit flags are held across the change to its predecessor, so only the later
                // call on r itself may alter them.
                const uint32_t third = r->ple_EditFlags;
                t.ApplyToPLE(before, tLength, false);
                r->ple_EditFlags = third;
            }
            t.ApplyToPLE(r, tLength, false);
        }
        if (entry->ve_Text[0])
            SetTitleText(a, r, entry->ve_Text, false);
        // x becomes available for handling again, while the new clip and its linked objects count
        // as done; WIZ_FITTED also keeps FitInsertLength from resizing them.
        x->ple_WizardFlags &= ~WIZ_HANDLED;
        SetLinkedMarks(a, r, WIZ_HANDLED | WIZ_COMBI | WIZ_FITTED);
    }
    if (entry->ve_Text[0])
        SetTitleText(a, x, entry->ve_Text, false);

    if (entry->ve_FileCount >= 2 &&
        (type != STYLE_TYPE_PICTURE_INSERT || (entry->ve_Flags & STYLE_ENTRY_RETRY))) {
        // Slot 0 was dealt with above. A value that cannot be joined to the style folder is
        // skipped without stopping the rest.
        for (int32_t slot = 1; slot < entry->ve_FileCount && slot < STYLE_FILE_SLOTS; ++slot) {
            char more[STYLE_PATH_SIZE * 2];
            if (!JoinStyleValue(more, sizeof more, run.style->vs_Folder, entry->ve_Files[slot]))
                continue;
            const bool title = EndsWithTfx(entry->ve_Files[slot]);
            DeselectAll(a);
            int32_t at = 0;
            uint32_t moreFlags = (flags & 0x02u) ? 0x3081u : 0x1081u;
            if (IsInsertType(type)) {
                at = x->ple_StartZeit;
                Select(x);
            } else if (type == STYLE_TYPE_COMBI && r) {
                // On a combi clip a title starts with the clip, and other files go to its middle.
                // For types that are neither insert nor combi, the position stays 0 and nothing is
                // selected.
                at = title ? r->ple_StartZeit : r->ple_StartZeit + ObjectLength(r) / 2;
                if (title)
                    moreFlags |= 0x0100u;
                Select(r);
            }
            // Each further load could touch x's effects, so they are saved and restored around
            // every one.
            const StyleSavedEffects before = SaveObjectEffects(x);
            PlayListEntry* c = LoadFileIntoArrangement(more, more, title ? 2 : WIZ_TRACK_MATERIAL, at, a, 2,
                                                       1, 0, moreFlags, -1);
            RestoreObjectEffects(x, before);
            if (c && entry->ve_Text[0])
                SetTitleText(a, c, entry->ve_Text, false);
        }
    }
    NoteEntryUsed(entry);
    return r;
}
