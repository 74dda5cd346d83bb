// The interface part every effect carries: users attach to a running effect through it, and
// graphic contexts carry data blocks that the calculation fills and the display draws.
#pragma once

#include "AudioEffects/MRList.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

struct TInterfaceQueueListEntry {
    int32_t state; // 1 pending, 2 ready
    int32_t reserved;
    uint32_t flags;
    int32_t size;
    void* data;
    struct Owned {
        virtual ~Owned() = default;
    } * first, *second;
};

struct TAFXGrapicContextData {
    int32_t key;
    uint32_t flags;
    int32_t queueIndex;
};

class CAFXInterface {
public:
    CAFXInterface() : queue(true) {}
    virtual ~CAFXInterface();
    virtual int32_t GetInterfaceKind() { return 0; }
    virtual int32_t InitInterface(int32_t) { return -1; }

    // The effect this part belongs to, null for a free-standing part.
    virtual bool BelongsToEffect() const { return false; }

    int32_t ReleaseInterface();
    int32_t GetUseCount() const { return useCount.load(); }
    // Registers one more user of the given kind (-1: every kind).
    void AddInterfaceUser(int32_t kind);

    int32_t AddQueueEntry(int32_t size, uint32_t flags);
    int32_t RemoveQueueEntry(int32_t position);
    int32_t MarkQueueEntryReady(int32_t position);
    int32_t MarkQueueEntryPending(int32_t position);
    bool IsQueueEntryReady(int32_t position);
    void* GetQueueEntryBuffer(int32_t position, int32_t ignored, int32_t* sizeOut);
    void* GetQueueEntryData(int32_t position, int32_t ignored, int32_t* sizeOut);

    std::atomic<uint32_t> kindMask{0};
    std::atomic<int32_t> useCount{0};
    CMRList<TInterfaceQueueListEntry> queue;

private:
    TInterfaceQueueListEntry* EntryAt(int32_t position);
};

class CAFXGraphicContextInterface : public CAFXInterface {
public:
    CAFXGraphicContextInterface() : contexts(true) {}
    ~CAFXGraphicContextInterface() override;
    int32_t GetInterfaceKind() override { return 4; }
    virtual int32_t OnDrawGraphicContext(int32_t key, void* target, const RECT* rectangle, void* data,
                                         int32_t size);

    int32_t RegisterGraphicContext(int32_t key, uint32_t flags, int32_t size);
    int32_t UnregisterGraphicContext(int32_t key);
    void* GetGraphicContextBuffer(int32_t key, int32_t ignored, int32_t* sizeOut);
    bool IsGraphicContextReady(int32_t key);
    int32_t SignalAllGraphicContexts();
    int32_t SetGraphicContextsPending(int32_t ignored);
    TAFXGrapicContextData* FindContext(int32_t key);

    CMRList<TAFXGrapicContextData> contexts;
};

// The registry of the interface parts that currently have users.
CMRList<CAFXInterface>& InterfaceRegistry();
bool IsRegisteredInterface(CAFXInterface* part);
