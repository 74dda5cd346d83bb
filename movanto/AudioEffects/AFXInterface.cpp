/*
 * Keeps one registry of the interface parts that have users, and gives a part a queue of data
 * blocks that are pending or ready. AddInterfaceUser lists a part and widens its kind mask, and
 * ReleaseInterface takes it off the list with the last user. A graphic context ties a caller's key
 * to a position in that queue: registering adds the block, GetGraphicContextBuffer allocates and
 * hands it out, and the signal and pending calls switch its state. The lists carry one cursor
 * each, so the walks save it with PushPosition and restore it with PopPosition, which lets them
 * nest.
 */
#include "AudioEffects/AFXInterface.h"

#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <new>

CMRList<CAFXInterface>& InterfaceRegistry() {
    // Built on the first call, so it exists whenever a part asks for it, whatever the order of
    // static initialisation.
    static CMRList<CAFXInterface> registry(true);
    return registry;
}

bool IsRegisteredInterface(CAFXInterface* part) {
    auto& reg = InterfaceRegistry();
    // AddInterfaceUser calls this inside its own saved position, so the cursor has to come back
    // unchanged.
    reg.PushPosition();
    bool found = false;
    for (CAFXInterface* p = reg.GetFirst(); p && !found; p = reg.GetNext())
        found = p == part;
    reg.PopPosition();
    return found;
}

CAFXInterface::~CAFXInterface() {
    // A part dies with its effect; it must not stay listed.
    auto& reg = InterfaceRegistry();
    reg.PushPosition();
    for (CAFXInterface* p = reg.GetFirst(); p;) {
        if (p == this) {
            reg.RemoveCurrent();
            // The cursor's place after a removal is not relied on: the walk starts again from the
            // front and ends when a full pass meets no match.
            p = reg.GetFirst();
        } else {
            p = reg.GetNext();
        }
    }
    reg.PopPosition();
    // The queue owns its entries, and an entry owns its data block and the two attached objects,
    // so they go together.
    while (TInterfaceQueueListEntry* e = queue.RemoveHead()) {
        delete e->first;
        delete e->second;
        EffectFree(e->data, e->size);
        delete e;
    }
}

// The part is listed once however many users it has; further users just raise the count.
// InitInterface runs before the count goes up, so an override still sees the number of earlier
// users.
void CAFXInterface::AddInterfaceUser(int32_t kind) {
    auto& reg = InterfaceRegistry();
    reg.PushPosition();
    if (!IsRegisteredInterface(this))
        reg.AddTail(this);
    reg.PopPosition();
    InitInterface(kind);
    useCount.fetch_add(1);
    // The kinds of the users are merged bit by bit: kinds 1 and 4 give mask 5, while a negative
    // kind sets all 32 bits and so matches whatever kind the part reports.
    kindMask.fetch_or(kind < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(kind));
}

int32_t CAFXInterface::ReleaseInterface() {
    auto& reg = InterfaceRegistry();
    reg.PushPosition();
    bool found = false;
    for (CAFXInterface* p = reg.GetFirst(); p; p = reg.GetNext()) {
        if (p == this) {
            found = true;
            // fetch_sub returns the old count, hence the extra -1. With two users it yields 1 and
            // the part stays listed; with one it yields 0 and the part leaves the registry.
            if (useCount.fetch_sub(1) - 1 <= 0) {
                useCount.store(0);
                reg.RemoveCurrent();
            }
            break;
        }
    }
    reg.PopPosition();
    // Releasing a part that is not listed leaves the count alone and answers -2; it is logged just
    // for parts that belong to an effect.
    if (!found) {
        if (BelongsToEffect())
            TraceLog("CAFXInterface::ReleaseInterface error: unknown interface instance\n");
        return -2;
    }
    return 0;
}

