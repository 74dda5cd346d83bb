// The installed DirectX audio plug-ins (audio transform filters the filter mapper lists), the
// host's start and end, and the popup menu from which a slot picks a plug-in. GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <objbase.h>
#include <windows.h>

#include <cstdint>

#define PLUGIN_NAME_BYTES 128
#define PLUGIN_FOLDER_ROWS 101
#define PLUGIN_MENU_SUBMENUS 100

// Menu commands of a slot's plug-in menu.
#define PLUGIN_CMD_REVERB 50000u
#define PLUGIN_CMD_NONE 50001u // the k-th plug-in is PLUGIN_CMD_NONE + k

// Slot kinds (the subtype of a graph).
#define PLUGIN_SLOT_TRACK 1
#define PLUGIN_SLOT_MASTER 2
#define PLUGIN_SLOT_AUX1 3
#define PLUGIN_SLOT_OFFLINE 4
#define PLUGIN_SLOT_OBJECT 5
#define PLUGIN_SLOT_AUX2 6
#define PLUGIN_MENU_NO_PLUGINS 0x1000u // kind-and-flags bit: only the fixed entries

// One installed plug-in, 148 bytes.
struct RegNode {
    char rn_Name[PLUGIN_NAME_BYTES];
    CLSID rn_Clsid;
    int32_t rn_Number; // running number among the listed plug-ins, from 1
};
static_assert(sizeof(RegNode) == 148);

int32_t InitAM();
int32_t ExitAM();
bool IsPlugInHostInitialised();
// 0, or 1 when the filter mapper could not be had.
int32_t ScanAudioPlugIns();

// Number of listed plug-ins + 1; PlugInMenuCount: the number listed (starts the host first).
int32_t PlugInCount();
int32_t PlugInMenuCount();
// index from 1; E_FAIL past the end. The name needs PLUGIN_NAME_BYTES of buffer.
HRESULT PlugInName(int32_t index, char* out);
// index 0 gives GUID_NULL.
HRESULT PlugInClsid(int32_t index, CLSID* out);
// 0 and *out = k + 1 for the k-th entry (*out = 1 for GUID_NULL); 1 and *out = 0 when unknown.
HRESULT PlugInIndexFromClsid(const CLSID& clsid, int32_t* out);
// 1 with the short name for narrow mixer slots; 0 for a null name or output.
int32_t ShortPlugInName(const char* name, char* out);
void CountPlugInUse(const char* name);
// The requester with an OK button; with a name the text ends "\n\nPlugin: " and the name.
void PlugInMessage(const char* text, const char* pluginName);

// Lists the plug-in at its sorted place (case-insensitive, after equal names) with the next
// running number, as the scan does for every plug-in it keeps.
void AddPlugInToRegistry(const char* name, const CLSID& clsid);
// Empties the list (the editor's rescan), numbers start again at 1.
void ClearPlugInRegistry();
// Whether the scan leaves the filter out: an excluded CLSID or name prefix, or hidden by the
// settings "DirectX"/<name> or "DxPlugins.ini" "DirectX_Hide"/<name>.
bool IsPlugInExcluded(const char* name, const CLSID& clsid);

// "DxPlugins.ini" in the program file's folder.
const char* DxPluginsIniPath();
// Another place for "DxPlugins.ini" (tests give each their own); null: beside the program again.
void SetDxPluginsIniPath(const char* path);
// The folder table: row's prefix and title (the title is the prefix when it has none); null past
// the table's end. ReadPlugInFolders applies "DirectX_Folders" of the ini file.
const char* PlugInFolderPrefix(int32_t row);
const char* PlugInFolderTitle(int32_t row);
void ReadPlugInFolders();
void ResetPlugInFolders();

// The slot whose menu is open: the graph pointer of the slot (a FilterGraph*, opaque here), its
// kind and the plug-in id inside it.
struct PlugInMenuTarget {
    void** mt_Slot;
    uint8_t mt_Kind;
    int32_t mt_PlugInId;
    ProjektInfo* mt_Project;
};
const PlugInMenuTarget& GetPlugInMenuTarget();
void SetPlugInMenuTarget(void** slot, uint8_t kind, int32_t plugInId, ProjektInfo* project);

// The graph answers the registry value of its plug-in with the slot id (searched from the last
// plug-in to the first); false when none has it. The graph registers it.
using SlotRegistryValueQuery = bool (*)(void* graph, int32_t plugInId, int32_t* registryValue);
void SetSlotRegistryValueQuery(SlotRegistryValueQuery query);

// Fills root for the current target; submenus holds PLUGIN_MENU_SUBMENUS created popups.
void BuildPlugInMenu(HMENU root, HMENU* submenus);
// Rows per menu column for the screen's work area.
int32_t PlugInMenuRowsPerColumn();
int32_t TrackPlugInMenu(ProjektInfo* project, HWND window, int32_t x, int32_t y, void** slot,
                        uint32_t kindAndFlags, const char* currentName, UINT trackFlags);
