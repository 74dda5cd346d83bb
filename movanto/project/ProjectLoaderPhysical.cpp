// The physical road of the project loader: an open or earlier wave project of the media reused,
// else the builder of the file's import type, then the project finished and fitted to the
// arrangement that will use it.
#include "project/ProjectLoader.h"

#include "project/LoadFlags.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLoaderSeam.h"
#include "project/ProjectLookup.h"
#include "project/SaveLinks.h"
#include "project/WaveFileCheck.h"
#include "project/WaveProjectLoading.h"

#include "Formate/import/SoundWriteProgress.h"
#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfigPathText.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ArrangementServices.h"
#include "model/ModelFileServices.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Set by PostProcessMedia from the path of the media just loaded and read by GetNextObjectColour;
// it stays 0 until the first media is post-processed.
uint32_t g_NextObjectColour = 0; // GUI thread only

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types) {
    for (int32_t t : types)
        if (t == type)
            return true;
    return false;
}

// The field's file name with its extension replaced; a result that would not fit leaves it.
void ReplaceExtension(char* field, size_t size, const char* extension) {
    // An empty field holds no name, so there is no extension to replace.
    if (!field[0])
        return;
    // The new name is built in a buffer of its own, because its parts are read from the very field
    // that is overwritten last. "TAKE.WAV" with ".PRV" becomes "TAKE.PRV". The length test is
    // strict to leave room for the terminator: a field of 12 bytes takes 11 characters, and a
    // result of 12 leaves it unchanged.
    CProjectFileName name(field);
    char out[MAX_PATH] = {};
    if (JoinPathParts(out, name.GetDrive(), name.GetDirectory(), name.GetName(), extension) &&
        std::strlen(out) < size)
        std::snprintf(field, size, "%s", out);
}

// The kinds whose builder is part of a subsystem still to come: no project, said in the log.
HRESULT NoBuilderYet(const char* kind, const char* path) {
    TraceLog("%s(%d) CProjectLoader::LoadPhysicalFile WARNING no %s builder for '%s'\n", __FILE__, __LINE__,
             kind, path);
    // The caller's out is not touched here; it is still the null that LoadPhysicalFile wrote at
    // its start.
    return PLR_NO_PROJECT;
}

} // namespace

// Reading neither advances nor clears the colour: two calls with no PostProcessMedia between them
// give the same value.
uint32_t GetNextObjectColour() {
    return g_NextObjectColour;
}

