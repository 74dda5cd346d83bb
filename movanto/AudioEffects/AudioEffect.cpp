/*
 * Holds the shared core of an audio effect: its state, play mode, capabilities, formats, lock and
 * lifetime. Two atomic words carry the run-time condition: stateWord keeps the state in its low
 * byte and flags in the upper 24 bits, and playMode keeps the switch, bypass and remembered bits.
 * Switching goes through SetPlayMode, which starts or stops the user hooks under the effect's
 * lock, while the block bypass changes playMode by atomic steps without that lock. SetState wakes
 * threads sleeping on the state word in WaitWhileCalculating. Release stops playback, needs the
 * state to be back at EFFECT_OPENED, and then deletes the effect or leaves that to the last
 * interface user.
 */
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectTypeGroups.h"

#include "AudioEffects/AudioHost.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FillRecords.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "model/ProjektConstruction.h"

#include <afxwin.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <cstring>

// The constructor runs this before it looks at its argument, so an effect made with null settings
// still has a defined set. A preferredBlock of -1 makes GetFillBlockSize ask the host.
void InitEffectSettings(TAudioEffectSettings* s) {
    std::memset(s, 0, sizeof *s);
    s->playScheme = SCHEME_ASYNCH;
    s->preferredBlock = -1;
    s->minimumBlock = -1;
    s->scheme = -1;
    s->creationKind = 1;
}

namespace {

const char* StateName(uint32_t value) {
    switch (value) {
    case EFFECT_STATE_UNKNOWN:
        return "EFFECT_STATE_UNKNOWN";
    case EFFECT_CLOSED:
        return "EFFECT_CLOSED";
    case EFFECT_OPENED:
        return "EFFECT_OPENED";
    case EFFECT_CALC:
        return "EFFECT_CALC";
    case EFFECT_CALC_ASYNCH:
        return "EFFECT_CALC_ASYNCH";
    default:
        return "??? (this is not a known state)";
    }
}

const char* FlagName(uint32_t mask) {
    // The low byte belongs to the state and is cut off first. The switch compares the whole
    // remaining mask, so two flags passed together get the fallback text.
    switch (mask & ~0xFFu) {
    case EFFECT_GLOBAL_PLAYING:
        return "EFFECT_GLOBAL_PLAYING";
    case EFFECT_LOCAL_PLAYING:
        return "EFFECT_LOCAL_PLAYING";
    case EFFECT_WAS_RESETED:
        return "EFFECT_WAS_RESETED";
    case EFFECT_DEFAULT:
        return "EFFECT_DEFAULT";
    case EFFECT_HAS_ASYNCH_FILL_FUNC:
        return "EFFECT_HAS_ASYNCH_FILL_FUNC";
    default:
        return "??? (this is not a known state)";
    }
}

} // namespace

// Both remember capabilities are added to whatever the caller asks for, so SetActive and SetBypass
// can record the earlier setting unless ClearCapabilities removes them later.
CAudioEffect::CAudioEffect(uint32_t mode, uint32_t caps, const TAudioEffectSettings* s)
    : playMode(mode), capabilities(caps | CAP_REMEMBER_BYPASS | CAP_REMEMBER_ACTIVE),
      host(GetProgramAudioHost()) {
    InitEffectSettings(&settings);
    if (s) {
        settings = *s;
    }
    sampleRate = settings.sampleRate > 0 ? settings.sampleRate : GetDefaultSampleRate();
    // A format is 4 plus bit 0 for float and bit 1 for stereo: 6 is 16-bit stereo, 7 is float
    // stereo.
    processingFormat = 6;
    if (capabilities & CAP_FLOAT)
        processingFormat = 7;
    if (capabilities & CAP_STEREO)
        processingFormat |= 0x2;
    InitializeCriticalSection(&lock);
}

CAudioEffect::~CAudioEffect() {
    RemoveBackupRecord(nullptr, false);
    FreeStateBlob();
    ClearAsynchFillFunc();
    FreeDataBuffers();
    DropFillRecord();
    delete spareFillRecord;
    spareFillRecord = nullptr;
    // A lent owner record belongs to the caller of the current operation; just an owned copy is
    // freed here.
    if (ownerData && !ownerLent)
        FreeSpecificData(ownerData);
    delete displayHandle;
    for (int32_t i = 0; i < parameterCount; ++i) {
        // EffectFree is told the size of the block, which for a name is its length plus the
        // terminating zero. The name has to be freed before the parameter record that points to
        // it.
        EffectFree(parameters[i]->name, static_cast<int32_t>(std::strlen(parameters[i]->name) + 1));
        EffectFree(parameters[i], sizeof(TAudioParameter));
    }
    EffectFree(parameters, parameterCount * static_cast<int32_t>(sizeof(void*)));
    DeletePresetBanks(-1);
    if (dataParameters) {
        while (CAudioParameterBuffer* b = dataParameters->RemoveHead())
            delete b;
        delete dataParameters;
    }
    DeleteCriticalSection(&lock);
}

