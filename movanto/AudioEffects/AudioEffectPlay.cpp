// The play brackets, the four processing schemes, the fill path, latency and deferred changes
// of CAudioEffect.
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/LockOrder.h"

#include "AudioEffects/EngineValues.h"
#include "AudioEffects/FillRecords.h"
#include "core/Logger.h"
#include "win32/realtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Free marker items made sure of at play start: as many as one fill hands back to its owner.
constexpr int32_t kReservedFillMarkers = 16;
// The most items a marker look-ahead makes sure of.
constexpr int32_t kMostReservedFillMarkers = 1024;

// The markers of a look-ahead are counted like those of as many further requests of the block
// length as it spans.
int32_t FillMarkerReserve(int32_t lookAhead, int32_t blockFrames) {
    if (lookAhead <= 0)
        return kReservedFillMarkers;
    const int64_t block = blockFrames > 0 ? blockFrames : 1;
    const int64_t spans = (lookAhead + block - 1) / block;
    return static_cast<int32_t>(
        std::min<int64_t>(kReservedFillMarkers * (1 + spans), kMostReservedFillMarkers));
}

bool NearOne(double f) {
    return std::fabs(f - 1.0) < 1e-6;
}
uint32_t Scheme(const TAudioEffectSettings& s) {
    return s.playScheme & SCHEME_MASK;
}

// Holds the effect lock until the scope ends, on every way out.
class EffectLockScope {
public:
    EffectLockScope(IAudioEffect* e, int32_t code) : m_effect(e), m_code(code) { m_effect->Lock(code); }
    ~EffectLockScope() { m_effect->Unlock(m_code); }
    EffectLockScope(const EffectLockScope&) = delete;
    EffectLockScope& operator=(const EffectLockScope&) = delete;

private:
    IAudioEffect* m_effect;
    int32_t m_code;
};

int32_t SizeOf(void* buffer, int32_t bytes, TChannelBufferSet* set, int32_t* channels) {
    if (set) {
        *channels = set->channelCount;
        return set->channelBytes;
    }
    *channels = buffer ? 1 : 0;
    return bytes;
}

} // namespace

int32_t CAudioEffect::CreateDataBuffer(int32_t sizeHint) {
    if (dataBuffer)
        return 0;
    dataBuffer = new (std::nothrow) CAEDataBuffer(sizeHint);
    return dataBuffer ? 0 : AE_ERR_FAILED;
}

void CAudioEffect::FreeDataBuffers() {
    delete dataBuffer;
    dataBuffer = nullptr;
    delete secondDataBuffer;
    secondDataBuffer = nullptr;
}

int32_t CAudioEffect::GetBufferedBytes() {
    if (!dataBuffer)
        return 0;
    return ConvertLength(dataBuffer->Readable(), inputFormat, processingFormat);
}

int32_t CAudioEffect::GetBufferedFrames() {
    int32_t bpf = BytesPerFrame(processingFormat);
    return dataBuffer && bpf ? dataBuffer->Readable() / bpf : 0;
}

int32_t CAudioEffect::CheckCalcArguments(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    if (set && GetEffectKind() == 0 && !(capabilities & CAP_CHANNEL_SET))
        return AE_ERR_NOT_SUPPORTED;
    bool has = set ? set->channelCount > 0 : buffer != nullptr;
    if (has && bytes > 0 && (!set || set->channelBytes >= bytes))
        return 0;
    return AE_ERR_FORMAT;
}

// ---- global and local play --------------------------------------------------------------------

int32_t CAudioEffect::GlobalPlayStart(TAudioEffectSettings* s) {
    char context[128];
    std::snprintf(context, sizeof context, "CAudioEffect::GlobalPlayStart (%s)", GetName());
    EffectLockScope guard(this, 4);
    bool ok4 = CheckState(EFFECT_OPENED, 4, false, nullptr);
    bool ok3 = CheckState(EFFECT_OPENED, 3, false, context);
    if (!ok4 || !ok3)
        return AE_ERR_STATE;
    if (CheckStateFlag(EFFECT_GLOBAL_PLAYING, 2, false, nullptr) & 0xFF)
        return 0;
    if (!s)
        return AE_ERR_SCHEME;
    if (s->minimumBlock > s->preferredBlock)
        s->preferredBlock = s->minimumBlock;
    SetSettings(s);
    if (s->sampleRate > 0 && s->sampleRate != sampleRate) {
        sampleRate = s->sampleRate;
        RequestDeferredChange(1);
    }
    if (!TestPlayScheme(settings.playScheme, true))
        return AE_ERR_SCHEME;
    SetStateFlags(EFFECT_GLOBAL_PLAYING);
    int32_t r = StartUserGlobal();
    if (r != 0)
        ClearStateFlags(EFFECT_GLOBAL_PLAYING);
    return r;
}

int32_t CAudioEffect::StartUserGlobal() {
    if (stateWord & EFFECT_USER_GLOBAL_STARTED)
        return 0;
    int32_t r = UserGlobalPlayStart();
    if (r >= 0) {
        SetStateFlags(EFFECT_USER_GLOBAL_STARTED);
        ApplyDeferredChanges();
        if (!dataBuffer)
            CreateDataBuffer(0);
        // Room for the latency and two play blocks of the widest frame: the buffer does not grow
        // while playing.
        if (dataBuffer)
            dataBuffer->Reserve(std::max(GetLatency(false, false), 0) + 2 * FillBlockFrames() * 8);
        // The markers of the first requests come from the pool, not from the fill.
        ReserveFillMarkers(FillMarkerReserve(GetMarkerLookAhead(), FillBlockFrames()));
    }
    return r;
}

