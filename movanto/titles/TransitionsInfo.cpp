// The value that describes one transition: built from a kind and file, a menu index, a preset
// record or the objects of the model, its lengths, and written back into the model.
#include "titles/Transitions.h"
#include "titles/TransitionsInternal.h"

#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/ArrangementServices.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MediaTypeDetection.h"
#include "project/TransitionPresetFile.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace transitions {

// The size test comes first, as the comparison starts n characters before the end of the text: a
// text shorter than the ending would be read from before its first character.
bool EndsWithNoCase(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

// The folder goes before the dot is looked for, so a dot in a folder name cuts nothing: "a.b/wipe"
// gives "wipe". The last dot counts: "wipe.old.vfx" gives "wipe.old", and a name such as ".vfx"
// gives an empty stem.
std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// The delta is in samples, negative towards the start. ple_TempEndZeit is set again after the move
// because it has to equal the end that MoveObject leaves; a delta of 0 returns early and does not
// mark the object as changed.
void ShiftObject(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta) {
    if (delta == 0)
        return;
    MoveObject(object, delta, arrangement);
    object->ple_TempEndZeit = object->ple_EndZeit;
    object->ple_Flags |= PLE_CHANGED;
}

// The counterpart of ShiftObject for the end edge alone, with the same upkeep of ple_TempEndZeit
// and the changed flag.
void ShiftObjectEnd(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta) {
    if (delta == 0)
        return;
    ExtendObjectEnd(object, delta, arrangement);
    object->ple_TempEndZeit = object->ple_EndZeit;
    object->ple_Flags |= PLE_CHANGED;
}

// Both positions must be taken before the edit, as ApplyToPLE does. The end marker follows just
// when it stood exactly on the end of the last object: with both at 441000 and the last object now
// ending at 400000 it goes to 400000. A marker placed elsewhere, or a negative position, stays as
// it is.
void FollowLastObjectWithEnd(ProjektInfo* arrangement, int32_t endMarkerBefore, int32_t lastEndBefore,
                             uint32_t flags) {
    if (endMarkerBefore < 0 || endMarkerBefore != lastEndBefore)
        return;
    if (MarkerListEntry* end = FindCursorEntry(arrangement, MT_END, nullptr))
        MoveCursorEntry(arrangement, end, GetEndOfLastObject(arrangement, 0), 0, flags, nullptr);
}

// What GetIFITypeOfFile reports comes first; the extension decides when that is 0. An empty path
// gives 0, which SetType rejects as no transition file.
int32_t TransitionFileType(const std::string& path) {
    if (path.empty())
        return 0;
    const int32_t type = GetIFITypeOfFile(path.c_str(), __FILE__, __LINE__);
    return type != 0 ? type : TransitionExtensionType(path);
}

int32_t TransitionExtensionType(const std::string& path) {
    if (EndsWithNoCase(path, ".avi") || EndsWithNoCase(path, ".woxv"))
        return kImportAlphaVideo;
    if (EndsWithNoCase(path, ".vfx") || EndsWithNoCase(path, ".vxx"))
        return kImportPlugin;
    if (EndsWithNoCase(path, ".trp"))
        return kImportPreset;
    if (EndsWithNoCase(path, ".m3d"))
        return kImportM3D;
    if (EndsWithNoCase(path, ".t3d"))
        return kImportT3D;
    return 0;
}

// The kind is the index into the table, so the order of the names has to follow the kinds 0 to 4.
// ResolveFile uses these names for the kinds that have no file.
const char* KindName(int32_t kind) {
    static const char* const names[] = {"cut", "fadein", "fadeout", "crossfade", "thrublack"};
    if (kind >= 0 && kind <= 4)
        return names[kind];
    return kind == TRANSITION_NOT_SET ? "usr" : "unknown";
}

// A missing arrangement or a rate of 0 or less counts as 44100, so callers can divide and multiply
// by the result without a test of their own.
int32_t RateOf(const ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100;
}

// The length of one video frame in samples, rounded up: 44100 at 25 fps gives 1764, at 29.97 fps
// 1471.47 becomes 1472. The 1e-9 keeps a quotient that is whole but for its floating-point error
// from being rounded up to the next sample.
int32_t FrameSamples(const ProjektInfo* arrangement) {
    const double fps = arrangement && arrangement->pi_FrameRate > 0 ? arrangement->pi_FrameRate : 25.0;
    return static_cast<int32_t>(std::ceil(RateOf(arrangement) / fps - 1e-9));
}

bool IsHolder(const PlayListEntry* object) {
    return object && modelwalk::IsTransition(object);
}

// With this flag on, the object stands for the transition at its own start; without it, for the
// one that follows it. UpdateForPLE, GetMaxLength and ApplyToPLE choose their side by it, and
// ApplyToPLE takes it off once it has been used.
bool IsTreatAsFirst(const PlayListEntry* object) {
    return object && (object->ple_Word2 & PLE_WORD2_TREAT_AS_FIRST);
}

void SetTreatAsFirst(PlayListEntry* object, bool on) {
    if (object)
        object->ple_Word2 = on ? object->ple_Word2 | PLE_WORD2_TREAT_AS_FIRST : object->ple_Word2 & ~PLE_WORD2_TREAT_AS_FIRST;
}

// Looks at the direct neighbour alone: when the next object is not a holder the result is null,
// even if one comes later.
PlayListEntry* HolderAfter(PlayListEntry* object) {
    PlayListEntry* n = object ? modelwalk::NextObject(object) : nullptr;
    return IsHolder(n) ? n : nullptr;
}

PlayListEntry* HolderBefore(PlayListEntry* object) {
    PlayListEntry* p = object ? modelwalk::PrevObject(object) : nullptr;
    return IsHolder(p) ? p : nullptr;
}

// The holder's own source name has precedence; without one the path is put together from the
// directory and file name of its ple_PI record. The result is empty when neither is there, and
// FindIndex then finds no match for it.
std::string HolderFile(const PlayListEntry* holder) {
    if (!holder)
        return {};
    if (holder->ple_SourceFileName[0])
        return holder->ple_SourceFileName;
    if (holder->ple_PI)
        return std::string(holder->ple_PI->pi_DirName) + holder->ple_PI->pi_FileName;
    return {};
}

bool IsVisualClip(const PlayListEntry* object) {
    return modelwalk::IsKind(object, SI_VIDEO | SI_PICTURE | SI_TITLE);
}

// An object that also carries the video kind is not a still, even with the picture or title bit
// set.
bool IsStillClip(const PlayListEntry* object) {
    return modelwalk::IsKind(object, SI_PICTURE | SI_TITLE) && !modelwalk::IsKind(object, SI_VIDEO);
}

// The lists are loaded before they are counted, since an unloaded list counts 0 and would shift
// the menu indices behind it. The ".vfx" and ".TRP" counts come from a folder search instead. The
// order of the values must be that of the fields of MenuCounts.
MenuCounts CurrentMenuCounts() {
    AlphaList().Load();
    ThreeDList().Load();
    PluginList().Load();
    SeriesList().Load();
    return {CountVfxFiles(), CountTrpFiles(), AlphaList().Count(), ThreeDList().Count(), PluginList().Count(),
            SeriesList().Count()};
}

// The menu is one run of numbers: 0 to 2 are fixed, then come the blocks for vfx, trp, alpha, 3D,
// plug-ins and series. With counts 2, 1, 3, 1, 2, 1 these are 3-4, 5, 6-8, 9, 10-11 and 12. An
// empty block has an upper bound below its lower one and so matches nothing. Code that numbers
// menu items has to keep this order.
MenuChoice DecodeMenuIndex(int32_t t, const MenuCounts& n) {
    const int32_t a = n.vfx, b = n.trp, e = n.alpha, d = n.threeD, c = n.plugins, s = n.series;
    if (t == 0)
        return {TRANSITION_CUT, -1, false};
    if (t == 1)
        return {TRANSITION_CROSSFADE, -1, false};
    if (t == 2)
        return {TRANSITION_THROUGH_BLACK, -1, false};
    if (t >= 3 && t <= a + 2)
        return {TRANSITION_PLUGIN, t - 3, false};
    // The kind stays unset for a preset; the flag in the third place tells
    // SetTypeFromMenuIndexWith to look the index up among the ".TRP" files.
    if (t >= a + 3 && t <= a + b + 2)
        return {TRANSITION_NOT_SET, t - a - 3, true};
    if (t >= a + b + 3 && t <= a + b + e + 2)
        return {TRANSITION_ALPHA, t - a - b - 3, false};
    if (t >= a + b + e + 3 && t <= a + b + e + d + 2)
        return {TRANSITION_3D, t - a - b - e - 3, false};
    // The vfx count is not taken off here: plug-in indices go on behind the ".vfx" files. With the
    // counts 2, 1, 3, 1, 2, 1 menu index 10 gives 10 - 1 - 3 - 1 - 3 = 2, the first entry of the
    // plug-in list, as ResolveFile takes the 2 files off again.
    if (t >= a + b + e + d + 3 && t <= a + b + e + d + c + 2)
        return {TRANSITION_PLUGIN, t - b - e - d - 3, false};
    if (t >= a + b + e + d + c + 3 && t <= a + b + e + d + c + s + 2)
        return {TRANSITION_3D_SERIES, t - a - b - e - d - c - 3, false};
    // A negative index or one past the last block becomes a cut rather than an error.
    return {TRANSITION_CUT, -1, false};
}

} // namespace transitions

