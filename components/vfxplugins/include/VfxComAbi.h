// The binary interface of the COM video-effect plug-ins: the plug-in object's interfaces, the
// connector and the host the program hands it, and the records they exchange. Frames travel as
// the pixel maps of VfxPluginAbi.h; every record carries its size, which both sides check.
#pragma once

#include "VfxPluginAbi.h"

#include <unknwn.h>

#include <cstdint>

// {28D064C4-E5A1-42D3-A00C-4AAB58470FED} the main interface
DEFINE_GUID(IID_IWOXVFXPluginMain, 0x28D064C4, 0xE5A1, 0x42D3, 0xA0, 0x0C, 0x4A, 0xAB, 0x58, 0x47, 0x0F,
            0xED);
// {AF2FAF37-21DF-455D-BE5F-BDA8EDE83D83} the render interface
DEFINE_GUID(IID_IWOXVFXRender, 0xAF2FAF37, 0x21DF, 0x455D, 0xBE, 0x5F, 0xBD, 0xA8, 0xED, 0xE8, 0x3D, 0x83);
// {977C0E9C-59D8-4D43-993F-849684A510D7} the parameter interface
DEFINE_GUID(IID_IWOXVFXParameters, 0x977C0E9C, 0x59D8, 0x4D43, 0x99, 0x3F, 0x84, 0x96, 0x84, 0xA5, 0x10,
            0xD7);
// {BE3EC662-7F15-4908-AB9C-F4E0B3EE1AEA} the attach interface
DEFINE_GUID(IID_IWOXVFXAttach, 0xBE3EC662, 0x7F15, 0x4908, 0xAB, 0x9C, 0xF4, 0xE0, 0xB3, 0xEE, 0x1A, 0xEA);
// {1FBD9D0E-3539-489D-8809-872429875DFF} the class a plug-in module's factory makes
DEFINE_GUID(CLSID_WOXVFXPlugin, 0x1FBD9D0E, 0x3539, 0x489D, 0x88, 0x09, 0x87, 0x24, 0x29, 0x87, 0x5D, 0xFF);
// {7A45E9C0-1701-4391-A491-A24806569822}
DEFINE_GUID(IID_IWOXVFXPluginConnector, 0x7A45E9C0, 0x1701, 0x4391, 0xA4, 0x91, 0xA2, 0x48, 0x06, 0x56, 0x98,
            0x22);
// {E42557CF-3F5A-440B-BEAF-586C250F6775}
DEFINE_GUID(IID_IWOXVFXPrivateData, 0xE42557CF, 0x3F5A, 0x440B, 0xBE, 0xAF, 0x58, 0x6C, 0x25, 0x0F, 0x67,
            0x75);
// {AF24BF1F-A006-491D-8B72-E0927297D509}
DEFINE_GUID(IID_IWOXVFXPluginHost, 0xAF24BF1F, 0xA006, 0x491D, 0x8B, 0x72, 0xE0, 0x92, 0x72, 0x97, 0xD5,
            0x09);
// {C9A84444-8D9A-4E42-81F8-058FF619A64B} / {64F855A6-BEAF-4EC6-8431-54062F4F15AA}
DEFINE_GUID(VFX_CATEGORY_TRANSITION, 0xC9A84444, 0x8D9A, 0x4E42, 0x81, 0xF8, 0x05, 0x8F, 0xF6, 0x19, 0xA6,
            0x4B);
DEFINE_GUID(VFX_CATEGORY_SINGLE, 0x64F855A6, 0xBEAF, 0x4EC6, 0x84, 0x31, 0x54, 0x06, 0x2F, 0x4F, 0x15, 0xAA);

// Value types of an information record.
#define VFX_VALUE_INT32 4
#define VFX_VALUE_RECT 5
#define VFX_VALUE_DOUBLE 6
#define VFX_VALUE_TWO_INT32 10
#define VFX_VALUE_FOUR_INT32 11

