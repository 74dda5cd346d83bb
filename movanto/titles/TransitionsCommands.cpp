// The commands that put transitions on objects and change transition and object lengths, the
// holder objects of effect transitions, and the preview range of a transition.
#include "titles/Transitions.h"
#include "titles/TransitionsInternal.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ArrangementLength.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ObjectsOnTracks.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "project/ProjectLoader.h"
#include "project/TransitionPresetFile.h"
#include "vfx/TransitionPreview.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <strings.h>

namespace transitions {

namespace {

// Puts transitions on clips and edits their lengths in a read, change, apply cycle over
// CTransitionInfo: UpdateForPLE reads an object's state, SetType or a menu index describes the
// wanted one, ApplyToPLE writes it. A transition belongs to the clip before the cut; the start
// transition of a first clip is reached by setting the treat-as-first mark around these calls.
// Effect transitions sit in holder objects beside the clip in the track's list. Commands over many
// objects change them without redrawing, then redraw and push a single undo step. A dropped file
// first has to find its clips, then takes a similar path.
const char kUnit[] = "Transitions";

// The bytes are widened before the shift because a top byte of 0x80 or more, moved up by 24, would
// overflow a signed int.
uint32_t ReadLE32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

} // namespace

// insert reports true only for a name not seen before, so each name is logged once per run however
// often its command is called.
void NoteWizardAbsent(const char* what) {
    static std::set<std::string> logged;
    if (logged.insert(what).second)
        GlobalLogPrintfOwnLevel("%s(%ld) %s: the automatic production wizards are not available\n", kUnit,
                                static_cast<int32_t>(__LINE__), what);
}

void RedrawTransitionTracks(ProjektInfo* arrangement) {
    if (arrangement)
        RedrawChangedTracks(arrangement);
}

// Searches the start of the file for the "avih" chunk instead of walking the chunk tree; -1 when
// the file is no AVI or the chunk does not turn up. With 40000 microseconds per frame, 50 frames
// and a rate of 48000 the result is 50 * 40000 * 48000 / 1e6 = 96000 samples.
int32_t AlphaVideoLength(const std::string& path, int32_t rate) {
    // The main header of the AVI: microseconds per frame at 0, total frames at 16.
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "AVI ", 4) != 0)
        return -1;
    unsigned char buffer[4096];
    in.read(reinterpret_cast<char*>(buffer), sizeof buffer);
    const std::streamsize got = in.gcount();
    // A match needs 8 bytes of chunk id and size plus 20 bytes of header, up to the end of the
    // frame count at 16 to 19. The bound uses the bytes really read, so a short file never leads
    // into the unfilled part of the buffer.
    for (std::streamsize i = 0; i + 8 + 20 <= got; ++i)
        if (std::memcmp(buffer + i, "avih", 4) == 0 && ReadLE32(buffer + i + 4) >= 40) {
            const uint32_t usPerFrame = ReadLE32(buffer + i + 8);
            const uint32_t frames = ReadLE32(buffer + i + 8 + 16);
            // Computed in double because the product of the three numbers soon exceeds 32 bits;
            // the range test below comes before the conversion to int32_t, and a length of zero
            // counts as unknown.
            const double samples = static_cast<double>(frames) * usPerFrame * rate / 1e6;
            return samples > 0 && samples < INT32_MAX ? static_cast<int32_t>(std::lround(samples)) : -1;
        }
    return -1;
}

bool ApplyTransitionPresetFile(ProjektInfo* arrangement, PlayListEntry* object, const std::string& path) {
    return ReadTransitionPresetFile(arrangement, object, path.c_str()) != 0;
}

// ---- Applying ----

bool ApplyTransitionIfDifferent(ProjektInfo* arrangement, PlayListEntry* object, CTransitionInfo& wanted, bool asFirst,
                                bool redraw) {
    // Two transitions are compared by kind and index alone, so one that differs only in length
    // counts as the same and is left untouched.
    if (!object)
        return false;
    // The mark has to be set before UpdateForPLE, which then describes the transition at the
    // object's start instead of the one at its end.
    if (asFirst)
        SetTreatAsFirst(object, true);
    bool changed = false;
    CTransitionInfo current;
    current.UpdateForPLE(object);
    if (!current.IsSameTransition(wanted)) {
        // The present length carries over to the new transition. After a zero length, or when
        // either side is an alpha transition, there is none to carry over and -1 is requested
        // instead.
        int32_t len = current.GetLength(arrangement);
        if (len == 0 || current.kind == TRANSITION_ALPHA || wanted.kind == TRANSITION_ALPHA)
            len = -1;
        changed = wanted.ApplyToPLE(object, len, redraw);
        if (changed && arrangement)
            IncProjektChangeCount(arrangement);
    }
    // Both marks last for one call: they are cleared even when nothing changed, and also when the
    // caller had set them before. A caller that needs to know them afterwards must read them
    // first.
    SetTreatAsFirst(object, false);
    object->ple_Word3 &= ~PLE_WORD3_OWN_TRANSITION;
    return changed;
}

