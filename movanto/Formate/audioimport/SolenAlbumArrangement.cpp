// An album laid out as a new arrangement: pictures and videos end to end on the picture track,
// the music cycled over the spans they cover on the music track, cut at each span's end and
// continued at the next, every music object faded.
#include "Formate/audioimport/AlbumImportServices.h"
#include "Formate/audioimport/SolenAlbumFile.h"

#include "Formate/audioimport/AudioExtraction.h"
#include "audio/samples/StatusProgress.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ArrangementLength.h"
#include "model/FileImport.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Lays an album out as a new arrangement. One pass places the pictures and videos end to end;
// transitions and alignment follow once all of them are in place. The times they then have give
// the spans which the music has to cover. The service table set at start-up supplies optional
// steps, each tested before its call, so a missing one is skipped or replaced by a plain fallback.
TAlbumImportServices g_services; // set at start-up

// The upper clamp is made on the double, before the rounding, because a value beyond the int32
// range could not be cast back.
int32_t MsToArrangementSamples(const ProjektInfo* arrangement, double ms) {
    const double s = VipMsToSamples(arrangement, ms);
    return s >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(std::lround(s));
}

} // namespace

// The table is copied whole, so a later call replaces every entry, including those it leaves null.
void SetAlbumImportServices(const TAlbumImportServices& services) {
    NoteServiceSeam("SetAlbumImportServices", true);
    g_services = services;
    NoteServiceTable("SetAlbumImportServices", &g_services);
}

const TAlbumImportServices& GetAlbumImportServices() {
    return g_services;
}

