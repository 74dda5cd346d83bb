/*
 * Runs a style production over an arrangement: a fixed chain of stages reads and edits the objects
 * through one shared StyleRunContext. The selectors find material by the ple_WizardFlags marks and
 * choose style entries by their flags, pass and frequency, while NoteEntryUsed and AgeStyleEntries
 * carry the entry state from one use to the next. The edit functions change positions in place and
 * then restore the start order of each track, which the walks rely on. After stages that can move
 * the end of the material, UpdateMaterialBounds must run so that the music follows. All random
 * choices draw on one generator, so the order of draws is part of the result.
 */
#include "wizards/StyleProduction.h"

#include "wizards/StyleList.h"

#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectOperations.h"
#include "titles/Transitions.h"

#include <algorithm>
#include <cstring>

namespace {

// Without a call to SeedStyleRandom the state starts at 1, so the sequence is the same in each
// process.
uint32_t g_randomState = 1; // GUI thread only

CLoggerRegistryItem& StyleLog() {
    static CLoggerRegistryItem item("ASP: StyleWizard", 1);
    return item;
}

// Restores ascending start order after positions were edited in place. The objects are collected
// into a vector first because unlinking them during the walk would cut the walk's own chain. A
// track already in order is left untouched.
void ResortTrack(SampleInfo* track) {
    if (!track)
        return;
    std::vector<PlayListEntry*> objects;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        objects.push_back(o);
    if (std::is_sorted(objects.begin(), objects.end(), [](const PlayListEntry* a, const PlayListEntry* b) {
            return a->ple_StartZeit < b->ple_StartZeit;
        }))
        return;
    // The sort must be stable: objects with the same start keep their relative order, so repeated
    // edits do not swap them.
    std::stable_sort(objects.begin(), objects.end(), [](const PlayListEntry* a, const PlayListEntry* b) {
        return a->ple_StartZeit < b->ple_StartZeit;
    });
    // All nodes leave the list before the first is appended again; each is then linked once, and
    // the count passed along ends where it began.
    for (PlayListEntry* o : objects)
        ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, 0);
    for (PlayListEntry* o : objects)
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
}

// Moves the timeline position only; the source fields such as ple_EndSample stay, so the object
// plays the same content elsewhere. The track may be out of order afterwards, so the caller has to
// run ResortTrack.
void MoveFields(PlayListEntry* o, int32_t delta) {
    o->ple_StartZeit += delta;
    o->ple_EndZeit += delta;
    o->ple_TempEndZeit = o->ple_EndZeit;
}

} // namespace

// ---- Host, context and log ----

bool CHeadlessStyleRunHost::EscapePressed() {
    // The top bit tells whether the key is down at the moment of the call.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void CHeadlessStyleRunHost::SetStatus(const char* text) {
    GlobalLogPrintf(StyleLog().GetLevel(), "Style Wizard : %s", text ? text : "");
}

// Keeps the text id for later inspection and answers as if the first button had been pressed, so a
// run without a window never waits.
bool CHeadlessStyleRunHost::Ask(UINT text, const char*, UINT, UINT, const char*) {
    asked.push_back(text);
    return true;
}

// The cancelled flag is sticky: a later call returns true even when the key is up again or there
// is no host.
bool StyleRunContext::CheckEscape() {
    if (host && host->EscapePressed())
        runFlags |= STYLE_RUN_CANCELLED;
    return Cancelled();
}

void StyleRunContext::Status(const char* text) {
    if (host)
        host->SetStatus(text);
}

void LogStyleStatus(const char* text) {
    GlobalLogPrintf(StyleLog().GetLevel(), "Style Wizard Status : %s", text ? text : "");
}

// ---- Generator ----

void SeedStyleRandom(uint32_t seed) {
    g_randomState = seed;
}