// The result is true on every path, so it does not tell whether the object changed.
bool ApplyTransitionToPLE(ProjektInfo* arrangement, PlayListEntry* object, int32_t menuIndex, bool preview) {
    if (!arrangement || !object)
        return true;
    CTransitionInfo info;
    MenuCounts counts;
    // A menu index counts through several file lists in a row. Resolving it with the counts of the
    // last menu keeps it on the entry that was picked, even if the lists have grown since.
    if (LastMenuCounts(&counts))
        SetTypeFromMenuIndexWith(info, menuIndex, counts);
    else
        info.SetTypeFromMenuIndex(menuIndex);
    // A series covers more than this one cut, so it is handed over whole, with no end object, and
    // skips the compare, preview and undo steps below.
    if (EndsWithNoCase(info.path, ".S3D")) {
        std::string series;
        GetSeriesName(info.path, &series);
        Apply3DTransitionSeries(object, nullptr, 1, series, ReadDefaultLength(info.path), ReadStaticLength(info.path),
                                1);
        return true;
    }
    // The apply clears the treat-as-first flag; the preview plays the start it changed.
    const bool atStart = IsTreatAsFirst(object);
    if (ApplyTransitionIfDifferent(arrangement, object, info, atStart, true)) {
        // With previews switched off the tracks are redrawn here; with them on, the preview starts
        // only if the caller asked for it. Its result is ignored, as the change stands either way
        // and still gets its undo step.
        if (!SaveSampleBase.ssb_PreviewTransitions)
            RedrawTransitionTracks(arrangement);
        else if (preview)
            info.StartPreview(object, atStart);
        PushUndoProjekt(arrangement);
    }
    return true;
}

// Bit 0 of flags chooses the reach. Clear, the whole first track is treated, including the start
// of its first clip; set, only the object and the clips after it, which without an object means
// nothing is done.
bool ApplyTransitionToAll(ProjektInfo* arrangement, PlayListEntry* object, uint32_t flags) {
    SampleInfo* firstTrack = modelwalk::FirstTrack(arrangement);
    if (!arrangement || !firstTrack)
        return false;
    // The pattern is read before the walk, since the object it comes from is normally one of those
    // visited.
    CTransitionInfo saved;
    if (object)
        saved.UpdateForPLE(object);
    else
        saved.SetType(TRANSITION_CROSSFADE, "");
    // ApplyTransitionIfDifferent raises the change count for each object it alters, so an equal
    // count at the end means that no undo step is due.
    const int32_t before = arrangement->pi_ChangeCount;
    PlayListEntry* start = object;
    if (!(flags & 1u)) {
        start = GetFirstClipObject(firstTrack);
        if (start) {
            // ApplyToPLE is free to alter the description it is called on, so each object gets a
            // fresh copy of the pattern.
            CTransitionInfo copy = saved;
            ApplyTransitionIfDifferent(arrangement, start, copy, true, false);
        }
    }
    for (PlayListEntry* o = start; o; o = GetNextClipObject(o)) {
        CTransitionInfo copy = saved;
        ApplyTransitionIfDifferent(arrangement, o, copy, false, false);
    }
    if (arrangement->pi_ChangeCount == before)
        return false;
    RedrawTransitionTracks(arrangement);
    PushUndoProjekt(arrangement);
    return true;
}

// Results 0 to n - 1 are the ordinary entries; the skip entries behind them are never chosen, and
// the 3D ones follow. With n 10, skip 4 and count3d 6 a 3D pick lies between 14 and 19. Testing
// count3d and n first keeps both remainders from dividing by zero; with no ordinary entry and no
// 3D pick the result is -1.
int32_t PickRandomTransitionIndex(int32_t n, int32_t skip, int32_t count3d, int (*rnd)()) {
    if (!rnd)
        rnd = &std::rand;
    if (static_cast<int64_t>(rnd()) * 100 / 32767 < 15 && count3d > 0)
        return n + skip + rnd() % count3d;
    return n > 0 ? rnd() % n : -1;
}

// The object passed in is not used: the command always treats the whole first track.
bool ApplyRandomTransitions(ProjektInfo* arrangement, PlayListEntry*) {
    SampleInfo* firstTrack = modelwalk::FirstTrack(arrangement);
    if (!arrangement || !firstTrack)
        return false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const MenuCounts counts = CurrentMenuCounts();
    const int32_t before = arrangement->pi_ChangeCount;
    // The first clip is visited twice, here for its start with the treat-as-first mark and again
    // in the loop for its end.
    PlayListEntry* first = GetFirstClipObject(firstTrack);
    if (first) {
        CTransitionInfo start;
        start.SetType(TRANSITION_CROSSFADE, "");
        ApplyTransitionIfDifferent(arrangement, first, start, true, false);
    }
    for (PlayListEntry* o = first; o; o = GetNextClipObject(o)) {
        // The last clip has no neighbour to join, so it gets a plain crossfade. For the others the
        // alpha entries are passed as the skipped block, which keeps them out of the random
        // choice.
        CTransitionInfo t;
        if (!GetNextClipObject(o))
            t.SetType(TRANSITION_CROSSFADE, "");
        else
            SetTypeFromMenuIndexWith(
                t, PickRandomTransitionIndex(counts.trp + counts.vfx + 3, counts.alpha, counts.threeD), counts);
        ApplyTransitionIfDifferent(arrangement, o, t, false, false);
    }
    if (arrangement->pi_ChangeCount == before)
        return false;
    RedrawTransitionTracks(arrangement);
    PushUndoProjekt(arrangement);
    return true;
}

// ---- Lengths ----

bool SetTransitionLengthWith(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, CTransitionInfo& info,
                             bool redraw) {
    // True means that the wanted length stands, which includes the case where it already did and
    // nothing was applied.
    if (info.GetLength(arrangement) == length)
        return true;
    return info.ApplyToPLE(object, length, redraw);
}

bool SetTransitionLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, bool redraw) {
    if (!object)
        return false;
    CTransitionInfo info;
    info.UpdateForPLE(object);
    return SetTransitionLengthWith(arrangement, object, length, info, redraw);
}

// The description must already fit the transition into the object, as read by the caller; nothing
// is read from the object here. Depending on its place in the list, the entry before it or its own
// start takes the new length.
bool SetIncomingTransitionLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length,
                                 CTransitionInfo& info, bool redraw) {
    if (!object)
        return false;
    if (PlayListEntry* before = modelwalk::PrevObject(object))
        return SetTransitionLengthWith(arrangement, before, length, info, redraw);
    // Without an entry before it the object's own start is meant, so the mark must cover the whole
    // call and be taken off afterwards, or later reads would describe the wrong side.
    SetTreatAsFirst(object, true);
    const bool set = SetTransitionLengthWith(arrangement, object, length, info, redraw);
    SetTreatAsFirst(object, false);
    return set;
}