using namespace transitions;

// ---- Life ----

CTransitionInfo::CTransitionInfo() = default;

// Builds the value from a preset record, whose times are in milliseconds. SetType has to run first
// because it clears everything, the legacy data and style bits included; lengths, fades and data
// are filled in after it. A null record gives an unset value and leaves the legacy pointer with
// the caller.
CTransitionInfo::CTransitionInfo(const PresetRecord* record, void* legacy, int32_t rate, double fps) {
    if (!record) {
        Clear();
        return;
    }
    SetType(record->kind, record->file ? record->file : "");
    offset = 0;
    // Rounds up to whole samples: at 44100, 40 ms are 1764 and 1 ms (44.1) becomes 45.
    const auto msToSamples = [rate](double ms) {
        return static_cast<int32_t>(std::ceil(ms * rate / 1000.0 - 1e-9));
    };
    // Alpha videos run in whole frames, so their times are first rounded to the nearest frame: 990
    // ms at 25 fps are 24.75, thus 25 frames or 44100 samples, where the plain conversion would
    // give 43659.
    if (record->kind == TRANSITION_ALPHA && fps > 0) {
        const auto framesOf = [fps](double ms) { return std::floor(fps * ms * 0.001 + 0.5); };
        const auto framesToSamples = [rate, fps](double frames) {
            return static_cast<int32_t>(std::ceil(frames * rate / fps - 1e-9));
        };
        offset = framesToSamples(framesOf(record->offsetMs));
        length = framesToSamples(framesOf(record->lengthMs));
    } else {
        length = msToSamples(record->lengthMs);
    }
    // DBL_MAX stands for a fade that was not given. If one of the two is missing, both are derived
    // from the length and the kind; a single given fade is not used then.
    if (record->fadeInMs >= DBL_MAX || record->fadeOutMs >= DBL_MAX) {
        switch (kind) {
        case TRANSITION_FADE_IN:
            fadeIn = length;
            length = 0;
            break;
        case TRANSITION_FADE_OUT:
            fadeOut = length;
            length = 0;
            break;
        case TRANSITION_CROSSFADE:
            fadeIn = fadeOut = length;
            break;
        // Two seconds at 44100 give fades of 44100 each and a length of 0, meaning no gap between
        // the clips. GetLength adds the fades up to 88200 again.
        case TRANSITION_THROUGH_BLACK:
            fadeIn = fadeOut = length / 2;
            length = 0;
            break;
        // Effect kinds keep their length, and their fades stay at the -1 that Reset gave them.
        case TRANSITION_PLUGIN:
        case TRANSITION_ALPHA:
        case TRANSITION_3D:
            break;
        default:
            fadeIn = fadeOut = length = 0;
        }
    } else {
        fadeIn = msToSamples(record->fadeInMs);
        fadeOut = msToSamples(record->fadeOutMs);
    }
    // The pointer is stored, not duplicated: from here on the value owns it, and ReleaseData gives
    // it to the host's freeLegacyData.
    legacyData = legacy;
    styleBits = record->styleBits;
}

