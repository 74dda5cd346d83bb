/*
 * Moves the arrangement header and the project settings chunks between files and the model.
 * Records mostly start from the bytes kept at reading, under the chunk id and an index, and the
 * model's fields are laid over them, so unknown bytes survive a load and save. The reading side
 * does the reverse: it copies fields into the project, corrects values the model cannot use, and
 * keeps the record for the next save. Tracks must be in the project before ApplyProjectSettings
 * runs, because it fills their views and may mark their kept records.
 */
#include "project/ProjectHeaderChunks.h"

#include "model/records/ProjektInfo.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "project/FileRecordLayouts.h"
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectTrackChunks.h"
#include "project/ProjectWriter.h"
#include "project/PlugInChainChunks.h"
#include "RuViCore/CoreFile.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// ---- "SVIP" ---------------------------------------------------------------------------------

void FillFileVIPInfoDefaults(CFileRecord& r) {
    // The clearing has to come first: done after PutDefaults it would wipe the defaults again.
    std::memset(r.Data(), 0, r.Size());
    r.PutDefaults(svip::kFields);
}

// The record as last read (fields the model does not hold), or a cleared one.
static void StartFromKept(const ProjektInfo* project, FOURCC id, int32_t index, CFileRecord& r) {
    // Cleared before the lookup, so without a kept chunk the caller gets a zero record and not
    // whatever the buffer held. Callers lay the model's fields over it afterwards; the other order
    // would lose them under the old bytes.
    std::memset(r.Data(), 0, r.Size());
    if (const std::vector<uint8_t>* kept = FindKeptChunk(project, {id, index}))
        r.Load(kept->data(), kept->size());
}

// Stores under index 0, the same key BuildFileVIPInfo looks up when the header is written.
void KeepFileVIPInfo(ProjektInfo* arrangement, const CFileRecord& record) {
    KeepChunk(arrangement, {CKID_SVIP, 0}, record.Data(), static_cast<uint32_t>(record.Size()));
}

// ReadProjectDate and PutProjectDate both copy DateText.width bytes to or from this array, so a
// differing array size would run past its end or leave part of the text behind.
static_assert(svip::DateText.width == sizeof(ProjectDateBlock::pdb_Description));

// The header carries the date block but its reserved word (that place is reserved in the
// header too); the text goes byte for byte, so what follows its terminator survives.
void ReadProjectDate(const CFileRecord& r, ProjectDateBlock* date) {
    // The 64-bit value is stored as two 32-bit words, low word first: low 2 and high 1 give
    // 0x100000002. Joining them unsigned keeps the low word from being sign-extended into the high
    // one.
    const uint64_t low = r.Get(svip::DateTime, 0), high = r.Get(svip::DateTime, 1);
    date->pdb_Value = static_cast<int64_t>(high << 32 | low);
    r.GetBytes(svip::DateText.offset, date->pdb_Description, svip::DateText.width);
    date->pdb_Flags = r.Get(svip::DateFlags);
}

// The exact inverse of ReadProjectDate. The two must change together, or a date would not survive
// a save and load.
void PutProjectDate(CFileRecord& r, const ProjectDateBlock& date) {
    const auto value = static_cast<uint64_t>(date.pdb_Value);
    r.Put(svip::DateTime, 0, static_cast<uint32_t>(value));
    r.Put(svip::DateTime, 1, static_cast<uint32_t>(value >> 32));
    r.PutBytes(svip::DateText.offset, date.pdb_Description, svip::DateText.width);
    r.Put(svip::DateFlags, date.pdb_Flags);
}