// Information ids.
#define VFX_INFO_LENGTH_FRAMES 13
#define VFX_INFO_FRAME_RATE 14
#define VFX_INFO_VIDEO_SIZE 15
#define VFX_INFO_ASPECT 16
#define VFX_INFO_TITLE_SAFE 19
#define VFX_INFO_SINGLE_CAPABLE 22
#define VFX_INFO_BACKGROUND_REFRESH 23
#define VFX_INFO_RENDERS_DIRECT 24
#define VFX_INFO_REPORT_ERROR 25
#define VFX_INFO_PREVIEW 26
#define VFX_INFO_PARAMETER_SET 31
#define VFX_INFO_CAPABLE 32

struct VfxInfoRecord {
    uint32_t size;      // sizeof(VfxInfoRecord)
    uint32_t valueSize; // bytes at value
    int32_t valueType;
    int32_t id;
    int32_t reserved;
    void* value;
};

// Render parameters.
#define VFX_PARAM_POSITION 12
#define VFX_PARAM_LENGTH 13

// One parameter of a plug-in as its parameter interface describes it.
#define VFX_PARAM_NOT_KEYED 0x1u
struct VfxParameterDescription {
    uint32_t size; // sizeof(VfxParameterDescription)
    uint8_t key[16];
    char name[128];
    int32_t childLevel; // the level below this parameter; 0 names the top level (none below)
    uint32_t flags;     // VFX_PARAM_NOT_KEYED
    int32_t reserved[4];
};

// Kinds of VfxParameters::GetValue.
#define VFX_VALUE_KIND_MINIMUM 0
#define VFX_VALUE_KIND_MAXIMUM 1
#define VFX_VALUE_KIND_DEFAULT 2

struct IWOXVFXPlugin : public IUnknown {
    STDMETHOD(Initialise)(int32_t kind) PURE; // 1 single effect, 2 transition
    STDMETHOD(GetInfo)(int32_t reserved, VfxInfoRecord* record) PURE;
    STDMETHOD(Settings)(int32_t close) PURE; // 0 shows, 1 closes
    STDMETHOD(SetState)(int32_t state) PURE;
};

struct IWOXVFXRender : public IUnknown {
    STDMETHOD(Begin)(REFGUID category) PURE;
    STDMETHOD(End)() PURE;
    STDMETHOD(SetParameter)(int32_t id, int32_t value) PURE;
    STDMETHOD(SetKeyedValue)(const uint8_t key[16], int32_t valueType, double value) PURE;
    STDMETHOD(AddInput)(const VfxPixelMap* input) PURE;
    STDMETHOD(SetAllocator)(IUnknown* allocator, REFGUID category) PURE;
    STDMETHOD(Render)(VfxPixelMap* output) PURE;
};

struct IWOXVFXParameters : public IUnknown {
    // next 0: the first description of the level into *description; 1: the one after *description.
    STDMETHOD(Enumerate)(int32_t next, VfxParameterDescription* description, int32_t level) PURE;
    STDMETHOD(GetValue)(const VfxParameterDescription* description, int32_t kind, VfxInfoRecord* record) PURE;
};

struct IWOXVFXPrivateData : public IUnknown {
    STDMETHOD(Allocate)(int32_t size, void** buffer) PURE;
    STDMETHOD(Reallocate)(int32_t size, void** buffer) PURE;
    STDMETHOD(Free)() PURE;
    STDMETHOD(GetBuffer)(void** buffer) PURE;
    STDMETHOD(GetSize)(int32_t* size) PURE;
};

struct IWOXVFXPluginConnector : public IUnknown {
    STDMETHOD(GetInputFrame)(int32_t input, int32_t reserved, double position, VfxPixelMap** frame) PURE;
    STDMETHOD(GetPrivateData)(IWOXVFXPrivateData** data) PURE;
    STDMETHOD(GetValue)(int32_t reserved, VfxInfoRecord* record) PURE;
};

struct IWOXVFXPluginHost : public IUnknown {
    STDMETHOD(Reserved)() PURE;
    STDMETHOD(Alloc)(void** out, int32_t size) PURE;
    STDMETHOD(Free)(void* block) PURE;
    STDMETHOD(GetMainWindow)(void** window) PURE;
};

struct IWOXVFXAttach : public IUnknown {
    STDMETHOD(Attach)(IUnknown* object, int32_t reserved) PURE;
};
