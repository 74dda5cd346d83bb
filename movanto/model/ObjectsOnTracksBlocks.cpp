// The side blocks of an object (MIDI channel table, picture block, 768-byte block, preview,
// label), the move state, and the registered services of the object's outside parts.
#include "model/ObjectDrag.h"
#include "model/ObjectsOnTracks.h"

#include "RuViCore/CoreMemory.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/TimeStretch.h"
#include "model/ViewServices.h"
#include "core/ServiceSeams.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Alloc and free must name the same size and memory type for a block: the label, the MIDI table
// and the picture block use this type, the 768-byte block its own.
constexpr TMemoryType kMemTypeHeap = 1;
constexpr TMemoryType kMemTypeBlock768 = 38;

// Layout of the MIDI channel table: per channel the transposition, the channel number, three
// tables of 255, then two 16-bit values -1.
constexpr int kMidiChannels = 16;
constexpr int kMidiChannelOffset = 16;
constexpr int kMidiTablesOffset = 32;
constexpr int kMidiTablesSize = 3 * kMidiChannels;
// With 16 channels the three tables take 48 bytes from 32 to 79, so the two end words sit at 80 to
// 83.
constexpr int kMidiEndWordsOffset = kMidiTablesOffset + kMidiTablesSize;
// Taken from the struct because the same bytes are also read as MidiObjectSettings; moving
// mos_Volume moves this fill with it.
constexpr int kMidiVolumesOffset = offsetof(MidiObjectSettings, mos_Volume);

ObjectPartServices Services{}; // set at start-up
// The drag's move state: GUI thread only.
int32_t MoveState[MOVE_STATE_WORDS] = {};

// The table holds one signed byte per channel, so wider values saturate: 200 becomes 127 and -200
// becomes -128. A value of -3 is stored as 253 and read back through int8_t.
int8_t ClampTranspose(int32_t semitones) {
    return static_cast<int8_t>(std::clamp(semitones, -128, 127));
}

} // namespace

// The table is copied, so the caller's struct need not outlive the call. Null puts back an empty
// table, and a service that is not set must be tested before it is called, as
// NotifyObjectLeftTrack does.
void SetObjectPartServices(const ObjectPartServices* services) {
    NoteServiceSeam("SetObjectPartServices", services != nullptr);
    Services = services ? *services : ObjectPartServices{};
    NoteServiceTable("SetObjectPartServices", &Services);
}

const ObjectPartServices& GetObjectPartServices() {
    return Services;
}

void NotifyObjectLeftTrack(SampleInfo* track, PlayListEntry* object) {
    if (track && object && object->ple_Sample && (object->ple_Sample->si_Flags & SI_MIDI) &&
        Services.midiObjectLeftTrack)
        Services.midiObjectLeftTrack(track, object);
}

// Also ends the drag session, so a call in the middle of a drag does more than zero the words.
void ClearMoveState() {
    std::fill(std::begin(MoveState), std::end(MoveState), 0);
    EndDragSession();
}

// This is the live array, not a copy: a word written through the pointer stays set until
// ClearMoveState.
int32_t* GetMoveState() {
    return MoveState;
}

// The table is made on first demand and belongs to the object until FreeMidiChannelTable. Without
// create, or when the allocation fails, an object without a table gives null, so callers must test
// the result.
uint8_t* GetMidiChannelTable(PlayListEntry* o, int create) {
    if (!o)
        return nullptr;
    if (o->ple_MidiTable || !create)
        return o->ple_MidiTable;
    auto* table = static_cast<uint8_t*>(CoreAlloc(PLE_MIDI_TABLE_SIZE, kMemTypeHeap));
    if (!table)
        return nullptr;
    std::memset(table, 0, PLE_MIDI_TABLE_SIZE);
    for (int ch = 0; ch < kMidiChannels; ++ch) {
        // A new table starts from the object's transposition, so creating it does not change how
        // notes are shifted while that value lies within -128 to 127.
        table[ch] = static_cast<uint8_t>(ClampTranspose(o->ple_Transpose));
        table[kMidiChannelOffset + ch] = static_cast<uint8_t>(ch);
    }
    std::memset(table + kMidiTablesOffset, 255, kMidiTablesSize);
    std::memset(table + kMidiEndWordsOffset, 0xFF, 2 * sizeof(int16_t));
    std::memset(table + kMidiVolumesOffset, 255, 2 * kMidiChannels);
    // The pointer is stored only once the table is completely filled; a failed allocation leaves
    // the object as it was.
    o->ple_MidiTable = table;
    return table;
}

