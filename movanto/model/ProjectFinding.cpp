/*
 * Finds the project that belongs to a file: first among the open projects in SampleBase's two
 * lists, and for some callers by loading it from disk. The small lookups by path, by original file
 * and by preview name are chained in FindProjektForFile, and FindProjektForPath is its short form.
 * FindAudioProjektOfVideo and FindOrLoadWaveProjekt build candidate names, try the open projects
 * first and load only afterwards; a project they loaded and then rejected is closed again. The
 * lookups need SampleBase and find nothing without it. The functions at the end answer questions
 * about one project from its type, file extension and sample flags.
 */
#include "model/ProjectFinding.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Without a test every project passes.
bool Passes(const ProjektInfo* p, ProjektTest test) {
    return !test || test(p);
}

// Only a regular file counts; a folder of that name does not.
bool FileExists(const char* path) {
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Drops the folder and the last extension: "Clip.01.avi" becomes "Clip.01". Null gives an empty
// string.
std::string BaseName(const char* path) {
    char name[MAX_PATH] = {};
    SplitPathFolderFile(path ? path : "", nullptr, name);
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    return name;
}

// Returns an empty string when the extension cannot be set; callers take that as "no candidate".
std::string WithExtension(const char* path, const char* extension) {
    char copy[MAX_PATH];
    SafeStrCopy(copy, path, MAX_PATH);
    if (!SetFileExtension(copy, extension, true))
        return {};
    return copy;
}

// Asked anew on each call, because the answer may depend on the current arrangement.
std::string HdFolder() {
    char folder[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_HD, GetCurrentArrangement(), folder, MAX_PATH, 0);
    return folder;
}

// Empty file names on both sides leave just the folders to compare.
bool SameFolder(const char* a, const char* b) {
    return ComparePathsNoCase(a, "", b, "") == 0;
}

// Only projects of the arrangement type qualify; a wave project with the same extension gives
// false.
bool HasFileExtension(const ProjektInfo* p, const char* extension) {
    return p && p->pi_Type == PI_TYPE_ARRANGEMENT && HasExtension(p->pi_FileName, extension);
}

const SampleInfo* FirstSample(const ProjektInfo* p) {
    return modelwalk::FirstTrack(p);
}

// An open or loaded project whose file is the path (".WAV" or ".HDP" form of the candidate).
ProjektInfo* OpenOrLoadCandidate(const std::string& candidate, bool* loaded) {
    *loaded = false;
    const std::string wav = WithExtension(candidate.c_str(), ".WAV");
    const std::string hdp = WithExtension(candidate.c_str(), EXT_HDP);
    // Open projects come before the disk, so a project that is already open is not loaded a second
    // time.
    if (ProjektInfo* p = FindProjektForPath(wav.c_str()))
        return p;
    if (ProjektInfo* p = FindProjektForPath(hdp.c_str()))
        return p;
    // An HDP on a CD-ROM is used only if its project is already open; it is never loaded from
    // there.
    if (IsCdRomPath(hdp.c_str()) || !FileExists(hdp.c_str()))
        return nullptr;
    ProjektInfo* p = ImportLoadProjektByType(hdp.c_str(), 0, 0x20, 0);
    if (p) {
        // The loaded flag tells the caller that this project was opened for the search and has to
        // be closed again if it is rejected.
        p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        *loaded = true;
    }
    return p;
}

// The project's source must not be the video's name with another extension.
bool FitsVideo(const ProjektInfo* p, const char* videoPath) {
    // A recorded parent video decides alone; the names are compared only when there is none.
    if (p->pi_ParentVideoFilePath[0])
        return strcasecmp(p->pi_ParentVideoFilePath, videoPath) == 0;
    if (!p->pi_SourceFileName[0])
        return true;
    char sourceName[MAX_PATH] = {}, videoName[MAX_PATH] = {};
    SplitPathFolderFile(p->pi_SourceFileName, nullptr, sourceName);
    SplitPathFolderFile(videoPath, nullptr, videoName);
    const char* sourceDot = std::strrchr(sourceName, '.');
    const char* videoDot = std::strrchr(videoName, '.');
    const std::string sourceBase(sourceName, sourceDot ? static_cast<size_t>(sourceDot - sourceName)
                                                       : std::strlen(sourceName));
    const std::string videoBase(videoName, videoDot ? static_cast<size_t>(videoDot - videoName)
                                                    : std::strlen(videoName));
    const bool sameBase = strcasecmp(sourceBase.c_str(), videoBase.c_str()) == 0;
    const bool sameExtension = strcasecmp(sourceDot ? sourceDot : "", videoDot ? videoDot : "") == 0;
    // For the video "Clip.avi" a source "Clip.mpg" is refused, since its sound belongs to another
    // file of the same name. "Clip.avi" and "Other.mpg" both fit.
    return !(sameBase && !sameExtension);
}

bool ParentVideoInSameFolder(const ProjektInfo* p, const char* videoPath) {
    if (!p->pi_ParentVideoFilePath[0])
        return false;
    char a[MAX_PATH] = {}, b[MAX_PATH] = {};
    SplitPathFolderFile(p->pi_ParentVideoFilePath, a, nullptr);
    SplitPathFolderFile(videoPath, b, nullptr);
    return SameFolder(a, b);
}

// A length of -1 accepts any size; otherwise it must equal pi_Size exactly.
bool MatchesMedia(const ProjektInfo* p, const char* media, int32_t length) {
    return MediaMatchesSource(media, p->pi_SourceFileName) && (length == -1 || length == p->pi_Size);
}

} // namespace

