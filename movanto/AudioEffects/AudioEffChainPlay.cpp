// The chain at play: starting and stopping along the chain, sample formats from one sub-effect to
// the next, processing in place, serving the fill requests of its sub-effects, and forwarding
// switches, parameters and settings to them.
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/LockOrder.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectTypeGroups.h"
#include "AudioEffects/FillRecords.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The value starts at zero, so a property the effect leaves unset reads as 0. Callers rely on
// that: kind 4 (input format) and kind 5 (output format) count as not known yet when they are 0.
int32_t FormatOf(IAudioEffect* e, int32_t kind) {
    int32_t v = 0;
    e->GetProperty(kind, &v);
    return v;
}

// Factors within a millionth of 1 count as 1, which lets marker positions pass through without
// needless rounding.
bool NearOne(double f) {
    return std::fabs(f - 1.0) < 1e-6;
}

// Tempo, pitch and resampling effects produce the chain's input; they are not run in place.
bool IsTempoGroupType(int32_t type) {
    return type >= 141 && type <= 168;
}

// Round half away from zero.
int64_t Nearest(double v) {
    // The cast truncates toward zero, so the half is added away from zero first: 2.5 becomes 3.0
    // and gives 3, -2.5 becomes -3.0 and gives -3, and 2.4 becomes 2.9 and gives 2.
    return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// Bypasses an effect (a chain: its effects) for the block in progress and puts the previous state
// back, without waiting (BypassForBlock). Held() is false while a chain among them is held by
// another thread: nothing is bypassed then, and the block is to be silent.
class TemporaryBypass {
public:
    TemporaryBypass(IAudioEffect* e, bool active) {
        if (!active || !e)
            return;
        auto* effect = static_cast<CAudioEffect*>(e);
        const int32_t r = effect->BypassForBlock();
        if (r < 0) {
            m_held = false;
            return;
        }
        // The effect is remembered only once its bypass has begun, so the destructor has nothing
        // to undo after a refusal. A result of 0 still needs the closing call, because a chain
        // keeps its list taken until EndBlockBypass.
        m_effect = effect;
        m_set = r > 0;
    }
    ~TemporaryBypass() {
        if (m_effect)
            m_effect->EndBlockBypass(m_set);
    }
    bool Held() const { return m_held; }
    // A copy would end the same bypass twice, and for a chain leave its list twice.
    TemporaryBypass(const TemporaryBypass&) = delete;
    TemporaryBypass& operator=(const TemporaryBypass&) = delete;

private:
    CAudioEffect* m_effect = nullptr;
    bool m_set = false;
    bool m_held = true;
};

} // namespace

// Works out the settings the sub-effects start with. The caller's settings are the base; the
// chain's own are read only when none are given, so the chain may be null as long as settings are
// passed.
int32_t DeriveSubEffectSettings(IAudioEffect* chain, TAudioEffectSettings* out,
                                const TAudioEffectSettings* in) {
    if (!out)
        return AE_ERR_RANGE;
    if (!in && !chain)
        return AE_ERR_NULL;
    *out = in ? *in : *chain->GetSettings();
    // Bits 1 to 3 of the scheme are not handed down to sub-effects, whichever path follows. The
    // result is stored at once, so the output already holds these settings when an error is
    // returned below.
    uint32_t s = out->playScheme & ~0xEu;
    out->playScheme = s;
    if (!(s & (SCHEME_LATENCY | SCHEME_OFFSET)))
        return 0;
    // Latency or offset cannot be combined with the asynchronous or synchronous scheme.
    // GlobalPlayStart takes this error as a failed start and starts no sub-effect.
    if (s & (SCHEME_ASYNCH | SCHEME_SYNCH))
        return AE_ERR_SCHEME;
    // A sub-effect of a chain that runs with latency or offset runs fill-driven.
    if (!((s & SCHEME_OFFSET) && (s & SCHEME_FILL_ALWAYS)))
        out->playScheme = (s & ~(SCHEME_LATENCY | SCHEME_OFFSET)) | SCHEME_ASYNCH;
    return 0;
}

// Entry point for a sub-effect that needs input. The owner record was filled by GiveOwnerCallback
// and holds two pointers, the chain and then the sub-effect. Only the first is needed here to find
// the chain; HandleSubEffectRequest reads the second.
int32_t ChainOwnerCallback(TAsynchFillRecord* record) {
    if (!record || !record->ownerRecord)
        return AE_ERR_NULL;
    const TAEISpecificData* owner = record->ownerRecord;
    if (owner->kind != 5)
        return AE_ERR_RANGE;
    if (!owner->data || owner->size < static_cast<int32_t>(sizeof(IAudioEffect*)))
        return AE_ERR_NO_MATCH;
    IAudioEffect* chain = nullptr;
    std::memcpy(&chain, owner->data, sizeof chain);
    // The bytes were written as an IAudioEffect pointer and must be read back as that type before
    // the cast, since the address of a base class can differ from that of the full object.
    auto* c = dynamic_cast<CAudioEffChain*>(chain);
    if (!c)
        return AE_ERR_NO_MATCH;
    return c->HandleSubEffectRequest(record);
}

