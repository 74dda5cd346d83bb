// Beat markers of a wave project (see BeatMarkers.h).
#include "DspNew/BeatMarkers.h"

#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kUnit = "BeatMarkers";

// The whole name has to match, in either case: "beat" counts, "Beat 2" does not.
bool IsBeatName(const char* name) {
    return strcasecmp(name, "Beat") == 0;
}

bool KeepsDspBeats(const ProjektInfo* p) {
    return (p->pi_Flags & PI_FLAG_DSP_BEATS) != 0;
}

} // namespace

// A skip of 1 answers 0 without walking the list; other values of skip have no effect.
int32_t CountBeatMarkers(const ProjektInfo* project, int32_t skip) {
    if (!project || skip == 1)
        return 0;
    int32_t n = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m; m = CountedListNext(m))
        n += IsBeatName(m->mle_Name) ? 1 : 0;
    return n;
}

// The skip test comes first and 0 is passed on, so a skip of 1 gives false even for a count of 0.
bool HasBeatMarkers(const ProjektInfo* project, int32_t count, int32_t skip) {
    return project && skip != 1 && CountBeatMarkers(project, 0) >= count;
}

int32_t CountDspBeatMarkers(const ProjektInfo* project) {
    if (!project)
        return 0;
    int32_t n = 0;
    // Bit 2 decides: a downbeat stored as 3 counts once, one stored as 1 is left out.
    for (auto* m = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); m; m = CountedListNext(m))
        n += (m->dme_Status & 0x2u) ? 1 : 0;
    return n;
}

bool HasDspBeatMarkers(const ProjektInfo* project, int32_t count) {
    return CountDspBeatMarkers(project) >= count;
}

MarkerListEntry* InsertBeatMarker(int32_t position, const char* name, ProjektInfo* project) {
    if (!project)
        return nullptr;
    MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name ? name : "Beat"};
    return NewCursorEntry(project, MT_BEAT, &d, nullptr);
}

bool AddBeatMarker(ProjektInfo* project, int32_t position, uint32_t type) {
    if (!project)
        return false;
    // The test is on the type as given, so a type of 0 does not take the named form; it goes to
    // the DSP list as 4.
    if ((type & 0x4u) && !KeepsDspBeats(project))
        return InsertBeatMarker(position, "Beat", project) != nullptr;
    DspMarkerEntry* e = CreateDspMarkerEntry(kUnit, __LINE__);
    if (!e)
        return false;
    e->dme_Status = type == 0 ? 0x4u : type;
    e->dme_Position = static_cast<uint32_t>(position);
    // After the last entry with a lower or the same position.
    DspMarkerEntry* after = nullptr;
    // The walk does not stop at the first match, so equal positions keep their order of arrival:
    // 200 added to 100, 200, 300 lands between 200 and 300. DeleteBeatMarkers counts on this
    // ascending order.
    for (auto* m = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); m; m = CountedListNext(m))
        if (m->dme_Position <= e->dme_Position)
            after = m;
    ListInsert(&project->pi_DspMarkerList.list, &e->dme_Node, after ? &after->dme_Node : nullptr,
               &project->pi_DspMarkerList.count);
    return true;
}

bool DeleteBeatMarkers(ProjektInfo* project, int32_t from, int32_t to, int32_t named, uint32_t typeMask) {
    if (!project)
        return false;
    if ((typeMask & 0x4u) && !KeepsDspBeats(project)) {
        if (!named)
            return false;
        DeleteMarkersInRange(project, from, to, "Beat", 1);
        return true;
    }
    // Both bounds are inclusive and compared unsigned, like the stored positions; a negative bound
    // would turn into a very large one.
    const uint32_t lo = static_cast<uint32_t>(from), hi = static_cast<uint32_t>(to);
    for (auto* m = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); m;) {
        // Taken before the entry may be freed, because the walk cannot go on from m afterwards.
        auto* next = CountedListNext(m);
        const bool shares = (m->dme_Status & typeMask) != 0;
        if (shares && m->dme_Position >= lo && m->dme_Position <= hi) {
            ListRemove(&m->dme_Node, &project->pi_DspMarkerList.count, 0);
            FreeDspMarkerEntry(m);
        } else if (m->dme_Position > hi && !shares) {
            // In an ascending list the entries after this one lie past the range too, so the walk
            // can end here.
            break;
        }
        m = next;
    }
    return true;
}
