// Chain sets in project and effect files, and the older effect-state chunks.
#include "AudioEffects/ChainSetFiles.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectChunks.h"
#include "AudioEffects/LockOrder.h"
#include "core/Logger.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "model/records/SampleInfo.h"
#include "model/records/ProjektInfo.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int32_t TYPE_NO_EFFECT = 3;
constexpr int32_t TYPE_TEMPO_PITCH = 148;
constexpr int32_t TYPE_RESAMPLE = 149;
constexpr int32_t MAX_READ_CHAINS = 3;

class EngineLock {
public:
    EngineLock() { EnterAudioEngineLock("ChainSetFiles", __LINE__); }
    ~EngineLock() { LeaveAudioEngineLock(); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;
};

// The container written around a set: an empty chain, 16-bit 44100 Hz, play flag 1.
IAudioEffect* MakeContainer() {
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.sampleRate = 44100;
    s.playScheme = 1;
    return CreateAudioEffect(EFFECT_TYPE_CHAIN, &s, 0, nullptr);
}

bool Nearly(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}

uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadWord(HMMIO h, uint32_t* v, int64_t* left) {
    unsigned char b[4];
    if (*left < 4 || mmioRead(h, reinterpret_cast<HPSTR>(b), 4) != 4)
        return false;
    *left -= 4;
    *v = Le32(b);
    return true;
}

void ReleaseAll(std::vector<IAudioEffect*>& v) {
    for (IAudioEffect*& e : v)
        if (e) {
            e->Release();
            e = nullptr;
        }
}

} // namespace

// ---- writing ----

namespace {

// The container and the "no effect" a set is written with never change: one of each serves
// every write.
CAudioEffect* ContainerPrototype() {
    static CAudioEffect* const container = dynamic_cast<CAudioEffect*>(MakeContainer());
    return container;
}

IAudioEffect* NoEffectPrototype() {
    static IAudioEffect* const none = CreateAudioEffect(TYPE_NO_EFFECT, nullptr, 0, nullptr);
    return none;
}

} // namespace

namespace {

bool IsMemoryFile(HMMIO h) {
    MMIOINFO about{};
    return mmioGetInfo(h, &about, 0) == MMSYSERR_NOERROR && about.fccIOProc == FOURCC_MEM;
}

// A chain set is hundreds of small fields: on a file on disk it is put together in memory and
// written in one piece, the same bytes without a seek and a write for each field.
template <typename Write> bool WriteThroughMemory(HMMIO h, Write write) {
    if (IsMemoryFile(h))
        return write(h);
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.adwInfo[0] = 64 * 1024;
    HMMIO m = mmioOpenA(nullptr, &info, MMIO_READWRITE | MMIO_CREATE);
    if (!m)
        return write(h);
    bool ok = write(m);
    int64_t n = 0;
    const char* bytes = win32::MmioMemoryContents(m, &n);
    ok = ok && bytes && n > 0 && n <= 0x7FFFFFFF && mmioWrite(h, bytes, static_cast<LONG>(n)) == n;
    mmioClose(m, 0);
    return ok;
}

} // namespace

bool WriteChainSetChunk(HMMIO h, IAudioEffect* const* chains, int32_t count, int32_t mode) {
    if (!h || !chains || count <= 0)
        return false;
    bool any = false;
    for (int32_t i = 0; i < count; ++i)
        any = any || chains[i];
    if (!any)
        return true;
    CAudioEffect* container = ContainerPrototype();
    IAudioEffect* none = NoEffectPrototype();
    if (!container || !none)
        return false;
    std::vector<IAudioEffect*> entries(chains, chains + count);
    for (IAudioEffect*& e : entries)
        if (!e)
            e = none;
    return WriteThroughMemory(h, [&](HMMIO to) {
        MMCKINFO list{};
        list.fccType = FOURCC_AUFX;
        if (mmioCreateChunk(to, &list, MMIO_CREATELIST) != MMSYSERR_NOERROR)
            return false;
        const bool saved = SaveChainWithEffects(to, container, entries.data(), count, mode,
                                                static_cast<int32_t>(EFFECT_CHUNK_VERSION));
        return mmioAscend(to, &list, 0) == MMSYSERR_NOERROR && saved;
    });
}