// Divides the length held in a marker name of the form LEN_F_n or LEN_O_n by the factor. With
// factor 2, "LEN_F_1000" becomes "LEN_F_500". Runs of underscores are accepted and written back as
// one, and text before the tag or after the digits is dropped. A name that does not match is left
// untouched and gives false.
bool RescaleMarkerName(char* name, int32_t size, double factor) {
    if (!name || size <= 0 || factor <= 0)
        return false;
    const char* tag = std::strstr(name, "LEN");
    if (!tag)
        return false;
    const char* p = tag + 3;
    if (*p != '_')
        return false;
    while (*p == '_')
        ++p;
    char letter = *p;
    if (letter != 'F' && letter != 'O')
        return false;
    ++p;
    if (*p != '_')
        return false;
    while (*p == '_')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long long n = 0;
    // The loop stops taking digits once the number reaches 10^12, so it stays below 10^13 and
    // cannot overflow; further digits are ignored.
    while (*p >= '0' && *p <= '9' && n < 1000000000000LL)
        n = n * 10 + (*p++ - '0');
    if (n < 1)
        return false;
    char rebuilt[64];
    std::snprintf(rebuilt, sizeof rebuilt, "%s_%c_%lld", "LEN", letter,
                  static_cast<long long>(Nearest(static_cast<double>(n) / factor)));
    // Names hold 29 characters and the terminating zero.
    size_t room = static_cast<size_t>(size < 30 ? size : 30);
    // One place is kept for the terminating zero, so a longer name is cut. A size of 1 leaves an
    // empty name.
    size_t length = std::min(std::strlen(rebuilt), room - 1);
    std::memcpy(name, rebuilt, length);
    name[length] = 0;
    return true;
}

// ---- host, switches and marks -------------------------------------------------------------------

void CAudioEffChain::SetHost(IAudioHost* h) {
    {
        // The walk ends before the chain's own field is set. A null host is still passed to the
        // sub-effects, while the chain keeps the host it has.
        EffectWalkGuard walk(this);
        for (IAudioEffect* e = FindFirstEff(0, 0); e; e = FindNextEff(0, 0))
            e->SetHost(h);
    }
    if (h)
        host = h;
}

void CAudioEffChain::Reset() {
    EffectLockGuard guard(this, 0);
    EffectWalkGuard walk(this);
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        e->Reset();
    SetStateFlags(EFFECT_MODIFIED);
}

// With self set, the chain's own switch changes; otherwise the switch goes to the sub-effects and
// the chain's own stays as it is. Only the low byte of a sub-effect's answer counts as success.
uint32_t CAudioEffChain::SetActive(bool on, int32_t self, bool remember) {
    if (self) {
        // A chain that is playing is stopped while it still counts as active, and only then
        // switched off.
        if (!on && IsActive(false) && (stateWord & EFFECT_LOCAL_PLAYING))
            LocalPlayStop();
        return CAudioEffect::SetActive(on, 0, remember);
    }
    EffectWalkGuard walk(this);
    uint32_t all = 1;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        if (!(e->SetActive(on, 0, remember) & 0xFF)) {
            // The walk ends at the first refusal. Sub-effects before it keep the new state, those
            // after it the old one, and the caller gets 0. An empty chain gives 1.
            all = 0;
            break;
        }
    return all;
}

bool CAudioEffChain::RestoreActive() {
    if (playMode & PLAYMODE_ACTIVE_PENDING)
        CAudioEffect::RestoreActive();
    {
        EffectWalkGuard walk(this);
        for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
            e->RestoreActive();
    }
    return IsActive(true);
}

// Without any, only the chain's own switch counts. With any, at least one sub-effect must be
// active too, so an empty chain that is switched on still gives false.
bool CAudioEffChain::IsActive(bool any) {
    if (!CAudioEffect::IsActive(any))
        return false;
    if (!any)
        return true;
    return AskEffects(true, [this] {
        for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
            if (e->IsActive(true))
                return true;
        return false;
    });
}