// Linear congruential step; the unsigned multiplication wraps modulo 2^32 by design. Bits 16 to 30
// form the result. From state 1 the next state is 2745024, and shifted right by 16 that gives 41.
int StyleRand() {
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

// ---- Walks ----

SampleInfo* StyleTrack(ProjektInfo* arrangement, int32_t index) {
    return arrangement ? GetTrackByIndex(arrangement, index) : nullptr;
}

// An object without a sample yields 0, so it fails every kind mask test.
uint32_t StyleKindOf(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0u;
}

bool IsInSingleTrackTransition(const PlayListEntry* object) {
    return object && (object->ple_Flags2 & PLE2_TRANSITION);
}

int32_t ObjectLength(const PlayListEntry* object) {
    return object ? object->ple_EndZeit - object->ple_StartZeit : 0;
}

// Steps over transition objects whatever their marks, but ends at the first other object that has
// neither mark. The walk therefore covers one connected run: with material, transition, material,
// unmarked, material it goes from the first to the third object and then returns null.
PlayListEntry* NextMaterialObject(PlayListEntry* object) {
    for (PlayListEntry* o = object ? modelwalk::NextObject(object) : nullptr; o;
         o = modelwalk::NextObject(o)) {
        if (IsInSingleTrackTransition(o))
            continue;
        return (o->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI)) ? o : nullptr;
    }
    return nullptr;
}

// ---- Selectors ----

VideoStyleListEntry* GetCurrentStyle() {
    if (!SampleBase)
        return nullptr;
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s))
        if (s->vs_Flags & STYLE_FLAG_CURRENT)
            return s;
    // With no style marked, the first of the list stands in, so null means that there is no style
    // base or no style.
    return CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList);
}

// The old mark is cleared before the name is checked. An empty name counts as success and a failed
// search returns 0, but both leave no style marked, and GetCurrentStyle then falls back to the
// first. The comparison is case-sensitive, and the first of several equal names wins.
int SelectStyleByName(const char* name) {
    ClearStyleFlags(STYLE_FLAG_CURRENT);
    if (!name || !*name)
        return 1;
    if (!SampleBase)
        return 0;
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s))
        if (std::strcmp(s->vs_Name, name) == 0) {
            s->vs_Flags |= STYLE_FLAG_CURRENT;
            return 1;
        }
    return 0;
}

// Requires WIZ_MATERIAL itself; an object marked only WIZ_COMBI can continue a material walk but
// cannot start one.
PlayListEntry* GetFirstMaterialObject(ProjektInfo* arrangement) {
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(arrangement, 0)); o;
         o = modelwalk::NextObject(o))
        if ((o->ple_WizardFlags & WIZ_MATERIAL) && !IsInSingleTrackTransition(o))
            return o;
    return nullptr;
}

// Searches back from the end of the track and ignores unmarked objects on the way, so it can
// return an object that lies beyond the point where NextMaterialObject stops.
PlayListEntry* GetLastMaterialObject(ProjektInfo* arrangement) {
    for (PlayListEntry* o = modelwalk::LastObject(StyleTrack(arrangement, 0)); o;
         o = modelwalk::PrevObject(o))
        if ((o->ple_WizardFlags & WIZ_MATERIAL) && !IsInSingleTrackTransition(o))
            return o;
    return nullptr;
}

// Both ends are inclusive. With clips at 0..100 and 100..200, position 100 returns the earlier
// one, as it comes first in the walk.
PlayListEntry* GetMaterialObjectAt(ProjektInfo* arrangement, int32_t position) {
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(arrangement, 0)); o;
         o = modelwalk::NextObject(o))
        if ((o->ple_WizardFlags & WIZ_MATERIAL) && !IsInSingleTrackTransition(o) &&
            o->ple_StartZeit <= position && position <= o->ple_EndZeit)
            return o;
    return nullptr;
}

// The audio mask has several bits, and one of them is enough. The material mark is needed on the
// music track as well; unmarked audio there is passed over.
PlayListEntry* GetFirstMusicObject(ProjektInfo* arrangement) {
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(arrangement, WIZ_TRACK_MUSIC)); o;
         o = modelwalk::NextObject(o))
        if ((o->ple_WizardFlags & WIZ_MATERIAL) && (StyleKindOf(o) & WIZ_KIND_AUDIO))
            return o;
    return nullptr;
}

PlayListEntry* GetLastMusicObject(ProjektInfo* arrangement) {
    for (PlayListEntry* o = modelwalk::LastObject(StyleTrack(arrangement, WIZ_TRACK_MUSIC)); o;
         o = modelwalk::PrevObject(o))
        if ((o->ple_WizardFlags & WIZ_MATERIAL) && (StyleKindOf(o) & WIZ_KIND_AUDIO))
            return o;
    return nullptr;
}

