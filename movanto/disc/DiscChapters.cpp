/*
 * Ties chapter markers to the disc maker and to the objects they stand for. Chapters are addressed
 * by their order among the markers of an arrangement, and the callbacks, which get the arrangement
 * as an untyped pointer, find them that way. A marker also owns a handle to chapter data that is
 * created, copied, stored and deleted through functions looked up in the disc maker by name; each
 * of these paths copes with a function that is not there. The link to an object is the object's
 * number, kept in the marker as text. Synchronising uses it to move, add and remove chapters.
 */
#include "disc/DiscChapters.h"

#include "disc/DiscArrangementQueries.h"
#include "disc/DiscChapterGenerator.h"
#include "disc/DiscMaker.h"
#include "disc/DiscRestore.h"
#include "model/ArrangerMouse.h"
#include "model/FileLists.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"

#include <cstdio>
#include <cstring>

bool IsChapterMarker(const MarkerListEntry* m) {
    return m && m->mle_Type == CHAPTER_MARKER_TYPE;
}

namespace {

int64_t ToDiscTicks(const ProjektInfo* a, int64_t samples) {
    TDiscTime t{};
    SamplesToDiscTime(&t, samples, a);
    return t.value;
}

// Lets marker code delete and copy chapter data without knowing the disc maker. The duplicate step
// leaves the handle field alone when there is nothing to copy or no function for it, so the
// zeroing ahead of it keeps two markers from holding, and later deleting, the same handle.
const MarkerChapterHooks kHooks = {
    [](MarkerListEntry* marker) { DeleteMarkerChapterData(marker); },
    [](MarkerListEntry* copy, const MarkerListEntry* source) {
        copy->mle_ChapterData = 0; // the copy's data is its own
        DuplicateMarkerChapterData(copy, source);
    },
};

} // namespace

// Unit 0 counts 48000 ticks per second, while a value in another unit is returned as it is. At a
// rate of 44100, 96000 ticks become 88200 samples. Without a valid arrangement or rate, 44100 is
// assumed.
int64_t DiscTimeToSamples(const TDiscTime& time, const ProjektInfo* arrangement) {
    if (time.unit != 0)
        return time.value;
    const int64_t rate = arrangement && IsValidProjekt(arrangement) && arrangement->pi_Periods > 0
                             ? arrangement->pi_Periods
                             : 44100;
    return time.value * rate / 48000;
}

void SamplesToDiscTime(TDiscTime* out, int64_t samples, const ProjektInfo* arrangement) {
    if (!out)
        return;
    // Without a rate the sample count is passed on unconverted. Otherwise 22050 samples at 44100
    // become 24000 ticks; multiplying before dividing keeps the fraction of a second.
    const int64_t rate = arrangement ? arrangement->pi_Periods : 0;
    *out = TDiscTime{0, 0, rate > 0 ? samples * 48000 / rate : samples};
}

// n counts from 0 and only chapters count: in a list of range marker, chapter, chapter, n = 1
// gives the third entry. The result is 0 when found, 1 without out, 5 for an arrangement that is
// not open or has no such chapter, and 6 when even the markers of all types are fewer than n.
int32_t FindChapterMarker(ProjektInfo* arrangement, int32_t n, MarkerListEntry** out) {
    if (!out)
        return 1;
    *out = nullptr;
    if (!arrangement || !IsOpenArrangement(arrangement))
        return 5;
    if (arrangement->pi_CursorList.count < n)
        return 6;
    int32_t count = 0;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m;
         m = CountedListNext(m))
        if (IsChapterMarker(m) && count++ == n) {
            *out = m;
            return 0;
        }
    return 5;
}

int SaveMarkerChapterData(HMMIO file, uint32_t handle) {
    auto save = DiscMakerExport<PFN_ChapterDataFile>("SaveChapterData");
    if (!save || !file)
        return 0;
    TChapterDataFile record{{0, 0}, file, 0};
    // The disc maker reports success as 0, while the functions here return 1 for success and 0 for
    // failure.
    return save(handle, &record) == 0 ? 1 : 0;
}