namespace {

// Our files carry at least release 4.1 in the version block: the readers convert the objects and
// marker types of the releases up to 4.0 of this line, whose meanings were other.
void RaiseToWrittenRelease(uint8_t* version) {
    // Major number in the upper half, minor in the lower, so a plain unsigned compare orders
    // releases: 4.0 is 0x00040000 and lies below 0x00040001, while 4.1 and later pass unchanged.
    constexpr uint32_t kLeast = (4u << 16) | 1u;
    // The block has the layout of VS_FIXEDFILEINFO, with each version as a pair of words, the more
    // significant first. The two pairs are tested separately, so one may be raised while the other
    // stays. The lower word is zeroed with a raise, since it belonged to the old number; memcpy is
    // used because a byte array promises no alignment.
    for (size_t at : {size_t{8}, size_t{16}}) { // file version, product version
        uint32_t ms = 0, ls = 0;
        std::memcpy(&ms, version + at, 4);
        std::memcpy(&ls, version + at + 4, 4);
        if (ms < kLeast) {
            ms = kLeast;
            ls = 0;
            std::memcpy(version + at, &ms, 4);
            std::memcpy(version + at + 4, &ls, 4);
        }
    }
}

} // namespace

// Lays the model's values over the kept header, or over zeros for a project that has none. The
// record must be the full header size, and whatever it held before is lost.
void BuildFileVIPInfo(const ProjektInfo* a, CFileRecord& r) {
    if (FindKeptChunk(a, {CKID_SVIP, 0}))
        StartFromKept(a, CKID_SVIP, 0, r);
    else
        std::memset(r.Data(), 0, r.Size());
    PutProjectDate(r, a->pi_DateBlock);
    // The count goes into two places of the header, Tracks and Tracks2; taking both from one
    // variable keeps them equal.
    const int32_t tracks = a->pi_SampleInfoList.count;
    r.Put(svip::Size, a->pi_Size);
    r.Put(svip::Tracks, tracks);
    r.Put(svip::Periods, a->pi_Periods);
    r.Put(svip::Kind, SVIP_HEADER_KIND);
    r.Put(svip::FrameRate, a->pi_FrameRate);
    r.Put(svip::Bpm, static_cast<float>(a->pi_BPM));
    // Starts as zeros and is raised only when version info was found, so a program without it
    // writes an all-zero block and not a made-up 4.1.
    uint8_t version[svip::Version.width] = {};
    if (GetProgramVersionInfo(version)) // zero when the program has no version record
        RaiseToWrittenRelease(version);
    r.Put(svip::Version, version);
    r.Put(svip::BuildDate, GetBuildDateStamp());
    r.Put(svip::Width, a->pi_Res[0]);
    r.Put(svip::Height, a->pi_Res[1]);
    r.Put(svip::Aspect, a->pi_AspectRatio);
    r.Put(svip::Tracks2, tracks);
    r.Put(svip::FileName, a->pi_FileName);
}