int32_t GetIncomingTransitionLength(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!object)
        return -1;
    CTransitionInfo info;
    // The transition into a clip is kept on the clip before it. Only the first clip answers for
    // its own start, and the mark is set just for that read.
    if (PlayListEntry* prev = GetPrevClipObject(object)) {
        info.UpdateForPLE(prev);
    } else {
        SetTreatAsFirst(object, true);
        info.UpdateForPLE(object);
        SetTreatAsFirst(object, false);
    }
    return info.length == TRANSITION_LENGTH_UNSET ? info.GetDefaultLength(arrangement) : info.GetLength(arrangement);
}

namespace {

bool Whole(int32_t from, int32_t to) {
    return from == INT32_MIN && to == INT32_MAX;
}

void AfterRangeEdit(ProjektInfo* arrangement, int32_t changed) {
    if (changed <= 0)
        return;
    RedrawTransitionTracks(arrangement);
    PushUndoProjekt(arrangement);
}

} // namespace

int32_t SetTransitionLengthInRange(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to) {
    SampleInfo* track = modelwalk::FirstTrack(arrangement);
    if (!track)
        return 0;
    // Collected before anything is changed, because applying a transition may delete and insert
    // holders in the very list being walked.
    std::vector<PlayListEntry*> targets;
    // A transition lies at the end of its object, so only the end is tested: for the range 1000 to
    // 2000 an object from 500 to 1500 counts, one from 1500 to 2500 does not.
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (!IsHolder(o) && (Whole(from, to) || (o->ple_EndZeit >= from && o->ple_EndZeit <= to)))
            targets.push_back(o);
    int32_t changed = 0;
    // The start transition of the first clip is changed whatever the range. The mark stays on from
    // the read until after the apply, since both need it.
    if (PlayListEntry* first = GetFirstClipObject(track)) {
        CTransitionInfo start;
        SetTreatAsFirst(first, true);
        start.UpdateForPLE(first);
        if (start.kind != TRANSITION_CUT && SetTransitionLengthWith(arrangement, first, length, start, false))
            ++changed;
        SetTreatAsFirst(first, false);
    }
    // A cut has no length to change.
    for (PlayListEntry* o : targets)
        if (GetTransitionKind(o, nullptr) != TRANSITION_CUT && SetTransitionLength(arrangement, o, length, false))
            ++changed;
    AfterRangeEdit(arrangement, changed);
    return changed;
}

int32_t SetTransitionLengthOfAll(ProjektInfo* arrangement, int32_t length) {
    return SetTransitionLengthInRange(arrangement, length, INT32_MIN, INT32_MAX);
}

int32_t ChangePLELengthInRange(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to) {
    SampleInfo* track = modelwalk::FirstTrack(arrangement);
    if (!track)
        return 0;
    std::vector<PlayListEntry*> targets;
    // Goes from last to first because a new length shifts the objects behind: those already
    // handled move along, while those still to come keep their places. Unlike the transition
    // lengths, this takes an object only if both its start and its end lie in the range.
    for (PlayListEntry* o = modelwalk::LastObject(track); o; o = modelwalk::PrevObject(o))
        if (!IsHolder(o) && (Whole(from, to) || (o->ple_StartZeit >= from && o->ple_EndZeit <= to)))
            targets.push_back(o);
    int32_t changed = 0;
    for (PlayListEntry* o : targets)
        if (ChangePLELength(arrangement, o, length, false, false))
            ++changed;
    AfterRangeEdit(arrangement, changed);
    return changed;
}

int32_t ChangeLengthOfAllPLEs(ProjektInfo* arrangement, int32_t length) {
    return ChangePLELengthInRange(arrangement, length, INT32_MIN, INT32_MAX);
}

int32_t GetTransitionLength(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!object)
        return -1;
    CTransitionInfo info;
    info.UpdateForPLE(object);
    return info.GetLength(arrangement);
}

int32_t GetTransitionKind(PlayListEntry* object, int32_t* index) {
    CTransitionInfo info;
    if (object)
        info.UpdateForPLE(object);
    if (index)
        *index = info.index;
    return object ? info.kind : TRANSITION_NOT_SET;
}