bool SaveChainSet(HMMIO h, IAudioEffect* const* chains, int32_t count, uint32_t flags) {
    if (count < 0)
        return false;
    if (!chains || count == 0)
        return true;
    std::vector<IAudioEffect*> copies(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        if (!chains[i])
            continue;
        IAudioEffect* c = chains[i]->Clone((flags & CHAIN_SET_FOR_EFFECT_FILE) ? 4 : 0);
        if (c && (flags & CHAIN_SET_FOR_EFFECT_FILE)) {
            for (IAudioEffect* e = c->FindFirstEff(140, FIND_BY_GROUP | FIND_SWITCHED_ON); e;
                 e = c->FindNextEff(140, FIND_BY_GROUP | FIND_SWITCHED_ON))
                SwitchEffectOff(e);
            if (c->GetEffectKind() == EFFECT_KIND_CHAIN) {
                c->RemoveInactiveEffects();
                if (c->GetEffectCount() < 1) {
                    c->Release();
                    c = nullptr;
                }
            }
        }
        copies[static_cast<size_t>(i)] = c;
    }
    const bool ok = WriteChainSetChunk(h, copies.data(), count, 0);
    ReleaseAll(copies);
    return ok;
}

bool SaveObjectChains(HMMIO h, PlayListEntry* o, uint32_t flags) {
    if (!o)
        return false;
    return SaveChainSet(h, GetObjectChains(o), GetObjectChainCount(o), flags);
}

bool SaveMasterChains(HMMIO h, ProjektInfo* a, uint32_t flags) {
    if (!a)
        return false;
    return SaveChainSet(h, a->pi_MasterAudioFXChains, a->pi_MasterAudioFXChains ? CHAIN_SET_SIZE : 0, flags);
}

// ---- reading ----