CTransitionInfo::CTransitionInfo(const CTransitionInfo& other) {
    CopyFrom(other);
}

// The old data is released first because CopyFrom overwrites the pointer without freeing it.
// Without the self test, x = x would free the data and then duplicate what was freed.
CTransitionInfo& CTransitionInfo::operator=(const CTransitionInfo& other) {
    if (this != &other) {
        ReleaseData();
        CopyFrom(other);
    }
    return *this;
}

CTransitionInfo::~CTransitionInfo() {
    ReleaseData();
}

// Takes over the plain fields and makes an own copy of the legacy data, so that two values do not
// free the same block. It expects that this value holds no legacy data: the copy constructor
// starts without any, the assignment releases it beforehand.
void CTransitionInfo::CopyFrom(const CTransitionInfo& o) {
    kind = o.kind;
    fadeOut = o.fadeOut;
    fadeIn = o.fadeIn;
    length = o.length;
    offset = o.offset;
    naturalLength = o.naturalLength;
    name = o.name;
    path = o.path;
    index = o.index;
    presetState = o.presetState;
    legacyData = nullptr;
    const TransitionHostHooks& host = GetTransitionHostHooks();
    // Without the hook, or when it returns null, the copy has no legacy data and falls back on the
    // private data of the source.
    if (o.legacyData && host.duplicateLegacyData)
        legacyData = host.duplicateLegacyData(o.legacyData);
    // A copy carries one form of the effect's data at most: private data is dropped as soon as the
    // legacy data could be duplicated.
    privateData = legacyData ? std::vector<uint8_t>() : o.privateData;
    hasPrivateData = !legacyData && o.hasPrivateData;
    styleBits = o.styleBits;
}

// The pointer is set to null afterwards, so a further call, such as the destructor after Clear,
// frees nothing twice.
void CTransitionInfo::ReleaseData() {
    const TransitionHostHooks& host = GetTransitionHostHooks();
    if (legacyData && host.freeLegacyData)
        host.freeLegacyData(legacyData);
    legacyData = nullptr;
    privateData.clear();
    hasPrivateData = false;
}

// Sets the markers for "not set": -1 for fades, index and natural length, TRANSITION_LENGTH_UNSET
// for the length. A length of -1 would not do, as negative lengths are gaps. presetState is 0 for
// a preset file, 1 for a transition of a kind, 2 for neither. The data pointers are not touched;
// Clear releases them first.
void CTransitionInfo::Reset() {
    kind = TRANSITION_NOT_SET;
    fadeOut = fadeIn = -1;
    length = TRANSITION_LENGTH_UNSET;
    offset = 0;
    naturalLength = -1;
    name.clear();
    path.clear();
    index = -1;
    presetState = 2;
    styleBits = 0;
}

void CTransitionInfo::Clear() {
    ReleaseData();
    Reset();
}

// ---- Builders ----

bool CTransitionInfo::SetType(int32_t k, const std::string& file) {
    // For the kinds up to through-black the file is ignored. For the others the type of the file
    // sets the kind, whatever kind was passed, and the file has to be known to FindIndex. On
    // failure the value is left cleared, not half filled.
    Clear();
    kind = k;
    if (k >= TRANSITION_CUT && k <= TRANSITION_THROUGH_BLACK) {
        presetState = 1;
        if (ResolveFile())
            return true;
        Clear();
        return false;
    }
    // The same limit that ScanFolder puts on its entries: a longer path could not be in the lists.
    if (file.empty() || file.size() >= TRANSITION_PATH_SIZE) {
        Clear();
        return false;
    }
    AlphaList().Load();
    ThreeDList().Load();
    PluginList().Load();
    presetState = 1;
    switch (TransitionFileType(file)) {
    case kImportAlphaVideo:
        kind = TRANSITION_ALPHA;
        break;
    case kImportPlugin:
        kind = TRANSITION_PLUGIN;
        break;
    // A preset keeps the kind that was passed; state 0 makes FindIndex search the ".TRP" files.
    case kImportPreset:
        presetState = 0;
        break;
    case kImportM3D:
    case kImportT3D:
        kind = TRANSITION_3D;
        break;
    default:
        Clear();
        return false;
    }
    // The path has to be set before FindIndex, which compares it with the known files.
    path = file;
    name = Stem(file);
    if (FindIndex())
        return true;
    Clear();
    return false;
}

bool CTransitionInfo::SetTypeFromMenuIndex(int32_t menuIndex) {
    return SetTypeFromMenuIndexWith(*this, menuIndex, CurrentMenuCounts());
}