// Works like SetActive: self selects the chain's own switch, otherwise the sub-effects are set in
// order until one refuses.
uint32_t CAudioEffChain::SetBypass(bool bypass, int32_t self, bool remember) {
    if (self) {
        CAudioEffect::SetBypass(bypass, 0, remember);
        return 1;
    }
    EffectWalkGuard walk(this);
    uint32_t all = 1;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        if (!(e->SetBypass(bypass, 0, remember) & 0xFF)) {
            all = 0;
            break;
        }
    return all;
}

// The sub-effects, as SetBypass sets them, through the processing path's take of the list.
int32_t CAudioEffChain::BypassForBlock() {
    if (!TakeEffects())
        return -1;
    int32_t set = 0;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        const int32_t r = static_cast<CAudioEffect*>(e)->BypassForBlock();
        if (r >= 0) {
            set |= r;
            continue;
        }
        // Those before the held one are put back as they were.
        for (IAudioEffect* d = effects.GetFirst(); d && d != e; d = effects.GetNext())
            static_cast<CAudioEffect*>(d)->EndBlockBypass(set != 0);
        LeaveTakenEffects();
        return -1;
    }
    return set;
}

void CAudioEffChain::EndBlockBypass(bool clear) {
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        static_cast<CAudioEffect*>(e)->EndBlockBypass(clear);
    LeaveTakenEffects();
}

bool CAudioEffChain::RestoreBypass() {
    if (playMode & PLAYMODE_BYPASS_PENDING)
        CAudioEffect::RestoreBypass();
    {
        EffectWalkGuard walk(this);
        for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
            if (e->TestPlayModeBits(PLAYMODE_BYPASS_PENDING))
                e->RestoreBypass();
    }
    return IsBypassed(true);
}

// The chain's own bypass decides first, unless its capabilities forbid bypassing. With any, the
// chain also counts as bypassed when all the sub-effects asked are. That second part walks the
// list under the waiting guard, so the processing methods here ask this chain with false.
bool CAudioEffChain::IsBypassed(bool any) {
    if ((playMode & PLAYMODE_BYPASSED) && !(capabilities & CAP_NO_BYPASS))
        return true;
    if (!any)
        return false;
    EffectWalkGuard walk(this);
    bool compound = IsCompound();
    int32_t asked = 0;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        // In a compound, effects that modify are left out of the vote, so one of them running does
        // not stop the compound from counting as bypassed.
        if (compound && e->TestCapabilities(CAP_MODIFIES))
            continue;
        ++asked;
        if (!e->IsBypassed(true))
            return false;
    }
    // If no effect was asked, because the chain is empty or all were left out, the chain is not
    // bypassed.
    return asked > 0;
}

uint32_t CAudioEffChain::SetPlayMode(uint32_t mode, bool notify) {
    EffectLockGuard guard(this, 25);
    return CAudioEffect::SetPlayMode(mode, notify);
}

// Without deep, only the chain's own mark is read and, if asked, cleared.
bool CAudioEffChain::TakeModified(bool clear, bool deep) {
    bool modified = CAudioEffect::TakeModified(clear);
    if (!deep)
        return modified;
    EffectWalkGuard walk(this);
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        modified = e->TakeModified(clear) || modified;
    return modified;
}

bool CAudioEffChain::IsSwitchedOn() {
    if (playMode & PLAYMODE_OFF)
        return false;
    // Asked inside a block, a chain another thread holds (its effects change) counts as on: its
    // own block then passes by its try.
    return AskEffects(true, [this] {
        for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
            if (e->IsSwitchedOn() || e->GetBufferedBytes() != 0)
                return true;
        return false;
    });
}

// Like IsSwitchedOn, but through the waiting walk, so this may block while another thread holds
// the chain.
bool CAudioEffChain::IsProcessingNeeded() {
    if (playMode & PLAYMODE_OFF)
        return false;
    EffectWalkGuard walk(this);
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        if (e->IsProcessingNeeded() || e->GetBufferedBytes() != 0)
            return true;
    return false;
}

int32_t CAudioEffChain::GetProcessingCost() {
    EffectWalkGuard walk(this);
    int32_t cost = 0;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        if (e->IsActive(true))
            cost += e->GetProcessingCost();
    return cost;
}

int32_t CAudioEffChain::ResetPositions(int32_t code) {
    EffectWalkGuard walk(this);
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        e->ResetPositions(code);
    return 0;
}

// ---- parameters of sub-effects ------------------------------------------------------------------

namespace {

// The occurrence-th effect of a type in the chain's depth-first search, or null.
IAudioEffect* Occurrence(IAudioEffect* chain, int32_t type, int32_t occurrence) {
    // Occurrences count from 0: for 2, the first match is found and the search moves on twice,
    // giving the third. Too few matches give null. The search keeps its position in the chain
    // between calls, so callers hold a walk guard around it and while they use the result.
    if (occurrence < 0)
        return nullptr;
    IAudioEffect* e = chain->FindFirstEff(type, 0);
    for (int32_t i = 0; e && i < occurrence; ++i)
        e = chain->FindNextEff(type, 0);
    return e;
}

} // namespace