int32_t CAudioEffect::FillBlockFrames() {
    const int32_t frameBytes = BytesPerFrame(processingFormat);
    if (settings.preferredBlock >= 1 && frameBytes > 0)
        return std::max(settings.preferredBlock / frameBytes, 1);
    return DefaultFillBufferFrames();
}

void CAudioEffect::SetMarkerLookAhead(int32_t frames) {
    const int32_t ahead = frames > 0 ? frames : 0;
    markerLookAhead.store(ahead, std::memory_order_relaxed);
    if (ahead > 0 && (stateWord & EFFECT_USER_GLOBAL_STARTED))
        ReserveFillMarkers(FillMarkerReserve(ahead, FillBlockFrames()));
}

int32_t CAudioEffect::GlobalPlayStop() {
    char context[128];
    std::snprintf(context, sizeof context, "CAudioEffect::GlobalPlayStop (%s)", GetName());
    EffectLockScope guard(this, 5);
    CheckState(EFFECT_OPENED, 4, false, nullptr);
    CheckState(EFFECT_OPENED, 3, false, context);
    int32_t r = 0;
    if (stateWord & EFFECT_LOCAL_PLAYING)
        LocalPlayStop();
    if (stateWord & EFFECT_GLOBAL_PLAYING) {
        r = StopUserGlobal();
        ClearStateFlags(EFFECT_GLOBAL_PLAYING);
    }
    FreeDataBuffers();
    latencyValid = 0;
    previewOffset = latency = extraPreviewLatency = furtherLatency = rawPreviewOffset = -4;
    cachedLatency[0] = cachedLatency[1] = -4;
    settings.word7 = 0;
    return r;
}

int32_t CAudioEffect::StopUserGlobal() {
    if (!(stateWord & EFFECT_USER_GLOBAL_STARTED))
        return 0;
    int32_t r = UserGlobalPlayStop();
    ClearStateFlags(EFFECT_USER_GLOBAL_STARTED);
    return r;
}

int32_t CAudioEffect::LocalPlayStart(uint32_t flags) {
    char context[128];
    std::snprintf(context, sizeof context, "CAudioEffect::LocalPlayStart (%s)", GetName());
    EffectLockScope guard(this, 6);
    CheckState(EFFECT_OPENED, 4, false, context);
    int32_t r = 0;
    if (!(stateWord & EFFECT_GLOBAL_PLAYING)) {
        r = AE_ERR_NOT_INITIALISED;
    } else if (!(stateWord & EFFECT_LOCAL_PLAYING)) {
        int32_t in = inputFormat, out = outputFormat;
        uint32_t scheme = Scheme(settings);
        if (scheme == SCHEME_SYNCH && in != out) {
            TraceLog(
                "CAudioEffect::LocalPlayStart (%s) error: input and output buffer must be equal for synchron "
                "play mode\n",
                GetName());
            r = AE_ERR_NOT_SUPPORTED;
        } else if ((in & 1) && in && out && !(out & 1)) {
            r = AE_ERR_NOT_SUPPORTED;
        } else if (in == 0 || out == 0) {
            r = AE_ERR_FORMAT;
        } else if (!(fillCallback && scheme == SCHEME_ASYNCH)) {
            if (((capabilities & CAP_FLOAT) && !(in & 1)) || ((capabilities & CAP_STEREO) && !(in & 2)))
                r = AE_ERR_FAILED;
        }
        if (!(flags & 0x1))
            DetermineLatency(false);
        if (r >= 0) {
            SetStateFlags(EFFECT_LOCAL_PLAYING);
            r = 0;
            if (IsActive() && !IsBypassed() && IsProcessingNeeded() && StartUserLocal() != 0)
                ClearStateFlags(EFFECT_LOCAL_PLAYING);
        }
    }
    inputBytes = outputBytes = 0;
    requestBytes = 0;
    ClearStateFlags(EFFECT_STATE_FLAG_8000000 | EFFECT_STATE_FLAG_20000 | EFFECT_CONFIG_CHANGED);
    return r;
}

int32_t CAudioEffect::StartUserLocal() {
    if (stateWord & EFFECT_USER_LOCAL_STARTED)
        return 0;
    int32_t r = UserLocalPlayStart();
    if (r >= 0) {
        SignalGraphicContexts(-1);
        SetStateFlags(EFFECT_USER_LOCAL_STARTED);
    }
    return r;
}

int32_t CAudioEffect::LocalPlayStop() {
    EffectLockScope guard(this, 7);
    SetGraphicContextsPending(-1);
    if (stateWord & EFFECT_LOCAL_PLAYING) {
        if (GetTypeId() == 240)
            ApplyDeferredChanges();
        StopUserLocal();
        ClearAsynchFillFunc();
        if (dataBuffer)
            dataBuffer->RewindPreview();
        if (secondDataBuffer)
            secondDataBuffer->Invalidate(-1, nullptr, 1), secondDataBuffer->Invalidate(INT32_MAX, nullptr, 1);
        inputFormat = outputFormat = 0;
        ClearStateFlags(EFFECT_LOCAL_PLAYING);
    }
    return 0;
}