// Everything that can refuse is checked before the first object moves, so false leaves the
// arrangement as it was. A video is refused unless force is set; force lifts no other limit.
bool ChangePLELength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, bool redraw, bool force) {
    if (!arrangement || !object || length <= 0)
        return false;
    if (modelwalk::IsKind(object, SI_VIDEO) && !force)
        return false;
    if (object->ple_EndZeit - object->ple_StartZeit == length)
        return true;
    // The last end plus the full new length is more than the arrangement can grow to, so this
    // rough test rules out an overflow before any position is computed.
    if (int64_t{GetEndOfLastObject(arrangement, 0)} + length > INT32_MAX)
        return false;
    const int32_t oldEnd = object->ple_EndZeit;
    // Start 1000, old end 5000 and length 3000 give 1000 + 3000 - 5000 = -1000, so the end moves
    // back by 1000. The sum is formed in 64 bits, as start plus length may pass the 32-bit limit.
    const int32_t delta = static_cast<int32_t>(int64_t{object->ple_StartZeit} + length - oldEnd);
    // The clamp reduces the copy to what the object's edge permits. A reduced value refuses the
    // whole change, so the caller gets either the exact length or none.
    int32_t allowed = delta;
    ClampEndEdgeDelta(object, &allowed);
    if (allowed != delta)
        return false;
    // The clips behind the object keep their distance to it.
    std::vector<PlayListEntry*> later;
    // Objects starting before the old end, such as an overlapping neighbour, stay where they are.
    // Each shifted position is tested against both limits while nothing has moved yet.
    for (PlayListEntry* o = modelwalk::NextObject(object); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit >= oldEnd) {
            if (int64_t{o->ple_EndZeit} + delta > INT32_MAX || int64_t{o->ple_StartZeit} + delta < 0)
                return false;
            later.push_back(o);
        }
    // Both values must be taken before the shift: FollowLastObjectWithEnd needs the old state to
    // relate the END marker to the last object.
    const int32_t lastEnd = GetEndOfLastObject(arrangement, 0);
    const int32_t endMarker = GetRangeEndPos(arrangement);
    ShiftObjectEnd(arrangement, object, delta);
    for (PlayListEntry* o : later)
        ShiftObject(arrangement, o, delta);
    // Crossfades depend on the new positions and the arrangement length on the final ends, so
    // these updates follow the last shift.
    UpdateTrackCrossfades(arrangement, false);
    UpdateArrangementLength(arrangement, 1, 0, 0);
    FollowLastObjectWithEnd(arrangement, endMarker, lastEnd, 6);
    if (redraw)
        RedrawTransitionTracks(arrangement);
    return true;
}

// A factor near 0 is refused and one near 1 counts as done. Anything that would leave less than
// one frame, a negative factor included, is raised to one frame.
bool ChangePLELengthByFactor(ProjektInfo* arrangement, PlayListEntry* object, double factor, bool redraw, bool force) {
    if (!object || std::fabs(factor) < 1e-6)
        return false;
    if (std::fabs(factor - 1.0) < 1e-6)
        return true;
    if (modelwalk::IsKind(object, SI_VIDEO) && factor > 1.0 && !force)
        return false;
    // Only the stretch up to ple_TempEndZeit is scaled; what lies between it and ple_EndZeit keeps
    // its size. Start 0, temp end 4000, end 5000 and factor 1.5 give 5000 + 6000 - 4000 = 7000,
    // not 7500.
    const int64_t h = std::max<int64_t>(0, int64_t{object->ple_TempEndZeit} - object->ple_StartZeit);
    const int64_t current = int64_t{object->ple_EndZeit} - object->ple_StartZeit;
    int64_t wanted = current + std::llround(h * factor) - h;
    wanted = std::max<int64_t>(wanted, FrameSamples(arrangement));
    if (wanted > INT32_MAX)
        return false;
    return ChangePLELength(arrangement, object, static_cast<int32_t>(wanted), redraw, force);
}

// ---- Holders ----

uint32_t GetHolderStyleBits(const PlayListEntry* object) {
    if (!object)
        return 0;
    // Puts together a four-bit value: bits 0 and 1 come from the two-bit field at 13 and 14 of
    // ple_Flags, bits 2 and 3 from one mark each in ple_Flags2.
    uint32_t bits = (object->ple_Flags >> 13) & 3u;
    if (object->ple_Flags2 & PLE2_HOLDER_STYLE_A)
        bits |= 4u;
    if (object->ple_Flags2 & PLE2_HOLDER_STYLE_B)
        bits |= 8u;
    return bits;
}

// The reverse of GetHolderStyleBits: 6 sets 0x4000 in ple_Flags and PLE2_HOLDER_STYLE_A. Bits are
// only added, so reading back gives the same number only if the object's style was 0 before.
void SetHolderStyleBits(PlayListEntry* object, uint32_t bits) {
    if (!object)
        return;
    object->ple_Flags |= (bits & 3u) << 13;
    if (bits & 4u)
        object->ple_Flags2 |= PLE2_HOLDER_STYLE_A;
    if (bits & 8u)
        object->ple_Flags2 |= PLE2_HOLDER_STYLE_B;
}

// The kind alone cannot tell the effects apart, so the extension of the holder's file decides.
bool IsPLE3DTransitionObject(const PlayListEntry* object) {
    if (!modelwalk::IsKind(object, SI_EFFECTLIB))
        return false;
    const std::string file = HolderFile(object);
    return EndsWithNoCase(file, ".m3d") || EndsWithNoCase(file, ".t3d");
}

// The wider of the two tests: each 3D transition object counts as a plug-in one too, so code that
// treats them differently must ask for 3D first.
bool IsPLEPluginTransitionObject(const PlayListEntry* object) {
    return IsPLE3DTransitionObject(object) ||
           (modelwalk::IsKind(object, SI_EFFECTLIB) && EndsWithNoCase(HolderFile(object), ".vxx"));
}

namespace {

PlayListEntry* InsertTransitionHolderObject(ProjektInfo* arrangement, int32_t position, int32_t length,
                                            int32_t trackIndex, const std::string& path) {
    ProjektInfo* media = LoadProjektFile(path.c_str(), 1, nullptr, 0, 0, -1, 120.0f, nullptr);
    if (!media)
        return nullptr;
    // The loaded media goes to the insertion through a shared field rather than a parameter. It is
    // emptied right after the call, also when no object came back, so that a later insertion does
    // not find it.
    SampleBase->sb_HandOverWaveProjekt = media;
    PlayListEntry* holder = InsertObjectForProjekt(arrangement, position, trackIndex, CREATE_DEFAULT_COLOUR, 0, 0,
                                                   PLE2_TRANSITION, media->pi_FileName, path.c_str(), 0);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
    if (!holder)
        return nullptr;
    holder->ple_Flags2 |= PLE2_TRANSITION;
    // A video used as a transition is an alpha mask and gets both marks, which also keep it out of
    // the drop search. Its end is changed by the difference to the wanted length: 48000 samples
    // for a length of 30000 give -18000. Other media have no length of their own here, so their
    // sample range is simply set to 0 up to length.
    if (modelwalk::IsKind(holder, SI_VIDEO)) {
        holder->ple_Word0 |= PLE_WORD0_ALPHA_MASK;
        holder->ple_Flags |= PLE_ALPHA_HOLDER;
        ExtendObjectEnd(holder, length - holder->ple_EndSample, arrangement);
    } else {
        holder->ple_StartSample = holder->ple_OrigStartSample = 0;
        holder->ple_EndSample = holder->ple_OrigEndSample = length;
    }
    // The end on the track follows from the samples and is then snapped to a frame, so the
    // holder's extent there can differ slightly from the requested length.
    holder->ple_EndZeit = SnapProjektPosToFrame(
        arrangement, holder->ple_StartZeit + holder->ple_EndSample - holder->ple_StartSample, 0.5);
    holder->ple_TempEndZeit = holder->ple_EndZeit;
    std::snprintf(holder->ple_SourceFileName, sizeof holder->ple_SourceFileName, "%s", path.c_str());
    ResortTransitions(arrangement);
    return holder;
}

} // namespace