int LoadMarkerChapterData(HMMIO file, uint32_t handle, uint32_t size) {
    auto load = DiscMakerExport<PFN_ChapterDataFile>("LoadChapterData");
    if (!load || !file)
        return 0;
    TChapterDataFile record{{0, 0}, file, size};
    return load(handle, &record) == 0 ? 1 : 0;
}

int CreateMarkerChapterData(ProjektInfo*, MarkerListEntry* marker) {
    auto create = DiscMakerExport<PFN_CreateChapterData>("CreateChapterData");
    if (!create)
        return 0;
    // Nothing to do counts as success, so callers can pass markers of any type and call again
    // without losing existing data. A result of 1 therefore does not prove that the marker holds a
    // handle.
    if (!IsChapterMarker(marker) || marker->mle_ChapterData)
        return 1;
    marker->mle_ChapterData = create();
    return marker->mle_ChapterData ? 1 : 0;
}

int DuplicateMarkerChapterData(MarkerListEntry* destination, const MarkerListEntry* source) {
    auto duplicate = DiscMakerExport<PFN_DuplicateChapterData>("DuplicateChapterData");
    if (!duplicate || !destination)
        return 0;
    if (!IsChapterMarker(source) || !source->mle_ChapterData)
        return 1;
    // The destination's previous handle is overwritten, not deleted, so the destination must not
    // own one when this is called.
    destination->mle_ChapterData = duplicate(source->mle_ChapterData);
    return destination->mle_ChapterData ? 1 : 0;
}

void DeleteMarkerChapterData(MarkerListEntry* marker) {
    if (!marker || !marker->mle_ChapterData)
        return;
    if (auto remove = DiscMakerExport<PFN_DeleteChapterData>("DeleteChapterData"))
        remove(marker->mle_ChapterData);
    // Cleared even when the delete function is not available, so a second call does nothing.
    marker->mle_ChapterData = 0;
}

void SetChapterMarkerLink(MarkerListEntry* marker, int32_t link) {
    if (!marker)
        return;
    // Numbers from 1 up are links; 0 or less empties the text, which leaves the marker without
    // one.
    if (link > 0)
        std::snprintf(marker->mle_NumberText, sizeof marker->mle_NumberText, "%d", link);
    else
        marker->mle_NumberText[0] = '\0';
}

PlayListEntry* FindObjectOfChapterMarker(ProjektInfo* arrangement, const MarkerListEntry* marker) {
    if (!arrangement || !IsChapterMarker(marker))
        return nullptr;
    const int32_t link = MarkerLinkNumber(marker);
    if (link == 0)
        return nullptr;
    // All tracks are searched and the first object with the number wins, so a chapter stays linked
    // when its object moves to another track.
    for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_Number == link)
                return o;
    return nullptr;
}

MarkerListEntry* CreateChapterMarkerForObject(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object)
        return nullptr;
    // Looked up before the new marker exists, since afterwards two markers would carry this
    // object's number and the search could return the new one.
    MarkerListEntry* before = FindChapterMarkerOfObject(arrangement, object);
    const int32_t start = GetPLEStartPosition(object);
    MarkerDescriptor d{start, start, 0x7FFF, -0x8000, object->ple_Name};
    MarkerListEntry* m = NewCursorEntry(arrangement, CHAPTER_MARKER_TYPE, &d, nullptr);
    if (!m)
        return nullptr;
    std::snprintf(m->mle_Name, sizeof m->mle_Name, "%.*s", MLE_NAME_MAX, object->ple_Name);
    SetChapterMarkerLink(m, object->ple_Number);
    // The texts are taken over as a set of three; if one pointer is null, the marker's texts stay
    // as they were created.
    if (char** tags = GetObjectTagTexts(object); tags && tags[0] && tags[1] && tags[2]) {
        const char* const texts[3] = {tags[0], tags[1], tags[2]};
        ReplaceMarkerTexts(m, texts);
    }
    // The old marker goes only after the new one is complete, so a failed creation leaves the
    // object with the chapter it had.
    if (before)
        DeleteCursorEntry(arrangement, before);
    return m;
}

