/*
 * Answers questions about an arrangement and its objects from the live model, plus one table
 * lookup for picture sizes. An object's span depends on its successor on the track as well as on
 * itself, and the chapter functions walk the arrangement's cursor list and keep the entries that
 * IsChapterMarker accepts. Nothing is cached, so an answer holds only until the model changes.
 */
#include "disc/DiscArrangementQueries.h"

#include "disc/DiscChapters.h"
#include "model/ArrangerMouse.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/ProgramSettings.h"

#include <algorithm>

namespace {

// "Factors"/"Flags3": the program's video standard is PAL.
constexpr uint32_t kFlags3PalVideo = 0x2000u;

} // namespace

int32_t GetObjectSpan(const PlayListEntry* object) {
    if (!object)
        return -1;
    int64_t start = GetPLEStartPosition(object);
    if (start < 0)
        start = object->ple_StartZeit;
    int64_t end = object->ple_EndZeit;
    // Only a joined successor shortens the span, and its stored start is what counts. For example,
    // an object running from 1000 to 5000 with a joined successor at 4000 gives 3000.
    if (const PlayListEntry* next = modelwalk::NextObject(object);
        next && (next->ple_Flags & PLE_MAY_OVERLAP) && next->ple_StartZeit < end)
        end = next->ple_StartZeit;
    return static_cast<int32_t>(std::clamp<int64_t>(end - start, INT32_MIN, INT32_MAX));
}

bool IsChapterObject(const PlayListEntry* object) {
    return object && !modelwalk::IsTransition(object);
}

MarkerListEntry* FindChapterMarkerOfObject(const ProjektInfo* arrangement, const PlayListEntry* object) {
    // Number 0 counts as no number here. Without this test such an object would match a chapter
    // marker whose link number is 0.
    if (!arrangement || !object || object->ple_Number == 0)
        return nullptr;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
        if (IsChapterMarker(m) && MarkerLinkNumber(m) == object->ple_Number)
            return m;
    return nullptr;
}

int32_t CountChapterMarkers(const ProjektInfo* arrangement) {
    if (!arrangement || !IsValidProjekt(arrangement))
        return 0;
    int32_t count = 0;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
        if (IsChapterMarker(m))
            ++count;
    return count;
}

bool IsPictureKindObject(const PlayListEntry* object) {
    return modelwalk::IsKind(object, SI_PICTURE);
}

bool IsAudioKindObject(const PlayListEntry* object) {
    return modelwalk::IsKind(object, SI_AUDIO_MASK);
}

bool IsVideoKindObject(const PlayListEntry* object) {
    return modelwalk::IsKind(object, SI_VIDEO);
}

void GetPictureSizeForDiscType(SIZE* out, int32_t typeId) {
    if (!out)
        return;
    struct Size {
        int32_t typeId, width, palHeight, ntscHeight;
    };
    static constexpr Size kSizes[] = {{2885, 480, 576, 480},    {2886, 352, 288, 240},
                                      {5225, 1536, 1152, 960},  {5226, 1, 1, 1},
                                      {5227, 1280, 720, 720},   {5228, 1920, 1080, 1080}};
    // Starts with the full frame, which stays when no row matches. Under PAL, type 2886 gives 352
    // x 288, and an id outside the table gives 720 x 576.
    Size size{typeId, 720, 576, 480};
    for (const Size& s : kSizes)
        if (s.typeId == typeId)
            size = s;
    const bool pal = (ProgramValues.pv_Flags3 & kFlags3PalVideo) != 0;
    out->cx = size.width;
    out->cy = pal ? size.palHeight : size.ntscHeight;
}