// Takes the counts from the caller, so that many indices can be decoded with one count of the
// folders. They must describe the folders as they are now: ResolveFile lists the files again and
// applies the index to that list.
bool transitions::SetTypeFromMenuIndexWith(CTransitionInfo& info, int32_t menuIndex, const MenuCounts& counts) {
    info.Clear();
    const MenuChoice choice = DecodeMenuIndex(menuIndex, counts);
    info.kind = choice.kind;
    info.index = choice.index;
    info.presetState = choice.preset ? 0 : 1;
    if (info.ResolveFile())
        return true;
    info.Clear();
    return false;
}

// Goes from kind and index to path and name; FindIndex goes the other way. Both have to number the
// files alike, or a stored index would lead to another file.
bool CTransitionInfo::ResolveFile() {
    // These kinds have no file: they get their fixed name, and the path stays as it is.
    if ((kind >= TRANSITION_CUT && kind <= TRANSITION_THROUGH_BLACK) || (kind == TRANSITION_NOT_SET && presetState != 0)) {
        name = KindName(kind);
        return true;
    }
    if (presetState == 0 || kind == TRANSITION_PLUGIN) {
        const std::vector<std::string> files = presetState == 0 ? TrpFiles() : VfxFiles();
        if (index < 0)
            return false;
        if (index < static_cast<int32_t>(files.size())) {
            path = BuildStandardPluginPath(files[static_cast<size_t>(index)]);
            name = Stem(files[static_cast<size_t>(index)]);
            return true;
        }
        if (presetState == 0)
            return false;
        PluginList().Load();
        // Plug-in indices run over two sources in a row. With 5 ".vfx" files, index 4 is the last
        // of them and index 7 is entry 2 of the plug-in list.
        if (const TransitionFileEntry* e = PluginList().At(index - static_cast<int32_t>(files.size()))) {
            path = e->path;
            name = Stem(e->fileName);
            return true;
        }
        return false;
    }
    CTransitionFilesList* list = kind == TRANSITION_ALPHA   ? static_cast<CTransitionFilesList*>(&AlphaList())
                                 : kind == TRANSITION_3D    ? static_cast<CTransitionFilesList*>(&ThreeDList())
                                 : kind == TRANSITION_3D_SERIES ? static_cast<CTransitionFilesList*>(&SeriesList())
                                                            : nullptr;
    if (!list) {
        name = "unknown";
        return false;
    }
    list->Load();
    // At returns null for an index outside the list, -1 included, so an unset index ends as a
    // failure.
    const TransitionFileEntry* e = list->At(index);
    if (!e)
        return false;
    path = e->path;
    name = Stem(e->fileName);
    return true;
}

// Finds the index of the stored path, without regard to case. The files are compared by the path
// that BuildStandardPluginPath makes, the same one ResolveFile stores, so a path set from an index
// leads back to it.
bool CTransitionInfo::FindIndex() {
    index = -1;
    if (presetState == 0 || kind == TRANSITION_PLUGIN) {
        const std::vector<std::string> files = presetState == 0 ? TrpFiles() : VfxFiles();
        for (size_t i = 0; i < files.size(); ++i)
            if (strcasecmp(BuildStandardPluginPath(files[i]).c_str(), path.c_str()) == 0) {
                index = static_cast<int32_t>(i);
                return true;
            }
        if (presetState == 0)
            return false;
        PluginList().Load();
        const int32_t at = PluginList().PositionOf(path);
        if (at < 0)
            return false;
        // The reverse of the split in ResolveFile: entry 2 of the plug-in list behind 5 ".vfx"
        // files becomes 7.
        index = static_cast<int32_t>(files.size()) + at;
        return true;
    }
    if (kind == TRANSITION_ALPHA || kind == TRANSITION_3D) {
        CTransitionFilesList& list = kind == TRANSITION_ALPHA ? static_cast<CTransitionFilesList&>(AlphaList())
                                                              : static_cast<CTransitionFilesList&>(ThreeDList());
        list.Load();
        index = list.PositionOf(path);
        return index >= 0;
    }
    // The remaining kinds are not looked up: the call succeeds and the index stays -1.
    return true;
}

// Reads kind, data, length and file from a holder object. The fields are filled in before
// FindIndex decides, so after a false result the value may be partly written: FromObjects clears
// it or works on a temporary one.
bool CTransitionInfo::HolderEvaluation(PlayListEntry* holder) {
    if (!holder)
        return false;
    const TransitionHostHooks& host = GetTransitionHostHooks();
    const std::string file = HolderFile(holder);
    if (modelwalk::IsKind(holder, SI_EFFECTLIB)) {
        kind = IsPLE3DTransitionObject(holder) ? TRANSITION_3D : TRANSITION_PLUGIN;
        // The old data must go before the pointer is replaced. The holder keeps its own effect
        // data; the value gets a duplicate, or none without the hook.
        ReleaseData();
        if (holder->ple_pEffectData && host.duplicateLegacyData)
            legacyData = host.duplicateLegacyData(holder->ple_pEffectData);
        styleBits = GetHolderStyleBits(holder);
    } else if (modelwalk::IsKind(holder, SI_PICTURE | SI_VIDEO) && (holder->ple_Word0 & PLE_WORD0_ALPHA_MASK)) {
        kind = TRANSITION_ALPHA;
        styleBits = GetHolderStyleBits(holder);
    } else {
        return false;
    }
    fadeIn = fadeOut = 0;
    length = holder->ple_EndZeit - holder->ple_StartZeit;
    path = file;
    name = Stem(file);
    return FindIndex();
}

