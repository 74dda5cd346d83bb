// The free functions around the one smart preview of the process: the preview arrangement
// "smart.prv", the arrangement-preview switch, keys, stopping a preview and removing its temporary
// objects, and the tests of paths and import types for previewing.
#pragma once

#include <windows.h>

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
class CSmartPreviewObject;

// The program's option words the wizards read and switch (the start-up hands them over; until then
// words of their own, all bits clear).
void SetWizardOptionWords(uint32_t* programOptions, uint32_t* programOptions2);
uint32_t WizardProgramOptions2();

// The switch of the arrangement preview in the program option word.
bool IsArrangementPreviewSwitchOn();
void SetArrangementPreviewSwitch(bool on);

CSmartPreviewObject* GetSmartPreview(); // null while none exists
CSmartPreviewObject* CreateSmartPreview();
void DeleteSmartPreview();

bool IsSmartPreviewProject(const ProjektInfo* project);
ProjektInfo* FindSmartPreviewProject();
ProjektInfo* GetSmartPreviewProject();
ProjektInfo* SyncSmartPreviewMaster(ProjektInfo* arrangement);
bool IsArrangementPreviewMode();
ProjektInfo* GetPreviewTarget();
bool HandlePreviewKey(UINT key, WPARAM a, LPARAM b);
bool StopSmartPreview();
bool RemovePreviewObjects(ProjektInfo* arrangement, SampleInfo* track);
void SetPreviewInPlaceMode(bool on);
// Any letters followed by "://" begin a stream.
bool IsStreamUrl(const char* path);
bool IsPreviewableType(const char* path, int32_t type);
bool IsArrangementPreviewType(const char* path, int32_t type);

// The file lists' and the explorer's entries: a preview is in place, and taking a file over.
bool SmartPreviewTakesFiles();
PlayListEntry* SmartPreviewTakeOver(ProjektInfo* arrangement, const char* path, int32_t track);

// Tests: whether the arrangement counts as playing, in place of the engine (null: the engine).
void SetSmartPreviewPlayingProbeForTesting(bool (*playing)(ProjektInfo*), int32_t (*position)(ProjektInfo*));
bool SmartPreviewTargetPlaying(ProjektInfo* arrangement);
int32_t SmartPreviewPlayPosition(ProjektInfo* arrangement);