int32_t CAudioEffect::StopUserLocal() {
    if (!(stateWord & EFFECT_USER_LOCAL_STARTED))
        return 0;
    int32_t r = UserLocalPlayStop();
    if (dataBuffer)
        dataBuffer->RewindPreview();
    ClearStateFlags(EFFECT_USER_LOCAL_STARTED);
    return r;
}

// ---- fill function -----------------------------------------------------------------------------

void CAudioEffect::DropFillRecord() {
    if (!fillContext)
        return;
    ReleaseFillRecord(fillContext);
    if (spareFillRecord)
        delete spareFillRecord;
    spareFillRecord = fillContext;
    fillContext = nullptr;
}

TAsynchFillRecord* CAudioEffect::TakeFillRecord() {
    TAsynchFillRecord* record = spareFillRecord ? spareFillRecord : new (std::nothrow) TAsynchFillRecord;
    spareFillRecord = nullptr;
    return record;
}

int32_t CAudioEffect::SetAsynchFillFunc(const TAEISpecificData* owner, uint32_t startLow, int32_t startHigh,
                                        TAsynchFillFunc callback) {
    bool sourceOwner = ownerData && ownerData->kind == 5;
    DropFillRecord();
    if (callback)
        fillCallback = callback;
    if (ownerData && !ownerLent && !sourceOwner)
        FreeSpecificData(ownerData);
    ownerData = nullptr;
    int64_t start = (static_cast<int64_t>(startHigh) << 32) | startLow;
    if (!owner || start < 0) {
        fillCallback = nullptr;
        return AE_ERR_NULL;
    }
    if (owner->kind > 5 || owner->kind < 0)
        return AE_ERR_RANGE;
    fillContext = TakeFillRecord();
    if (!fillContext)
        return AE_ERR_FAILED;
    InitFillRecord(fillContext);
    fillContext->host = host;
    fillContext->startPosition = start;
    fillContext->ownerCallback = fillCallback;
    fillStartPosition = start;
    // The effect keeps its own copy of the owner for later calls.
    ownerData = CopySpecificDataInto(&ownerCopies[0], owner);
    ownerLent = false;
    if (!ownerData) {
        DropFillRecord();
        return AE_ERR_FAILED;
    }
    if (owner->kind == 5)
        fillContext->ownerRecord = CopySpecificDataInto(&ownerCopies[1], owner);
    SetStateFlags(EFFECT_HAS_ASYNCH_FILL_FUNC);
    return 0;
}

int32_t CAudioEffect::ClearAsynchFillFunc() {
    DropFillRecord();
    ClearStateFlags(EFFECT_HAS_ASYNCH_FILL_FUNC);
    fillCallback = nullptr;
    if (ownerData && !ownerLent)
        FreeSpecificData(ownerData);
    ownerData = nullptr;
    fillStartPosition = -1;
    return 0;
}

namespace {
// The owner callback of an effect fed by another effect: the source produces the bytes.
int32_t SourceEffectCallback(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord ||
        record->ownerRecord->size < static_cast<int32_t>(sizeof(void*)))
        return AE_ERR_NOT_INITIALISED;
    IAudioEffect* source = nullptr;
    std::memcpy(&source, record->ownerRecord->data, sizeof source);
    if (!source)
        return AE_ERR_NOT_INITIALISED;
    return source->DoAsynchronEffect(record->destination, record->byteCount, record->ownerRecord, nullptr);
}
} // namespace

int32_t CAudioEffect::SetAsynchFillSource(IAudioEffect* source) {
    if (!source)
        return AE_ERR_NULL;
    TAEISpecificData record{5, &source, static_cast<int32_t>(sizeof source), 0, nullptr};
    int64_t start = 0;
    if ((capabilities & CAP_SOURCE_POSITION) && source->GetPosition(3) >= 0)
        start = source->GetPosition(3);
    return SetAsynchFillFunc(&record, static_cast<uint32_t>(start), static_cast<int32_t>(start >> 32),
                             SourceEffectCallback);
}

IAudioEffect* CAudioEffect::FindEffectForSource(int32_t kind) {
    TAEISpecificData* record =
        (fillContext && fillContext->ownerRecord) ? fillContext->ownerRecord : ownerData;
    if (!record)
        return nullptr;
    if (record->kind == 0 || record->kind == 3 || record->kind == 4)
        return (record->kind == kind && GetEffectKind() == 2) ? this : nullptr;
    if (record->kind == 5 && record->data && record->size >= static_cast<int32_t>(sizeof(void*))) {
        IAudioEffect* source = nullptr;
        std::memcpy(&source, record->data, sizeof source);
        return source ? source->FindEffectForSource(kind) : nullptr;
    }
    return nullptr;
}

int32_t CAudioEffect::FillViaCallback(void* buffer, int32_t bytes) {
    if (!buffer || bytes == 0)
        return AE_ERR_NULL;
    if ((GetState() != EFFECT_CALC_ASYNCH && !(stateWord & EFFECT_LOCAL_PLAYING)) || !fillContext ||
        !fillCallback)
        return AE_ERR_NOT_INITIALISED;
    TAsynchFillRecord* r = fillContext;
    r->destination = buffer;
    r->byteCount = ConvertLength(bytes, inputFormat, processingFormat);
    inputBytes += bytes;
    r->format = inputFormat;
    r->inputFormat = inputFormat;
    r->isInt16 = (inputFormat & 1) ? 0 : 1;
    r->isFloat = (inputFormat & 1) ? 1 : 0;
    r->lookAheadFrames = GetMarkerLookAhead();
    if (r->byteCount <= 0)
        return AE_ERR_FAILED;
    bool lent = false;
    if (!r->ownerRecord) {
        r->ownerRecord = ownerData;
        lent = true;
    }
    bool sourceOwner = r->ownerRecord && r->ownerRecord->kind == 5;
    // The record carries the markers of this call only.
    ClearFillMarkers(r);
    int32_t answer = fillCallback(r);
    if (!fillContext)
        return AE_ERR_NOT_INITIALISED;
    if (lent)
        fillContext->ownerRecord = nullptr;
    int32_t err = sourceOwner ? (answer >= 0 ? 0 : answer) : (answer != 0 ? 0 : AE_ERR_FAILED);
    if (err == 0 && inputFormat != processingFormat)
        ConvertSamples(buffer, bytes, inputFormat, processingFormat);
    return err;
}