// Reads the transition off the positions and fades of the model. "first" is the outgoing clip,
// "second" the incoming one; a null on one side means the start or end of the track. With both,
// their overlap decides: first ending at 100000 and second starting at 80000 overlap by 20000.
bool CTransitionInfo::FromObjects(PlayListEntry* first, PlayListEntry* second, PlayListEntry* holder) {
    Clear();
    if (!first && !second)
        return false;
    presetState = 1;
    bool ok = true;
    if (first && second) {
        const int32_t overlap = first->ple_EndZeit - second->ple_StartZeit;
        if (overlap <= 0) {
            int32_t gap = second->ple_StartZeit - first->ple_EndZeit;
            // Clips that merely touch are through-black as well once one of them has a fade at the
            // join.
            bool black = second->ple_StartOffset != 0 || first->ple_EndOffset != 0;
            if (!black && gap > 0) {
                ProjektInfo* arrangement = FindArrangementOfObject(first);
                const int32_t rounded =
                    arrangement ? SnapProjektPosToFrame(arrangement, first->ple_EndZeit, 1.0) : first->ple_EndZeit;
                // A gap that the frame raster takes away is a cut.
                if (rounded < second->ple_StartZeit) {
                    black = true;
                    // The gap is measured from the snapped end, so the part that the raster takes
                    // away does not count.
                    gap = second->ple_StartZeit - rounded;
                }
            }
            if (black) {
                kind = TRANSITION_THROUGH_BLACK;
                fadeOut = first->ple_EndOffset;
                fadeIn = second->ple_StartOffset;
                // A gap is stored as a negative length. Fades of 22050 each and a gap of 1000 give
                // -1000, and GetLength returns 22050 + 22050 + 1000 = 45100.
                length = -gap;
            } else {
                kind = TRANSITION_CUT;
                fadeIn = fadeOut = length = 0;
            }
        } else {
            CTransitionInfo evaluated;
            if (holder && evaluated.HolderEvaluation(holder) && evaluated.kind >= TRANSITION_PLUGIN &&
                evaluated.kind <= TRANSITION_3D) {
                *this = evaluated;
                // The overlap of the clips counts, not the holder's own span that HolderEvaluation
                // entered.
                length = overlap;
                if (index < 0) {
                    Clear();
                    return false;
                }
            } else if (holder && modelwalk::IsKind(holder, SI_EFFECTLIB | SI_PICTURE | SI_VIDEO) &&
                       (modelwalk::IsKind(holder, SI_EFFECTLIB) || (holder->ple_Word0 & PLE_WORD0_ALPHA_MASK))) {
                // A holder whose file is not among the transitions.
                Clear();
                return false;
            } else {
                // An overlap without an effect holder is a crossfade over its whole width; fades
                // stored in the clips are not read.
                kind = TRANSITION_CROSSFADE;
                fadeIn = fadeOut = length = overlap;
            }
        }
    } else if (second) {
        // At the edge of a track a fade has precedence over a holder; the holder is looked at when
        // the fade is 0.
        if (second->ple_StartOffset != 0) {
            kind = TRANSITION_FADE_IN;
            fadeIn = second->ple_StartOffset;
            fadeOut = length = 0;
        } else if (holder) {
            ok = HolderEvaluation(holder);
        } else {
            kind = TRANSITION_CUT;
            fadeIn = fadeOut = length = 0;
        }
    } else {
        fadeIn = 0;
        if (first->ple_EndOffset != 0) {
            kind = TRANSITION_FADE_OUT;
            fadeOut = first->ple_EndOffset;
            length = 0;
        } else if (holder) {
            ok = HolderEvaluation(holder);
        } else {
            kind = TRANSITION_CUT;
            fadeOut = length = 0;
        }
    }
    if (!ok) {
        Clear();
        return false;
    }
    // Effects got their name from the holder's file; this gives the kinds without a file their
    // fixed name.
    if (name.empty())
        ResolveFile();
    return true;
}

bool CTransitionInfo::UpdateForPLE(PlayListEntry* object) {
    AlphaList().Load();
    ThreeDList().Load();
    PluginList().Load();
    if (!object) {
        Clear();
        return false;
    }
    // An object stands for the transition after it, up to the next clip or the end of the track.
    // With the treat-as-first flag it is passed as the incoming clip with nothing before it.
    if (IsTreatAsFirst(object))
        return FromObjects(nullptr, object, HolderBefore(object));
    return FromObjects(object, GetNextClipObject(object), HolderAfter(object));
}

// ---- Lengths ----

int32_t CTransitionInfo::GetDefaultFadeLength(const ProjektInfo* arrangement) const {
    // One second for a single fade or a crossfade. Through-black has two fades in a row, so each
    // gets half a second and the whole again lasts one.
    const int32_t r = RateOf(arrangement);
    if (kind >= TRANSITION_FADE_IN && kind <= TRANSITION_CROSSFADE)
        return r;
    return kind == TRANSITION_THROUGH_BLACK ? r / 2 : 0;
}

int32_t CTransitionInfo::GetDefaultLength(const ProjektInfo* arrangement) {
    const int32_t r = RateOf(arrangement);
    switch (kind) {
    case TRANSITION_CROSSFADE:
    case TRANSITION_PLUGIN:
        return r;
    case TRANSITION_ALPHA:
        // The alpha video is measured once and the result kept in naturalLength until Reset. A
        // negative result is not taken as a length: 0 is returned, and the next call asks again.
        if (naturalLength < 0)
            naturalLength = AlphaVideoLength(path, r);
        return std::max(0, naturalLength);
    case TRANSITION_3D:
        return GetDefaultLengthSamples(path, r);
    default:
        return 0;
    }
}