ProjektInfo* FindProjektByPath(const char* name, const char* folder, DWORD lists, ProjektTest test) {
    if (!name || !*name || !SampleBase)
        return nullptr;
    // Wave projects are searched before arrangements, so with both flags set a wave project wins
    // over an arrangement of the same path.
    const TCountedList* order[2] = {(lists & FIND_WAVE_PROJECTS) ? &SampleBase->sb_ProjektList : nullptr,
                                    (lists & FIND_ARRANGEMENTS) ? &SampleBase->sb_PLProjektList : nullptr};
    for (const TCountedList* list : order) {
        if (!list)
            continue;
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(*list); p; p = modelwalk::NextProjekt(p))
            if (ComparePathsNoCase(p->pi_DirName, p->pi_FileName, folder ? folder : "", name) == 0 &&
                Passes(p, test))
                return p;
    }
    return nullptr;
}

// Compares the whole path, ignoring case, with the original file name kept in each open wave
// project; arrangements are not searched.
ProjektInfo* FindProjektBySourceFile(const char* mediaPath, ProjektTest test) {
    if (!mediaPath || !*mediaPath || !SampleBase)
        return nullptr;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = modelwalk::NextProjekt(p))
        if (strcasecmp(p->pi_OriginalFileNameForHDP, mediaPath) == 0 && Passes(p, test))
            return p;
    return nullptr;
}

// Looks for the open preview projects of a media file in the configured media folder. A count
// above 1 means a numbered set that must be complete: for "Clip.avi" and 3 the names are
// "Clip_03", "Clip_02" and "Clip_01". The loop counts down, so the project returned is the one
// numbered 01.
ProjektInfo* FindPreviewProjekt(const char* mediaPath, ProjektTest test, int32_t count, int32_t kind) {
    if (!mediaPath || !*mediaPath || !SampleBase || count < 1)
        return nullptr;
    const std::string base = BaseName(mediaPath);
    char derived[MAX_PATH] = {};
    // A second accepted base name, taken from the derived HDP name; it stays empty, and matches
    // nothing, when none can be derived.
    const std::string base2 = ImportDeriveHdpName(derived, mediaPath, 0) ? BaseName(derived) : std::string();
    const std::string folder = HdFolder();
    ProjektInfo* result = nullptr;
    for (int32_t n = count; n >= 1; --n) {
        std::string wanted[2] = {base, base2};
        // A single preview carries the plain name without a number.
        if (count != 1)
            for (std::string& w : wanted)
                if (!w.empty()) {
                    char numbered[MAX_PATH];
                    std::snprintf(numbered, sizeof numbered, "%s_%02ld", w.c_str(), static_cast<long>(n));
                    w = numbered;
                }
        ProjektInfo* found = nullptr;
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = modelwalk::NextProjekt(p)) {
            if (HasExtension(p->pi_FileName, ".PRV") && kind != 3)
                continue;
            if (!SameFolder(p->pi_DirName, folder.c_str()))
                continue;
            const std::string own = BaseName(p->pi_FileName);
            const bool named = (!wanted[0].empty() && strcasecmp(own.c_str(), wanted[0].c_str()) == 0) ||
                               (!wanted[1].empty() && strcasecmp(own.c_str(), wanted[1].c_str()) == 0);
            // The name alone is not enough: the project must also have been made from this very
            // media path. The walk goes on after a hit, so the last match in the list counts.
            if (named && strcasecmp(p->pi_SourceFileName, mediaPath) == 0 && Passes(p, test))
                found = p;
        }
        // One missing part makes the whole set unusable.
        if (!found)
            return nullptr;
        result = found;
    }
    return result;
}

