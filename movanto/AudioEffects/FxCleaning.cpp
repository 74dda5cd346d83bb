/*
 * Joins a denoiser, a dehisser and an FFT filter into one compound effect whose audio runs through
 * a single spectral engine host. The constructor makes the parts; the host comes later, from
 * CreateFXObject, at the latest when global play starts. UpdateParameter tells the host which
 * parts are active and, off the audio thread, has it refresh their settings. A block passes
 * RefuseBlock and is then cleaned in place by the host. Cloning and the state blob handle the
 * parts one by one, and the registration at the end ties type numbers to builders.
 */
#include "AudioEffects/FxCleaning.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxDeclipper.h"
#include "AudioEffects/FxVirtualDehisser.h"
#include "AudioEffects/FxVirtualDenoiser.h"
#include "AudioEffects/SpectralEngine.h"
#include "core/Logger.h"

#include "win32/realtime.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// The engine is made with this size and the preview offset is computed from it, so both must use
// the same number.
constexpr int32_t kFftSize = 2048;

// One section of the settings blob: a copy of an effect's own blob.
bool TakeBlob(IAudioEffect* e, std::vector<uint32_t>* out) {
    int32_t count = 0;
    const uint32_t* blob = e ? e->GetStateBlob(&count) : nullptr;
    if (!blob || count <= 0) {
        if (e)
            e->FreeStateBlob();
        return false;
    }
    // The words are copied because the effect's own blob is released on the next line.
    out->assign(blob, blob + count);
    e->FreeStateBlob();
    return true;
}

} // namespace

CCompoundDenoisDehiss::CCompoundDenoisDehiss(int32_t type, const TAudioEffectSettings* s)
    : CCompoundEffChain(type, 0, 0x30005, s) {
    SetProperty(1, 44100);
    IAudioEffect* parts[3] = {new (std::nothrow) CVirtualDenoiser(this, s),
                              new (std::nothrow) CVirtualDehisser(this, s),
                              new (std::nothrow) CVirtualFFT_Filter(this, s, false)};
    const int32_t reference[3] = {350, 201, 362};
    for (int32_t i = 0; i < 3; ++i) {
        // A part that could not be allocated is left out of the chain, which is why users of the
        // Find methods check for null.
        if (!parts[i])
            continue;
        // A part is marked CAP_MODIFIES unless it has the type number listed for its place: 350
        // for the denoiser, 201 for the dehisser, 362 for the filter. IsSwitchedOn passes over
        // marked parts, so a denoiser numbered 360 does not make the compound count as switched
        // on.
        if (parts[i]->GetTypeId() != reference[i])
            parts[i]->SetCapabilities(CAP_MODIFIES);
        AddEffectAtPosition(parts[i], nullptr, true);
    }
    Reset();
    // An object's chain runs it in place, as its other effects.
    SetCapabilities(CAP_SYNCH);
    if (IAudioEffect* dehisser = FindDehisser()) {
        dehisser->ApplyPreset(1, 0, 0);
        // The flags are set after the preset so that a modified mark left by applying it does not
        // stay.
        dehisser->SetStateFlags(EFFECT_WAS_RESETED);
        dehisser->ClearStateFlags(EFFECT_MODIFIED);
    }
}

CCompoundDenoisDehiss::~CCompoundDenoisDehiss() {
    // The host was given pointers to this object and its parts, so it goes here, before the base
    // class's destructor runs.
    delete engineHost;
}

int32_t CCompoundDenoisDehiss::SetProperty(int32_t kind, int32_t value) {
    // A rate of 0 or less becomes 44100; the other properties pass through unchanged.
    if (kind == 1 && value <= 0)
        value = 44100;
    return CCompoundEffChain::SetProperty(kind, value);
}

SpectralEngine* CCompoundDenoisDehiss::GetEngine() {
    return engineHost ? engineHost->Engine() : nullptr;
}

IAudioEffect* CCompoundDenoisDehiss::FindPart(int32_t type) {
    EffectWalkGuard walk(this);
    return FindFirstEff(type, FIND_NO_CREATE);
}

