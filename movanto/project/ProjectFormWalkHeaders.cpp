// The header chunks of a project form (each creates the project) and the project settings chunk.
#include "project/ProjectFormWalk.h"
#include "project/ProjectFormWalkInternal.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreFileText.h"
#include "RuViCore/NumericHelpers.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "project/FileRecordLayouts.h"
#include "project/KeptChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectLookup.h"
#include "project/SaveLinks.h"

#include <afx.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

using namespace projectread;

namespace {

TArrangementWindowFactory g_windowFactory = nullptr; // set at start-up

// Translates the open flags into the option bits of NewProjekt; flags without a counterpart are
// dropped. For example 0x0091 gives 2 for 0x01, 4 for 0x10 and 0x20 for 0x80, together 0x26.
uint32_t NewProjektOptions(uint32_t openFlags) {
    uint32_t o = 0;
    if (openFlags & PRF_NO_UNDO_STEP)
        o |= 2;
    if (openFlags & PRF_DIRECT_CREATE)
        o |= 4;
    if (openFlags & PRF_OPTION_8)
        o |= 8;
    if (openFlags & PRF_OPTION_20)
        o |= 0x20;
    return o;
}

// Only a plain "SVIP" header is held against this list, and a kind outside it raises a message
// without stopping the read.
bool IsAcceptedHeaderKind(int32_t kind) {
    return kind == 1 || kind == 3 || kind == 9 || kind == 11 || kind == 12 || kind == 15;
}

// Used by both header readers right after creation, so a project starts in view 1 with track 0
// first in both entries, whatever NewProjekt or the window factory left there.
void ResetViewState(ProjektInfo* p) {
    p->pi_CurrentView = 1;
    p->pi_ViewFirstTrack[0] = 0;
    p->pi_ViewFirstTrack[1] = 0;
    SetCurrentViewOfTracks(p);
}

// "SVIP" and the object and effect-file headers.
bool ReadArrangementHeader(TFormWalk& w, const MMCKINFO& ck, FOURCC id) {
    // The defaults go in before the chunk is read over them; filled in afterwards they would wipe
    // out the stored values.
    CFileRecord h(kVipHeaderSize);
    FillFileVIPInfoDefaults(h);
    if (!ReadChunkRecord(w.file, ck, h, w.path, w.report))
        return false;
    TakeFormatBlock(h, w.formatBlock);
    // The id splits the headers three ways: plain arrangement, effect preset (S3FX, SIFX, SAFX),
    // and the remaining ids, which use the stored values like a plain arrangement but are created
    // directly like a preset.
    const bool plainArrangement = id == mmioFOURCC('S', 'V', 'I', 'P');
    const bool presetFile = id == mmioFOURCC('S', '3', 'F', 'X') || id == mmioFOURCC('S', 'I', 'F', 'X') ||
                            id == mmioFOURCC('S', 'A', 'F', 'X');
    w.effectFile = presetFile;

    if (plainArrangement && !(w.openFlags & PRF_NO_KIND_CHECK) && !IsAcceptedHeaderKind(h.Get(svip::Kind))) {
        CString text;
        text.Format(LoadResString(IDS_FILE_NOT_SUPPORTED), kApplicationName);
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
    if (plainArrangement && !(w.openFlags & PRF_NO_TRACK_CHECK)) {
        // A positive second count decides alone and may reach ARRANGEMENT_TRACK_LIMIT; otherwise
        // the first count decides and may be up to three higher. With the second count 0, LIMIT +
        // 3 tracks pass and LIMIT + 4 are refused.
        const int32_t again = h.Get(svip::Tracks2);
        const bool tooMany =
            again > 0 ? again > ARRANGEMENT_TRACK_LIMIT : h.Get(svip::Tracks) > ARRANGEMENT_TRACK_LIMIT + 3;
        if (tooMany) {
            ShowMessageByID(IDS_TOO_MANY_TRACKS, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }

    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Flags = SI_CONTAINER;
    d.pd_FileName = w.name;
    d.pd_Folder = w.folder;
    d.pd_Type = PI_TYPE_ARRANGEMENT;
    d.pd_Reserved1 = w.windowFlag;
    uint32_t options = NewProjektOptions(w.openFlags);
    // A preset takes nothing from the stored header: it gets two tracks, tempo 120 and as many
    // samples as the default rate has per second, which is one second. Option 4 replaces the
    // options derived from the open flags.
    if (presetFile) {
        d.pd_Sample.sd_Length = GetDefaultSampleRate();
        d.pd_SampleRate = GetDefaultSampleRate();
        d.pd_TrackCount = 2;
        d.pd_Tempo = 120.0;
        d.pd_Reserved1 = 0;
        options = 4;
    } else {
        // The stored size is 64 bits wide but the description takes 32, so a size that does not
        // fit becomes 0 rather than a wrapped number: 3000000000 is above INT32_MAX and gives 0.
        const int64_t size = h.Get(svip::Size);
        d.pd_Sample.sd_Length = size < 0 || size > INT32_MAX ? 0 : static_cast<int32_t>(size);
        // The clamp is still needed after the check above, which is skipped with
        // PRF_NO_TRACK_CHECK and looks only at the second count when that is positive. A negative
        // count becomes 0.
        const int32_t tracks = h.Get(svip::Tracks);
        d.pd_TrackCount =
            tracks < 0 ? 0 : (tracks > ARRANGEMENT_TRACK_LIMIT + 3 ? ARRANGEMENT_TRACK_LIMIT + 3 : tracks);
        d.pd_SampleRate = h.Get(svip::Periods) > 0 ? h.Get(svip::Periods) : GetDefaultSampleRate();
        if (!plainArrangement)
            options = 4;
    }

    // The factory is used only for a plain arrangement opened without PRF_DIRECT_CREATE. It
    // receives the description alone, so the option bits reach NewProjekt but not the document
    // road.
    ProjektInfo* p = nullptr;
    if ((w.openFlags & PRF_DIRECT_CREATE) || presetFile || !plainArrangement || !g_windowFactory)
        p = NewProjekt(&d, options | (plainArrangement ? 0 : 4));
    else
        p = g_windowFactory(&d);
    if (!p)
        return false;
    ForgetKeptChunks(p); // a record at a reused address must not inherit another project's chunks
    w.project = p;
    // This has to follow creation, because the header values overwrite what the new project was
    // given. A preset skips it and keeps the values of the description.
    if (!presetFile) {
        ApplyArrangementHeader(p, h, !plainArrangement);
        KeepFileVIPInfo(p, h);
    }
    w.currentTrack = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    ResetViewState(p);
    p->pi_StateFlags |= PI_STATE_BEING_LOADED;
    return true;
}

// The media file that a hard-disk wave project describes, or false when none can be found.
bool ResolveHdpMedia(TFormWalk& w, const CFileRecord& h, char* media) {
    char stored[MAX_PATH], original[MAX_PATH], project[MAX_PATH];
    // The stored path is tried first. If that file is gone, an open wave project with the same
    // file name supplies its source file; failing that, the stored path is kept so that its name
    // can still be looked for in the project's folder.
    h.Get(wh::DataFile, stored, sizeof(stored));
    h.Get(wh::OriginalFileName, original, sizeof(original));
    h.Get(wh::SourceFileName, project, sizeof(project));
    media[0] = 0;
    if (stored[0] && CoreFileExists(stored)) {
        std::snprintf(media, MAX_PATH, "%s", stored);
    } else if (stored[0]) {
        char name[MAX_PATH] = {};
        SplitPathFolderFile(stored, nullptr, name);
        if (ProjektInfo* open = FindProjektByName(name, FPBN_WAVE_PROJECTS))
            std::snprintf(media, MAX_PATH, "%s", open->pi_SourceFileName);
        else
            std::snprintf(media, MAX_PATH, "%s", stored);
    }
    if (media[0]) {
        // Opening the file is the real test, since a path taken from an open project or kept from
        // the header has not been checked for existence. The handle is closed at once; only the
        // path goes back to the caller.
        if (HMMIO f = CoreFileOpen(media, MMIO_READ, 0)) {
            CoreFileClose(f);
            return true;
        }
        char name[MAX_PATH] = {};
        SplitPathFolderFile(media, nullptr, name);
        // The double-sized buffer lets an overlong join show up as too long instead of being cut
        // to a different path. Folder and name are joined without a separator, so w.folder must
        // end in one: "C:\p\" and "take.wav" give "C:\p\take.wav".
        char beside[MAX_PATH * 2];
        std::snprintf(beside, sizeof(beside), "%s%s", w.folder, name);
        if (name[0] && std::strlen(beside) < MAX_PATH) {
            if (HMMIO f = CoreFileOpen(beside, MMIO_READ, 0)) {
                CoreFileClose(f);
                std::memcpy(media, beside, std::strlen(beside) + 1);
                return true;
            }
        }
    }
    return false;
}

// Shared by "SHDP" (hardDisk, audio in a separate media file) and "SRAP" (audio inside the project
// file). A true result does not prove that w.project is set: a hard-disk project whose media
// cannot be found also ends that way.
bool ReadWaveHeader(TFormWalk& w, const MMCKINFO& ck, bool hardDisk) {
    CFileRecord h(kWaveHeaderSize);
    FillWaveHeaderDefaults(h);
    if (!ReadChunkRecord(w.file, ck, h, w.path, w.report))
        return false;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    const int64_t size = h.Get(wh::Size);
    d.pd_Sample.sd_Length = size < 0 || size > INT32_MAX ? 0 : static_cast<int32_t>(size);
    const int32_t channels = h.Get(wh::Samples);
    if (channels < 1 || channels > 64)
        return false; // no wave project has such a sample count
    d.pd_TrackCount = channels;
    d.pd_SampleRate = h.Get(wh::Periods) > 0 ? h.Get(wh::Periods) : GetDefaultSampleRate();
    d.pd_Reserved1 = w.windowFlag;
    d.pd_FileName = w.name;
    d.pd_Folder = w.folder;
    d.pd_Sample.sd_Bits = h.Get(wh::Bits);
    const uint32_t mediaFlags = h.Get(wh::MediaFlags);
    // This stays 0 for a RAM project, so the open flags shape only the creation of hard-disk
    // projects.
    uint32_t options = 0;
    char media[MAX_PATH] = {};
    if (hardDisk) {
        if (d.pd_Sample.sd_Bits != 16 && h.Get(wh::FirstBits) == 16)
            d.pd_Sample.sd_Bits = 16;
        // Of the stored flags only the bits in 0x200000E0 survive, and 6 is added: 0x20000041
        // becomes 0x20000046. The RAM branch keeps 0xE0 and adds 1, so 0xC5 becomes 0xC1.
        d.pd_Sample.sd_Flags = (mediaFlags & 0x200000E0u) | 6u;
        if (!ResolveHdpMedia(w, h, media))
            return true; // no project; the read answers null without a message
        if ((mediaFlags & 0x20000000u) && !(mediaFlags & 0x40000000u))
            return false; // media behind an import filter: no filter reader here
        std::snprintf(d.pd_Sample.sd_Path, sizeof(d.pd_Sample.sd_Path), "%s", media);
        // The media is the user's file: always open it as it is, never create it anew (a
        // stored path must not make loading overwrite whatever file it names).
        options = NewProjektOptions(w.openFlags) | NP_EXISTING_FILES;
    } else {
        d.pd_Sample.sd_Flags = (mediaFlags & 0xE0u) + 1u;
    }
    // This must come before the size calculation below, which divides the bits by 8 and relies on
    // a whole number of bytes from 1 to 4.
    if (d.pd_Sample.sd_Bits != 8 && d.pd_Sample.sd_Bits != 16 && d.pd_Sample.sd_Bits != 24 &&
        d.pd_Sample.sd_Bits != 32)
        return false;
    if (!hardDisk) {
        // The audio of a RAM project lies in this file: a length the file cannot hold is a damaged
        // header, and taking it would reserve memory for audio that is not there.
        const int64_t bytes = int64_t{d.pd_Sample.sd_Length} * channels * (d.pd_Sample.sd_Bits / 8);
        const int64_t fileSize = win32::MmioFileSize(w.file);
        if (fileSize < 0 || bytes > fileSize) {
            if (w.report) // the read-failure message, with what the header asks and what is there
                corefile::ShowResourceMessage(
                    IDS_FILE_READ_FAILED, w.path ? w.path : "",
                    static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)),
                    static_cast<int32_t>(std::clamp<int64_t>(fileSize, 0, INT32_MAX)));
            return false;
        }
    }
    ProjektInfo* p = NewProjekt(&d, options);
    if (!p)
        return false;
    ForgetKeptChunks(p);
    w.project = p;
    w.currentTrack = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    ResetViewState(p);
    SetVIPHasDiscProject(p);
    if (hardDisk) {
        // Media and project file belong to the user: closing this project must never delete them.
        p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        char project[MAX_PATH];
        h.Get(wh::SourceFileName, project, sizeof(project));
        // This records the path that ResolveHdpMedia settled on, which may differ from the one
        // stored in the header if the media was found elsewhere.
        std::snprintf(p->pi_OriginalFileNameForHDP, sizeof(p->pi_OriginalFileNameForHDP), "%s", media);
        // The stored source name is kept only if it names an existing file without the EXT_HDP
        // extension, compared regardless of case. An empty or missing name, or one that points to
        // a project file, is replaced by the media path.
        const char* ext = std::strrchr(project, '.');
        const bool hdpName = ext && strcasecmp(ext, EXT_HDP) == 0;
        if (hdpName || !project[0] || !CoreFileExists(project))
            std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", media);
        else
            std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", project);
    }
    return true;
}

} // namespace

void SetArrangementWindowFactory(TArrangementWindowFactory factory) {
    // Passing null brings back direct creation through NewProjekt.
    g_windowFactory = factory;
}

// Each value is checked before it is taken, and one out of range leaves what the project already
// has, so a damaged header cannot undo the values set at creation.
void ApplyArrangementHeader(ProjektInfo* p, const CFileRecord& h, int updateMarkers) {
    (void)updateMarkers;
    const float tempo = h.Get(svip::Bpm);
    if (IsValidBpm(tempo))
        p->pi_BPM = tempo;
    const double rate = h.Get(svip::FrameRate);
    // A NaN fails both comparisons and so also leaves the rate alone.
    if (rate >= 0.001 && rate <= 1000.0)
        p->pi_FrameRate = rate;
    if (p->pi_Type != PI_TYPE_WAVE) {
        const int32_t width = h.Get(svip::Width), height = h.Get(svip::Height);
        const double aspect = h.Get(svip::Aspect);
        // Width, height and aspect are taken together or not at all: 1920 by 1080 with aspect 0 is
        // passed over as a whole.
        if (width > 0 && height > 0 && aspect >= 0.1 && aspect <= 10.0) {
            p->pi_Res[0] = width;
            p->pi_Res[1] = height;
            p->pi_AspectRatio = aspect;
        } else if (p->pi_FrameRate == 30000.0 / 1001.0 || p->pi_FrameRate == 25.0) {
            // The fallback depends on the frame rate set above, so that step must come first. The
            // match is exact: 25 gives 720 by 576, 30000/1001 gives 720 by 480, and a rate stored
            // as 29.97 matches neither and leaves the picture size unchanged.
            p->pi_Res[0] = 720;
            p->pi_Res[1] = p->pi_FrameRate == 25.0 ? 576 : 480;
            p->pi_AspectRatio = 4.0 / 3.0;
        }
    }
    ReadProjectDate(h, &p->pi_DateBlock);
    char name[MAX_PATH];
    h.Get(svip::FileName, name, sizeof(name));
    // A stored name replaces the one given at creation; an empty one leaves it in place.
    if (name[0]) {
        SetProjektFileName(p, name);
        std::snprintf(p->pi_CreationFileName, sizeof(p->pi_CreationFileName), "%s", name);
    }
}

namespace projectread {

bool ReadHeaderChunk(TFormWalk& w, const MMCKINFO& ck) {
    if (w.project) {
        // A second header would leave the first project behind unowned: refuse the file.
        ReportBrokenFile(w.path, MMIOERR_INVALIDFILE, w.report);
        return false;
    }
    if (ck.ckid == mmioFOURCC('S', 'H', 'D', 'P'))
        return ReadWaveHeader(w, ck, true);
    if (ck.ckid == mmioFOURCC('S', 'R', 'A', 'P'))
        return ReadWaveHeader(w, ck, false);
    // Any id other than the two wave headers is read with the arrangement layout, so the caller
    // must pass header chunks only.
    return ReadArrangementHeader(w, ck, ck.ckid);
}

// A header chunk must have set w.project before this runs, as its track count and view words seed
// the record.
bool ReadProiChunk(TFormWalk& w, const MMCKINFO& ck) {
    ProjektInfo* p = w.project;
    CFileRecord r(kProjectInfoSize);
    r.PutDefaults(proi::kFields);
    r.Put(proi::WordJ, 1);
    const int32_t tracks = p->pi_SampleInfoList.count;
    r.Put(proi::TrackCount, tracks);
    for (uint32_t i = 0; i < proi::ViewRange.count; ++i)
        r.Put(proi::ViewRange, i, p->RangeInfo.ri_ViewWords[i]);
    r.Put(proi::FrameRate, -1.0);
    TraceLog("sizeof(struct FileProjectInfo) %ld\n", kProjectInfoSize);
    if (!ReadChunkRecord(w.file, ck, r, w.path, w.report))
        return false;
    // The current track is put right first because the next test compares against it. With 8
    // tracks, a current track of 8 becomes 0.
    int32_t current = r.Get(proi::CurrentTrack);
    if (current < 0 || current >= tracks)
        r.Put(proi::CurrentTrack, current = 0);
    // The stored count must lie above the current track and not exceed the real number. With 8
    // tracks and current track 5, a count of 6 stays, while 4 or 9 becomes 8.
    const int32_t shown = r.Get(proi::TrackCount);
    if (shown > tracks || shown <= current)
        r.Put(proi::TrackCount, tracks);
    // An initial tempo below 2 counts as not given and takes over the usable one: 0 beside 120
    // becomes 120.
    if (r.Get(proi::BpmInitial) < 2.0 && r.Get(proi::Bpm) >= 2.0f)
        r.Put(proi::BpmInitial, r.Get(proi::Bpm));
    // ReadWaveHeader sets this bit for hard-disk projects. It is saved before the settings are
    // applied and afterwards only added, so a bit set by the stored flags stays as well.
    const uint32_t keep = p->pi_Flags & PI_FLAG_KEEP_ON_DISK;
    ApplyProjectSettings(p, r, nullptr);
    p->pi_Flags |= keep; // the stored flags must not make closing delete the user's files
    if ((p->pi_SampleFlags & PI_SAMPLE_HARDDISK) && w.path && IsCdRomPath(w.path)) {
        // These marks come after ApplyProjectSettings so that the stored flags cannot replace
        // them.
        p->pi_Flags |= 0x30u;
        for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
            t->si_StatusFlags |= 0x20000u; // read-only media source
    }
    SetVIPHasDiscProject(p);
    // Only a top-level arrangement can have its step postponed; one read into a parent arrangement
    // gets it here.
    const bool stepAfterFill = (w.openFlags & PRF_FIRST_STEP_AFTER_FILL) && !w.parentArrangement &&
                               p->pi_SampleInfoList.count < ARRANGEMENT_TRACK_LIMIT;
    // The step is left out only when both flags are set: 0x11 records none, while 0x01 or 0x10
    // alone still does. It comes last, after the settings have been applied to the project.
    if (p->pi_Type == PI_TYPE_ARRANGEMENT && !stepAfterFill &&
        (w.openFlags & (PRF_DIRECT_CREATE | PRF_NO_UNDO_STEP)) != (PRF_DIRECT_CREATE | PRF_NO_UNDO_STEP))
        PushUndoProjekt(p);
    return true;
}

} // namespace projectread
