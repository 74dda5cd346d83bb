// Data parameters of an effect: resizable byte buffers of fixed-size elements, with an optional
// initial copy to reset to and an optional second block.
#pragma once

#include <atomic>
#include <cstdint>

// The header every parameter record starts with.
class CAudioParameter {
public:
    CAudioParameter(int32_t ownerType, int32_t id, const char* name, uint32_t flags);
    virtual ~CAudioParameter();
    CAudioParameter(const CAudioParameter&) = delete;
    CAudioParameter& operator=(const CAudioParameter&) = delete;
    virtual int32_t GetKind() const = 0;

    char* name; // owned, never null
    int32_t id;
    int32_t ownerType;
    std::atomic<int32_t> useCount{0};
    uint32_t flags;
    int32_t tableSlot = -1;
};

class CAudioParameterBuffer : public CAudioParameter {
public:
    CAudioParameterBuffer(int32_t ownerType, int32_t id, const char* name, int32_t elements,
                          int32_t elementSize, const void* initData, int32_t initElements, uint32_t flags);
    ~CAudioParameterBuffer() override;

    void* GetBufferPointer(int32_t elements, bool second);
    int32_t GetBufferSizeBytes(bool second) const { return second ? secondBytes : dataBytes; }
    int32_t GetBufferElements(bool second) const;
    int32_t ChangeBufferSizeBytes(int32_t delta);
    bool HasSecondBuffer() const { return secondData && secondBytes > 0; }
    void FreeSecondBuffer();
    int32_t SetBufferData(const void* source, int32_t length, int32_t offset, int32_t elementSize,
                          bool resize, int32_t = 0, int32_t = 0, bool toSecond = false);
    int32_t SetBufferInitData(const void* source, int32_t length);
    int32_t GetBufferData(void* destination, int32_t length, int32_t offset, int32_t elementSize) const;
    int32_t ResetToInitData();

    void* data = nullptr;
    int32_t dataBytes = 0;
    int32_t elementSize = 0;
    void* initData = nullptr;
    int32_t initBytes = 0;
    void* secondData = nullptr;
    int32_t secondBytes = 0;
};

class CAudioParameterFloatBuffer : public CAudioParameterBuffer {
public:
    CAudioParameterFloatBuffer(int32_t ownerType, int32_t id, const char* name, int32_t elements,
                               const float* initData, int32_t initElements, uint32_t flags)
        : CAudioParameterBuffer(ownerType, id, name, elements, 4, initData, initElements, flags) {}
    int32_t GetKind() const override { return 2; }
};

class CAudioParameterByteBuffer : public CAudioParameterBuffer {
public:
    CAudioParameterByteBuffer(int32_t ownerType, int32_t id, const char* name, int32_t elements,
                              const void* initData, int32_t initElements, uint32_t flags)
        : CAudioParameterBuffer(ownerType, id, name, elements, 1, initData, initElements, flags) {}
    int32_t GetKind() const override { return 8; }
};
