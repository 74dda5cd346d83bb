/*
 * Decides on which track and at which position imported files land. A file is first sorted by its
 * import type, with a look inside take files for titles, and the folder it lies in may then
 * override the track that follows from the type. Arrangements of layout kind 0 instead look for a
 * track whose first object comes from the same media folder. The remaining functions test a track
 * range, shift a block of tracks behind objects it meets, and work out the append position. The
 * folder rules and the snapping switch are shared state, set through SetImportFolders and
 * SetAppendSnapToObjects before they take effect here.
 */
#include "model/ImportTrackRules.h"

#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The import's folder rules and snapping switch: GUI thread only.
TImportFolders g_folders{};
// Read by FindAppendPositionForTracks, where it has an effect in layout kinds 3 and 20 alone.
bool g_appendSnapToObjects = false;

constexpr uint32_t kPlaceholder = 0x2000000u; // object flag of a placeholder
constexpr uint32_t kAudioKinds = 0x2Bu;

int32_t TrackCount(const ProjektInfo* a) {
    return a ? a->pi_SampleInfoList.count : 0;
}

bool IsPlaceholder(const PlayListEntry* o) {
    return (o->ple_Flags & kPlaceholder) != 0;
}

// The three type groups of the default tracks.
int TypeGroup(int32_t type) {
    // The group number doubles as the track index in DefaultTrackByImportType. In
    // AdjustTrackForImportType, 0 and 2 are fixed tracks too, but 4 stands for the range 1 to 4.
    // Type 0, a file no import module takes, falls into the default.
    switch (type) {
    case 45:
    case 51:
    case 103:
    case 104:
    case 200:
    case 201:
    case 203:
    case 204:
    case 206:
    case 207:
        return 0;
    case 111:
    case 202:
        return 2;
    default:
        return 4;
    }
}

