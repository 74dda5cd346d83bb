/*
 * Keeps the named ranges of a project in pi_RangeList, in ascending slot order, together with one
 * key table that is shared by all projects and remembers a name per key. New and changed ranges go
 * through SetRange, which resolves the key and then updates the range that holds it or fills the
 * lowest free slot; NewDefaultRange picks a key and limits and hands them to SetRange. Positions
 * are treated as sample counts, and the bar, beat and tick fields are computed from them with the
 * tempo the project has at that moment.
 */
#include "model/Ranges.h"

#include "audio/samples/ElementPools.h"
#include "model/Markers.h"
#include "model/records/ProjektInfo.h"
#include "model/RangeListEntry.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kUnit = "intern_BLE";

struct RangeKey {
    const char* key;
    char name[RANGE_NAME_MAX + 1];
};

// The range keys and their names: GUI thread only.
RangeKey g_keys[RANGE_KEY_COUNT] = {{"stop", ""}, {"A", ""}, {"S", ""}, {"D", ""}, {"F", ""}, {"G", ""},
                                    {"H", ""},    {"J", ""}, {"K", ""}, {"Y", ""}, {"X", ""}, {"C", ""},
                                    {"V", ""},    {"B", ""}, {"N", ""}, {"M", ""}, {";", ""}};

// A null project gives a null first record, so the loops that start here simply do not run for it.
RangeListEntry* First(ProjektInfo* p) {
    return p ? CountedListFirst<RangeListEntry>(p->pi_RangeList) : nullptr;
}

// The fallbacks keep the result above zero, because callers divide by it. 120 BPM at 48000 samples
// per second gives 24000 samples per beat.
double SamplesPerBeat(const ProjektInfo* p) {
    const double bpm = p->pi_BPM > 0.0 ? p->pi_BPM : 120.0;
    const int32_t rate = p->pi_Periods > 0 ? p->pi_Periods : 48000;
    return 60.0 / bpm * rate;
}

// Bars and beats count from 1, ticks from 0.
MusicalPosition Breakdown(const ProjektInfo* p, int32_t position) {
    MusicalPosition m{};
    // A negative position counts as 0 and so becomes bar 1, beat 1, tick 0.
    const double beats = std::max(0, position) / SamplesPerBeat(p);
    const int32_t perBar = p->pi_BarMeasures[0] > 0 ? p->pi_BarMeasures[0] : 4;
    const int32_t ticks = p->pi_TicksPerBeat > 0 ? p->pi_TicksPerBeat : 96;
    // With 24000 samples per beat, 4 beats per bar and 96 ticks, position 108000 is 4.5 beats:
    // whole is 4, which gives bar 2, beat 1, tick 48.
    const int64_t whole = static_cast<int64_t>(beats);
    m.mp_Bar = static_cast<int16_t>(std::min<int64_t>(whole / perBar + 1, INT16_MAX));
    m.mp_Beat = static_cast<int16_t>(whole % perBar + 1);
    m.mp_Tick = static_cast<int16_t>((beats - static_cast<double>(whole)) * ticks);
    return m;
}

// Cuts text that is too long and still terminates it. The source must not overlap the target,
// which snprintf does not permit.
void SetText(char* target, size_t size, const char* text) {
    std::snprintf(target, size, "%s", text ? text : "");
}

// Behind the last range whose slot is below the new one.
void InsertBySlot(ProjektInfo* p, RangeListEntry* r) {
    // Stays null when no range has a lower slot, the case where the new record belongs at the
    // front. The early stop of the loop relies on the list being sorted.
    RangeListEntry* after = nullptr;
    for (RangeListEntry* x = First(p); x && x->ble_Slot < r->ble_Slot; x = CountedListNext(x))
        after = x;
    ListInsert(&p->pi_RangeList.list, &r->ble_Node, after ? &after->ble_Node : nullptr,
               &p->pi_RangeList.count);
}

