// The preset slots of an object, their stored form and the object's second project-file block.
#include "project/AppliedEffectPresets.h"

#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/SearchServices.h"
#include "model/records/CountedList.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/RubberCurveFiles.h"
#include "project/StoredVideoEffects.h"
#include "project/TransitionInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

namespace {

// Everything this code keeps for an object hangs on ple_FileBlocks[1] as one such block, made on
// first use. The effect sets inside a preset are raw pointers that the unique_ptr does not delete,
// so a filled slot must be emptied with FreePreset before it is overwritten or the block is
// deleted. A negative savedStart means that no range is saved.
struct TPresetBlock {
    std::unique_ptr<AppliedEffectPreset> slots[PRESET_SLOT_COUNT];
    int32_t savedStart = -1;
    int32_t savedEnd = -1;
    std::unique_ptr<TransitionFields> transition;

    bool Empty() const { return !slots[0] && !slots[1] && savedStart < 0 && !transition; }
};

// The sets are deleted here because destroying the record alone would leak them.
void FreePreset(std::unique_ptr<AppliedEffectPreset>& p) {
    if (!p)
        return;
    delete p->appliedEffects;
    delete p->previousEffects;
    p.reset();
}

// A deep copy: both records own their sets, so either can be freed without touching the other. A
// missing set stays missing.
std::unique_ptr<AppliedEffectPreset> CopyPreset(const AppliedEffectPreset& p) {
    auto out = std::make_unique<AppliedEffectPreset>();
    out->presetPath = p.presetPath;
    if (p.appliedEffects)
        out->appliedEffects = new CVideoEffects(*p.appliedEffects);
    if (p.previousEffects)
        out->previousEffects = new CVideoEffects(*p.previousEffects);
    return out;
}

TPresetBlock* BlockOf(const PlayListEntry* object) {
    return object ? static_cast<TPresetBlock*>(object->ple_FileBlocks[1]) : nullptr;
}

TPresetBlock* MakeBlock(PlayListEntry* object) {
    if (!object)
        return nullptr;
    // An existing block is returned as it is, with its contents. Null means no object or no
    // memory, so callers must test the result.
    if (TPresetBlock* b = BlockOf(object))
        return b;
    RegisterObjectFileBlocks();
    auto* b = new (std::nothrow) TPresetBlock;
    object->ple_FileBlocks[1] = b;
    return b;
}

// An empty block is dropped, so that objects without presets carry none.
void TidyBlock(PlayListEntry* object) {
    TPresetBlock* b = BlockOf(object);
    // Empty() has made sure that the slots hold nothing, so a plain delete leaks no effect sets.
    // Callers must not use their block pointer after this call.
    if (b && b->Empty()) {
        delete b;
        object->ple_FileBlocks[1] = nullptr;
    }
}

// Guards the index into the slots array; the functions that take a slot from outside ask here
// first.
bool ValidSlot(int slot) {
    return slot == PRESET_SLOT_CLIP || slot == PRESET_SLOT_IMAGE;
}

const AppliedEffectPreset kEmptyPreset;

// Never null: an object without the preset yields the shared empty record. The slot is not checked
// here, both callers pass constants. A record from a slot is valid only until that slot is freed
// or replaced.
const AppliedEffectPreset* SlotOrEmpty(const PlayListEntry* object, int slot) {
    const TPresetBlock* b = BlockOf(object);
    return b && b->slots[slot] ? b->slots[slot].get() : &kEmptyPreset;
}

// One chunk of a payload held in memory.
struct MemChunk {
    FOURCC id = 0;
    FOURCC type = 0; // lists only
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

uint32_t Le32(const uint8_t* p) {
    // Builds the value byte by byte, so it does not depend on alignment or on the byte order of
    // the machine. The top byte is cast first because shifting it as an int could reach the sign
    // bit. The bytes 4C 49 53 54 give 0x5453494C, the id of a list.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The chunks of [data, data + size) in order: false when a size runs past the end or a list
// has no type.
bool SplitChunks(const uint8_t* data, uint32_t size, std::vector<MemChunk>& out) {
    // The position never passes size, so size - at cannot wrap. Fewer than 8 bytes left over at
    // the end are ignored. The chunks point into the caller's data, which must outlive them.
    uint32_t at = 0;
    while (size - at >= 8) {
        MemChunk c;
        c.id = Le32(data + at);
        c.size = Le32(data + at + 4);
        at += 8;
        // Compared with what is left rather than by adding to the position, since a huge stored
        // size would overflow the sum.
        if (c.size > size - at)
            return false;
        c.data = data + at;
        if (c.id == FOURCC_LIST) {
            if (c.size < 4)
                return false;
            c.type = Le32(c.data);
        }
        out.push_back(c);
        at += c.size;
        // Chunks start at even offsets. A chunk of 5 bytes at offset 0 has its data at 8 to 12 and
        // a pad byte at 13, so the next begins at 14. A missing pad byte at the very end is
        // accepted.
        if ((c.size & 1) && at < size)
            ++at;
    }
    return true;
}

} // namespace

// ---- Slots ----------------------------------------------------------------------------------

bool RememberAppliedPreset(PlayListEntry* object, const CVideoEffects& applied, const char* path, int slot) {
    if (!ValidSlot(slot))
        return false;
    TPresetBlock* b = MakeBlock(object);
    if (!b)
        return false;
    // A preset already in the slot is forgotten, not reverted. The arguments must not point into
    // that record, as it is freed before they are read.
    FreePreset(b->slots[slot]);
    auto record = std::make_unique<AppliedEffectPreset>();
    record->presetPath = path ? path : "";
    record->appliedEffects = new CVideoEffects(applied);
    // Taken from the object as it is now, so the call belongs before the preset's effects reach
    // the object; otherwise a later revert would have no earlier state to return to.
    record->previousEffects = new CVideoEffects(object, 0);
    b->slots[slot] = std::move(record);
    return true;
}

void RevertAppliedPreset(PlayListEntry* object, int slot) {
    TPresetBlock* b = ValidSlot(slot) ? BlockOf(object) : nullptr;
    if (!b || !b->slots[slot])
        return;
    const AppliedEffectPreset& p = *b->slots[slot];
    // Both sets are needed to work out the way back. With one missing the object's effects stay as
    // they are, but the slot is still emptied.
    if (p.appliedEffects && p.previousEffects)
        CVideoEffects::ApplyChangedVideoEffects(object, *p.previousEffects, *p.appliedEffects);
    FreePreset(b->slots[slot]);
    TidyBlock(object);
}

void ClearClipEffectPreset(PlayListEntry* object) {
    if (!object)
        return;
    RevertAppliedPreset(object, PRESET_SLOT_CLIP);
    // The objects the preset placed around the object go with it.
    if (!object->ple_LinkId)
        return;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    for (PlayListEntry* o : CollectLinkedObjects(arrangement, object->ple_LinkId))
        if (o != object && !o->ple_LinkWords[0])
            DeleteObjectFromProject(arrangement, o);
}

void ClearImageEffectPreset(PlayListEntry* object) {
    RevertAppliedPreset(object, PRESET_SLOT_IMAGE);
}

BOOL CopyAppliedPreset(PlayListEntry* target, const PlayListEntry* source, int slot) {
    const TPresetBlock* from = ValidSlot(slot) ? BlockOf(source) : nullptr;
    // An empty source slot leaves the target's own preset untouched. Only the record is copied;
    // the effects are not applied to the target.
    if (!target || !from || !from->slots[slot])
        return FALSE;
    TPresetBlock* to = MakeBlock(target);
    if (!to)
        return FALSE;
    FreePreset(to->slots[slot]);
    to->slots[slot] = CopyPreset(*from->slots[slot]);
    return TRUE;
}

void FreeAppliedPresetSlot(PlayListEntry* object, int slot) {
    TPresetBlock* b = ValidSlot(slot) ? BlockOf(object) : nullptr;
    if (!b)
        return;
    // Drops the record without undoing its effects, unlike RevertAppliedPreset.
    FreePreset(b->slots[slot]);
    TidyBlock(object);
}

const AppliedEffectPreset* GetClipEffectPreset(const PlayListEntry* object) {
    return SlotOrEmpty(object, PRESET_SLOT_CLIP);
}

const AppliedEffectPreset* GetImageEffectPreset(const PlayListEntry* object) {
    return SlotOrEmpty(object, PRESET_SLOT_IMAGE);
}

bool HasAppliedPreset(const PlayListEntry* object, int slot) {
    const TPresetBlock* b = ValidSlot(slot) ? BlockOf(object) : nullptr;
    return b && b->slots[slot];
}

BOOL HasCfxExtension(const char* path) {
    if (!path)
        return FALSE;
    const size_t n = std::strlen(path);
    // The length test keeps the pointer from starting before the string. For "a.CFX" the
    // comparison starts at index 1 and ignores case; a bare ".cfx" counts too.
    return n >= 4 && strcasecmp(path + n - 4, ".cfx") == 0 ? TRUE : FALSE;
}

bool GetSavedPresetRange(const PlayListEntry* object, int32_t* start, int32_t* end) {
    const TPresetBlock* b = BlockOf(object);
    // When no range is saved, start and end are left unwritten.
    if (!b || b->savedStart < 0)
        return false;
    if (start)
        *start = b->savedStart;
    if (end)
        *end = b->savedEnd;
    return true;
}

void SetSavedPresetRange(PlayListEntry* object, int32_t start, int32_t end) {
    // A negative start clears the range and never makes a block just for that; it may even drop
    // the block if nothing else is in it.
    if (start < 0) {
        if (TPresetBlock* b = BlockOf(object)) {
            b->savedStart = b->savedEnd = -1;
            TidyBlock(object);
        }
        return;
    }
    if (TPresetBlock* b = MakeBlock(object)) {
        b->savedStart = start;
        b->savedEnd = end;
    }
}

// ---- Stored form ----------------------------------------------------------------------------

int WriteObjectFxUseChunks(const PlayListEntry* object, const char* fileName, HMMIO file, int slot) {
    const TPresetBlock* b = ValidSlot(slot) ? BlockOf(object) : nullptr;
    // Nothing to write counts as success, so callers can call this for each slot without asking
    // first.
    if (!b || !b->slots[slot])
        return 1;
    const AppliedEffectPreset& p = *b->slots[slot];
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, slot == PRESET_SLOT_CLIP ? CKID_cfxu : CKID_ifxu))
        return 0;
    CFileRecord use(FILE_FX_USE_SIZE);
    use.PutI32(0, FILE_FX_USE_VERSION);
    // The version takes the first 4 bytes and the path follows. Longer paths are cut so that the
    // last byte of the field is not written.
    std::memcpy(use.Data() + 4, p.presetPath.data(),
                std::min<size_t>(p.presetPath.size(), FILE_FX_USE_PATH_SIZE - 1));
    bool ok = WriteRecordChunk(file, slot == PRESET_SLOT_CLIP ? CKID_cfxs : CKID_ifxs, use, fileName) != 0;
    // A missing set is written as an empty one. The reader tells the two sets apart only by their
    // order, applied first and previous second, so neither may be left out.
    const CVideoEffects empty;
    if (ok)
        ok = (p.appliedEffects ? *p.appliedEffects : empty).Write(file, fileName) != 0;
    if (ok)
        ok = (p.previousEffects ? *p.previousEffects : empty).Write(file, fileName) != 0;
    // The list is closed even after a failed write, and a failure to close it also counts as an
    // error.
    const int closed = CloseChunk(file, &list);
    return ok && closed ? 1 : 0;
}