// Works in two passes. The first gives the chapter objects of the first track a marker at their
// current start, and the second removes chapters whose number matches no object on any track,
// unless the restore code wants them kept. An arrangement without tracks skips the first pass but
// not the second.
int SyncChapterMarkersWithObjects(ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    if (SampleInfo* first = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList)) {
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(first->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            if (!IsChapterObject(o) || o->ple_RestoredMark)
                continue;
            if (MarkerListEntry* m = FindChapterMarkerOfObject(arrangement, o)) {
                const int32_t start = GetPLEStartPosition(o);
                if (m->mle_StartSample != start) {
                    m->mle_StartSample = start;
                    // List order decides which chapter is number n, so a moved marker has to be
                    // sorted in again.
                    ResortMarker(arrangement, m);
                }
            } else {
                CreateChapterMarkerForObject(arrangement, o);
            }
        }
    }
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m;) {
        MarkerListEntry* next = CountedListNext(m);
        if (IsChapterMarker(m) && !FindObjectOfChapterMarker(arrangement, m) &&
            !KeepChapterMarkerAfterRestore(arrangement, m))
            DeleteCursorEntry(arrangement, m);
        m = next;
    }
    return 1;
}

int PrepareArrangementChapters(ProjektInfo* arrangement, bool generate) {
    if (!arrangement || !IsOpenArrangement(arrangement))
        return 0;
    if (generate) {
        ChapterMarkerSettings settings{};
        // Kind 3 has its own record. Until one is stored its mode is 0, and the generator then
        // places nothing.
        GetChapterMarkerSettings(&settings, 3);
        RunChapterMarkerGenerator(arrangement, settings, 3);
    } else if (const int synced = SyncChapterMarkersWithObjects(arrangement); synced != 1) {
        return synced;
    }
    // Runs after the chapters are placed or synchronised, so that new ones get data too. Markers
    // of other types and chapters that already have data pass through unchanged.
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m;
         m = CountedListNext(m))
        CreateMarkerChapterData(arrangement, m);
    return 1;
}

namespace {

// The chapter a callback names: 0 with the marker, else the callback's code.
int32_t ChapterForCallback(ProjektInfo* a, int32_t n, const TChapterInfo* info, MarkerListEntry** m) {
    const int32_t r = FindChapterMarker(a, n, m);
    return r != 0 ? r : info ? 0 : 1;
}

} // namespace

int32_t CBSetChapterInfo(void* arrangement, int32_t n, const TChapterInfo* info) {
    auto* a = static_cast<ProjektInfo*>(arrangement);
    MarkerListEntry* m = nullptr;
    if (const int32_t r = ChapterForCallback(a, n, info, &m))
        return r;
    // The text may fill its whole array without a terminator. strnlen stops at the array's end,
    // and the temporary string adds the terminator that snprintf is given.
    std::snprintf(m->mle_Name, sizeof m->mle_Name, "%.*s", MLE_NAME_MAX,
                  std::string(info->text, strnlen(info->text, sizeof info->text)).c_str());
    const int64_t position = DiscTimeToSamples(info->relPosition, a);
    // The 64-bit position is held to the int32 range, so an oversized time ends at the limit
    // instead of wrapping.
    m->mle_StartSample = position < INT32_MIN   ? INT32_MIN
                         : position > INT32_MAX ? INT32_MAX
                                                : static_cast<int32_t>(position);
    if (info->option)
        m->mle_Flags |= 1u;
    else
        m->mle_Flags &= ~1u;
    IncProjektChangeCount(a);
    return 0;
}