IAudioEffect* CCompoundDenoisDehiss::FindDenoiser() {
    return FindPart(DenoiserTypeOf(GetTypeId()));
}
IAudioEffect* CCompoundDenoisDehiss::FindDehisser() {
    return FindPart(DehisserTypeOf(GetTypeId()));
}
IAudioEffect* CCompoundDenoisDehiss::FindFFTFilter() {
    return FindPart(FFTFilterTypeOf(GetTypeId()));
}

int32_t CCompoundDenoisDehiss::GetDehisserMode() {
    EffectWalkGuard walk(this);
    // FindDehisser opens a second walk guard inside this one, so the guard has to allow nesting.
    // Without a dehisser the mode is 11.
    IAudioEffect* dehisser = FindDehisser();
    return dehisser ? static_cast<int32_t>(dehisser->GetParameterValueById(15)) : 11;
}

int32_t CCompoundDenoisDehiss::CreateFXObject() {
    // With a host in place a further call only updates it, whatever the effect's state. A new host
    // is made only in the state EFFECT_OPENED.
    if (engineHost)
        return UpdateParameter(-1);
    const uint32_t state = GetState();
    if (state == EFFECT_CLOSED)
        return 0;
    EffectLockGuard scope(this, 131);
    if (state == EFFECT_CALC || state == EFFECT_CALC_ASYNCH)
        return 0;
    if (state != EFFECT_OPENED) {
        TraceLog("CCompoundDenoisDehiss::CreateFXObject()- %s - error : effect in unknown state, aborting\n",
                 GetName());
        return 0;
    }
    int32_t result = 0;
    auto* made = new (std::nothrow) SpectralCompoundHost(kFftSize);
    if (made && !made->Engine()) {
        delete made;
        made = nullptr;
    }
    if (made) {
        // The member must be set before UpdateParameter, which returns 0 without a host, and the
        // parts are registered before their settings are sent.
        engineHost = made;
        IAudioEffect* dehisser = FindDehisser();
        IAudioEffect* denoiser = FindDenoiser();
        IAudioEffect* filter = FindFFTFilter();
        engineHost->Register("Compound", this);
        engineHost->Register("Dehisser", dehisser);
        engineHost->Register("Denoiser", denoiser);
        engineHost->Register("FFTFilter", filter);
        // The last match wins: filter 362 before denoiser 350 before dehisser 201. With dehisser
        // 351, denoiser 350 and filter 352, ACCESS is the denoiser; with no match it is registered
        // as null.
        IAudioEffect* access = nullptr;
        if (dehisser && dehisser->GetTypeId() == 201)
            access = dehisser;
        if (denoiser && denoiser->GetTypeId() == 350)
            access = denoiser;
        if (filter && filter->GetTypeId() == 362)
            access = filter;
        engineHost->Register("ACCESS", access);
        result = UpdateParameter(-1);
        // The processing memory is made with the engine, here on the thread that makes it.
        engineHost->Reinit(2);
    }
    // A host made while play is already running has missed the start calls, so they are made up
    // for here.
    const uint32_t flags = GetStateFlags();
    if (flags & (EFFECT_LOCAL_PLAYING | EFFECT_GLOBAL_PLAYING)) {
        if (UserGlobalPlayStart() != 0)
            result = 0;
        if (result == 1 && (flags & EFFECT_LOCAL_PLAYING) && UserLocalPlayStart() != 0)
            result = 0;
    }
    return result;
}

