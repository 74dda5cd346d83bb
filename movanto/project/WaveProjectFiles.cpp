// Writing hard-disk and RAM wave projects.
#include "project/WaveProjectFiles.h"

#include "core/Logger.h"
#include "model/ModelMessages.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleFile.h"
#include "model/WaveChunkHooks.h"
#include "model/records/SampleInfo.h"
#include "project/FileRecordLayouts.h"
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectTrackChunks.h"
#include "project/ProjectWriter.h"
#include "project/WaveDataConversion.h"
#include "RuViCore/CoreFile.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

const char kUnit[] = "WaveProjectFiles.cpp";

SampleInfo* FirstSample(const ProjektInfo* p) {
    return p ? CountedListFirst<SampleInfo>(p->pi_SampleInfoList) : nullptr;
}

// The chunks both kinds share after their header and audio.
int WriteWaveProjectTail(ProjektInfo* p, const char* fileName, HMMIO file) {
    return WriteRangeList(p, fileName, file) && WriteMarkerList(p, fileName, file) &&
           WriteProjectInfoChunks(p, file, fileName);
}

// The chunks the reader did not know, whole, one after the other, each with its header and pad byte.
int WriteKeptUnknownChunks(ProjektInfo* p, const char* fileName, HMMIO file) {
    const std::vector<uint8_t>* unknown = FindKeptChunk(p, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0});
    return !unknown || unknown->empty() ||
           WriteChunkData(file, unknown->data(), static_cast<int32_t>(unknown->size()), fileName);
}

// What the reader kept of the project as read (tag data, the audio engine's info, production
// settings and DSP markers, chunks of later versions): written back unchanged.
int WriteKeptWaveChunks(ProjektInfo* p, const char* fileName, HMMIO file) {
    if (const std::vector<uint8_t>* dspm = FindKeptChunk(p, KeptChunkKey{CKID_dspm, 0}))
        if (!WriteWholeChunk(file, CKID_dspm, dspm->data(), static_cast<int32_t>(dspm->size()), fileName))
            return 0;
    return WriteKeptUnknownChunks(p, fileName, file);
}

// A hard-disk wave project's texts, beat info and DSP markers through the audio engine's chunk
// writer, then the unknown chunks as read. A DSP marker list that still reads as the kept "dspm"
// chunk is written back as those very bytes; a changed one is written by the engine. Without the
// engine the chunks go back as they were read.
int WriteHdpWaveChunks(ProjektInfo* p, const char* fileName, HMMIO file) {
    const std::vector<uint8_t>* dspm = FindKeptChunk(p, KeptChunkKey{CKID_dspm, 0});
    const bool keepDspm = dspm && DspMarkersMatchPayload(p, dspm->data(), static_cast<uint32_t>(dspm->size()));
    const uint32_t parts = WAVE_CHUNK_INFO | WAVE_CHUNK_BEAT_INFO | (keepDspm ? 0u : WAVE_CHUNK_DSP_MARKERS);
    const int32_t written = WriteWaveChunkParts(p, file, fileName, parts);
    if (written == -1)
        return WriteKeptWaveChunks(p, fileName, file);
    if (written != 1)
        return 0;
    if (keepDspm &&
        !WriteWholeChunk(file, CKID_dspm, dspm->data(), static_cast<int32_t>(dspm->size()), fileName))
        return 0;
    return WriteKeptUnknownChunks(p, fileName, file);
}

// The "mp3t" payload to write: the readers' current frame table of the MP3 file, or without
// them the one kept from the load; null when there is none.
const std::vector<uint8_t>* Mp3Tags(const ProjektInfo* p, std::vector<uint8_t>* built) {
    const int32_t r = BuildMp3FrameTablePayload(p, built);
    if (r == 1)
        return built;
    return r == -1 ? FindKeptChunk(p, KeptChunkKey{CKID_mp3t, 0}) : nullptr;
}

int WriteTags(const std::vector<uint8_t>* tags, const char* fileName, HMMIO file) {
    return !tags ||
           WriteWholeChunk(file, CKID_mp3t, tags->data(), static_cast<int32_t>(tags->size()), fileName);
}

} // namespace

void BuildWaveHeader(const ProjektInfo* p, CFileRecord& r, bool withPaths) {
    const SampleInfo* s = FirstSample(p);
    r.Put(wh::Size, p->pi_Size);
    r.Put(wh::Samples, p->pi_SampleInfoList.count);
    r.Put(wh::FirstBits, s ? s->si_Bits : 0);
    r.Put(wh::FirstSampleType,
          s ? static_cast<int32_t>(s->si_Flags & (SI_MEMORY | SI_HARDDISK | SI_SUBSAMPLES)) : 0);
    r.Put(wh::Periods, p->pi_Periods);
    r.Put(wh::MediaFlags, p->pi_SampleFlags);
    r.Put(wh::Bits, s ? s->si_Bits : 0);
    if (!withPaths)
        return;
    r.Put(wh::DataFile, s && s->si_Extension ? s->si_Extension->fsi_Name : "");
    r.Put(wh::OriginalFileName, p->pi_OriginalFileNameForHDP);
    r.Put(wh::SourceFileName, p->pi_SourceFileName);
}