namespace {

// The list's contents read in one piece from a file on disk, as a memory file's list: the same
// chunks without a seek and a read for each field. False (nothing read, the file where it was)
// when that cannot be done.
template <typename Read> bool ReadThroughMemory(HMMIO h, const MMCKINFO* parent, Read read, bool* answer) {
    constexpr DWORD kLargest = 64u << 20;
    if (IsMemoryFile(h) || parent->ckid != FOURCC_LIST || parent->cksize < 4 || parent->cksize > kLargest)
        return false;
    const LONG here = mmioSeek(h, 0, SEEK_CUR);
    const LONG start = static_cast<LONG>(parent->dwDataOffset);
    if (here < 0 || mmioSeek(h, start, SEEK_SET) != start)
        return false;
    const uint32_t size = parent->cksize;
    std::vector<char> bytes(8 + size + (size & 1), 0);
    std::memcpy(bytes.data(), "LIST", 4);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>(size >> (8 * i));
    if (mmioRead(h, bytes.data() + 8, static_cast<LONG>(size)) != static_cast<LONG>(size)) {
        mmioSeek(h, here, SEEK_SET);
        return false;
    }
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = static_cast<LONG>(bytes.size());
    HMMIO m = mmioOpenA(nullptr, &info, MMIO_READ);
    if (!m) {
        mmioSeek(h, here, SEEK_SET);
        return false;
    }
    MMCKINFO list{};
    list.fccType = parent->fccType;
    *answer = mmioDescend(m, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR && read(m, &list);
    mmioClose(m, 0);
    return true;
}

} // namespace

bool ReadChainSet(HMMIO h, MMCKINFO* parent, IAudioEffect** out, int32_t count, void* format) {
    if (!h || !parent || !out || count < 0)
        return false;
    bool answer = false;
    if (ReadThroughMemory(
            h, parent,
            [&](HMMIO m, MMCKINFO* list) { return ReadChainSet(m, list, out, count, format); }, &answer))
        return answer;
    IAudioEffect* container = nullptr;
    bool ok = true;
    MMCKINFO sub{};
    while (ok && mmioDescend(h, &sub, parent, 0) == MMSYSERR_NOERROR) {
        if (sub.ckid == FOURCC_LIST && sub.fccType == FOURCC_AFXE) {
            IAudioEffect* e = LoadEffectFromRiff(h, &sub, nullptr, format); // ascends itself
            if (e && container)
                container->Release();
            if (e)
                container = e;
            continue;
        }
        ok = sub.ckid == FOURCC_FXHD || sub.ckid == FOURCC_FXST; // passed over
        if (mmioAscend(h, &sub, 0) != MMSYSERR_NOERROR)
            ok = false;
    }
    if (!ok) {
        if (container)
            container->Release();
        return false;
    }
    // Read in full: now the old chains go, under the engine lock, and the new ones take their places.
    std::vector<IAudioEffect*> fresh(static_cast<size_t>(count), nullptr);
    if (container) {
        EffectWalkGuard walk(container);
        for (int32_t i = 0; i < count; ++i)
            if (IAudioEffect* e = container->GetEffectAt(i))
                fresh[static_cast<size_t>(i)] = e->Clone(0);
    }
    EngineLock engine;
    for (int32_t i = 0; i < count; ++i) {
        if (out[i])
            out[i]->Release();
        out[i] = fresh[static_cast<size_t>(i)];
    }
    if (container)
        container->Release();
    return true;
}

bool MergeTempoEffectIntoChains(IAudioEffect* e, IAudioEffect** chains, int32_t count) {
    if (!e || !chains)
        return false;
    IAudioEffect* container = nullptr;
    for (int32_t i = 0; i < count && !container; ++i) {
        IAudioEffect* c = chains[i];
        if (!c || c->GetEffectKind() != EFFECT_KIND_CHAIN)
            continue;
        if (c->GetDefaultConfiguration(nullptr, 0) > 0) {
            container = c->FindFirstEff(EFFECT_TYPE_TEMPO_PITCH_CONTAINER, 0);
            if (container)
                c->SortToDefaultConfiguration(true, nullptr);
        } else {
            const int32_t* table = GetDefaultChainTable(CHAIN_CONFIG_OBJECT, 0);
            c->SetDefaultConfiguration(table, DefaultChainTableCount(table));
            container = c->FindFirstEff(EFFECT_TYPE_TEMPO_PITCH_CONTAINER, 0);
            if (container)
                c->SortToDefaultConfiguration(true, nullptr);
            c->SetDefaultConfiguration(nullptr, 0);
        }
    }
    if (!container)
        return false;
    if (Nearly(e->GetParameterValueById(0), 1.0))
        e->SetParameterValueById(0, 1.0f, false, false);
    if (e->GetTypeId() == TYPE_RESAMPLE) {
        container->SetParameterValueById(5, 1.0f, false, false);
    } else {
        if (Nearly(e->GetParameterValueById(1), 0.0))
            e->SetParameterValueById(1, 0.0f, false, false);
        container->SetParameterValueById(5, 0.0f, false, false);
    }
    if (e->IsActive(false) && !e->IsProcessingNeeded())
        e->SetActive(false);
    IAudioEffect* copy = e->Clone(0x4);
    if (!copy)
        return false;
    EffectWalkGuard walk(container);
    if (IAudioEffect* old = container->FindFirstEff(e->GetTypeId(), FIND_NO_CREATE))
        container->ReplaceEffect(old, copy, true, 0);
    else
        container->AddEffect(copy);
    return true;
}

bool LoadChainSetChunk(HMMIO h, MMCKINFO* chunk, IAudioEffect** t, int32_t n, void* format) {
    if (!t || n < 0)
        return false;
    IAudioEffect* read[MAX_READ_CHAINS] = {};
    if (!ReadChainSet(h, chunk, read, MAX_READ_CHAINS, format))
        return false;
    int32_t k = 0;
    for (IAudioEffect*& l : read) {
        if (!l)
            continue;
        const int32_t type = l->GetTypeId();
        if (type >= 141 && type <= 168) {
            MergeTempoEffectIntoChains(l, t, n);
        } else if (k < n) {
            EngineLock engine;
            if (t[k])
                t[k]->Release();
            t[k] = l->Clone(0);
            ++k;
        } else if (t[0] && t[0]->GetEffectKind() == EFFECT_KIND_CHAIN) {
            EffectLockGuard guard(t[0], 0);
            for (int32_t i = 0; IAudioEffect* e = l->GetEffectAt(i); ++i) {
                IAudioEffect* same = nullptr;
                for (int32_t j = 0; IAudioEffect* x = t[0]->GetEffectAt(j); ++j)
                    if (x->GetTypeId() == e->GetTypeId()) {
                        same = x;
                        break;
                    }
                if (same)
                    t[0]->ReplaceEffect(same, e->Clone(0), true, 0);
                else
                    t[0]->AddEffect(e->Clone(0));
            }
        }
        l->Release();
        l = nullptr;
    }
    return true;
}

bool LoadMasterChainsFromChunk(HMMIO h, MMCKINFO* chunk, ProjektInfo* a) {
    if (!h || !a)
        return false;
    if (!a->pi_MasterAudioFXChains)
        InitMasterAudioFX(a);
    if (!a->pi_MasterAudioFXChains)
        return false;
    TAudioEffectSettings s;
    FillMasterEffectFormat(&s, a);
    // Read into copies: a chunk that fails leaves the master's chains as they were.
    IAudioEffect* fresh[CHAIN_SET_SIZE] = {};
    for (int32_t i = 0; i < CHAIN_SET_SIZE; ++i)
        fresh[i] = a->pi_MasterAudioFXChains[i] ? a->pi_MasterAudioFXChains[i]->Clone(0x4) : nullptr;
    if (!LoadChainSetChunk(h, chunk, fresh, CHAIN_SET_SIZE, &s)) {
        for (IAudioEffect* c : fresh)
            if (c)
                c->Release();
        return false;
    }
    {
        EngineLock engine;
        for (int32_t i = 0; i < CHAIN_SET_SIZE; ++i) {
            if (a->pi_MasterAudioFXChains[i])
                a->pi_MasterAudioFXChains[i]->Release();
            a->pi_MasterAudioFXChains[i] = fresh[i];
        }
    }
    for (int32_t i = 0; i < CHAIN_SET_SIZE; ++i) {
        IAudioEffect* c = a->pi_MasterAudioFXChains[i];
        if (!c || c->GetEffectKind() != EFFECT_KIND_CHAIN)
            continue;
        for (IAudioEffect* e = c->FindFirstEff(TYPE_TEMPO_PITCH, FIND_NO_CREATE); e;
             e = c->FindNextEff(TYPE_TEMPO_PITCH, FIND_NO_CREATE)) {
            const float algorithm = e->GetParameterValueById(3);
            if (algorithm == 2.0f)
                e->SetParameterValueById(3, 3.0f, false, false);
            else if (algorithm == 4.0f)
                e->SetParameterValueById(3, 1.0f, false, false);
        }
    }
    CheckMasterChainConfiguration(a);
    UpdateMasterChainConfiguration(a);
    return true;
}

namespace {

bool ObjectHasTempoSource(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & (0x01u | 0x02u | 0x20u));
}

bool CtrlHeld() {
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

bool LoadObjectChainsFromChunk(HMMIO h, MMCKINFO* chunk, PlayListEntry* o, bool adjust, ProjektInfo* a,
                               double storedTotalFactor) {
    if (!o || !h)
        return false;
    TAudioEffectSettings s;
    FillEffectSettingsForPlay(&s, a);
    const double userBefore = GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, a);
    const double rateBefore = GetPLETSPSFactorOf(o, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION, a);
    const int32_t algorithmBefore = GetPLETSPSResAlgorithm(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT);
    double sync = ObjectHasTempoSource(o) ? GetObjectTempoSyncFactor(o, a) : 0.0;
    double stored = storedTotalFactor;

    // Two empty chains to read into; the object's own are exchanged only when the chunk read.
    IAudioEffect* fresh[CHAIN_SET_SIZE] = {};
    for (IAudioEffect*& c : fresh)
        c = CreateAudioEffect(EFFECT_TYPE_CHAIN, &s, 0, nullptr);
    if (!LoadChainSetChunk(h, chunk, fresh, CHAIN_SET_SIZE, &s)) {
        for (IAudioEffect* c : fresh)
            if (c)
                c->Release();
        return false;
    }
    if (!GetObjectChains(o))
        InitObjectAudioFX(a, o, nullptr, 0);
    IAudioEffect** slots = GetObjectChains(o);
    if (!slots) {
        for (IAudioEffect* c : fresh)
            if (c)
                c->Release();
        return false;
    }
    {
        EngineLock engine;
        for (int32_t i = 0; i < CHAIN_SET_SIZE && i < GetObjectChainCount(o); ++i) {
            if (slots[i])
                slots[i]->Release();
            slots[i] = fresh[i];
            fresh[i] = nullptr;
        }
    }
    for (IAudioEffect* c : fresh)
        if (c)
            c->Release();
    const bool anyEffects = GetObjectEffectCount(o) > 0;
    if (adjust && slots[0]) {
        for (int32_t type : {84, 24})
            if (IAudioEffect* e = slots[0]->FindFirstEff(type, FIND_NO_CREATE))
                if (!e->IsActive(false))
                    e->TakeModified(true);
        CompactObjectChains(o);
    }
    const uint32_t user = TSPS_RES_FLAG_USER_DEFINED_EFFECT;
    const auto current = [&] { return GetPLETSPSFactorOf(o, user, a); };
    // Without effects in the file and with Ctrl held the factor stays as the file gave it; else the
    // object keeps its tempo, brought to the arrangement's tempo when the file says how.
    if (adjust && !Nearly(userBefore, 1.0) && (anyEffects || !CtrlHeld())) {
        if (sync != 0.0 && stored != 0.0) {
            SetPLETSPSFactor(o, current() * sync / stored,
                             user | TSPS_RES_FLAG_KEEP_PITCH | TSPS_RES_FLAG_SWITCH_EFFECT, a);
            sync = stored = 0.0;
        } else if (!anyEffects && sync != 0.0 && Nearly(current(), 1.0)) {
            SetPLETSPSFactor(o, sync, user | TSPS_RES_FLAG_SWITCH_EFFECT, a);
        } else if (!Nearly(current(), userBefore)) {
            SetPLETSPSFactor(o, userBefore, user | TSPS_RES_FLAG_SWITCH_EFFECT, a);
        }
    }
    if (algorithmBefore != 0 && GetPLETSPSResAlgorithm(o, user) != algorithmBefore)
        SetPLETSPSResAlgorithm(o, algorithmBefore, TSPS_RES_FLAG_SWITCH_EFFECT);
    for (int32_t i = 0; i < GetObjectChainCount(o); ++i)
        if (IAudioEffect* c = GetObjectChains(o)[i])
            c->ResetPositions(0);
    if (adjust) {
        if (sync != 0.0 && stored != 0.0)
            SetPLETSPSFactor(o, current() * sync / stored,
                             user | TSPS_RES_FLAG_KEEP_PITCH | TSPS_RES_FLAG_SWITCH_EFFECT, a);
        if (!Nearly(current(), userBefore))
            UpdateObjectTimeFactor(a ? a : FindArrangementOfObject(o), o, false);
    }
    o->ple_Flags |= 0x800;
    if (!Nearly(rateBefore, 1.0))
        SetPLETSPSFactor(o, rateBefore, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION | TSPS_RES_FLAG_SWITCH_EFFECT, a);
    UpdateObjectChainConfiguration(o, a);
    CompactObjectChains(o);
    if (GetObjectEffectCount(o) == 0)
        FreeObjectAudioFX(o);
    UpgradeAllChainEffects(a, o);
    return true;
}

// ---- "FXST" ----

bool ReadEffectStateChunk(HMMIO h, MMCKINFO* parent, TEffectSet* set) {
    if (!h || !set)
        return false;
    set->count = 0;
    set->entries = nullptr;
    MMCKINFO ck{};
    ck.ckid = FOURCC_FXST;
    if (mmioDescend(h, &ck, parent, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return false;
    int64_t left = ck.cksize;
    uint32_t n = 0;
    // An entry takes at least 16 bytes and a pair 8: counts past that cannot be in the chunk.
    bool ok = ReadWord(h, &n, &left) && n <= left / 16;
    std::unique_ptr<TEffectSetEntry[]> entries;
    if (ok && n > 0) {
        entries.reset(new (std::nothrow) TEffectSetEntry[n]());
        ok = entries != nullptr;
    }
    uint32_t done = 0;
    for (; ok && done < n; ++done) {
        TEffectSetEntry& e = entries[done];
        ok = ReadWord(h, &e.position, &left) && ReadWord(h, &e.storedId, &left) &&
             ReadWord(h, &e.playMode, &left) && ReadWord(h, &e.parameterCount, &left) &&
             e.parameterCount <= left / 8;
        if (!ok)
            break;
        if (e.parameterCount > 0) {
            e.pairs = new (std::nothrow) TEffectSetPair[e.parameterCount]();
            ok = e.pairs != nullptr;
        }
        for (uint32_t p = 0; ok && p < e.parameterCount; ++p)
            ok = ReadWord(h, &e.pairs[p].parameter, &left) && ReadWord(h, &e.pairs[p].value, &left);
    }
    mmioAscend(h, &ck, 0);
    set->count = n;
    set->entries = entries.release();
    if (!ok) {
        FreeEffectSet(set);
        return false;
    }
    return true;
}

bool LoadLegacyChain(HMMIO h, MMCKINFO* parent, IAudioEffect* chain) {
    auto* c = dynamic_cast<CAudioEffChain*>(chain);
    if (!c || c->GetEffectKind() != EFFECT_KIND_CHAIN)
        return false;
    TEffectSet set{};
    if (!ReadEffectStateChunk(h, parent, &set))
        return false;
    const bool ok = c->FXSet(&set) == 1;
    FreeEffectSet(&set);
    return ok;
}

// ---- payloads of kept lists ----

namespace {

// Runs `read` on a memory file holding LIST "AUFX" with the payload, descended.
template <typename Read> bool WithPayloadList(const void* payload, uint32_t size, Read read) {
    if (!payload || size < 4 || size > 0x7FFFFFF0u)
        return false;
    FOURCC type;
    std::memcpy(&type, payload, 4);
    if (type != FOURCC_AUFX)
        return false;
    std::vector<char> bytes(8 + size + (size & 1), 0);
    std::memcpy(bytes.data(), "LIST", 4);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>(size >> (8 * i));
    std::memcpy(bytes.data() + 8, payload, size);
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = static_cast<LONG>(bytes.size());
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
    if (!h)
        return false;
    MMCKINFO list{};
    list.fccType = FOURCC_AUFX;
    const bool ok = mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR && read(h, &list);
    mmioClose(h, 0);
    return ok;
}

} // namespace

bool ChainSetToPayload(IAudioEffect* const* chains, int32_t count, std::vector<uint8_t>* payload) {
    if (!payload)
        return false;
    payload->clear();
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.adwInfo[0] = 4096;
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE | MMIO_CREATE);
    if (!h)
        return false;
    bool ok = SaveChainSet(h, chains, count, 0);
    int64_t n = 0;
    const char* bytes = win32::MmioMemoryContents(h, &n);
    ok = ok && bytes && n >= 12;
    const uint32_t size = ok ? Le32(reinterpret_cast<const unsigned char*>(bytes) + 4) : 0;
    ok = ok && 8 + static_cast<int64_t>(size) <= n;
    if (ok)
        payload->assign(bytes + 8, bytes + 8 + size);
    mmioClose(h, 0);
    return ok && payload->size() >= 4;
}

bool LoadObjectChainsFromPayload(PlayListEntry* o, const void* payload, uint32_t size) {
    return o && WithPayloadList(payload, size, [&](HMMIO h, MMCKINFO* list) {
               return LoadObjectChainsFromChunk(h, list, o, false, nullptr, 0.0);
           });
}

bool ApplyObjectChainsFromPayload(PlayListEntry* o, const void* payload, uint32_t size, ProjektInfo* a) {
    return o && WithPayloadList(payload, size, [&](HMMIO h, MMCKINFO* list) {
               return LoadObjectChainsFromChunk(h, list, o, true, a, 0.0);
           });
}

bool LoadMasterChainsFromPayload(ProjektInfo* a, const void* payload, uint32_t size) {
    return a && WithPayloadList(payload, size, [&](HMMIO h, MMCKINFO* list) {
               return LoadMasterChainsFromChunk(h, list, a);
           });
}

// ---- imports of the older effect states ----

namespace {

constexpr double kFraction = 1.0 / 4294967296.0;

uint32_t StatePairId(const TEffectSetPair& p, uint32_t position) {
    return (p.parameter & 0x10000000u) ? (p.parameter & 0x0FFFFFFFu) : position;
}

// Whether another "FXST" chunk follows below the parent; the file position stays.
bool NextStateChunkFollows(HMMIO h, MMCKINFO* parent) {
    const LONG at = mmioSeek(h, 0, SEEK_CUR);
    if (at < 0)
        return false;
    MMCKINFO ck{};
    ck.ckid = FOURCC_FXST;
    const bool found = mmioDescend(h, &ck, parent, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    mmioSeek(h, at, SEEK_SET);
    return found;
}

} // namespace

bool ImportLegacyEffectStates(HMMIO h, MMCKINFO* chunk, IAudioEffect** chains, int32_t count,
                              CAudioObject* audioObject) {
    if (!h || !chains || count < 0)
        return false;
    IAudioEffect* made[2] = {};
    bool ok = true;
    for (IAudioEffect*& c : made) {
        c = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
        ok = c && LoadLegacyChain(h, chunk, c) && ok;
    }
    TEffectSet slots{};
    const bool withSlots = ok && audioObject && NextStateChunkFollows(h, chunk);
    if (withSlots)
        ok = ReadEffectStateChunk(h, chunk, &slots);
    if (!ok) {
        for (IAudioEffect* c : made)
            if (c)
                c->Release();
        return false;
    }
    int32_t next = 0;
    {
        EngineLock engine;
        for (; next < count && next < 2; ++next) {
            if (chains[next])
                chains[next]->Release();
            chains[next] = made[next];
            made[next] = nullptr;
        }
    }
    if (next < 2 && chains[0] && chains[0]->GetEffectKind() == EFFECT_KIND_CHAIN) {
        EffectLockGuard guard(chains[0], 0);
        for (int32_t i = 0; IAudioEffect* e = made[next]->GetEffectAt(i); ++i)
            chains[0]->AddEffect(e->Clone(0));
    }
    for (IAudioEffect* c : made)
        if (c)
            c->Release();
    if (withSlots) {
        audioObject->RebuildEffectSlots(5, false);
        if (slots.count > 0) {
            const TEffectSetEntry& e = slots.entries[0];
            for (uint32_t p = 0; p < e.parameterCount; ++p) {
                const int32_t id = static_cast<int32_t>(StatePairId(e.pairs[p], p));
                float lo = 0.0f, hi = 0.0f, def = 0.0f;
                if (audioObject->GetSlotParameterRange(5, id, &lo, &hi, &def) < 0)
                    continue;
                const double f = e.pairs[p].value * kFraction;
                audioObject->SetSlotParameterValue(5, id, static_cast<float>(lo + f * (hi - lo)), 1);
            }
        }
        if (slots.count > 1) {
            const TEffectSetEntry& e = slots.entries[1];
            for (uint32_t p = 0; p < e.parameterCount; ++p)
                audioObject->SetPanGain(static_cast<int32_t>(StatePairId(e.pairs[p], p)),
                                        e.pairs[p].value * kFraction * 4.5);
        }
        FreeEffectSet(&slots);
    }
    return true;
}

bool ImportMasterLegacyEffects(HMMIO h, MMCKINFO* chunk, ProjektInfo* a) {
    if (!h || !a)
        return false;
    const bool created = !a->pi_MasterAudioFXChains;
    if (created)
        InitMasterAudioFX(a);
    if (!a->pi_MasterAudioFXChains)
        return false;
    std::unique_ptr<CAudioObject> audio(CAudioObject::Instantiate(AUDIO_OBJECT_MASTER, a));
    bool ok = audio != nullptr;
    if (ok)
        ok = ImportLegacyEffectStates(h, chunk, a->pi_MasterAudioFXChains, CHAIN_SET_SIZE, audio.get());
    audio.reset();
    if (!ok) {
        if (created)
            FreeMasterAudioFX(a);
        return false;
    }
    CheckMasterChainConfiguration(a);
    UpdateMasterChainConfiguration(a);
    return true;
}

bool ImportObjectLegacyEffects(HMMIO h, MMCKINFO* chunk, PlayListEntry* o, ProjektInfo* a) {
    if (!h || !o)
        return false;
    const bool created = !GetObjectChains(o);
    if (created)
        InitObjectAudioFX(a, o, nullptr, 0);
    if (!GetObjectChains(o))
        return false;
    std::unique_ptr<CAudioObject> audio(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, o));
    bool ok = audio != nullptr;
    if (ok)
        ok = ImportLegacyEffectStates(h, chunk, GetObjectChains(o), GetObjectChainCount(o), audio.get());
    audio.reset();
    if (!ok) {
        if (created)
            FreeObjectAudioFX(o);
        return false;
    }
    CheckObjectChainConfiguration(o);
    UpdateObjectChainConfiguration(o, a);
    return true;
}

// ---- effect files ----

namespace {

std::atomic<const ChainSetFileServices*> g_fileServices{nullptr};
ChainSetFileServices g_fileServicesCopy{}; // set at start-up

const ChainSetFileServices* FileServices() {
    return g_fileServices.load();
}

HMMIO OpenForReading(const char* name) {
    return name && *name ? mmioOpenA(const_cast<char*>(name), nullptr, MMIO_READ | MMIO_ALLOCBUF) : nullptr;
}

bool MasterHasChain(const ProjektInfo* a) {
    if (!a->pi_MasterAudioFXChains)
        return false;
    for (int32_t i = 0; i < CHAIN_SET_SIZE; ++i)
        if (a->pi_MasterAudioFXChains[i])
            return true;
    return false;
}

} // namespace

void SetChainSetFileServices(const ChainSetFileServices* services) {
    NoteServiceSeam("SetChainSetFileServices", services != nullptr);
    NoteServiceTableSource("SetChainSetFileServices", [] { return g_fileServices.load(); });
    if (!services) {
        g_fileServices = nullptr;
        return;
    }
    g_fileServices = nullptr;
    g_fileServicesCopy = *services;
    g_fileServices = &g_fileServicesCopy;
}

bool LoadMasterChainsFromList(HMMIO h, MMCKINFO* parent, ProjektInfo* a) {
    if (!h || !a)
        return false;
    bool result = false;
    MMCKINFO sub{};
    while (mmioDescend(h, &sub, parent, 0) == MMSYSERR_NOERROR) {
        if (sub.ckid == FOURCC_LIST && sub.fccType == FOURCC_AUFX) {
            if (!a->pi_MasterAudioFXChains)
                InitMasterAudioFX(a);
            if (a->pi_MasterAudioFXChains) {
                result = LoadMasterChainsFromChunk(h, &sub, a);
                if (result && !MasterHasChain(a))
                    FreeMasterAudioFX(a);
            }
        }
        if (mmioAscend(h, &sub, 0) != MMSYSERR_NOERROR)
            break;
    }
    return result;
}

bool LoadMasterEffectsFile(const char* name, ProjektInfo* a) {
    if (!a)
        return false;
    HMMIO h = OpenForReading(name);
    if (!h) {
        TraceLog("LoadMasterEffectsFile: cannot open %s\n", name ? name : "(none)");
        return false;
    }
    bool ok = false;
    MMCKINFO form{};
    form.fccType = FOURCC_AUFX;
    if (mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        ok = ImportMasterLegacyEffects(h, &form, a);
    } else if (mmioSeek(h, 0, SEEK_SET) == 0) {
        form = MMCKINFO{};
        form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
        MMCKINFO first{};
        if (mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
            mmioDescend(h, &first, &form, 0) == MMSYSERR_NOERROR &&
            mmioAscend(h, &first, 0) == MMSYSERR_NOERROR) {
            if (first.ckid == mmioFOURCC('M', 'A', 'F', 'X')) {
                ok = LoadMasterChainsFromList(h, &form, a);
            } else if (first.ckid == mmioFOURCC('S', 'A', 'F', 'X')) {
                // The object chains of an object effects file go into the master set.
                MMCKINFO list{};
                while (!ok && mmioDescend(h, &list, &form, 0) == MMSYSERR_NOERROR) {
                    if (list.ckid == FOURCC_LIST)
                        ok = LoadMasterChainsFromList(h, &list, a);
                    if (mmioAscend(h, &list, 0) != MMSYSERR_NOERROR)
                        break;
                }
            }
        }
    }
    mmioClose(h, 0);
    if (!ok)
        TraceLog("LoadMasterEffectsFile: no master effects read from %s\n", name);
    return ok;
}

bool SaveMasterEffectsFile(const char* name, ProjektInfo* a) {
    const ChainSetFileServices* files = FileServices();
    if (!name || !*name || !a)
        return false;
    if (!files || !files->saveMasterEffectsIntoFile) {
        TraceLog("SaveMasterEffectsFile: no writer of project files\n");
        return false;
    }
    return files->saveMasterEffectsIntoFile(a, name);
}

bool SaveObjectEffectsFile(const char* name, PlayListEntry* o) {
    const ChainSetFileServices* files = FileServices();
    if (!name || !*name || !o)
        return false;
    ProjektInfo* a = FindArrangementOfObject(o);
    if (!a) {
        TraceLog("SaveObjectEffectsFile: the object is in no arrangement\n");
        return false;
    }
    if (!files || !files->saveObjectEffectsFile) {
        TraceLog("SaveObjectEffectsFile: no writer of project files\n");
        return false;
    }
    return files->saveObjectEffectsFile(a, o, name);
}

bool LoadObjectEffectsFile(const char* name, PlayListEntry* o, int32_t mode) {
    const ChainSetFileServices* files = FileServices();
    if (!o)
        return false;
    if (!files || !files->loadObjectEffectsFromFile) {
        TraceLog("LoadObjectEffectsFile: no reader of project files\n");
        return false;
    }
    HMMIO h = OpenForReading(name);
    if (!h) {
        TraceLog("LoadObjectEffectsFile: cannot open %s\n", name ? name : "(none)");
        return false;
    }
    const bool ok = files->loadObjectEffectsFromFile(name, h, o, mode);
    UpdateObjectChainConfiguration(o, FindArrangementOfObject(o));
    CheckObjectChainConfiguration(o);
    mmioClose(h, 0);
    return ok;
}

void RegisterEffectFileEntryPoints() {
    static const AudioObjectFileServices services{SaveMasterEffectsFile, LoadMasterEffectsFile,
                                                  SaveObjectEffectsFile, LoadObjectEffectsFile};
    SetAudioObjectFileServices(&services);
}

// ---- the object's time factor ----

void CarryTimeFactorIntoChains(PlayListEntry* o, ProjektInfo* a) {
    if (!AudioFXMainServicesRegistered() || !ObjectHasAudio(o))
        return;
    const double stored = o->ple_TimeFactor;
    if (!std::isfinite(stored) || stored <= 0.0 || Nearly(stored, 1.0))
        return;
    // A factor the chains carry was written by them; only one they lack comes from the record.
    if (!Nearly(GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, a), 1.0))
        return;
    SetPLETSPSFactor(
        o, stored, TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_KEEP_PITCH | TSPS_RES_FLAG_SWITCH_EFFECT,
        a);
}

void StoreChainTempoInTimeFactor(PlayListEntry* o, ProjektInfo* a) {
    if (!AudioFXMainServicesRegistered() || !ObjectHasAudio(o))
        return;
    const double factor = GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, a);
    if (std::isfinite(factor) && factor > 0.0)
        o->ple_TimeFactor = static_cast<float>(factor);
}