// Either clip may be missing, but not both: without second the holder ends with first, without
// first it begins with second. offset and privateData have no effect on the result.
PlayListEntry* CreateTransitionHolder(ProjektInfo* arrangement, PlayListEntry* first, PlayListEntry* second,
                                      int32_t offset, int32_t length, const std::string& path, const void* legacy,
                                      const std::vector<uint8_t>* privateData, uint32_t styleBits) {
    (void)offset;
    if (!arrangement || path.empty() || (!first && !second))
        return nullptr;
    // -1 asks for the overlap of the two clips: an end at 5000 and a start at 4200 give 800. Clips
    // that merely touch give 0 and end in null below, before the existing holder is deleted.
    if (length == -1) {
        if (!first || !second)
            return nullptr;
        length = first->ple_EndZeit - second->ple_StartZeit;
    }
    if (length < 1)
        return nullptr;
    PlayListEntry* anchor = first ? first : second;
    SampleInfo* track = FindTrackOfObjectIn(arrangement, anchor);
    if (!track)
        return nullptr;
    // A cut has one holder at most, so the one already there makes way. It is looked for behind
    // first or, without it, before second.
    if (PlayListEntry* old = first ? HolderAfter(first) : HolderBefore(second))
        DeleteObjectFromTrack(track, old);
    // With only an outgoing clip the holder is laid against its end: 5000 with a length of 800
    // gives a start of 4200.
    const int32_t position = second ? second->ple_StartZeit : first->ple_EndZeit - length;
    PlayListEntry* holder =
        InsertTransitionHolderObject(arrangement, position, length, GetTrackIndex(arrangement, track), path);
    if (!holder)
        return nullptr;
    const TransitionHostHooks& host = GetTransitionHostHooks();
    // The holder gets its own copy, so the caller keeps the block it passed. Data the insertion
    // may have put there are freed first, as the pointer is overwritten.
    if (legacy && host.duplicateLegacyData) {
        if (holder->ple_pEffectData && host.freeLegacyData)
            host.freeLegacyData(holder->ple_pEffectData);
        holder->ple_pEffectData = host.duplicateLegacyData(legacy);
    }
    (void)privateData; // the COM plug-in instances come with the plug-in host
    SetHolderStyleBits(holder, styleBits);
    return holder;
}

HRESULT NotifyFirst3DTransition(ProjektInfo* arrangement) {
    // The search ends at the first 3D holder, even if that one has no entry to call.
    for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(arrangement)); o; o = modelwalk::NextObject(o))
        if (IsHolder(o) && IsPLE3DTransitionObject(o)) {
            const TransitionHostHooks& host = GetTransitionHostHooks();
            return host.callLegacyEntry ? host.callLegacyEntry(o, 4) : E_FAIL;
        }
    return E_FAIL;
}

// Only the last part of the path is exchanged: "fx/old.m3d" with the name "new.m3d" becomes
// "fx/new.m3d". On false the object keeps its file name.
bool RenameHolderFileFromPluginData(PlayListEntry* object, const uint8_t* block, size_t blockSize) {
    if (!object || !block || blockSize <= 5)
        return false;
    const char* name = reinterpret_cast<const char*>(block + 5);
    const size_t room = blockSize - 5;
    const size_t n = strnlen(name, room);
    if (n == 0 || n == room)
        return false; // empty, or not ended within the block
    const std::string file(name, n);
    // The name must stay within the holder's folder, so separators, a drive colon and any ".." are
    // refused, even in a harmless place as in "a..b".
    if (file.find_first_of("/\\:") != std::string::npos || file == "." || file == ".." ||
        file.find("..") != std::string::npos)
        return false;
    std::string path = object->ple_SourceFileName;
    const size_t slash = path.find_last_of("/\\");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + file;
    // The field also needs room for the closing zero, hence >=; a path that is too long is refused
    // rather than cut off, as a shortened one would name another file.
    if (path.size() >= sizeof object->ple_SourceFileName)
        return false;
    std::snprintf(object->ple_SourceFileName, sizeof object->ple_SourceFileName, "%s", path.c_str());
    return true;
}

// ---- Drop ----

