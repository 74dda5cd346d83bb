// Construction and destruction of wave projects and arrangements.
#include "model/ProjektConstruction.h"
#include "model/NewProjects.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/MixerSettings.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ProjektDiskSpace.h"
#include "model/records/ProjektInfo.h"
#include "model/RangeListEntry.h"
#include "model/Ranges.h"
#include "model/SampleFileNames.h"
#include "model/SearchServices.h"
#include "model/SubSamples.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Source unit named by the internal-error box for project errors.
#define UNIT_PI "Intern_PI"

namespace {

// Rate in samples per second that InitNewProjektDescription puts into a fresh description. One
// beat at the starting tempo of 120 is then 48000 * 60 / 120 = 24000 samples, which is the grid
// step a new wave project begins with.
constexpr int32_t kDefaultSampleRate = 48000;
// Tracks of an arrangement are built with this length (they hold no samples).
constexpr int32_t kContainerTrackLength = 10;

// The video format of new arrangements when the settings name none: the default television
// standard's (PAL 720x576 at 25, NTSC 720x480 at 30000/1001).
constexpr int32_t kDefaultVideoWidth = 720;
constexpr int32_t kPalVideoHeight = 576;
constexpr int32_t kNtscVideoHeight = 480;
constexpr double kDefaultAspectRatio = 4.0 / 3.0;
constexpr double kPalFrameRate = 25.0;
constexpr double kNtscFrameRate = 30000.0 / 1001.0;

// Tracks of a new movie by preset index.

bool IsPreviewName(const char* name) {
    return HasExtension(name, ".PRV") || HasExtension(name, ".TAK") || HasExtension(name, ".AFX");
}

// SI_MIDI and SI_PICTURE are compared with the whole flag word, SI_VIDEO as a single bit.
// BuildTracks considers sub-samples for the tracks that pass.
bool IsAudioTrackKind(uint32_t flags) {
    return flags != SI_MIDI && !(flags & SI_VIDEO) && flags != SI_PICTURE;
}

// The first draw mode that is no storyboard mode and carries the default bit; else the last that
// is no storyboard mode; else 0.
int32_t DefaultDrawMode() {
    int32_t lastPlain = -1;
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m) {
        const uint64_t p = GetDrawModeProperties(m);
        if (p & DRAWMODE_STORYBOARD)
            continue;
        if (p & DRAWMODE_DEFAULT)
            return m;
        lastPlain = m;
    }
    return lastPlain < 0 ? 0 : lastPlain;
}

// Mode 0 also comes back when no mode has the storyboard property, so a caller that must know
// tests the result with IsStoryboardMode, as SetDrawModeOfArrangement does.
int32_t FirstStoryboardMode() {
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        if (GetDrawModeProperties(m) & DRAWMODE_STORYBOARD)
            return m;
    return 0;
}

// The range is checked first, so an index outside 0 to DRAWMODE_COUNT - 1 counts as no storyboard
// mode and is not looked up.
bool IsStoryboardMode(int32_t drawMode) {
    return drawMode >= 0 && drawMode < DRAWMODE_COUNT &&
           (GetDrawModeProperties(drawMode) & DRAWMODE_STORYBOARD);
}

// The default track count of a new movie from the setting "TrackNumber".
int32_t DefaultTrackCount() {
    return GetDefaultTrackCount(GetDefaultPresetIndex());
}

// strtod stops at the first character that does not belong to a number, so "25 fps" reads as 25.
// Empty text, text that does not begin with a number, zero and negative values all give the
// default.
double SettingDouble(const char* section, const char* key, double defaultValue) {
    const CString text = CAppServices::ReadSettingString(section, key, "");
    if (text.IsEmpty())
        return defaultValue;
    char* end = nullptr;
    const double v = std::strtod(text.GetString(), &end);
    return end && end != text.GetString() && v > 0.0 ? v : defaultValue;
}