// The order is fixed: the type is determined first because each later step branches on m_FileType,
// then come the open project, the earlier project file and last the builder. A caller has to look
// at both the result and *out, since an unsupported type ends in S_OK with *out still null.
HRESULT CProjectLoader::LoadPhysicalFile(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags,
                                         DWORD options, int32_t streamSelector, float tempo) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // RunBuilder has no tempo parameter; it hands this member to ImportWaveFile.
    m_Tempo = tempo;
    HRESULT r = DetermineImportType(mode, loadFlags, options);
    // Any result but S_OK ends the load, a success code included, since without a type there is no
    // builder to choose.
    if (r != S_OK) {
        ReportError(r, false);
        return r;
    }
    // A reused project skips FinishLoad, so the names and source path of a project that is already
    // open stay as they are.
    if (ReuseOpenWaveProject(out, parent, loadFlags))
        return S_OK;
    // The builders report nothing themselves: the error report below speaks for the load.
    const DWORD builderFlags = loadFlags & ~PLF_REPORT;
    // The search runs only while m_SourceFound is 0. When it succeeds it puts the path of the
    // project file into m_OriginalFileName, and RunBuilder then reads that file instead of running
    // the builder of the media type.
    if (IsOneOf(m_FileType.m_Type, {IFI_TYPE_WAVE, PLT_EXTRACTED_AUDIO, PLT_OGG, PLT_VIDEO}) &&
        !m_SourceFound) {
        r = FindEarlierWaveProject();
        // A failed search costs only the reuse: r is overwritten by the builder's result below,
        // and the project is made from the media itself.
        if (r != S_OK && r != PLR_NO_PROJECT)
            TraceLog("%s(%d) CProjectLoader::LoadPhysicalFile WARNING search for an earlier wave project "
                     "failed (0x%08x)\n",
                     __FILE__, __LINE__, static_cast<unsigned>(r));
    }
    // The video builder is handed this string; clearing it keeps the text of an earlier load out
    // of this one.
    m_Scratch.clear();
    // Taken before the builder runs, so that a sound write of this load can be told from an older
    // one. With 7 here and 8 afterwards, an end other than Written silences the report; with 7
    // both times, LastSoundWriteEnd speaks of an earlier load and is ignored.
    const uint32_t soundWrites = SoundWriteEndCount();
    r = RunBuilder(out, mode, parent, builderFlags, options, streamSelector);
    // A sound write the person stopped, or whose failure was told, wants no second message.
    const bool told = SoundWriteEndCount() != soundWrites && LastSoundWriteEnd() != SoundWriteEnd::Written;
    // An effect module has no length of its own: its objects are as long as they are made.
    const bool effectModule =
        IsOneOf(m_FileType.m_Type, {PLT_VIDEO_EFFECT, PLT_3D_EFFECT, PLT_3D_TRANSITION});
    if (r >= 0 && *out && (*out)->pi_Size == 0 && !effectModule) {
        TraceLog("%s(%d) CProjectLoader::LoadPhysicalFile ERROR '%s' gave a project of length 0\n", __FILE__,
                 __LINE__, m_FileName.GetPath());
        // The project is closed before *out is cleared, so the caller never gets a pointer to a
        // closed project. The E_FAIL set next then goes through the same report as a builder's own
        // failure.
        CloseProjekt(*out);
        *out = nullptr;
        r = E_FAIL;
    }
    // A success without a project matches neither branch: it is returned as it is, neither
    // finished nor reported.
    if (r >= 0 && *out)
        FinishLoad(*out, mode, loadFlags);
    else if (r < 0 && !told)
        ReportError(r, true);
    return r;
}

// Gives true only with *out set; on false *out is left alone and the load goes on to the builders.
bool CProjectLoader::ReuseOpenWaveProject(ProjektInfo** out, ProjektInfo* parent, DWORD loadFlags) {
    const int32_t type = m_FileType.m_Type;
    if (loadFlags & PLF_NO_REUSE)
        return false;
    // These types are built anew for each load unless PLF_REUSE_ALL_TYPES is given. PLF_NO_REUSE
    // is tested first and wins over it.
    if (IsOneOf(type, {PLT_MIDI_0, PLT_MIDI_1, PLT_MIDI_2, PLT_PICTURE, PLT_TITLE, PLT_CD_TRACK,
                       PLT_TITLE_TEMPLATE}) &&
        !(loadFlags & PLF_REUSE_ALL_TYPES))
        return false;
    // Surround media is held as three wave projects, one for each channel pair; RunBuilder counts
    // its parts the same way.
    const int parts = m_FileType.m_Surround ? 3 : 1;
    ProjektInfo* found = nullptr;
    // Tested before the type, so with this flag a video needs no parent. In return only a project
    // whose first sample is streamed from a wave file will do.
    if (loadFlags & PLF_MEDIA_ELSEWHERE) {
        found = loaderseam::FindOpenWaveProjectForMedia(m_FileName.GetPath(), parts, true, nullptr);
    } else if (type == PLT_VIDEO) {
        if (!parent)
            return false; // the video filter needs the parent's rate
        found = loaderseam::FindOpenWaveProjectForMedia(m_FileName.GetPath(), parts, false, parent);
    } else {
        found = loaderseam::FindOpenWaveProjectForMedia(m_FileName.GetPath(), parts, false, nullptr);
    }
    // A sound file enters a movie at the movie's rate.
    if (IsOneOf(type, {IFI_TYPE_WAVE, PLT_EXTRACTED_AUDIO, PLT_OGG}) && !m_FileType.m_Surround)
        found = loaderseam::SoundProjectForArrangement(found, m_FileName.GetPath(), parent);
    // Tested only now, because SoundProjectForArrangement can change the answer both ways. For an
    // arrangement at 48000, an open project at 44100 is dropped unless another open one of the
    // same source runs at 48000; and when nothing was found before, that search may still bring
    // one.
    if (!found)
        return false;
    *out = found;
    return true;
}