int32_t CCompoundDenoisDehiss::UpdateParameter(int32_t) {
    if (!engineHost)
        return 0;
    // The order here is dehisser, denoiser, filter, unlike the other lists in this class, and it
    // fixes the meaning of the indices in runs and previousRuns.
    IAudioEffect* parts[3] = {FindDehisser(), FindDenoiser(), FindFFTFilter()};
    bool before = false, now = false;
    for (int32_t i = 0; i < 3; ++i) {
        engineHost->runs[i] = parts[i] && parts[i]->IsActive(true);
        before = before || engineHost->previousRuns[i];
        now = now || engineHost->runs[i];
    }
    // The stream restarts only when the parts go from none active to at least one. From (0, 0, 0)
    // to (0, 1, 0) it restarts; from (0, 1, 0) to (1, 1, 0) it runs on without a break.
    if (!before && now)
        engineHost->Restart();
    for (int32_t i = 0; i < 3; ++i)
        engineHost->previousRuns[i] = engineHost->runs[i];
    // The parts' settings go to the processing from here, never from the audio thread (reading
    // them takes the parts' data locks).
    if (win32::tRealTimeDepth == 0)
        engineHost->Refresh();
    return 1;
}

bool CCompoundDenoisDehiss::IsSwitchedOn() {
    for (IAudioEffect* part : {FindDenoiser(), FindDehisser(), FindFFTFilter()})
        if (part && !part->TestCapabilities(CAP_MODIFIES) && !part->TestPlayModeBits(PLAYMODE_OFF))
            return true;
    return false;
}

int32_t CCompoundDenoisDehiss::UserApplyDeferredChange(uint32_t mask, uint32_t mask2) {
    // A bit counts when it is in either mask. Bit 0x1 refreshes the settings and fails without
    // processing or on the audio thread; bit 0x8 takes a noise print and leaves the result alone,
    // even when there is no denoiser to take it.
    const uint32_t bits = mask | mask2;
    int32_t result = 0;
    SpectralEngine* engine = GetEngine();
    if (bits & 0x1) {
        if (engineHost && engineHost->HasProcessing() && win32::tRealTimeDepth == 0)
            engineHost->Refresh();
        else
            result = AE_ERR_FAILED;
    }
    if (bits & 0x8) {
        if (auto* denoiser = dynamic_cast<CVirtualDenoiser*>(engine ? engine->denoiser : nullptr))
            denoiser->TakeNoisePrint();
    }
    return result;
}

int32_t CCompoundDenoisDehiss::UserGlobalPlayStart() {
    // The engine, its transforms and its delay line are made here at the latest, away from the
    // audio thread.
    if (!engineHost)
        CreateFXObject();
    // Parts that are bypassed but still active are made inactive here; the UpdateParameter call in
    // UserLocalPlayStart then carries that to the host.
    for (IAudioEffect* part : {FindDenoiser(), FindDehisser(), FindFFTFilter()})
        if (part && part->IsBypassed(true) && part->IsActive(true))
            part->SetActive(false);
    // A failed start is only logged and 0 is still returned; as long as the host has no
    // processing, RefuseBlock turns the blocks away.
    if (engineHost && !engineHost->Reinit(2))
        TraceLog("CCompoundDenoisDehiss::UserGlobalPlayStart - %s - the spectral engine cannot start\n",
                 GetName());
    return 0;
}

int32_t CCompoundDenoisDehiss::UserLocalPlayStart() {
    UpdateParameter(-1);
    // A local start may come on the audio thread: the stream starts afresh in the memory the
    // global start made.
    if (engineHost)
        engineHost->Restart();
    return 0;
}

int32_t CCompoundDenoisDehiss::UserGlobalPlayStop() {
    // Only the run ends: the host stays, and the next global start uses it again.
    if (engineHost)
        engineHost->StopRun();
    return 0;
}

int32_t CCompoundDenoisDehiss::UserLocalPlayStop() {
    // A local stop comes at a loop or a jump, on the thread that feeds the play: the memory stays
    // for the local start that follows, the stream starts afresh in it.
    if (engineHost)
        engineHost->Restart();
    return 0;
}

int32_t CCompoundDenoisDehiss::UserGetPreviewOffsetInSamples() {
    const SpectralEngineServices* services = GetSpectralEngineServices();
    // The latency follows from the dehisser's mode and the transform size alone, so it can be
    // asked for before a host exists.
    return services ? services->streamLatency(GetDehisserMode(), kFftSize) : 0;
}