int WriteSvipChunk(ProjektInfo* arrangement, const char* fileName, HMMIO file) {
    CFileRecord r(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(arrangement, r);
    return WriteWholeChunk(file, CKID_SVIP, r.Data(), FILE_VIP_INFO_SIZE, fileName);
}

// ---- "PROI" and companions ------------------------------------------------------------------

static float GainInDb(float gain) {
    // A gain of 1.0 gives 0 dB and 0.5 about -6.02 dB. The limit keeps zero and negative gains
    // away from the logarithm, and -100 is also what the formula gives at 0.00001, so there is no
    // jump there.
    return gain > 0.00001f ? static_cast<float>(20.0 * std::log10(gain)) : -100.0f;
}

// Lays the project's settings over the kept "PROI" record. Fields not put here keep the bytes they
// were read with, so a new model field needs a line both here and in ApplyProjectSettings.
static void BuildFileProjectInfo(const ProjektInfo* p, CFileRecord& r) {
    StartFromKept(p, CKID_PROI, 0, r);
    if (!FindKeptChunk(p, {CKID_PROI, 0})) {
        r.Put(proi::BarMeasures, 0, 4);
        r.Put(proi::BarMeasures, 1, 4);
    }
    r.Put(proi::WordA, p->pi_SettingWordA);
    r.Put(proi::WordB, p->pi_SettingWordB);
    r.Put(proi::CurrentTrack, GetCurrentTrackIndex(p));
    // Works on a copy: a project that is no arrangement stores modes of 2 and up as 0, but its
    // mode in memory stays as it is.
    int32_t drawMode = p->pi_DrawMode;
    if (p->pi_Type != PI_TYPE_ARRANGEMENT && drawMode >= 2)
        drawMode = 0;
    r.Put(proi::DrawMode, drawMode);
    r.Put(proi::Periods, p->pi_Periods);
    r.Put(proi::RecordVersion, 4);
    r.Put(proi::RasterDivision, p->pi_RasterDivision);
    r.Put(proi::Bpm, static_cast<float>(p->pi_BPM));
    r.Put(proi::TicksPerBeat, p->pi_TicksPerBeat);
    r.Put(proi::RasterOn, static_cast<int16_t>(p->pi_RasterOn));
    r.Put(proi::RasterKind, static_cast<int16_t>(p->pi_RasterKind));
    r.Put(proi::RasterUnit, p->pi_RasterUnit);
    // The record has room for the views of one track only, so the first track stands for all of
    // them; reading gives these views to each track. Without tracks the kept view values stay in
    // the record.
    if (const SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList))
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            const TrackViewState& view = first->si_TrackViews[v];
            r.Put(proi::View(proi::ViewValueTop, v), view.tvs_ValueTop);
            r.Put(proi::View(proi::ViewValueBottom, v), view.tvs_ValueBottom);
            r.Put(proi::View(proi::ViewStart, v), view.tvs_Start);
            r.Put(proi::View(proi::ViewEnd, v), view.tvs_End);
        }
    r.Put(proi::Flags, p->pi_Flags);
    r.Put(proi::BpmRaster, static_cast<float>(p->pi_BPMRaster));
    r.Put(proi::Text200, "");
    r.Put(proi::One, 1.0);
    // Taken anew at each write. ApplyProjectSettings puts this field into pi_CreationTime[0].
    r.Put(proi::WriteTime, GetProjectWriteTime());
    r.Put(proi::ShiftBits, p->pi_ShiftBits);
    r.Put(proi::Ninety, 0, 90.0f);
    r.Put(proi::Ninety, 1, 90.0f);
    const MasterFXParamBlock& fx = p->pi_MasterFX;
    r.Put(proi::MasterFlags, fx.mf_Flags);
    r.Put(proi::MasterGain, 0, fx.mf_GainLeft);
    r.Put(proi::MasterGain, 1, fx.mf_GainRight);
    r.Put(proi::AuxGain, 0, fx.mf_Aux1Return);
    r.Put(proi::AuxGain, 1, fx.mf_Aux2Return);
    // The decibel values are derived from the linear returns just written. Reading uses only the
    // linear ones, so these two must never be set on their own.
    r.Put(proi::AuxGainDb, 0, GainInDb(fx.mf_Aux1Return));
    r.Put(proi::AuxGainDb, 1, GainInDb(fx.mf_Aux2Return));
    r.Put(proi::FrameRate, p->pi_FrameRate);
    r.Put(proi::BpmInitial, p->pi_BPMInitial);
    r.Put(proi::Flags2, p->pi_Flags2);
    r.Put(proi::BarMeasures, 0, p->pi_BarMeasures[0]);
    r.Put(proi::BarMeasures, 1, p->pi_BarMeasures[1]);
}

// The film's TV margins and crop switch; nothing for an arrangement that has neither, so its
// file stays as files without the chunk are.
static int WriteTvCropChunk(const ProjektInfo* p, HMMIO file, const char* fileName) {
    // Having nothing to write counts as success (1), otherwise the && chain in
    // WriteProjectInfoChunks would stop. One non-zero margin is enough for the chunk, so margins
    // set while the switch is off are not lost.
    const int32_t* m = p->pi_AntiCropMargins;
    if (p->pi_Type != PI_TYPE_ARRANGEMENT || !(p->pi_AntiCropOn || m[0] || m[1] || m[2] || m[3]))
        return 1;
    CFileRecord r(FILE_TVCR_SIZE);
    for (uint32_t i = 0; i < 4; ++i)
        r.Put(tvcr::Margins, i, m[i]);
    r.Put(tvcr::On, p->pi_AntiCropOn ? 1 : 0);
    return WriteWholeChunk(file, CKID_tvcr, r.Data(), FILE_TVCR_SIZE, fileName);
}