void FreeMidiChannelTable(PlayListEntry* o) {
    if (!o || !o->ple_MidiTable)
        return;
    CoreFree(o->ple_MidiTable, PLE_MIDI_TABLE_SIZE, kMemTypeHeap);
    o->ple_MidiTable = nullptr;
}

// The object keeps the value unclamped while the table gets the clamped one: 200 is stored as 200
// in the object and as 127 in all 16 channels. Transpositions set for single channels are
// overwritten.
void SetTranspose(PlayListEntry* o, int32_t semitones) {
    if (!o)
        return;
    o->ple_Transpose = semitones;
    if (o->ple_MidiTable)
        std::memset(o->ple_MidiTable, static_cast<uint8_t>(ClampTranspose(semitones)), kMidiChannels);
}

// Changes the note number in place, for note-on and note-off alike, so that both keep matching.
// The channel comes from the caller; the low four bits of the status byte are masked off and not
// consulted.
void TransposeMidiEvent(uint8_t* event, const PlayListEntry* o, int32_t channel) {
    if (!event || !o)
        return;
    const uint8_t kind = event[0] & 0xF0;
    if (kind != 0x90 && kind != 0x80)
        return;
    // The channel's own entry replaces the object's transposition, it is not added to it. Without
    // a table, or with a channel outside 0 to 15, the object's value applies.
    int32_t shift = o->ple_Transpose;
    if (o->ple_MidiTable && channel >= 0 && channel < kMidiChannels)
        shift = static_cast<int8_t>(o->ple_MidiTable[channel]);
    // Summed in 64 bits because the object's transposition may be any 32-bit value. Note 120
    // shifted by 12 gives 132 and is stored as 127.
    const int64_t note = static_cast<int64_t>(event[1]) + shift;
    event[1] = static_cast<uint8_t>(std::clamp<int64_t>(note, 0, 127));
}

// A second view of the table's bytes, not a block of its own: FreeMidiChannelTable makes this
// pointer invalid too.
MidiObjectSettings* GetMidiSettings(PlayListEntry* o, int create) {
    return reinterpret_cast<MidiObjectSettings*>(GetMidiChannelTable(o, create));
}

void* GetObjectPictureBlock(PlayListEntry* o, int create) {
    if (!o)
        return nullptr;
    if (o->ple_PictureBlock || !create)
        return o->ple_PictureBlock;
    void* block = CoreAlloc(PLE_PICTURE_BLOCK_SIZE, kMemTypeHeap);
    if (!block)
        return nullptr;
    std::memset(block, 0, PLE_PICTURE_BLOCK_SIZE);
    // The first four bytes hold -1 for none, since the zero fill alone would leave 0 there; the
    // rest of the block stays zero.
    const int32_t none = -1;
    std::memcpy(block, &none, sizeof(none));
    o->ple_PictureBlock = block;
    return block;
}

void FreeObjectPictureBlock(PlayListEntry* o) {
    if (!o || !o->ple_PictureBlock)
        return;
    CoreFree(o->ple_PictureBlock, PLE_PICTURE_BLOCK_SIZE, kMemTypeHeap);
    o->ple_PictureBlock = nullptr;
}

// An existing block is reused and keeps its contents unless zero is set. A new block is not
// cleared here without zero, so such a caller must fill it, as CopyObjectBlock768 does.
void* AllocObjectBlock768(PlayListEntry* o, int zero) {
    if (!o)
        return nullptr;
    if (!o->ple_Block768)
        o->ple_Block768 = CoreAlloc(PLE_BLOCK768_SIZE, kMemTypeBlock768);
    if (o->ple_Block768 && zero)
        std::memset(o->ple_Block768, 0, PLE_BLOCK768_SIZE);
    return o->ple_Block768;
}

void FreeObjectBlock768(PlayListEntry* o) {
    if (!o || !o->ple_Block768)
        return;
    CoreFree(o->ple_Block768, PLE_BLOCK768_SIZE, kMemTypeBlock768);
    o->ple_Block768 = nullptr;
}

// A source without a block changes nothing: the target keeps the block it has.
void CopyObjectBlock768(PlayListEntry* t, const PlayListEntry* s) {
    if (!t || !s || !s->ple_Block768 || t->ple_Block768 == s->ple_Block768)
        return;
    if (void* block = AllocObjectBlock768(t, 0))
        std::memcpy(block, s->ple_Block768, PLE_BLOCK768_SIZE);
}