int ReadVideoEffectsFromBytes(CVideoEffects& effects, const uint8_t* payload, uint32_t size) {
    std::vector<MemChunk> chunks;
    // The payload begins with the 4 bytes of the list type; the chunks follow them.
    if (!payload || size < 4 || !SplitChunks(payload + 4, size - 4, chunks))
        return 0;
    // Stored curves replace those already in the set. A return of 0 from here on can leave the set
    // half filled, which is why ReadVideoFxDescriptions deletes it then.
    FreeAllCurvesInList(&effects.m_Curves);
    RubberCurve* current = nullptr;
    for (const MemChunk& c : chunks) {
        if (c.id == CKID_vdsi) {
            CFileRecord rec(FILE_VDSI_SIZE);
            // The record first takes the set's current values, and the stored bytes are loaded
            // over them before it is applied.
            BuildVdsiRecord(effects, rec);
            rec.Load(c.data, c.size);
            ApplyVdsiRecord(effects, rec);
        } else if (c.id == CKID_orul) {
            CFileRecord head(FILE_CURVE_HEADER_SIZE);
            PresetRubberCurveRecord(head);
            head.Load(c.data, c.size);
            // Reset before the id is checked; otherwise the points after a skipped curve would be
            // added to the curve before it.
            current = nullptr;
            const int32_t id = head.Get(rch::EffectId);
            if (id < 0 || id >= PLE_FX_COUNT)
                continue; // a curve of no effect: its points are skipped
            RubberCurve* curve = CreateRubberCurveFromRecord(head);
            if (!curve)
                return 0;
            AddCurveToList(&effects.m_Curves, curve);
            // Point chunks carry on from the latest header, so the order of the chunks in the file
            // decides which curve they join.
            current = curve;
        } else if (c.id == CKID_orup) {
            CFileRecord pt(FILE_CURVE_POINT_SIZE);
            PresetRubberPointRecord(pt);
            pt.Load(c.data, c.size);
            AddRubberPointToCurve(current, pt); // a point of another curve is left out
        }
    }
    return 1;
}