// A kindMask of -1 counts every kind. Objects of another kind are skipped without ending the walk,
// and the total covers just the counted ones. The total is set to 0 first, so it is valid even
// when nothing is found.
int32_t CountMaterialObjects(ProjektInfo* arrangement, int32_t kindMask, int32_t* totalLength) {
    if (totalLength)
        *totalLength = 0;
    int32_t n = 0;
    for (PlayListEntry* o = GetFirstMaterialObject(arrangement); o; o = NextMaterialObject(o)) {
        if (kindMask != -1 && !(StyleKindOf(o) & static_cast<uint32_t>(kindMask)))
            continue;
        ++n;
        if (totalLength)
            *totalLength += ObjectLength(o);
    }
    return n;
}

// Wildcards are -1 for type and pass but 0 for frequency, so a frequency of -1 is compared as a
// real value. Entries bound to a position are refused here.
bool IsEntryMatch(const VideoStyleEffect* e, int32_t type, int32_t pass, int32_t frequency) {
    return e && (e->ve_Flags & STYLE_ENTRY_ACTIVE) && (type == -1 || e->ve_Type == type) &&
           (pass == -1 || e->ve_Pass == pass) && (frequency == 0 || e->ve_Frequency == frequency) &&
           !(e->ve_Flags & STYLE_ENTRY_POSITIONED);
}

// A null style gives an empty loop. The step reads the node after the body has run, so the body
// must not free or unlink e.
#define FOR_ENTRIES(style, e)                                                                                \
    for (VideoStyleEffect* e = (style) ? CountedListFirst<VideoStyleEffect>((style)->vs_Entries) : nullptr;  \
         e; e = CountedListNext(e))

// Includes positioned entries, which CountMatchingEntries leaves out, so the two counts can differ
// for the same type.
int32_t CountActiveEntries(VideoStyleListEntry* style, int32_t type) {
    int32_t n = 0;
    FOR_ENTRIES(style, e)
    if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && (type == -1 || e->ve_Type == type))
        ++n;
    return n;
}

int32_t CountMatchingEntries(VideoStyleListEntry* style, int32_t type, int32_t frequency) {
    int32_t n = 0;
    FOR_ENTRIES(style, e)
    if (IsEntryMatch(e, type, -1, frequency))
        ++n;
    return n;
}

int32_t CountEntriesInPass(VideoStyleListEntry* style, int32_t type, int32_t pass, int32_t frequency) {
    int32_t n = 0;
    FOR_ENTRIES(style, e)
    if (IsEntryMatch(e, type, pass, frequency) && !(e->ve_Flags & (STYLE_ENTRY_FIRST | STYLE_ENTRY_LAST)))
        ++n;
    return n;
}

// Returns the count of the lowest pass that has entries. When none has, the result is 0 and *pass
// is left at 3, so callers must test the result and not the pass. An entry that NoteEntryUsed put
// on pass 0 is not found here.
int32_t FindEntryPass(VideoStyleListEntry* style, int32_t type, int32_t* pass, int32_t frequency) {
    for (int32_t p = 1; p <= 3; ++p) {
        if (pass)
            *pass = p;
        if (const int32_t n = CountEntriesInPass(style, type, p, frequency))
            return n;
    }
    return 0;
}

int32_t GetIntensityObjectCount(ProjektInfo* arrangement, VideoStyleListEntry* style) {
    if (!arrangement || !style)
        return 0;
    const int32_t n = CountMaterialObjects(arrangement, -1, nullptr);
    if (n == 0)
        return 0;
    // The fraction is cut off, but at least one object remains: intensity 50 with 7 objects gives
    // 3, and intensity 10 with 4 objects gives 0.4, raised to 1.
    return std::max<int32_t>(1, static_cast<int32_t>(style->vs_Intensity * 0.01 * n));
}