// The movie's backup mark; nothing without one, so only backup copies carry the chunk.
static int WriteBackupMarkChunk(const ProjektInfo* p, HMMIO file, const char* fileName) {
    // As with the margins, no mark returns 1 and writes nothing.
    if (p->pi_Type != PI_TYPE_ARRANGEMENT || !p->pi_BackupMark)
        return 1;
    CFileRecord r(FILE_BKMK_SIZE);
    r.Put(bkmk::Mark, p->pi_BackupMark);
    return WriteWholeChunk(file, CKID_bkmk, r.Data(), FILE_BKMK_SIZE, fileName);
}

// A stored margin as the engine may take it: what the dialog lets a user type, 0 to 99.
static int32_t StoredMargin(int32_t value) {
    // -5 becomes 0, 120 becomes 99, and 40 stays. Applied when reading, so an odd value in a file
    // does not reach the project.
    return value < 0 ? 0 : value > TVCR_MARGIN_MAX ? TVCR_MARGIN_MAX : value;
}

// A record kept from reading written back, or a cleared one of its size.
static int WriteKeptRecord(ProjektInfo* p, FOURCC id, int32_t index, size_t size, HMMIO file,
                           const char* fileName) {
    // Unlike the "mpri" slots, a record that was never read is still written, as zeros of its full
    // size. "atcr" and "baup" are therefore in the output of each successful
    // WriteProjectInfoChunks.
    CFileRecord r(size);
    StartFromKept(p, id, index, r);
    return WriteWholeChunk(file, id, r.Data(), static_cast<int32_t>(size), fileName);
}

// Returns 0 at the first chunk that fails; chunks written before it remain in the file, so the
// caller has to treat the whole file as failed.
int WriteProjectInfoChunks(ProjektInfo* project, HMMIO file, const char* fileName) {
    if (!project)
        return 0;
    CFileRecord proi(FILE_PROJECT_INFO_SIZE);
    BuildFileProjectInfo(project, proi);
    if (!WriteWholeChunk(file, CKID_PROI, proi.Data(), FILE_PROJECT_INFO_SIZE, fileName))
        return 0;
    if (project->pi_Type == PI_TYPE_WAVE) {
        CFileRecord ofnm(FILE_OFNM_SIZE);
        ofnm.Put(ofnm::Name, project->pi_SourceFileName);
        if (!WriteWholeChunk(file, CKID_ofnm, ofnm.Data(), FILE_OFNM_SIZE, fileName))
            return 0;
    }
    // The slot is also the index under which ReadProjectSettingsChunk kept the record, so the loop
    // bound and the range check there must agree.
    for (int32_t slot = 0; slot < FILE_MPRI_SLOTS; ++slot) {
        if (!FindKeptChunk(project, {CKID_mpri, slot}))
            continue; // an empty slot writes nothing
        CFileRecord r(FILE_MPRI_SIZE);
        StartFromKept(project, CKID_mpri, slot, r);
        // Keeps the number inside the record equal to the index it is filed under, since reading
        // goes by the number in the record.
        r.Put(mpri::Slot, slot);
        if (!WriteWholeChunk(file, CKID_mpri, r.Data(), FILE_MPRI_SIZE, fileName))
            return 0;
    }
    // The && chain sets the order in the file and skips the remaining chunks after a failure.
    return WriteKeptRecord(project, CKID_atcr, 0, FILE_ATCR_SIZE, file, fileName) &&
           WriteKeptRecord(project, CKID_baup, 0, FILE_BAUP_SIZE, file, fileName) &&
           WriteTvCropChunk(project, file, fileName) && WriteBackupMarkChunk(project, file, fileName);
}