int32_t CAudioEffect::FillFromDataBuffer(void* buffer, int32_t bytes) {
    if (!buffer || bytes == 0)
        return AE_ERR_NULL;
    if (!dataBuffer)
        return AE_ERR_NOT_INITIALISED;
    BYTE* p = dataBuffer->GetDataPointer(bytes);
    if (!p)
        return AE_ERR_UNDERRUN;
    std::memcpy(buffer, p, bytes);
    return 0;
}

int32_t CAudioEffect::FillFromSource(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    if (!buffer && !set)
        return AE_ERR_NULL;
    if (bytes == 0)
        return 0;
    uint32_t scheme = Scheme(settings);
    int32_t r;
    void* target = buffer ? buffer : set->channels[0];
    if (scheme == SCHEME_ASYNCH || (settings.playScheme & SCHEME_FILL_ALWAYS))
        r = FillViaCallback(target, bytes);
    else if ((scheme & (SCHEME_LATENCY | SCHEME_OFFSET)) && !(scheme & SCHEME_ASYNCH))
        r = FillFromDataBuffer(target, bytes);
    else
        r = AE_ERR_SCHEME;
    if (r < 0) {
        if (buffer)
            std::memset(buffer, 0, bytes);
        if (set)
            ZeroChannels(set, bytes);
    }
    return r;
}

void CAudioEffect::MoveFillMarkersToDataBuffer(BYTE* space) {
    if (!fillContext || !dataBuffer || fillContext->itemCount <= 0)
        return;
    double factor = (GetTypeId() == 156) ? GetParameterValueById(0) : 1.0;
    int32_t bpf = BytesPerFrame(processingFormat);
    for (TListNode* n = ListFirst(&fillContext->items); n; n = ListNext(n)) {
        TAEMarker m = reinterpret_cast<TFillMarkerItem*>(n)->marker;
        m.position *= bpf;
        dataBuffer->AddMarkers(space, &m, 1, factor);
    }
    ClearFillMarkers(fillContext);
}

void* CAudioEffect::FillDataBuffer(int32_t bytes, bool rewind, TChannelBufferSet* set) {
    if (!dataBuffer && CreateDataBuffer(bytes) != 0)
        return nullptr;
    if (rewind && outputBytes > 0)
        dataBuffer->RewindPreview();
    int32_t block = settings.preferredBlock >= 1 ? settings.preferredBlock : bytes;
    if (ownerData && ownerData->kind == 4 && !(inputFormat & 1) && MixSampleFormat == 2)
        block /= 2;
    block = std::min(block, bytes);
    if (settings.minimumBlock > 0)
        block = std::max(block, settings.minimumBlock);
    int32_t reserve = std::max({GetLatency(false, false), bytes, requestBytes});
    int32_t err = 0;
    while (dataBuffer->Readable() < bytes && err == 0) {
        if (!(Scheme(settings) & SCHEME_ASYNCH)) {
            if (!dataBuffer->Underrun())
                dataBuffer->GetDataPointer(bytes);
            err = AE_ERR_UNDERRUN;
            break;
        }
        BYTE* space = dataBuffer->RequestWriteBuffer(block, reserve);
        if (!space) {
            err = AE_ERR_FAILED;
            break;
        }
        int32_t r = FillFromSource(space, block, nullptr);
        if (r < 0) {
            err = r;
            break;
        }
        MoveFillMarkersToDataBuffer(space);
        dataBuffer->ValidateBuffer(space, block);
    }
    if (fillContext)
        ClearFillMarkers(fillContext);
    if (err)
        return nullptr;
    BYTE* p = dataBuffer->GetDataPointer(bytes);
    if (p && set) {
        for (int i = 0; i < 32; ++i)
            if (set->channels[i])
                std::memcpy(set->channels[i], p, std::min(bytes, set->channelBytes));
    }
    if (fillContext && p) {
        TAEMarker found[16];
        int32_t n = std::min(dataBuffer->GetMarkers(p, found, 16), 16);
        int32_t bpf = BytesPerFrame(processingFormat);
        for (int32_t i = 0; i < n; ++i) {
            found[i].position = bpf ? found[i].position / bpf : 0;
            AddFillMarker(fillContext, found[i]);
        }
    }
    return p;
}

int32_t CAudioEffect::GetMarkers(TAsynchFillRecord* target) {
    if (!fillContext || !IsFillRecord(target))
        return 0;
    ClearFillMarkers(target);
    int32_t n = 0;
    for (TListNode* node = ListFirst(&fillContext->items); node; node = ListNext(node))
        if (AddFillMarker(target, reinterpret_cast<TFillMarkerItem*>(node)->marker))
            ++n;
    return n;
}