int32_t CCompoundDenoisDehiss::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rate,
                                                 TChannelBufferSet* set) {
    // Asked for a block, the compound takes it from its source first (the block handed in holds
    // whatever its owner left there), then cleans it in place. A block it cannot clean is refused
    // before its source is read.
    const int32_t r = RefuseBlock(destination, bytes, set);
    return r < 0 ? r : CAudioEffect::UserAsynchronCalc(destination, bytes, rate, set);
}

int32_t CCompoundDenoisDehiss::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    return ProcessInPlace(buffer, bytes, set);
}

// Returns 0 for a block that can be cleaned and an error code otherwise. A missing host and a host
// without processing give different codes. Separate channel buffers need sample type 2, since they
// are read as floats, and one or two channels: a set of three gives AE_ERR_FORMAT. ProcessInPlace
// repeats the check because UserSynchronCalc reaches it directly.
int32_t CCompoundDenoisDehiss::RefuseBlock(void* destination, int32_t bytes, TChannelBufferSet* set) {
    int32_t r = CheckCalcArguments(destination, bytes, set);
    if (r < 0)
        return r;
    int32_t sampleType = 0;
    GetProperty(3, &sampleType);
    if (sampleType != 1 && sampleType != 2)
        return AE_ERR_FAILED;
    if (!engineHost)
        return AE_ERR_NOT_INITIALISED;
    if (!engineHost->HasProcessing())
        return AE_ERR_FAILED;
    if (set && (sampleType != 2 || set->channelCount < 1 || set->channelCount > 2))
        return AE_ERR_FORMAT;
    return 0;
}

int32_t CCompoundDenoisDehiss::ProcessInPlace(void* destination, int32_t bytes, TChannelBufferSet* set) {
    win32::RealTimeSection section("CCompoundDenoisDehiss::ProcessInPlace");
    int32_t r = RefuseBlock(destination, bytes, set);
    if (r < 0)
        return r;
    int32_t channels = 0, sampleType = 0;
    GetProperty(2, &channels);
    GetProperty(3, &sampleType);
    // Only a buffer that went through the engine counts as done.
    if (set) {
        // With a channel set, bytes is the size of one channel: 4096 bytes are 1024 floats in each
        // buffer.
        return engineHost->ProcessChannels(reinterpret_cast<float* const*>(set->channels), bytes / 4,
                                           set->channelCount) == 1
                   ? 0
                   : AE_ERR_FAILED;
    }
    return engineHost->Process(destination, bytes, sampleType == 2, channels == 2 ? 2 : 1) == 1
               ? 0
               : AE_ERR_FAILED;
}

int32_t CCompoundDenoisDehiss::DenoiserCapability(int32_t argument) {
    CreateFXObject();
    IAudioEffect* denoiser = FindDenoiser();
    if (!denoiser || !engineHost)
        return AE_ERR_FAILED;
    int32_t answer = engineHost->PrepareDenoiser(argument, denoiser);
    // This follows the preparation whatever its answer was. An answer of 2 is then reported as 3,
    // and other answers as 2.
    engineHost->AfterDenoiserPrepare();
    return answer == 2 ? 3 : 2;
}

int32_t CCompoundDenoisDehiss::DehisserCapability(int32_t argument) {
    CreateFXObject();
    IAudioEffect* dehisser = FindDehisser();
    if (!dehisser || !engineHost)
        return AE_ERR_FAILED;
    return engineHost->PrepareDehisser(argument, dehisser) == 2 ? 3 : 2;
}

int32_t CCompoundDenoisDehiss::FFTFilterCapability(void* request) {
    CreateFXObject();
    IAudioEffect* filter = FindFFTFilter();
    if (!filter || !engineHost)
        return AE_ERR_FAILED;
    int32_t answer = engineHost->PrepareFFTFilter(request, filter);
    // The filter's answers are mapped differently from those of the other two parts: -1 gives 1, 1
    // gives 2, and the rest, such as 0, give 3.
    return answer == -1 ? 1 : answer == 1 ? 2 : 3;
}

