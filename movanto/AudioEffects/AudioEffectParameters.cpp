// Scalar parameters, data parameters and the shared block of CAudioEffect.
#include "AudioEffects/AudioEffect.h"

#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {
constexpr int32_t kSharedBlockId = 48;

char* CopyName(const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    auto* copy = static_cast<char*>(EffectAlloc(static_cast<int32_t>(n + 1)));
    if (copy && n)
        std::memcpy(copy, name, n);
    return copy;
}
} // namespace

int32_t CAudioEffect::AddParameter(int32_t id, const char* name, float minimum, float maximum, float def,
                                   uint32_t flags) {
    if (id >= 16385 && id <= 16648) {
        TraceLog(
            "\"%s\" ::AddParameter: the id you have choosen if in the range of common parameter id's, please "
            "choose another one\n",
            GetName());
        return AE_ERR_RESERVED_ID;
    }
    return InternalAddParameter(id, name, minimum, maximum, def, flags);
}

int32_t CAudioEffect::InternalAddParameter(int32_t id, const char* name, float minimum, float maximum,
                                           float def, uint32_t flags) {
    if (maximum < minimum) {
        TraceLog("CAudioEffect::InternalAddParameter (\"%s\" 0x%p) error: invalid range min=%f, max=%f\n",
                 GetName(), static_cast<void*>(this), static_cast<double>(minimum),
                 static_cast<double>(maximum));
        return AE_ERR_RANGE;
    }
    if (def < minimum || def > maximum) {
        TraceLog("CAudioEffect::InternalAddParameter (\"%s\" 0x%p) error: default value not in range\n",
                 GetName(), static_cast<void*>(this));
        return AE_ERR_RANGE;
    }
    if ((id == 50 || id == 51)) {
        for (int32_t i = 0; i < parameterCount; ++i)
            if (parameters[i]->id == id)
                return AE_ERR_RESERVED_ID;
    }
    if (parameterCount == INT16_MAX)
        return AE_ERR_FAILED;
    auto* record = static_cast<TAudioParameter*>(EffectAlloc(sizeof(TAudioParameter)));
    char* copy = record ? CopyName(name) : nullptr;
    auto** grown =
        copy ? static_cast<TAudioParameter**>(EffectAlloc((parameterCount + 1) * sizeof(void*))) : nullptr;
    if (!grown) {
        if (copy)
            EffectFree(copy, static_cast<int32_t>(std::strlen(copy) + 1));
        EffectFree(record, sizeof(TAudioParameter));
        return AE_ERR_FAILED;
    }
    record->name = copy;
    record->id = id;
    record->ownerType = GetTypeId();
    record->flags = flags;
    record->tableSlot = -1;
    record->minimum = minimum;
    record->maximum = maximum;
    record->def = def;
    record->value = def;
    record->attachment = -1;
    record->reserved = -1;
    if (parameterCount)
        std::memcpy(grown, parameters, parameterCount * sizeof(void*));
    grown[parameterCount] = record;
    EffectFree(parameters, parameterCount * static_cast<int32_t>(sizeof(void*)));
    parameters = grown;
    ++parameterCount;
    return 0;
}