// An entry without a minimum (-1) enters the average with the caller's value: minimums of 1000 and
// -1 with otherwise 2000 give 1500. No matching entry gives 0, which also avoids the division.
int32_t GetAverageEntryMinLength(VideoStyleListEntry* style, int32_t type, int32_t frequency,
                                 int32_t otherwise) {
    int64_t sum = 0;
    int32_t n = 0;
    FOR_ENTRIES(style, e)
    if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && (type == -1 || e->ve_Type == type) &&
        (frequency == 0 || e->ve_Frequency == frequency)) {
        sum += e->ve_MinLength == -1 ? otherwise : e->ve_MinLength;
        ++n;
    }
    return n ? static_cast<int32_t>(sum / n) : 0;
}

int32_t GetAverageEntryMaxLength(VideoStyleListEntry* style, int32_t type, int32_t frequency) {
    int64_t sum = 0;
    int32_t n = 0;
    FOR_ENTRIES(style, e)
    if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && (type == -1 || e->ve_Type == type) &&
        (frequency == 0 || e->ve_Frequency == frequency)) {
        // One entry without an upper limit leaves no meaningful average, so the whole result is 0,
        // the same as for no matching entry.
        if (e->ve_MaxLength == -1)
            return 0;
        sum += e->ve_MaxLength;
        ++n;
    }
    return n ? static_cast<int32_t>(sum / n) : 0;
}

// One bit of the mask is enough, and the active flag counts only if the caller puts it in the
// mask. The 64-bit sum is capped at INT32_MAX instead of wrapping.
int32_t SumEntryMinLength(VideoStyleListEntry* style, uint32_t flagMask, int32_t otherwise) {
    int64_t sum = 0;
    FOR_ENTRIES(style, e)
    if (e->ve_Flags & flagMask)
        sum += e->ve_MinLength == -1 ? otherwise : e->ve_MinLength;
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

// Takes the type literally, without the -1 wildcard, and accepts positioned entries, unlike
// FindFirstMatchingEntry.
VideoStyleEffect* FindActiveEntryOfType(VideoStyleListEntry* style, int32_t type) {
    FOR_ENTRIES(style, e)
    if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && e->ve_Type == type)
        return e;
    return nullptr;
}

VideoStyleEffect* FindFirstMatchingEntry(VideoStyleListEntry* style, int32_t type) {
    FOR_ENTRIES(style, e)
    if (IsEntryMatch(e, type, -1, 0))
        return e;
    return nullptr;
}

// Puts each entry on pass 1, where FindEntryPass starts, makes it ready at once and drops its
// bound object, so no pointer from an earlier run stays behind.
void ResetStyleEntryState(VideoStyleListEntry* style) {
    FOR_ENTRIES(style, e) {
        e->ve_Pass = 1;
        e->ve_Reuse = STYLE_REUSE_READY;
        e->ve_Bound = nullptr;
    }
}

// The cap keeps the counter from growing without end.
void AgeStyleEntries(VideoStyleListEntry* style) {
    FOR_ENTRIES(style, e)
    e->ve_Reuse = std::min(e->ve_Reuse + 1, STYLE_REUSE_READY);
}

// Frequency 1 moves the entry to pass 0, out of reach of FindEntryPass. Frequency 2 moves it on
// one pass per use and holds it at 3. Other frequencies keep their pass.
void NoteEntryUsed(VideoStyleEffect* entry) {
    if (!entry)
        return;
    if (entry->ve_Frequency == 1)
        entry->ve_Pass = 0;
    else if (entry->ve_Frequency == 2)
        entry->ve_Pass = std::min(entry->ve_Pass + 1, 3);
    // Frequency -1 skips the waiting time, so such an entry stays ready directly after use. The
    // others have to be aged again by AgeStyleEntries.
    if (entry->ve_Frequency != -1)
        entry->ve_Reuse = 0;
    entry->ve_Flags &= ~STYLE_ENTRY_RETRY;
}

bool IsEntryReadyForReuse(const VideoStyleEffect* entry) {
    return entry && entry->ve_Reuse >= STYLE_REUSE_READY;
}

