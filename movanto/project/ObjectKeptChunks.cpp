// Kept object sub-chunks, held in the object's first project-file block, and the placeholder
// descriptions objects share.
#include "project/ObjectKeptChunks.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/ChainSetFiles.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "project/AppliedEffectPresets.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/PlugInChainChunks.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// For a "LIST" the payload begins with the four-byte list type, followed by its sub-chunks; for
// other ids it is the plain chunk data.
struct TKeptChunk {
    FOURCC id;
    std::vector<uint8_t> payload;
};
using TKeptChunks = std::vector<TKeptChunk>;

// Block 0 holds the kept chunks, block 1 the preset slots (their own unit).
void FreeKept(PlayListEntry* object, int32_t which) {
    if (which == 1) {
        FreeObjectPresetBlock(object);
        return;
    }
    delete static_cast<TKeptChunks*>(object->ple_FileBlocks[which]);
    object->ple_FileBlocks[which] = nullptr;
}

// A deep copy, so that source and target can be freed separately. The target's pointer is
// overwritten, not freed, so the target must not own chunks at this point.
void CopyKept(PlayListEntry* target, const PlayListEntry* source, int32_t which) {
    if (which == 1) {
        CopyObjectPresetBlock(target, source);
        return;
    }
    const auto* kept = static_cast<const TKeptChunks*>(source->ple_FileBlocks[which]);
    target->ple_FileBlocks[which] = kept ? new (std::nothrow) TKeptChunks(*kept) : nullptr;
}

} // namespace

namespace {
TitleChunkHooks g_TitleHooks = {}; // set at start-up

bool IsTitleChunk(FOURCC id) {
    return id == CKID_titl || id == CKID_ttxt;
}

// False when the chunk is no title chunk, when no hook is set or when the hook declines; the
// caller then goes on with the kept chunks.
bool TitleTakes(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size) {
    return IsTitleChunk(id) && g_TitleHooks.take && g_TitleHooks.take(object, id, payload, size);
}

bool TitleGives(const PlayListEntry* object, FOURCC id, std::vector<uint8_t>* payload) {
    return IsTitleChunk(id) && g_TitleHooks.give && g_TitleHooks.give(object, id, payload);
}
} // namespace

void SetTitleChunkHooks(const TitleChunkHooks* hooks) {
    NoteServiceSeam("SetTitleChunkHooks", hooks != nullptr);
    // The table is copied, so the caller's struct need not live on; null takes all hooks out, and
    // title chunks are then kept as plain bytes.
    g_TitleHooks = hooks ? *hooks : TitleChunkHooks{};
    NoteServiceTable("SetTitleChunkHooks", &g_TitleHooks);
}

const TitleChunkHooks& GetTitleChunkHooks() {
    return g_TitleHooks;
}

// Objects that carry kept chunks must be freed and copied with them.
void RegisterObjectFileBlocks() {
    static bool registered = false;
    if (registered)
        return;
    // Starts from the services already set and changes two entries, so that the other entries are
    // handed back as they were.
    ObjectPartServices services = GetObjectPartServices();
    services.freeFileBlock = FreeKept;
    services.copyFileBlock = CopyKept;
    SetObjectPartServices(&services);
    registered = true;
}

namespace {

// The id a kept chunk is selected by: the list type of a "LIST".
FOURCC KeyOf(const TKeptChunk& chunk) {
    // Lists are told apart by their type, as the id "LIST" is the same for all of them. A list
    // with fewer than four bytes has no type and keeps "LIST" as its key.
    if (chunk.id != FOURCC_LIST || chunk.payload.size() < 4)
        return chunk.id;
    FOURCC type;
    std::memcpy(&type, chunk.payload.data(), 4);
    return type;
}

int WriteOne(HMMIO file, const TKeptChunk& chunk, const char* fileName) {
    if (chunk.id != FOURCC_LIST)
        return WriteWholeChunk(file, chunk.id, chunk.payload.data(),
                               static_cast<int32_t>(chunk.payload.size()), fileName);
    if (chunk.payload.size() < 4)
        return 1;
    // OpenListChunk is given the list type, so the data starts behind the first four payload
    // bytes: of 20 bytes, 16 follow. The list is closed even when the data could not be written,
    // and either failure gives 0.
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, KeyOf(chunk)))
        return 0;
    const int ok =
        chunk.payload.size() == 4 || WriteChunkData(file, chunk.payload.data() + 4,
                                                    static_cast<int32_t>(chunk.payload.size() - 4), fileName);
    return CloseChunk(file, &list) && ok ? 1 : 0;
}