int32_t CAudioEffect::RemoveParameter(int32_t id) {
    if (id >= 16385 && id <= 16648) {
        TraceLog("\"%s\" ::RemoveParameter: the id you have choosen is in the range of common parameter "
                 "id's, please "
                 "choose another one\n",
                 GetName());
        return AE_ERR_RESERVED_ID;
    }
    int32_t index = -1;
    for (int32_t i = 0; i < parameterCount && index < 0; ++i)
        if (parameters[i]->id == id)
            index = i;
    if (index < 0)
        return AE_ERR_FAILED;
    if (!(parameters[index]->flags & 0x20)) {
        TraceLog("AEC: ERROR - Tried to remove an unremovable parameter!\n");
        return AE_ERR_FAILED;
    }
    TAudioParameter** shrunk = nullptr;
    if (parameterCount > 1) {
        shrunk = static_cast<TAudioParameter**>(EffectAlloc((parameterCount - 1) * sizeof(void*)));
        if (!shrunk)
            return AE_ERR_FAILED;
        for (int32_t i = 0, j = 0; i < parameterCount; ++i)
            if (i != index)
                shrunk[j++] = parameters[i];
    }
    TAudioParameter* gone = parameters[index];
    EffectFree(parameters, parameterCount * static_cast<int32_t>(sizeof(void*)));
    parameters = shrunk;
    --parameterCount;
    EffectFree(gone->name, static_cast<int32_t>(std::strlen(gone->name) + 1));
    EffectFree(gone, sizeof(TAudioParameter));
    return 0;
}

namespace {
int32_t IndexOf(TAudioParameter** parameters, int32_t count, int32_t id) {
    for (int32_t i = 0; i < count; ++i)
        if (parameters[i]->id == id)
            return i;
    return -1;
}
} // namespace

int32_t CAudioEffect::GetParameterIdByIndex(int32_t index) {
    if (parameterCount == 0)
        return 0;
    return (index >= 0 && index < parameterCount) ? parameters[index]->id : -1;
}

const char* CAudioEffect::GetParameterNameByIndex(int32_t index) {
    if (parameterCount == 0)
        return nullptr;
    return (index >= 0 && index < parameterCount) ? parameters[index]->name : "";
}

const char* CAudioEffect::GetParameterNameById(int32_t id) {
    if (parameterCount == 0)
        return nullptr;
    return GetParameterNameByIndex(std::max(IndexOf(parameters, parameterCount, id), -1));
}

int32_t CAudioEffect::GetParameterRangeByIndex(int32_t index, float* minimum, float* maximum, float* def) {
    if (index < 0 || index >= parameterCount)
        return 0;
    if (minimum)
        *minimum = parameters[index]->minimum;
    if (maximum)
        *maximum = parameters[index]->maximum;
    if (def)
        *def = parameters[index]->def;
    return 1;
}

int32_t CAudioEffect::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) {
    return GetParameterRangeByIndex(IndexOf(parameters, parameterCount, id), minimum, maximum, def);
}

int32_t CAudioEffect::SetParameterRangeByIndex(int32_t index, float minimum, float maximum, float def) {
    if (index < 0 || index >= parameterCount || !(minimum < maximum) || def < minimum || def > maximum)
        return 0;
    parameters[index]->minimum = minimum;
    parameters[index]->maximum = maximum;
    parameters[index]->def = def;
    return 1;
}

int32_t CAudioEffect::SetParameterRangeById(int32_t id, float minimum, float maximum, float def) {
    return SetParameterRangeByIndex(IndexOf(parameters, parameterCount, id), minimum, maximum, def);
}

float CAudioEffect::GetParameterValueByIndex(int32_t index) {
    return (index >= 0 && index < parameterCount) ? parameters[index]->value : 0.0f;
}

float CAudioEffect::GetParameterValueById(int32_t id) {
    return GetParameterValueByIndex(IndexOf(parameters, parameterCount, id));
}

bool CAudioEffect::TestParameterFlagsByIndex(int32_t index, uint32_t mask) {
    return index >= 0 && index < parameterCount && (parameters[index]->flags & mask) == mask;
}

bool CAudioEffect::TestParameterFlagsById(int32_t id, uint32_t mask) {
    return TestParameterFlagsByIndex(IndexOf(parameters, parameterCount, id), mask);
}

void CAudioEffect::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) {
    if (parameterCount == 0)
        return;
    if (index >= 0 && index < parameterCount && parameters[index]->value != value) {
        TAudioParameter* p = parameters[index];
        float v = value;
        if (clamp)
            v = std::min(std::max(v, p->minimum), p->maximum);
        p->value = v;
        if (notify && (IsSwitchedOn() || (p->flags & 0x4)))
            UpdateParameter(p->id);
    }
    ClearStateFlags(EFFECT_DEFAULT);
    SetStateFlags(EFFECT_MODIFIED);
}

