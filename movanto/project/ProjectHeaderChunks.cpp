#include "project/ProjectHeaderChunks.h"

#include "model/ProjektInfo.h"
#include "model/ViewServices.h"
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectTrackChunks.h"
#include "project/ProjectWriter.h"
#include "RuViCore/CoreFile.h"

#include <cmath>
#include <cstring>

// ---- "SVIP" ---------------------------------------------------------------------------------

void FillFileVIPInfoDefaults(CFileRecord& r) {
    std::memset(r.Data(), 0, r.Size());
    r.PutI64(SVIP_SIZE, 44100);
    r.PutI32(SVIP_TRACKS, 2);
    r.PutI32(SVIP_FLAG_VALUE, 9);
    r.PutI32(SVIP_PERIODS, 44100);
    r.PutDouble(SVIP_FRAMERATE, 25.0);
    r.PutFloat(SVIP_BPM, -1.0f);
    r.PutI32(SVIP_MODE, 2);
    r.PutI32(SVIP_TRACKS2, -1);
    r.PutU32(SVIP_DATE_INFO, 0xFFFFFFFFu);
    r.PutU32(SVIP_DATE_INFO + 4, 0xFFFFFFFFu);
}

// The record as last read (fields the model does not hold), or a cleared one.
static void StartFromKept(const ProjektInfo* project, FOURCC id, int32_t index, CFileRecord& r) {
    std::memset(r.Data(), 0, r.Size());
    if (const std::vector<uint8_t>* kept = FindKeptChunk(project, {id, index}))
        r.Load(kept->data(), kept->size());
}

void KeepFileVIPInfo(ProjektInfo* arrangement, const CFileRecord& record) {
    KeepChunk(arrangement, {CKID_SVIP, 0}, record.Data(), static_cast<uint32_t>(record.Size()));
}

void BuildFileVIPInfo(const ProjektInfo* a, CFileRecord& r) {
    if (FindKeptChunk(a, {CKID_SVIP, 0})) {
        StartFromKept(a, CKID_SVIP, 0, r);
    } else {
        std::memset(r.Data(), 0, r.Size());
        r.PutU32(SVIP_DATE_INFO, 0xFFFFFFFFu); // no project date set
        r.PutU32(SVIP_DATE_INFO + 4, 0xFFFFFFFFu);
    }
    const int32_t tracks = a->pi_SampleInfoList.count;
    r.PutI64(SVIP_SIZE, a->pi_Size);
    r.PutI32(SVIP_TRACKS, tracks);
    r.PutI32(SVIP_PERIODS, a->pi_Periods);
    r.PutI32(SVIP_KIND, SVIP_HEADER_KIND);
    r.PutDouble(SVIP_FRAMERATE, a->pi_FrameRate);
    r.PutFloat(SVIP_BPM, static_cast<float>(a->pi_BPM));
    uint8_t version[52] = {};
    GetProgramVersionInfo(version); // zero when the program has no version record
    r.PutBytes(SVIP_VERSION, version, sizeof(version));
    r.PutI32(SVIP_BUILD_DATE, GetBuildDateStamp());
    r.PutI32(SVIP_WIDTH, a->pi_Res[0]);
    r.PutI32(SVIP_HEIGHT, a->pi_Res[1]);
    r.PutDouble(SVIP_ASPECT, a->pi_AspectRatio);
    r.PutI32(SVIP_TRACKS2, tracks);
    r.PutText(SVIP_FILE_NAME, 256, a->pi_FileName);
}

