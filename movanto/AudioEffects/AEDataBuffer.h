// The circular byte buffer between the producer of an effect's audio and its consumer, with the
// preview (data taken but not yet released) and markers that travel with the data.
#pragma once

#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/MRList.h"

#include <cstdint>

// The consumption rate handed to Invalidate: a factor and a relaxed flag.
struct TAERateState {
    float factor;
    uint8_t end;
};

class CAEDataBuffer {
public:
    explicit CAEDataBuffer(int32_t sizeHint = 0);
    ~CAEDataBuffer();
    CAEDataBuffer(const CAEDataBuffer&) = delete;
    CAEDataBuffer& operator=(const CAEDataBuffer&) = delete;

    void ResetBuffer();
    BYTE* RequestWriteBuffer(int32_t length, int32_t wish);
    // Makes room for bytes at the play start, the data kept, so that the blocks of a playback fit
    // without the area growing while it runs. AE_OK, or AE_ERR_FAILED when there is no memory.
    int32_t Reserve(int32_t bytes);
    int32_t ValidateBuffer(BYTE* pointer, int32_t length);
    int32_t WriteData(const void* source, int32_t length);
    BYTE* GetDataPointer(int32_t length);
    int32_t UnreadData(BYTE* pointer, int32_t length);
    BYTE* GetPreviewPointer(int32_t length);
    int32_t RewindPreview();
    int32_t Invalidate(int32_t length, const TAERateState* rate, int32_t alignment);
    int32_t AddMarkers(BYTE* pointer, const TAEMarker* markers, int32_t count, double factor);
    int32_t CollectMarkers(int32_t from, int32_t to, TAEMarker* destination, int32_t maxCount,
                           uint32_t flags);
    int32_t GetMarkers(BYTE* pointer, TAEMarker* destination, int32_t maxCount);
    void StartCounting();
    void StopCounting();
    int32_t GetCounter() const { return base ? counter : -1; }
    int32_t GetLastRequestLength() const { return lastRequest ? lastRequestLength : 0; }

    int32_t Readable() const { return FrontData() + UpperData(); }
    int32_t Preview() const { return PreviewLow() + PreviewHigh(); }
    int32_t Capacity() const { return capacity; }
    bool Underrun() const { return (status & 0x8) != 0; }
    void ClearUnderrun() { status &= ~0x8u; }
    int32_t MarkerCount() { return markers ? markers->Count() : 0; }

    // Makes the kept bytes contiguous from the start, preview first; 0 or -2 (the area unchanged).
    int32_t Reorganize(int32_t minimum);

private:
    bool Wrapped() const { return writePos != limit; }
    int32_t UpperData() const;
    int32_t FrontData() const;
    int32_t PreviewLow() const;
    int32_t PreviewHigh() const;
    int32_t SpaceAfterLimit() const { return static_cast<int32_t>(capacity - (limit - base)); }
    void ClearRequest() {
        lastRequest = nullptr;
        lastRequestLength = 0;
    }
    void FreeMarkers();

    BYTE* base = nullptr;
    int32_t capacity = 0;
    int32_t frontFree = 0;
    BYTE* writePos = nullptr;
    BYTE* readPos = nullptr;
    BYTE* limit = nullptr;
    BYTE* lastRequest = nullptr;
    int32_t lastRequestLength = 0;
    int64_t validatedTotal = 0;
    int64_t requestedTotal = 0;
    CMRList<TAEMarker>* markers = nullptr;
    int32_t oldestPosition = 0;
    int32_t keptPosition = 0;
    uint32_t mode = 0;
    int32_t counter = -1;
    uint32_t status = 0;
    double remainder = 0.0;
};