// Chunks go out in the order they were kept, not the order of ids. With among true the listed keys
// are written, with false all others. An object without kept chunks counts as success.
int WriteSelected(HMMIO file, const PlayListEntry* object, const char* fileName,
                  std::initializer_list<FOURCC> ids, bool among) {
    const auto* kept = object ? static_cast<const TKeptChunks*>(object->ple_FileBlocks[0]) : nullptr;
    if (!kept)
        return 1;
    for (const TKeptChunk& chunk : *kept) {
        const bool listed = std::find(ids.begin(), ids.end(), KeyOf(chunk)) != ids.end();
        if (listed == among && !WriteOne(file, chunk, fileName))
            return 0;
    }
    return 1;
}

// The preset slots are written where the effect-use lists are asked for.
int WriteFxUseSlots(HMMIO file, const PlayListEntry* object, const char* fileName,
                    std::initializer_list<FOURCC> ids) {
    const auto asked = [&](FOURCC id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (asked(CKID_cfxu) && !WriteObjectFxUseChunks(object, fileName, file, PRESET_SLOT_CLIP))
        return 0;
    if (asked(CKID_ifxu) && !WriteObjectFxUseChunks(object, fileName, file, PRESET_SLOT_IMAGE))
        return 0;
    return 1;
}

} // namespace

