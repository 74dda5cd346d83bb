/*
 * Brings an Ogg file in as a project through an intermediate wave file, and reads its comments
 * into a project. ImportOggAsWaveProject decodes and loads; ReadOggMarkers adds markers and tempo
 * values to a project that already exists. Neither calls the other.
 */
#include "project/OggWaveProject.h"

#include "project/ProjectLoader.h"

#include "Formate/import/audi_OGG.h"
#include "core/TextHelpers.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/Markers.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <string>

namespace {

// Bit 9 of the time-stretch information: the markers are to be found again.
constexpr int32_t kTsFindMarkers = 0x200;

void StoreRuvi(ProjektInfo* project, const RuviChunkInfo& r) {
    RuviBlock& b = project->pi_Ruvi;
    b.ruvi_Version = int32_t(r.rci_Version);
    b.ruvi_BG = int32_t(r.rci_BG);
    b.ruvi_FG = int32_t(r.rci_FG);
    b.ruvi_BPM_Integer = int32_t(r.rci_BPMInt);
    b.ruvi_BPM_Fraction = int32_t(r.rci_BPMFrc);
    b.ruvi_BarMeasures = int32_t(r.rci_TZ);
    b.ruvi_TsAlgoInfo = int32_t(r.rci_TSAlgoInfo);
    b.ruvi_BPM_Int_Patch_Qel = int32_t(r.rci_BPMIntPatchQel);
    b.ruvi_BPM_Frc_Patch_Qel = int32_t(r.rci_BPMFrcPatchQel);
    b.ruvi_BPM_Int_Patch_Auto = int32_t(r.rci_BPMIntPatchAuto);
    b.ruvi_BPM_Frc_Patch_Auto = int32_t(r.rci_BPMFrcPatchAuto);
}

} // namespace

int ReadOggMarkers(ProjektInfo* project, const char* oggPath) {
    OggCommentResult comments;
    if (!project || !ReadOggComments(oggPath, &comments))
        return 0;
    int added = 0;
    for (const OggMarker& m : comments.markers) {
        if (m.dsp) {
            // An entry that the sorted insert refuses still belongs to this function and is freed
            // below.
            DspMarkerEntry* entry = CreateDspMarkerEntry(__FILE__, __LINE__);
            if (!entry)
                continue;
            entry->dme_Position = m.position;
            entry->dme_Status = m.status;
            if (InsertDspMarkerSorted(project, entry))
                ++added;
            else
                FreeDspMarkerEntry(entry);
        } else {
            MarkerDescriptor d{int32_t(m.position), int32_t(m.position), 0x7FFF, -0x8000, nullptr};
            if (NewCursorEntry(project, m.type, &d, nullptr))
                ++added;
        }
    }
    if (comments.ruviUsed)
        StoreRuvi(project, comments.ruvi);
    // Must follow StoreRuvi, which overwrites the whole word and could bring the bit back. With no
    // marker added the bit stays as it was.
    if (added)
        project->pi_Ruvi.ruvi_TsAlgoInfo &= ~kTsFindMarkers;
    // A file with tempo values but no marker still gives 0, though the project's block was
    // changed.
    return added ? 1 : 0;
}

ProjektInfo* ImportOggAsWaveProject(const char* oggPath, ProjektInfo* parent, const char* targetPath,
                                    DWORD flags, DWORD) {
    if (!oggPath || !targetPath || !*targetPath)
        return nullptr;
    // The extension is set on a local copy, so the caller's target path stays as it was.
    char wave[MAX_PATH];
    SafeStrCopy(wave, targetPath, MAX_PATH);
    SetExtensionWAV(wave, true);
    if (DecodeOggToWave(wave, oggPath, flags) != S_OK)
        return nullptr;
    ProjektInfo* project = nullptr;
    CProjectLoader loader(wave, nullptr);
    if (loader.Load(&project, parent ? PLM_WAVE_PROJECT : PLM_ALONE, parent, PLF_NO_VIDEO_COPY, 0, -1,
                    120.0f) != S_OK ||
        !project)
        return nullptr;
    // The loader was given the wave file, so the Ogg path is entered as the source only after
    // loading.
    SafeStrCopy(project->pi_SourceFileName, oggPath, sizeof(project->pi_SourceFileName));
    return project;
}