// Afterwards the two file names differ: m_OriginalFileName is the wave project file to read, while
// m_FileName is still the media, which RunBuilder writes into numbered parts as their source.
HRESULT CProjectLoader::FindEarlierWaveProject() {
    char found[MAX_PATH] = {};
    const HRESULT r = loaderseam::FindHdProjectOfMedia(m_OriginalFileName.GetPath(), found);
    if (r != S_OK)
        return r;
    if (!m_OriginalFileName.SetPath(found))
        return PLR_NO_PROJECT;
    // Set only once the path has been taken over, since this flag sends RunBuilder to
    // m_OriginalFileName whatever the media type is.
    m_SourceFound = 1;
    // The file found may be one numbered part of a surround set. RunBuilder numbers the parts 1 to
    // 3 itself and needs the bare name for that.
    if (m_FileType.m_Surround)
        m_OriginalFileName.StripPartSuffix();
    return S_OK;
}

// Each round tries the filter described by info. When that gives no project, GetFromFileUncached
// is given the same words to go on from and leaves those of the next filter in them.
HRESULT CProjectLoader::LoadVideoWithEachFilter(ProjektInfo** out, ProjektInfo* parent,
                                                int32_t streamSelector) {
    const char* path = m_FileName.GetPath();
    // The filters tried so far: one that answers again (or a ring of them) ends the search.
    constexpr int kMaxFilters = 32;
    DWORD tried[kMaxFilters][4] = {};
    DWORD info[4];
    std::memcpy(info, m_FileType.m_Info, sizeof info);
    for (int n = 0; n < kMaxFilters; ++n) {
        // If the filters answer A, B, A, the third round finds its words in tried[0] and the
        // search ends without a project. The comparison comes before the words are stored,
        // otherwise each filter would match itself.
        for (int k = 0; k < n; ++k)
            if (std::memcmp(tried[k], info, sizeof info) == 0)
                return PLR_NO_PROJECT;
        std::memcpy(tried[n], info, sizeof info);
        *out = loaderseam::LoadVideoProjekt(path, parent, info, streamSelector, &m_Scratch);
        if (*out)
            return S_OK;
        // The next import filter that accepts the file, after the one just tried.
        if (m_FileType.GetFromFileUncached(path, info) != PLT_VIDEO)
            return PLR_NO_PROJECT;
    }
    return PLR_NO_PROJECT;
}