// Offers the chunk to the code that can hold it in live form and keeps the raw bytes only when
// none takes it: title hooks first, then the plug-in chain, then chain sets and preset slots.
// Effect-use lists are the exception: their result is returned directly, and one that does not
// read is not kept. A repeated id adds a second chunk; ReplaceKeptObjectChunk removes the earlier
// ones first.
bool KeepObjectChunk(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size) {
    if (!object || (size && !payload))
        return false;
    if (TitleTakes(object, id, payload, size))
        return true;
    // The object's plug-in chain goes to the engine when it reads chains.
    if ((id == CKID_nodx || id == CKID_obdx) &&
        ReadPlugInChainChunk({id, nullptr, nullptr, object}, payload, size))
        return true;
    // Comes before the first block is attached. The preset slots need it too, as FreeKept and
    // CopyKept also serve block 1.
    RegisterObjectFileBlocks();
    // The effect-use lists become the object's preset slots, a chain set its chains (one that
    // does not read is kept as it came).
    if (id == FOURCC_LIST && size >= 4) {
        FOURCC type;
        std::memcpy(&type, payload, 4);
        if (type == CKID_AUFX && LoadObjectChainsFromPayload(object, payload, size))
            return true;
        if (type == CKID_cfxu || type == CKID_ifxu)
            return ReadVideoFxDescriptions(object, static_cast<const uint8_t*>(payload), size,
                                           type == CKID_cfxu ? PRESET_SLOT_CLIP : PRESET_SLOT_IMAGE) != 0;
    }
    auto* kept = static_cast<TKeptChunks*>(object->ple_FileBlocks[0]);
    if (!kept) {
        kept = new (std::nothrow) TKeptChunks;
        if (!kept)
            return false;
        object->ple_FileBlocks[0] = kept;
    }
    const auto* bytes = static_cast<const uint8_t*>(payload);
    try {
        kept->push_back(TKeptChunk{id, std::vector<uint8_t>(bytes, bytes + size)});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t CountKeptObjectChunks(const PlayListEntry* object) {
    const auto* kept = object ? static_cast<const TKeptChunks*>(object->ple_FileBlocks[0]) : nullptr;
    return kept ? static_cast<int32_t>(kept->size()) : 0;
}

namespace {

// The object's chains, when it has any, in place of kept chain-set bytes.
bool ObjectChainPayload(const PlayListEntry* object, std::vector<uint8_t>* payload) {
    // The payload has the layout of a kept "LIST", type first, because WriteOne takes the list
    // type from it.
    return object && GetObjectChains(object) &&
           ChainSetToPayload(GetObjectChains(object), GetObjectChainCount(object), payload);
}

} // namespace

int WriteKeptObjectChunks(HMMIO file, const PlayListEntry* object, const char* fileName,
                          std::initializer_list<FOURCC> ids) {
    // A title's record and text come from the title code, in the order asked.
    if (g_TitleHooks.give && std::any_of(ids.begin(), ids.end(), IsTitleChunk)) {
        // One id at a time, so the output follows ids even where the chunks were kept in another
        // order. An id that the title code does not give falls back to the kept bytes and preset
        // slots.
        for (FOURCC id : ids) {
            std::vector<uint8_t> bytes;
            if (TitleGives(object, id, &bytes)) {
                if (!WriteWholeChunk(file, id, bytes.data(), static_cast<int32_t>(bytes.size()), fileName))
                    return 0;
            } else if (!WriteSelected(file, object, fileName, {id}, true) ||
                       !WriteFxUseSlots(file, object, fileName, {id})) {
                return 0;
            }
        }
        return 1;
    }
    std::vector<uint8_t> chains;
    if (std::find(ids.begin(), ids.end(), CKID_AUFX) != ids.end() && ObjectChainPayload(object, &chains)) {
        std::vector<FOURCC> others;
        for (FOURCC id : ids)
            if (id != CKID_AUFX)
                others.push_back(id);
        if (!WriteOne(file, TKeptChunk{FOURCC_LIST, chains}, fileName))
            return 0;
        int ok = 1;
        // The remaining ids, in their order (at most the plug-in chains and records follow).
        for (FOURCC id : others) {
            if (!ok)
                break;
            // The call repeats this method without CKID_AUFX, so it cannot come back to this
            // branch, and it handles both plug-in ids. For the ids AUFX, nodx, obdx the nodx step
            // covers the last two, and obdx is then passed over so that it is not written twice.
            if (id == CKID_nodx)
                ok = WriteKeptObjectChunks(file, object, fileName, {CKID_nodx, CKID_obdx});
            else if (id != CKID_obdx || std::find(others.begin(), others.end(), CKID_nodx) == others.end())
                ok = WriteSelected(file, object, fileName, {id}, true) &&
                     WriteFxUseSlots(file, object, fileName, {id});
        }
        return ok;
    }
    // The engine's chain is written as "nodx" in place of kept chain bytes.
    std::vector<uint8_t> chain;
    if (std::find(ids.begin(), ids.end(), CKID_nodx) == ids.end() ||
        !WritePlugInChainChunk({CKID_nodx, nullptr, nullptr, const_cast<PlayListEntry*>(object)}, &chain))
        return WriteSelected(file, object, fileName, ids, true) &&
                       WriteFxUseSlots(file, object, fileName, ids)
                   ? 1
                   : 0;
    // The engine's chain stands for both "nodx" and "obdx", so both leave the selection. It is
    // written last, behind the other kept chunks and the preset slots.
    std::vector<FOURCC> rest;
    for (FOURCC id : ids)
        if (id != CKID_nodx && id != CKID_obdx)
            rest.push_back(id);
    const auto* kept = static_cast<const TKeptChunks*>(object->ple_FileBlocks[0]);
    if (kept)
        for (const TKeptChunk& chunk : *kept)
            if (std::find(rest.begin(), rest.end(), KeyOf(chunk)) != rest.end() &&
                !WriteOne(file, chunk, fileName))
                return 0;
    if (!WriteFxUseSlots(file, object, fileName, ids))
        return 0;
    return WriteWholeChunk(file, CKID_nodx, chain.data(), static_cast<int32_t>(chain.size()), fileName);
}

// Writes the raw chunks whose key is not in ids. Passing the ids given to WriteKeptObjectChunks
// keeps a chunk from being written by both.
int WriteOtherKeptObjectChunks(HMMIO file, const PlayListEntry* object, const char* fileName,
                               std::initializer_list<FOURCC> ids) {
    return WriteSelected(file, object, fileName, ids, false);
}

// Live sources come before stored ones: title code, then chains, then kept bytes, where the first
// match wins. payload may be null for a mere test. For a list, id is the list type and the result
// begins with it. Effect-use lists are not found, since KeepObjectChunk turns them into preset
// slots.
bool FindKeptObjectChunk(const PlayListEntry* object, FOURCC id, std::vector<uint8_t>* payload) {
    std::vector<uint8_t> title;
    if (TitleGives(object, id, &title)) {
        if (payload)
            *payload = std::move(title);
        return true;
    }
    if (id == CKID_AUFX) {
        std::vector<uint8_t> chains;
        if (ObjectChainPayload(object, &chains)) {
            if (payload)
                *payload = std::move(chains);
            return true;
        }
    }
    const auto* kept = object ? static_cast<const TKeptChunks*>(object->ple_FileBlocks[0]) : nullptr;
    if (!kept)
        return false;
    for (const TKeptChunk& chunk : *kept)
        if (KeyOf(chunk) == id) {
            if (payload)
                *payload = chunk.payload;
            return true;
        }
    return false;
}

bool ReplaceKeptObjectChunk(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size) {
    if (object && TitleTakes(object, id, payload, size))
        return true;
    auto* kept = object ? static_cast<TKeptChunks*>(object->ple_FileBlocks[0]) : nullptr;
    if (kept) {
        TKeptChunk probe{id, {}};
        if (id == FOURCC_LIST && size >= 4)
            probe.payload.assign(static_cast<const uint8_t*>(payload),
                                 static_cast<const uint8_t*>(payload) + 4);
        const FOURCC key = KeyOf(probe);
        // Both id and key must match, so a plain chunk whose id equals a list type is not removed
        // with that list. All duplicates go, and a new chunk kept as bytes is appended, so it
        // moves to the end of the written order.
        std::erase_if(*kept, [&](const TKeptChunk& c) { return c.id == id && KeyOf(c) == key; });
    }
    return KeepObjectChunk(object, id, payload, size);
}
