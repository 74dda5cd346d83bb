// Kind tests, object colours, copying an object onto another track and arrangement look-ups.
#include "model/ArrangementServices.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Holds helpers that other parts call for objects, arrangements and their files: colours from a
// file name or the skin, a copy of an object placed on another track, look-ups by window or
// layout, and clean-up of pages and second-view bitmaps. The look-ups walk the arrangement, track
// and object lists afresh on each call and cache nothing. Skin reading and the window ownership
// test go through two callbacks registered from outside; while one is null, its step is skipped.
SkinRectReader SkinReader = nullptr;           // set at start-up
ViewWindowOwnerTest WindowOwnerTest = nullptr; // set at start-up (tests set it; the program never does)

constexpr int32_t kBehindLastObject = 0x7FFFFFFF;

// The base name of a path: without folder ('/' or '\') and without extension.
void BaseName(const char* path, const char** begin, size_t* length) {
    const char* b = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            b = p + 1;
    // Searching from b keeps a dot in a folder name from counting. Only the last dot cuts:
    // "a.b.avi" gives "a.b", and ".avi" gives length 0.
    const char* dot = std::strrchr(b, '.');
    *begin = b;
    *length = dot ? static_cast<size_t>(dot - b) : std::strlen(b);
}

// Letters give 0 to 25 regardless of case and digits 27 to 36; other bytes pass unchanged, so the
// caller masks the result to six bits.
uint32_t MapNameChar(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= '0' && c <= '9')
        return 27u + (c - '0');
    return c;
}

uint32_t NameWeight(size_t length) {
    if (length >= 1 && length <= 3)
        return 8;
    if (length >= 4 && length <= 6)
        return 6;
    if (length >= 7 && length <= 9)
        return 4;
    if (length >= 10 && length <= 12)
        return 2;
    return 1;
}

// Each colour is asked for under its plain key and then, if there is a suffix, under the suffixed
// key, whose answer replaces the first. An entry for which the reader returns 0 both times keeps
// its value. The palette must have room for SB_PALETTE_COLOURS entries.
void ReadPalette(const char* keyFormat, const char* suffix, uint32_t* palette, bool* first) {
    for (int32_t n = 1; n <= SB_PALETTE_COLOURS; ++n) {
        char key[96];
        std::snprintf(key, sizeof(key), keyFormat, static_cast<long>(n));
        for (int pass = 0; pass < 2; ++pass) {
            char full[128];
            std::snprintf(full, sizeof(full), "%s%s", key, pass ? suffix : "");
            if (pass && !*suffix)
                break;
            RECT rect{};
            // The flag is shared by both palettes and used up by the very first reader call,
            // whether or not that call succeeds.
            const int defaultArg = *first ? 1 : 0;
            *first = false;
            // The rectangle is a carrier for a colour: left, top and right hold the low, middle
            // and high byte.
            if (SkinReader("ARRANGEMENT_OBJECT", full, &rect, defaultArg, 0))
                palette[n - 1] = (static_cast<uint32_t>(rect.left) & 0xFF) |
                                 ((static_cast<uint32_t>(rect.top) & 0xFF) << 8) |
                                 ((static_cast<uint32_t>(rect.right) & 0xFF) << 16);
        }
    }
}

int32_t ConvertRate(int32_t position, int32_t from, int32_t to) {
    // The product needs 64 bits: position 88200 from 44100 to 48000 passes through 4233600000
    // before it becomes 96000. The caller ensures that from is above 0.
    const int64_t converted = static_cast<int64_t>(position) * to / from;
    return static_cast<int32_t>(std::clamp<int64_t>(converted, 0, OBJ_POSITION_CEILING));
}

} // namespace

void SetSkinRectReader(SkinRectReader reader) {
    SkinReader = reader;
}

void SetViewWindowOwnerTest(ViewWindowOwnerTest test) {
    WindowOwnerTest = test;
}

// A null project counts as a match, whereas a null object or one without a sample does not in the
// test below.
int IsPictureTitleOrFxProject(const ProjektInfo* p) {
    return !p || (p->pi_SampleFlags & KIND_PICTURE_TITLE_FX) ? 1 : 0;
}

int IsPictureTitleOrFxObject(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & KIND_PICTURE_TITLE_FX) ? 1 : 0;
}