// A wave project file is loaded part by part; otherwise the switch picks the builder of the type.
// Most branches turn a null project into PLR_NO_PROJECT, so that LoadPhysicalFile can judge by the
// result.
HRESULT CProjectLoader::RunBuilder(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags,
                                   DWORD options, int32_t streamSelector) {
    const int32_t type = m_FileType.m_Type;
    const bool surround = m_FileType.m_Surround != 0;
    const char* path = m_FileName.GetPath();

    if (type == IFI_TYPE_HD_WAVE_PROJECT || m_SourceFound) {
        // A copy, so that stripping the suffix leaves m_OriginalFileName as it was.
        CProjectFileName original = m_OriginalFileName;
        // Outside PLM_WAVE_PROJECT a numbered name stands for its set, and the part names are
        // built again from the bare name. In PLM_WAVE_PROJECT the suffix is kept.
        if (mode != PLM_WAVE_PROJECT && original.GetPartNumber() > 0)
            original.StripPartSuffix();
        if (surround && mode == PLM_OBJECT_SOURCE)
            return PLR_NO_PROJECT;
        const int parts = surround ? 3 : 1;
        ProjektInfo* last = nullptr;
        for (int i = 1; i <= parts; ++i) {
            char part[MAX_PATH] = {};
            original.GetNumberedPartPath(part, i, parts);
            ProjektInfo* p = part[0]
                                 ? loaderseam::LoadWaveProjectFile(part, 2, PackLoadFlags(loadFlags, options))
                                 : nullptr;
            // One part that cannot be loaded fails the whole set; *out is written only after the
            // loop.
            if (!p)
                return PLR_NO_PROJECT;
            // Done for each part here, because FinishLoad sees just the project in *out, which for
            // surround is the third.
            if (CProjectFileName(p->pi_FileName).GetPartNumber() > 0)
                std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", path);
            last = p;
        }
        *out = last;
        return S_OK;
    }

    switch (type) {
    case IFI_TYPE_WAVE: {
        // Without PLF_WAVE_AS_HDP the sound goes through an import; with it a quick project is
        // made over the file, which has no surround form.
        if (!(loadFlags & PLF_WAVE_AS_HDP)) {
            if (surround) {
                char folder[MAX_PATH] = {};
                if (GetConfiguredDirectory(CONFIGURED_DIR_HD, parent, folder, MAX_PATH, 0) != S_OK ||
                    !folder[0])
                    return PLR_NO_PROJECT;
                const CString target = CombinePathString(folder, m_FileName.GetFileName());
                // The builder takes the target as a plain path; MAX_PATH - 1 characters is the
                // most that leaves room for the terminator.
                if (target.GetLength() >= MAX_PATH)
                    return PLR_NO_PROJECT;
                // The channel pairs enter the movie at its rate: a file of another rate is split
                // from its conversion, which goes once the pairs are written.
                char converted[MAX_PATH] = {};
                // The tests run from left to right, so the conversion is made only when needed: a
                // 44100 file for a 48000 arrangement is converted, a 48000 file is not. A file
                // whose header cannot be read also goes to the import as it is. In both of these
                // cases converted stays empty, which marks that there is no file to remove.
                WaveFileInfo wave{};
                if (parent && parent->pi_Type == PI_TYPE_ARRANGEMENT && parent->pi_Periods > 0 &&
                    GetWaveFileInfo(path, &wave) == S_OK && wave.wfi_SampleRate != parent->pi_Periods &&
                    !ConvertSoundFileToRate(path, parent->pi_Periods, converted))
                    return PLR_NO_PROJECT;
                int32_t made = 0;
                *out = loaderseam::ImportSurroundWaveFile(converted[0] ? converted : path, parent, target,
                                                          &made);
                if (converted[0]) {
                    // Projects split from the conversion name it as their source, so they are
                    // pointed back to the user's file before the conversion is deleted. Otherwise
                    // they would name a file that is gone, and SoundProjectForArrangement, which
                    // compares pi_SourceFileName, would not find them. The whole list is walked
                    // because *out is only one of the pairs.
                    for (ProjektInfo* p =
                             SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList) : nullptr;
                         p; p = CountedListNext(p))
                        if (strcasecmp(p->pi_SourceFileName, converted) == 0)
                            std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", path);
                    std::remove(converted);
                }
                return made > 0 && *out ? S_OK : PLR_NO_PROJECT;
            }
            // ImportWaveFile reads these bits: 0x20000 becomes load flag 0x20, 0x100000 becomes
            // 0x80, and 0x80000 leaves out the tempo fitting. With PLF_WAVE_IMPORT_200 alone the
            // sum is 0x120000, and the file is loaded with 0xA0.
            DWORD importFlags = 0x20000;
            if ((loadFlags & PLF_NO_TEMPO_ADAPTION) || mode == PLM_WAVE_PROJECT)
                importFlags |= 0x80000;
            if (loadFlags & PLF_WAVE_IMPORT_200)
                importFlags |= 0x100000;
            *out = loaderseam::ImportWaveFile(path, parent, importFlags, m_Tempo);
            return *out ? S_OK : PLR_NO_PROJECT;
        }
        if (surround)
            return PLR_NO_PROJECT;
        *out = loaderseam::LoadWaveQuickWithTempo(path, parent, parent && IsPreviewProjekt(parent));
        if (!*out)
            return PLR_NO_PROJECT;
        // FinishLoad compares the project's name with that of the media. With the extension
        // changed here the project no longer counts as reading the file in place, and FinishLoad
        // goes on to give it ".PRV". An object source keeps its name at this point, so a project
        // over TAKE.WAV itself is still recognised.
        if (mode != PLM_OBJECT_SOURCE) {
            ReplaceExtension((*out)->pi_FileName, sizeof((*out)->pi_FileName), EXT_HDP);
            ReplaceExtension((*out)->pi_OriginalFileNameForHDP, sizeof((*out)->pi_OriginalFileNameForHDP),
                             ".WAV");
        }
        return S_OK;
    }
    case IFI_TYPE_OBJECT_FILE:
        return NoBuilderYet("smart preview", path);
    case IFI_TYPE_AUDIO_EFFECT:
    case IFI_TYPE_IMAGE_EFFECT:
    case IFI_TYPE_3D_EFFECT:
    case PLT_TITLE_TEMPLATE:
        if (mode == PLM_OBJECT_SOURCE)
            return NoBuilderYet("smart preview", path);
        if (type == PLT_TITLE_TEMPLATE) {
            *out = loaderseam::LoadTitleProjekt(path, parent);
            return *out ? S_OK : PLR_NO_PROJECT;
        }
        // The three effect types get no project here and go on to the trace at the end.
        break;
    case PLT_EXTRACTED_AUDIO: {
        ProjektInfo* p = nullptr;
        // A video project from the extraction of a video file is taken as it is.
        const int extracted = ImportExtractAudioOfVideo(path, parent, &p);
        if (extracted != 0 || !p)
            return PLR_NO_PROJECT;
        // Tested for wave projects only. Any other kind of length 0 meets the check in
        // LoadPhysicalFile, which closes it and gives E_FAIL.
        if (p->pi_Type == PI_TYPE_WAVE && p->pi_Size <= 0)
            return PLR_NO_PROJECT;
        *out = p;
        return S_OK;
    }
    case PLT_OGG:
        // No audio reader: the file is decoded into a wave project (".PRV" names with 0x1).
        *out = loaderseam::ImportOggFile(path, parent, PackLoadFlags(loadFlags, options));
        return *out ? S_OK : PLR_NO_PROJECT;
    case PLT_OBSOLETE:
        return PLR_NO_PROJECT;
    case PLT_CD_TRACK:
        return NoBuilderYet("audio CD", path);
    case PLT_MIDI_0:
    case PLT_MIDI_1:
    case PLT_MIDI_2:
        return NoBuilderYet("MIDI", path);
    case PLT_PICTURE: {
        // The builder has flag bits of its own: PLF_PICTURE_1 with PLF_PICTURE_4 gives 5.
        DWORD pictureFlags = 0;
        if (loadFlags & PLF_PICTURE_1)
            pictureFlags |= 1;
        if (loadFlags & PLF_PICTURE_2)
            pictureFlags |= 2;
        if (loadFlags & PLF_PICTURE_4)
            pictureFlags |= 4;
        *out = loaderseam::LoadPictureProjekt(path, parent, pictureFlags);
        return *out ? S_OK : PLR_NO_PROJECT;
    }
    case PLT_VIDEO:
        // Only the sound is wanted here, so the filter search below is not used. The related
        // project may be null, and the reader is tried all the same.
        if (loadFlags & PLF_MEDIA_ELSEWHERE) {
            // The video's audio read through its reader, beside the open wave project of the video.
            ProjektInfo* related =
                loaderseam::FindOpenWaveProjectForMedia(path, surround ? 3 : 1, false, parent);
            *out = loaderseam::LoadVideoAudioThroughReader(path, parent, related,
                                                           PackLoadFlags(loadFlags, options));
            return *out ? S_OK : PLR_NO_PROJECT;
        }
        return LoadVideoWithEachFilter(out, parent, streamSelector);
    case PLT_TITLE:
        *out = loaderseam::LoadTitleProjekt(path, parent);
        return *out ? S_OK : PLR_NO_PROJECT;
    case PLT_VIDEO_EFFECT:
        if (mode == PLM_OBJECT_SOURCE)
            return PLR_NO_PROJECT;
        // A project names effect modules by path: only registered plug-ins load, any other counts as
        // missing, so that a shared file cannot make the program load code from where it likes.
        if (!loaderseam::FindRegisteredPlugInEffect(path)) {
            TraceLog("%s(%d) CProjectLoader::LoadPhysicalFile WARNING '%s' is no registered plug-in\n",
                     __FILE__, __LINE__, path);
            return PLR_FILE_NOT_FOUND;
        }
        *out = loaderseam::LoadVideoEffectPlugInProjekt(path, parent);
        return *out ? S_OK : PLR_NO_PROJECT;
    case PLT_3D_EFFECT:
    case PLT_3D_TRANSITION: {
        char module[MAX_PATH] = {};
        // A registered path is its own module. For any other path the module comes from
        // GetTransitionModulePath, and an empty answer means there is none.
        if (loaderseam::FindRegisteredPlugInEffect(path))
            std::snprintf(module, sizeof module, "%s", path);
        else
            GetTransitionModulePath(module);
        if (!module[0] || mode == PLM_OBJECT_SOURCE)
            return PLR_NO_PROJECT;
        if (std::strcmp(module, path) != 0 && !loaderseam::FindRegisteredPlugInEffect(module)) {
            TraceLog("%s(%d) CProjectLoader::LoadPhysicalFile WARNING '%s' is no registered plug-in\n",
                     __FILE__, __LINE__, module);
            return PLR_FILE_NOT_FOUND;
        }
        *out = loaderseam::LoadVideoEffectPlugInProjekt(module, parent);
        if (!*out)
            return PLR_NO_PROJECT;
        // The builder was given the module's path. The project takes the name and folder of the
        // file that was asked for, so that effects run by one shared module can be told apart.
        std::snprintf((*out)->pi_FileName, sizeof((*out)->pi_FileName), "%s", m_FileName.GetFileName());
        std::snprintf((*out)->pi_DirName, sizeof((*out)->pi_DirName), "%s", m_FileName.GetFolder());
        return S_OK;
    }
    default:
        break;
    }
    TraceLog("Trying to load physical file of unsupported type: '%s'\n", path);
    // A success with *out null: LoadPhysicalFile reports nothing for it, so the trace above is the
    // only sign.
    return S_OK;
}