namespace {

// A block's processing is a real-time section, except for offline work (a render or an export into
// a file), which is not real-time by design: it waits for the locks it needs; and except for the
// feeder's read-ahead, which runs ahead of the mix by design.
template <typename Call>
decltype(auto) RunProcessing(Call&& call) {
    if (ProcessesOffline() || ProcessesAhead())
        return call();
    return win32::RunRealTime("effect processing", call);
}

} // namespace

// ---- processing --------------------------------------------------------------------------------

int32_t CAudioEffect::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState*,
                                        TChannelBufferSet* set) {
    int32_t r = CheckCalcArguments(destination, bytes, set);
    if (r < 0)
        return r;
    uint32_t scheme = Scheme(settings);
    if (scheme == SCHEME_ASYNCH) {
        r = FillFromSource(destination, bytes, set);
    } else if (scheme == SCHEME_LATENCY || scheme == SCHEME_OFFSET) {
        void* block = FillDataBuffer(bytes, false, set);
        if (!block)
            r = AE_ERR_FAILED;
        else if (!set && destination != block)
            std::memcpy(destination, block, bytes);
    } else {
        r = AE_ERR_FAILED;
    }
    if (r < 0)
        return r;
    if (capabilities & CAP_SYNCH) {
        uint32_t s = GetState();
        SetState(EFFECT_CALC);
        r = RunProcessing([&] { return UserSynchronCalc(destination, bytes, set); });
        SetState(s);
        return r;
    }
    TraceLog("%s: this effect does not have an UserAsynchronCalc function, but does not provide a synchron "
             "calculation routine either\n",
             GetName());
    return AE_ERR_NOT_SUPPORTED;
}

int32_t CAudioEffect::DoEffect(void* buffer, int32_t bytes, int32_t processBytes, TAEISpecificData* owner,
                               TChannelBufferSet* set, int32_t) {
    int32_t channels = 0;
    int32_t size = SizeOf(buffer, bytes, set, &channels);
    if (channels == 0 || size < 4)
        return AE_ERR_NULL;
    if (processBytes < 0)
        processBytes = size;
    if (GetEffectKind() == 1) {
        TraceLog("error CAudioEffect::DoEffect (%s): virtual effects DO NOT have a calculation routine",
                 GetName());
        return AE_ERR_NOT_SUPPORTED;
    }
    // The processing path never waits: while another thread holds the effect (its parameters,
    // presets or play state change), this block passes unchanged.
    if (!TakeForBlock())
        return 0;
    struct Held {
        CAudioEffect* e;
        ~Held() { e->UnlockAfterBlock(); }
    } held{this};
    ProcessingModeScope inBlock(tBlockProcessingDepth);
    TAEISpecificData* savedOwner = ownerData;
    bool savedLent = ownerLent;
    if (owner) {
        ownerData = owner;
        ownerLent = true;
    }
    struct Restore {
        CAudioEffect* e;
        TAEISpecificData* owner;
        bool lent;
        bool active;
        ~Restore() {
            if (active) {
                e->ownerData = owner;
                e->ownerLent = lent;
            }
        }
    } restore{this, savedOwner, savedLent, owner != nullptr};

    char context[128];
    std::snprintf(context, sizeof context, "CAudioEffect::DoEffect (%s)", GetName());
    int32_t err = 0;
    if (!CheckState(EFFECT_OPENED, 0, false, nullptr) && !CheckState(EFFECT_CALC_ASYNCH, 4, false, context)) {
        err = AE_ERR_FAILED;
    } else if (!(CheckStateFlag(EFFECT_GLOBAL_PLAYING, 3, false, context) & 0xFF)) {
        TraceLog(
            "CAudioEffect::DoEffect (%s) error: effect must be initialized by calling GlobalPlayStart BEFORE "
            "calculation\n",
            GetName());
        err = AE_ERR_NOT_INITIALISED;
    } else if (!(CheckStateFlag(EFFECT_LOCAL_PLAYING, 3, false, context) & 0xFF)) {
        LocalPlayStart(0);
    }
    bool on = IsSwitchedOn();
    if (err < 0)
        return err;
    if (!(stateWord & EFFECT_LOCAL_PLAYING))
        return 0;
    auto* bytesOut = static_cast<BYTE*>(buffer ? buffer : set->channels[0]);
    switch (Scheme(settings)) {
    case SCHEME_LATENCY: {
        if (!dataBuffer)
            return AE_ERR_NOT_INITIALISED;
        if (dataBuffer->WriteData(bytesOut, processBytes) != 0)
            return AE_ERR_FAILED;
        inputBytes += processBytes;
        if (dataBuffer->Readable() >= GetLatency(false, false) + size) {
            int32_t r = DoAsynchronEffect(bytesOut, size, owner, nullptr);
            return r == 0 ? size : (r < 0 ? r : size);
        }
        return 0;
    }
    case SCHEME_OFFSET: {
        if (GetState() == EFFECT_CALC_ASYNCH)
            return AE_ERR_STATE;
        if (!dataBuffer)
            return AE_ERR_NOT_INITIALISED;
        int32_t L = GetLatency(false, false);
        int32_t pre = 0;
        bool limited = false;
        if (inputBytes < L) {
            pre = static_cast<int32_t>(std::min<int64_t>(L - inputBytes, size));
            limited = true;
        }
        if (dataBuffer->WriteData(bytesOut, processBytes) != 0)
            return AE_ERR_FAILED;
        inputBytes += processBytes;
        std::memset(bytesOut, 0, pre);
        int32_t rest = size - pre;
        int32_t result = size;
        if (rest > 0 && (!limited || dataBuffer->Readable() >= rest + L)) {
            int32_t r = DoAsynchronEffect(bytesOut + pre, rest, owner, nullptr);
            if (r == AE_ERR_UNDERRUN && dataBuffer) {
                int32_t L0 = GetLatency(false, false);
                StopUserLocal();
                DetermineLatency(false);
                L = GetLatency(false, false);
                BYTE* space = L > 0 ? dataBuffer->RequestWriteBuffer(L, 0) : nullptr;
                if (space) {
                    int32_t A = std::max(dataBuffer->Readable(), 0);
                    int32_t n = std::min(A, L);
                    if (A >= rest + L)
                        TraceLog(
                            "warning CAudioEffect::DoEffect (%s): There is data enough so why there was a "
                            "buffer underrun? Please check your UserGetPreviewOffsetInSamples function!\n",
                            GetName());
                    std::memset(space, 0, L - n);
                    inputBytes += L - n;
                    if (A > 0) {
                        BYTE* readable = dataBuffer->GetDataPointer(A);
                        if (readable)
                            std::memmove(space + (L - n), readable + (A - n), n);
                    }
                    dataBuffer->ValidateBuffer(space, L);
                    dataBuffer->Invalidate(A, nullptr, 1);
                }
                if (L0 > L)
                    TraceLog("warning CAudioEffect::DoEffect (%s): The latency has not been rised so why "
                             "there was "
                             "a buffer underrun? Please check your UserGetPreviewOffsetInSamples function!\n",
                             GetName());
            } else if (r < 0) {
                result = r;
            }
        }
        return result;
    }
    case SCHEME_SYNCH: {
        if (!on)
            return 0;
        if (!(capabilities & CAP_SYNCH)) {
            TraceLog("error CAudioEffect::DoEffect (%s): effect does not support synchron play mode, you are "
                     "better "
                     "to use play mode synchron with latency or offset\n",
                     GetName());
            return AE_ERR_NOT_SUPPORTED;
        }
        if (processBytes <= 0)
            return AE_ERR_NULL;
        uint32_t s = GetState();
        SetState(EFFECT_CALC);
        int32_t r = RunProcessing([&] { return UserSynchronCalc(buffer, processBytes, set); });
        SetState(s);
        return r == 0 ? processBytes : r;
    }
    default:
        return AE_ERR_SCHEME;
    }
}

