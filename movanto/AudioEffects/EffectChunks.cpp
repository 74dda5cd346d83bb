// The chunk form of effects and chains: writing and reading LIST "AFXE" trees through mmio.
#include "AudioEffects/EffectChunks.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Type ids as they stand once the flag bits are masked off. A newly created 171 that loads is
// exchanged for 235 by ConvertStereoEnhancer.
constexpr int32_t TYPE_STEREO_ENHANCER = 171;
constexpr int32_t TYPE_MB_STEREO_ENHANCER = 235;

// The capability bits a class implements: a file never grants them.
constexpr uint32_t CAPS_FROM_CLASS = 0x1 | 0x2 | 0x8 | 0x10 | 0x100 | 0x200 | 0x10000 | 0x20000 | 0x1000000;
// Bits kept when the class has them and the file differs.
constexpr uint32_t CAPS_RETAINED = 0x1 | 0x2 | 0x4000 | 0x400000 | 0x1000000;

// Shifting the value instead of copying its memory keeps the byte order independent of the
// machine: 0x0D250000 is stored as 00 00 25 0D, and GetLe32 reverses it.
void PutLe32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetLe32(const unsigned char* p) {
    // The bytes are widened to uint32_t before the shift, because a byte of 0x80 or more shifted
    // by 24 as a signed int would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutFloat(unsigned char* p, float f) {
    uint32_t v;
    // The bit pattern is copied, not the number converted, so GetFloat gives back exactly the bits
    // stored here.
    std::memcpy(&v, &f, 4);
    PutLe32(p, v);
}

float GetFloat(const unsigned char* p) {
    uint32_t v = GetLe32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

bool ReadExactly(HMMIO h, void* p, LONG n) {
    // mmioRead answers the number of bytes read or -1, so a short read and an error both come out
    // as false.
    return mmioRead(h, static_cast<HPSTR>(p), n) == n;
}

// On success `ck` describes an open list. The caller has to keep it and pass it to Ascend, which
// fills in the real size; until then the size stands at 0.
bool CreateList(HMMIO h, MMCKINFO* ck, FOURCC type) {
    std::memset(ck, 0, sizeof *ck);
    ck->fccType = type;
    return mmioCreateChunk(h, ck, MMIO_CREATELIST) == MMSYSERR_NOERROR;
}

// When writing, this corrects the size field of the chunk; when reading, it moves the file
// position to the chunk's end, so a chunk may be left half read.
bool Ascend(HMMIO h, MMCKINFO* ck) {
    return mmioAscend(h, ck, 0) == MMSYSERR_NOERROR;
}

bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) < 1e-6f;
}

bool IsList(const MMCKINFO& ck, FOURCC type) {
    return ck.ckid == FOURCC_LIST && ck.fccType == type;
}

// Builds the header words of an effect about to be written.
void BuildHeader(IAudioEffect* e, uint32_t version, int32_t count, bool chain, unsigned char* out) {
    // The low 28 bits carry the type id and two higher bits carry flags: a delegate of type 171 is
    // stored as 0x200000AB. LoadEffectFromRiff masks both flags off again, so an id must stay
    // below 0x10000000 to survive.
    uint32_t type = static_cast<uint32_t>(e->GetTypeId()) & 0x0FFFFFFFu;
    if (e->TestCapabilities(CAP_NOT_RECREATED))
        type |= 0x10000000u;
    if (e->IsInterfaceDelegate())
        type |= 0x20000000u;
    uint32_t mode = e->GetPlayMode();
    if (!chain)
        mode &= ~0x800u;
    // The order has to match the FXHD_ positions. Loading takes the version, type, play mode and
    // capabilities from here; the count is not consulted, since ReadEffectData simply walks the
    // lists it meets.
    const uint32_t words[FXHD_WORDS] = {version,
                                        0,
                                        static_cast<uint32_t>(count),
                                        type,
                                        mode,
                                        e->GetCapabilities(),
                                        chain ? 0u : 0x80000000u,
                                        chain ? 0u : 0x80000000u};
    for (int i = 0; i < FXHD_WORDS; ++i)
        PutLe32(out + 4 * i, words[i]);
}