int32_t CTransitionInfo::GetNaturalLength(const ProjektInfo* arrangement) {
    // Here the host may set the length for the fades, the crossfade, through-black and plug-ins;
    // without its hook it is one second. GetDefaultLength does not ask the host.
    if (kind >= TRANSITION_FADE_IN && kind <= TRANSITION_PLUGIN) {
        const TransitionHostHooks& host = GetTransitionHostHooks();
        return host.defaultPluginTransitionLength ? host.defaultPluginTransitionLength(RateOf(arrangement))
                                                  : RateOf(arrangement);
    }
    if (kind == TRANSITION_ALPHA || kind == TRANSITION_3D)
        return GetDefaultLength(arrangement);
    return 0;
}

int32_t CTransitionInfo::GetLength(const ProjektInfo* arrangement) {
    // The unset marker must be tested before the kind, or it would be returned or added up as if
    // it were a length.
    if (length == TRANSITION_LENGTH_UNSET)
        return GetNaturalLength(arrangement);
    switch (kind) {
    case TRANSITION_FADE_IN:
        return fadeIn;
    case TRANSITION_FADE_OUT:
        return fadeOut;
    case TRANSITION_CROSSFADE:
    case TRANSITION_PLUGIN:
    case TRANSITION_ALPHA:
    case TRANSITION_3D:
        return length;
    // Through-black lasts for both fades plus the gap; the length holds the gap as a negative
    // number, hence the minus.
    case TRANSITION_THROUGH_BLACK:
        return fadeIn + fadeOut - length;
    default:
        return 0;
    }
}

namespace {

// The length a transition takes of an object's side: the fade of that side when the length is
// negative, the default when not set.
int32_t SideLength(CTransitionInfo& t, const ProjektInfo* arrangement, bool incoming) {
    int32_t len = t.length == TRANSITION_LENGTH_UNSET ? t.GetDefaultLength(arrangement) : t.GetLength(arrangement);
    if (len < 0) {
        const int32_t fade = incoming ? t.fadeIn : t.fadeOut;
        len = fade >= 0 ? fade : t.GetDefaultFadeLength(arrangement);
    }
    return len;
}

} // namespace

// The longest transition that fits after the object: the shorter of what this clip and the next
// have left beside their transitions on the far side, less one frame. With 88200 minus an incoming
// 22050 here, and 44100 free in the next clip, that is 44100 - 1764 = 42336 at 25 fps.
int32_t CTransitionInfo::GetMaxLength(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!object)
        return 0;
    int32_t incoming = 0;
    CTransitionInfo in;
    if (IsTreatAsFirst(object)) {
        if (in.FromObjects(nullptr, object, HolderBefore(object)))
            incoming = SideLength(in, arrangement, true);
    } else if (PlayListEntry* prev = GetPrevClipObject(object)) {
        // The transition into this object belongs to the clip before it, so that clip is asked.
        if (in.UpdateForPLE(prev))
            incoming = SideLength(in, arrangement, true);
    }
    // Reckoned in 64 bits so that the differences of 32-bit positions cannot overflow.
    int64_t room = int64_t{object->ple_EndZeit} - object->ple_StartZeit - incoming;
    if (PlayListEntry* next = GetNextClipObject(object)) {
        CTransitionInfo out;
        int32_t outgoing = 0;
        // Asked for the next clip, this gives the transition behind it, which uses up that clip's
        // far end.
        if (out.UpdateForPLE(next))
            outgoing = SideLength(out, arrangement, false);
        room = std::min<int64_t>(room, int64_t{next->ple_EndZeit} - next->ple_StartZeit - outgoing);
    }
    const int32_t f = FrameSamples(arrangement);
    // A rest of one frame or less counts as no room: with frames of 1764, a room of 3528 leaves
    // 1764 and gives 0, while 3529 gives 1765.
    return room - f > f ? static_cast<int32_t>(room - f) : 0;
}

// A positive request replaces the own length, except for a cut; the result is then held to
// GetMaxLength. "clipped" becomes true when the own length is used and fits: 44100 with room for
// 60000 gives true, with room for 42336 false and 42336. ApplyToPLE passes it on as "keep", which
// lets the stored fades and length stand.
int32_t CTransitionInfo::GetEffectiveLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t requested,
                                            bool* clipped) {
    int32_t len = GetLength(arrangement);
    const bool used = requested > 0 && kind != TRANSITION_CUT;
    if (used)
        len = requested;
    const int32_t max = GetMaxLength(arrangement, object);
    if (clipped)
        *clipped = !used && !(max < len);
    return std::min(len, max);
}

// ---- Writing into the model ----

namespace {

// Tells the edge methods whether a holder already there can stay for the new kind or has to be
// deleted. The holder must not be null.
bool HolderFitsKind(const PlayListEntry* holder, int32_t kind) {
    if (modelwalk::IsKind(holder, SI_EFFECTLIB))
        return kind == TRANSITION_PLUGIN || kind == TRANSITION_3D;
    if (holder->ple_Word0 & PLE_WORD0_ALPHA_MASK)
        return kind == TRANSITION_ALPHA;
    return false;
}

bool IsEffectKind(int32_t kind) {
    return kind >= TRANSITION_PLUGIN && kind <= TRANSITION_3D;
}

int32_t Snap(ProjektInfo* arrangement, int32_t position) {
    return SnapPositionToGrid(arrangement, position, 0.5, 6);
}

} // namespace