// The position in this table and the next is the index into mf_Bands and mf_Coeffs, and also the
// order of writing. Reordering the entries would load stored bands into the wrong places.
static const FOURCC kTeq[5] = {CKID_teq1, CKID_teq2, CKID_teq3, CKID_teq4, CKID_teq5};
static const FOURCC kTpq[5] = {CKID_tpq1, CKID_tpq2, CKID_tpq3, CKID_tpq4, CKID_tpq5};
// Used for both writing and reading, so an id added here is handled in both directions.
static const FOURCC kChains[3] = {CKID_mdrx, CKID_q1dx, CKID_q2dx};

// The master-processing records are the block's own fields, byte for byte (little-endian 32-bit
// words): a band gain, frequency, Q and type; the fifteen words of a band's filter state; the
// stored head of the mixer's area.
static_assert(sizeof(EQBandParams) == FILE_TEQ_SIZE && offsetof(EQBandParams, eb_Type) == 12);
static_assert(sizeof(FilterCoeffState) == FILE_TPQ_SIZE);
// The area in memory may be larger than the stored head. Only the first 116 bytes are written or
// read; the rest is left alone.
static_assert(MFX_STORED_MIXER_AREA == FILE_COMP_SIZE &&
              sizeof(MasterFXParamBlock::mf_MixerArea) >= FILE_COMP_SIZE);

// Where a master-processing chunk lives in the block, and its record size; null for other ids.
static void* MasterProcessingField(MasterFXParamBlock& fx, FOURCC id, uint32_t* size) {
    // The one place that ties an id to its field and size, so reader and writer cannot disagree.
    // "teq3" matches at i = 2 and gives mf_Bands[2] with 16 bytes, "tpq3" gives mf_Coeffs[2] with
    // 60. The pointer leads into the project's own block, and size is not set when null is
    // returned.
    for (int i = 0; i < 5; ++i) {
        if (id == kTeq[i]) {
            *size = FILE_TEQ_SIZE;
            return &fx.mf_Bands[i];
        }
        if (id == kTpq[i]) {
            *size = FILE_TPQ_SIZE;
            return &fx.mf_Coeffs[i];
        }
    }
    if (id == CKID_comp) {
        *size = FILE_COMP_SIZE;
        return fx.mf_MixerArea;
    }
    return nullptr;
}

// Takes only ids that MasterProcessingField knows, as the result is not tested for null; the
// callers pass the two tables and "comp".
static int WriteMasterProcessingChunk(ProjektInfo* a, FOURCC id, HMMIO file, const char* fileName) {
    uint32_t size = 0;
    const void* field = MasterProcessingField(a->pi_MasterFX, id, &size);
    return WriteWholeChunk(file, id, field, static_cast<int32_t>(size), fileName);
}

int WriteTrackProcessingChunks(ProjektInfo* a, HMMIO file, const char* fileName) {
    if (!a)
        return 0;
    for (FOURCC id : kTeq)
        if (!WriteMasterProcessingChunk(a, id, file, fileName))
            return 0;
    for (FOURCC id : kTpq)
        if (!WriteMasterProcessingChunk(a, id, file, fileName))
            return 0;
    if (!WriteMasterProcessingChunk(a, CKID_comp, file, fileName))
        return 0;
    for (FOURCC id : kChains) {
        // The engine's chain when it writes chains, else the bytes kept from reading.
        std::vector<uint8_t> own;
        // own lives outside the call because chain may point into it until the chunk is written.
        // If neither source has a chain, no chunk is written and that is no failure.
        const std::vector<uint8_t>* chain =
            WritePlugInChainChunk({id, a, nullptr, nullptr}, &own) ? &own : FindKeptChunk(a, {id, 0});
        if (chain && !WriteWholeChunk(file, id, chain->data(), static_cast<int32_t>(chain->size()), fileName))
            return 0;
    }
    return 1;
}

// ---- Reading --------------------------------------------------------------------------------