// The characters are dealt in turn to three byte sums that start at 50 and stop at 255. For
// "clip.avi" the weight is 6 and the values are 2, 11, 8 and 15, so the sums are 50 + 12 + 90 =
// 152, 116 and 98, giving 0x627498. A path without a base name gets the fixed grey.
uint32_t ColorFromFileName(const char* path) {
    const char* name = nullptr;
    size_t length = 0;
    if (path)
        BaseName(path, &name, &length);
    if (length == 0)
        return 0x323232u;
    const uint32_t w = NameWeight(length);
    uint32_t sums[3] = {50, 50, 50};
    for (size_t i = 0; i < length; ++i) {
        uint32_t& sum = sums[i % 3];
        sum = std::min<uint32_t>(255, sum + (MapNameChar(static_cast<unsigned char>(name[i])) & 0x3F) * w);
    }
    return sums[0] | (sums[1] << 8) | (sums[2] << 16);
}

void ReadObjectColoursFromSkin() {
    if (!SampleBase || !SkinReader)
        return;
    char suffix[16] = "";
    // Skin 3 gives "_SKIN03"; for 0 or below the suffix stays empty and only the plain keys are
    // read.
    if (SampleBase->sb_SkinNumber > 0)
        std::snprintf(suffix, sizeof(suffix), "_SKIN%02d", SampleBase->sb_SkinNumber);
    bool first = true;
    ReadPalette("OBJECT_FOREGROUND_COLOR_%ld", suffix, SampleBase->sb_ObjectForeground, &first);
    ReadPalette("OBJECT_BACKGROUND_COLOR_%ld", suffix, SampleBase->sb_ObjectBackground, &first);
}

// Returns the copy, already on the track, or null if an argument is missing or duplicating failed.
// A negative position leaves the copy at its own start, converted if the rates differ.
PlayListEntry* DuplicateObjectToTrack(ProjektInfo* a, SampleInfo* track, int32_t position, PlayListEntry* o,
                                      uint32_t flags) {
    if (!a || !track || !o)
        return nullptr;
    ProjektInfo* from = FindArrangementOfObject(o);
    // Behind the last object means behind it as the track is before the copy arrives.
    const int32_t trackEnd = GetTrackEnd(track);
    PlayListEntry* c = DuplicatePlayListEntry(o);
    if (!c)
        return nullptr;
    // Without bit 0x1 the selection passes from the original to the copy, and the copy leaves its
    // group, so later group edits of the original don't take it along.
    if (!(flags & 0x1u)) {
        o->ple_Flags &= ~(PLE_SELECTED | PLE_SPLIT_SECOND);
        c->ple_Flags |= PLE_CHANGED | PLE_SELECTED;
        c->ple_Group = 0;
        c->ple_PrevGroup = 0;
    }
    // Start and end are converted before the insertion, so the copy is sorted in by its position
    // at the target's rate.
    if (from && from->pi_Periods > 0 && a->pi_Periods > 0 && from->pi_Periods != a->pi_Periods) {
        c->ple_StartZeit = ConvertRate(c->ple_StartZeit, from->pi_Periods, a->pi_Periods);
        c->ple_EndZeit = ConvertRate(c->ple_EndZeit, from->pi_Periods, a->pi_Periods);
        c->ple_TempEndZeit = c->ple_EndZeit;
    }
    InsertObjectSorted(c, track, true);
    if (position == kBehindLastObject)
        position = trackEnd;
    if (position >= 0) {
        const int32_t snapped = SnapPositionToGrid(a, position, 1.0, 6);
        // The move takes a distance, not a position: a copy starting at 2000 with a snapped target
        // of 5000 is moved by 3000.
        MoveObjectBy(a, snapped - c->ple_StartZeit, 0, c, 20);
    }
    AdaptObjectTempoToArrangement(a, c, true);
    return c;
}

int IsProjectUsedInArrangement(const ProjektInfo* p, ProjektInfo* a) {
    if (!p || !a)
        return 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI == p)
                return 1;
    return 0;
}

ProjektInfo* FindArrangementOfWindow(HWND window) {
    if (!window)
        return nullptr;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
        if (a->pi_FrameWnd == static_cast<void*>(window) || a->pi_View == static_cast<void*>(window))
            return a;
        // The ownership test is asked only for an arrangement that has a view and whose frame and
        // view both differ from the window. The first match in list order wins.
        if (a->pi_View && WindowOwnerTest && WindowOwnerTest(a, window))
            return a;
    }
    return nullptr;
}

