// The harmony of arrangement objects: an object's source file, the harmony-loop mark, the harmony
// under a position, the fitting of a loop path to that harmony and the variant file paths the
// arranger's harmony commands step through.
#pragma once

#include <afx.h>

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
class CSoundPoolInfoInterface;

// The harmony-loop mark (second flag word) and the smart preview's temporary objects (first word).
constexpr uint32_t PLE2_HARMONY_LOOP = 0x800u;
constexpr uint32_t PLE_SMART_PREVIEW = 0x2000000u;

CString GetObjectSourceFileName(const PlayListEntry* object);
bool IsHarmonyLoopObject(const PlayListEntry* object);
int GetObjectHarmony(const PlayListEntry* object);
// The harmony of the first object over the position (tracks in order, objects in order) that is no
// preview object; -1 when none. A null arrangement: the current one.
int HarmonyAtPosition(ProjektInfo* arrangement, int position);
// The path (at least 260 characters) replaced by the loop's variant for the harmony under the
// position, when the path is a harmony loop of a harmony-capable folder of the catalogue.
bool AdaptPathToHarmony(CSoundPoolInfoInterface& catalogue, ProjektInfo* arrangement, int position,
                        char* path);
// The catalogue the explorer's current configuration offers; null while none does.
CSoundPoolInfoInterface* GetActiveSoundPoolInfo();
void MarkObjectHarmonyCapable(PlayListEntry* object);

bool ParseHarmonyVariantPath(const char* path, CString* folder, CString* base, int* number,
                             CString* extension);
CString MakeHarmonyVariantPath(const char* folder, const char* base, int number, const char* extension);
// The path's own number (-1 when it is no variant path); the highest existing variant into out.
int FindHighestHarmonyVariant(const char* path, int* out);