uint32_t Le32(const uint8_t* b) {
    // The top byte is widened before the shift, since a value of 0x80 or more moved up by 24 bits
    // would not fit a signed int.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Packs the letters in the same byte order as Le32, so an id read from a file can be compared
// directly: "RIFF" becomes 0x46464952.
constexpr uint32_t FourCC(const char (&id)[5]) {
    return static_cast<uint8_t>(id[0]) | static_cast<uint8_t>(id[1]) << 8 |
           static_cast<uint8_t>(id[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

// A "file" record of the "phys" list: the media kind (16 bits) at 258; at most 2296 bytes read.
constexpr uint32_t kFileRecordSize = 2296;
constexpr uint32_t kFileRecordKind = 258;
constexpr int16_t kTitleMediaKind = 5;
constexpr int kMaxChunks = 65536; // a longer chain is a broken file

// Walks the chunks in [at, end) of the open file, each header and payload inside the range; calls
// visit(id, payload offset, payload size) until it answers false. False when a header does not fit.
template <typename Visit> bool WalkChunks(std::FILE* f, int64_t at, int64_t end, Visit&& visit) {
    for (int n = 0; n < kMaxChunks && at + 8 <= end; ++n) {
        uint8_t h[8];
        if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8)
            return false;
        const int64_t size = Le32(h + 4);
        // A payload that runs past the range ends the walk before visit sees it, so visitors may
        // rely on the size they get.
        if (at + 8 + size > end)
            return false;
        if (!visit(Le32(h), at + 8, size))
            return true;
        // RIFF pads odd payloads to an even length without counting the pad byte: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return true;
}

// Reads the "file" records of the take's "phys" list; true at the first of kind 5.
bool ScanTakeForTitle(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool title = false;
    uint8_t form[12];
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const int64_t fileSize = std::ftell(f);
        std::rewind(f);
        if (std::fread(form, 1, 12, f) == 12 && Le32(form) == FourCC("RIFF") &&
            Le32(form + 8) == FourCC("KVOR")) {
            // The smaller of the real and the declared length limits the walk. A header that
            // declares 1000 bytes gives 1008, but a file cut off at 600 is walked to 600.
            const int64_t end = std::min<int64_t>(fileSize, 8 + static_cast<int64_t>(Le32(form + 4)));
            WalkChunks(f, 12, end, [&](uint32_t id, int64_t at, int64_t size) {
                uint8_t type[4];
                // Answering true passes over chunks that are not the wanted list, and the walk
                // goes on with the next one.
                if (id != FourCC("LIST") || size < 4 || std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 ||
                    std::fread(type, 1, 4, f) != 4 || Le32(type) != FourCC("phys"))
                    return true;
                // The first four payload bytes are the list type just read, so the inner chunks
                // begin behind them.
                WalkChunks(f, at + 4, at + size, [&](uint32_t sub, int64_t from, int64_t length) {
                    if (sub != FourCC("file"))
                        return true;
                    // Zeroed because a record may be shorter than the kind's offset: one of 100
                    // bytes then yields kind 0 and is no title.
                    uint8_t record[kFileRecordSize] = {};
                    const size_t want = static_cast<size_t>(std::min<int64_t>(length, kFileRecordSize));
                    if (std::fseek(f, static_cast<long>(from), SEEK_SET) != 0 ||
                        std::fread(record, 1, want, f) != want)
                        return false;
                    const int16_t kind =
                        static_cast<int16_t>(record[kFileRecordKind] | record[kFileRecordKind + 1] << 8);
                    title = kind == kTitleMediaKind;
                    return !title;
                });
                return false; // the first "phys" list is the take's
            });
        }
    }
    std::fclose(f);
    return title;
}

int32_t ImportTypeOf(const char* file) {
    // The order matters: the extension and the title check decide first, and the registered
    // service is asked only for what they leave open. So these two cases work even when no service
    // is registered.
    if (HasExtension(file, ".cfx"))
        return 201;
    if (TakeFileHasTitle(file))
        return 111;
    return ImportGetImportType(file, nullptr);
}

} // namespace

bool TakeFileHasTitle(const char* path) {
    // Remembers the last take asked about, because one import may ask for the same file repeatedly
    // and each scan opens it. The answer stays until a different take path is given.
    static std::string s_name;
    static bool s_answer = false;
    if (!path || !HasExtension(path, ".TAK"))
        return false;
    if (!s_name.empty() && strcasecmp(s_name.c_str(), path) == 0)
        return s_answer;
    s_name = path;
    s_answer = ScanTakeForTitle(path);
    return s_answer;
}

void SetImportFolders(const TImportFolders* folders) {
    // The record is copied, so the caller's structure need not outlive the call; null puts back
    // the empty rules.
    g_folders = folders ? *folders : TImportFolders{};
}

const TImportFolders& GetImportFolders() {
    return g_folders;
}

bool IsPathInConfiguredFolder(const char* path, const char* folder) {
    if (!path || !folder)
        return false;
    const size_t n = std::strlen(folder);
    // With a length of 1 the comparison below would cover no characters and match every path.
    if (n < 2 || n >= MAX_PATH)
        return false;
    // The folder's last character is left out, so a folder written with a closing backslash also
    // matches a path that names it without one.
    return strncasecmp(path, folder, n - 1) == 0;
}

int ClassifyFileLocation(const char* path, bool checkBorders) {
    if (!path || !*path)
        return LOCATION_OTHER;
    // The border test comes first, so a file that meets both rules counts as a border. A folder
    // text shorter than two characters switches the test off.
    const size_t border = std::strlen(g_folders.borderFolder);
    if (checkBorders && border >= 2 && border < MAX_PATH && FindStringNoCase(path, g_folders.borderFolder))
        return LOCATION_BORDER;
    if (g_folders.isStyleFolderFile &&
        (g_folders.isStyleFolderFile(path, false) || g_folders.isStyleFolderFile(path, true)))
        return LOCATION_STYLE;
    return LOCATION_OTHER;
}

bool IsStoryboardMode(const ProjektInfo* a) {
    return a && (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD) != 0;
}

bool IsStoryboardClipTrack(int32_t track, const ProjektInfo* a) {
    return track == 0 && IsStoryboardMode(a);
}

bool IsFixedLayoutArrangement(const ProjektInfo* a) {
    return a && (a->pi_TrackLayoutKind == 2 || a->pi_TrackLayoutKind == 4);
}

int32_t GetDefaultTrackForFile(ProjektInfo* a, const char* file) {
    // The -1, -1 asks for the folder's track without testing whether a time range on it is free.
    int32_t track = a && a->pi_TrackLayoutKind == 0 ? GetTrackIndexForFile(a, file, -1, -1)
                                                    : DefaultTrackByImportType(a, file);
    if (a)
        track = std::clamp(track, 0, std::max(0, TrackCount(a) - 1));
    return track;
}

int32_t DefaultTrackByImportType(ProjektInfo* a, const char* file) {
    const int group = TypeGroup(ImportTypeOf(file));
    int32_t track = group;
    // Runs after the type rule so that the folder wins: in a storyboard, a file of group 0 from
    // the border folder goes to track 1.
    ApplyLocationTrackRule(a, &track, ClassifyFileLocation(file, true));
    return track;
}

int32_t* AdjustTrackForImportType(int32_t importType, int32_t* track) {
    if (!track)
        return nullptr;
    // Index 3 is moved away before the clamp, so the result is 0, 1, 2 or 4. For a type of group
    // 4, track 3 becomes 2, track 0 becomes 1 and track 7 becomes 4.
    if (*track == 3)
        *track = 2;
    const int group = TypeGroup(importType);
    *track = group == 4 ? std::clamp(*track, 1, 4) : group;
    return track;
}

void AdjustTrackForImportTypeInLayout(const ProjektInfo* a, int32_t* track, int32_t importType) {
    if (IsFixedLayoutArrangement(a))
        AdjustTrackForImportType(importType, track);
}

void AdjustTrackForSampleKind(const ProjektInfo* a, int32_t* track, uint32_t flags, bool force) {
    const bool fixed = IsFixedLayoutArrangement(a);
    if (!track || !(fixed || force))
        return;
    // Applies to the fixed layouts alone; with force in another layout, an audio object may stay
    // on track 3.
    if (fixed && *track == 3)
        *track = 2;
    // The first matching kind decides, so a sample with both audio and video bits is placed as
    // audio. Without a matching bit the track stays as it is.
    if (flags & kAudioKinds)
        *track = std::clamp(*track, 1, 4);
    else if (flags & (SI_VIDEO | SI_PICTURE))
        *track = 0;
    else if (flags & SI_TITLE)
        *track = 2;
    else if (flags & SI_EFFECTLIB)
        *track = 0;
}

void ApplyLocationTrackRule(const ProjektInfo* a, int32_t* track, int locationClass) {
    // Outside storyboard mode and the fixed layouts the folder has no say, and LOCATION_OTHER
    // changes nothing in them either.
    if (!track || !(IsStoryboardMode(a) || IsFixedLayoutArrangement(a)))
        return;
    if (locationClass == LOCATION_BORDER)
        *track = 1;
    else if (locationClass == LOCATION_STYLE)
        *track = 0;
}

const char* GetObjectSourceFile(const PlayListEntry* o) {
    if (!o)
        return "";
    // The object's own file name goes before that of its wave project; with neither, the answer is
    // an empty text, not null.
    if (o->ple_SourceFileName[0])
        return o->ple_SourceFileName;
    return o->ple_PI ? o->ple_PI->pi_SourceFileName : "";
}

SampleInfo* FindTrackForFolder(ProjektInfo* a, const char* folderName, int32_t position, int32_t end,
                               SampleInfo* afterTrack) {
    if (!a)
        a = afterTrack ? FindArrangementOfTrack(afterTrack) : GetCurrentArrangement();
    if (!a)
        return nullptr;
    // The first empty track, or one holding just a placeholder, is kept in reserve while the
    // search goes on, since a later track of the same folder is preferred.
    SampleInfo* fallback = nullptr;
    // Starting behind afterTrack lets a caller pass the last answer back in to get the next
    // candidate.
    SampleInfo* t = afterTrack ? modelwalk::NextTrack(afterTrack) : modelwalk::FirstTrack(a);
    for (; t; t = modelwalk::NextTrack(t)) {
        PlayListEntry* first = modelwalk::FirstObject(t);
        const int32_t count = t->si_PlayListEntryList.count;
        if (!first || (count == 1 && IsPlaceholder(first))) {
            if (!fallback)
                fallback = t;
            continue;
        }
        if (folderName) {
            char name[MAX_PATH] = {};
            if (!first->ple_PI || !GetMediaFolderName(GetObjectSourceFile(first), name) ||
                strcasecmp(name, folderName) != 0)
                continue;
        }
        if (position == -1 && end == -1)
            return t;
        PlayListEntry* trim = nullptr;
        bool overlap = false;
        for (PlayListEntry* o = first; o; o = modelwalk::NextObject(o)) {
            if (IsPlaceholder(o) || !(o->ple_EndZeit > position && o->ple_StartZeit < end))
                continue;
            // Small overlaps of up to 5 are tolerated. For the range 1000..2000, an object ending
            // at 1004 is noted for trimming, one ending at 1006 blocks the track if it starts
            // before 1995, and one starting at 1995 or later does not block.
            if (o->ple_EndZeit - position <= 5)
                trim = o;
            else if (o->ple_StartZeit < end - 5) {
                overlap = true;
                break;
            }
        }
        if (overlap)
            continue;
        // Trimming waits until the track is accepted, so rejected tracks stay unchanged. An end at
        // 1004 with position 1000 gives a change of -4. The search may thus alter the arrangement,
        // even though it reads like a query.
        if (trim)
            TrimObjectEnd(a, position - trim->ple_EndZeit, trim, 5u);
        return t;
    }
    return fallback;
}

SampleInfo* FindTrackForFile(ProjektInfo* a, const char* file, int32_t position, int32_t end,
                             SampleInfo* afterTrack) {
    if (!a)
        a = GetCurrentArrangement();
    if (!a)
        return nullptr;
    char name[MAX_PATH] = {};
    // A file without a usable folder name goes to the first track, whether or not the range is
    // free there.
    if (!file || !GetMediaFolderName(file, name) || !name[0])
        return modelwalk::FirstTrack(a);
    return FindTrackForFolder(a, name, position, end, afterTrack);
}

int32_t GetTrackIndexForFile(ProjektInfo* a, const char* file, int32_t position, int32_t end) {
    SampleInfo* t = FindTrackForFile(a, file, position, end, nullptr);
    const int32_t index = t ? GetTrackIndex(a ? a : GetCurrentArrangement(), t) : -1;
    // No track found also becomes 0, so callers cannot tell that case from a real first track.
    return index < 0 ? 0 : index;
}

int IsTrackRangeFree(ProjektInfo* a, int32_t track, int32_t position, int32_t length) {
    SampleInfo* t = GetTrackByIndex(a, track);
    // Summed in 64 bits because position plus length may exceed 32. Objects that merely touch the
    // range leave it free: one ending at 100 does not block position 100. Placeholders do count as
    // occupying here.
    const int64_t end = static_cast<int64_t>(position) + length;
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit < end && o->ple_EndZeit > position)
            return 0;
    return 1;
}

bool FindFreeTrackRange(ProjektInfo* a, const TPlacementBlock* block, int32_t* track, int32_t* position) {
    if (!a || !block || !track || !position)
        return false;
    // Tells whether a step below moved the block, not whether a place was found.
    bool changed = false;
    const int32_t count = TrackCount(a);
    // A block of three tracks at index 4 of six would need index 6, so it is pulled back to 3.
    if (*track + block->trackCount > count) {
        *track = std::max(0, count - block->trackCount);
        changed = true;
    }
    // This value asks for the end of the tracks instead of a position. The result is capped one
    // below it, so it cannot be mistaken for another append request.
    const bool append = *position == 0x7FFFFFFF;
    int64_t at = append ? 0 : *position;
    int64_t spanEnd = static_cast<int64_t>(block->end) + at - block->start;
    for (bool restart = true; restart;) {
        restart = false;
        SampleInfo* t = GetTrackByIndex(a, *track);
        for (int32_t i = 0; t && i < block->trackCount && !restart; ++i, t = modelwalk::NextTrack(t)) {
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                if (append) {
                    if (o->ple_EndZeit > at) {
                        at = o->ple_EndZeit;
                        changed = true;
                    }
                    continue;
                }
                const bool startInside = o->ple_StartZeit >= at && o->ple_StartZeit < spanEnd;
                const bool endInside = o->ple_EndZeit > at && o->ple_EndZeit <= spanEnd;
                if (startInside || endInside) {
                    // The block moves to the end of the object met: a block of length 100 at 50
                    // meets an object at 120..300 and goes to 300..400. The restart is needed
                    // because tracks already checked may hold objects at the new place.
                    at = o->ple_EndZeit;
                    spanEnd = static_cast<int64_t>(block->end) + at - block->start;
                    changed = true;
                    restart = true;
                    break;
                }
            }
        }
    }
    *position = static_cast<int32_t>(std::min<int64_t>(at, 0x7FFFFFFE));
    return changed;
}