int ReadVideoFxDescriptions(PlayListEntry* object, const uint8_t* payload, uint32_t size, int slot) {
    std::vector<MemChunk> chunks;
    if (!object || !payload || size < 4 || !SplitChunks(payload + 4, size - 4, chunks))
        return 0;
    int sets = 0;
    for (const MemChunk& c : chunks) {
        if (c.id == CKID_cfxs || c.id == CKID_ifxs) {
            if (c.size == 0)
                continue;
            CFileRecord use(FILE_FX_USE_SIZE);
            use.Load(c.data, c.size);
            char path[FILE_FX_USE_PATH_SIZE] = {};
            std::memcpy(path, use.Data() + 4, FILE_FX_USE_PATH_SIZE - 1); // terminated whatever was stored
            // The id of the chunk picks the slot for the path, while the effect lists below go to
            // the slot given by the caller.
            const int made = c.id == CKID_cfxs ? PRESET_SLOT_CLIP : PRESET_SLOT_IMAGE;
            TPresetBlock* b = MakeBlock(object);
            if (!b)
                return 0;
            FreePreset(b->slots[made]);
            b->slots[made] = std::make_unique<AppliedEffectPreset>();
            b->slots[made]->presetPath = path;
        } else if (c.id == FOURCC_LIST && c.type == CKID_vdfx) {
            TPresetBlock* b = ValidSlot(slot) ? BlockOf(object) : nullptr;
            // Lists that come before the slot's record have no place to go and are skipped, as are
            // those after the second.
            if (!b || !b->slots[slot] || sets >= 2)
                continue;
            auto* set = new CVideoEffects;
            if (!ReadVideoEffectsFromBytes(*set, c.data, c.size)) {
                delete set;
                return 0;
            }
            // The first list becomes the applied set and the second the previous one. The
            // reference lets the old set be deleted and replaced in place.
            CVideoEffects*& place =
                sets++ == 0 ? b->slots[slot]->appliedEffects : b->slots[slot]->previousEffects;
            delete place;
            place = set;
        }
    }
    // After a complete read each filled slot has both sets, even if the file held one or none. A
    // read that stops early skips this, so other code still tests for null.
    if (TPresetBlock* b = BlockOf(object))
        for (auto& p : b->slots)
            if (p) {
                if (!p->appliedEffects)
                    p->appliedEffects = new CVideoEffects;
                if (!p->previousEffects)
                    p->previousEffects = new CVideoEffects;
            }
    return 1;
}

