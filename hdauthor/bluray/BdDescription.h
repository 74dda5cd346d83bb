// Reading a Blu-ray, AVCHD or BDAV description file into a project, and the run of the export
// ParseBluRayDescW: parse everything, then hand the project to the writer of its disc type.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdProject.h"

#include <cstdint>

// Description errors (the tokenizer's 1000..1008 pass through as they are).
inline constexpr HdResult kBdErrVersionMissing = HdCode401(1009);
inline constexpr HdResult kBdErrVersion = HdCode401(1010);
inline constexpr HdResult kBdErrTypeOrMode = HdCode401(1011);
inline constexpr HdResult kBdErrButtonMenu = HdCode401(1018);
inline constexpr HdResult kBdErrResolution = HdCode401(1022);
inline constexpr HdResult kBdErrVideoCoding = HdCode401(1023);
inline constexpr HdResult kBdErrAudioCoding = HdCode401(1024);
inline constexpr HdResult kBdErrChannels = HdCode401(1025);
inline constexpr HdResult kBdErrLanguage = HdCode401(1030);
inline constexpr HdResult kBdErrButtonTitle = HdCode401(1028);
inline constexpr HdResult kBdErrNoSource = HdCode401(1033);
inline constexpr HdResult kBdErrTypeMissing = HdCode401(1035);
inline constexpr HdResult kBdErrAudioCount = HdCode403(5000);
inline constexpr HdResult kBdErrProgMode = HdCode403(5001);
inline constexpr HdResult kBdErrVideoMode = HdCode403(5013);
inline constexpr HdResult kBdErrNoBackground = HdCode403(5014);
inline constexpr HdResult kBdErrNoSubpicture = HdCode403(5015);
inline constexpr HdResult kBdErrColour = HdCode403(5017);
inline constexpr HdResult kBdErrButtonCount = HdCode403(5019);
inline constexpr HdResult kBdErrMenuType = HdCode403(5020);
inline constexpr HdResult kBdErrFirstPlay = HdCode403(5028);
inline constexpr HdResult kBdErrPostCommand = HdCode403(5029);
inline constexpr HdResult kBdErrLayer2 = HdCode403(5038);
inline constexpr HdResult kBdErrPostParameter = HdCode403(5039);
inline constexpr HdResult kBdErrSampleRate = HdCode403(5040);
inline constexpr HdResult kBdErrSampleRateBdmv = HdCode403(5041);
inline constexpr HdResult kBdErrSampleSize = HdCode403(5042);
inline constexpr HdResult kBdErrFrameRate = HdCode403(5043);
inline constexpr HdResult kBdErrChapterCount = HD_ERR_CHAPTER_COUNT;
inline constexpr HdResult kBdErrChapterOrder = HD_ERR_CHAPTER_ORDER;
inline constexpr HdResult kBdErrNoTitle = HD_ERR_NO_TITLE;

// Sections "COMMON" and "root".
HdResult ParseBluRayCommon(BdProjectContext* project, const wchar_t* descFile, uint32_t* menuCount,
                           uint32_t* clipCount);
// One "MENU_%d" section into record (which should be fresh).
HdResult ParseBluRayMenuSection(BdProjectContext* project, const wchar_t* descFile, const char* section,
                                BdRecord* record);
// Section "clip_%d" (clipNumber); menuCount bounds postprm.
HdResult ParseBluRayClipSection(BdProjectContext* project, BdRecord* record, uint32_t clipNumber,
                                uint32_t menuCount, const wchar_t* descFile);
HdResult ParseBluRayVideoKeys(BdProjectContext* project, BdRecord* record, const wchar_t* descFile,
                              const char* section);
// One stream: keys "acoding", "channel", "samplerate", "samplesize" + suffix. A stream without
// coding is skipped; a read stream takes the next free entry of the table.
HdResult ParseBluRayAudioStream(BdProjectContext* project, BdRecord* record, const wchar_t* descFile,
                                const char* section, const char* suffix);
// Button targets: menus 1..M, titles 1..C, chapters within the title's marks.
HdResult CheckBluRayButtons(const BdProjectContext* project);

// Steps 2..5 of the export: the whole description into the project.
HdResult ReadBluRayDescription(BdProjectContext* project, const wchar_t* descFile);
// The writer of the project's disc type.
HdResult WriteBluRayDisc(BdProjectContext* project);