bool CTransitionInfo::ApplyToPLE(PlayListEntry* object, int32_t requested, bool redraw) {
    ProjektInfo* arrangement = object ? FindArrangementOfObject(object) : nullptr;
    SampleInfo* track = arrangement ? FindTrackOfObjectIn(arrangement, object) : nullptr;
    bool changed = false;
    // A null object, or one without arrangement or track, ends here with nothing written; below
    // this test the object can be used without a check.
    if (!track) {
        return false;
    } else if (presetState == 0) {
        changed = ApplyTransitionPresetFile(arrangement, object, path);
    } else if (kind >= TRANSITION_CUT && kind <= TRANSITION_3D) {
        bool keep = false;
        const int32_t len = GetEffectiveLength(arrangement, object, requested, &keep);
        // Both positions must be read before the clips move: FollowLastObjectWithEnd compares them
        // to see whether the end marker stood on the last object.
        const int32_t lastEnd = GetEndOfLastObject(arrangement, 0);
        const int32_t endMarker = GetRangeEndPos(arrangement);
        PlayListEntry* next = GetNextClipObject(object);
        object->ple_Flags |= PLE_CHANGED;
        if (next)
            next->ple_Flags |= PLE_CHANGED;
        if (IsTreatAsFirst(object)) {
            changed = ApplyAtStart(arrangement, track, object, len, keep);
            // The flag holds for one application; the next one works on the end of the object
            // again.
            SetTreatAsFirst(object, false);
        } else if (next) {
            changed = ApplyBetween(arrangement, track, object, next, len, keep);
        } else {
            changed = ApplyAtEnd(arrangement, track, object, len, keep);
        }
        if (changed) {
            // The marker comes after the clips, crossfades and arrangement length are up to date,
            // as its new place is the end of the last object at that moment.
            UpdateTrackCrossfades(arrangement, false);
            UpdateArrangementLength(arrangement, 1, 0, 0);
            FollowLastObjectWithEnd(arrangement, endMarker, lastEnd, 20);
            if (redraw)
                RedrawTransitionTracks(arrangement);
            NoteWizardAbsent("NotifyTransitionApplied");
        }
    }
    // The menu mark goes whether or not the transition could be applied.
    object->ple_Word3 &= ~PLE_WORD3_MENU_MARK;
    return changed;
}

// Writes the transition at the start of a clip. With "keep" the stored values are used, the
// defaults standing in for unset ones; otherwise "len" becomes the holder's length for effects or
// the fade-in for the other kinds, except for a cut.
bool CTransitionInfo::ApplyAtStart(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, int32_t len,
                                   bool keep) {
    object->ple_Flags &= ~PLE_START_XFADE;
    int32_t fi = fadeIn >= 0 ? fadeIn : GetDefaultFadeLength(arrangement);
    int32_t l = length != TRANSITION_LENGTH_UNSET ? length : GetDefaultLength(arrangement);
    if (kind > TRANSITION_3D)
        return false;
    if (!keep && kind != TRANSITION_CUT) {
        if (IsEffectKind(kind)) {
            object->ple_Flags |= PLE_START_XFADE;
            l = len;
            fi = 0;
        } else {
            fi = len;
            l = 0;
        }
    }
    // A holder of a fitting type stays on the track; one of another type would still show the old
    // effect and is deleted.
    if (PlayListEntry* holder = HolderBefore(object)) {
        NoteWizardAbsent("RemoveCfxCompanionEffects");
        if (!HolderFitsKind(holder, kind))
            DeleteObjectFromTrack(track, holder);
    }
    object->ple_StartOffset = fi;
    // For an effect a negative length is a gap before the clip: -1000 asks for a start at 1000. In
    // the other cases the clip belongs at 0.
    const int32_t wantedStart = IsEffectKind(kind) ? std::max(0, -l) : 0;
    // Only the first clip of its track moves to the start: it covers nothing doing so.
    if (l < 1 && object->ple_StartZeit != wantedStart && !GetPrevClipObject(object))
        ShiftObject(arrangement, object, wantedStart - object->ple_StartZeit);
    if (IsEffectKind(kind) && l > 0)
        CreateTransitionHolder(arrangement, nullptr, object, offset, l, path, legacyData,
                               hasPrivateData ? &privateData : nullptr, styleBits);
    return true;
}

