// Small arrangement-level services: kind tests for pictures, titles and video-effect objects,
// object colours from file names and from the skin, copying an object onto another track, the
// arrangement of a window, the visible arrangements, layout tests, and clean-ups of the page
// list and of the second arranger view.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// Sample kinds without a media length of their own: picture, video-effect library, title.
#define KIND_PICTURE_TITLE_FX 0x16000u

int IsPictureTitleOrFxProject(const ProjektInfo* project);
int IsPictureTitleOrFxObject(const PlayListEntry* object);
// 24-bit colour (red in the low byte) from the base name of the path.
uint32_t ColorFromFileName(const char* path);
void ReadObjectColoursFromSkin();
// The new object on the track, or null. Position 2147483647: behind the track's last object.
PlayListEntry* DuplicateObjectToTrack(ProjektInfo* arrangement, SampleInfo* track, int32_t position,
                                      PlayListEntry* object, uint32_t flags);
int IsProjectUsedInArrangement(const ProjektInfo* project, ProjektInfo* arrangement);
ProjektInfo* FindArrangementOfWindow(HWND window);
int HdpOriginalFileExists(const char* path);

typedef int (*LayoutFilter)(int32_t layout);
int32_t CollectVisibleArrangements(LayoutFilter filter, std::vector<ProjektInfo*>* arrangements);
int IsLayoutZero(int32_t layout);
int IsFixedTrackLayout(int32_t layout);

void TrimPageList();
int ResetToSingleView(ProjektInfo* arrangement);

// --- Services of other subsystems these functions ask ---
// The skin description's rectangle entry (GUI library): 1 when the key exists (rect filled).
typedef int (*SkinRectReader)(const char* section, const char* key, RECT* rect, int defaultArg,
                              int applyOffset);
void SetSkinRectReader(SkinRectReader reader); // null: no skin loaded, nothing is found
// The views' answer whether a window handle belongs to the arrangement's view.
typedef bool (*ViewWindowOwnerTest)(const ProjektInfo* arrangement, HWND window);
void SetViewWindowOwnerTest(ViewWindowOwnerTest test);