// Creates LIST "AFXE" and writes the header; false (after ascending) when the header fails.
// `created` tells whether the list could be made at all.
bool BeginEffect(HMMIO h, MMCKINFO* afxe, const unsigned char* header, bool* created) {
    *created = CreateList(h, afxe, FOURCC_AFXE);
    // A list that cannot be created is not reported as a failure. Callers therefore test the
    // return value first and `created` second, and finish with true when nothing was opened.
    if (!*created)
        return true;
    if (!WriteEffectChunk(h, FOURCC_FXHD, header, EFFECT_HEADER_BYTES)) {
        // The list is already open at this point, so it is closed before giving up; the callers
        // return at once on false and do not ascend.
        Ascend(h, afxe);
        return false;
    }
    return true;
}

// The old stereo enhancer comes back as the multi-band one with its six controls moved over.
IAudioEffect* ConvertStereoEnhancer(IAudioEffect* old, TAudioEffectSettings* format, uint32_t mode,
                                    IAudioHost* host, uint32_t version) {
    // If the new effect cannot be made, the old one is handed back unchanged. Otherwise the old
    // one is released below, so the caller ends up with one effect to release in both cases.
    IAudioEffect* made = CreateAudioEffect(TYPE_MB_STEREO_ENHANCER, format, mode, host);
    if (!made)
        return old;
    made->SetUserValue(static_cast<int32_t>(version));
    made->PrepareLoad();
    // The index is the old parameter id and the entry the new one: old 0 goes to 13, old 1 to 27,
    // old 5 to 39.
    static const int32_t kTargets[6] = {13, 27, 30, 33, 36, 39};
    for (int32_t i = 0; i < 6; ++i)
        made->SetParameterValueById(kTargets[i], old->GetParameterValueById(i), true, true);
    made->SetParameterValueById(7, 0.0f, true, true);
    made->SetParameterValueById(9, 0.0f, true, true);
    if (made->IsActive(false) != old->IsActive(false))
        made->SetActive(old->IsActive(false));
    if (made->IsBypassed(false) != old->IsBypassed(false))
        made->SetBypass(old->IsBypassed(false));
    old->Release();
    return made;
}

} // namespace

bool WriteEffectChunk(HMMIO h, FOURCC id, const void* data, int32_t bytes) {
    MMCKINFO ck{};
    ck.ckid = id;
    if (mmioCreateChunk(h, &ck, 0) != MMSYSERR_NOERROR)
        return false;
    const bool written = mmioWrite(h, static_cast<const char*>(data), bytes) == bytes;
    // Ascend stands first so that it runs even after a short write. With the operands swapped, the
    // chunk would stay open and the following chunks would land inside it.
    return Ascend(h, &ck) && written;
}

// ---- writing ----

bool CAudioEffect::SaveToRiff(HMMIO h, int32_t mode, int32_t version) {
    // Being left out counts as success, so a chain that holds such an effect can go on saving.
    if (TestCapabilities(CAP_NEVER_WRITTEN))
        return true;
    unsigned char header[EFFECT_HEADER_BYTES];
    BuildHeader(this, static_cast<uint32_t>(version), GetParameterCount(), false, header);
    MMCKINFO afxe;
    bool created = false;
    if (!BeginEffect(h, &afxe, header, &created))
        return false;
    if (!created)
        return true;
    MMCKINFO afxd;
    bool result = false;
    if (CreateList(h, &afxd, FOURCC_AFXD)) {
        result = WriteEffectData(h, mode);
        // Both lists are closed whatever the data did: Ascend is the left operand here and again
        // for the outer list, and an earlier failure still reaches the caller through `result`.
        result = Ascend(h, &afxd) && result;
    }
    return Ascend(h, &afxe) && result;
}