int32_t CAudioEffect::DoAsynchronEffect(void* destination, int32_t bytes, TAEISpecificData* owner,
                                        TChannelBufferSet* set) {
    int32_t channels = 0;
    int32_t size = SizeOf(destination, bytes, set, &channels);
    if (size == 0)
        return 1;
    if (channels == 0 || size < 4)
        return AE_ERR_NULL;
    if (!(capabilities & CAP_ASYNCH))
        return AE_ERR_NOT_SUPPORTED;
    if (GetEffectKind() == 1) {
        TraceLog(
            "error CAudioEffect::DoAsynchronEffect (%s): virtual effects DO NOT have a calculation routine",
            GetName());
        return AE_ERR_NOT_SUPPORTED;
    }
    // The processing path never waits: while another thread holds the effect, the block is
    // silent and its source is not read. The lock is left on every way out.
    if (!TakeForBlock()) {
        SilenceBlock(destination, size, set);
        return 0;
    }
    struct Held {
        CAudioEffect* e;
        ~Held() { e->UnlockAfterBlock(); }
    } held{this};
    ProcessingModeScope inBlock(tBlockProcessingDepth);
    uint32_t s = GetState();
    TAEISpecificData* savedOwner = ownerData;
    bool savedLent = ownerLent;
    if (owner) {
        ownerData = owner;
        ownerLent = true;
    }
    struct Restore {
        CAudioEffect* e;
        TAEISpecificData* owner;
        bool lent;
        bool active;
        ~Restore() {
            if (active) {
                e->ownerData = owner;
                e->ownerLent = lent;
                e->requestBytes = 0;
            }
        }
    } restore{this, savedOwner, savedLent, owner != nullptr};
    if (!owner && !ownerData) {
        TraceLog("CAudioEffect::DoAsynchronEffect (%s) error: owner data missing\n", GetName());
        return AE_ERR_NOT_INITIALISED;
    }
    uint32_t scheme = Scheme(settings);
    int32_t err = 0;
    if (!(stateWord & EFFECT_LOCAL_PLAYING) || !CheckState(EFFECT_OPENED, 4, false, nullptr) ||
        (scheme == SCHEME_ASYNCH && !fillCallback)) {
        TraceLog("error CAudioEffect::DoAsynchronEffect()- %s - error : corrupted effect state\n", GetName());
        err = AE_ERR_NOT_INITIALISED;
    } else {
        uint32_t s2 = settings.playScheme & 0xD0;
        if (s2 != SCHEME_ASYNCH && s2 != SCHEME_LATENCY && s2 != SCHEME_OFFSET)
            err = AE_ERR_SCHEME;
    }
    bool on = IsSwitchedOn();
    bool tempBypass = false;
    if (GetEffectKind() != 2) {
        if (on && !(stateWord & EFFECT_USER_LOCAL_STARTED))
            on = !IsBypassed() && IsProcessingNeeded();
        if ((stateWord & EFFECT_USER_LOCAL_STARTED) && !IsBypassed() && !IsProcessingNeeded()) {
            // For this block only: no notification, no change mark.
            tempBypass = BypassForBlock() > 0;
            on = true;
        }
    }
    requestBytes = ConvertLength(size, processingFormat, outputFormat);
    if (requestBytes == 0 && err == 0)
        err = AE_ERR_NOT_SUPPORTED;
    int32_t r = err;
    if (err == 0) {
        auto* out = static_cast<BYTE*>(destination ? destination : set->channels[0]);
        if (on) {
            if (!(stateWord & EFFECT_USER_GLOBAL_STARTED))
                StartUserGlobal();
            if (!(stateWord & EFFECT_USER_LOCAL_STARTED))
                StartUserLocal();
            SetState(EFFECT_CALC_ASYNCH);
            if (dataBuffer)
                dataBuffer->StartCounting(); // the block starts here
            TAERateState rate{1.0f, 0};
            r = RunProcessing([&] { return UserAsynchronCalc(destination, requestBytes, &rate, set); });
            if (fillContext) {
                fillContext->destination = nullptr;
                fillContext->byteCount = 0;
            }
            if (dataBuffer) {
                if (NearOne(rate.factor) && !rate.end) {
                    if (scheme == SCHEME_ASYNCH && r >= 0 && dataBuffer->Readable() == 0) {
                        // The block was read from the data buffer and nothing is left for the
                        // next one: refill it. A calculation that read its input straight from
                        // the source took nothing from the buffer, and a refill would only skip
                        // a block of the source.
                        if (dataBuffer->Preview() > 0) {
                            BYTE* space = dataBuffer->RequestWriteBuffer(requestBytes, 0);
                            if (!space) {
                                r = AE_ERR_FAILED;
                            } else {
                                r = FillFromSource(space, requestBytes, nullptr);
                                if (r >= 0) {
                                    MoveFillMarkersToDataBuffer(space);
                                    dataBuffer->ValidateBuffer(space, requestBytes);
                                }
                            }
                        }
                    } else if ((scheme == SCHEME_LATENCY || scheme == SCHEME_OFFSET) &&
                               dataBuffer->Underrun()) {
                        r = AE_ERR_UNDERRUN;
                    }
                    if (r >= 0)
                        dataBuffer->Invalidate(requestBytes, &rate, BytesPerFrame(processingFormat));
                } else {
                    // Consumed at another rate: everything taken so far is released.
                    dataBuffer->Invalidate(-1, nullptr, 1);
                }
            }
            outputBytes += requestBytes;
            SetState(s);
        } else {
            if (stateWord & EFFECT_USER_LOCAL_STARTED)
                StopUserLocal();
            int32_t A = dataBuffer ? dataBuffer->Readable() : 0;
            if (A > 0) {
                int32_t n = std::min(A, requestBytes);
                BYTE* p = dataBuffer->GetDataPointer(n);
                if (p)
                    std::memcpy(out, p, n);
                dataBuffer->Invalidate(dataBuffer->Readable() == 0 ? -1 : n, nullptr, 1);
                if (dataBuffer->Readable() == 0)
                    dataBuffer->Invalidate(dataBuffer->Preview(), nullptr, 1);
                outputBytes += n;
                if (requestBytes > n) {
                    r = FillFromSource(out + n, requestBytes - n, nullptr);
                    outputBytes += requestBytes - n;
                } else {
                    r = 0;
                }
                inputBytes = outputBytes + dataBuffer->Readable();
            } else {
                r = FillFromSource(out, requestBytes, nullptr);
                outputBytes += requestBytes;
            }
        }
        if (tempBypass)
            EndBlockBypass(true);
        if (r >= 0 && !(GetEffectKind() == 2 && IsActive()) && outputFormat != processingFormat &&
            outputFormat) {
            if (destination)
                ConvertSamples(destination, size, processingFormat, outputFormat);
            if (set)
                for (auto* c : set->channels)
                    if (c)
                        ConvertSamples(c, set->channelBytes, processingFormat, outputFormat);
        }
    }
    return r;
}