// The cursor, the range and every view of every track show the whole project.
void ResetViewsToWholeProject(ProjektInfo* p) {
    // pi_Size has to be set before this runs, because it becomes the end of every view. The
    // vertical range and tvs_Extra are taken from view 0 of the first track. A project without
    // tracks is left as it is.
    SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    if (!first)
        return;
    p->RangeInfo.ri_Left = 0;
    p->RangeInfo.ri_Right = 0;
    // A copy rather than a reference, since the loop writes to this same view too.
    const TrackViewState model = first->si_TrackViews[0];
    for (SampleInfo* t = first; t; t = CountedListNext(t)) {
        for (TrackViewState& v : t->si_TrackViews) {
            v.tvs_ValueTop = model.tvs_ValueTop;
            v.tvs_ValueBottom = model.tvs_ValueBottom;
            v.tvs_Start = 0;
            v.tvs_End = p->pi_Size;
            v.tvs_Extra = model.tvs_Extra;
        }
    }
}

// Must follow the zeroing of the record and come before the first append. A failed construction
// hands these lists to DeleteProjekt, which empties them whether or not anything was added.
void InitProjektLists(ProjektInfo* p) {
    CountedListInit(&p->pi_SampleInfoList);
    CountedListInit(&p->pi_RangeList);
    CountedListInit(&p->pi_CursorList);
    CountedListInit(&p->pi_UndoPIList);
    CountedListInit(&p->pi_DspMarkerList);
    CountedListInit(&p->pi_MasterList);
    CountedListInit(&p->pi_ExtraList);
    CountedListInit(&p->pi_MidiProjects);
    CountedListInit(&p->pi_PlaceholderList);
}

// Covers the fields taken from the description and those that do not start at zero. Others are
// left out because NewProjekt has just zeroed the record, so this must not be used on a record
// with old contents.
void SetProjektDefaults(ProjektInfo* p, const ProjektDescription* d) {
    p->pi_Type = d->pd_Type;
    p->pi_Periods = d->pd_SampleRate;
    p->pi_RasterUnit = 6;
    p->pi_BarMeasures[0] = 4;
    p->pi_BarMeasures[1] = 4;
    p->pi_RasterDivision = 4;
    p->pi_BPM = 120.0;
    p->pi_TicksPerBeat = 96;
    for (int32_t& last : p->pi_ViewLastTrack)
        last = d->pd_TrackCount;
    p->pi_SettingWordA = 1;
    // SI_SUBSAMPLES is masked out of pi_SampleFlags below. Its inverse is recorded here: 0 when
    // the description carried the bit, else 1.
    p->pi_Word6 = (d->pd_Sample.sd_Flags & SI_SUBSAMPLES) ? 0 : 1;
    p->pi_Word7 = 1;
    p->pi_Word9 = -1;
    p->pi_SourceWords[0] = -1;
    p->pi_SourceWords[1] = -1;
    p->pi_Word10 = -1;
    p->pi_PhysIndex = -1;
    p->pi_Word15 = 15;
    p->pi_PendingTempoFactor = 1.0;
    p->pi_KeyIndex = -1; // no key known
    p->pi_KeyVariant = -1;
    p->pi_VideoLevel = 32767;
    p->pi_GuideWords[0] = -1;
    p->pi_GuideWords[1] = -1;
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    p->pi_CreationTime[0] = now;
    p->pi_CreationTime[1] = now;
    p->pi_BytesPerSample = BytesPerSampleFromBits(d->pd_Sample.sd_Bits);
    p->pi_SampleFlags = d->pd_Sample.sd_Flags & ~SI_SUBSAMPLES;
    p->pi_ViewCount = 1;
    p->pi_Flags = 0;
}

// The television standard decides the height and, unless the FrameRate setting holds a positive
// number, the rate. Width and aspect ratio are the same for both. The three anti-cropping flags
// stay clear unless their settings are switched on.
void SetVideoDefaults(ProjektInfo* p) {
    const bool ntsc = GetDefaultVideoStandard() == 1;
    p->pi_Res[0] = kDefaultVideoWidth;
    p->pi_Res[1] = ntsc ? kNtscVideoHeight : kPalVideoHeight;
    p->pi_AspectRatio = kDefaultAspectRatio;
    p->pi_FrameRate = SettingDouble("Project", "FrameRate", ntsc ? kNtscFrameRate : kPalFrameRate);
    p->pi_VideoDefaultOne = 1;
    if (CAppServices::ReadSettingInt("Project", "AntiCroppingBmps", 0))
        p->pi_Flags2 |= PI2_ANTICROP_BMPS;
    if (CAppServices::ReadSettingInt("Project", "AntiCroppingVideos", 0))
        p->pi_Flags2 |= PI2_ANTICROP_VIDEOS;
    if (CAppServices::ReadSettingInt("Project", "AntiCroppingTitles", 0))
        p->pi_Flags2 |= PI2_ANTICROP_TITLES;
}