// Scalar parameters stop at the first failure, whereas data parameters are tried to the end and
// their failures collected. SaveToRiff fails on a false answer; SaveChainWithEffects ignores it
// for the chain itself.
bool CAudioEffect::WriteEffectData(HMMIO h, int32_t mode) {
    for (int32_t i = 0; i < GetParameterCount(); ++i)
        if (!WriteParameterChunk(h, i))
            return false;
    bool result = true;
    // The lock spans the whole walk of the data parameters. There is no return between lock and
    // unlock, and an added one would have to unlock first.
    LockDataParameters();
    for (CAudioParameterBuffer* p = GetFirstDataParameter(); p; p = GetFollowingDataParameter())
        result = WriteDataParameterChunk(h, p, mode) && result;
    UnlockDataParameters();
    // One user block: the state the effect keeps beside its parameters.
    int32_t bytes = 0;
    const void* user = GetUserStateData(&bytes);
    // Id 0 and kind 0 mark the block as user state; ReadUserDataList hands kind 0 to
    // SetUserStateData. Its result is not counted, so a failed user block does not fail the
    // effect.
    if (user && bytes > 0)
        WriteUserDataList(h, user, bytes, 0, 0);
    return result;
}

// Fills a 44-byte record: id at 0, name from 4, minimum at 24, maximum at 28, default at 32, value
// at 36, attachment at 40. ReadParameterChunk uses the same offsets but does not read the name.
bool CAudioEffect::WriteParameterChunk(HMMIO h, int32_t position) {
    if (position < 0 || position >= parameterCount)
        return false;
    // A parameter with flag 0x1 is left out and counts as written, although BuildHeader received
    // the full parameter count.
    if (TestParameterFlagsByIndex(position, 0x1))
        return true;
    const int32_t id = GetParameterIdByIndex(position);
    float minimum = 0, maximum = 0, def = 0;
    if (GetParameterRangeById(id, &minimum, &maximum, &def) == 0)
        return false;
    unsigned char record[EFFECT_PARAMETER_BYTES] = {};
    PutLe32(record, static_cast<uint32_t>(id));
    // At most 18 characters go into the 20 bytes before the minimum, and the record starts out
    // zeroed, so the stored name is terminated even when it is cut.
    if (const char* name = GetParameterNameById(id))
        std::strncpy(reinterpret_cast<char*>(record + 4), name, 18);
    PutFloat(record + 24, minimum);
    PutFloat(record + 28, maximum);
    PutFloat(record + 32, def);
    PutFloat(record + 36, GetParameterValueById(id));
    PutLe32(record + 40, static_cast<uint32_t>(GetParameterAttachment(id)));
    return WriteEffectChunk(h, FOURCC_AFXP, record, EFFECT_PARAMETER_BYTES);
}

bool CAudioEffect::WriteDataParameterChunk(HMMIO h, CAudioParameterBuffer* p, int32_t mode) {
    if (!p)
        return false;
    if (p->flags & 0x1)
        return true;
    const void* data = p->data;
    int32_t bytes = p->dataBytes;
    // In a mode other than 0 the initial data is stored in place of the current contents. The kind
    // below does not record this, so on loading it comes back as current contents.
    if (mode != 0 && p->initData && p->initBytes > 0) {
        data = p->initData;
        bytes = p->initBytes;
    }
    const int32_t own = p->GetKind();
    // Kinds 5 and 8 are stored as they are and others as 2. ReadUserDataList compares this number
    // with the kind of the parameter it finds.
    const uint32_t kind = (own == 5 || own == 8) ? static_cast<uint32_t>(own) : 2u;
    return WriteUserDataList(h, data, bytes, static_cast<uint32_t>(p->id), kind);
}

// Empty data is refused with false, but a list that cannot be created answers true, as in
// BeginEffect.
bool CAudioEffect::WriteUserDataList(HMMIO h, const void* data, int32_t length, uint32_t id, uint32_t kind) {
    if (!data || length <= 0)
        return false;
    MMCKINFO fxul;
    if (!CreateList(h, &fxul, FOURCC_FXUL))
        return true;
    unsigned char head[EFFECT_USER_HEADER_BYTES];
    PutLe32(head, id);
    PutLe32(head + 4, static_cast<uint32_t>(length));
    PutLe32(head + 8, kind);
    // The header goes first because ReadUserDataList expects "FXUH" and then "FXUD". If it fails,
    // the data is not written, but the list is still closed.
    bool ok = WriteEffectChunk(h, FOURCC_FXUH, head, EFFECT_USER_HEADER_BYTES);
    ok = ok && WriteEffectChunk(h, FOURCC_FXUD, data, length);
    return Ascend(h, &fxul) && ok;
}