// Type 0 means the chain's own parameters; another type means the given occurrence of that effect
// in the chain. The other parameter methods choose in the same way. When no such effect exists,
// the getters give 0 or null, which a caller cannot tell from a real value of 0, and the setters
// do nothing.
int32_t CAudioEffChain::GetParameterCount(int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterCount();
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterCount() : 0;
}

const char* CAudioEffChain::GetParameterNameById(int32_t id, int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterNameById(id);
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterNameById(id) : nullptr;
}

const char* CAudioEffChain::GetParameterNameByIndex(int32_t index, int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterNameByIndex(index);
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterNameByIndex(index) : nullptr;
}

int32_t CAudioEffChain::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def,
                                              int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterRangeById(id, minimum, maximum, def);
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterRangeById(id, minimum, maximum, def) : 0;
}

int32_t CAudioEffChain::GetParameterRangeByIndex(int32_t index, float* minimum, float* maximum, float* def,
                                                 int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterRangeByIndex(index, minimum, maximum, def);
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterRangeByIndex(index, minimum, maximum, def) : 0;
}

float CAudioEffChain::GetParameterValueById(int32_t id, int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterValueById(id);
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterValueById(id) : 0.0f;
}

float CAudioEffChain::GetParameterValueByIndex(int32_t index, int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::GetParameterValueByIndex(index);
    EffectWalkGuard walk(this);
    IAudioEffect* e = Occurrence(this, type, occurrence);
    return e ? e->GetParameterValueByIndex(index) : 0.0f;
}

void CAudioEffChain::SetParameterValueById(int32_t id, float value, int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::SetParameterValueById(id, value, true, true);
    EffectWalkGuard walk(this);
    if (IAudioEffect* e = Occurrence(this, type, occurrence))
        e->SetParameterValueById(id, value, true, true);
}

void CAudioEffChain::SetParameterValueByIndex(int32_t index, float value, int32_t type, int32_t occurrence) {
    if (type == 0)
        return CAudioEffect::SetParameterValueByIndex(index, value, true, true);
    EffectWalkGuard walk(this);
    if (IAudioEffect* e = Occurrence(this, type, occurrence))
        e->SetParameterValueByIndex(index, value, true, true);
}

// ---- channel buffers and formats ----------------------------------------------------------------

TChannelBufferSet* CAudioEffChain::GetChannelBuffers(int32_t count, int32_t bytes) {
    EffectLockGuard guard(this, 0);
    if (!channelBuffers) {
        channelBuffers = new (std::nothrow) TChannelBufferSet;
        if (!channelBuffers)
            return nullptr;
        InitChannelBufferSet(channelBuffers);
    }
    // A request for more than 32 channels is cut to 32 without an error. With a byte count of 0 or
    // less the channels are not touched and the set is returned as it is.
    if (count > 32)
        count = 32;
    for (int32_t i = 0; bytes > 0 && i < count; ++i) {
        // A channel found for this size is kept with its contents. Otherwise it is cleared before
        // it is set up again at the new size.
        if (!GetChannel(channelBuffers, i, bytes)) {
            ClearChannel(channelBuffers, i);
            SetChannel(channelBuffers, i, nullptr, bytes);
        }
    }
    return channelBuffers;
}

// Tells whether the sub-effects pull their input through callbacks. The asynchronous scheme needs
// a fill function for this unless relaxed is set; GlobalPlayStart sets relaxed when it passes the
// formats along.
bool CAudioEffChain::IsFillDriven(bool relaxed) {
    uint32_t scheme = settings.playScheme;
    bool asynch = (scheme & SCHEME_ASYNCH) != 0;
    if (asynch && (relaxed || (stateWord & EFFECT_HAS_ASYNCH_FILL_FUNC)))
        return true;
    uint32_t delayed = scheme & (SCHEME_LATENCY | SCHEME_OFFSET);
    // Exactly one of latency and offset counts. With both set neither comparison holds, and the
    // answer is false.
    return delayed == SCHEME_LATENCY || delayed == SCHEME_OFFSET;
}