int WriteHdpFile(ProjektInfo* p, const char* fileName, HMMIO file, int force) {
    if (!p || !file)
        return 0;
    if (!force && (p->pi_SampleFlags & PI_SAMPLE_HARDDISK) && (p->pi_Flags & PI_FLAG_HEADER_UNCHANGED) &&
        !((p->pi_Flags & PI_FLAG_FORCE_SAVE) && !IsCdRomPath(fileName)))
        return 1;
    MMCKINFO form;
    if (!OpenRiffForm(file, &form, CKID_KVOR))
        return 0;
    CFileRecord header(FILE_WAVE_HEADER_SIZE);
    BuildWaveHeader(p, header, true);
    std::vector<uint8_t> built;
    const std::vector<uint8_t>* tags = Mp3Tags(p, &built);
    if (tags)
        header.Put(wh::MediaFlags, header.Get(wh::MediaFlags) | SHDP_FLAG_MP3_TAGS);
    else
        header.Put(wh::MediaFlags, header.Get(wh::MediaFlags) & ~SHDP_FLAG_MP3_TAGS);
    if (!WriteWholeChunk(file, CKID_SHDP, header.Data(), FILE_WAVE_HEADER_SIZE, fileName) ||
        !WriteTags(tags, fileName, file))
        return 0;
    if (!WriteWaveProjectTail(p, fileName, file))
        return 0;
    // Checked like every other step: lost texts or markers are a failed save.
    if (!WriteHdpWaveChunks(p, fileName, file))
        return 0;
    if ((p->pi_Flags & PI_FLAG_HAS_PARENT_VIDEO) && p->pi_ParentVideoFilePath[0] &&
        !WriteStringChunk(file, CKID_HOVN, p->pi_ParentVideoFilePath, fileName))
        return 0;
    if ((p->pi_SourceFileName[0] || p->pi_OriginalFileNameForHDP[0]) &&
        WriteMcsoMcaoChunks(file, p->pi_SourceFileName, p->pi_OriginalFileNameForHDP) != S_OK)
        return 0;
    return CloseChunk(file, &form);
}

int WriteRapFile(ProjektInfo* p, const char* fileName, HMMIO file) {
    if (!p || !file)
        return 0;
    MMCKINFO form;
    if (!OpenRiffForm(file, &form, CKID_KVOR))
        return 0;
    CFileRecord header(FILE_WAVE_HEADER_SIZE);
    BuildWaveHeader(p, header, false);
    if (!WriteWholeChunk(file, CKID_SRAP, header.Data(), FILE_WAVE_HEADER_SIZE, fileName))
        return 0;
    MMCKINFO data;
    int64_t total = 0;
    for (SampleInfo* s = FirstSample(p); s; s = CountedListNext(s))
        total += static_cast<int64_t>(s->si_BytesPerSample) * s->si_Size;
    if (total > UINT32_MAX - 8) {
        TraceLog("%s(%d) WriteRapFile ERROR: audio too large for one RIFF chunk\n", kUnit, __LINE__);
        return 0;
    }
    if (!OpenChunk(file, &data, CKID_data, static_cast<DWORD>(total)))
        return 0;
    for (SampleInfo* s = FirstSample(p); s; s = CountedListNext(s)) {
        if (!WriteSampleBlocks(s, file, fileName, SAMPLE_CONV_NONE))
            return 0;
    }
    if (!CloseChunk(file, &data))
        return 0;
    if (!WriteWaveProjectTail(p, fileName, file) || !WriteKeptWaveChunks(p, fileName, file))
        return 0;
    return CloseChunk(file, &form);
}

int HdpOriginalFileExists(const char* fileName, HMMIO file) {
    if (!file || win32::MmioSeek64(file, 0, SEEK_SET) != 0)
        return 0;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    bool haveProi = false, haveShdp = false;
    uint32_t piFlags = 0;
    for (;;) {
        MMCKINFO sub = {};
        if (mmioDescend(file, &sub, &form, 0) != MMSYSERR_NOERROR)
            return 0;
        if (sub.ckid == CKID_PROI) {
            CFileRecord settings(FILE_PROJECT_INFO_SIZE);
            settings.PutDefaults(proi::kFields);
            const int32_t want = static_cast<int32_t>(std::min<uint32_t>(sub.cksize, FILE_PROJECT_INFO_SIZE));
            if (CoreFileRead(file, settings.Data(), want, fileName, 0) != want)
                return 0;
            piFlags = settings.Get(proi::Flags);
            haveProi = true;
        } else if (sub.ckid == CKID_SHDP) {
            haveShdp = true;
        } else if (sub.ckid == CKID_HOVN) {
            if (!haveProi || !haveShdp || !(piFlags & PI_FLAG_HAS_PARENT_VIDEO))
                return 0;
            char path[261] = {};
            const int32_t want = static_cast<int32_t>(std::min<uint32_t>(sub.cksize, 260));
            if (CoreFileRead(file, path, want, fileName, 0) != want)
                return 0;
            struct stat st;
            return path[0] && stat(path, &st) == 0 ? 1 : 0;
        }
        if (mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
            return 0;
    }
}