// Needs pi_FrameRate, so SetVideoDefaults has to run first. With a disc project the arrangement
// starts in a storyboard mode with a grid step of one frame: 48000 / 25 = 1920 samples. Without a
// disc project the step of 1000 set by NewProjekt stays.
void SetDrawModeOfArrangement(ProjektInfo* p, uint32_t flags) {
    p->pi_DiscProjectInfo = SampleBase ? SampleBase->sb_DiscProjectValue : nullptr;
    if (!CAppServices::ReadSettingInt("Project", "PlayLoop", 1))
        p->pi_ViewFlags |= PI_VIEW_NO_PLAYLOOP;
    else
        p->pi_ViewFlags &= ~PI_VIEW_NO_PLAYLOOP;
    if (!p->pi_DiscProjectInfo) {
        p->pi_DrawMode = DefaultDrawMode();
        p->pi_RasterUnit = 6;
    } else {
        p->pi_DrawMode = FirstStoryboardMode();
        p->pi_RasterUnit = 3;
        if (p->pi_FrameRate > 0.0)
            p->pi_GridStep = p->pi_Periods / p->pi_FrameRate;
    }
    // The view state word is shared by the program and is not part of this project.
    // NP_KEEP_DISPLAY_MODE lets NewProjektLike build a project without changing it.
    if (!(flags & NP_KEEP_DISPLAY_MODE)) {
        uint32_t word = GetViewStateWord();
        if (IsStoryboardMode(p->pi_DrawMode))
            word |= VIEWSTATE_STORYBOARD;
        else
            word &= ~VIEWSTATE_STORYBOARD;
        SetViewStateWord(word);
    }
}

// Makes the tracks (and the sub-samples of a wave project's audio tracks). False on failure.
bool BuildTracks(ProjektInfo* p, ProjektDescription* d, uint32_t flags) {
    const bool wave = p->pi_Type == PI_TYPE_WAVE;
    for (int32_t i = 0; i < d->pd_TrackCount; ++i) {
        char name[MAX_PATH] = "";
        MakeSampleFileName(name, d->pd_Folder, d->pd_FileName, i, (d->pd_Sample.sd_Flags & SI_WAVE) != 0,
                           d->pd_TrackCount);
        // This writes into the caller's description. The master sample that NewProjekt makes
        // afterwards from the same description therefore gets the container and stereo flags as
        // well.
        if (!wave)
            d->pd_Sample.sd_Flags = SI_CONTAINER | SI_STEREO;
        SampleInfo* t = CreateSample(p, &d->pd_Sample, name, (flags & NP_EXISTING_FILES) ? 0 : 1);
        if (!t) {
            // The files were there before this project. NewProjekt answers the failure with
            // DeleteProjekt, which deletes a hard-disk wave project's files, and this flag keeps
            // it from erasing them.
            if ((flags & NP_EXISTING_FILES) && wave && (p->pi_SampleFlags & PI_SAMPLE_HARDDISK))
                p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
            return false;
        }
        // The track enters the list before its sub-samples are made, so that DeleteProjekt finds
        // and releases it if that step fails.
        ListAddTail(&p->pi_SampleInfoList.list, &t->si_Node, &p->pi_SampleInfoList.count, 0);
        t->si_SampleRate = p->pi_Periods;
        SetTrackIndex(t, i, 0);
        // Sub-samples are made for audio tracks of wave projects, unless the caller forbids them
        // or the global option is off. RecalcSelectedAudioPeaks can build them later for a track
        // left without any.
        if (wave && IsAudioTrackKind(t->si_Flags) && !(flags & NP_NO_SUBSAMPLES) && AreSubSamplesEnabled()) {
            char subName[MAX_PATH] = "";
            MakeSubSampleFileName(subName, d->pd_Folder, d->pd_FileName, i);
            if (!CreateSubSamples(p, t, &d->pd_Sample, subName, 0, 0))
                return false;
        } else {
            t->si_SubSample = nullptr;
        }
    }
    return true;
}