RangeListEntry* NewRangeRecord() {
    return static_cast<RangeListEntry*>(
        AllocElement(POOL_RANGELISTENTRY, sizeof(RangeListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
}

} // namespace

// The comparison is exact, so "a" does not find "A". The result is the position in g_keys.
int32_t RangeKeyIndex(const char* key) {
    if (!key)
        return -1;
    for (int32_t i = 0; i < RANGE_KEY_COUNT; ++i)
        if (std::strcmp(g_keys[i].key, key) == 0)
            return i;
    return -1;
}

const char* RangeKeyText(int32_t index) {
    return index >= 0 && index < RANGE_KEY_COUNT ? g_keys[index].key : "";
}

// The pointer leads into the key table, so its text changes when SetRange creates a range for this
// key or the names are reset. Copy it to keep it.
const char* RangeKeyName(int32_t index) {
    return index >= 0 && index < RANGE_KEY_COUNT ? g_keys[index].name : "";
}

void ResetRangeKeyNames() {
    for (RangeKey& k : g_keys)
        k.name[0] = '\0';
}

RangeListEntry* FindRangeByKey(ProjektInfo* p, const char* key) {
    if (!key)
        return nullptr;
    for (RangeListEntry* r = First(p); r; r = CountedListNext(r))
        if (std::strcmp(r->ble_Key, key) == 0)
            return r;
    return nullptr;
}

RangeListEntry* FindRangeByKeyIndex(ProjektInfo* p, int32_t index) {
    if (index < 0 || index >= RANGE_KEY_COUNT)
        return nullptr;
    return FindRangeByKey(p, g_keys[index].key);
}

RangeListEntry* FindRangeBySlot(ProjektInfo* p, int32_t slot) {
    for (RangeListEntry* r = First(p); r; r = CountedListNext(r))
        if (r->ble_Slot == slot)
            return r;
    return nullptr;
}

RangeListEntry* SetRange(ProjektInfo* p, const RangeDescriptor* d) {
    if (!p)
        return nullptr;
    // NewDefaultRange calls back with a real descriptor, so this detour is taken once at most.
    if (!d)
        return NewDefaultRange(p);
    const int32_t keyIndex = RangeKeyIndex(d->rd_Key);
    if (keyIndex < 0)
        return nullptr;
    // A key belongs to one range per project: a second call with the same key changes that range
    // in place. Its slot stays, so the list needs no re-sorting.
    if (RangeListEntry* r = FindRangeByKey(p, g_keys[keyIndex].key)) {
        SetText(r->ble_Name, sizeof r->ble_Name, d->rd_Name);
        r->ble_Start = d->rd_Start;
        r->ble_End = d->rd_End;
        r->ble_StartPos = Breakdown(p, d->rd_Start);
        r->ble_EndPos = Breakdown(p, d->rd_End);
        return r;
    }
    // Finds the first gap in the sorted slots. With slots 0, 1 and 3 in use, slot runs 0, 1, 2 and
    // the loop stops at 3, so the new range gets 2.
    int32_t slot = 0;
    for (RangeListEntry* r = First(p); r && r->ble_Slot <= slot; r = CountedListNext(r))
        slot = r->ble_Slot + 1;
    // There are 17 keys but 16 slots, so a valid unused key can still be refused here.
    if (slot >= MAX_RANGES)
        return nullptr;
    RangeListEntry* r = NewRangeRecord();
    if (!r)
        return nullptr;
    r->ble_Slot = slot;
    r->ble_Start = d->rd_Start;
    r->ble_End = d->rd_End;
    SetText(r->ble_Key, sizeof r->ble_Key, g_keys[keyIndex].key);
    SetText(r->ble_Name, sizeof r->ble_Name, d->rd_Name);
    // Remembered per key beyond the life of the record, so that NewDefaultRange can offer the name
    // again.
    SetText(g_keys[keyIndex].name, sizeof g_keys[keyIndex].name, r->ble_Name);
    r->ble_StartPos = Breakdown(p, d->rd_Start);
    r->ble_EndPos = Breakdown(p, d->rd_End);
    // Comes after ble_Slot is set, since the slot decides the place in the list.
    InsertBySlot(p, r);
    return r;
}

RangeListEntry* NewDefaultRange(ProjektInfo* p) {
    if (!p)
        return nullptr;
    // Index 0, "stop", is never handed out by default. The search follows table order: with "A"
    // and "S" in use, the next key is "D".
    int32_t index = 1;
    while (index < RANGE_KEY_COUNT && FindRangeByKeyIndex(p, index))
        ++index;
    if (index >= RANGE_KEY_COUNT)
        return nullptr;
    // The remembered name is copied: SetRange writes it back into the same table entry.
    char name[RANGE_NAME_MAX + 1];
    SetText(name, sizeof name, g_keys[index].name);
    RangeDescriptor d{GetRangeStartRounded(p), GetRangeEndRounded(p), name, g_keys[index].key};
    RangeListEntry* r = SetRange(p, &d);
    if (!r)
        return nullptr;
    // Change count, undo and redraw follow only when a range was really created; a failed attempt
    // leaves no trace in them.
    IncProjektChangeCount(p);
    if (p->pi_Type == PI_TYPE_ARRANGEMENT)
        PushUndoProjekt(p);
    RedrawArrangement(p, 0);
    return r;
}

// Picks the smallest start again and again instead of sorting, because the order of equal starts
// matters: slots 0, 1 and 2 with the same start come out as 0, 2, 1.
std::vector<int32_t> GetRangeSlotsByStart(ProjektInfo* p) {
    std::vector<RangeListEntry*> left;
    for (RangeListEntry* r = First(p); r; r = CountedListNext(r))
        left.push_back(r);
    std::vector<int32_t> slots;
    if (left.empty())
        return slots;
    // The first pick takes the first of equal starts, every later pick the last.
    size_t pick = 0;
    for (size_t i = 1; i < left.size(); ++i)
        if (left[i]->ble_Start < left[pick]->ble_Start)
            pick = i;
    while (true) {
        slots.push_back(left[pick]->ble_Slot);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
        if (left.empty())
            break;
        pick = 0;
        for (size_t i = 1; i < left.size(); ++i)
            if (left[i]->ble_Start <= left[pick]->ble_Start)
                pick = i;
    }
    return slots;
}

int32_t RoundToBeat(ProjektInfo* p, int32_t position) {
    if (!p)
        return position;
    const double beat = SamplesPerBeat(p);
    // Under the default rounding mode a half beat goes to the even beat: with 24000 samples per
    // beat, 36000 (1.5) and 60000 (2.5) both become 48000.
    const double rounded = std::nearbyint(position / beat) * beat;
    // Rounding up can leave the 32-bit range, and converting such a double would be undefined,
    // hence the limit before the cast.
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

int32_t GetRangeStartRounded(ProjektInfo* p) {
    return RoundToBeat(p, std::max(0, GetRangeStartPos(p)));
}

int32_t GetRangeEndRounded(ProjektInfo* p) {
    return RoundToBeat(p, std::max(0, GetRangeEndPos(p)));
}

void FreeAllRanges(TListHeader* list, int32_t* counter) {
    if (!list)
        return;
    // The node pointer can be freed as the record because ble_Node is the first member and shares
    // its address.
    while (TListNode* n = ListRemHead(list, counter, 0))
        FreeElement(n, POOL_RANGELISTENTRY, 0);
}

void DeleteRange(ProjektInfo* p, RangeListEntry* r) {
    if (!p || !r)
        return;
    // Unlinked first, as the link lies inside the record being freed. The range must be in this
    // project's list, whose count is adjusted.
    ListRemove(&r->ble_Node, &p->pi_RangeList.count, 0);
    FreeElement(r, POOL_RANGELISTENTRY, 0);
}

void CopyRangesInSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) {
    if (!source || !target || source == target)
        return;
    for (RangeListEntry* r = First(source); r; r = CountedListNext(r)) {
        // Both limits are inclusive: a range from 100 to 200 is copied for a span starting at 200.
        // A slot already taken in the target wins over the source's range.
        if (r->ble_End < from || r->ble_Start > to || FindRangeBySlot(target, r->ble_Slot))
            continue;
        RangeListEntry* c = NewRangeRecord();
        // Copies made before a failed allocation stay in the target.
        if (!c)
            return;
        // The whole-record copy would also bring the links of the source list, so the new record's
        // own node is put back before it is inserted.
        const TListNode node = c->ble_Node;
        *c = *r;
        c->ble_Node = node;
        InsertBySlot(target, c);
    }
}
