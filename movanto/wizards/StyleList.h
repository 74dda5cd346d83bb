// The program's style list (SampleBase->sb_VideoStyleList) and the lookups on it: the style
// folder scan, the display order, the style effect files, the length limits an effect file puts
// on an object, two object and marker counters and the desktop shortcut to the style music folder.
#pragma once

#include "wizards/StyleFiles.h"

#include "model/Forward.h"

#include <cstdint>
#include <string>
#include <vector>

// The folders, each with a trailing "/": "Paths" "StyleDirectory" (content "VideoEffects/Styles/"),
// "IFXDirectory" (content "VideoEffects/"), "AudioDirectoryForStyles" (content "Reelvana Musique").
std::string StyleFolder();
std::string VideoEffectsFolder();
std::string StyleMusicFolder();
// Tests and tools put the three folders elsewhere; empty texts return to the settings.
void OverrideStyleFolders(const std::string& styles, const std::string& effects, const std::string& music);

// Registers the style folders at or directly below the folder (deeper only through folders whose
// names end in ".ini"). 1 when the folder itself held "style.ini", else the last sub-folder's
// answer; 0 for a null folder.
int ScanVideoStyleFolder(ProjektInfo* arrangement, const char* folder, int level);
// 1 when the folder lies in the style folder, holds "style.ini" and is in the list now.
int RegisterVideoStyleFolder(ProjektInfo* arrangement, const char* folder);
// The styles in display order: those with a sort value by it (equal values in list order), then
// the others by name ignoring case. currentName receives the name of the flagged style.
void ListVideoStyles(std::vector<std::string>* names, std::string* currentName,
                     std::vector<VideoStyleListEntry*>* records);
int VideoStyleExists(const char* name);
// The style by name (ignoring case), the first of that name; null when none.
VideoStyleListEntry* FindVideoStyle(const char* name);
// The style loaded from the folder (its path compared whole, ignoring case and the final "/").
VideoStyleListEntry* FindVideoStyleOfFolder(const char* folder);
int IsInVideoStyleFolder(const char* path);
// kinds: bit 0 ".cfx", bit 1 ".tfx".
int IsVideoStyleEffectFile(const char* path, int kinds);
void ApplyEffectFileLengthLimits(ProjektInfo* arrangement, PlayListEntry* object, const char* path);
int32_t CountTrackObjectsInRange(SampleInfo* track, int32_t start, int32_t end, int32_t kindMask);
int32_t CountMarkersOfType(ProjektInfo* project, int32_t type);
void UpdateStyleMusicShortcut();