int32_t CAudioEffect::FillAudioBufferAsynchron(void* destination, int32_t bytes, TAEISpecificData* owner,
                                               uint32_t startLow, int32_t startHigh, int32_t inFormat,
                                               int32_t outFormat, TAsynchFillFunc callback) {
    EffectLockScope guard(this, 19);
    int64_t start = (static_cast<int64_t>(startHigh) << 32) | startLow;
    int64_t position = GetPosition(3);
    if (position >= 0 && position != start && (capabilities & CAP_POSITION_RESTART) &&
        (stateWord & EFFECT_LOCAL_PLAYING)) {
        LocalPlayStop();
    }
    int32_t r = 0;
    if (!(stateWord & EFFECT_LOCAL_PLAYING)) {
        SetProperty(4, inFormat);
        SetProperty(5, outFormat);
        r = SetAsynchFillFunc(owner, startLow, startHigh, callback);
        if (r == 0) {
            r = LocalPlayStart(0);
            if (r < 0)
                TraceLog("FillAudioBufferAsynchron: LocalPlayStart failed\n");
        }
    }
    if (r >= 0 && (stateWord & EFFECT_LOCAL_PLAYING) && fillCallback)
        r = DoAsynchronEffect(destination, bytes, owner, nullptr);
    else if (destination && bytes > 0)
        std::memset(destination, 0, bytes);
    return r;
}