bool SaveChainWithEffects(HMMIO h, CAudioEffect* chain, IAudioEffect* const* subs, int32_t count,
                          int32_t mode, int32_t version) {
    if (!chain || count < 0 || (count > 0 && !subs))
        return false;
    if (chain->TestCapabilities(CAP_NEVER_WRITTEN))
        return true;
    // The count sits in the header ahead of the sub-effects, so it is worked out beforehand with
    // the same test as the writing loop. Of three entries, one null and one with
    // CAP_NEVER_WRITTEN, the count is 1.
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
        if (subs[i] && !subs[i]->TestCapabilities(CAP_NEVER_WRITTEN))
            ++written;
    unsigned char header[EFFECT_HEADER_BYTES];
    BuildHeader(chain, static_cast<uint32_t>(version), written, true, header);
    MMCKINFO afxe;
    bool created = false;
    if (!BeginEffect(h, &afxe, header, &created))
        return false;
    if (!created)
        return true;
    MMCKINFO afxd;
    bool result = false;
    if (CreateList(h, &afxd, FOURCC_AFXD)) {
        chain->WriteEffectData(h, mode); // the chain's own parameters do not decide
        result = true;
        for (int32_t i = 0; i < count && result; ++i)
            if (subs[i] && !subs[i]->TestCapabilities(CAP_NEVER_WRITTEN))
                result = subs[i]->SaveToRiff(h, mode, static_cast<int32_t>(EFFECT_CHUNK_VERSION));
        result = Ascend(h, &afxd) && result;
    }
    return Ascend(h, &afxe) && result;
}

bool CAudioEffChain::SaveToRiff(HMMIO h, int32_t mode, int32_t version) {
    std::vector<IAudioEffect*> subs;
    // The guard stays in scope until SaveChainWithEffects has returned, because that function
    // still works with the pointers collected here. An empty chain passes a count of 0, for which
    // a null array is accepted.
    EffectWalkGuard walk(this);
    for (int32_t i = 0, n = GetEffectCount(); i < n; ++i)
        subs.push_back(GetEffectAt(i));
    return SaveChainWithEffects(h, this, subs.data(), static_cast<int32_t>(subs.size()), mode, version);
}

// ---- reading ----

IAudioEffect* LoadEffectFromRiff(HMMIO h, MMCKINFO* list, IAudioEffect* parent, void* format) {
    if (!h || !list)
        return nullptr;
    MMCKINFO ck{};
    // "FXHD" has to be the first chunk and hold at least 32 bytes. A longer one is accepted, and
    // Ascend skips the surplus. From here on each way out ascends `list`, which ReadEffectData
    // relies on.
    if (mmioDescend(h, &ck, list, 0) != MMSYSERR_NOERROR || ck.ckid != FOURCC_FXHD ||
        ck.cksize < static_cast<DWORD>(EFFECT_HEADER_BYTES)) {
        Ascend(h, list);
        return nullptr;
    }
    unsigned char raw[EFFECT_HEADER_BYTES];
    if (!ReadExactly(h, raw, EFFECT_HEADER_BYTES) || !Ascend(h, &ck)) {
        Ascend(h, list);
        return nullptr;
    }
    uint32_t header[FXHD_WORDS];
    for (int i = 0; i < FXHD_WORDS; ++i)
        header[i] = GetLe32(raw + 4 * i);
    const uint32_t typeWord = header[FXHD_TYPE];
    // The delegate flag selects the factory mode: 0x200000AB gives mode 10 and type 171, plain
    // 0xAB gives mode 2 and the same type.
    const uint32_t mode = (typeWord & 0x20000000u) ? 10u : 2u;
    const int32_t type = static_cast<int32_t>(typeWord & ~0x30000000u);
    auto* settings = static_cast<TAudioEffectSettings*>(format);
    IAudioHost* host = parent ? parent->GetHost() : nullptr;

    IAudioEffect* e = nullptr;
    bool created = false;
    // A compound parent already has its parts, so the effect is looked up by type instead of made.
    // `created` stays false, which keeps the failure path below from releasing it.
    if (parent && parent->GetEffectKind() == EFFECT_KIND_COMPOUND) {
        EffectWalkGuard walk(parent);
        e = parent->FindFirstEff(type, 0);
    } else if (!(header[FXHD_CAPABILITIES] & CAP_NOT_RECREATED)) {
        e = CreateAudioEffect(type, settings, mode, host);
        created = e != nullptr;
    }
    bool loaded = false;
    if (e) {
        // The stored version and PrepareLoad come before the data is read, and the play mode after
        // it, even if loading failed.
        e->SetUserValue(static_cast<int32_t>(header[FXHD_VERSION]));
        e->PrepareLoad();
        loaded = e->LoadFromRiff(h, list, header, format);
        e->SetPlayMode(header[FXHD_PLAYMODE], type != EFFECT_TYPE_TEMPO_PITCH_CONTAINER);
        // Conversion waits until the old effect has its parameters, since they are copied from it.
        // An effect found in a compound is not exchanged.
        if (loaded && created && type == TYPE_STEREO_ENHANCER)
            e = ConvertStereoEnhancer(e, settings, mode, host, header[FXHD_VERSION]);
    }
    Ascend(h, list);
    // An effect made here is released when its data fails; one found in a compound is returned
    // even then.
    if (!loaded && created) {
        e->Release();
        return nullptr;
    }
    return e;
}