// ---- Release ------------------------------------------------------------------------------

// Markers (with their texts) and ranges go back through their own units.
void FreeMarkers(ProjektInfo* p) {
    FreeAllMarkers(&p->pi_CursorList.list, &p->pi_CursorList.count);
    p->pi_CurrentCursor = nullptr;
}

void FreeRanges(ProjektInfo* p) {
    FreeAllRanges(&p->pi_RangeList.list, &p->pi_RangeList.count);
}

// The last step of DeleteProjekt. View requests for the project are dropped first, since they
// would otherwise refer to freed memory.
void FreeProjektRecord(ProjektInfo* p) {
    ForgetViewRequests(p);
    CoreFree(p, sizeof(ProjektInfo), MEMTYPE_PROJEKTINFO);
}

// The disk files of a hard-disk wave project, gathered before its tracks go.
struct HdpFiles {
    std::vector<std::string> dataFiles;
    std::vector<std::string> subSampleFiles;
};

// Runs while the tracks still exist, because the data file names are kept in their extensions. A
// track with SI_NOFILE adds no data file. Overview files can be named after the project or after
// the data file, so both names are gathered; whether they exist is checked when they are deleted.
void CollectHdpFiles(ProjektInfo* p, HdpFiles* files) {
    int32_t i = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t), ++i) {
        if (t->si_Extension && !(t->si_Flags & SI_NOFILE) && t->si_Extension->fsi_Name[0])
            files->dataFiles.emplace_back(t->si_Extension->fsi_Name);
        char name[MAX_PATH];
        MakeSubSampleFileName(name, p->pi_DirName, p->pi_FileName, t->si_TrackIndex);
        files->subSampleFiles.emplace_back(name);
        if (t->si_Extension && t->si_Extension->fsi_Name[0]) {
            MakeSampleHeaderFileName(name, t->si_Extension->fsi_Name, t->si_TrackIndex);
            files->subSampleFiles.emplace_back(name);
        }
    }
}

// Deletes a hard-disk wave project's files: data files (when asked), sub-sample files, then the
// project file. Only a project named as a hard-disk project is touched.
void DeleteHdpFilesOf(ProjektInfo* p, const HdpFiles& files, bool deleteData, const std::string& keptName) {
    if (!HasExtension(p->pi_FileName, EXT_HDP)) {
        ShowMessageByID(IDS_NOT_HD_PROJECT, MB_OK);
        return;
    }
    // With deleteData off just the audio data stays on disk; the sub-sample files and the project
    // file below are still deleted.
    if (deleteData)
        for (const std::string& f : files.dataFiles)
            if (f != keptName && CoreFileExists(f.c_str()))
                CoreFileDelete(f.c_str(), 0);
    for (const std::string& f : files.subSampleFiles)
        if (CoreFileExists(f.c_str()))
            CoreFileDelete(f.c_str(), 0);
    char projectFile[MAX_PATH];
    CombinePath(projectFile, p->pi_DirName, p->pi_FileName);
    if (CoreFileExists(projectFile))
        CoreFileDelete(projectFile, 0);
}

// The list is searched first because ListRemove is handed this list's count. A project that was
// not entered here, such as one made with PD_CREATE_UNLISTED, must not be unlinked against it; it
// gives false.
bool RemoveFromList(TCountedList* list, ProjektInfo* p) {
    for (ProjektInfo* q = CountedListFirst<ProjektInfo>(*list); q; q = CountedListNext(q)) {
        if (q == p) {
            ListRemove(&p->pi_Node, &list->count, 0);
            return true;
        }
    }
    return false;
}

} // namespace

int32_t GetDefaultSampleRate() {
    return kDefaultSampleRate;
}