// Needs m_pictures, m_music and the located paths from SortEntries. False means only that no
// arrangement could be created; files that fail to load are left out and the result is still true.
bool CSolenAlbumFile::BuildArrangement() {
    ProjektInfo* arr = CreateNewArrangement(nullptr, 0, nullptr);
    if (!arr)
        return false;
    m_arrangement = arr;
    char name[MAX_PATH] = {};
    GetFileNameOfPath(m_albumPath.c_str(), name);
    SetExtensionOVQ(name, true);
    SafeStrCopy(arr->pi_FileName, name, sizeof arr->pi_FileName);

    const uint32_t insertFlags = g_services.UsesSecondInsertFlags && g_services.UsesSecondInsertFlags()
                                     ? ALBUM_INSERT_FLAGS_SECOND
                                     : ALBUM_INSERT_FLAGS;
    const int32_t fade = MsToArrangementSamples(arr, GetFadeLengthMs());
    std::vector<std::pair<PlayListEntry*, int32_t>> transitions;
    std::vector<PlayListEntry*> spanObjects;
    std::vector<PlayListEntry*> placed;

    StartStatusProgress(0, static_cast<int32_t>(m_pictures.size()), IDS_IMPORT_PROGRESS, 0, 0,
                        PROGRESS_MODE_PLAIN);
    int32_t position = GetStartPosition();
    int step = 0;
    // The list holds indices into ac_Files, not entries, so the same number also finds the slide
    // and fills both object maps.
    for (int index : m_pictures) {
        UpdateStatusProgress(++step, 1);
        const FMFileInfo& entry = m_contents.ac_Files[static_cast<size_t>(index)];
        const std::string path = entry.LocatedPath();
        PlayListEntry* object = LoadFileIntoArrangement(path.c_str(), path.c_str(), GetPictureTrack(),
                                                        position, arr, 2, 1, 0, insertFlags, -1);
        if (!object)
            continue; // the next picture follows the previous one
        m_objectToIndex[object] = index;
        m_indexToObject[index] = object;
        placed.push_back(object);
        // Slides belong to files by equal index. A file beyond the end of the slide list keeps the
        // empty parameter and so falls back to the length in its own entry.
        TSlideShowParameter slide{};
        if (static_cast<size_t>(index) < m_contents.ac_Slides.size())
            slide = m_contents.ac_Slides[static_cast<size_t>(index)];
        // Only still pictures get a length from the album; a video keeps the length it was loaded
        // with.
        if (object->ple_Sample && (object->ple_Sample->si_Flags & SI_PICTURE)) {
            // The sample count wins over the seconds, and these over the entry's length. The count
            // is in 44100 Hz units, so 220500 gives 5000 ms, which is then converted to the
            // arrangement's own rate.
            double ms = 0;
            if (slide.Samples() > 0)
                ms = static_cast<double>(slide.Samples()) * 1000.0 / 44100.0;
            else if (slide.Seconds() > 0)
                ms = slide.Seconds() * 1000.0;
            else
                ms = entry.LengthMs();
            if (ms > 0) {
                const int32_t length = MsToArrangementSamples(arr, ms);
                if (g_services.SetPictureLength)
                    g_services.SetPictureLength(object, length);
                else {
                    // Sample range and time range must grow by the same length, and the temporary
                    // end follows the real one.
                    object->ple_EndSample = object->ple_StartSample + length;
                    object->ple_EndZeit = object->ple_TempEndZeit = object->ple_StartZeit + length;
                }
            }
        }
        transitions.emplace_back(object, static_cast<int32_t>(slide.TransitionMs()));
        // A video with sound of its own gets the fades on that sound and stays out of spanObjects,
        // so no music is laid under it.
        if (PlayListEntry* partner = GetAudioOfVideoObject(arr, object)) {
            partner->ple_StartOffset = fade;
            partner->ple_EndOffset = fade;
        } else {
            spanObjects.push_back(object);
        }
        // Read after the length was set, so that the next object starts at the final end of this
        // one.
        position = object->ple_EndZeit;
    }
    EndStatusProgress();

    // Applied after the placing loop, so they cannot disturb the running position. A stored value
    // above the int32 range has become negative and is skipped like zero.
    for (const auto& [object, ms] : transitions) {
        if (ms < 1)
            continue;
        const int32_t samples = MsToArrangementSamples(arr, ms);
        if (!g_services.ApplyTransition || !g_services.ApplyTransition(arr, object, 3, samples))
            TraceLog("%s(%d) album transition of %ld ms not applied: no transitions here\n",
                     "SolenAlbumArrangement", __LINE__, ms);
    }
    if (g_services.AlignLinkedObjects)
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            g_services.AlignLinkedObjects(arr, *it);

    // Spans: overlapping or touching ones merge into the first.
    std::vector<std::pair<int32_t, int32_t>> spans;
    // Times are read here, after transitions and alignment, which may have changed them. Pictures
    // at 0-100 and 100-200 give one span 0-200; a video with sound at 100-200 between two pictures
    // leaves the spans 0-100 and 200-300.
    for (PlayListEntry* o : spanObjects) {
        const int32_t s = o->ple_StartZeit, e = o->ple_EndZeit;
        bool merged = false;
        for (auto& span : spans)
            if (s <= span.second && e >= span.first) {
                span.first = std::min(span.first, s);
                span.second = std::max(span.second, e);
                merged = true;
                break;
            }
        if (!merged)
            spans.emplace_back(s, e);
    }

    // Music, cycling over the music entries, cut at each span's end and continued at the next.
    std::vector<int> music = m_music;
    std::vector<PlayListEntry*> musicObjects;
    // Kept across the spans, so the next one goes on with the following title instead of starting
    // over.
    size_t next = 0;
    // The rest of a title cut at a span's end, waiting for the next span. With spans 0-100 and
    // 200-250, a title of 300 is cut at 100; its rest moves to 200-400, is cut again at 250, and
    // what remains is deleted after the loop.
    PlayListEntry* carry = nullptr;
    for (const auto& [start, end] : spans) {
        int32_t at = start;
        if (carry) {
            MoveObjectBy(arr, start - carry->ple_StartZeit, 0, carry, 0);
            PlayListEntry* placedPart = carry;
            carry = nullptr;
            if (placedPart->ple_EndZeit > end) {
                carry = SplitObjectAt(placedPart, end);
                if (carry)
                    musicObjects.push_back(carry);
                // The carried part fills this whole span, so no new title is loaded for it.
                continue;
            }
            at = placedPart->ple_EndZeit;
        }
        while (at < end && !music.empty()) {
            // Brings the index back into range after the last title or after an erase at the end:
            // with index 2 and two titles left it becomes 0.
            next %= music.size();
            const std::string path = m_contents.ac_Files[static_cast<size_t>(music[next])].LocatedPath();
            PlayListEntry* object = LoadFileIntoArrangement(path.c_str(), path.c_str(), GetMusicTrack(), at,
                                                            arr, 2, 1, 0, insertFlags, -1);
            if (!object) {
                // The following title slides into this slot, so the index stays. Dropping the
                // entry also ends the loop when no title can be loaded.
                music.erase(music.begin() + static_cast<std::ptrdiff_t>(next));
                continue;
            }
            ++next;
            musicObjects.push_back(object);
            if (object->ple_EndZeit > end) {
                carry = SplitObjectAt(object, end);
                if (carry)
                    musicObjects.push_back(carry);
                break;
            }
            if (object->ple_EndZeit <= at)
                break; // an empty file would never fill the span
            at = object->ple_EndZeit;
        }
    }
    // No span is left for this rest. It must leave the list before it is deleted, because the fade
    // loop below writes to every object in the list.
    if (carry) {
        musicObjects.erase(std::remove(musicObjects.begin(), musicObjects.end(), carry), musicObjects.end());
        DeleteObjectFromProject(arr, carry);
    }
    // Both parts of a cut title are in the list, so the music also fades out at the cut and in
    // again at the next span.
    for (PlayListEntry* o : musicObjects) {
        o->ple_StartOffset = fade;
        o->ple_EndOffset = fade;
    }

    if (g_services.RefreshUsedMarks)
        g_services.RefreshUsedMarks();
    UpdateArrangementLengthAndRedraw(arr, 1);
    PushUndoProjekt(arr);
    return true;
}