namespace {

// An empty object means that no clip was found; track then has no meaning.
struct DropCandidate {
    PlayListEntry* object = nullptr;
    int32_t track = 0;
};

bool Inside(int64_t x, int64_t from, int64_t to) {
    return x >= from && x <= to;
}

// Of two candidates as near to the track: the one whose end or start lies in the window, else
// the one whose end is nearer the window's end.
const DropCandidate& PickObjectNearWindow(const DropCandidate& a, const DropCandidate& b, int64_t from,
                                          int64_t to) {
    const auto touches = [&](const PlayListEntry* o) {
        return Inside(o->ple_TempEndZeit, from, to) || Inside(o->ple_StartZeit, from, to);
    };
    // Only a difference decides here; when both or neither touch the window, the distance of the
    // ends does. A tie goes to a, the candidate that was already kept.
    if (touches(a.object) != touches(b.object))
        return touches(a.object) ? a : b;
    return std::llabs(to - a.object->ple_TempEndZeit) <= std::llabs(to - b.object->ple_TempEndZeit) ? a : b;
}

// The track of the object's audio partner below it when the partner belongs to the group (or,
// with otherGroup, to another group than it; a missing object's group is none), else -1.
int32_t PartnerTrack(ProjektInfo* arrangement, const DropCandidate& c, const PlayListEntry* groupOf,
                     bool otherGroup) {
    PlayListEntry* partner = GetAudioOfVideoObject(arrangement, c.object);
    if (!partner)
        return -1;
    // Both modes share one comparison: without otherGroup the groups must match, with it they must
    // differ, and a null groupOf never matches. The partner's track is taken to be the next one
    // down, not looked up.
    const bool same = groupOf && partner->ple_Group == groupOf->ple_Group;
    return same != otherGroup ? c.track + 1 : -1;
}

} // namespace

bool FindTransitionDropPair(ProjektInfo* arrangement, int32_t trackIndex, int32_t position, int32_t width,
                            double samplesPerPixel, PlayListEntry** outgoing, PlayListEntry** incoming) {
    if (outgoing)
        *outgoing = nullptr;
    if (incoming)
        *incoming = nullptr;
    // Written as a negated >= so that a NaN scale is refused as well.
    if (!arrangement || !outgoing || !incoming || !(samplesPerPixel >= 0.0))
        return false;
    // At 100 samples per pixel the margin is 500, so position 10000 with width 2000 searches 9500
    // to 12500. The cap at 1e9 keeps the rounded margin within 64 bits, and a negative width
    // counts as 0.
    const int64_t tolerance = std::llround(5.0 * std::min(samplesPerPixel, 1e9));
    const int64_t from = int64_t{position} - tolerance;
    const int64_t to = int64_t{position} + std::max(width, 0) + tolerance;
    std::vector<SampleInfo*> tracks;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        tracks.push_back(t);
    // The two candidates on the tracks nearest to the given one; kept[0] the nearer.
    DropCandidate kept[2];
    int count = 0;
    const auto distance = [trackIndex](const DropCandidate& c) { return std::abs(c.track - trackIndex); };
    for (int32_t i = static_cast<int32_t>(tracks.size()) - 1; i >= 0; --i)
        for (PlayListEntry* o = modelwalk::FirstObject(tracks[static_cast<size_t>(i)]); o;
             o = modelwalk::NextObject(o)) {
            // The clip must really reach into the window; one that ends exactly where the window
            // begins is left out. Alpha-mask holders are videos by kind and have to be excluded by
            // their mark.
            if (!modelwalk::IsKind(o, SI_PICTURE | SI_VIDEO) || (o->ple_Word0 & PLE_WORD0_ALPHA_MASK) ||
                !(o->ple_StartZeit < to && o->ple_TempEndZeit > from))
                continue;
            DropCandidate c{o, i};
            // With trackIndex 2 and clips on tracks 5, 3 and 2, the first two are kept and swapped
            // to 3, 5. The one on track 2 then replaces 5 and moves to the front, leaving 2, 3.
            // The swap keeps kept[1] the farther one, the only one that may be replaced.
            if (count < 2) {
                kept[count++] = c;
            } else if (distance(c) < distance(kept[1])) {
                kept[1] = c;
            } else if (distance(c) == distance(kept[1])) {
                kept[1] = PickObjectNearWindow(kept[1], c, from, to);
            } else {
                continue;
            }
            if (count == 2 && distance(kept[1]) < distance(kept[0]))
                std::swap(kept[0], kept[1]);
        }
    if (count == 0)
        return false;
    DropCandidate out, in;
    if (count == 2 && kept[0].object != kept[1].object) {
        // The clip that ends first goes out, the one that starts last comes in. If one lies inside
        // the other, as 3000 to 6000 within 0 to 10000, it wins both tests, and the single-object
        // rule below decides with kept[0].
        out = kept[0].object->ple_TempEndZeit <= kept[1].object->ple_TempEndZeit ? kept[0] : kept[1];
        in = kept[0].object->ple_StartZeit >= kept[1].object->ple_StartZeit ? kept[0] : kept[1];
    }
    if (!out.object || out.object == in.object) {
        // One object: it leaves when its end lies in the window, else it enters when its start does.
        const DropCandidate one = kept[0];
        out = in = DropCandidate{};
        if (Inside(one.object->ple_TempEndZeit, from, to))
            out = one;
        else if (Inside(one.object->ple_StartZeit, from, to))
            in = one;
        else
            return false;
    }
    // Collects the topmost and lowest track the pair occupies, audio partners included. At least
    // one clip is set by now, so both start values are replaced before they are compared; a
    // partner track of -1 is passed over.
    int32_t low = INT32_MAX, high = INT32_MIN;
    const auto span = [&](int32_t t) {
        if (t >= 0) {
            low = std::min(low, t);
            high = std::max(high, t);
        }
    };
    if (out.object) {
        span(out.track);
        span(PartnerTrack(arrangement, out, in.object, true));
    }
    if (in.object) {
        span(in.track);
        span(PartnerTrack(arrangement, in, in.object, false));
    }
    const bool outHasPartner = out.object && GetAudioOfVideoObject(arrangement, out.object);
    const int32_t apart = out.object && in.object ? std::abs(out.track - in.track) : 0;
    // The drop may miss those tracks by one row: for tracks 0 to 2 an index from -1 to 3 is
    // accepted. The clips themselves may lie two tracks apart, or three when the outgoing one has
    // an audio partner.
    if (trackIndex < low - 1 || trackIndex > high + 1 || apart > (outHasPartner ? 3 : 2))
        return false;
    *outgoing = out.object;
    *incoming = in.object;
    return true;
}