// Finds an entry by its zero-based place by walking from the head. The entry stays in the queue,
// and null means the position is out of range.
TInterfaceQueueListEntry* CAFXInterface::EntryAt(int32_t position) {
    if (position < 0 || position >= queue.Count())
        return nullptr;
    queue.PushPosition();
    TInterfaceQueueListEntry* e = queue.GetFirst();
    for (int32_t i = 0; i < position && e; ++i)
        e = queue.GetNext();
    queue.PopPosition();
    return e;
}

// The new entry starts pending and without memory: GetQueueEntryBuffer allocates the block on
// first request. The answer is the entry's place at the tail, which shifts down when an earlier
// entry is removed.
int32_t CAFXInterface::AddQueueEntry(int32_t size, uint32_t flags) {
    auto* e = new (std::nothrow) TInterfaceQueueListEntry{};
    if (!e)
        return -2;
    e->state = 1;
    e->size = size;
    e->flags = flags;
    queue.PushPosition();
    queue.AddTail(e);
    int32_t position = queue.Count() - 1;
    queue.PopPosition();
    return position;
}

int32_t CAFXInterface::RemoveQueueEntry(int32_t position) {
    if (position < 0 || position >= queue.Count())
        return -2;
    // Walks here instead of using EntryAt, because RemoveCurrent needs the cursor on the entry and
    // EntryAt puts it back.
    queue.PushPosition();
    TInterfaceQueueListEntry* e = queue.GetFirst();
    for (int32_t i = 0; i < position && e; ++i)
        e = queue.GetNext();
    if (e)
        queue.RemoveCurrent();
    queue.PopPosition();
    if (!e)
        return -2;
    delete e->first;
    delete e->second;
    EffectFree(e->data, e->size);
    delete e;
    return 0;
}

// An entry becomes ready if a user of this part's kind is attached. A graphic part has kind 4:
// mask 5 gives 5 & 4 = 4 and state 2, whereas mask 1 gives 0, so the entry goes back to pending
// and the answer is -2. Without users nothing changes and the answer is 0.
int32_t CAFXInterface::MarkQueueEntryReady(int32_t position) {
    if (useCount.load() <= 0 || position < 0)
        return 0;
    TInterfaceQueueListEntry* e = EntryAt(position);
    if (e && (kindMask.load() & static_cast<uint32_t>(GetInterfaceKind()))) {
        e->state = 2;
        return 0;
    }
    if (e)
        e->state = 1;
    return -2;
}

int32_t CAFXInterface::MarkQueueEntryPending(int32_t position) {
    if (useCount.load() <= 0 || position < 0)
        return 0;
    TInterfaceQueueListEntry* e = EntryAt(position);
    if (!e)
        return -2;
    e->state = 1;
    return 0;
}

bool CAFXInterface::IsQueueEntryReady(int32_t position) {
    TInterfaceQueueListEntry* e = EntryAt(position);
    return e && e->state == 2;
}

void* CAFXInterface::GetQueueEntryBuffer(int32_t position, int32_t, int32_t* sizeOut) {
    if (useCount.load() <= 0)
        return nullptr;
    TInterfaceQueueListEntry* e = EntryAt(position);
    if (!e || e->size <= 0)
        return nullptr;
    // Allocated once and kept, so later calls return the same block. EffectFree is later given
    // e->size, which therefore has to stay the size used here.
    if (!e->data)
        e->data = EffectAlloc(e->size);
    if (sizeOut)
        *sizeOut = e->size;
    return e->data;
}

// Unlike GetQueueEntryBuffer this needs no users and allocates nothing, so the data is null until
// a buffer has been requested.
void* CAFXInterface::GetQueueEntryData(int32_t position, int32_t, int32_t* sizeOut) {
    TInterfaceQueueListEntry* e = EntryAt(position);
    if (!e)
        return nullptr;
    if (sizeOut)
        *sizeOut = e->size;
    return e->data;
}

// ---- graphic contexts ---------------------------------------------------------------------------

CAFXGraphicContextInterface::~CAFXGraphicContextInterface() {
    // Runs before the base destructor, while the queue still exists, so a context can still remove
    // its block. A call takes out the first context, which ends the loop.
    while (TAFXGrapicContextData* c = contexts.GetFirst())
        UnregisterGraphicContext(c->key);
}