int32_t CBGetChapterInfoText(void* arrangement, int32_t n, TChapterInfo* info) {
    auto* a = static_cast<ProjektInfo*>(arrangement);
    MarkerListEntry* m = nullptr;
    if (const int32_t r = ChapterForCallback(a, n, info, &m))
        return r;
    const char* title = m->mle_Texts[2];
    const char* artist = m->mle_Texts[1];
    const char* album = m->mle_Texts[0];
    // The three-line text needs title, artist and album all filled; if one is null or empty, the
    // marker's name is shown instead.
    if (title && *title && artist && *artist && album && *album)
        std::snprintf(info->text, sizeof info->text, "Titel: %s\nK\xFCnstler: %s\nAlbum: %s", title, artist,
                      album);
    else
        std::snprintf(info->text, sizeof info->text, "%s", m->mle_Name);
    MarkerListEntry* next = nullptr;
    // A chapter lasts until the next one, and the last until the end of the last object. With
    // chapters at 0 and 441000 samples at a rate of 44100, the first gets a length of 480000
    // ticks.
    const int64_t end =
        FindChapterMarker(a, n + 1, &next) == 0 ? next->mle_StartSample : GetEndOfLastObject(a, 1);
    info->relPosition = TDiscTime{0, 0, ToDiscTicks(a, m->mle_StartSample)};
    info->length = TDiscTime{0, 0, ToDiscTicks(a, end - m->mle_StartSample)};
    // The log shows the low 32 bits of each value, so times past about 12.4 hours appear wrong
    // there while info holds them in full.
    LogDiscMaker("IDX : %2ld ChapterInfo->relPosition %8ld,ChapterInfo->length %8ld", static_cast<long>(n),
                 static_cast<long>(static_cast<int32_t>(info->relPosition.value)),
                 static_cast<long>(static_cast<int32_t>(info->length.value)));
    return 0;
}

uint32_t CBGetChapterData(void* arrangement, int32_t n) {
    MarkerListEntry* m = nullptr;
    // 0 stands both for a chapter that was not found and for one without data.
    return FindChapterMarker(static_cast<ProjektInfo*>(arrangement), n, &m) == 0 ? m->mle_ChapterData : 0;
}

int SaveChapterChunk(HMMIO file, MarkerListEntry* marker) {
    // -1 means the disc maker cannot save chapter data and the file has not been touched; 0 means
    // a failure while writing.
    if (!IsDiscMakerLoaded() || !FindDiscMakerExport("SaveChapterData"))
        return -1;
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('m', 'c', 'i', 'n');
    if (mmioCreateChunk(file, &chunk, 0) != MMSYSERR_NOERROR)
        return 0;
    // The order matters: mmioAscend closes the chunk and writes its final size into the header, so
    // the data has to be written before it.
    return SaveMarkerChapterData(file, marker->mle_ChapterData) &&
                   mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR
               ? 1
               : 0;
}

int LoadChapterChunk(HMMIO file, MarkerListEntry* marker, uint32_t size) {
    if (!IsDiscMakerLoaded() || !FindDiscMakerExport("LoadChapterData"))
        return -1;
    // The second test is needed because creation also reports success for a marker that is not a
    // chapter, which then has no handle to load into.
    if (!CreateMarkerChapterData(nullptr, marker) || !marker->mle_ChapterData)
        return 0;
    if (LoadMarkerChapterData(file, marker->mle_ChapterData, size))
        return 1;
    // The chunk stays with the marker as read; fresh data would replace it at the next save.
    DeleteMarkerChapterData(marker);
    LogDiscMaker("the chapter data of marker \"%s\" was not read", marker->mle_Name);
    return 0;
}

void ConnectDiscToChapters(bool connect) {
    // The table is a constant that lasts as long as the program, so its address stays valid while
    // connected. Passing null disconnects.
    SetMarkerChapterHooks(connect ? &kHooks : nullptr);
}

bool PlaceChapterMarkers(ProjektInfo* arrangement, const double* startSeconds, size_t count) {
    if (!arrangement || (count && !startSeconds))
        return false;
    for (size_t i = 0; i < count; ++i) {
        const double at = VipMsToSamples(arrangement, startSeconds[i] * 1000.0);
        // Written as a negation so that a time that is not a number is refused as well. A time
        // exactly at pi_Size is accepted, and the upper bound keeps the cast below within int32.
        // Markers placed before a refused time stay in the arrangement.
        if (!(at >= 0.0) || at > arrangement->pi_Size)
            return false;
        const int32_t sample = static_cast<int32_t>(at);
        MarkerDescriptor d{sample, sample, 0x7FFF, -0x8000, "Chapter"};
        if (!NewCursorEntry(arrangement, CHAPTER_MARKER_TYPE, &d, nullptr))
            return false;
    }
    return true;
}