int32_t CAudioEffChain::GiveOwnerCallback(IAudioEffect* sub) {
    // The cast to IAudioEffect matters: ChainOwnerCallback copies the first pointer out as that
    // type. The order matters too, as the sub-effect is read from the second place.
    IAudioEffect* pair[2] = {static_cast<IAudioEffect*>(this), sub};
    TAEISpecificData owner{5, pair, static_cast<int32_t>(sizeof pair), 0, nullptr};
    int64_t start = fillStartPosition >= 0 ? fillStartPosition : 0;
    // The 64-bit start position travels as a low and a high half: 5,000,000,000 goes as
    // 705,032,704 and 1. A negative position has been replaced by 0 before.
    int32_t r = sub->SetAsynchFillFunc(&owner, static_cast<uint32_t>(start),
                                       static_cast<int32_t>(start >> 32), ChainOwnerCallback);
    if (r == 0 && fillContext) {
        if (TAsynchFillRecord* subRecord = sub->GetFillContext()) {
            // The sub-effect gets the chain's fill source as well, provided both have a fill
            // context.
            subRecord->fillSource = fillContext->fillSource;
            subRecord->fillSourceBytes = fillContext->fillSourceBytes;
        }
    }
    return r;
}

// Passes sample formats along the chain so that each sub-effect's output format is the next one's
// input. A format given as 0 is taken from the chain; a given one is stored in the chain only
// where the chain has none, and does not replace one already there.
int32_t CAudioEffChain::PropagateSampleFormats(bool relaxed, int32_t input, int32_t output) {
    int32_t ownIn = FormatOf(this, 4), ownOut = FormatOf(this, 5);
    if (input == 0)
        input = ownIn;
    else if (ownIn == 0)
        SetProperty(4, input);
    if (output == 0)
        output = ownOut;
    else if (ownOut == 0)
        SetProperty(5, output);
    if (input == 0 || output == 0)
        return AE_ERR_NOT_INITIALISED;
    // GlobalPlayStart calls this while it already holds both guards, so they have to allow nesting
    // on one thread.
    EffectLockGuard guard(this, 0);
    EffectWalkGuard walk(this);
    bool fill = IsFillDriven(relaxed);
    IAudioEffect* last = effects.GetLast();
    int32_t in = input;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        // When fill-driven, each effect may choose its output from its input and the last must
        // deliver the chain's output format. For three effects the path is input, choice of the
        // first, choice of the second, output. Otherwise the block is processed in place, so one
        // format, the input's, holds throughout.
        int32_t out = fill ? (e == last ? output : e->GetPreferredFormat(in)) : in;
        e->SetProperty(4, in);
        e->SetProperty(5, out);
        in = out;
    }
    return 0;
}

// ---- play brackets ------------------------------------------------------------------------------

int32_t CAudioEffChain::GlobalPlayStart(TAudioEffectSettings* s) {
    EffectLockGuard guard(this, 4);
    EffectWalkGuard walk(this);
    TAudioEffectSettings derived;
    TAudioEffectSettings* forSubs = nullptr;
    int32_t result = 0;
    if (s) {
        result = DeriveSubEffectSettings(this, &derived, s);
        forSubs = &derived;
        if (s->scheme != -1)
            PropagateSampleFormats(true, 0, 0);
    }
    for (IAudioEffect* e = effects.GetFirst(); e && result >= 0; e = effects.GetNext())
        result = e->GlobalPlayStart(forSubs);
    if (result >= 0)
        result = CAudioEffect::GlobalPlayStart(s);
    if (result < 0) {
        // Only sub-effects whose state says they are playing are stopped, which leaves out those
        // not yet reached.
        for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
            if (e->GetStateFlags() & EFFECT_GLOBAL_PLAYING)
                e->GlobalPlayStop();
        CAudioEffect::GlobalPlayStop();
    }
    return result;
}

// One failing sub-effect does not end the stop: the others and the chain itself are still stopped,
// and the first error is what the caller sees.
int32_t CAudioEffChain::GlobalPlayStop() {
    EffectLockGuard guard(this, 5);
    EffectWalkGuard walk(this);
    int32_t first = 0;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        if (e->GetStateFlags() & EFFECT_GLOBAL_PLAYING) {
            int32_t r = e->GlobalPlayStop();
            if (r < 0 && first == 0)
                first = r;
        }
    }
    int32_t own = CAudioEffect::GlobalPlayStop();
    return first < 0 ? first : own;
}

