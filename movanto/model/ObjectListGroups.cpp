// The groups of selected clips that shared a start or an end when a drag began, and the repair
// of groups that drifted apart during it.
#include "model/ObjectList.h"

#include "core/Logger.h"
#include "model/ObjectListInternal.h"
#include "model/PlayListEntry.h"

#include <cstdlib>

using objectlist::Clamp32;

namespace {

// Visits at most count groups from the head of the list; a count of zero or less visits none.
template <typename F> void ForEachGroup(TCountedList* groups, int32_t count, F f) {
    int32_t n = 0;
    for (auto* g = CountedListFirst<ObjectTimeGroup>(*groups); g && n < count; g = CountedListNext(g), ++n)
        f(*g);
}

// Members whose object is null are passed over, so the callbacks can take a reference.
template <typename F> void ForEachMember(ObjectTimeGroup& group, F f) {
    for (auto* m = CountedListFirst<ObjectGroupMember>(group.otg_Members); m; m = CountedListNext(m))
        if (m->ogm_Object)
            f(*m->ogm_Object);
}

} // namespace

// Files the object under its key, creating the group on first use: keys 100, 100 and 250 give two
// groups. Objects are not compared, so one added twice is listed twice. The members point to the
// objects without owning them.
bool AddObjectToTimeGroup(TCountedList* groups, PlayListEntry* object, int32_t key) {
    if (!groups || !object)
        return false;
    ObjectTimeGroup* group = nullptr;
    for (auto* g = CountedListFirst<ObjectTimeGroup>(*groups); g && !group; g = CountedListNext(g))
        if (g->otg_Key == key)
            group = g;
    if (!group) {
        group = static_cast<ObjectTimeGroup*>(std::calloc(1, sizeof(ObjectTimeGroup)));
        if (!group)
            return false;
        CountedListInit(&group->otg_Members, -2);
        group->otg_Key = key;
        // The group is linked before its member exists. If the next allocation fails, an empty
        // group stays in the list; the checks below find no difference in it, and
        // FreeObjectTimeGroups releases it.
        ListAddTail(&groups->list, &group->otg_Node, &groups->count, -2);
    }
    auto* member = static_cast<ObjectGroupMember*>(std::calloc(1, sizeof(ObjectGroupMember)));
    if (!member)
        return false;
    member->ogm_Object = object;
    ListAddTail(&group->otg_Members.list, &member->ogm_Node, &group->otg_Members.count, -2);
    return true;
}

// Frees the members before the group that holds their list. The clips themselves are untouched,
// and the list is left empty.
void FreeObjectTimeGroups(TCountedList* groups) {
    if (!groups)
        return;
    while (TListNode* node = ListRemHead(&groups->list, &groups->count, -2)) {
        // This cast, like freeing m directly, requires the node to be the first field of its
        // structure.
        auto* group = reinterpret_cast<ObjectTimeGroup*>(node);
        while (TListNode* m = ListRemHead(&group->otg_Members.list, &group->otg_Members.count, -2))
            std::free(m);
        std::free(group);
    }
}

// Compares the members with each other and not with the key, so a group that moved as a whole
// passes. If starts differ, all go to the latest one: 100, 100 and 120 become 120. The first pass
// must finish before anything is written, since the latest start is not known until then.
void CheckForStartChanges(TCountedList* groups, int32_t count) {
    if (!groups)
        return;
    ForEachGroup(groups, count, [](ObjectTimeGroup& g) {
        bool first = true, differ = false;
        int32_t common = 0, latest = 0;
        ForEachMember(g, [&](PlayListEntry& o) {
            if (first) {
                common = latest = o.ple_StartZeit;
                first = false;
            }
            differ = differ || o.ple_StartZeit != common;
            latest = o.ple_StartZeit > latest ? o.ple_StartZeit : latest;
        });
        if (!differ)
            return;
        TraceLog("Playl::CheckForStartChanges: Help! StartZeiten are no longer the same!\n");
        ForEachMember(g, [&](PlayListEntry& o) {
            // A member that ends before the latest start stops at its own end and becomes empty
            // instead of negative.
            const int32_t start = latest < o.ple_EndZeit ? latest : o.ple_EndZeit;
            // The media start is kept and the media end follows the new length: end 500, start 120
            // and media start 50 give 430.
            o.ple_EndSample = Clamp32(static_cast<int64_t>(o.ple_StartSample) + o.ple_EndZeit - start);
            o.ple_StartZeit = start;
        });
    });
}

// Here the earliest end wins, so ends of 500 and 480 both become 480 and no member grows.
void CheckForEndChanges(TCountedList* groups, int32_t count) {
    if (!groups)
        return;
    ForEachGroup(groups, count, [](ObjectTimeGroup& g) {
        bool first = true, differ = false;
        int32_t common = 0, earliest = 0;
        ForEachMember(g, [&](PlayListEntry& o) {
            if (first) {
                common = earliest = o.ple_EndZeit;
                first = false;
            }
            differ = differ || o.ple_EndZeit != common;
            earliest = o.ple_EndZeit < earliest ? o.ple_EndZeit : earliest;
        });
        if (!differ)
            return;
        ForEachMember(g, [&](PlayListEntry& o) {
            // A member starting behind the earliest end shrinks to an empty span at its own start.
            const int32_t end = earliest > o.ple_StartZeit ? earliest : o.ple_StartZeit;
            o.ple_EndSample = Clamp32(static_cast<int64_t>(o.ple_StartSample) + end - o.ple_StartZeit);
            o.ple_EndZeit = end;
        });
    });
}