// Goes from the most exact match to the loosest: the project's own path, its original file, then a
// preview by name. The first hit ends the search, and the test applies to every step.
ProjektInfo* FindProjektForFile(const char* mediaPath, const char* name, const char* folder,
                                int32_t searchDisk, ProjektTest test, int32_t count, int32_t kind) {
    if (ProjektInfo* p = FindProjektByPath(name, folder, FIND_WAVE_PROJECTS | FIND_ARRANGEMENTS, test))
        return p;
    if (ProjektInfo* p = FindProjektBySourceFile(mediaPath, test))
        return p;
    if (ProjektInfo* p = FindPreviewProjekt(mediaPath, test, count, kind))
        return p;
    // Turns the "when CD-ROM" choice into a plain yes or no, depending on where the media file
    // lies.
    if (searchDisk == FIND_DISK_WHEN_CDROM)
        searchDisk = IsCdRomPath(mediaPath) ? 1 : 0;
    if (!searchDisk)
        return nullptr;
    // This step loads nothing: it searches the open wave projects once more, now for one whose
    // original file has this name in the configured media folder.
    const CString onDisk = CombinePathString(HdFolder().c_str(), name ? name : "");
    return FindProjektBySourceFile(onDisk.GetString(), test);
}

ProjektInfo* FindProjektForPath(const char* path) {
    if (!path || !*path)
        return nullptr;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    // Count 1 asks for an unnumbered preview, and kind 5 leaves ".PRV" projects out, which only
    // kind 3 admits.
    return FindProjektForFile(path, name, folder, FIND_DISK_WHEN_CDROM, nullptr, 1, 5);
}

