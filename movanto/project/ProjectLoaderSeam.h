// What the project loader asks of the project finder, the wave-project loading, the Ogg import,
// the disc copy, the plug-in registry and the disc host. Each call goes through this one place,
// so that the loader keeps its steps while those parts grow; a part that is not there yet answers
// its documented failure (nothing found, no project, no copy made), never a made-up success.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The builders of picture and video projects belong to the video layer above the loader, which
// registers them here at start-up. Unset builders make no project.
struct MediaBuilderServices {
    // A picture project of the file (picture flags 0x1 never cache, 0x2 header only, 0x4 an
    // embedded thumbnail will do), or null.
    ProjektInfo* (*loadPicture)(const char* path, ProjektInfo* parent, DWORD pictureFlags) = nullptr;
    // A video project of the file read through the import module the filter's information record
    // names, or null; a reason may be left in scratch.
    ProjektInfo* (*loadVideo)(const char* path, ProjektInfo* parent, const DWORD info[4], int32_t streamSelector,
                              std::string* scratch) = nullptr;
};
void SetMediaBuilderServices(const MediaBuilderServices* services); // null: none

// The builder of title projects (title files ".tfx" and title templates) belongs to the title
// code, which registers it at start-up. Unset, a title file makes no project.
using TitleProjectBuilder = ProjektInfo* (*)(const char* path, ProjektInfo* parent);
void SetTitleProjectServices(TitleProjectBuilder builder); // null: none

// The video-effect plug-in host belongs to a layer above the loader and registers here at start-up
// which files are registered plug-ins (a module in one of the program's plug-in folders that has a
// plug-in's entry points) and the effect project made of one. Unset, no file is a registered
// plug-in and none makes a project.
struct VideoEffectPlugInServices {
    bool (*isRegistered)(const char* path) = nullptr;
    ProjektInfo* (*load)(const char* path, ProjektInfo* parent) = nullptr;
};
void SetVideoEffectPlugInServices(const VideoEffectPlugInServices* services); // null: none