void CProjectLoader::FinishLoad(ProjektInfo* project, int mode, DWORD loadFlags) {
    const int32_t type = m_FileType.m_Type;
    // A source path set by the builder is kept as long as that file exists; otherwise the media's
    // path takes its place. With IFI_TYPE_HD_WAVE_PROJECT the loaded file is itself the wave
    // project, so its path is not entered as the media.
    if (type != IFI_TYPE_HD_WAVE_PROJECT && !CoreFileExists(project->pi_SourceFileName))
        std::snprintf(project->pi_SourceFileName, sizeof(project->pi_SourceFileName), "%s",
                      m_FileName.GetPath());
    const bool preview = mode == PLM_OBJECT_SOURCE || (loadFlags & PLF_WAVE_AS_HDP);
    // A wave project that reads the user's file in place is the file itself: under another name
    // it could never be found again.
    const bool inPlace = strcasecmp(project->pi_FileName, m_FileName.GetFileName()) == 0 &&
                         ComparePathsNoCase(project->pi_DirName, "", m_FileName.GetFolder(), "") == 0;
    // Types outside this list, IFI_TYPE_HD_WAVE_PROJECT among them, keep their names even for a
    // preview. A project in place fails the test before its type is looked at.
    if (preview && !inPlace &&
        IsOneOf(type, {IFI_TYPE_WAVE, PLT_OBSOLETE, PLT_MIDI_0, PLT_MIDI_1, PLT_MIDI_2, PLT_EXTRACTED_AUDIO,
                       PLT_CD_TRACK, PLT_OGG, 125})) {
        ReplaceExtension(project->pi_FileName, sizeof(project->pi_FileName), ".PRV");
        ReplaceExtension(project->pi_OriginalFileNameForHDP, sizeof(project->pi_OriginalFileNameForHDP),
                         ".PRV");
    }
}

