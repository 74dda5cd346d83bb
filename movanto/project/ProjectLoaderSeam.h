// What the project loader asks of the project finder, the wave-project loading, the Ogg import,
// the disc copy, the plug-in registry and the disc host. Each call goes through this one place,
// so that the loader keeps its steps while those parts grow; a part that is not there yet answers
// its documented failure (nothing found, no project, no copy made), never a made-up success.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

namespace loaderseam {

// ---- Project finder ----

// The media behind the hard-disk wave project hdpPath: 0 present; PLR_FOUND_ELSEWHERE with the new
// path in out; PLR_ONLY_SOURCE_EXISTS with the source file in out and the wave file to rebuild in
// waveOut; PLR_NO_PROJECT and others: not found. E_NOTIMPL while no finder checks the media (the
// loader then opens the project as it is and its reader reports the missing media).
HRESULT CheckWaveProjectMedia(const char* hdpPath, const char* folderHint, const char* replacementPath,
                              char* out, char* waveOut);
// A missing file in the likely folders: 0 with the path in out, else a failure code.
HRESULT FindMissingFile(const char* path, const char* const hints[4], ProjektInfo* arrangement, char* out);
// A hard-disk wave project built earlier from the media: 0 with its path in out, else PLR_NO_PROJECT.
HRESULT FindHdProjectOfMedia(const char* mediaPath, char* out);
// The open wave project of the media (the first of parts channel pairs), or null. diskStreamed:
// only projects whose first track streams from disk; parent (not null): only wave projects of a
// video at the parent's sample rate.
ProjektInfo* FindOpenWaveProjectForMedia(const char* mediaPath, int parts, bool diskStreamed,
                                         const ProjektInfo* parent);

// The folders remembered for arrangements (out MAX_PATH): 0 or E_FAIL.
HRESULT FirstFolderOfOtherArrangement(char* out, const ProjektInfo* arrangement);
HRESULT NextFolderOfArrangement(char* out, int32_t* index, const ProjektInfo* arrangement);
void RememberImportFolder(const char* folder, const ProjektInfo* arrangement);

// ---- Wave-project loading and media import ----

// A hard-disk or RAM wave project file read as a wave project (kind 2), or null.
ProjektInfo* LoadWaveProjectFile(const char* path, uint32_t readerFlags);
// A WAVE file as a wave project reading the file as it is (tempo read when asked), or null.
ProjektInfo* LoadWaveQuickWithTempo(const char* path, ProjektInfo* parent, bool readTempo);
// A WAVE file imported for the parent (importFlags: 0x80000 no tempo adaption), or null.
ProjektInfo* ImportWaveFile(const char* path, ProjektInfo* parent, DWORD importFlags);
// The channel pairs of a surround WAVE file as wave projects named after hdpName; the first made
// (null when none) and their count in *made.
ProjektInfo* ImportSurroundWaveFile(const char* path, ProjektInfo* parent, const char* hdpName,
                                    int32_t* made);
// An Ogg Vorbis file decoded into a wave project named hdpName, or null.
ProjektInfo* ImportOggFile(const char* path, ProjektInfo* parent, const char* hdpName, DWORD loadFlags,
                           DWORD options);
// An Ogg Vorbis file decoded into the wave file: 0, else E_FAIL.
HRESULT DecodeOggToWave(const char* wavePath, const char* oggPath);
// Any other source converted into the wave file: non-zero on success.
int ConvertSourceToWave(const char* wavePath, const char* sourcePath);
// The project fitted to the parent's tempo (the result may be a new project), or the project.
ProjektInfo* AdaptTempo(ProjektInfo* parent, ProjektInfo* project, float tempo);

// ---- Disc and removable drives ----

// The video file copied from a removable drive into a folder: 0 with the copy in out; E_ABORT
// cancelled; E_NOTIMPL while nothing copies (the file is then used where it is).
HRESULT CopyRemovableFile(const char* path, char* out);
// The DVD title of the file on a CD-ROM drive copied: as CopyRemovableFile.
HRESULT CopyDvdTitle(const char* path, char* out);
// The disc project or movie file through the disc host, or null.
ProjektInfo* LoadDiscProjectFile(const char* path, DWORD discFlags);
// The media explorer shows its view 5 (removable drives).
bool IsExplorerModeFive();

// ---- Plug-ins ----

// True when path is a registered video plug-in effect.
bool FindRegisteredPlugInEffect(const char* path);
// The video-effect or 3D module file as a project, or null.
ProjektInfo* LoadVideoEffectPlugInProjekt(const char* path, ProjektInfo* parent);

} // namespace loaderseam