namespace {

// Walks LIST "AFXD" of `effect`; `chain` is set when sub-effects are read too.
bool ReadEffectData(CAudioEffect* effect, CAudioEffChain* chain, HMMIO h, MMCKINFO* list, void* format) {
    MMCKINFO afxd{};
    // A missing or different first chunk is no error: the effect loads with the values it already
    // has.
    if (mmioDescend(h, &afxd, list, 0) != MMSYSERR_NOERROR)
        return true;
    if (!IsList(afxd, FOURCC_AFXD)) {
        Ascend(h, &afxd);
        return true;
    }
    MMCKINFO sub{};
    // The walk ends when no chunk is left in "AFXD". Chunks of an unknown kind, and sub-effect
    // lists met by a plain effect, fall through with `ok` true and are skipped by the Ascend
    // below.
    while (mmioDescend(h, &sub, &afxd, 0) == MMSYSERR_NOERROR) {
        bool ok = true;
        if (sub.ckid == FOURCC_AFXP) {
            // Clamping keeps a huge size from turning negative in the cast: 0xFFFFFFFF becomes
            // 0x7FFFFFFF instead of -1, which ReadParameterChunk would refuse.
            ok = effect->ReadParameterChunk(h, static_cast<int32_t>(std::min<DWORD>(sub.cksize, 0x7FFFFFFF)));
        } else if (IsList(sub, FOURCC_FXUL)) {
            ok = effect->ReadUserDataList(h, &sub);
        } else if (chain && IsList(sub, FOURCC_AFXE)) {
            // LoadEffectFromRiff ascends the list itself; a sub-effect that fails is left out.
            IAudioEffect* e = LoadEffectFromRiff(h, &sub, chain, format);
            if (e && chain->GetEffectKind() != EFFECT_KIND_COMPOUND)
                chain->AddEffect(e); // takes the reference in every case
            continue;
        }
        // Ascend runs before `ok` is looked at, so a chunk that failed is closed too; either
        // failure ends the walk.
        if (!Ascend(h, &sub) || !ok) {
            Ascend(h, &afxd);
            return false;
        }
    }
    return Ascend(h, &afxd);
}

} // namespace

bool CAudioEffect::LoadFromRiff(HMMIO h, MMCKINFO* list, const uint32_t* header, void* format) {
    if (!h || !list || !header)
        return false;
    // The null chain means that nested "AFXE" lists are not loaded. The capabilities are settled
    // last, after the data has been read.
    if (!ReadEffectData(this, nullptr, h, list, format))
        return false;
    return CheckLoadedCapabilities(header);
}

