// The disc types (DVD, VCD, SVCD, Mini-DVD, picture and HD discs, WMV HD, Blu-ray, the web disc),
// the export module that encodes each with its preset, and the current type the host keeps with
// its encoder module and stored settings.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <windows.h>

#include <cstdint>
#include <string>

#define DISC_MODULE_MCMPEG 0x2000000u
#define DISC_MODULE_WOXEXP 32u
#define DISC_MODULE_MPEG4 0x7000000u

struct TDiscTypeRow {
    int32_t type;
    UINT typeId;          // string id of its name, 0 none
    int32_t preset;       // encoder preset code, -1 not supported by ApplyDiscType
    uint32_t moduleClass; // 0 none
};

// The row of a disc type, null outside the table (0 to 14).
const TDiscTypeRow* FindDiscTypeRow(int32_t type);
// The type of a type id (the first row naming it), -1 for other ids.
int32_t DiscTypeOfId(UINT typeId);

// Switches type, module, preset and settings; tells the component when asked. 0 or an error code.
HRESULT ApplyDiscType(int32_t type, int tellComponent, int loadSettings);
bool SelectDiscTypeById(UINT typeId);
bool SelectDiscType(int32_t type);
HRESULT SetDiscTypeForContent(int32_t contentKind, int tellComponent, int loadSettings);
bool GetDiscTypeId(UINT* id, bool useCurrent);
bool GetCurrentDiscType(int32_t* type);
bool GetComponentDiscType(int32_t* type);
int32_t GetCurrentDiscPreset();
// The flag word handed with a conversion, and its preset (0x400 added).
uint64_t GetConversionFlags();
int32_t GetConversionPreset();
// The disc host state word: low half and high half.
uint32_t& DiscHostStateLow();
uint32_t& DiscHostStateHigh();
#define DISC_HOST_EDIT_TAB_FOR_MODE 0x40u  // low half: the edit tab was shown for a mode
#define DISC_HOST_SMART_POSSIBLE 0x1000u   // low half: the movies may be rendered smartly
#define DISC_HOST_SMART_COPY 0x20u         // high half: smart rendering copies the GOPs

// The disc host's registry key ("Software\<company>\<internal name>\DiscMaker"); empty when a
// version value is empty or the key is too long.
std::string GetDiscMakerKey();
std::string GetEncoderStateKey(int32_t type, uint32_t moduleClass);
int32_t LoadLastDiscType();
void SaveLastDiscType(int32_t type);

// The disc encoder module of the current type (null none) and its class.
IWOXVideoExport* GetDiscEncoderModule();
uint32_t GetDiscEncoderModuleClass();
// Stores the module's settings under the current type.
void SaveDiscEncoderSettings();
// Releases the module (closing the disc project); the preset becomes 0.
void ReleaseDiscEncoderModule();
// The factory the module of a class is made with (tests put their own in; null restores).
using DiscModuleFactory = IWOXVideoExport* (*)(uint32_t moduleClass);
void SetDiscModuleFactory(DiscModuleFactory factory);

// The video norm to the component (SetVideoDiscProp, mask 4).
void SendVideoNormToDisc();

// Callbacks 5 (encoder settings dialog) and 35 (the type changed in the component).
int32_t CBShowEncoderSettings();
int32_t CBDiscTypeChanged();
// The encoder dialog of the current type: 0 OK, 1 cancelled, E_FAIL, -1 no dialog.
int ShowDiscEncoderDialog();

// The host's disc settings record, kept with the encoder settings of a disc project.
struct DiscSettingsRecord {
    uint32_t dsr_Size = 8;
    uint8_t dsr_IsDvdKind = 1; // 1 for the DVD kinds (types 0 to 4 and 11)
    uint8_t dsr_Reserved[3] = {};
};
static_assert(sizeof(DiscSettingsRecord) == 8);
DiscSettingsRecord& CurrentDiscSettingsRecord();
// The encoder preset of a disc type (27 for the DVD kinds and every type without its own).
int32_t EncoderPresetForDiscType(int32_t type);
// The disc type an encoder preset encodes (0 for preset 0 and unknown presets).
int32_t DiscTypeForEncoderPreset(int32_t preset);
// The record for the disc type of an encoder preset.
void ResetDiscSettingsRecord(int32_t preset);

// Back to type 0 without a module and the default settings record (tests).
void ResetDiscTypes();