// Writes the transition between two clips: clear the old one, work out fades and overlap, bring
// the clips to that overlap, then set fades and holder. A positive "l" is an overlap, a negative
// one a gap.
bool CTransitionInfo::ApplyBetween(ProjektInfo* arrangement, SampleInfo*, PlayListEntry* first, PlayListEntry* next,
                                   int32_t len, bool keep) {
    if (kind > TRANSITION_3D)
        return false;
    CTransitionInfo current;
    // Has to be read before the lines below, since it is derived from the very fades and holder
    // that they remove.
    current.UpdateForPLE(first);
    first->ple_Flags &= ~PLE_END_XFADE;
    next->ple_Flags &= ~PLE_START_XFADE;
    first->ple_EndOffset = 0;
    next->ple_StartOffset = 0;
    // Negative when there is a gap, so it compares directly with "l".
    const int32_t overlapNow = Snap(arrangement, first->ple_EndZeit) - next->ple_StartZeit;
    int32_t fi = fadeIn >= 0 ? fadeIn : GetDefaultFadeLength(arrangement);
    int32_t fo = fadeOut >= 0 ? fadeOut : GetDefaultFadeLength(arrangement);
    int32_t l = length != TRANSITION_LENGTH_UNSET ? length : GetDefaultLength(arrangement);
    if (!keep) {
        switch (kind) {
        case TRANSITION_FADE_IN:
        case TRANSITION_FADE_OUT:
            fi = fo = len;
            l = 0;
            break;
        case TRANSITION_CROSSFADE:
            fi = fo = l = len;
            break;
        case TRANSITION_THROUGH_BLACK: {
            const int32_t h = current.kind == TRANSITION_THROUGH_BLACK ? current.GetLength(arrangement) : 0;
            if (h > 0) {
                // An existing through-black is scaled as a whole to keep its proportions. With a
                // total of 88200 and a new length of 44100 the factor is 0.5: fades of 40000
                // become 20000, a gap of -8200 becomes -4100, and 20000 + 20000 + 4100 is 44100
                // again.
                const double k = static_cast<double>(len) / h;
                fi = static_cast<int32_t>(std::lround(fi * k));
                fo = static_cast<int32_t>(std::lround(fo * k));
                l = static_cast<int32_t>(std::lround(l * k));
            } else {
                // Without an earlier through-black the length is split into two equal fades with
                // no gap.
                fi = fo = len / 2;
                l = 0;
            }
            break;
        }
        case TRANSITION_PLUGIN:
        case TRANSITION_ALPHA:
        case TRANSITION_3D:
            fi = fo = 0;
            l = len;
            break;
        default:
            break;
        }
    }
    // Unlike at the track edges, the old holder goes even if its type fits; an effect gets a new
    // one below, when the clips have their final overlap.
    if (PlayListEntry* holder = HolderAfter(first)) {
        NoteWizardAbsent("RemoveCfxCompanionEffects");
        DeleteObjectFromProject(arrangement, holder);
    }
    if (l != overlapNow) {
        // Positive when the clips must overlap more. For no overlap now and 20000 wanted it is
        // 20000: the next start goes back by 10000 and the first end on by 10000.
        const int32_t d = l - overlapNow;
        bool reached = false;
        if (first->ple_Group != 0 && first->ple_Group == next->ple_Group) {
            // Grouped objects share the change: the incoming start moves back by half, the
            // outgoing end on by the rest.
            int32_t startPart = -(d / 2), endPart = d - d / 2;
            const bool nextStill = IsPictureTitleOrFxObject(next) != 0;
            const bool firstStill = IsPictureTitleOrFxObject(first) != 0;
            // A still can be given another length without regard to running material, so where
            // just one of the two is a still, it takes the whole change. A share of the end below
            // one frame goes to the start too.
            if (std::abs(endPart) < FrameSamples(arrangement) || (nextStill && !firstStill)) {
                startPart = -d;
                endPart = 0;
            } else if (firstStill && !nextStill) {
                startPart = 0;
                endPart = d;
            }
            int32_t startDelta = Snap(arrangement, next->ple_StartZeit + startPart) - next->ple_StartZeit;
            ClampStartEdgeDelta(next, &startDelta);
            MoveObjectStart(next, startDelta, arrangement);
            // What the start could not take, the end takes as well.
            (void)endPart;
            // Worked out from what the start really moved: with a change of 20000 and a start held
            // to -6000, the end is asked for the other 14000, before snapping.
            int32_t endDelta = Snap(arrangement, first->ple_EndZeit + d + startDelta) - first->ple_EndZeit;
            ClampEndEdgeDelta(first, &endDelta);
            ExtendObjectEnd(first, endDelta, arrangement);
            // Snapping and the edge limits can leave the overlap short of "l"; the clip is then
            // shifted below to make up for it.
            reached = first->ple_EndZeit - next->ple_StartZeit == l;
        }
        if (!reached) {
            // The next clip is placed by the end of the first: with that end at 100000 an overlap
            // of 20000 puts its start at 80000, a gap of -5000 at 105000.
            const int32_t target = Snap(arrangement, first->ple_EndZeit - l);
            ShiftObject(arrangement, next, target - next->ple_StartZeit);
        }
    }
    next->ple_StartOffset = fi;
    first->ple_EndOffset = fo;
    // The holder is made after the moves because it is given the two clips, whose positions are
    // final by now. A length of 0 or a gap leaves no overlap for an effect, so no holder is made.
    if (IsEffectKind(kind) && l > 0) {
        next->ple_Flags |= PLE_START_XFADE;
        first->ple_Flags |= PLE_END_XFADE;
        CreateTransitionHolder(arrangement, first, next, offset, -1, path, legacyData,
                               hasPrivateData ? &privateData : nullptr, styleBits);
    }
    return true;
}

// The mirror of ApplyAtStart for the last clip of a track, but the clip itself is not moved: fade
// and holder are set at the end it has.
bool CTransitionInfo::ApplyAtEnd(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, int32_t len,
                                 bool keep) {
    if (kind > TRANSITION_3D)
        return false;
    object->ple_Flags &= ~PLE_END_XFADE;
    // This changes the value itself, not just the clip: when it is applied again elsewhere, its
    // fade-in is 0 and no longer unset.
    fadeIn = 0;
    object->ple_EndOffset = 0;
    int32_t fo = fadeOut >= 0 ? fadeOut : GetDefaultFadeLength(arrangement);
    int32_t l = length != TRANSITION_LENGTH_UNSET ? length : GetDefaultLength(arrangement);
    if (!keep && kind != TRANSITION_CUT) {
        if (IsEffectKind(kind)) {
            object->ple_Flags |= PLE_END_XFADE;
            l = len;
            fo = 0;
        } else {
            fo = len;
            l = 0;
        }
    }
    if (PlayListEntry* holder = HolderAfter(object)) {
        NoteWizardAbsent("RemoveCfxCompanionEffects");
        if (!HolderFitsKind(holder, kind))
            DeleteObjectFromTrack(track, holder);
    }
    object->ple_EndOffset = fo;
    // The null in the place of the next clip marks the end of the track; as there is no overlap to
    // go by, the length is passed along.
    if (IsEffectKind(kind) && l > 0)
        CreateTransitionHolder(arrangement, object, nullptr, offset, l, path, legacyData,
                               hasPrivateData ? &privateData : nullptr, styleBits);
    return true;
}