// ---- latency and deferred changes --------------------------------------------------------------

int32_t CAudioEffect::DetermineLatency(bool force) {
    int32_t oldOffset = previewOffset, oldLatency = latency;
    cachedLatency[0] = cachedLatency[1] = -4;
    previewOffset = latency = 0;
    latencyValid = 0;
    if (force || (IsSwitchedOn() &&
                  ((stateWord & EFFECT_USER_LOCAL_STARTED) || (!IsBypassed() && IsProcessingNeeded())))) {
        int32_t d = UserGetPreviewOffsetInSamples();
        rawPreviewOffset = d;
        if (d < 0) {
            TraceLog("warning CAudioEffect::DetermineLatency (%s) - preview offset <0, check your "
                     "UserGetPreviewOffsetInSamples function\n",
                     GetName());
            previewOffset = latency = -4;
        } else {
            previewOffset = d;
            int32_t bpf = BytesPerFrame(outputFormat);
            latency = bpf ? d * bpf : -4;
            latencyValid = 1;
        }
    }
    if (previewOffset != oldOffset || latency != oldLatency)
        extraPreviewLatency = -4;
    return previewOffset;
}

int32_t CAudioEffect::QueryPreviewOffset() {
    rawPreviewOffset = UserGetPreviewOffsetInSamples();
    return rawPreviewOffset;
}

int32_t CAudioEffect::GetLatency(bool withoutExtra, bool withoutFurther) {
    int64_t l = latency > 0 ? latency : 0;
    if (!withoutExtra && extraPreviewLatency > 0)
        l += extraPreviewLatency;
    if (!withoutFurther && furtherLatency >= 0)
        l += furtherLatency;
    return static_cast<int32_t>(std::min<int64_t>(l, INT32_MAX));
}

int32_t CAudioEffect::GetPreviewOffsetCached(bool determine, bool raw) {
    if (determine)
        DetermineLatency(false);
    return (previewOffset < 0 && !raw) ? 0 : previewOffset;
}

int32_t CAudioEffect::InvalidateLatency(bool force) {
    if (!force && !(stateWord & EFFECT_NO_LATENCY_CACHE) && (stateWord & EFFECT_LOCAL_PLAYING))
        return previewOffset;
    latencyValid = 0;
    previewOffset = latency = extraPreviewLatency = furtherLatency = rawPreviewOffset = -4;
    cachedLatency[0] = cachedLatency[1] = -4;
    return -4;
}

int32_t CAudioEffect::RequestDeferredChange(uint32_t mask) {
    if (mask == 0)
        return 0;
    EffectLockScope guard(this, 0);
    deferredChangeMask |= mask;
    return (stateWord & EFFECT_GLOBAL_PLAYING) ? 0 : ApplyDeferredChanges();
}

int32_t CAudioEffect::ApplyDeferredChange(IAudioEffect*, uint32_t mask) {
    if (mask == 0)
        return 0;
    EffectLockScope guard(this, 29);
    deferredChangeMask2 |= mask;
    if (GetEffectKind() == 1) {
        // The compound comes with a reference of its own: give it back after handing on.
        if (IAudioEffect* compound = GetCompoundEffect()) {
            int32_t r = compound->ApplyDeferredChange(this, mask);
            compound->Release();
            return r;
        }
    }
    if (stateWord & EFFECT_LOCAL_PLAYING)
        return 0;
    return ApplyDeferredChanges();
}

int32_t CAudioEffect::ApplyDeferredChanges() {
    if (deferredChangeMask == 0 && deferredChangeMask2 == 0)
        return 0;
    EffectLockScope guard(this, 31);
    int32_t r = UserApplyDeferredChange(deferredChangeMask, deferredChangeMask2);
    if (r >= 0) {
        if (deferredChangeMask & ~0x7Fu)
            r = 5;
        deferredChangeMask = deferredChangeMask2 = 0;
        if (r == 5) {
            if (!dataBuffer)
                return AE_ERR_FAILED;
            dataBuffer->RewindPreview();
            r = 0;
        }
    }
    return r;
}

int32_t CAudioEffect::GetBlockLayout(TAEBlockLayout* layout, TAudioEffectSettings* s) {
    if (!layout)
        return AE_ERR_NULL;
    if (!s)
        s = &settings;
    int32_t overrideFormat = (s->word6 >> 24) & 0xFF;
    int32_t format = overrideFormat ? overrideFormat : processingFormat;
    if (!IsValidSampleFormat(format))
        return AE_ERR_FAILED;
    if (overrideFormat && (playMode & PLAYMODE_DROP_STEREO) && (s->scheme == 3 || (s->word9 & 0xFF)))
        format &= ~0x2;
    layout->hasOffsetScheme = (s->playScheme & SCHEME_OFFSET) ? 1 : 0;
    layout->schemeWord = s->scheme;
    layout->preferredBlock = 0;
    layout->minimumBlock = 0;
    if (s->preferredBlock > 0)
        layout->preferredBlock = ConvertLength(s->preferredBlock / 2, format, 4);
    else
        s->preferredBlock = -1;
    if (s->minimumBlock >= 0)
        layout->minimumBlock = ConvertLength(s->minimumBlock / 2, format, 4);
    else
        s->minimumBlock = -1;
    return (s->scheme != -1 && layout->preferredBlock > 0) ? 0 : AE_ERR_FAILED;
}