// The track flags live in the kept "trci" records (the tracks were read before "PROI").
static void MarkTrackFlags(ProjektInfo* p, uint32_t bits) {
    // Reads, changes and stores the kept record of each track, so its other bytes stay. A track
    // without a kept record gets a cleared one holding just these bits.
    for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t)) {
        CFileRecord trci(FILE_TRACK_INFO_SIZE);
        const int32_t index = TrackKeyIndex(p, t);
        StartFromKept(p, CKID_trci, index, trci);
        trci.Put(ti::TrackFlags, trci.Get(ti::TrackFlags) | bits);
        KeepChunk(p, {CKID_trci, index}, trci.Data(), FILE_TRACK_INFO_SIZE);
    }
}

// Marks of the draw-mode table entries that a stored mode may not select.
#define DRAWMODE_MARK_REPLACED 0x2000ull

int32_t CorrectedDrawMode(int32_t drawMode) {
    // Tested before the table is asked, so that GetDrawModeProperties is called here only with an
    // index inside the table.
    const bool inRange = drawMode >= 0 && drawMode < DRAWMODE_COUNT;
    if (inRange && !(GetDrawModeProperties(drawMode) & (DRAWMODE_DEFAULT | DRAWMODE_MARK_REPLACED)))
        return drawMode;
    // With no replacement entry in the table, a marked mode within range stays as it is, while one
    // out of range, such as -1, becomes 0.
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        if (GetDrawModeProperties(m) & DRAWMODE_MARK_REPLACED)
            return m;
    return inRange ? drawMode : 0;
}