// Starts the chain itself before its sub-effects, the reverse of GlobalPlayStart. Formats are set
// anew on the way, by the same rule as in PropagateSampleFormats.
int32_t CAudioEffChain::LocalPlayStart(uint32_t flags) {
    int32_t result = CAudioEffect::LocalPlayStart(flags);
    EffectLockGuard guard(this, 6);
    EffectWalkGuard walk(this);
    int32_t chainIn = FormatOf(this, 4), chainOut = FormatOf(this, 5);
    bool fill = IsFillDriven();
    IAudioEffect* last = effects.GetLast();
    int32_t in = chainIn;
    std::vector<IAudioEffect*> started;
    for (IAudioEffect* e = effects.GetFirst(); e && result == 0; e = effects.GetNext()) {
        int32_t out = fill ? (e == last ? chainOut : e->GetPreferredFormat(in)) : in;
        // Formats and the callback have to be in place before the sub-effect starts, since a
        // fill-driven one gets its input through that callback.
        e->SetProperty(4, in);
        e->SetProperty(5, out);
        if (fill)
            GiveOwnerCallback(e);
        result = e->LocalPlayStart(flags);
        if (result >= 0)
            started.push_back(e);
        in = out;
    }
    if (result < 0) {
        // The ones before the failing one stop again, in reverse.
        for (auto it = started.rbegin(); it != started.rend(); ++it)
            (*it)->LocalPlayStop();
        // The chain was started first, so it is stopped last.
        CAudioEffect::LocalPlayStop();
    }
    return result;
}

int32_t CAudioEffChain::LocalPlayStop() {
    EffectLockGuard guard(this, 7);
    EffectWalkGuard walk(this);
    int32_t first = 0;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        if (e->GetStateFlags() & EFFECT_LOCAL_PLAYING) {
            int32_t r = e->LocalPlayStop();
            if (r != 0 && first == 0)
                first = r;
        }
    }
    if (first != 0)
        return first;
    return CAudioEffect::LocalPlayStop();
}

// ---- processing ---------------------------------------------------------------------------------

int32_t CAudioEffChain::DoEffect(void* buffer, int32_t bytes, int32_t processBytes, TAEISpecificData* owner,
                                 TChannelBufferSet* set, int32_t ignored) {
    uint32_t scheme = settings.playScheme;
    uint32_t kind = scheme & (SCHEME_SYNCH | SCHEME_LATENCY | SCHEME_OFFSET);
    if (GetEffectKind() != EFFECT_KIND_CHAIN ||
        (kind != SCHEME_SYNCH && kind != SCHEME_LATENCY && kind != SCHEME_OFFSET))
        return CAudioEffect::DoEffect(buffer, bytes, processBytes, owner, set, ignored);
    // The processing path never waits: while another thread changes the chain, this block passes
    // unchanged and the next one carries on.
    ChainTakeWalk walk(this);
    if (!walk.Held())
        return 0;
    int32_t result = 0;
    // With this scheme the buffer arrives without input, so the chain first fills it from its
    // source and then runs the sub-effects over it.
    if (scheme & SCHEME_FILL_ALWAYS) {
        if (!(stateWord & EFFECT_HAS_ASYNCH_FILL_FUNC))
            return AE_ERR_STATE;
        if (!owner && !ownerData) {
            TraceLog("CAudioEffChain::DoEffect (%s) error: owner data missing\n", GetName());
            return AE_ERR_NOT_INITIALISED;
        }
        // The caller's owner data stands in for the chain's own only during the fill. Both fields
        // are put back before the result is checked, so that an error cannot leave the chain
        // holding the caller's pointer.
        TAEISpecificData* saved = ownerData;
        bool savedLent = ownerLent;
        if (owner) {
            ownerData = owner;
            ownerLent = true;
        }
        result = FillFromSource(buffer, bytes, set);
        ownerData = saved;
        ownerLent = savedLent;
        if (result < 0)
            return result;
    }
    // Results of the sub-effects are not collected: the return value is that of the fill, or 0
    // when nothing was filled.
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        if (RunsInPlace(e))
            e->DoEffect(buffer, bytes, processBytes, owner, set, ignored);
    return result;
}

// Whether a sub-effect runs on a block in place. A chain inside is asked only for its own
// switches: its own processing skips what in it is off, so no deep query waits for its lock.
bool CAudioEffChain::RunsInPlace(IAudioEffect* e) {
    if (IsTempoGroupType(e->GetTypeId()))
        return false;
    const int32_t kind = e->GetEffectKind();
    if (kind == EFFECT_KIND_CHAIN || kind == EFFECT_KIND_COMPOUND)
        return e->IsActive(false) && !e->IsBypassed(false);
    return e->IsActive(true) && !e->IsBypassed(true);
}