int WriteSvipChunk(ProjektInfo* arrangement, const char* fileName, HMMIO file) {
    CFileRecord r(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(arrangement, r);
    return WriteWholeChunk(file, CKID_SVIP, r.Data(), FILE_VIP_INFO_SIZE, fileName);
}

// ---- "PROI" and companions ------------------------------------------------------------------

static float GainInDb(float gain) {
    return gain > 0.00001f ? static_cast<float>(20.0 * std::log10(gain)) : -100.0f;
}

static void BuildFileProjectInfo(const ProjektInfo* p, CFileRecord& r) {
    StartFromKept(p, CKID_PROI, 0, r);
    if (!FindKeptChunk(p, {CKID_PROI, 0})) {
        r.PutI32(836, 4);
        r.PutI32(840, 4);
    }
    r.PutI32(0, p->pi_Word1);
    r.PutI32(4, p->pi_Word2);
    int32_t drawMode = p->pi_DrawMode;
    if (p->pi_Type != PI_TYPE_ARRANGEMENT && drawMode >= 2)
        drawMode = 0;
    r.PutI32(8, drawMode);
    r.PutI32(20, p->pi_Periods);
    r.PutI32(24, 4);
    r.PutI32(28, p->pi_RasterDivision);
    r.PutFloat(32, static_cast<float>(p->pi_BPM));
    r.PutI32(36, p->pi_TicksPerBeat);
    r.PutI16(48, static_cast<int16_t>(p->pi_RasterOn));
    r.PutI16(50, static_cast<int16_t>(p->pi_RasterKind));
    r.PutI32(56, p->pi_RasterUnit);
    if (const SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList))
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            const TrackViewState& view = first->si_TrackViews[v];
            const size_t at = PROI_VIEWS + PROI_VIEW_SIZE * v;
            r.PutI32(at, view.tvs_ValueTop);
            r.PutI32(at + 4, view.tvs_ValueBottom);
            r.PutI64(at + 8, view.tvs_Start);
            r.PutI64(at + 16, view.tvs_End);
        }
    r.PutU32(PROI_FLAGS, p->pi_Flags);
    r.PutFloat(196, static_cast<float>(p->pi_BPMRaster));
    r.PutText(200, 260, "");
    r.PutDouble(472, 1.0);
    r.PutI32(484, GetProjectWriteTime());
    r.PutI32(488, p->pi_ShiftBits);
    r.PutFloat(512, 90.0f);
    r.PutFloat(516, 90.0f);
    r.PutFloat(528, GainInDb(r.GetFloat(520)));
    r.PutFloat(532, GainInDb(r.GetFloat(524)));
    r.PutDouble(720, p->pi_FrameRate);
    r.PutDouble(728, p->pi_BPMInitial);
    r.PutU32(PROI_FLAGS2, p->pi_Flags2);
    r.PutI32(836, p->pi_BarMeasures[0]);
    r.PutI32(840, p->pi_BarMeasures[1]);
}

// A record kept from reading written back, or a cleared one of its size.
static int WriteKeptRecord(ProjektInfo* p, FOURCC id, int32_t index, size_t size, HMMIO file,
                           const char* fileName) {
    CFileRecord r(size);
    StartFromKept(p, id, index, r);
    return WriteWholeChunk(file, id, r.Data(), static_cast<int32_t>(size), fileName);
}

int WriteProjectInfoChunks(ProjektInfo* project, HMMIO file, const char* fileName) {
    if (!project)
        return 0;
    CFileRecord proi(FILE_PROJECT_INFO_SIZE);
    BuildFileProjectInfo(project, proi);
    if (!WriteWholeChunk(file, CKID_PROI, proi.Data(), FILE_PROJECT_INFO_SIZE, fileName))
        return 0;
    if (project->pi_Type == PI_TYPE_WAVE) {
        CFileRecord ofnm(FILE_OFNM_SIZE);
        ofnm.PutText(0, FILE_OFNM_SIZE, project->pi_SourceFileName);
        if (!WriteWholeChunk(file, CKID_ofnm, ofnm.Data(), FILE_OFNM_SIZE, fileName))
            return 0;
    }
    for (int32_t slot = 0; slot < FILE_MPRI_SLOTS; ++slot) {
        if (!FindKeptChunk(project, {CKID_mpri, slot}))
            continue; // an empty slot writes nothing
        CFileRecord r(FILE_MPRI_SIZE);
        StartFromKept(project, CKID_mpri, slot, r);
        r.PutI32(4, slot);
        if (!WriteWholeChunk(file, CKID_mpri, r.Data(), FILE_MPRI_SIZE, fileName))
            return 0;
    }
    return WriteKeptRecord(project, CKID_atcr, 0, FILE_ATCR_SIZE, file, fileName) &&
           WriteKeptRecord(project, CKID_baup, 0, FILE_BAUP_SIZE, file, fileName);
}

static const FOURCC kTeq[5] = {CKID_teq1, CKID_teq2, CKID_teq3, CKID_teq4, CKID_teq5};
static const FOURCC kTpq[5] = {CKID_tpq1, CKID_tpq2, CKID_tpq3, CKID_tpq4, CKID_tpq5};
static const FOURCC kChains[3] = {CKID_mdrx, CKID_q1dx, CKID_q2dx};