// Copies a "PROI" record into the project and keeps it for the next save. A record that is too
// short is refused before anything has changed.
int ApplyProjectSettings(ProjektInfo* p, const CFileRecord& in, ProjectFlagWords* flagsOnly) {
    if (in.Size() < FILE_PROJECT_INFO_SIZE)
        return 0;
    // Comes before the null test on the project, so the flag words can be taken with no project at
    // hand.
    if (flagsOnly) {
        flagsOnly->flags = in.Get(proi::Flags);
        flagsOnly->flags2 = in.Get(proi::Flags2);
        flagsOnly->words[0] = in.Get(proi::WordI);
        flagsOnly->words[1] = in.Get(proi::WriteTime);
        flagsOnly->arrangementT = in.Get(proi::WordT);
        return 1;
    }
    if (!p)
        return 0;
    // A working copy, because the gains and the shift are changed below before the record is kept,
    // and the caller's record is const.
    CFileRecord r(FILE_PROJECT_INFO_SIZE);
    r.Load(in.Data(), in.Size());
    p->pi_SettingWordA = r.Get(proi::WordA);
    p->pi_SettingWordB = r.Get(proi::WordB);
    p->pi_CurrentTrack = r.Get(proi::CurrentTrack);
    // Corrected before the view state is set, since the storyboard bit below is taken from the
    // properties of the corrected mode.
    p->pi_DrawMode = CorrectedDrawMode(r.Get(proi::DrawMode));
    if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
        // The view state word does not belong to one project. Only the storyboard bit is cleared
        // and set again; the other bits pass through.
        const uint32_t state = GetViewStateWord() & ~VIEWSTATE_STORYBOARD;
        SetViewStateWord(
            state |
            ((GetDrawModeProperties(p->pi_DrawMode) & DRAWMODE_STORYBOARD) ? VIEWSTATE_STORYBOARD : 0u));
    }
    p->pi_Periods = r.Get(proi::Periods);
    p->pi_RasterDivision = r.Get(proi::RasterDivision);
    p->pi_BarMeasures[0] = r.Get(proi::BarMeasures, 0);
    p->pi_BarMeasures[1] = r.Get(proi::BarMeasures, 1);
    p->pi_BPM = r.Get(proi::Bpm);
    p->pi_TicksPerBeat = r.Get(proi::TicksPerBeat);
    p->pi_RasterOn = r.Get(proi::RasterOn);
    p->pi_RasterKind = r.Get(proi::RasterKind);
    int32_t rasterUnit = r.Get(proi::RasterUnit);
    // Stored units 12 to 16 all become 3; 11 and 17 stay as read.
    p->pi_RasterUnit = rasterUnit >= 12 && rasterUnit <= 16 ? 3 : rasterUnit;
    p->pi_Flags = r.Get(proi::Flags);
    p->pi_Flags2 = r.Get(proi::Flags2);
    // The fraction is cut off, not rounded: 120.7 becomes 120.
    p->pi_BPMRaster = static_cast<int32_t>(r.Get(proi::BpmRaster));
    // The one stored set of views goes to each track, the counterpart of writing only the first
    // track's.
    for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            TrackViewState& view = t->si_TrackViews[v];
            view.tvs_ValueTop = r.Get(proi::View(proi::ViewValueTop, v));
            view.tvs_ValueBottom = r.Get(proi::View(proi::ViewValueBottom, v));
            view.tvs_Start = static_cast<int32_t>(r.Get(proi::View(proi::ViewStart, v))); // the low words
            view.tvs_End = static_cast<int32_t>(r.Get(proi::View(proi::ViewEnd, v)));
        }
    // Either of the two bits is enough, and then all tracks are marked.
    if (p->pi_Flags & 0x30u)
        MarkTrackFlags(p, 0x20000u);
    // From here on, stored values that cannot be used are replaced, so that a cleared or partly
    // filled record still gives a usable tempo and raster: 120 BPM, 96 ticks per beat, division 4.
    if (p->pi_BPM == 0.0)
        p->pi_BPM = 120.0;
    if (p->pi_TicksPerBeat == 0)
        p->pi_TicksPerBeat = 96;
    if (p->pi_RasterDivision < 1)
        p->pi_RasterDivision = 4;
    // Only an arrangement gets the 4 and 4 default; other project types keep the measures as read,
    // even 0.
    if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
        if (p->pi_BarMeasures[0] <= 0)
            p->pi_BarMeasures[0] = 4;
        if (p->pi_BarMeasures[1] <= 0)
            p->pi_BarMeasures[1] = 4;
    }
    p->pi_CreationTime[0] = r.Get(proi::WriteTime);
    // Older files stored the master gains scaled down by a shift; apply it once and clear it.
    int32_t shift = r.Get(proi::ShiftBits);
    // Outside 0 to 3 the value counts as no shift, which also keeps the shift expression below
    // defined.
    if (shift < 0 || shift > 3)
        shift = 0;
    if (shift) {
        // The factor is 1/2, 1/4 or 1/8: a shift of 2 turns a stored gain of 0.8 into 0.2. The
        // result goes back into the working record, from which both the model and the kept copy
        // take it.
        const float factor = 1.0f / static_cast<float>(1 << shift);
        r.Put(proi::MasterGain, 0, r.Get(proi::MasterGain, 0) * factor);
        r.Put(proi::MasterGain, 1, r.Get(proi::MasterGain, 1) * factor);
    }
    // Cleared in the model and in the record that is kept, because the gains now include the
    // shift; left set, it would be applied again at the next load.
    p->pi_ShiftBits = 0;
    r.Put(proi::ShiftBits, 0);
    MasterFXParamBlock& fx = p->pi_MasterFX;
    fx.mf_Flags = r.Get(proi::MasterFlags);
    fx.mf_GainLeft = r.Get(proi::MasterGain, 0);
    fx.mf_GainRight = r.Get(proi::MasterGain, 1);
    fx.mf_Aux1Return = r.Get(proi::AuxGain, 0);
    fx.mf_Aux2Return = r.Get(proi::AuxGain, 1);
    const double frameRate = r.Get(proi::FrameRate);
    // A rate of 0, a negative one or one from 500 up is ignored, and the project keeps the rate it
    // had.
    if (p->pi_Type == PI_TYPE_ARRANGEMENT && frameRate > 0.0 && frameRate < 500.0)
        p->pi_FrameRate = frameRate;
    p->pi_BPMInitial = r.Get(proi::BpmInitial);
    // Everything the model holds no field for is written back as read.
    KeepChunk(p, {CKID_PROI, 0}, r.Data(), FILE_PROJECT_INFO_SIZE);
    return 1;
}