// Both sides must be present and neighbours, as the pair search also succeeds with a single clip
// or with clips that do not follow each other.
bool CanDropTransitionAt(ProjektInfo* arrangement, int32_t trackIndex, int32_t position, int32_t width,
                         double samplesPerPixel) {
    PlayListEntry *out = nullptr, *in = nullptr;
    return FindTransitionDropPair(arrangement, trackIndex, position, width, samplesPerPixel, &out, &in) && out &&
           in && GetPrevClipObject(in) == out;
}

namespace {

// A file of the transitions folder, or of a "Plugins" folder holding ".vfx" files.
bool InTransitionFolders(const std::string& path) {
    // An empty folder would be a prefix of every path, so it must be ruled out before the
    // comparison.
    const std::string folder = TransitionsFolder();
    return (!folder.empty() && path.size() > folder.size() && strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0) ||
           PluginsFolderHasVfxFiles(path);
}

// The view's samples per pixel of the track's row; 0 (no margin) without a laid-out row.
double SamplesPerPixelOf(ProjektInfo* arrangement, int32_t trackIndex) {
    SampleInfo* t = modelwalk::FirstTrack(arrangement);
    // An index beyond the last track falls back to the first track's row. A row showing 0 to
    // 480000 over 1000 pixels gives 480 samples per pixel.
    for (int32_t i = 0; t && i < trackIndex; ++i)
        t = modelwalk::NextTrack(t);
    if (!t)
        t = modelwalk::FirstTrack(arrangement);
    const TrackViewState* row = t ? &t->si_TrackViews[0] : nullptr;
    if (!row || row->tvs_Width <= 0 || row->tvs_End <= row->tvs_Start)
        return 0.0;
    return (double(row->tvs_End) - row->tvs_Start) / row->tvs_Width;
}

// A clip a dropped transition may join: a picture, title or video that is itself neither a
// transition, an effect holder nor an alpha-mask holder.
bool TakesDroppedTransition(const PlayListEntry* o) {
    if (!o || !modelwalk::IsKind(o, SI_VIDEO | SI_PICTURE | SI_TITLE) || (o->ple_Flags2 & PLE2_TRANSITION) ||
        modelwalk::IsKind(o, SI_EFFECTLIB))
        return false;
    return !(modelwalk::IsKind(o, SI_VIDEO | SI_PICTURE) && (o->ple_Word0 & PLE_WORD0_ALPHA_MASK));
}

} // namespace

bool DropTransitionFile(ProjektInfo* arrangement, const char* file, int32_t importType, int32_t position,
                        int32_t trackIndex) {
    if (!arrangement || !file || !*file)
        return false;
    const std::string path = file;
    const auto isTransitionType = [](int32_t t) {
        return t == kImportAlphaVideo || t == kImportPlugin || t == kImportPreset || t == kImportM3D ||
               t == kImportT3D;
    };
    // The import's type, else the extension's: a video the import reads as any other is a mask
    // in the transition folders.
    const int32_t type = isTransitionType(importType) ? importType : TransitionExtensionType(path);
    const bool series = EndsWithNoCase(path, ".S3D");
    // An alpha video has the same extension as an ordinary one, so its folder decides: elsewhere
    // it is no transition and the caller gets false.
    const bool transition =
        series || (isTransitionType(type) && (type != kImportAlphaVideo || InTransitionFolders(path)));
    if (!transition)
        return false;
    if (position == 0x7FFFFFFF)
        return true; // a transition joins clips where it is dropped, never at the end
    PlayListEntry* target = nullptr;
    bool startOfFirst = false;
    // The storyboard has no free positions, so the target object found there gives the cut: the
    // clip before it, or the found object itself when the drop lies behind the last one.
    if (IsStoryboardMode(arrangement)) {
        int behindLast = 0;
        PlayListEntry* o = FindTargetObject(arrangement, position, trackIndex, &behindLast, 0);
        target = behindLast ? o : GetPrevClipObject(o);
        if (!target && o) {
            // Before the first clip: its own start transition.
            target = o;
            startOfFirst = true;
        }
    } else {
        PlayListEntry *out = nullptr, *in = nullptr;
        // The width of -1 leaves just the pixel margin around the position. Here both clips must
        // be neighbours; a lone clip is not enough.
        if (FindTransitionDropPair(arrangement, trackIndex, position, -1, SamplesPerPixelOf(arrangement, trackIndex),
                                   &out, &in) &&
            out && in && GetPrevClipObject(in) == out)
            target = out;
    }
    if (!TakesDroppedTransition(target))
        target = nullptr;
    if (!target) {
        // Any other transition file can still go in as media, which false asks the caller to do. A
        // series has no such use, so it is taken and answered with a notice.
        if (!series)
            return false; // taken as a media file
        ShowNoticeRemembered(LoadResString(6575), 2719, TRUE, "TEXT_DONT_SHOW_3D_SERIES_DROP_ERROR", nullptr,
                             0x402000);
        return true;
    }
    if (startOfFirst)
        SetTreatAsFirst(target, true);
    int32_t length = 0;
    // The preset reader writes to the clip itself, so the length has to be read back from the clip
    // to place the cursor.
    if (type == kImportPreset) {
        ReadTransitionPresetFile(arrangement, target, file);
        CTransitionInfo now;
        now.UpdateForPLE(target);
        length = now.GetLength(arrangement);
    } else if (series) {
        std::string name;
        GetSeriesName(path, &name);
        Apply3DTransitionSeries(target, nullptr, 1, name, ReadDefaultLength(path), ReadStaticLength(path), 1);
        return true;
    } else {
        CTransitionInfo old;
        old.Reset();
        // The old length is read before the clip is touched, so that the dropped transition can be
        // applied with the same length.
        old.UpdateForPLE(target);
        const int32_t oldLength = old.GetLength(arrangement);
        CTransitionInfo dropped;
        dropped.Reset();
        // The kind is left open and follows from the file.
        if (!dropped.SetType(TRANSITION_NOT_SET, path)) {
            // Not one of the transitions the lists offer: it goes in as media.
            SetTreatAsFirst(target, false);
            return false;
        }
        dropped.ApplyToPLE(target, oldLength, true);
        length = dropped.GetLength(arrangement);
    }
    // An end at 480000, a rate of 48000 and a length of 24000 put the cursor at 408000, one second
    // before the transition. An unset length is a large negative number and counts as 0, as it
    // would otherwise move the cursor far to the right.
    const int32_t start = startOfFirst ? 0 : std::max(0, target->ple_EndZeit - RateOf(arrangement) - std::max(length, 0));
    SetCursorPosition(arrangement, start, 0);
    IncProjektChangeCount(arrangement);
    // The mark stays on until here because the reads and the apply above must all refer to the
    // clip's start.
    if (startOfFirst)
        SetTreatAsFirst(target, false);
    return true;
}
} // namespace transitions

