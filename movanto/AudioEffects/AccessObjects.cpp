#include "AudioEffects/AccessObjects.h"

#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/samples/VPointer.h"
#include "core/ProgramPaths.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "AudioEffects/AudioHost.h"

#include <cstring>
#include <new>
#include <string>

// ---- Sample reading -------------------------------------------------------------------------------

VPointer* CSampleAccess::CreateSamplePointer(TTrackHandle track, int64_t start, int64_t, const char* file,
                                             int32_t line) {
    if (!track.track)
        return nullptr;
    return CreateVPointerOfSampleType(track.track, start, 0, file ? file : "", line);
}

float CSampleAccess::ReadNextSampleFloat(VPointer* pointer) {
    return pointer ? ReadSampleAsFloat(pointer) : 0.0f;
}

int32_t CSampleAccess::ReadNextSampleInt(VPointer* pointer) {
    return pointer ? ReadSampleAs16(pointer) : 0;
}

void CSampleAccess::AdvanceSamplePointer(VPointer* pointer) {
    if (pointer)
        SkipSample(pointer);
}

int32_t CSampleAccess::NextSamplePage(VPointer* pointer, const char*, int32_t) {
    return pointer ? AdvanceVPointerPage(pointer) : 0;
}

// ---- Tempo state and fill records ----------------------------------------------------------------

uint32_t CTimeStretchAccess::SetMasterTempoFlags(ProjektInfo* arrangement, uint32_t flags) {
    if (!arrangement || !arrangement->pi_MasterAudioFXChains || arrangement->pi_MasterAudioFXChainCount < 1 ||
        !arrangement->pi_MasterAudioFXChains[0])
        return 0;
    return arrangement->pi_MasterAudioFXChains[0]->SetStateFlags(flags);
}

uint32_t CTimeStretchAccess::SetObjectTempoFlags(PlayListEntry* object, uint32_t flags) {
    IAudioEffect* chain = GetObjectChainCount(object) > 0 ? GetObjectChain(object, 0) : nullptr;
    return chain ? chain->SetStateFlags(flags) : 0;
}

intptr_t CTimeStretchAccess::MergeTempoEffect(IAudioEffect*, IAudioEffect**, int32_t) {
    return 0;
}

TAsynchFillRecord* CTimeStretchAccess::CreateFillRecord() {
    auto* record = new (std::nothrow) TAsynchFillRecord;
    if (!record)
        return nullptr;
    InitFillRecord(record);
    record->host = m_host;
    if (!PrepareFillRecord(record)) {
        ReleaseFillRecord(record);
        delete record;
        return nullptr;
    }
    return record;
}

void CTimeStretchAccess::FreeFillRecord(TAsynchFillRecord* record) {
    if (!record)
        return;
    ReleaseFillRecord(record);
    delete record;
}

void CTimeStretchAccess::FreeAccessMemory(void** block) {
    if (!block)
        return;
    ::operator delete(*block);
    *block = nullptr;
}

// ---- The noise-sample manager -----------------------------------------------------------------------

void CIDspNoiseSampleManager::AddProjectReference() {
    // Projects of this program keep no use count: an open project stays until it is closed.
}

const char* CIDspNoiseSampleManager::GetNoiseSampleName(int32_t variant) {
    auto name = GetAudioHostServices().noiseSampleName;
    return name ? name(static_cast<DWORD>(variant) & 1u) : "";
}

bool CIDspNoiseSampleManager::GetNoiseSamplePath(char* buffer, int32_t length, intptr_t) {
    if (!buffer || length <= 0)
        return false;
    buffer[0] = 0;
    // The noise-sample project lives in the hard-disk folder (see CreateNoiseSampleProjekt).
    char folder[MAX_PATH] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, static_cast<int>(sizeof folder), 0) !=
            S_OK ||
        !folder[0])
        return false;
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    auto name = GetAudioHostServices().noiseSampleName;
    if (!name)
        return false;
    path += std::string(name(0)) + ".HDP";
    size_t n = path.size() < static_cast<size_t>(length) - 1 ? path.size() : static_cast<size_t>(length) - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return n > 0;
}

bool CIDspNoiseSampleManager::UseCurrentArrangement() {
    return SetProject(GetCurrentArrangement());
}

bool CIDspNoiseSampleManager::SetProject(ProjektInfo* project) {
    if (project)
        m_project = project;
    return false;
}

int32_t CIDspNoiseSampleManager::GetSampleRate() {
    return m_project ? m_project->pi_Periods : 44100;
}