// Gives back d itself, or null for null. The result describes an arrangement with one 16-bit track
// at 48000 samples per second. pd_FileName and pd_Folder are null after the memset, so the caller
// has to fill them in before calling NewProjekt.
ProjektDescription* InitNewProjektDescription(ProjektDescription* d) {
    if (!d)
        return nullptr;
    std::memset(d, 0, sizeof(*d));
    d->pd_Sample.sd_Length = 0;
    d->pd_Sample.sd_Bits = 16;
    d->pd_Sample.sd_Flags = SI_MEMORY;
    d->pd_TrackCount = 1;
    d->pd_Type = PI_TYPE_ARRANGEMENT;
    d->pd_Reserved1 = 1;
    d->pd_SampleRate = GetDefaultSampleRate();
    d->pd_Tempo = 120.0;
    d->pd_Reserved2 = 384;
    ClearProjectDateBlock(&d->pd_DateBlock);
    return d;
}

// The order is checks, zeroed record, defaults, list entry, tracks, master, size and views.
// Failures before the record exists simply return null; from the tracks on they go through
// DeleteProjekt, which also takes the project out of its global list. The description is changed:
// an arrangement leaves it with container flags and sd_Length 10, so set both again before using
// it a second time.
ProjektInfo* NewProjekt(ProjektDescription* d, uint32_t flags) {
    if (!d || !SampleBase || d->pd_TrackCount < 0 || d->pd_Sample.sd_Length < 0 ||
        (d->pd_Type != PI_TYPE_WAVE && d->pd_Type != PI_TYPE_ARRANGEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool wave = d->pd_Type == PI_TYPE_WAVE;
    if ((d->pd_Sample.sd_Flags & SI_HARDDISK) && FindOpenWaveProjekt(d)) {
        char path[MAX_PATH];
        CombinePath(path, d->pd_Folder ? d->pd_Folder : "", d->pd_FileName);
        char text[MAX_PATH + 256];
        std::snprintf(text, sizeof text, LoadResString(IDS_PROJECT_ALREADY_OPEN), path);
        RequesterMessage(text);
        return nullptr;
    }
    // Disk space is checked before anything is allocated or listed, so a refusal leaves nothing to
    // undo. A description that carries SI_SUBSAMPLES skips the check.
    if (wave && (d->pd_Sample.sd_Flags & SI_HARDDISK) && !(d->pd_Sample.sd_Flags & SI_SUBSAMPLES) &&
        !CheckDiskSpaceForProjekt(nullptr, d, d->pd_TrackCount, 0))
        return nullptr;
    if (!wave && !(d->pd_Sample.sd_Flags & SI_CONTAINER))
        d->pd_Sample.sd_Flags = SI_CONTAINER;

    auto* p = static_cast<ProjektInfo*>(CoreAlloc(sizeof(ProjektInfo), MEMTYPE_PROJEKTINFO));
    if (!p)
        return nullptr;
    std::memset(static_cast<void*>(p), 0, sizeof(ProjektInfo));
    ClearProjectDateBlock(&p->pi_DateBlock);
    InitProjektLists(p);
    SetProjektDefaults(p, d);

    // One description field serves as track length and project length. Arrangement tracks get the
    // short container length, so the requested one is set aside here and becomes pi_Size later: a
    // request for 48000 samples gives tracks of 10 and a pi_Size of 48000.
    int32_t arrangementLength = 0;
    if (wave) {
        p->pi_TempoValid = 1;
        p->pi_RasterOn = 0;
        p->pi_RasterKind = 3;
        p->pi_GridStep = p->pi_Periods * 60.0 / p->pi_BPM;
        // An unlisted wave project is not reached by DeleteAllProjekts, so whoever created it has
        // to delete it.
        if (!(d->pd_CreationFlags & PD_CREATE_UNLISTED))
            ListAddTail(&SampleBase->sb_ProjektList.list, &p->pi_Node, &SampleBase->sb_ProjektList.count, 0);
    } else {
        p->pi_GridStep = 1000.0;
        p->pi_RasterKind = 1;
        p->pi_RasterOn = 1;
        ListAddTail(&SampleBase->sb_PLProjektList.list, &p->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        p->pi_Preset = nullptr;
        p->pi_PresetIndex = d->pd_PresetIndex;
        arrangementLength = d->pd_Sample.sd_Length;
        d->pd_Sample.sd_Length = kContainerTrackLength;
    }
    SafeStrCopy(p->pi_FileName, d->pd_FileName, sizeof p->pi_FileName);
    SafeStrCopy(p->pi_CreationFileName, d->pd_FileName, sizeof p->pi_CreationFileName);
    SafeStrCopy(p->pi_DirName, d->pd_Folder, sizeof p->pi_DirName);
    // Projects named .PRV, .TAK or .AFX take over the shift bits of the current arrangement. When
    // there is none, the value is left as it was.
    if (IsPreviewName(p->pi_FileName)) {
        if (ProjektInfo* current = GetCurrentArrangement())
            p->pi_ShiftBits = current->pi_ShiftBits;
    }

    if (!BuildTracks(p, d, flags)) {
        DeleteProjekt(p);
        return nullptr;
    }
    if (wave) {
        p->pi_Size = d->pd_Sample.sd_Length;
    } else {
        ResetArrangementMixerSettings(p);
        // The master sits in a list of its own, so loops over pi_SampleInfoList do not meet it and
        // DeleteProjekt releases it separately.
        if (!(flags & NP_NO_MASTER)) {
            SampleInfo* master = CreateSample(p, &d->pd_Sample, "Master", 0);
            if (!master) {
                DeleteProjekt(p);
                return nullptr;
            }
            SafeStrCopy(master->si_Name, "Master", sizeof master->si_Name);
            master->si_SampleRate = p->pi_Periods;
            ListAddTail(&p->pi_MasterList.list, &master->si_Node, &p->pi_MasterList.count, 0);
        }
        p->pi_Size = arrangementLength;
    }
    if (d->pd_Sample.sd_Flags == SI_HARDDISK)
        ResetViewsToWholeProject(p);
    if (!wave) {
        SetVideoDefaults(p);
        SetDrawModeOfArrangement(p, flags);
    }
    // The views end at pi_Size, which has its final value only from here on.
    ResetViewsToWholeProject(p);
    p->pi_GuideWords[0] = -1;
    p->pi_GuideWords[1] = -1;
    p->pi_GuideText[0] = '\0';
    return p;
}

// Makes a 16-bit wave project with one track and no sub-samples, whatever the global option says.
// A negative length is refused by NewProjekt with ERROR_INVALID_PARAMETER and gives null.
ProjektInfo* NewMediaFileProjekt(const char* folder, const char* name, int32_t rate, int32_t length,
                                 uint32_t sampleFlags, uint32_t creationFlags) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_FileName = name;
    d.pd_Folder = folder;
    d.pd_SampleRate = rate;
    d.pd_CreationFlags = creationFlags;
    d.pd_Sample.sd_Flags = sampleFlags;
    d.pd_Sample.sd_Length = length;
    ProjektInfo* project = NewProjekt(&d, NP_NO_SUBSAMPLES);
    if (project)
        project->pi_Size = length;
    return project;
}

// A path of MAX_PATH characters or more is refused before it is split, as its parts might not fit
// the buffers. One that yields no file name, such as a bare folder, gives null too.
ProjektInfo* NewMediaFileProjekt(const char* path, int32_t rate, int32_t length, uint32_t sampleFlags,
                                 uint32_t creationFlags) {
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (!path || std::strlen(path) >= MAX_PATH)
        return nullptr;
    SplitPathFolderFile(path, folder, name);
    if (!name[0])
        return nullptr;
    return NewMediaFileProjekt(folder, name, rate, length, sampleFlags, creationFlags);
}

// A null template means the current arrangement. If there is none, or it has no tracks, the result
// is an arrangement with the default track count and draw mode; otherwise type, rate, track count,
// bit depth and draw mode follow the template. Track contents are not copied.
ProjektInfo* NewProjektLike(const char* fileName, ProjektInfo* templateProjekt) {
    if (!templateProjekt)
        templateProjekt = GetCurrentArrangement();
    ProjektDescription d;
    InitNewProjektDescription(&d);
    const char* folder = GetVipDirectory();
    d.pd_Folder = folder ? folder : "";
    d.pd_FileName = fileName;
    d.pd_TrackCount = DefaultTrackCount();
    d.pd_Reserved1 = 0;
    d.pd_Sample.sd_Flags = SI_CONTAINER;
    d.pd_Sample.sd_Bits = 16;
    // As many samples as the rate makes one second: 48000 here, or the template's own rate when it
    // replaces this below.
    d.pd_Sample.sd_Length = d.pd_SampleRate;
    SampleInfo* firstTrack =
        templateProjekt ? CountedListFirst<SampleInfo>(templateProjekt->pi_SampleInfoList) : nullptr;
    if (firstTrack) {
        d.pd_TrackCount = templateProjekt->pi_SampleInfoList.count;
        d.pd_Type = templateProjekt->pi_Type;
        d.pd_SampleRate = templateProjekt->pi_Periods;
        d.pd_Sample.sd_Length = templateProjekt->pi_Periods;
        d.pd_Sample.sd_Bits = firstTrack->si_Bits;
    }
    ProjektInfo* p = NewProjekt(&d, NP_KEEP_DISPLAY_MODE);
    if (!p)
        return nullptr;
    // NewProjekt has already chosen a draw mode for an arrangement from the settings, so the
    // template's mode can be put in only after it returns.
    if (firstTrack) {
        p->pi_DrawMode = templateProjekt->pi_DrawMode;
        p->pi_Word15 = templateProjekt->pi_Word15;
    } else {
        p->pi_DrawMode = DefaultDrawMode();
    }
    return p;
}

namespace {
// Every layer that keeps something per project registers one hook; a full table would silently
// leave a layer's data behind when a project goes, so it is far larger than the layers need.
constexpr int kMaxFreedHooks = 64;
std::atomic<ProjektFreedHook> g_freedHooks[kMaxFreedHooks];
} // namespace

// Slots fill from the front and are not emptied again, so a hook registered twice finds its first
// entry and gets true without taking another slot.
bool AddProjektFreedHook(ProjektFreedHook hook) {
    if (!hook)
        return false;
    for (auto& slot : g_freedHooks) {
        ProjektFreedHook expected = nullptr;
        // Works without a lock. The exchange succeeds on an empty slot only; when it fails,
        // expected holds the hook found there. If another thread has just entered the same hook,
        // that counts as registered, otherwise the search moves to the next slot.
        if (slot.load() == hook || slot.compare_exchange_strong(expected, hook) || expected == hook)
            return true;
    }
    TraceLog("AddProjektFreedHook ERROR: no free slot of %d\n", kMaxFreedHooks);
    return false;
}

// Arrangements go first because their objects point to wave projects through ple_PI. The head is
// fetched anew each round instead of a next pointer being kept, since deleting an arrangement also
// deletes its MIDI sub-projects and a kept pointer could be stale.
void DeleteAllProjekts() {
    if (!SampleBase)
        return;
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
        DeleteProjekt(p);
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
        DeleteProjekt(p);
}

// More than a release of memory: a hard-disk wave project also loses its files on disk unless
// PI_FLAG_KEEP_ON_DISK is set, so code that merely closes one must set that flag first. NewProjekt
// calls this for half-built projects as well, so each step has to cope with empty lists and null
// pointers.
void DeleteProjekt(ProjektInfo* p) {
    if (!p) {
        ShowInternalError("No PI in DeleteProjekt", UNIT_PI, __LINE__);
        return;
    }
    // Hooks run before anything is taken apart, so a layer can still read the project's names,
    // tracks and lists while it drops its own data.
    for (auto& slot : g_freedHooks)
        if (ProjektFreedHook hook = slot.load())
            hook(p);
    if (p->pi_EffectInstance) {
        // The effect library that made the instance releases it with its owner.
        TraceLog("%s(%ld) DeleteProjekt WARNING: effect instance of %s left to its library\n", UNIT_PI,
                 __LINE__, p->pi_FileName);
        p->pi_EffectInstance = nullptr;
    }
    const bool unlisted = (p->pi_Flags2 & PI2_MIDI_SUBPROJECT) != 0;
    const bool arrangement = p->pi_Type == PI_TYPE_ARRANGEMENT;
    const bool hardDiskWave = p->pi_Type == PI_TYPE_WAVE && (p->pi_SampleFlags & PI_SAMPLE_HARDDISK);

    if (p->pi_ModuleHandle) {
        FreeLibrary(static_cast<HMODULE>(p->pi_ModuleHandle));
        p->pi_ModuleHandle = nullptr;
    }
    if (arrangement)
        ReleaseArrangementRealtimeState(p);
    NotifyProjectListeners(p, nullptr, 1);

    HdpFiles files;
    if (hardDiskWave)
        CollectHdpFiles(p, &files);
    SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    // The audio data is up for deletion only when the first track has an extension record; a
    // project without tracks starts with false.
    bool deleteData = first && first->si_Extension;
    std::string keptName;
    int32_t index = 0;
    CObjectOwnerScope owner(p);
    while (auto* t = reinterpret_cast<SampleInfo*>(
               ListRemHead(&p->pi_SampleInfoList.list, &p->pi_SampleInfoList.count, 0))) {
        // One such track withdraws the deletion of audio data for the whole project, not just for
        // its own file, and no later track turns it on again.
        if ((t->si_Flags & SI_NOFILE) && t->si_Extension && t->si_Extension->fsi_NoFileValues[0] == 5) {
            deleteData = false;
            keptName = t->si_Extension->fsi_Name;
        }
        DeleteOneSample(p, t, index++);
    }
    while (auto* m =
               reinterpret_cast<SampleInfo*>(ListRemHead(&p->pi_MasterList.list, &p->pi_MasterList.count, 0)))
        DeleteSample(p, m);
    FreeObjectList(&p->pi_PlaceholderList.list, &p->pi_PlaceholderList.count);

    if (p->pi_MidiArray) {
        CoreFree(p->pi_MidiArray, p->pi_MidiArraySize, MEMTYPE_MIDIARRAY);
        p->pi_MidiArray = nullptr;
    }
    if (p->pi_Block9600) {
        CoreFree(p->pi_Block9600, PI_BLOCK9600_SIZE, MEMTYPE_PROJEKTINFO);
        p->pi_Block9600 = nullptr;
    }
    FreeRanges(p);
    FreeMarkers(p);
    FreeDspMarkerList(&p->pi_DspMarkerList.list, &p->pi_DspMarkerList.count);
    // CoreFree wants the block size, which is worked out from the text: five letters give 6 bytes
    // with the terminator. Each text must therefore be allocated at exactly its length plus one
    // and not be shortened in place.
    for (char** slot : {&p->pi_InfoName, &p->pi_InfoComment, &p->pi_InfoSubject, &p->pi_InfoKeywords,
                        &p->pi_InfoSoftware, &p->pi_InfoEngineer, &p->pi_InfoTechnician, &p->pi_InfoCopyright,
                        &p->pi_InfoArtist, &p->pi_InfoAlbum}) {
        if (*slot)
            CoreFree(*slot, static_cast<int32_t>(std::strlen(*slot) + 1), PI_INFO_TEXT_MEMTYPE);
        *slot = nullptr;
    }
    DeleteAllUndoProjekts(p);

    if (SampleBase) {
        // A MIDI sub-project is held by its arrangement's pi_MidiProjects list and not by the
        // global one, so no global list is searched for it.
        if (p->pi_Type == PI_TYPE_WAVE && !unlisted)
            RemoveFromList(&SampleBase->sb_ProjektList, p);
        else if (arrangement)
            RemoveFromList(&SampleBase->sb_PLProjektList, p);
    }
    // Placed after the release of the tracks, so it depends on the names gathered before. The
    // project's own name and folder are still needed for the project file, which is why the record
    // is freed later.
    if (hardDiskWave && !(p->pi_Flags & PI_FLAG_KEEP_ON_DISK))
        DeleteHdpFilesOf(p, files, deleteData, keptName);
    if (arrangement) {
        // Each sub-project is unlinked before the nested call frees its record, so the list never
        // leads to freed memory. The comparison keeps an arrangement that is listed in itself from
        // being deleted a second time.
        while (auto* sub = reinterpret_cast<ProjektInfo*>(
                   ListRemHead(&p->pi_MidiProjects.list, &p->pi_MidiProjects.count, 0)))
            if (sub != p)
                DeleteProjekt(sub);
    }
    FreeProjektRecord(p);
}