bool CAudioEffChain::LoadFromRiff(HMMIO h, MMCKINFO* list, const uint32_t* header, void* format) {
    if (!h || !list || !header)
        return false;
    if (!ReadEffectData(this, this, h, list, format))
        return false;
    return CheckLoadedCapabilities(header);
}

bool CAudioEffect::ReadParameterChunk(HMMIO h, int32_t size) {
    if (size < 0)
        return false;
    unsigned char record[EFFECT_PARAMETER_BYTES] = {};
    // A shorter record leaves the missing fields at zero: with 40 bytes the attachment reads as 0.
    // Bytes beyond 44 are left for the caller's Ascend.
    const LONG want = size == 0 ? EFFECT_PARAMETER_BYTES : std::min(size, EFFECT_PARAMETER_BYTES);
    if (mmioRead(h, reinterpret_cast<HPSTR>(record), want) != want)
        return false;
    const int32_t id = static_cast<int32_t>(GetLe32(record));
    const float storedMin = GetFloat(record + 24);
    const float storedMax = GetFloat(record + 28);
    const float storedDef = GetFloat(record + 32);
    float value = GetFloat(record + 36);
    const int32_t attachment = static_cast<int32_t>(GetLe32(record + 40));

    const int32_t type = GetTypeId();
    // For these types stored values are adapted before they are applied: ids 17 and 25 are
    // dropped, and 3 becomes 4 for id 15. Type 238 turns 3 into 2 for four ids. This has to
    // precede the comparison with the current value.
    if (type == 236 || type == 237) {
        if (id == 17 || id == 25)
            return true;
        if (id == 15 && NearlyEqual(value, 3.0f))
            value = 4.0f;
    } else if (type == 238) {
        if ((id == 76 || id == 86 || id == 96 || id == 106) && NearlyEqual(value, 3.0f))
            value = 2.0f;
    }
    float minimum = 0, maximum = 0, def = 0;
    // A parameter the effect does not know is skipped with success, so it does not stop the rest
    // from loading.
    if (GetParameterRangeById(id, &minimum, &maximum, &def) == 0)
        return true;
    bool force = false;
    // The echo takes its range from the file; other types keep their own and ignore the stored
    // one. A changed minimum or maximum forces the value to be set again even if it looks equal,
    // while a changed default alone does not.
    if (type == EFFECT_TYPE_ECHO && (minimum != storedMin || maximum != storedMax || def != storedDef)) {
        force = minimum != storedMin || maximum != storedMax;
        SetParameterRangeById(id, storedMin, storedMax, storedDef);
        GetParameterRangeById(id, &minimum, &maximum, &def);
    }
    if (force || GetParameterValueById(id) != value)
        SetParameterValueById(id, value, type != EFFECT_TYPE_TEMPO_PITCH_CONTAINER, true);
    SetParameterAttachment(id, attachment);
    return true;
}

bool CAudioEffect::ReadUserDataList(HMMIO h, MMCKINFO* list) {
    if (!h || !list)
        return false;
    MMCKINFO head{};
    if (mmioDescend(h, &head, list, 0) != MMSYSERR_NOERROR)
        return true; // an empty list
    unsigned char raw[EFFECT_USER_HEADER_BYTES];
    // The order of these tests matters: the size is checked before reading, and "FXUH" must be
    // left before the next descend can find "FXUD".
    if (head.ckid != FOURCC_FXUH || head.cksize < static_cast<DWORD>(EFFECT_USER_HEADER_BYTES) ||
        !ReadExactly(h, raw, EFFECT_USER_HEADER_BYTES) || !Ascend(h, &head))
        return false;
    const uint32_t id = GetLe32(raw);
    const uint32_t length = GetLe32(raw + 4);
    const uint32_t kind = GetLe32(raw + 8);
    MMCKINFO body{};
    if (mmioDescend(h, &body, list, 0) != MMSYSERR_NOERROR)
        return false;
    // The length must lie within "FXUD": a larger one would read past the data.
    if (body.ckid != FOURCC_FXUD || length > body.cksize || length > 0x7FFFFFFFu) {
        Ascend(h, &body);
        return false;
    }
    std::vector<unsigned char> block(length);
    if (length > 0 && !ReadExactly(h, block.data(), static_cast<LONG>(length))) {
        Ascend(h, &body);
        return false;
    }
    bool result = true;
    const int32_t n = static_cast<int32_t>(length);
    if (kind == 0) {
        result = length > 0 && SetUserStateData(block.data(), n, static_cast<int32_t>(id)) == 0;
    } else if (kind <= 9 && kind % 3 != 1) {
        const bool initial = kind % 3 == 0;
        const int32_t own = initial ? static_cast<int32_t>(kind) - 1 : static_cast<int32_t>(kind);
        CAudioParameterBuffer* p = GetDataParameterById(static_cast<int32_t>(id));
        // The block is applied if both id and kind fit the parameter found; otherwise it is passed
        // over and the load goes on.
        if (p && p->id == static_cast<int32_t>(id) && p->GetKind() == own) {
            // The use count is held up while the buffer is being replaced and must be lowered
            // again on the same path.
            ++p->useCount;
            if (initial)
                p->SetBufferInitData(block.data(), n);
            else
                p->SetBufferData(block.data(), n, 0, 1, n != p->dataBytes);
            --p->useCount;
        }
    }
    return Ascend(h, &body) && result;
}