// Both fields end as null, so a repeated call does nothing.
void ReleaseObjectPreview(PlayListEntry* o) {
    if (!o)
        return;
    if (o->ple_PreviewBitmap)
        ReleaseObjectBitmap(o->ple_PreviewBitmap);
    if (o->ple_PreviewContext)
        DeleteDC(static_cast<HDC>(o->ple_PreviewContext));
    o->ple_PreviewBitmap = nullptr;
    o->ple_PreviewContext = nullptr;
}

// With null no arrangement is spared and the previews of all of them are released.
void ReleaseOtherArrangementPreviews(ProjektInfo* a) {
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p)) {
        if (p == a)
            continue;
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                ReleaseObjectPreview(o);
    }
}

bool SetObjectLabel(PlayListEntry* o, const char* text) {
    if (!o)
        return false;
    // The old label goes first, so when the allocation fails the object is left without a label.
    FreeObjectLabel(o);
    if (!text || !*text)
        return true;
    const size_t size = std::strlen(text) + 1;
    // CoreAlloc and CoreFree are given the size as int32_t; a longer text would not survive the
    // cast.
    if (size > 0x7FFFFFFF)
        return false;
    auto* label = static_cast<char*>(CoreAlloc(static_cast<int32_t>(size), kMemTypeHeap));
    if (!label)
        return false;
    std::memcpy(label, text, size);
    o->ple_Label = label;
    return true;
}

bool CopyObjectLabel(PlayListEntry* t, const PlayListEntry* s) {
    if (!t || !s || t == s)
        return false;
    // The label may be shared after a whole-record copy: never free the source's.
    if (t->ple_Label == s->ple_Label)
        t->ple_Label = nullptr;
    return SetObjectLabel(t, s->ple_Label);
}

void FreeObjectLabel(PlayListEntry* o) {
    if (!o || !o->ple_Label)
        return;
    // The size is worked out again from the text, so a label must not be shortened or lengthened
    // in place; SetObjectLabel is the way to change it.
    CoreFree(o->ple_Label, static_cast<int32_t>(std::strlen(o->ple_Label) + 1), kMemTypeHeap);
    o->ple_Label = nullptr;
}

// Runs once per object: the flag makes later calls return at once, so loop points changed since
// then are kept.
void SetupObjectLoop(PlayListEntry* o) {
    if (!o || (o->ple_Flags & PLE_LOOP_SET_UP))
        return;
    o->ple_Flags |= PLE_LOOP_SET_UP;
    const int32_t length = GetObjectSourceLength(o);
    // The original loop spans the whole source in unstretched length, while the loop end below is
    // the same length converted by the object's tempo factor.
    o->ple_OrigLoopStart = 0;
    o->ple_OrigLoopEnd = length;
    o->ple_LoopStart = 0;
    o->ple_LoopEnd = StretchedPosition(length, GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, nullptr));
}

// Both borders count as inside. For a range of 100 to 200, an object from 50 to 100 is in by its
// end, one from 50 to 300 because it covers the range, and one from 201 to 300 is out.
int IsObjectInMarkedRange(const ProjektInfo* a, const PlayListEntry* o) {
    if (!a || !o)
        return 0;
    const int32_t left = a->RangeInfo.ri_Left;
    const int32_t right = a->RangeInfo.ri_Right;
    const int32_t start = o->ple_StartZeit;
    const int32_t end = o->ple_EndZeit;
    const bool startsInside = start >= left && start <= right;
    const bool endsInside = end >= left && end <= right;
    const bool covers = start <= left && end >= right;
    return startsInside || endsInside || covers ? 1 : 0;
}

int IsObjectFlag20000(const PlayListEntry* o) {
    return o && (o->ple_Flags & PLE_FLAG_20000) ? 1 : 0;
}

void RedrawChangedTracks(ProjektInfo* a) {
    if (!a)
        return;
    // At least one view is marked, even with a view count of 0, and the upper limit keeps the
    // index within si_TrackViews.
    const int32_t views = std::clamp(a->pi_ViewCount, 1, MAX_TRACK_VIEWS);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        if (!t->si_ChangeWords[0] && !t->si_ChangeWords[1])
            continue;
        // The dirty mark the views draw from; the change counters are cleared below.
        for (int32_t v = 0; v < views; ++v)
            t->si_TrackViews[v].tvs_Flags |= TVS_DRAW_AGAIN;
    }
    // Cleared only after the loop, which reads these counters to find the changed tracks.
    ClearTrackChangeCounters(a);
}