// Tries seven candidates in a fixed order and returns the first project marked as the audio of a
// video whose parent video lies in this video's folder. Candidates 0 to 4 are names worked out
// beforehand, 5 is a WAVE on the CD-ROM and 6 the recorded sound of a VOB. nameOut can be filled
// even when null is returned, so a caller can learn the name that was meant.
ProjektInfo* FindAudioProjektOfVideo(const char* videoPath, const char* text, char* nameOut, bool allowVob) {
    if (nameOut)
        nameOut[0] = '\0';
    if (!videoPath || !*videoPath)
        return nullptr;
    char ruled[MAX_PATH] = {};
    AudioProjectNameForMedia(ruled, videoPath);
    std::string candidates[7];
    candidates[0] = WithExtension(videoPath, EXT_HDP);
    candidates[1] =
        CombinePathString(HdFolder().c_str(), (BaseName(videoPath) + EXT_HDP).c_str()).GetString();
    if (ruled[0])
        candidates[2] = WithExtension(ruled, EXT_HDP);
    const size_t length = std::strlen(videoPath);
    // Drops the extension and the character before it, so "VTS_01_1.VOB" leads to "VTS_01_" with
    // the HDP extension. The length test keeps at least one character.
    if (length > 5)
        candidates[3] = std::string(videoPath, length - 5) + EXT_HDP;
    char derived[MAX_PATH] = {};
    if (ImportDeriveHdpName(derived, videoPath, 0))
        candidates[4] = derived;
    for (int i = 0; i < 7; ++i) {
        if (i == 5) {
            // A CD's own WAVE beside the video is the sound as it is.
            const std::string wav = WithExtension(videoPath, ".WAV");
            // Returned without the checks below, which the other candidates have to pass. Slot 5
            // of the candidates stays empty.
            if (IsCdRomPath(videoPath) && FileExists(wav.c_str()))
                if (ProjektInfo* p = ImportLoadProjektFile(wav.c_str(), LOAD_MODE_ALONE,
                                                           GetCurrentArrangement(), 0, 0, -1, 120.0f))
                    return p;
            continue;
        }
        if (i == 6) {
            if (!allowVob || !HasExtension(videoPath, ".VOB") || !ruled[0])
                continue;
            std::string vob = ruled;
            // A given text replaces the file name but keeps the folder of the ruled name.
            if (text && *text) {
                char folder[MAX_PATH] = {};
                SplitPathFolderFile(ruled, folder, nullptr);
                vob = CombinePathString(folder, text).GetString();
            }
            candidates[6] = vob;
            if (nameOut)
                std::snprintf(nameOut, MAX_PATH, "%s", vob.c_str());
        }
        // Names that could not be built are empty here, and ones too long for a MAX_PATH buffer
        // are skipped rather than cut.
        const std::string& c = candidates[i];
        if (c.empty() || c.size() >= MAX_PATH)
            continue;
        bool loaded = false;
        ProjektInfo* p = OpenOrLoadCandidate(c, &loaded);
        if (!p)
            continue;
        if (!FitsVideo(p, videoPath)) {
            // A misfit is turned down here only if a ruled name exists and this candidate is not
            // it. A project under the ruled name goes on to the final check even when its source
            // does not fit.
            if (ruled[0] && strcasecmp(WithExtension(ruled, EXT_HDP).c_str(), c.c_str()) != 0) {
                // A project that was open before the call stays open.
                if (loaded)
                    CloseProjekt(p);
                if (nameOut)
                    std::snprintf(nameOut, MAX_PATH, "%s", ruled);
                continue;
            }
        }
        if (i == 6 && SampleBase) {
            p->pi_Flags |= PI_FLAG_RECORDED_AUDIO;
            std::snprintf(p->pi_RecordedAudioFilePath, sizeof p->pi_RecordedAudioFilePath, "%s", c.c_str());
            SampleBase->sb_AudioRecordProjekt = p;
            ImportSaveVideoDescriptionFile(p, videoPath);
        }
        // Fitting by name is not enough: both the flag and the parent video's folder must agree,
        // else the search goes on.
        if ((p->pi_Flags & PI_FLAG_AUDIO_OF_VIDEO) && ParentVideoInSameFolder(p, videoPath))
            return p;
        if (loaded)
            CloseProjekt(p);
    }
    return nullptr;
}

ProjektInfo* FindAudioProjektOfProjekt(ProjektInfo* project) {
    if (!project)
        return nullptr;
    const CString path = CombinePathString(project->pi_DirName, project->pi_FileName);
    // Without the VOB step the search never marks a project as recorded audio.
    return FindAudioProjektOfVideo(path.GetString(), nullptr, nullptr, false);
}