// Collects the eligible objects of the track, then draws up to *count of them without repetition.
// Fewer come back when the candidates run out, and a mode other than 1 or 2 gives none. Inserting
// and picking both consume random numbers, so changing either alters later choices for the same
// seed.
std::vector<PlayListEntry*> PickRandomMaterialObjects(ProjektInfo* arrangement, SampleInfo* track, int mode,
                                                      int32_t kindMask, int32_t maxLength, int32_t* count) {
    std::vector<PlayListEntry*> result;
    if (!arrangement || !count) {
        if (count)
            *count = 0;
        return result;
    }
    if (!track)
        track = StyleTrack(arrangement, 0);
    // The outer objects come from track 0 even when another track is searched.
    PlayListEntry* first = GetFirstMaterialObject(arrangement);
    PlayListEntry* last = GetLastMaterialObject(arrangement);
    std::vector<PlayListEntry*> candidates;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
        if (mode == 1) {
            if (o == first || o == last || (o->ple_WizardFlags & WIZ_COMBI))
                continue;
        } else if (mode == 2) {
            if (o->ple_WizardFlags & WIZ_INSERT)
                continue;
        } else {
            continue;
        }
        if (kindMask != -1 && !(StyleKindOf(o) & static_cast<uint32_t>(kindMask)))
            continue;
        if (maxLength != -1 && maxLength < ObjectLength(o))
            continue;
        // Objects already handled or lying in a transition are refused in both modes, as are those
        // without the material mark.
        if ((o->ple_WizardFlags & WIZ_HANDLED) || IsInSingleTrackTransition(o) ||
            !(o->ple_WizardFlags & WIZ_MATERIAL))
            continue;
        if (candidates.empty())
            candidates.push_back(o);
        else
            candidates.insert(candidates.begin() + StyleRand() % static_cast<int>(candidates.size()), o);
    }
    while (static_cast<int32_t>(result.size()) < *count && !candidates.empty()) {
        const size_t at = static_cast<size_t>(StyleRand()) % candidates.size();
        result.push_back(candidates[at]);
        // Removing the drawn candidate ensures that no object is returned twice.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
    }
    *count = static_cast<int32_t>(result.size());
    return result;
}

PlayListEntry* PickRandomMaterialObject(ProjektInfo* arrangement, SampleInfo* track, int mode,
                                        int32_t kindMask, int32_t maxLength) {
    int32_t n = 1;
    std::vector<PlayListEntry*> one =
        PickRandomMaterialObjects(arrangement, track, mode, kindMask, maxLength, &n);
    return one.empty() ? nullptr : one.front();
}

// Draws a length from the minimum upward in whole steps of r. With r 44100, minimum 44100 and
// maximum 132300, span / r is 3 and the results are 44100, 88200 or 132300.
int32_t GetRandomCutLength(ProjektInfo* arrangement, const VideoStyleEffect* entry) {
    if (!arrangement || !entry)
        return 0;
    const int32_t r = arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100;
    const int64_t min = entry->ve_MinLength;
    const int64_t span = static_cast<int64_t>(entry->ve_MaxLength) + r - min;
    // A maximum not above the minimum leaves a single choice; the minimum is returned and no
    // random number is drawn.
    if (span <= r)
        return static_cast<int32_t>(min);
    return static_cast<int32_t>(min + static_cast<int64_t>(r) * (StyleRand() % (span / r)));
}

void ClearStyleFlags(uint32_t bits) {
    if (!SampleBase)
        return;
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s))
        s->vs_Flags &= ~bits;
}

// Covers every track, so marks on sound and music objects go too.
void ClearWizardMarks(ProjektInfo* arrangement, uint32_t bits) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            o->ple_WizardFlags &= ~bits;
}

void FreeStyleEffect(VideoStyleEffect* entry) {
    if (entry)
        CoreFree(entry, sizeof(VideoStyleEffect), STYLE_MEMTYPE);
}

void FreeStyleEffects(VideoStyleListEntry* style) {
    if (!style)
        return;
    // The node's address is used as the entry's address, so the list node has to stay the first
    // member of VideoStyleEffect. FreeAllStyles relies on the same layout for the styles.
    while (TListNode* n = ListRemHead(&style->vs_Entries.list, &style->vs_Entries.count, 0))
        FreeStyleEffect(reinterpret_cast<VideoStyleEffect*>(n));
}

// Does not unlink the style; the caller must have taken it off its list. The entries go first
// because their list head lies inside the style's own memory.
void FreeStyle(VideoStyleListEntry* style) {
    if (!style)
        return;
    FreeStyleEffects(style);
    CoreFree(style, sizeof(VideoStyleListEntry), STYLE_MEMTYPE);
}