// The rate of the switched-on tempo effects, depth first through the chains inside; false when
// one of those chains is being changed on another thread.
bool CAudioEffChain::CollectRate(TAERateState* rate) {
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
        if (e->GetTypeId() != 140) {
            const int32_t kind = e->GetEffectKind();
            if (kind != EFFECT_KIND_CHAIN && kind != EFFECT_KIND_COMPOUND)
                continue;
            // The kind alone does not prove the class, so the cast is checked and anything else is
            // passed over.
            auto* inner = dynamic_cast<CAudioEffChain*>(e);
            if (!inner)
                continue;
            ChainTakeWalk walk(inner);
            if (!walk.Held() || !inner->CollectRate(rate))
                return false;
            continue;
        }
        if (!e->IsSwitchedOn())
            continue;
        float lo, hi, def;
        // Parameter 0 is used as the factor only if the effect reports a range for it; without
        // this check, a missing parameter could turn the whole product into 0.
        if (e->TestCapabilities(0x2000000) || e->GetParameterRangeById(0, &lo, &hi, &def) <= 0)
            continue;
        rate->factor *= e->GetParameterValueById(0);
        if (e->GetParameterRangeById(17, &lo, &hi, &def) > 0 && e->GetParameterValueById(17) > 0.5f)
            rate->end = 1;
    }
    return true;
}

int32_t CAudioEffChain::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    // While another thread changes the chain, this block passes unchanged.
    ChainTakeWalk walk(this);
    if (!walk.Held())
        return 0;
    for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext())
        if (!e->TestPlayModeBits(PLAYMODE_BYPASSED | PLAYMODE_OFF))
            e->DoEffect(buffer, bytes, -1, nullptr, nullptr);
    return 0;
}

// Pulls a block from the end of the chain. With effects A, B and C, only C is called here; C asks
// for input through ChainOwnerCallback, HandleSubEffectRequest calls B, B asks in the same way for
// A, and A's request is met from the chain's source.
int32_t CAudioEffChain::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rate,
                                          TChannelBufferSet* set) {
    int32_t r = CheckCalcArguments(destination, bytes, set);
    if (r < 0)
        return r;
    // While another thread changes the chain (or a chain inside it), this block is silent and
    // the source is not read: nothing of it is lost.
    ChainTakeWalk walk(this);
    // The rate is gathered in a local and handed out only when complete. On the silent path the
    // caller's rate stays as it was.
    TAERateState collected{1.0f, 0};
    if (!walk.Held() || !CollectRate(&collected)) {
        SilenceBlock(destination, bytes, set);
        return 0;
    }
    if (rate)
        *rate = collected;
    IAudioEffect* last = effects.GetLast();
    int32_t in = FormatOf(this, 4), out = FormatOf(this, 5);
    if (!last || !IsActive(false)) {
        // Nothing to run: the chain's own source fills the block, widened by the caller's path.
        if (bytes < 1)
            return AE_ERR_FAILED;
        return FillFromSource(destination, bytes, set);
    }
    // A bypassed chain is still pulled through its effects, each bypassed just for its turn: the
    // last one here, the others in HandleSubEffectRequest. Asking with false reads only the
    // chain's own switch and takes no lock. The bypass is declared after the walk, so it ends
    // while the list is still held.
    TemporaryBypass bypass(last, IsBypassed(false));
    if (!bypass.Held()) {
        SilenceBlock(destination, bytes, set);
        return 0;
    }
    // The block arrives in the chain's input units; the last sub-effect answers in its output units.
    int32_t outBytes = ConvertLength(bytes, out, in);
    int32_t lastOut = FormatOf(last, 5);
    // An effect that names no output format is taken to deliver the chain's, and no conversion
    // follows.
    if (lastOut == out || lastOut == 0)
        return last->DoAsynchronEffect(destination, outBytes, ownerData, set);
    // The request is measured in the last effect's own format. If that has two-byte samples and
    // the chain puts out four-byte ones, 8192 bytes become 4096, which ConvertSamples then widens
    // in the same buffer.
    int32_t asked = ConvertLength(outBytes, lastOut, out);
    if (asked < 1)
        return AE_ERR_FAILED;
    r = last->DoAsynchronEffect(destination, asked, ownerData, set);
    if (r >= 0)
        r = ConvertSamples(destination, outBytes, lastOut, out);
    return r;
}