IAudioEffect* CCompoundDenoisDehiss::Clone(uint32_t flags) {
    IAudioEffect* made = CCompoundEffChain::Clone(flags);
    auto* copy = dynamic_cast<CCompoundDenoisDehiss*>(made);
    if (!copy || copy == this)
        return made;
    // Both lists use the same order, so parts are paired by their role and not by their place in
    // the chain.
    IAudioEffect* mine[3] = {FindDenoiser(), FindDehisser(), FindFFTFilter()};
    IAudioEffect* theirs[3] = {copy->FindDenoiser(), copy->FindDehisser(), copy->FindFFTFilter()};
    for (int32_t i = 0; i < 3; ++i) {
        IAudioEffect* from = mine[i];
        IAudioEffect* to = theirs[i];
        if (!from || !to)
            continue;
        int32_t rate = 0;
        from->GetProperty(1, &rate);
        to->SetProperty(1, rate);
        for (int32_t p = 0, n = from->GetParameterCount(); p < n; ++p)
            to->SetParameterValueByIndex(p, from->GetParameterValueByIndex(p), false, false);
        if (from->GetStateFlags() & EFFECT_DEFAULT)
            to->SetStateFlags(EFFECT_DEFAULT);
        from->CopyDataParametersTo(to);
        // Clearing first makes the copy's capabilities equal to the source's; setting alone would
        // keep bits that only the copy had.
        to->ClearCapabilities(to->GetCapabilities());
        to->SetCapabilities(from->GetCapabilities());
        to->SetPlayMode(from->GetPlayMode(), true);
    }
    auto* denoiser = dynamic_cast<CVirtualDenoiser*>(mine[0]);
    auto* denoiserCopy = dynamic_cast<CVirtualDenoiser*>(theirs[0]);
    if (denoiser && denoiserCopy) {
        char name[256] = "";
        denoiser->Command(2, name);
        denoiserCopy->Command(1, name);
        // The noise print list is held by the engine host, so the copy needs a host of its own
        // before it can take the list. If none could be made, the list is not copied.
        if (denoiser->IsNoisePrintLoaded() && engineHost) {
            denoiserCopy->Command(4, nullptr);
            copy->CreateFXObject();
            CDSP1* source = engineHost->GetNoisePrintManager();
            CDSP1* target = copy->GetEngineHost() ? copy->GetEngineHost()->GetNoisePrintManager() : nullptr;
            if (source && target)
                target->List().Assign(source->List());
        }
    }
    return made;
}

uint32_t* CCompoundDenoisDehiss::GetStateBlob(int32_t* countOut) {
    if (!countOut)
        return nullptr;
    *countOut = 0;
    std::vector<uint32_t> sections[4];
    // The call stands left of && so that the later parts are still asked after one has failed.
    // Only a full set of four sections gives a blob.
    bool all = TakeBlob(FindDenoiser(), &sections[0]);
    all = TakeBlob(FindDehisser(), &sections[1]) && all;
    all = TakeBlob(FindFFTFilter(), &sections[2]) && all;
    {
        int32_t count = 0;
        // The qualified call takes the base class's own settings; an unqualified one would come
        // back to this method. That blob is released before stateBlob is pointed at the
        // compound's.
        const uint32_t* own = CAudioEffect::GetStateBlob(&count);
        if (own && count > 0)
            sections[3].assign(own, own + count);
        else
            all = false;
        FreeStateBlob();
    }
    if (!all)
        return nullptr;
    // A section takes one word for its index plus its blob, and five header words come before them
    // all. Sections of 10, 12, 8 and 6 words give a body of 40 and a total of 45; the first index
    // is word 5, its blob words 6 to 15, the next index word 16.
    size_t body = 0;
    for (const auto& s : sections)
        body += 1 + s.size();
    const size_t total = 5 + body;
    if (total * 4 > static_cast<size_t>(INT32_MAX))
        return nullptr;
    stateBlob = static_cast<uint32_t*>(EffectAlloc(static_cast<int32_t>(total * 4)));
    if (!stateBlob)
        return nullptr;
    stateBlobWords = static_cast<int32_t>(total);
    stateBlob[0] = static_cast<uint32_t>(total);
    stateBlob[1] = static_cast<uint32_t>(GetTypeId());
    stateBlob[2] = GetPlayMode();
    stateBlob[3] = 4;
    stateBlob[4] = static_cast<uint32_t>(body);
    size_t at = 5;
    for (uint32_t i = 0; i < 4; ++i) {
        stateBlob[at++] = i;
        std::memcpy(stateBlob + at, sections[i].data(), sections[i].size() * 4);
        at += sections[i].size();
    }
    *countOut = stateBlobWords;
    return stateBlob;
}

