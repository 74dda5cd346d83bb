// The hardware preview mixer a display back-end may offer the video engine: the topmost layers of
// a frame are announced to it as objects with their frame, placement, opacity, mix type, colour
// effects and field choice, instead of being computed on the CPU. Only the calls and records
// that pass are fixed here; what the mixer does with them is its own.
#pragma once

#include "frames/VideoFrame.h"

#include <com/guid.h>
#include <com/unknown.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

// {AF2FAF37-21DF-455D-BE5F-BDA8EDE83D83}
DEFINE_GUID(IID_IGPUVideoMixer, 0xAF2FAF37, 0x21DF, 0x455D, 0xBE, 0x5F, 0xBD, 0xA8, 0xED, 0xE8, 0x3D, 0x83);
// The object an entry's parameters go to; the picture path's second object.
// {64F855A6-BEAF-4EC6-8431-54062F4F15AA} is GPU_MIX_OBJECT_GUID (video/Video3Entry.h).

// Operations of Property.
#define GPU_PROPERTY_SET 1u
#define GPU_PROPERTY_GET 2u

// Kinds of SetValue.
#define GPU_VALUE_MIX_TYPE 1u
#define GPU_VALUE_OPACITY 2u
#define GPU_VALUE_FIELD 3u
#define GPU_VALUE_EFFECT 7u
#define GPU_VALUE_OBJECT_START 9u
#define GPU_VALUE_TITLE_BACKGROUND 18u

// Data kinds and parameter ids of the Property blocks.
#define GPU_KIND_COLOUR 4u
#define GPU_KIND_RECT 5u
#define GPU_KIND_BLOCK 9u
#define GPU_KIND_SIZE 10u
#define GPU_PARAM_SOURCE_RECT 4u
#define GPU_PARAM_QUAD 6u
#define GPU_PARAM_TABLES 8u
#define GPU_PARAM_EFFECT_CAPS 11u
#define GPU_PARAM_MAX_INPUT 21u
#define GPU_PARAM_BORDER_COLOUR 27u

// One block parameter. recordSize is sizeof(GPUMixParam) of this build (the pointer has the
// native width): the mixer refuses another size, and the entry checks the size came back so.
struct GPUMixParam {
    uint32_t recordSize;
    uint32_t dataSize;
    uint32_t dataKind;
    uint32_t paramId;
    uint32_t subId; // an effect id or 0
    void* data;
};
static_assert(offsetof(GPUMixParam, data) == (sizeof(void*) == 8 ? 24 : 20),
              "the record's pointer follows the five 32-bit fields");

inline GPUMixParam MakeGPUMixParam(uint32_t dataSize, uint32_t kind, uint32_t id, uint32_t subId,
                                   void* data) {
    return GPUMixParam{sizeof(GPUMixParam), dataSize, kind, id, subId, data};
}

struct IGPUVideoMixer : public IUnknown {
    STDMETHOD(BeginObject)
    (REFGUID object, DWORD r0, DWORD r1, DWORD r2, DWORD r3, DWORD r4, DWORD r5, DWORD r6) PURE;
    STDMETHOD(EndObject)(REFGUID object, DWORD r0) PURE;
    // The slot after EndObject; the entries do not call it.
    STDMETHOD(Reserved)() PURE;
    STDMETHOD(SetValue)
    (REFGUID object, DWORD r0, DWORD r1, DWORD r2, DWORD r3, DWORD r4, DWORD r5, DWORD r6, DWORD r7,
     DWORD kind, DWORD effectId, LONG value) PURE;
    STDMETHOD(Property)
    (REFGUID object, DWORD r0, DWORD r1, DWORD r2, DWORD r3, DWORD r4, DWORD r5, DWORD r6, DWORD r7,
     DWORD operation, DWORD reserved, GPUMixParam* param) PURE;
    STDMETHOD(SetFrame)
    (REFGUID object, DWORD r0, DWORD r1, DWORD r2, DWORD r3, DWORD r4, IWOXVideoFrame* frame) PURE;

protected:
    ~IGPUVideoMixer() = default;
};