int WriteTrackProcessingChunks(ProjektInfo* a, HMMIO file, const char* fileName) {
    if (!a)
        return 0;
    for (FOURCC id : kTeq)
        if (!WriteKeptRecord(a, id, 0, FILE_TEQ_SIZE, file, fileName))
            return 0;
    for (FOURCC id : kTpq)
        if (!WriteKeptRecord(a, id, 0, FILE_TPQ_SIZE, file, fileName))
            return 0;
    if (!WriteKeptRecord(a, CKID_comp, 0, FILE_COMP_SIZE, file, fileName))
        return 0;
    for (FOURCC id : kChains) {
        const std::vector<uint8_t>* chain = FindKeptChunk(a, {id, 0});
        if (chain && !WriteWholeChunk(file, id, chain->data(), static_cast<int32_t>(chain->size()), fileName))
            return 0;
    }
    return 1;
}

// ---- Reading --------------------------------------------------------------------------------

// The track flags live in the kept "trci" records (the tracks were read before "PROI").
static void MarkTrackFlags(ProjektInfo* p, uint32_t bits) {
    for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t)) {
        CFileRecord trci(FILE_TRACK_INFO_SIZE);
        const int32_t index = TrackKeyIndex(p, t);
        StartFromKept(p, CKID_trci, index, trci);
        trci.PutU32(40, trci.GetU32(40) | bits);
        KeepChunk(p, {CKID_trci, index}, trci.Data(), FILE_TRACK_INFO_SIZE);
    }
}

// Marks of the draw-mode table entries that a stored mode may not select.
#define DRAWMODE_MARK_REPLACED 0x2000ull

int32_t CorrectedDrawMode(int32_t drawMode) {
    const bool inRange = drawMode >= 0 && drawMode < DRAWMODE_COUNT;
    if (inRange && !(GetDrawModeProperties(drawMode) & (DRAWMODE_DEFAULT | DRAWMODE_MARK_REPLACED)))
        return drawMode;
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        if (GetDrawModeProperties(m) & DRAWMODE_MARK_REPLACED)
            return m;
    return inRange ? drawMode : 0;
}

int ApplyProjectSettings(ProjektInfo* p, const CFileRecord& in, ProjectFlagWords* flagsOnly) {
    if (in.Size() < FILE_PROJECT_INFO_SIZE)
        return 0;
    if (flagsOnly) {
        flagsOnly->flags = in.GetU32(PROI_FLAGS);
        flagsOnly->flags2 = in.GetU32(PROI_FLAGS2);
        flagsOnly->words[0] = in.GetI32(480);
        flagsOnly->words[1] = in.GetI32(484);
        flagsOnly->arrangementT = in.GetI32(828);
        return 1;
    }
    if (!p)
        return 0;
    CFileRecord r(FILE_PROJECT_INFO_SIZE);
    r.Load(in.Data(), in.Size());
    p->pi_Word1 = r.GetI32(0);
    p->pi_Word2 = r.GetI32(4);
    p->pi_DrawMode = CorrectedDrawMode(r.GetI32(8));
    if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
        const uint32_t state = GetViewStateWord() & ~VIEWSTATE_STORYBOARD;
        SetViewStateWord(
            state |
            ((GetDrawModeProperties(p->pi_DrawMode) & DRAWMODE_STORYBOARD) ? VIEWSTATE_STORYBOARD : 0u));
    }
    p->pi_Periods = r.GetI32(20);
    p->pi_RasterDivision = r.GetI32(28);
    p->pi_BarMeasures[0] = r.GetI32(836);
    p->pi_BarMeasures[1] = r.GetI32(840);
    p->pi_BPM = r.GetFloat(32);
    p->pi_TicksPerBeat = r.GetI32(36);
    p->pi_RasterOn = r.GetI16(48);
    p->pi_RasterKind = r.GetI16(50);
    int32_t rasterUnit = r.GetI32(56);
    p->pi_RasterUnit = rasterUnit >= 12 && rasterUnit <= 16 ? 3 : rasterUnit;
    p->pi_Flags = r.GetU32(PROI_FLAGS);
    p->pi_Flags2 = r.GetU32(PROI_FLAGS2);
    p->pi_BPMRaster = static_cast<int32_t>(r.GetFloat(196));
    for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            TrackViewState& view = t->si_TrackViews[v];
            const size_t at = PROI_VIEWS + PROI_VIEW_SIZE * v;
            view.tvs_ValueTop = r.GetI32(at);
            view.tvs_ValueBottom = r.GetI32(at + 4);
            view.tvs_Start = static_cast<int32_t>(r.GetU32(at + 8)); // the low words
            view.tvs_End = static_cast<int32_t>(r.GetU32(at + 16));
        }
    if (p->pi_Flags & 0x30u)
        MarkTrackFlags(p, 0x20000u);
    if (p->pi_BPM == 0.0)
        p->pi_BPM = 120.0;
    if (p->pi_TicksPerBeat == 0)
        p->pi_TicksPerBeat = 96;
    if (p->pi_RasterDivision < 1)
        p->pi_RasterDivision = 4;
    if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
        if (p->pi_BarMeasures[0] <= 0)
            p->pi_BarMeasures[0] = 4;
        if (p->pi_BarMeasures[1] <= 0)
            p->pi_BarMeasures[1] = 4;
    }
    p->pi_CreationTime[0] = r.GetI32(484);
    // Older files stored the master gains scaled down by a shift; apply it once and clear it.
    int32_t shift = r.GetI32(488);
    if (shift < 0 || shift > 3)
        shift = 0;
    if (shift) {
        const float factor = 1.0f / static_cast<float>(1 << shift);
        r.PutFloat(504, r.GetFloat(504) * factor);
        r.PutFloat(508, r.GetFloat(508) * factor);
    }
    p->pi_ShiftBits = 0;
    r.PutI32(488, 0);
    const double frameRate = r.GetDouble(720);
    if (p->pi_Type == PI_TYPE_ARRANGEMENT && frameRate > 0.0 && frameRate < 500.0)
        p->pi_FrameRate = frameRate;
    p->pi_BPMInitial = r.GetDouble(728);
    // Everything the model holds no field for is written back as read.
    KeepChunk(p, {CKID_PROI, 0}, r.Data(), FILE_PROJECT_INFO_SIZE);
    return 1;
}

