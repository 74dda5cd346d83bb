// The host side of the legacy plug-in interface: effect records, the host function tables they
// point to, the host's 3D callback, and the three program-wide pixel maps of a render call.
#pragma once

#include "VfxPluginAbi.h"

#include <cstdint>

// Memory type of everything plug-ins receive or hand back.
#define VFX_MEMORY_TYPE 22

// A new zero-filled record with the host tables set (made on first use); the dummy pictures get
// one more user. Null when memory runs out.
VfxEffectRecord* NewLegacyEffectData();
// A new record whose parameter block copies the given record's block, by the size the host
// allocated it with (never by the size the block claims). Null for a null or foreign record.
VfxEffectRecord* DuplicateLegacyEffectData(const VfxEffectRecord* record);
// Frees the parameter block and the record; the dummy pictures lose one user.
void FreeLegacyEffectData(VfxEffectRecord* record);
// How many records hold the dummy pictures.
int32_t DummyPictureUsers();

// Hands the host's 3D callback to "tiles.dll" and "morph.dll" (selector 5); nothing for other
// paths. True when the module was called.
bool Connect3DEffectDll(const char* path, VfxEntryPoint entry);
int32_t Host3DCallback(int32_t request, void* data);
// Whether a 3D module reported that it renders through the display hardware.
bool Vfx3DRendersDirect();

// The host tables (made on first use; null when memory runs out).
const VfxCallbackTable* GetVfxCallbackTable();
const VfxUtilityTable* GetVfxUtilityTable();
// The pixel maps of inputs A and B and the output (index 0..2), made on first use.
VfxPixelMap* GetVfxPixelMap(int32_t index);
// Frees the pixel maps, the tables and every block and handle the plug-ins left.
void FreePluginHostTables();

// The memory functions' bookkeeping: the allocated size of a block the host gave out (0 for
// pointers it did not), and how many blocks and handles are live.
int32_t VfxHostBlockSize(const void* block);
int32_t CountVfxHostBlocks();
int32_t CountVfxHostHandles();
// Largest block the plug-ins may ask for.
#define VFX_MAX_BLOCK (64 * 1024 * 1024)