int32_t CCompoundDenoisDehiss::LoadEffectSpecFromDWORDBuf(const uint32_t* words) {
    if (!words)
        return AE_ERR_NULL;
    const uint64_t total = words[0];
    if (total < 5 || words[1] != static_cast<uint32_t>(GetTypeId()) || words[3] != 4)
        return AE_ERR_FAILED;
    SetPlayMode(words[2], true);
    IAudioEffect* parts[3] = {FindDenoiser(), FindDehisser(), FindFFTFilter()};
    uint64_t at = 5;
    for (uint32_t i = 0; i < 4; ++i) {
        // The index and the length word must both lie inside the total before they are read. The
        // sums are 64-bit, so a length near the 32-bit limit cannot wrap past the check.
        if (at + 2 > total || words[at] != i)
            return AE_ERR_FAILED;
        const uint32_t* blob = words + at + 1;
        // A section's blob starts with its own word count, which leads to the next section: from
        // 5, a length of 10 moves to 16.
        const uint64_t length = blob[0];
        if (length == 0 || at + 1 + length > total)
            return AE_ERR_FAILED;
        int32_t r;
        if (i < 3)
            r = parts[i] ? parts[i]->LoadEffectSpecFromDWORDBuf(blob) : AE_ERR_FAILED;
        else
            r = CAudioEffect::LoadEffectSpecFromDWORDBuf(blob);
        // The first error ends the load; the play mode and the sections before it have been
        // applied by then.
        if (r != 0)
            return r;
        at += 1 + length;
    }
    return 0;
}

namespace {

IAudioEffect* BuildCompound(int32_t type, const TAudioEffectSettings* s) {
    return new (std::nothrow) CCompoundDenoisDehiss(type, s);
}

template <typename Part> IAudioEffect* BuildPart(int32_t type, const TAudioEffectSettings* s) {
    Part* part = new (std::nothrow) Part(nullptr, s);
    // The constructor takes no type number, so the requested one is set afterwards. These parts
    // have a null owner, unlike those a compound makes.
    if (part)
        part->SetTypeId(type);
    return part;
}

// The filter needs its own builder because its constructor takes a third argument, which BuildPart
// does not pass.
IAudioEffect* BuildFilter(int32_t type, const TAudioEffectSettings* s) {
    auto* part = new (std::nothrow) CVirtualFFT_Filter(nullptr, s, false);
    if (part)
        part->SetTypeId(type);
    return part;
}

} // namespace

void RegisterCleaningEffectClasses() {
    RegisterDeclipperEffectClasses();
    // The numbers of one list share a builder, which receives the requested type, so the object
    // made for 353 carries 353.
    for (int32_t type : {203, 353, 363})
        RegisterAudioEffectClass(type, BuildCompound);
    for (int32_t type : {200, 350, 360})
        RegisterAudioEffectClass(type, BuildPart<CVirtualDenoiser>);
    for (int32_t type : {201, 351, 361})
        RegisterAudioEffectClass(type, BuildPart<CVirtualDehisser>);
    for (int32_t type : {202, 352, 362})
        RegisterAudioEffectClass(type, BuildFilter);
}