// ---- state ----------------------------------------------------------------------------------

namespace {

// Threads in WaitWhileCalculating: a state change wakes them (one system call, no lock) only
// when there are any.
std::atomic<int32_t> g_stateWaiters{0};

// The futex call works on the address of a plain 32-bit word. The assertion stops the build where
// the atomic has another size or hides a lock, because the cast would then be wrong.
uint32_t* FutexWord(std::atomic<uint32_t>& word) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free);
    return reinterpret_cast<uint32_t*>(&word);
}

} // namespace

// Replaces the low byte and keeps the flags; a value above 10 is stored as 0. For example, word
// 0x102 with value 4 becomes 0x104. A failed exchange reloads old, so a flag set by another thread
// in between is carried into the next try.
void CAudioEffect::SetState(uint32_t value) {
    uint32_t v = value > 10 ? 0 : value;
    uint32_t old = stateWord.load();
    while (!stateWord.compare_exchange_weak(old, (old & ~0xFFu) | v)) {
    }
    // Read after the new state is stored, while a waiter counts itself before it reads the state.
    // With this order either the waiter sees the new state or this line sees the waiter, so no
    // wake is lost.
    if (g_stateWaiters.load() > 0)
        syscall(SYS_futex, FutexWord(stateWord), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Bits in the low byte of mask are ignored, so a flag call cannot alter the state. The answer is
// the whole new word, state byte included, built from the fetched value and not from a second
// read.
uint32_t CAudioEffect::SetStateFlags(uint32_t mask) {
    return stateWord.fetch_or(mask & ~0xFFu) | (mask & ~0xFFu);
}
uint32_t CAudioEffect::ClearStateFlags(uint32_t mask) {
    return stateWord.fetch_and(~(mask & ~0xFFu)) & ~(mask & ~0xFFu);
}

// Severities up to 2 are silent, 3 is logged as an error and higher ones as a panic. A closed
// effect carrying EFFECT_STATE_FLAG_2000000 logs nothing.
void CAudioEffect::LogStateFailure(const char* message, int32_t severity, const char* context) {
    if (severity <= 0 || severity == 1 || severity == 2)
        return;
    if (GetState() == EFFECT_CLOSED && (stateWord & EFFECT_STATE_FLAG_2000000))
        return;
    const char* prefix = severity == 3 ? "ERROR:" : "PANIC:";
    if (context)
        TraceLog("Audio Effect %s%s %s\n", prefix, message, context);
    else
        TraceLog("Audio Effect %s%s\n", prefix, message);
}

bool CAudioEffect::CheckState(uint32_t required, int32_t severity, bool negate, const char* context) {
    // With negate the check passes when the state differs from required; without it, when the two
    // are equal.
    bool ok = (GetState() == required) != negate;
    if (!ok) {
        char message[100];
        if (negate)
            std::snprintf(message, sizeof message, "wrong state (%s) ", StateName(GetState()));
        else
            std::snprintf(message, sizeof message, "actual state=%s -- required state=%s ",
                          StateName(GetState()), StateName(required));
        // Severity 4 is lowered to 3 here and so logged as an error, whereas CheckStateFlag stays
        // silent for 4.
        LogStateFailure(message, severity == 4 ? 3 : severity, context);
    }
    return ok;
}

// One set bit of mask is enough to count as set. The result is in bit 0 and the current flags are
// in the upper bits, so callers must test bit 0: a failed check can still return a nonzero value.
uint32_t CAudioEffect::CheckStateFlag(uint32_t mask, int32_t severity, bool expectClear,
                                      const char* context) {
    bool set = (stateWord & mask & ~0xFFu) != 0;
    bool ok = set != expectClear;
    if (!ok && severity != 4) {
        char message[100];
        std::snprintf(message, sizeof message, expectClear ? "state flag %s set " : "state flag %s not set ",
                      FlagName(mask));
        LogStateFailure(message, severity, context);
    }
    return (stateWord & ~0xFFu) | (ok ? 1u : 0u);
}

bool CAudioEffect::TakeModified(bool clear) {
    bool set = (stateWord & EFFECT_MODIFIED) != 0;
    if (set && clear)
        ClearStateFlags(EFFECT_MODIFIED);
    return set;
}

bool CAudioEffect::TakeWasReset(bool clear) {
    bool set = (stateWord & EFFECT_WAS_RESETED) != 0;
    if (set && clear)
        ClearStateFlags(EFFECT_WAS_RESETED);
    return set;
}

// ---- play mode and switches -------------------------------------------------------------------

uint32_t CAudioEffect::SetPlayMode(uint32_t mode, bool notify) {
    // Forbidden bits are dropped before the comparison below, so a request that shrinks to the
    // present mode sends no notification.
    if (capabilities & CAP_NO_BYPASS)
        mode &= ~PLAYMODE_BYPASSED;
    if (capabilities & CAP_NO_SWITCH_OFF)
        mode &= ~PLAYMODE_OFF;
    notify = notify && mode != GetPlayMode();
    bool offChanged = ((mode ^ playMode) & PLAYMODE_OFF) != 0;
    Lock(25);
    // Storing the whole mode also removes a block-bypass mark unless the caller passed it in.
    // EndBlockBypass then finds no mark and leaves the bypass chosen here alone.
    playMode = mode;
    if (offChanged) {
        IAudioEffect* ref = CloneIf(true);
        if (mode & PLAYMODE_OFF) {
            // Asked after the new mode is stored, because IsSwitchedOn is virtual and an override
            // may answer differently from the PLAYMODE_OFF bit.
            if ((stateWord & EFFECT_USER_LOCAL_STARTED) && !IsSwitchedOn())
                StopUserLocal();
        } else {
            // An effect switched on in the middle of playback catches up on the starts it missed,
            // the global one before the local one. Latency is determined again even if the global
            // start had already been done.
            if (stateWord & EFFECT_GLOBAL_PLAYING) {
                if (!(stateWord & EFFECT_USER_GLOBAL_STARTED))
                    StartUserGlobal();
                DetermineLatency(false);
            }
            // A bypassed effect, or one with nothing to process, does not get its local start
            // here.
            if ((stateWord & EFFECT_LOCAL_PLAYING) && !(stateWord & EFFECT_USER_LOCAL_STARTED) &&
                !IsBypassed() && IsProcessingNeeded())
                StartUserLocal();
        }
        if (ref)
            ref->Release();
    }
    Unlock(25);
    // Runs after this method's own lock is released. Under SetActive and SetBypass their outer
    // hold of the same lock is still in place.
    if (notify)
        UpdateParameter(-1);
    return playMode;
}

uint32_t CAudioEffect::SetActive(bool on, int32_t, bool remember) {
    if (on)
        ResetPositions(1);
    // Records the present condition before it changes. An active effect gets the pending mark
    // without PLAYMODE_WAS_OFF, so RestoreActive later switches it on; a second remembering call
    // overwrites the first record.
    if (remember && (capabilities & CAP_REMEMBER_ACTIVE)) {
        uint32_t m = playMode | PLAYMODE_ACTIVE_PENDING;
        m = IsActive() ? (m & ~PLAYMODE_WAS_OFF) : (m | PLAYMODE_WAS_OFF);
        playMode = m;
    }
    Lock(26);
    if (on)
        ClearPlayModeBits(PLAYMODE_OFF, true);
    else
        SetPlayModeBits(PLAYMODE_OFF, true);
    Unlock(26);
    SetStateFlags(EFFECT_MODIFIED);
    // Bit 0 tells whether the requested condition was reached. An effect with CAP_NO_SWITCH_OFF
    // that is on therefore answers 0 there when told to switch off.
    bool result = on ? IsActive() : !IsActive();
    return (stateWord & ~0xFFu) | (result ? 1u : 0u);
}

bool CAudioEffect::RestoreActive() {
    if ((capabilities & CAP_REMEMBER_ACTIVE) && (playMode & PLAYMODE_ACTIVE_PENDING)) {
        bool on = !(playMode & PLAYMODE_WAS_OFF);
        // The pending mark goes first, and the restoring call passes remember as false, so a
        // restore is used once and does not record itself.
        ClearPlayModeBits(PLAYMODE_ACTIVE_PENDING, true);
        SetActive(on, 0, false);
    }
    return IsActive();
}

uint32_t CAudioEffect::SetBypass(bool bypass, int32_t, bool remember) {
    if (remember && (capabilities & CAP_REMEMBER_BYPASS)) {
        uint32_t m = playMode | PLAYMODE_BYPASS_PENDING;
        // Reads the bypass through GetPlayMode, which hides a bypass set for one block. Reading
        // playMode directly would remember that passing bypass as a lasting one.
        m = (GetPlayMode() & PLAYMODE_BYPASSED) ? (m | PLAYMODE_WAS_BYPASSED) : (m & ~PLAYMODE_WAS_BYPASSED);
        playMode = m;
    }
    Lock(27);
    if (bypass)
        SetPlayModeBits(PLAYMODE_BYPASSED, true);
    else
        ClearPlayModeBits(PLAYMODE_BYPASSED, true);
    Unlock(27);
    SetStateFlags(EFFECT_MODIFIED);
    bool result = bypass ? IsBypassed() : !IsBypassed();
    return (stateWord & ~0xFFu) | (result ? 1u : 0u);
}

// The bypass bit and its mark are set in one exchange, so no reader sees one without the other. A
// failed exchange reloads m and tests it again; if a bypass has appeared meanwhile, the answer is
// 0 and the caller has nothing to clear.
int32_t CAudioEffect::BypassForBlock() {
    if (capabilities & CAP_NO_BYPASS)
        return 0;
    uint32_t m = playMode.load();
    while (!(m & PLAYMODE_BYPASSED))
        if (playMode.compare_exchange_weak(m, m | PLAYMODE_BYPASSED | PLAYMODE_BLOCK_BYPASS))
            return 1;
    return 0;
}

// Clears the bypass just while the mark is still there. If SetPlayMode replaced the mode during
// the block, the loop ends without a change.
void CAudioEffect::EndBlockBypass(bool clear) {
    uint32_t m = playMode.load();
    while (clear && (m & PLAYMODE_BLOCK_BYPASS))
        if (playMode.compare_exchange_weak(m, m & ~(PLAYMODE_BLOCK_BYPASS | PLAYMODE_BYPASSED)))
            return;
}

bool CAudioEffect::RestoreBypass() {
    if ((capabilities & CAP_REMEMBER_BYPASS) && (playMode & PLAYMODE_BYPASS_PENDING)) {
        bool was = (playMode & PLAYMODE_WAS_BYPASSED) != 0;
        ClearPlayModeBits(PLAYMODE_BYPASS_PENDING, true);
        SetBypass(was, 0, false);
    }
    return IsBypassed();
}

uint32_t CAudioEffect::SetCapabilities(uint32_t bits) {
    uint32_t old = capabilities;
    capabilities |= bits;
    // The exclusive or leaves the bits that really changed, so setting a bit that is already there
    // does not mark the effect as modified.
    if ((old ^ capabilities) & CAP_MODIFIES)
        SetStateFlags(EFFECT_MODIFIED);
    return capabilities;
}

uint32_t CAudioEffect::ClearCapabilities(uint32_t bits) {
    uint32_t old = capabilities;
    capabilities &= ~bits;
    if ((old ^ capabilities) & CAP_MODIFIES)
        SetStateFlags(EFFECT_MODIFIED);
    return capabilities;
}

// ---- identity, host, settings, properties ------------------------------------------------------

const char* CAudioEffect::GetName() {
    return "No Effect";
}

void CAudioEffect::SetHost(IAudioHost* h) {
    // A null host is ignored and the present one stays.
    if (!h)
        return;
    host = h;
}

// The effect's own schemes narrow the request first unless ignoreOwn is set. What remains must
// equal one of the four schemes exactly, so a request naming several can pass when the effect
// supports just one of them.
bool CAudioEffect::TestPlayScheme(uint32_t bits, bool ignoreOwn) {
    uint32_t s = bits & SCHEME_MASK;
    if (!ignoreOwn)
        s &= settings.playScheme;
    return s == SCHEME_ASYNCH || s == SCHEME_SYNCH || s == SCHEME_LATENCY || s == SCHEME_OFFSET;
}

uint32_t CAudioEffect::SetSettings(const TAudioEffectSettings* s) {
    if (!s)
        return settings.host;
    int32_t kind = settings.creationKind;
    // Takes over the first 11 words; later fields keep their values. creationKind is put back
    // because it describes this effect and not the source. A zero host is replaced by the handle
    // of the present host.
    std::memcpy(&settings, s, 11 * sizeof(uint32_t));
    settings.creationKind = kind;
    if (settings.host == 0)
        settings.host = AudioHostHandle(GetHost());
    return settings.host;
}

// Copies bits 16 to 23 alone: own 0x11223344 with other 0xAABBCCDD gives 0x11BB3344.
void CAudioEffect::CopySourceFlags(const TAudioEffectSettings* other) {
    if (other)
        settings.word6 = (settings.word6 & ~0x00FF0000u) | (other->word6 & 0x00FF0000u);
}

int32_t CAudioEffect::SetProperty(int32_t kind, int32_t value) {
    switch (kind) {
    case 1:
        sampleRate = value;
        return 0;
    case 4:
        // A rejected format does not leave the earlier one in place: the field becomes 0 and the
        // caller gets AE_ERR_FORMAT. Cases 5 and 11 act the same way.
        if (!IsValidSampleFormat(value)) {
            inputFormat = 0;
            return AE_ERR_FORMAT;
        }
        inputFormat = static_cast<uint8_t>(value);
        // The processing format follows the input format, raised by the capabilities: input 4 with
        // CAP_STEREO alone gives 6. Setting property 4 after property 11 therefore overwrites the
        // value set through 11.
        processingFormat = static_cast<uint8_t>(value | ((capabilities & CAP_FLOAT) ? 1 : 0) |
                                                ((capabilities & CAP_STEREO) ? 2 : 0));
        return 0;
    case 5:
        if (!IsValidSampleFormat(value)) {
            outputFormat = 0;
            return AE_ERR_FORMAT;
        }
        outputFormat = static_cast<uint8_t>(value);
        return 0;
    case 11:
        if (!IsValidSampleFormat(value)) {
            processingFormat = 0;
            return AE_ERR_FORMAT;
        }
        processingFormat = static_cast<uint8_t>(value);
        return 0;
    case 12:
        // The value is a size hint for the first buffer; an existing buffer is kept and the call
        // still answers 0.
        if (value > 0 && !dataBuffer)
            return CreateDataBuffer(value);
        return 0;
    default:
        return -1;
    }
}

// An unknown kind also returns 0 and puts -1 in out, so the caller has to look at the value and
// not just at the return code.
int32_t CAudioEffect::GetProperty(int32_t kind, int32_t* out) {
    if (!out)
        return AE_ERR_NULL;
    switch (kind) {
    case 1:
        *out = sampleRate;
        break;
    case 2:
        *out = (processingFormat & 0x2) ? 2 : 1;
        break;
    case 3:
        *out = (processingFormat & 0x1) ? 2 : 1;
        break;
    case 4:
        *out = inputFormat;
        break;
    case 5:
        *out = outputFormat;
        break;
    case 11:
        *out = processingFormat;
        break;
    case 12:
        *out = dataBuffer ? 1 : 0;
        break;
    default:
        *out = -1;
        break;
    }
    return 0;
}

int32_t CAudioEffect::GetEffectInfo(TAudioEffectInfo* info) {
    if (!info)
        return AE_ERR_NULL;
    std::memset(info, 0, sizeof *info);
    info->name = GetName();
    info->typeId = GetTypeId();
    info->asynch = (capabilities & CAP_ASYNCH) != 0;
    info->synch = (capabilities & CAP_SYNCH) != 0;
    info->queried = (capabilities & CAP_QUERIED) != 0;
    info->playMode = GetPlayMode();
    info->state = GetState();
    info->sampleRate = sampleRate;
    info->channels = (processingFormat & 0x2) ? 2 : 1;
    info->hasDataBuffer = dataBuffer != nullptr;
    return 0;
}

int32_t CAudioEffect::GetProcessingCost() {
    int32_t t = GetTypeId();
    // Both ends of a range count: type 38 costs 5, while type 40 lies between two ranges and falls
    // through to 0.
    auto in = [t](int32_t a, int32_t b) { return t >= a && t <= b; };
    if (in(22, 38) || in(41, 58))
        return 5;
    if (in(61, 78) || in(81, 98) || in(101, 118) || in(121, 138) || in(171, 188))
        return 3;
    if (t == 203 || t == 353 || t == 363)
        return 10;
    if (t == 210)
        return 4;
    if (t == 237 || t == 400 || t == 401)
        return 5;
    if (t == 239)
        return 15;
    return 0;
}

// A positive preferred size wins, then the host's block size; 0 means that neither gave one.
int32_t CAudioEffect::GetFillBlockSize() {
    if (settings.preferredBlock > 0)
        return settings.preferredBlock;
    int32_t b = host ? host->GetBlockSize() : 0;
    return b > 0 ? b : 0;
}

int32_t CAudioEffect::GetPreferredFormat(int32_t query) {
    switch (query) {
    case 4:
        return 4 | ((capabilities & CAP_FLOAT) ? 1 : 0) | ((capabilities & CAP_STEREO) ? 2 : 0);
    case 5:
        return (capabilities & CAP_STEREO) ? 7 : 5;
    case 6:
        if (!(capabilities & CAP_FLOAT))
            return 6;
        // Type 15 settles for 6 when the host offers both 5 and 6; without a host it gets 7 like
        // the other float effects.
        if (GetTypeId() == 15)
            return (host && host->IsSampleFormatAvailable(5) && host->IsSampleFormatAvailable(6)) ? 6 : 7;
        return 7;
    case 7:
        return 7;
    default:
        return 0;
    }
}

// CAP_QUERIED is set whatever the answer, while the play mode records the query for answers 1 and
// 2 alone. The base class answers -1.
int32_t CAudioEffect::QueryCapabilityHook() {
    capabilities |= CAP_QUERIED;
    int32_t r = UserQueryCapability();
    if (r == 1 || r == 2)
        playMode |= PLAYMODE_CAPABILITY_QUERIED;
    return r;
}

// A single effect acts as a list of one: it returns itself or null, and FindNextEff has nothing
// further. Flag 0x8 leaves out effects with CAP_MODIFIES.
IAudioEffect* CAudioEffect::FindFirstEff(int32_t type, uint32_t flags) {
    if ((flags & 0x8) && (capabilities & CAP_MODIFIES))
        return nullptr;
    return MatchesEffectType(GetTypeId(), type) ? this : nullptr;
}

intptr_t CAudioEffect::Control(int32_t code, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    switch (code) {
    case 11:
        return reinterpret_cast<intptr_t>(backup);
    // Forgets the backup record without freeing it. Code 11 hands out the pointer, and whoever
    // took it has to look after the record from here on.
    case 12:
        backup = nullptr;
        return 0;
    default:
        return 0;
    }
}

// ---- sample formats ---------------------------------------------------------------------------

int32_t CAudioEffect::ConvertLength(int32_t bytes, int32_t target, int32_t source) {
    if (!IsValidSampleFormat(target) || !IsValidSampleFormat(source))
        return 0;
    if (target == source || bytes == 0)
        return bytes;
    // The product is formed in 64 bits so that a long buffer cannot overflow it. 400 bytes of
    // 16-bit mono (2 bytes per frame) become 1600 bytes of float stereo (8 per frame).
    return static_cast<int32_t>(static_cast<int64_t>(bytes) * BytesPerFrame(target) / BytesPerFrame(source));
}

// Converts in place and widens only: mono may become stereo and 16-bit may become float, never the
// reverse. bytes is the size of the result in the target format, and the buffer must have room for
// that much, not just for the source.
int32_t CAudioEffect::ConvertSamples(void* buffer, int32_t bytes, int32_t source, int32_t target) {
    if (!IsValidSampleFormat(target))
        return AE_ERR_FORMAT;
    bool ok = (target == 4 && source == 4) || (target == 5 && (source == 4 || source == 5)) ||
              (target == 6 && (source == 4 || source == 6)) || (target == 7 && IsValidSampleFormat(source));
    if (!ok)
        return AE_ERR_NOT_SUPPORTED;
    if (source == target || !buffer || bytes <= 0)
        return 0;
    int32_t frames = bytes / BytesPerFrame(target);
    bool toStereo = (target & 2) && !(source & 2);
    bool toFloat = (target & 1) && !(source & 1);
    // Counts the source values to read. 1600 bytes of target 7 are 200 frames: from mono that
    // means 200 values, from 16-bit stereo 400.
    int32_t samples = toStereo ? frames : frames * ((target & 2) ? 2 : 1);
    auto* i16 = static_cast<int16_t*>(buffer);
    auto* f = static_cast<float*>(buffer);
    // Backwards, so the wider result may overwrite its narrower source.
    for (int32_t i = samples - 1; i >= 0; --i) {
        if (toFloat) {
            // The value is held in v before anything is written, since at low indexes the output
            // covers the sample being read. The scale maps -32768 to -1.0 and 32767 to just below
            // 1.0.
            float v = i16[i] * (1.0f / 32768.0f);
            if (toStereo) {
                f[2 * i + 1] = v;
                f[2 * i] = v;
            } else {
                f[i] = v;
            }
        } else if (target & 1) {
            // Reached for float mono to float stereo, because equal formats have already returned
            // and toFloat is false here.
            float v = f[i];
            f[2 * i + 1] = v;
            f[2 * i] = v;
        } else {
            int16_t v = i16[i];
            i16[2 * i + 1] = v;
            i16[2 * i] = v;
        }
    }
    return 0;
}

// ---- lifetime and locking ----------------------------------------------------------------------

bool CAudioEffect::Lock(int32_t, int32_t) {
    // The lock rank is entered before the wait for the section, and Unlock leaves the two in
    // reverse order.
    AudioLockRankEnter(AUDIO_LOCK_EFFECT, "AudioEffect", __LINE__);
    EnterCriticalSectionCounted(&lock, "AudioEffect", __LINE__);
    return true;
}

bool CAudioEffect::Unlock(int32_t) {
    LeaveCriticalSectionCounted(&lock);
    AudioLockRankLeave(AUDIO_LOCK_EFFECT);
    return false;
}

// Away from offline work a try, which cannot wait, so it neither takes part in the lock order nor in
// the counted statistics (whose first count on a thread registers it, which allocates).
bool CAudioEffect::TakeLock() {
    if (ProcessesOffline())
        return Lock(8);
    return TryEnterCriticalSection(&lock) != FALSE;
}

void CAudioEffect::LeaveTaken() {
    // The question is asked again here, so offline work must not begin or end between TakeLock and
    // this call; otherwise the counted and plain forms would not pair up.
    if (ProcessesOffline()) {
        Unlock(8);
        return;
    }
    LeaveCriticalSection(&lock);
}

// Zero bytes are silence in both the 16-bit and the float formats. The buffer and the channel set
// are handled separately, and a null one is skipped.
void CAudioEffect::SilenceBlock(void* destination, int32_t bytes, TChannelBufferSet* set) {
    if (destination && bytes > 0)
        std::memset(destination, 0, bytes);
    if (set)
        for (void* c : set->channels)
            if (c && set->channelBytes > 0)
                std::memset(c, 0, set->channelBytes);
}

int32_t CAudioEffect::Release(int32_t) {
    // One atomic decrement decides who closes the effect.
    int32_t left = referenceCount.fetch_sub(1) - 1;
    if (left > 0)
        return left;
    // The count had already reached zero: the decrement is undone and the call answers -1.
    if (left < 0) {
        referenceCount.fetch_add(1);
        return -1;
    }
    Lock(2);
    SetStateFlags(EFFECT_CLOSING);
    if (stateWord & EFFECT_LOCAL_PLAYING)
        LocalPlayStop();
    if (stateWord & EFFECT_GLOBAL_PLAYING)
        GlobalPlayStop();
    // If the stops did not bring the state back to EFFECT_OPENED, the effect lives on. The
    // reference is given back, so the caller that gets -1 still holds it.
    if (GetState() != EFFECT_OPENED) {
        ClearStateFlags(EFFECT_CLOSING);
        referenceCount.fetch_add(1);
        Unlock(2);
        return -1;
    }
    // Left before the deletion below, because the destructor destroys this critical section.
    Unlock(2);
    if (GetUseCount() > 0) {
        // Still attached through its interface part: the last ReleaseGraphicInterface deletes it.
        ClearStateFlags(EFFECT_CLOSING);
        // With one reference the count went from 1 to 0 and returns to 1 below. When the last
        // display lets go, ReleaseGraphicInterface calls Release again, which takes it to 0 and
        // deletes the effect.
        releasePending = true;
        referenceCount.fetch_add(1);
        return 1;
    }
    SetState(EFFECT_CLOSED);
    delete this;
    return 0;
}

// Waits, at most about a second, for the state to leave the calculating ones: each state change
// wakes the wait. The answer is the milliseconds of the second left (1000: no wait).
int32_t CAudioEffect::WaitWhileCalculating() {
    if (!host || !host->IsThreadKindWorker(-1))
        return 1000;
    using Clock = std::chrono::steady_clock;
    // A fixed deadline on the steady clock keeps early wakes from lengthening the wait and is
    // untouched by changes of the system time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(1000);
    g_stateWaiters.fetch_add(1);
    int32_t left = 1000;
    for (;;) {
        // The whole word, flags included, is handed to the futex call, which sleeps only while the
        // word is unchanged. A change after this read makes the call return at once and the loop
        // looks again.
        const uint32_t word = stateWord.load();
        const uint32_t state = word & 0xFF;
        left = static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if ((state != EFFECT_CALC && state != EFFECT_CALC_ASYNCH) || left <= 0)
            break;
        const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        // The nanosecond part must stay below one second, so the rest is split: 1000000000 becomes
        // 1 second and 0 nanoseconds.
        timespec timeout{static_cast<time_t>(rest.count() / 1000000000),
                         static_cast<long>(rest.count() % 1000000000)};
        if (rest.count() > 0)
            syscall(SYS_futex, FutexWord(stateWord), FUTEX_WAIT_PRIVATE, word, &timeout, nullptr, 0);
    }
    g_stateWaiters.fetch_sub(1);
    // The clock may have passed the deadline, which would give a negative rest. A wait that ends
    // after about 250 ms answers about 750.
    return std::clamp(left, 0, 1000);
}

// ---- interface part ---------------------------------------------------------------------------

int32_t CAudioEffect::QueryGraphicInterface(uint32_t requested, void** out) {
    if (!out)
        return AE_ERR_NULL;
    // The highest requested kind wins: 3 asks for kinds 1 and 2 and gets 2. Without any of the
    // three bits the kind is -1.
    int32_t kind = (requested & 0x4) ? 4 : (requested & 0x2) ? 2 : (requested & 0x1) ? 1 : -1;
    // Counts the user whom ReleaseGraphicInterface later takes off. The pointer stored next is a
    // void pointer to one of two base classes, so the receiver must cast it back to the type that
    // IsInterfaceDelegate indicates.
    AddInterfaceUser(kind);
    *out = IsInterfaceDelegate() ? static_cast<void*>(static_cast<IAudioEffect*>(this))
                                 : static_cast<void*>(static_cast<CAFXInterface*>(this));
    // A display attached during playback is signalled at once.
    if (stateWord & EFFECT_LOCAL_PLAYING)
        SignalGraphicContexts(-1);
    return 0;
}

int32_t CAudioEffect::ReleaseGraphicInterface() {
    int32_t r = ReleaseInterface();
    if (r == 0 && GetUseCount() == 0 && releasePending) {
        // The owners let go while a display was attached: the effect goes with its last user.
        releasePending = false;
        // This may delete the effect, so nothing of the object is touched afterwards; r is a local
        // copy.
        Release();
    }
    return r;
}

int32_t CAudioEffect::SignalGraphicContexts(int32_t) {
    return SignalAllGraphicContexts();
}

int32_t CAudioEffect::DrawGraphicContext(int32_t key, void* target, int32_t left, int32_t top, int32_t right,
                                         int32_t bottom, int32_t) {
    // The display code hands a window handle; the effect draws on the class library's object.
    HWND window = static_cast<HWND>(target);
    // FromHandle may return a temporary wrapper that the class library later discards, so the
    // pointer is for this drawing call and must not be kept.
    CWnd* mapped = (window && ::IsWindow(window)) ? CWnd::FromHandle(window) : nullptr;
    if (!mapped)
        return AE_ERR_NOT_A_CHAIN;
    TAFXGrapicContextData* c = FindContext(key);
    if (!c)
        return AE_ERR_FAILED;
    int32_t size = 0;
    void* data = GetQueueEntryData(c->queueIndex, 0, &size);
    if (!data)
        return AE_ERR_FAILED;
    RECT r{left, top, right, bottom};
    return OnDrawGraphicContext(key, mapped, &r, data, size);
}

int64_t CAudioEffect::GetPosition(int32_t kind) {
    switch (kind) {
    case 0:
        return inputBytes;
    case 1:
        return outputBytes;
    case 2:
        return fillStartPosition;
    case 3:
    case 4: {
        // A negative start means that no fill position is set, and it is returned as it is.
        if (fillStartPosition < 0)
            return fillStartPosition;
        int32_t bpf = BytesPerFrame(kind == 3 ? outputFormat : inputFormat);
        // Adds the frames already put out to the start: with start 1000, 1600 output bytes and 4
        // bytes per frame, kind 3 gives 1400. A frame size of 0 adds nothing instead of dividing
        // by zero.
        return fillStartPosition + (bpf ? outputBytes / bpf : 0);
    }
    default:
        return -1;
    }
}