void SetAppendSnapToObjects(bool on) {
    g_appendSnapToObjects = on;
}

int FindAppendPositionForTracks(ProjektInfo* a, int32_t ignored1, int32_t* position, int32_t* track,
                                int32_t ignored2, int32_t trackCount, const void* required,
                                const PlayListEntry* excludeObject, int32_t ignored3, uint32_t flags) {
    (void)ignored1;
    (void)ignored2;
    (void)ignored3;
    // Acts on append requests alone; a position already set is left untouched and answered with 0.
    // The required pointer is tested for null and not read.
    if (!a || !position || !track || !required || *position != 0x7FFFFFFF)
        return 0;
    int32_t latest = 0;
    SampleInfo* t = GetTrackByIndex(a, *track);
    for (int32_t i = 0; t && i < trackCount; ++i, t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::LastObject(t); o; o = modelwalk::PrevObject(o))
            if (o != excludeObject && !IsPlaceholder(o)) {
                // The walk runs backwards and stops at the first object that counts, so a track's
                // last such object in list order supplies its end. Without objects latest stays 0.
                latest = std::max(latest, o->ple_EndZeit);
                break;
            }
    const uint32_t mask =
        g_appendSnapToObjects && (a->pi_TrackLayoutKind == 3 || a->pi_TrackLayoutKind == 20) ? 64 : 0;
    SampleInfo* first = modelwalk::FirstTrack(a);
    const TrackViewState* tvs = first ? &first->si_TrackViews[0] : nullptr;
    int32_t result = SnapPositionMask(a, tvs, latest, 1.0, mask);
    // Without flag 0x4 the cursor is a lower limit: objects ending at 500 and a cursor at 800 give
    // 800 before snapping, with the flag 500.
    if (!(flags & 0x4)) {
        const int32_t cursor = GetCursorPosition(a);
        if (result < cursor)
            result = SnapPositionMask(a, tvs, cursor, 1.0, mask);
    }
    *position = result;
    return 1;
}