// Pointers obtained earlier from GetCurrentStyle or the entry finders are dangling after this.
void FreeAllStyles() {
    if (!SampleBase)
        return;
    while (TListNode* n =
               ListRemHead(&SampleBase->sb_VideoStyleList.list, &SampleBase->sb_VideoStyleList.count, 0))
        FreeStyle(reinterpret_cast<VideoStyleListEntry*>(n));
}

// ---- Edits ----

void MoveObjectOnTrack(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta) {
    if (!object || delta == 0)
        return;
    MoveFields(object, delta);
    ResortTrack(FindTrackOfObjectIn(arrangement, object));
}

// The object itself starts at the given position, so it moves along with what follows.
void ShiftObjectAndFollowers(StyleRunContext& run, PlayListEntry* object, int32_t delta) {
    if (object)
        ShiftObjectsFrom(run, object->ple_StartZeit, delta);
}

// An object that began before the position stays, even if it reaches past it. With from 1000 and
// delta -200, one at 900..1500 stays while one at 1000 goes to 800.
void ShiftObjectsFrom(StyleRunContext& run, int32_t from, int32_t delta) {
    if (delta == 0 || !run.arrangement)
        return;
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(run.arrangement); t; t = modelwalk::NextTrack(t), ++index) {
        // The music is left out here; UpdateMaterialBounds moves it through ShiftTrailingMusic,
        // and shifting it here too would count the change twice.
        if (index == WIZ_TRACK_MUSIC)
            continue;
        bool moved = false;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_StartZeit >= from) {
                MoveFields(o, delta);
                moved = true;
            }
        // Sorted only after the walk has ended. A negative delta can put a moved object before one
        // that stayed, as with 800 and 900 above.
        if (moved)
            ResortTrack(t);
    }
}

PlayListEntry* FindSoundPartner(ProjektInfo* arrangement, PlayListEntry* clip) {
    if (!arrangement || !clip)
        return nullptr;
    if (PlayListEntry* a = GetAudioOfVideoObjectOnTrack(clip, StyleTrack(arrangement, WIZ_TRACK_SOUND)))
        return a;
    SampleInfo* own = FindTrackOfObjectIn(arrangement, clip);
    SampleInfo* next = own ? modelwalk::NextTrack(own) : nullptr;
    // Both ends have to agree within 10: for a clip at 0..1000, an object at 8..1005 fits, and one
    // at 0..1011 does not.
    for (PlayListEntry* o = modelwalk::FirstObject(next); o; o = modelwalk::NextObject(o))
        if (std::abs(o->ple_StartZeit - clip->ple_StartZeit) <= 10 &&
            std::abs(o->ple_EndZeit - clip->ple_EndZeit) <= 10)
            return o;
    return nullptr;
}

// The position must lie strictly inside the clip, so neither piece is empty; otherwise nothing
// changes and null is returned.
PlayListEntry* SplitClipAndSound(StyleRunContext& run, PlayListEntry* clip, int32_t position) {
    if (!clip || position <= clip->ple_StartZeit || position >= clip->ple_EndZeit)
        return nullptr;
    // Looked up before the split, because afterwards the clip's end has changed and the comparison
    // of both ends would fail.
    PlayListEntry* sound = FindSoundPartner(run.arrangement, clip);
    PlayListEntry* right = SplitObject(run.arrangement, clip, position);
    if (!right)
        return nullptr;
    // If the sound cannot be split, the split of the clip still stands. The right sound piece
    // takes over all marks of the left one.
    if (sound)
        if (PlayListEntry* r = SplitObject(run.arrangement, sound, position))
            r->ple_WizardFlags = sound->ple_WizardFlags;
    RenumberGroupsOfPastedObjects(run.arrangement);
    right->ple_WizardFlags |= WIZ_MATERIAL;
    return right;
}