void CAudioEffect::SetParameterValueById(int32_t id, float value, bool notify, bool clamp) {
    int32_t index = IndexOf(parameters, parameterCount, id);
    if (index >= 0)
        SetParameterValueByIndex(index, value, notify, clamp);
}

int32_t CAudioEffect::GetParameterAttachment(int32_t id) {
    int32_t index = IndexOf(parameters, parameterCount, id);
    return index >= 0 ? parameters[index]->attachment : 0;
}

void CAudioEffect::SetParameterAttachment(int32_t id, int32_t value) {
    int32_t index = IndexOf(parameters, parameterCount, id);
    if (index >= 0)
        parameters[index]->attachment = value;
}

void CAudioEffect::ResetParameters() {
    for (int32_t i = 0; i < parameterCount; ++i)
        parameters[i]->value = parameters[i]->def;
}

void CAudioEffect::Reset() {
    ResetParameters();
    ResetDataParameters();
    UserReset();
    if (IsActive())
        UpdateParameter(-1);
    SetStateFlags(EFFECT_WAS_RESETED);
    ClearStateFlags(EFFECT_MODIFIED);
}

// ---- data parameters ----------------------------------------------------------------------------

int32_t CAudioEffect::AddDataParameter(int32_t id, CAudioParameterBuffer* buffer) {
    if (CAudioParameterBuffer* existing = GetDataParameterById(id)) {
        existing->useCount.fetch_sub(1);
        return 9;
    }
    if (!buffer)
        return AE_ERR_FAILED;
    if (!dataParameters) {
        dataParameters = new (std::nothrow) CMRList<CAudioParameterBuffer>(true);
        if (!dataParameters)
            return AE_ERR_FAILED;
    }
    int32_t before = dataParameters->Count();
    dataParameters->AddTail(buffer);
    return dataParameters->Count() > before ? 0 : AE_ERR_FAILED;
}

int32_t CAudioEffect::AddFloatDataParameter(int32_t id, const char* name, int32_t elements, const float* init,
                                            int32_t initElements, uint32_t flags) {
    return AdoptDataParameter(id, new (std::nothrow) CAudioParameterFloatBuffer(
                                      GetTypeId(), id, name, elements, init, initElements, flags));
}

int32_t CAudioEffect::AddByteDataParameter(int32_t id, const char* name, int32_t elements, const void* init,
                                           int32_t initElements, uint32_t flags) {
    return AdoptDataParameter(id, new (std::nothrow) CAudioParameterByteBuffer(
                                      GetTypeId(), id, name, elements, init, initElements, flags));
}

int32_t CAudioEffect::AdoptDataParameter(int32_t id, CAudioParameterBuffer* made) {
    if (!made)
        return AE_ERR_FAILED;
    const int32_t r = AddDataParameter(id, made);
    if (r != 0)
        delete made;
    return r;
}

CAudioParameterBuffer* CAudioEffect::GetDataParameterById(int32_t selector) {
    if (!dataParameters)
        return nullptr;
    CAudioParameterBuffer* b = nullptr;
    dataParameters->PushPosition();
    if (selector == -10)
        b = dataParameters->GetFirst();
    else if (selector == -9)
        b = dataParameters->GetNext();
    else if (selector == -8)
        b = dataParameters->GetCurrent();
    else
        for (b = dataParameters->GetFirst(); b && b->id != selector; b = dataParameters->GetNext()) {
        }
    if (b)
        b->useCount.fetch_add(1);
    dataParameters->PopPosition();
    return b;
}