// The record padded (or cut) to its size and kept.
static void KeepRecord(ProjektInfo* p, FOURCC id, int32_t index, const void* payload, uint32_t size,
                       size_t recordSize) {
    // Brings the payload to the fixed record size before keeping it, so the kept bytes have the
    // length that WriteKeptRecord later writes.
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
        // The size of the target array is passed along, as the name comes from the file and may be
        // longer.
        r.Get(ofnm::Name, p->pi_SourceFileName, sizeof(p->pi_SourceFileName));
        return 1;
    }
    if (id == CKID_mpri) {
        CFileRecord r(FILE_MPRI_SIZE);
        r.Load(payload, size);
        const int32_t slot = r.Get(mpri::Slot);
        // The slot number comes from the file and becomes the key, so only 0 to 5 are kept. A
        // record with slot 6 is dropped but still counts as taken.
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
    if (id == CKID_tvcr) {
        // A short record leaves the rest zero; only an arrangement has a film to crop.
        if (p->pi_Type != PI_TYPE_ARRANGEMENT)
            return 1;
        CFileRecord r(FILE_TVCR_SIZE);
        r.Load(payload, size);
        // Each margin is limited on its own, so one bad value does not discard the other three.
        for (uint32_t i = 0; i < 4; ++i)
            p->pi_AntiCropMargins[i] = StoredMargin(r.Get(tvcr::Margins, i));
        p->pi_AntiCropOn = r.Get(tvcr::On) ? 1 : 0;
        return 1;
    }
    if (id == CKID_bkmk) {
        if (p->pi_Type != PI_TYPE_ARRANGEMENT)
            return 1;
        CFileRecord r(FILE_BKMK_SIZE);
        r.Load(payload, size);
        p->pi_BackupMark = r.Get(bkmk::Mark);
        return 1;
    }
    // For the fixed master records the copy is limited to the smaller of the two sizes: 10 bytes
    // of a "teq1" replace the first 10 of 16, and a longer chunk is cut at 16.
    uint32_t recordSize = 0;
    if (void* field = MasterProcessingField(p->pi_MasterFX, id, &recordSize)) {
        // A short record leaves the rest of the field as it was.
        if (payload)
            std::memcpy(field, payload, size < recordSize ? size : recordSize);
        return 1;
    }
    for (FOURCC t : kChains)
        if (id == t) {
            // The plug-in graph stream: into the engine's chain, or kept as it stands.
            if (!ReadPlugInChainChunk({id, p, nullptr, nullptr}, payload, size))
                KeepChunk(p, {id, 0}, payload, size);
            return 1;
        }
    return 0;
}

HRESULT ReadArrangementHeader(const char* fileName, CFileRecord* record) {
    if (!fileName || !record || record->Size() < FILE_VIP_INFO_SIZE)
        return E_FAIL;
    // Done before the file is opened, so after a failed open the caller still holds a record of
    // defaults.
    FillFileVIPInfoDefaults(*record);
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return E_FAIL;
    HRESULT result = E_FAIL;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        // The right form type alone decides success. A form without "SVIP", or with one that
        // cannot be read, still gives S_OK and leaves the defaults in the record.
        result = S_OK;
        MMCKINFO chunk = {};
        chunk.ckid = CKID_SVIP;
        if (mmioDescend(file, &chunk, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
            // The size comes from the file, so it is limited to the record size before memory is
            // taken and before the cast to a signed count.
            const uint32_t want = chunk.cksize < FILE_VIP_INFO_SIZE ? chunk.cksize : FILE_VIP_INFO_SIZE;
            std::vector<uint8_t> bytes(want);
            const int32_t got =
                want ? CoreFileRead(file, bytes.data(), static_cast<int32_t>(want), fileName, 0) : 0;
            // Loads the count really read, which may be less than asked for; an error or an empty
            // chunk leaves the record alone.
            if (got > 0)
                record->Load(bytes.data(), static_cast<size_t>(got));
        }
    }
    // Once the file is open, the branches above all lead here without an early return, so the
    // handle is closed on success and failure alike.
    CoreFileClose(file);
    return result;
}