int32_t CAFXGraphicContextInterface::OnDrawGraphicContext(int32_t, void* target, const RECT* rectangle, void*,
                                                          int32_t) {
    // The default draws nothing: -3 for a missing target or rectangle, -1 otherwise. A derived
    // class overrides it to draw.
    return (!target || !rectangle) ? -3 : -1;
}

TAFXGrapicContextData* CAFXGraphicContextInterface::FindContext(int32_t key) {
    contexts.PushPosition();
    TAFXGrapicContextData* c = contexts.GetFirst();
    while (c && c->key != key)
        c = contexts.GetNext();
    contexts.PopPosition();
    return c;
}

int32_t CAFXGraphicContextInterface::RegisterGraphicContext(int32_t key, uint32_t flags, int32_t size) {
    // Bit 0x1 wins over bit 0x2 when both are set: 0x3 becomes 0x1, and 0x7 becomes 0x5.
    if ((flags & 0x3) == 0x3)
        flags &= ~0x2u;
    contexts.PushPosition();
    TAFXGrapicContextData* record = contexts.GetFirst();
    while (record && record->key != key)
        record = contexts.GetNext();
    if (record) {
        contexts.RemoveCurrent();
        if (record->queueIndex >= 0)
            RemoveQueueEntry(record->queueIndex);
    } else {
        record = new (std::nothrow) TAFXGrapicContextData{};
    }
    contexts.PopPosition();
    if (!record)
        return -2;
    record->key = key;
    record->flags = flags;
    record->queueIndex = -1;
    // A context without a size has no block and keeps index -1. A failed AddQueueEntry also leaves
    // a negative index, which the other methods treat the same way.
    if (size > 0)
        record->queueIndex = AddQueueEntry(size, flags);
    contexts.AddTail(record);
    return 0;
}

int32_t CAFXGraphicContextInterface::UnregisterGraphicContext(int32_t key) {
    contexts.PushPosition();
    TAFXGrapicContextData* record = contexts.GetFirst();
    while (record && record->key != key)
        record = contexts.GetNext();
    if (record)
        contexts.RemoveCurrent();
    contexts.PopPosition();
    if (record) {
        if (record->queueIndex >= 0) {
            // Contexts store queue positions, so those behind the gap must follow. With indexes 0,
            // 1 and 2, removing 1 turns 2 into 1 and leaves 0; without this a key would reach
            // another context's block.
            int32_t removed = record->queueIndex;
            RemoveQueueEntry(removed);
            // Entries behind the removed one moved down by one.
            contexts.PushPosition();
            for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNext())
                if (c->queueIndex > removed)
                    --c->queueIndex;
            contexts.PopPosition();
        }
        delete record;
    }
    return -2;
}

void* CAFXGraphicContextInterface::GetGraphicContextBuffer(int32_t key, int32_t ignored, int32_t* sizeOut) {
    TAFXGrapicContextData* c = FindContext(key);
    return c ? GetQueueEntryBuffer(c->queueIndex, ignored, sizeOut) : nullptr;
}

bool CAFXGraphicContextInterface::IsGraphicContextReady(int32_t key) {
    TAFXGrapicContextData* c = FindContext(key);
    return c && IsQueueEntryReady(c->queueIndex);
}

int32_t CAFXGraphicContextInterface::SignalAllGraphicContexts() {
    contexts.PushPosition();
    // Walks the context list while MarkQueueEntryReady walks the queue, so the two cursors do not
    // disturb each other. A refused entry does not stop the loop.
    for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNext())
        if (c->queueIndex >= 0)
            MarkQueueEntryReady(c->queueIndex);
    contexts.PopPosition();
    return 0;
}

int32_t CAFXGraphicContextInterface::SetGraphicContextsPending(int32_t) {
    contexts.PushPosition();
    for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNext())
        if (c->queueIndex >= 0)
            MarkQueueEntryPending(c->queueIndex);
    contexts.PopPosition();
    return 0;
}