CAudioParameterBuffer* CAudioEffect::GetFirstDataParameter() {
    return dataParameters ? dataParameters->GetFirst() : nullptr;
}
CAudioParameterBuffer* CAudioEffect::GetFollowingDataParameter() {
    return dataParameters ? dataParameters->GetNext() : nullptr;
}

void CAudioEffect::LockDataParameters() {
    if (dataParameters)
        dataParameters->Lock();
}
void CAudioEffect::UnlockDataParameters() {
    if (dataParameters)
        dataParameters->Unlock();
}

void CAudioEffect::ResetDataParameters() {
    if (!dataParameters)
        return;
    dataParameters->PushPosition();
    for (CAudioParameterBuffer* b = dataParameters->GetFirst(); b; b = dataParameters->GetNext())
        b->ResetToInitData();
    dataParameters->PopPosition();
}

void* CAudioEffect::GetNextDataParameter(int32_t selector, int32_t* outBytes, int32_t minimumBytes,
                                         int32_t* outId, char* nameBuffer, int32_t nameLength) {
    CAudioParameterBuffer* b = GetDataParameterById(selector);
    if (!b)
        return nullptr;
    if (minimumBytes > 0 && b->dataBytes < minimumBytes) {
        int32_t es = b->elementSize > 0 ? b->elementSize : 1;
        int32_t elements = (minimumBytes + es - 1) / es;
        if (b->elementSize > 0)
            b->GetBufferPointer(elements, false);
        if (b->dataBytes < minimumBytes)
            return nullptr; // stays taken until ReleaseDataParameter
    }
    if (outBytes)
        *outBytes = b->dataBytes;
    if (outId)
        *outId = b->id;
    if (nameBuffer && nameLength > 0) {
        std::strncpy(nameBuffer, b->name, nameLength - 1);
        nameBuffer[nameLength - 1] = 0;
    }
    return b->data;
}

int32_t CAudioEffect::ReleaseDataParameter(int32_t selector) {
    CAudioParameterBuffer* b = GetDataParameterById(selector);
    if (!b)
        return AE_ERR_FAILED;
    b->useCount.fetch_sub(2);
    return 0;
}

namespace {
// Holds a taken data parameter for one operation.
struct Taken {
    explicit Taken(CAudioParameterBuffer* b) : buffer(b) {}
    ~Taken() {
        if (buffer)
            buffer->useCount.fetch_sub(1);
    }
    CAudioParameterBuffer* buffer;
};
} // namespace

int32_t CAudioEffect::SetDataParameter(int32_t id, const void* data, int32_t length, bool resize) {
    return SetDataParameterEx(id, data, length, 0, 1, resize);
}

int32_t CAudioEffect::SetDataParameterEx(int32_t id, const void* data, int32_t length, int32_t offset,
                                         int32_t elementSize, bool resize) {
    Taken t(GetDataParameterById(id));
    if (!t.buffer)
        return length != 0 ? AE_ERR_FAILED : 0;
    int32_t stored = t.buffer->SetBufferData(data, length, offset, elementSize, resize);
    return stored == length ? 0 : AE_ERR_FAILED;
}

int32_t CAudioEffect::SetDataParameterString(const char* text, int32_t id, bool toSecond) {
    Taken t(GetDataParameterById(id));
    if (!t.buffer || t.buffer->GetKind() != 8)
        return 0;
    const char* s = text ? text : "";
    return t.buffer->SetBufferData(s, static_cast<int32_t>(std::strlen(s) + 1), 0, 1, true, 0, 0, toSecond);
}

int32_t CAudioEffect::GetDataParameterData(void* destination, int32_t id, int32_t length) {
    Taken t(GetDataParameterById(id));
    if (!t.buffer || t.buffer->GetKind() != 8)
        return 0;
    return t.buffer->GetBufferData(destination, length, 0, 1);
}

int32_t CAudioEffect::GetDataParameterSize(int32_t id) {
    Taken t(GetDataParameterById(id));
    return t.buffer ? t.buffer->dataBytes : -1;
}