namespace loaderseam {

// ---- Project finder ----

// The media behind the hard-disk wave project hdpPath: 0 present; PLR_FOUND_ELSEWHERE with the new
// path in out; PLR_SOURCE_NAMED with the source file in out and the wave file it was made into
// in waveOut; PLR_NO_PROJECT and others: not found.
HRESULT CheckWaveProjectMedia(const char* hdpPath, const char* folderHint, const char* replacementPath,
                              char* out, char* waveOut);
// A missing file in the likely folders, with the loader's four hints (source, beside the
// arrangement, parent video, disc project); options 0x80 allows extracting a video's audio again.
// 0 with the path in out, else a failure code.
HRESULT FindMissingFile(const char* path, const char* const hints[4], ProjektInfo* arrangement, DWORD options,
                        char* out);
// A hard-disk wave project built earlier from the media: 0 with its path in out, else PLR_NO_PROJECT.
HRESULT FindHdProjectOfMedia(const char* mediaPath, char* out);
// The open wave project of the media (the first of parts channel pairs), or null. diskStreamed:
// only projects whose first track streams from disk; parent (not null): only wave projects of a
// video at the parent's sample rate.
ProjektInfo* FindOpenWaveProjectForMedia(const char* mediaPath, int parts, bool diskStreamed,
                                         const ProjektInfo* parent);

// An open wave project of a sound file fit for the arrangement: found is one the search for the
// media gave (or null); at another rate than the arrangement's it gives way to the one made of
// the same file at the arrangement's rate, or to none. Without an arrangement found is the answer.
ProjektInfo* SoundProjectForArrangement(ProjektInfo* found, const char* soundPath, const ProjektInfo* parent);

// The folders remembered for arrangements (out MAX_PATH): 0 or E_FAIL.
HRESULT FirstFolderOfOtherArrangement(char* out, const ProjektInfo* arrangement);
HRESULT NextFolderOfArrangement(char* out, int32_t* index, const ProjektInfo* arrangement);
void RememberImportFolder(const char* folder, const ProjektInfo* arrangement);

// ---- Wave-project loading and media import ----

// A hard-disk (kinds 2) or RAM (kinds 1) wave project file read as a wave project, or null.
ProjektInfo* LoadWaveProjectFile(const char* path, DWORD kinds, DWORD loadFlags);
// A WAVE file as a wave project reading the file as it is (tempo read when asked), or null.
ProjektInfo* LoadWaveQuickWithTempo(const char* path, ProjektInfo* parent, bool readTempo);
// A WAVE file imported for the parent (importFlags: 0x80000 no tempo adaption), or null.
ProjektInfo* ImportWaveFile(const char* path, ProjektInfo* parent, DWORD importFlags, float tempo);
// The channel pairs of a surround WAVE file as wave projects named after hdpName; the first made
// (null when none) and their count in *made.
ProjektInfo* ImportSurroundWaveFile(const char* path, ProjektInfo* parent, const char* hdpName,
                                    int32_t* made);
// An audio-CD track file ("TrackNN.cda") copied from its disc into a wave project, or null; the
// capture code registers the copy at start-up (unset: no project).
using CdTrackImportHook = ProjektInfo* (*)(const char* path, ProjektInfo* parent);
void SetCdTrackImportHook(CdTrackImportHook hook);
ProjektInfo* ImportCdTrackFile(const char* path, ProjektInfo* parent);
// An Ogg Vorbis file decoded into a wave project, or null.
ProjektInfo* ImportOggFile(const char* path, ProjektInfo* parent, DWORD loadFlags);
// An Ogg Vorbis file decoded into the wave file, which must not exist and must be the HD folder's
// wave name of the Ogg file: 0, else E_FAIL.
HRESULT DecodeOggToWave(const char* wavePath, const char* oggPath);
// Any other source converted into the wave file: non-zero on success (no converter yet).
int ConvertSourceToWave(const char* wavePath, const char* sourcePath);
// The project fitted to the parent's tempo (the result may be a new project), or the project.
ProjektInfo* AdaptTempo(ProjektInfo* parent, ProjektInfo* project, float tempo);
// The name of the last reader-backed wave project the wave-project loading made ("" before).
const char* TemporaryImportName();
// A reader-backed, read-only wave project on a video file, beside the related one, or null.
ProjektInfo* LoadVideoAudioThroughReader(const char* path, ProjektInfo* parent, ProjektInfo* related,
                                         DWORD loadFlags);

// ---- Pictures and video ----

// The picture or video project through the registered builders; null without one.
ProjektInfo* LoadPictureProjekt(const char* path, ProjektInfo* parent, DWORD pictureFlags);
ProjektInfo* LoadVideoProjekt(const char* path, ProjektInfo* parent, const DWORD info[4], int32_t streamSelector,
                              std::string* scratch);
// The title project of a title file or title template through the registered builder; null
// without one.
ProjektInfo* LoadTitleProjekt(const char* path, ProjektInfo* parent);

// ---- Disc and removable drives ----

// The video file copied from a removable drive into a folder (options 0x100000: no folder
// question): 0 with the copy in out; E_ABORT cancelled; E_FAIL.
HRESULT CopyRemovableFile(const char* path, char* out, DWORD options);
// The DVD title of the file on a CD-ROM drive copied: as CopyRemovableFile.
HRESULT CopyDvdTitle(const char* path, char* out);
// The disc project or movie file through the disc host, or null.
ProjektInfo* LoadDiscProjectFile(const char* path, DWORD discFlags);
// The media explorer shows its view 5 (removable drives); false until the explorer answers it.
bool IsExplorerModeFive();
void SetExplorerLoaderQueries(bool (*modeFive)());

// ---- Plug-ins ----

// True when path is a registered video plug-in effect.
bool FindRegisteredPlugInEffect(const char* path);
// The video-effect or 3D module file as a project, or null.
ProjektInfo* LoadVideoEffectPlugInProjekt(const char* path, ProjektInfo* parent);

} // namespace loaderseam