// Answers one sub-effect's wish for input: from its predecessor if it has one, otherwise from the
// chain's source. It is entered again for the same chain while the predecessor runs and asks in
// turn. Markers gathered on the way are moved to the request at the end.
int32_t CAudioEffChain::HandleSubEffectRequest(TAsynchFillRecord* request) {
    if (!request || !request->ownerRecord)
        return AE_ERR_NULL;
    // Asked on the processing path: while another thread changes the chain, the request is
    // answered with silence.
    ChainTakeWalk held(this);
    if (!held.Held()) {
        if (request->destination && request->byteCount > 0)
            std::memset(request->destination, 0, request->byteCount);
        return 0;
    }
    TAsynchFillRecord* own = fillContext;
    if (own)
        own->sharedValue = request->sharedValue;
    // A record with room for only one pointer leaves the requester null. It then matches no
    // effect, has no predecessor, and is served from the source just like the first effect.
    IAudioEffect* requester = nullptr;
    if (request->ownerRecord->data && request->ownerRecord->size >= static_cast<int32_t>(2 * sizeof(void*)))
        std::memcpy(&requester, static_cast<BYTE*>(request->ownerRecord->data) + sizeof(void*),
                    sizeof requester);
    int32_t result;
    double factor = 0.0;
    bool hasBuffer = request->destination != nullptr, hasLength = request->byteCount >= 1;
    if (hasBuffer && hasLength) {
        IAudioEffect* predecessor = nullptr;
        {
            // The walk gets its own scope because the list keeps its own position, and the
            // predecessor's request will walk this list again. It has to be finished before the
            // predecessor is called.
            EffectWalkGuard walk(this);
            IAudioEffect* before = nullptr;
            for (IAudioEffect* e = effects.GetFirst(); e; e = effects.GetNext()) {
                if (e == requester) {
                    predecessor = before;
                    break;
                }
                before = e;
            }
        }
        // Flag 0x4 asks for markers. The first request that carries it makes its sender the
        // calculating effect; requests nested inside it then leave the chain's flag alone, until
        // the same sender's request ends and clears both.
        if (own && !calculatingEffect) {
            if (request->flags & 0x4) {
                calculatingEffect = requester;
                own->flags |= 0x4;
            } else {
                own->flags &= ~0x4u;
            }
        }
        if (predecessor) {
            TemporaryBypass bypass(predecessor, IsBypassed(false));
            if (!bypass.Held()) {
                // A chain it would bypass is being changed elsewhere: silence, nothing read.
                std::memset(request->destination, 0, request->byteCount);
                result = 0;
            } else {
                if (own && (own->flags & 0x4))
                    if (TAsynchFillRecord* theirs = predecessor->GetFillContext())
                        theirs->sharedValue = request->sharedValue;
                result = predecessor->DoAsynchronEffect(request->destination, request->byteCount, ownerData,
                                                        nullptr);
                if (own && (own->flags & 0x4)) {
                    // Only an inverse resampler supplies a factor. In other cases it stays 0, and
                    // the markers pass on unscaled.
                    if (predecessor->GetTypeId() == EFFECT_TYPE_INVERSE_RESAMPLER)
                        factor = predecessor->GetParameterValueById(0);
                    predecessor->GetMarkers(own);
                }
            }
        } else {
            result = FillFromSource(request->destination, request->byteCount, nullptr);
        }
    } else if (hasBuffer || request->byteCount != 0) {
        result = AE_ERR_RANGE;
    } else if (own && own->ownerCallback) {
        // An empty request goes on to the chain's own owner.
        own->inputFormat = inputFormat;
        own->exchangeBuffer = nullptr;
        own->exchangeBytes = 0;
        // The chain's record takes over the marker flag from the request, so the owner sees the
        // same wish and the markers are passed back below.
        own->flags = (own->flags & ~0x4u) | (request->flags & 0x4u);
        result = own->ownerCallback(own);
    } else {
        result = AE_ERR_RANGE;
    }

    // Old markers of the request are dropped first, so it ends up with only those of this call.
    ClearFillMarkers(request);
    if (own && (own->flags & 0x4)) {
        request->position = own->position;
        bool rescale = factor > 0 && !NearOne(factor);
        // Items are moved, not copied: each leaves the chain's list before it joins the request's,
        // so it has one owner at a time and the chain's list ends empty. The cast from node to
        // item requires the node to be the first member of the item.
        while (TListNode* n = ListRemHead(&own->items, &own->itemCount, -2)) {
            auto* item = reinterpret_cast<TFillMarkerItem*>(n);
            if (rescale) {
                TAEMarker& m = item->marker;
                // With factor 2, a marker at 1000 moves to 500. A fill value of 0 or more is
                // divided in the same way; the value -2 means the length stands in the marker's
                // name, which is rewritten instead.
                m.position = Nearest(static_cast<double>(m.position) / factor);
                if (m.fill.value >= 0)
                    m.fill.value = Nearest(static_cast<double>(m.fill.value) / factor);
                else if (m.fill.value == -2)
                    RescaleMarkerName(m.fill.name, sizeof m.fill.name, factor);
            }
            ListAddTail(&request->items, &item->node, &request->itemCount, -2);
        }
    } else if (own) {
        // When no markers were asked for, those in the chain's record are discarded so they cannot
        // turn up in a later request.
        ClearFillMarkers(own);
    }
    // Only the request that claimed the role gives it up. A nested request comes from another
    // effect and leaves it in place for the outer one.
    if (calculatingEffect && calculatingEffect == requester) {
        calculatingEffect = nullptr;
        if (own)
            own->flags &= ~0x4u;
    }
    return result;
}