int32_t CAudioEffect::GetDataParameterCapacity(int32_t id) {
    Taken t(GetDataParameterById(id));
    return t.buffer ? t.buffer->GetBufferElements(false) : -1;
}

int32_t CAudioEffect::GrowDataParameter(int32_t id, int32_t bytes) {
    Taken t(GetDataParameterById(id));
    return t.buffer ? t.buffer->ChangeBufferSizeBytes(bytes) : -1;
}

void* CAudioEffect::GetDataParameterPointer(int32_t id, int32_t elements, int32_t* outElements) {
    Taken t(GetDataParameterById(id));
    void* p = t.buffer ? t.buffer->GetBufferPointer(elements, false) : nullptr;
    if (outElements)
        *outElements = p ? t.buffer->GetBufferElements(false) : 0;
    return p;
}

bool CAudioEffect::TestDataParameterFlags(int32_t id, uint32_t mask) {
    Taken t(GetDataParameterById(id));
    return t.buffer && (t.buffer->flags & mask) == mask;
}

// ---- shared block --------------------------------------------------------------------------------

namespace {
void SetBackPointer(CAudioParameterBuffer* b) {
    // The seventh 32-bit word of the block leads back to its buffer; pointers are native width
    // here, so the back pointer takes that word and the next.
    if (b->data && b->dataBytes >= 6 * 4 + static_cast<int32_t>(sizeof(void*)))
        std::memcpy(static_cast<char*>(b->data) + 6 * 4, &b, sizeof(void*));
}
CAudioParameterBuffer* BackPointer(void* block) {
    CAudioParameterBuffer* b = nullptr;
    std::memcpy(&b, static_cast<char*>(block) + 6 * 4, sizeof(void*));
    return b;
}
} // namespace

void* CAudioEffect::AcquireSharedBlock(bool exclusive) {
    int32_t before = sharedBlockUsers.fetch_add(1);
    if (before > 0 && exclusive) {
        sharedBlockUsers.fetch_sub(1);
        return nullptr;
    }
    CAudioParameterBuffer* b = GetDataParameterById(kSharedBlockId);
    if (!b || !b->data || b->dataBytes < 6 * 4 + static_cast<int32_t>(sizeof(void*))) {
        if (b)
            b->useCount.fetch_sub(1);
        // Nobody holds the block: the count goes down again.
        sharedBlockUsers.fetch_sub(1);
        return nullptr;
    }
    SetBackPointer(b);
    return b->data;
}

bool CAudioEffect::ResetSharedBlock() {
    Taken t(GetDataParameterById(kSharedBlockId));
    if (!t.buffer)
        return false;
    t.buffer->ResetToInitData();
    SetBackPointer(t.buffer);
    return true;
}

void CAudioEffect::ReleaseSharedBlock(void* block) {
    if (!block)
        return;
    if (CAudioParameterBuffer* b = BackPointer(block))
        b->useCount.fetch_sub(1);
    sharedBlockUsers.fetch_sub(1);
}

// ---- display defaults ---------------------------------------------------------------------------

int32_t* CAudioEffect::NewDisplayHandle(int32_t, float) {
    delete displayHandle;
    displayHandle = new (std::nothrow) int32_t(-1);
    return displayHandle;
}

float CAudioEffect::GetDisplayValue(int32_t index) {
    return index == 0 ? displayValue[0] : index == 1 ? displayValue[1] : -1.0f;
}

bool CAudioEffect::GetDisplayBounds(int32_t index, float* low, float* high, float* mid) {
    if (index != 0 && index != 1)
        return false;
    bool any = false;
    if (low) {
        *low = 0.0f;
        any = true;
    }
    if (high) {
        *high = 240.0f;
        any = true;
    }
    if (mid) {
        *mid = 120.0f;
        any = true;
    }
    return any;
}