// Finds the wave project for a media file, or a free name for a new one. A returned project
// matches the media and, unless length is -1, the size. Null with a filled path means the caller
// can create the file there, under a free name or the one chosen in the dialog. Null with an empty
// path means that there was no media name, the path was too long or the dialog was cancelled.
ProjektInfo* FindOrLoadWaveProjekt(const char* media, int32_t length, char* path) {
    if (!path)
        return nullptr;
    if (!media || !*media) {
        path[0] = '\0';
        return nullptr;
    }
    const CString first = CombinePathString(HdFolder().c_str(), (BaseName(media) + ".WAV").c_str());
    if (first.GetLength() >= MAX_PATH) {
        path[0] = '\0'; // refused, never cut
        return nullptr;
    }
    std::snprintf(path, MAX_PATH, "%s", first.GetString());
    // Each pass checks one name. The first is the plain one, "Clip.WAV" for "Clip.avi"; later ones
    // carry a letter suffix.
    for (int n = 0;; ++n) {
        const std::string hdp = WithExtension(path, EXT_HDP);
        char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
        SplitPathFolderFile(hdp.c_str(), folder, name);
        bool taken = false;
        if (ProjektInfo* open = FindProjektByPath(name, folder, FIND_WAVE_PROJECTS, nullptr)) {
            // An open project of the same name but other media blocks the name; it is neither
            // closed nor replaced.
            if (MatchesMedia(open, media, length))
                return open;
            taken = true;
        } else if (FileExists(path)) {
            ProjektInfo* p = nullptr;
            if (FileExists(hdp.c_str())) {
                p = ImportLoadProjektByType(hdp.c_str(), 0, 0x20, 0);
                if (!p)
                    TraceLog("FindOrLoadWaveProjekt - WARNING %s does not load; kept, next name\n",
                             hdp.c_str());
            }
            // An HDP that is there but does not load makes the name taken, and the WAV beside it
            // is not tried.
            if (!p && FileExists(hdp.c_str())) {
                taken = true;
            } else {
                if (!p) {
                    p = ImportLoadProjektByType(path, 0, 0x20, 0);
                    if (!p)
                        TraceLog("FindOrLoadWaveProjekt - WARNING %s does not load; kept, next name\n", path);
                }
                if (p) {
                    p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
                    if (MatchesMedia(p, media, length))
                        return p;
                    // It was loaded just to be compared; its files stay, so the name counts as
                    // taken.
                    CloseProjekt(p);
                }
                taken = true;
            }
        }
        if (!taken)
            return nullptr; // the name is free
        char next[MAX_PATH];
        // Starts from the first name each time, so the suffixes replace one another instead of
        // piling up.
        std::snprintf(next, sizeof next, "%s", first.GetString());
        // When no further suffix can be made, the user picks the name. Null is returned even then,
        // as no project exists for it yet.
        if (!AppendLetterSuffix(next, MAX_PATH, n)) {
            char chosenFolder[MAX_PATH] = {}, chosenName[MAX_PATH] = {};
            SplitPathFolderFile(first.GetString(), chosenFolder, chosenName);
            if (!RunFileDialogID(path, IDS_WAVE_FILE_NAME_TITLE, chosenFolder, chosenName,
                                 IDS_WAVE_FILE_FILTER, 0))
                path[0] = '\0';
            return nullptr;
        }
        std::snprintf(path, MAX_PATH, "%s", next);
    }
}

int GetProjektFilePath(const ProjektInfo* p, char* buffer, int size) {
    if (!buffer || size < 1)
        return 0;
    // Emptied first, so a null project leaves an empty string and not old text.
    buffer[0] = '\0';
    if (!p)
        return 0;
    const SampleInfo* s = FirstSample(p);
    // A wave project's file is the one named by its first sample, if that has a name; otherwise
    // folder and file name of the project are joined.
    if (p->pi_Type == PI_TYPE_WAVE && s && s->si_Extension && s->si_Extension->fsi_Name[0])
        SafeStrCopy(buffer, s->si_Extension->fsi_Name, size);
    else
        SafeStrCopy(buffer, CombinePathString(p->pi_DirName, p->pi_FileName).GetString(), size);
    return buffer[0] ? 1 : 0;
}

int IsPreviewProjekt(const ProjektInfo* p) {
    return HasFileExtension(p, ".PRV") ? 1 : 0;
}

int IsTakeProjekt(const ProjektInfo* p) {
    return HasFileExtension(p, ".TAK") ? 1 : 0;
}

int IsEffectProjekt(const ProjektInfo* p) {
    return HasFileExtension(p, ".AFX") ? 1 : 0;
}

// The first sample's flags take precedence; those kept in the project serve while it has no
// sample. Other project types give 0, so the three questions below answer no for them.
uint32_t GetWaveProjektFlags(const ProjektInfo* p) {
    if (!p || p->pi_Type != PI_TYPE_WAVE)
        return 0;
    const SampleInfo* s = FirstSample(p);
    return s ? s->si_Flags : p->pi_SampleFlags;
}

int IsVideoWaveProjekt(const ProjektInfo* p) {
    return (GetWaveProjektFlags(p) & SI_VIDEO) ? 1 : 0;
}

int IsWaveFileProjekt(const ProjektInfo* p) {
    return (GetWaveProjektFlags(p) & SI_WAVE) ? 1 : 0;
}

int IsNoFileWaveProjekt(const ProjektInfo* p) {
    // All three bits must be set together; SI_NOFILE alone is not enough. As SI_WAVE is one of
    // them, IsWaveFileProjekt says yes to such a project too.
    const uint32_t all = SI_NOFILE | SI_WAVE | SI_HARDDISK;
    return (GetWaveProjektFlags(p) & all) == all ? 1 : 0;
}