// ---- Preview ----

using namespace transitions;

namespace {

void Log(int line, const char* what) {
    GlobalLogPrintfOwnLevel("%s(%ld) CTransitionInfo::GetPreviewRange ERROR: %s\n", "Transitions",
                            static_cast<int32_t>(line), what);
}

} // namespace

// Margins are counted in frames around the holder, or around the clip's edge for kinds without
// one. At 1920 samples per frame a 3D holder from 96000 to 144000 with an object behind it gives
// 57600 to 182400. True is returned even for an empty range, so the caller has to compare the two
// values.
bool CTransitionInfo::GetPreviewRange(ProjektInfo* arrangement, PlayListEntry* object, bool atStart, int32_t* from,
                                      int32_t* to) {
    if (!object || !from || !to)
        return false;
    const int32_t f = FrameSamples(arrangement), r = RateOf(arrangement);
    PlayListEntry* holder = atStart ? HolderBefore(object) : HolderAfter(object);
    // Without anything behind the holder the transition is the last one, and the range begins
    // earlier to make up for the missing clip.
    PlayListEntry* beyond = holder ? modelwalk::NextObject(holder) : nullptr;
    // Kept in 64 bits, since a position near the upper limit plus the margin would overflow; the
    // results are brought back into range at the end.
    int64_t a = 0, b = 0;
    if (kind == TRANSITION_PLUGIN || kind == TRANSITION_3D || kind == TRANSITION_3D_SERIES) {
        if (atStart) {
            if (holder) {
                a = holder->ple_StartZeit;
                b = int64_t{holder->ple_EndZeit} + 30 * f;
            } else {
                Log(__LINE__, "transition vfx not found for first transition");
                a = 0;
                b = 30 * f;
            }
        } else if (holder) {
            a = int64_t{holder->ple_StartZeit} - (beyond ? 20 : 35) * f;
            b = int64_t{holder->ple_EndZeit} + 20 * f;
        } else {
            // A missing holder does not stop the preview: the range falls back to two seconds
            // before the clip's end and half a second after it.
            Log(__LINE__, "transition vfx not found for last transition");
            a = int64_t{object->ple_EndZeit} - 2 * r;
            b = int64_t{object->ple_EndZeit} + r / 2;
        }
    } else if (kind == TRANSITION_ALPHA) {
        if (atStart) {
            if (holder) {
                a = holder->ple_StartZeit;
                b = int64_t{holder->ple_EndZeit} + 50 * f;
            } else {
                Log(__LINE__, "alpha video not found for first transition");
                a = 0;
                b = 50 * f;
            }
        } else if (holder) {
            a = int64_t{holder->ple_StartZeit} - (beyond ? 30 : 50) * f;
            b = int64_t{holder->ple_EndZeit} + (beyond ? 25 : 20) * f;
        } else {
            Log(__LINE__, "alpha video not found for last transition");
            a = int64_t{object->ple_EndZeit} - 2 * r;
            b = int64_t{object->ple_EndZeit} + r / 2;
        }
    } else if (atStart) {
        // Cuts, fades and crossfades have no holder, so the range is measured from the clip's own
        // edge.
        a = object->ple_StartZeit;
        b = int64_t{object->ple_StartZeit} + 30 * f;
    } else {
        a = int64_t{object->ple_EndZeit} - (modelwalk::NextObject(object) ? 20 : 35) * f;
        b = int64_t{object->ple_EndZeit} + 20 * f;
    }
    a = std::max<int64_t>(0, a);
    if (b < a)
        Log(__LINE__, "empty preview range");
    *from = static_cast<int32_t>(std::min<int64_t>(a, INT32_MAX));
    *to = static_cast<int32_t>(std::clamp<int64_t>(b, 0, INT32_MAX));
    return true;
}

bool CTransitionInfo::StartPreview(PlayListEntry* object, bool atStart) {
    ProjektInfo* arrangement = object ? FindArrangementOfObject(object) : nullptr;
    int32_t from = 0, to = 0;
    // GetPreviewRange also returns true for an empty range, which could not be looped, so it is
    // refused here.
    if (!arrangement || !GetPreviewRange(arrangement, object, atStart, &from, &to) || from >= to)
        return false;
    // The range loops between moved START and END markers, which go back when playback stops.
    return StartTransitionLoopPreview(arrangement, from, to);
}