// ---- The object's block ---------------------------------------------------------------------

void FreeObjectPresetBlock(PlayListEntry* object) {
    TPresetBlock* b = BlockOf(object);
    if (!b)
        return;
    // The slots go first, since deleting the block would not delete the effect sets in them.
    for (auto& p : b->slots)
        FreePreset(p);
    delete b;
    object->ple_FileBlocks[1] = nullptr;
}

void CopyObjectPresetBlock(PlayListEntry* target, const PlayListEntry* source) {
    // The old pointer is overwritten, not freed: in a target copied byte by byte from the source
    // it is the source's own block. A target with a block of its own must free it before this
    // call.
    target->ple_FileBlocks[1] = nullptr;
    const TPresetBlock* from = BlockOf(source);
    if (!from)
        return;
    auto* to = new (std::nothrow) TPresetBlock;
    // Without memory the target simply ends up with no presets, range or transition.
    if (!to)
        return;
    for (int i = 0; i < PRESET_SLOT_COUNT; ++i)
        if (from->slots[i])
            to->slots[i] = CopyPreset(*from->slots[i]);
    to->savedStart = from->savedStart;
    to->savedEnd = from->savedEnd;
    if (from->transition)
        to->transition = std::make_unique<TransitionFields>(*from->transition);
    target->ple_FileBlocks[1] = to;
}

TransitionFields* GetObjectTransitionFields(PlayListEntry* object, bool create) {
    TPresetBlock* b = create ? MakeBlock(object) : BlockOf(object);
    if (!b)
        return nullptr;
    // With create set, both the block and the fields are made when missing; without it, a missing
    // part gives null. The block keeps ownership, so the pointer is valid until the fields are
    // cleared or the block is freed.
    if (!b->transition && create)
        b->transition = std::make_unique<TransitionFields>();
    return b->transition.get();
}

const TransitionFields* FindObjectTransitionFields(const PlayListEntry* object) {
    const TPresetBlock* b = BlockOf(object);
    return b ? b->transition.get() : nullptr;
}

void ClearObjectTransitionFields(PlayListEntry* object) {
    if (TPresetBlock* b = BlockOf(object)) {
        b->transition.reset();
        // If the transition was all the block held, the block goes as well.
        TidyBlock(object);
    }
}