// For a clip at 1000..5000 and length 3000, removed is 1000, the new end is 4000, and what started
// at 5000 or later moves back by 1000. A length that is not shorter than the clip, or not
// positive, changes nothing and returns 0.
int32_t TrimClipEnd(StyleRunContext& run, PlayListEntry* clip, int32_t length) {
    if (!clip || length <= 0 || length >= ObjectLength(clip))
        return 0;
    const int32_t removed = ObjectLength(clip) - length;
    // Kept because the loop changes the clip's end, while the followers must be found by the old
    // one.
    const int32_t oldEnd = clip->ple_EndZeit;
    PlayListEntry* sound = FindSoundPartner(run.arrangement, clip);
    for (PlayListEntry* o : {clip, sound}) {
        // A partner too short to lose the amount keeps its length, so it never ends up empty or
        // reversed.
        if (!o || o->ple_EndZeit - removed <= o->ple_StartZeit)
            continue;
        o->ple_EndZeit -= removed;
        o->ple_EndSample -= removed;
        o->ple_TempEndZeit = o->ple_EndZeit;
        // The offsets must not exceed the shortened length.
        o->ple_EndOffset = std::min(o->ple_EndOffset, ObjectLength(o));
        o->ple_StartOffset = std::min(o->ple_StartOffset, ObjectLength(o));
    }
    ShiftObjectsFrom(run, oldEnd, -removed); // everything that started at or after the old end
    return removed;
}

// Passes the change of the material end on to the music. A second call without edits between gives
// a delta of 0. The first call measures against whatever materialEnd held before, which is 0 in a
// fresh context.
void UpdateMaterialBounds(StyleRunContext& run) {
    PlayListEntry* first = GetFirstMaterialObject(run.arrangement);
    PlayListEntry* last = GetLastMaterialObject(run.arrangement);
    run.materialStart = first ? first->ple_StartZeit : 0;
    // Must be saved before the next line replaces it, or the delta would be lost.
    run.previousMaterialEnd = run.materialEnd;
    run.materialEnd = last ? last->ple_EndZeit : 0;
    ShiftTrailingMusic(run, run.materialEnd - run.previousMaterialEnd);
}

// ---- Order ----

void RunStyleStages(StyleRunContext& run) {
    // Without a host the stages run the same, just without progress or message handling between
    // them.
    auto pump = [&](int32_t overall) {
        if (run.host)
            run.host->PumpRunMessages(overall);
    };
    ApplyCutFx(run);
    pump(7);
    ComputeLengthBudget(run);
    pump(14);
    if (run.useAudioFile)
        InsertAudioFiles(run);
    pump(21);
    ApplyDeleteFx(run);
    pump(28);
    ApplyShuffleFx(run);
    pump(35);
    InsertTransitions(run);
    UpdateMaterialBounds(run);
    // The range start follows the material here, before the 3D series and the intro; later changes
    // of materialStart are not copied to it.
    run.rangeStart = run.materialStart;
    pump(42);
    Insert3DSeriesTransitions(run);
    UpdateMaterialBounds(run);
    pump(49);
    ApplyIntro(run);
    UpdateMaterialBounds(run);
    pump(56);
    FitObjectsToBars(run);
    UpdateMaterialBounds(run);
    pump(63);
    // Without scene recognition the video clips are marked as handled, so
    // PickRandomMaterialObjects passes over them while the mark stands. Pictures and titles stay
    // available.
    if (!run.recogniseScenes)
        for (PlayListEntry* o = GetFirstMaterialObject(run.arrangement); o; o = NextMaterialObject(o))
            if (StyleKindOf(o) & WIZ_KIND_VIDEO)
                o->ple_WizardFlags |= WIZ_HANDLED;
    // The points are chosen before any combi or insert effect is laid.
    PickEffectPoints(run);
    pump(70);
    ApplyCombiAndInsertFx(run);
    FadeGroupEdges(run);
    UpdateMaterialBounds(run);
    pump(77);
    // Needs the final material end, so it follows the last update of the bounds.
    FitMusicToMovie(run);
    pump(84);
    // Both ends are equal before the extro, so the shift below is just what ApplyExtro changes
    // between them: movieEnd raised from 100000 to 120000 moves the trailing music by 20000.
    run.movieEnd = run.materialEnd;
    ApplyExtro(run);
    ShiftTrailingMusic(run, run.movieEnd - run.materialEnd);
    pump(91);
    ApplyOriginalSoundVolume(run);
    pump(98);
}
