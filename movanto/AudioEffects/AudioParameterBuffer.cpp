#include "AudioEffects/AudioParameterBuffer.h"

#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <algorithm>
#include <cstring>

namespace {

char* CopyName(const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    char* copy = new char[n + 1];
    if (n)
        std::memcpy(copy, name, n);
    copy[n] = 0;
    return copy;
}
} // namespace

CAudioParameter::CAudioParameter(int32_t ownerType_, int32_t id_, const char* name_, uint32_t flags_)
    : name(CopyName(name_)), id(id_), ownerType(ownerType_), flags(flags_) {}

CAudioParameter::~CAudioParameter() {
    delete[] name;
}

CAudioParameterBuffer::CAudioParameterBuffer(int32_t ownerType, int32_t id, const char* name,
                                             int32_t elements, int32_t size, const void* init,
                                             int32_t initElements, uint32_t flags)
    : CAudioParameter(ownerType, id, name, flags) {
    if (elements > 0 && size > 0 && elements <= 0x7FFFFFFF / size) {
        data = EffectAlloc(elements * size);
        if (data) {
            dataBytes = elements * size;
            elementSize = size;
            if (init && initElements > 0 && initElements <= 0x7FFFFFFF / size) {
                initData = EffectAlloc(initElements * size);
                if (initData) {
                    initBytes = initElements * size;
                    std::memcpy(initData, init, initBytes);
                }
            }
            ResetToInitData();
        }
    }
}

CAudioParameterBuffer::~CAudioParameterBuffer() {
    EffectFree(data, dataBytes);
    EffectFree(initData, initBytes);
    EffectFree(secondData, secondBytes);
}

int32_t CAudioParameterBuffer::GetBufferElements(bool second) const {
    return elementSize ? GetBufferSizeBytes(second) / elementSize : 0;
}

void* CAudioParameterBuffer::GetBufferPointer(int32_t elements, bool second) {
    if (second)
        return secondData;
    if (elements > 0) {
        if (elementSize <= 0 || elements > 0x7FFFFFFF / elementSize)
            return nullptr;
        int32_t want = elements * elementSize;
        if (dataBytes < want)
            ChangeBufferSizeBytes(want - dataBytes);
        if (dataBytes < want)
            return nullptr;
    }
    return data;
}

int32_t CAudioParameterBuffer::ChangeBufferSizeBytes(int32_t delta) {
    if (delta == 0)
        return dataBytes;
    int64_t wanted = static_cast<int64_t>(dataBytes) + delta;
    void* fresh = wanted > 0 && wanted <= 0x7FFFFFFF ? EffectAlloc(static_cast<int32_t>(wanted)) : nullptr;
    if (fresh && data)
        std::memcpy(fresh, data, std::min<int64_t>(dataBytes, wanted));
    EffectFree(data, dataBytes);
    data = fresh;
    dataBytes = fresh ? static_cast<int32_t>(wanted) : 0;
    if (!data) {
        elementSize = 0;
        dataBytes = 0;
        TraceLog("CAudioParameterBuffer::ChangeBufferSizeBytes fatal error: memory allocation failed\n");
    }
    return dataBytes;
}

void CAudioParameterBuffer::FreeSecondBuffer() {
    if (HasSecondBuffer()) {
        EffectFree(secondData, secondBytes);
        secondData = nullptr;
        secondBytes = 0;
    }
}

int32_t CAudioParameterBuffer::SetBufferData(const void* source, int32_t length, int32_t offset, int32_t size,
                                             bool resize, int32_t, int32_t, bool toSecond) {
    if (toSecond && !secondData && length > 0) {
        secondData = EffectAlloc(length);
        secondBytes = secondData ? length : 0;
    }
    if (!source || length <= 0)
        return 0;
    if (offset < 0) {
        TraceLog("CAudioParameterBuffer::SetBufferData invalid parameter (lOffset<0)\n");
        offset = 0;
    }
    void*& target = toSecond ? secondData : data;
    int32_t& targetBytes = toSecond ? secondBytes : dataBytes;
    if ((resize || targetBytes < length) && targetBytes != length) {
        if (toSecond) {
            EffectFree(secondData, secondBytes);
            secondData = EffectAlloc(length);
            secondBytes = secondData ? length : 0;
        } else {
            int32_t oldElement = elementSize;
            ChangeBufferSizeBytes(length - dataBytes);
            if (data && oldElement == 0)
                elementSize = size > 0 ? size : 1;
        }
    }
    int64_t byteOffset = static_cast<int64_t>(offset) * size;
    if (byteOffset < 0 || byteOffset > 0x7FFFFFFF) {
        TraceLog("CAudioParameterBuffer::SetBufferData overflow error: the offset in bytes extends range of "
                 "long\n");
        return 0;
    }
    if (byteOffset > targetBytes) {
        TraceLog("CAudioParameterBuffer::SetBufferData: the offset is bigger than the buffer\n");
        byteOffset = targetBytes;
    }
    if (!target)
        return 0;
    int32_t n = std::min<int32_t>(length, targetBytes - static_cast<int32_t>(byteOffset));
    if (n <= 0)
        return 0;
    std::memcpy(static_cast<char*>(target) + byteOffset, source, n);
    return n;
}

int32_t CAudioParameterBuffer::SetBufferInitData(const void* source, int32_t length) {
    if (initData && initBytes != length) {
        EffectFree(initData, initBytes);
        initData = nullptr;
        initBytes = 0;
    }
    if (!initData && length > 0) {
        initData = EffectAlloc(length);
        if (!initData) {
            TraceLog("CAudioParameterBuffer::SetBufferInitData memory allocation failed\n");
            return 0;
        }
        initBytes = length;
    }
    if (!initData)
        return 0;
    std::memset(initData, 0, initBytes);
    if (source && length > 0) {
        int32_t n = std::min(initBytes, length);
        std::memcpy(initData, source, n);
        return n;
    }
    return 0;
}

int32_t CAudioParameterBuffer::GetBufferData(void* destination, int32_t length, int32_t offset,
                                             int32_t size) const {
    if (!data)
        return 0;
    if (!destination || length <= 0) {
        TraceLog("CAudioParameterBuffer::GetBufferData invalid parameter\n");
        return 0;
    }
    int64_t byteOffset = static_cast<int64_t>(offset) * size;
    if (byteOffset < 0 || byteOffset > 0x7FFFFFFF) {
        TraceLog("CAudioParameterBuffer::GetBufferData overflow error: the offset ion bytes extends range of "
                 "long\n");
        return 0;
    }
    if (byteOffset > dataBytes) {
        TraceLog("CAudioParameterBuffer::GetBufferData: the offset bigger than the buffer\n");
        byteOffset = dataBytes;
    }
    int32_t n = std::min<int32_t>(length, dataBytes - static_cast<int32_t>(byteOffset));
    if (n <= 0)
        return 0;
    std::memcpy(destination, static_cast<const char*>(data) + byteOffset, n);
    return n;
}

int32_t CAudioParameterBuffer::ResetToInitData() {
    if (!data)
        return 0;
    int32_t n = initData ? std::min(dataBytes, initBytes) : 0;
    if (n)
        std::memcpy(data, initData, n);
    std::memset(static_cast<char*>(data) + n, 0, dataBytes - n);
    return n == dataBytes ? n : 0;
}