bool CAudioEffect::CheckLoadedCapabilities(const uint32_t* header) {
    if (!header)
        return false;
    const uint32_t version = header[FXHD_VERSION];
    const uint32_t stored = header[FXHD_CAPABILITIES];
    // Headers older than this version are accepted without looking at their capability word, and
    // the effect keeps its own. From this version on, a word of 0 makes the load fail.
    if (version < EFFECT_CHUNK_CAPS_VERSION)
        return true;
    if (stored == 0)
        return false;
    const uint32_t current = capabilities;
    if (stored != current) {
        static const struct {
            uint32_t bit;
            const char* name;
        } kBits[] = {
            {0x1, "AFX_PROPERTY_SUPPORT_ASYNCHRON"},
            {0x2, "AFX_PROPERTY_SUPPORT_SYNCHRON"},
            {0x8, "AFX_PROPERTY_FORCE_STEREO_CALC"},
            {0x10, "AFX_PROPERTY_FORCE_FLOAT_CALC"},
            {0x4, "AFX_HAS_PROPERTY_PAGE"},
            {0x20, "AFX_PROPERTY_FIXED_BUFFER_SIZE"},
            {0x40, "AFX_PROP_FIXED_ORIGINAL_BUFFER_SIZE"},
            {0x80, "AFX_PROP_INVISIBLE"},
            {0x4000, "AFX_PROP_MODULE_IS_OPEN"},
            {0x10000, "AFX_PROP_SUPPORT_MULTI_CHANNELS"},
            {0x20000, "AFX_PROP_SUPPORT_CHANNEL_GROUPS"},
            {0x400000, "AFX_PROP_NEED_GLOBAL_PLAY_POSITION"},
            {0x1000000, "AFX_PROPERTY_SUPPORT_SIDE_CHAINING"},
        };
        const char* name = GetName();
        TraceLog("loading %s: some of the effect properties are different than the default properties:",
                 name ? name : "");
        // XOR leaves the bits that differ in either direction; those without a table entry are not
        // logged.
        const uint32_t differing = stored ^ current;
        for (const auto& b : kBits)
            if (differing & b.bit)
                TraceLog("   - %s flag", b.name);
        TraceLog("\n");
    }
    // Picks bits the class has and the file lacks. With current 0x4003 and stored 0x41 this gives
    // 0x4002; the result is 0x40 from the file, 0x3 from the class and 0x4002, together 0x4043.
    const uint32_t retained = (stored ^ current) & current & CAPS_RETAINED;
    // What the class implements is the class's to say; the stored word wins for the rest.
    const uint32_t result = (stored & ~CAPS_FROM_CLASS) | (current & CAPS_FROM_CLASS) | retained;
    // Clearing first removes bits that are not in the result. `current` is a copy taken earlier,
    // so the clearing does not affect the calculation.
    ClearCapabilities(0xFFFFFFFFu);
    SetCapabilities(result);
    return true;
}