// The record padded (or cut) to its size and kept.
static void KeepRecord(ProjektInfo* p, FOURCC id, int32_t index, const void* payload, uint32_t size,
                       size_t recordSize) {
    CFileRecord r(recordSize);
    r.Load(payload, size);
    KeepChunk(p, {id, index}, r.Data(), static_cast<uint32_t>(recordSize));
}

int ReadProjectSettingsChunk(ProjektInfo* p, FOURCC id, const void* payload, uint32_t size) {
    if (!p)
        return 0;
    if (id == CKID_ofnm) {
        CFileRecord r(FILE_OFNM_SIZE);
        r.Load(payload, size);
        r.GetText(0, FILE_OFNM_SIZE, p->pi_SourceFileName, sizeof(p->pi_SourceFileName));
        return 1;
    }
    if (id == CKID_mpri) {
        CFileRecord r(FILE_MPRI_SIZE);
        r.Load(payload, size);
        const int32_t slot = r.GetI32(4);
        if (slot >= 0 && slot < FILE_MPRI_SLOTS)
            KeepChunk(p, {CKID_mpri, slot}, r.Data(), FILE_MPRI_SIZE);
        return 1;
    }
    if (id == CKID_atcr) {
        KeepRecord(p, id, 0, payload, size, FILE_ATCR_SIZE);
        return 1;
    }
    if (id == CKID_baup) {
        KeepRecord(p, id, 0, payload, size, FILE_BAUP_SIZE);
        return 1;
    }
    for (FOURCC t : kTeq)
        if (id == t) {
            KeepRecord(p, id, 0, payload, size, FILE_TEQ_SIZE);
            return 1;
        }
    for (FOURCC t : kTpq)
        if (id == t) {
            KeepRecord(p, id, 0, payload, size, FILE_TPQ_SIZE);
            return 1;
        }
    if (id == CKID_comp) {
        KeepRecord(p, id, 0, payload, size, FILE_COMP_SIZE);
        return 1;
    }
    for (FOURCC t : kChains)
        if (id == t) {
            KeepChunk(p, {id, 0}, payload, size); // the plug-in graph stream, as it stands
            return 1;
        }
    return 0;
}

HRESULT ReadArrangementHeader(const char* fileName, CFileRecord* record) {
    if (!fileName || !record || record->Size() < FILE_VIP_INFO_SIZE)
        return E_FAIL;
    FillFileVIPInfoDefaults(*record);
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return E_FAIL;
    HRESULT result = E_FAIL;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        result = S_OK;
        MMCKINFO chunk = {};
        chunk.ckid = CKID_SVIP;
        if (mmioDescend(file, &chunk, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
            const uint32_t want = chunk.cksize < FILE_VIP_INFO_SIZE ? chunk.cksize : FILE_VIP_INFO_SIZE;
            std::vector<uint8_t> bytes(want);
            const int32_t got =
                want ? CoreFileRead(file, bytes.data(), static_cast<int32_t>(want), fileName, 0) : 0;
            if (got > 0)
                record->Load(bytes.data(), static_cast<size_t>(got));
        }
    }
    CoreFileClose(file);
    return result;
}