// A null filter accepts every layout, and a null vector asks for the count alone. A given vector
// is emptied first, so old entries never remain.
int32_t CollectVisibleArrangements(LayoutFilter filter, std::vector<ProjektInfo*>* arrangements) {
    if (arrangements)
        arrangements->clear();
    int32_t count = 0;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
        if (!IsVisibleArrangement(a) || (filter && !filter(GetTrackLayoutKind(a))))
            continue;
        ++count;
        if (arrangements)
            arrangements->push_back(a);
    }
    return count;
}

int IsLayoutZero(int32_t layout) {
    return layout == 0 ? 1 : 0;
}

int IsFixedTrackLayout(int32_t layout) {
    return layout == 2 || layout == 4 ? 1 : 0;
}

void TrimPageList() {
    // Pages are released only once both project lists are empty.
    if (!SampleBase || SampleBase->sb_ProjektList.count > 0 || SampleBase->sb_PLProjektList.count > 0)
        return;
    while (SampleBase->sb_PageList.count > 2) {
        auto* page = reinterpret_cast<PageEntry*>(
            ListRemHead(&SampleBase->sb_PageList.list, &SampleBase->sb_PageList.count, 0));
        // Stops the loop if the list runs out before its count does.
        if (!page)
            break;
        FreePageEntry(page);
    }
}

int ResetToSingleView(ProjektInfo* a) {
    if (!a || a->pi_ViewCount == 1)
        return 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        if (t->si_Bitmaps[1])
            ReleaseObjectBitmap(t->si_Bitmaps[1]);
        // The slot is cleared so that the track doesn't keep a pointer to a released bitmap.
        t->si_Bitmaps[1] = nullptr;
    }
    if (a->pi_ViewCount == 2)
        a->pi_ViewCount = 1;
    return 0;
}

// Walks the chunks of a KVOR RIFF form. PROI and SHDP must both come before HOVN, since the first
// HOVN ends the walk; its path is tested only if the PROI flags contain kHasParentVideo. Anything
// missing or unreadable gives 0.
int HdpOriginalFileExists(const char* path) {
    if (!path || !*path)
        return 0;
    HMMIO file = CoreFileOpen(path, 0, 0);
    if (!file)
        return 0;
    constexpr int32_t kProiSize = 848;
    constexpr int32_t kProiFlagsOffset = 188;
    constexpr uint32_t kHasParentVideo = 0x2000000u;
    int result = 0;
    MMCKINFO form{};
    form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        bool haveProi = false;
        bool haveHeader = false;
        uint32_t projectFlags = 0;
        MMCKINFO chunk{};
        while (mmioDescend(file, &chunk, &form, 0) == MMSYSERR_NOERROR) {
            if (chunk.ckid == mmioFOURCC('P', 'R', 'O', 'I')) {
                uint8_t record[kProiSize] = {};
                record[836] = 4;
                record[840] = 4;
                // A shorter PROI chunk is accepted and the rest of the record keeps its preset
                // bytes; a longer one is read up to kProiSize. A read that falls short leaves
                // haveProi unset.
                const LONG want = static_cast<LONG>(std::min<DWORD>(chunk.cksize, kProiSize));
                if (mmioRead(file, reinterpret_cast<HPSTR>(record), want) == want) {
                    haveProi = true;
                    // The flags are stored lowest byte first, so a 2 in the fourth byte alone
                    // yields 0x2000000.
                    projectFlags = static_cast<uint32_t>(record[kProiFlagsOffset]) |
                                   static_cast<uint32_t>(record[kProiFlagsOffset + 1]) << 8 |
                                   static_cast<uint32_t>(record[kProiFlagsOffset + 2]) << 16 |
                                   static_cast<uint32_t>(record[kProiFlagsOffset + 3]) << 24;
                }
            } else if (chunk.ckid == mmioFOURCC('S', 'H', 'D', 'P')) {
                haveHeader = true;
            } else if (chunk.ckid == mmioFOURCC('H', 'O', 'V', 'N')) {
                if (haveProi && haveHeader && (projectFlags & kHasParentVideo)) {
                    // The extra zeroed byte terminates a path that fills all MAX_PATH characters
                    // or is stored without its own terminator.
                    char original[MAX_PATH + 1] = {};
                    const LONG want = static_cast<LONG>(std::min<DWORD>(chunk.cksize, MAX_PATH));
                    if (want > 0 && mmioRead(file, original, want) == want)
                        result = CoreFileExists(original) ? 1 : 0;
                }
                break;
            }
            // Ascending seeks to the end of the chunk however much of it was read, so the next
            // descend finds the following chunk header.
            if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
                break;
        }
    }
    CoreFileClose(file);
    return result;
}