// Relies on the m_FileType and m_FileName left by the load, so it has to run on the same loader
// object after it.
HRESULT CProjectLoader::PostProcessMedia(ProjektInfo** out, ProjektInfo* parent, float tempo) {
    if (!out || !*out)
        return E_POINTER;
    // IFI_TYPE_WAVE is missing here because ImportWaveFile does its own tempo fitting. A null
    // answer keeps the project as loaded.
    if (IsOneOf(m_FileType.m_Type, {PLT_CD_TRACK, PLT_EXTRACTED_AUDIO, PLT_OGG}))
        if (ProjektInfo* adapted = loaderseam::AdaptTempo(parent, *out, tempo))
            *out = adapted;
    // Fetched after the tempo step, which may have put another project into *out; range, tempo and
    // colour belong to that one.
    ProjektInfo* p = *out;
    p->RangeInfo.ri_Left = 0;
    p->RangeInfo.ri_Right = p->pi_Size;
    SetVIPHasDiscProject(p);
    g_NextObjectColour = ColorFromFileName(m_FileName.GetPath());
    p->pi_Ruvi.ruvi_FG = -1;
    // The scratch project of an earlier reader-backed import goes, unless it is this one.
    const char* scratch = loaderseam::TemporaryImportName();
    // The name is compared first and the pointer after the search, because closing p itself would
    // leave *out pointing at a closed project.
    if (scratch && *scratch && strcasecmp(p->pi_FileName, scratch) != 0)
        if (ProjektInfo* old = FindProjektByName(scratch, 1); old && old != p)
            CloseProjekt(old);
    const double initial = p->pi_BPMInitial;
    // The project keeps a tempo of its own only when it has one that differs from the parent's.
    // With pi_BPMInitial 120 in an arrangement at 100, pi_BPM becomes 120; with pi_BPMInitial 0 it
    // becomes 100. Without a parent pi_BPM is not touched.
    if (initial > 0.0 && parent && std::fabs(initial - parent->pi_BPM) >= 0.000001)
        p->pi_BPM = initial;
    else if (parent)
        p->pi_BPM = parent->pi_BPM;
    CountImport();
    return S_OK;
}

// Fills in an empty range only: 0 to 0 with a pi_Size of 5000 becomes 0 to 5000, while a range
// that already has a length is kept.
void CProjectLoader::PostProcessWaveProject(ProjektInfo* project) {
    if (project && project->RangeInfo.ri_Right == project->RangeInfo.ri_Left)
        project->RangeInfo.ri_Right = project->RangeInfo.ri_Left + project->pi_Size;
}

HRESULT CProjectLoader::LoadAudioWithReader(ProjektInfo** out, int mode, ProjektInfo* parent,
                                            const char* path, const char* previewPath) {
    (void)mode;
    (void)parent;
    (void)previewPath;
    // Cleared although the call fails, so that the caller cannot go on with an old pointer. A null
    // out is allowed.
    if (out)
        *out = nullptr;
    // No import-filter reader can be opened in this build.
    TraceLog("%s(%d) CProjectLoader::LoadAudioWithReader - ERROR no audio reader for %s\n", __FILE__,
             __LINE__, path ? path : "");
    return PLR_AUDIO_READER_FAILED;
}
