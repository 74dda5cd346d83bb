// The effect parameters of an object: their numbering (EffectParamId 0..118), the built-in table
// that describes each one (default, range, display range, curve colour, the object kinds it
// applies to) and the queries on that table.
//
// Id 109 stands for the parameters of a video plug-in effect: its descriptor is looked up by the
// plug-in's GUID and the parameter's GUID. That registry is empty here, so every id-109 query
// gives the answer for a missing entry, as for an invalid id.
#pragma once

#include "com/guid.h"

#include <windows.h>

#include <cstdint>
#include <string>

typedef int32_t EffectParamId;

#define EFFECT_PARAM_COUNT 119
// The effect value that marks a missing value (and a missing default).
#define EFFECT_VALUE_MISSING (static_cast<int32_t>(0x80000000u))
// ObjectKinds: si_Flags kind bits of the objects a parameter belongs to.
#define SFX_KINDS_AUDIO 0x2Bu
#define SFX_KINDS_VIDEO 0x12010u
// CurveColour of a parameter without a curve colour.
#define SFX_NO_COLOUR 0xFFFFFFFFu

// The named ids (the others are UNDEFINED and have no effect behind them).
enum : EffectParamId {
    RFX_VOLUME = 0,
    RFX_FILTER_SOFT = 1,
    RFX_FILTER_HARD = 2,
    RFX_DISTORTION = 3,
    RFX_AUX1 = 4,
    RFX_AUX2 = 5,
    RFX_X_POSITION = 6,
    RFX_Y_POSITION = 7,
    RFX_Z_POSITION = 8,
    RFX_WIDTH = 9,
    RFX_HEIGHT = 10,
    RFX_ROTATION_Z = 11,
    RFX_BRIGHTNESS = 12,
    RFX_SATURATION = 13,
    RFX_COLOR_ANGLE = 14,
    RFX_CONTRAST = 15,
    RFX_WHIRLPOOL = 16,
    RFX_FISHEYE = 17,
    RFX_LENSE = 18,
    RFX_BLUR = 19,
    RFX_SAND = 20,
    RFX_ERODE = 21,
    RFX_DILATE = 22,
    RFX_EMBOSS = 23,
    RFX_MOSAIK = 24,
    RFX_SOLARIZE = 25,
    RFX_SHARPEN = 26,
    RFX_POSTERIZE = 27,
    RFX_BLEND = 28,
    FX_INVERSE = 29,
    RFX_PANORAMA = 30,
    FX_DIGITIZE2 = 31,
    FX_DIGITIZE3 = 32,
    FX_FALSE_COL1 = 33,
    FX_FALSE_COL2 = 34,
    FX_FALSE_COL3 = 35,
    FX_DIGITIZE1 = 36,
    FX_SYM_VERT = 42,
    FX_SYM_HORIZ = 43,
    FX_SYM_BOTH = 44,
    FX_MIRROR_VERT = 45,
    FX_MIRROR_HORIZ = 46,
    RFX_VIDEO_LEVEL = 47,
    FX_CONTOUR_3X3 = 48,
    FX_CONTOUR_5X5 = 49,
    FX_CONTOUR_HORIZ = 50,
    FX_CONTOUR_VERT = 51,
    FX_STROP_FOUR = 52,
    FX_STROP_TWO = 53,
    FX_STROP_ONE = 54,
    FX_STROP_HALF = 55,
    FX_SPEED_HALF = 56,
    FX_SPEED_DOUBLE = 57,
    FX_REVERSE = 58,
    FX_ECHO = 59,
    FX_PALETTE = 62,
    FX_MOTIONDETECT = 64,
    RFX_RED = 65,
    RFX_GREEN = 66,
    RFX_BLUE = 67,
    RFX_COLOR_MASK = 68,
    FX_3D_XPOSITION = 69,
    FX_3D_YPOSITION = 70,
    FX_3D_ZPOSITION = 71,
    FX_SEL_BLUR = 74,
    FX_GAMMA_TYPE = 75,
    FX_BRIGHT_GAMMA = 76,
    FX_ANTIFLIMMER = 77,
    RFX_CLRCORR_ANGLE = 78,
    RFX_CLRCORR_LEVEL = 79,
    RFX_NO_WAGGLE_X = 80,
    RFX_NO_WAGGLE_Y = 81,
    RFX_NO_WAGGLE_WIDTH = 82,
    RFX_NO_WAGGLE_HEIGHT = 83,
    RFX_ANTI_CROPPING = 84,
    FX_COLOR_COMPRESSION = 85,
    FX_CROP = 86,
    FX_CROP_TOP = 87,
    FX_CROP_RIGHT = 88,
    FX_CROP_BOTTOM = 89,
    FX_RED_EYE_FILTER = 90,
    RFX_PLANE_PROJECTION = 91,
    FX_COLOR_RED_AUTO_EXPOSURE = 92,
    FX_COLOR_GREEN_AUTO_COLOR = 93,
    FX_COLOR_BLUE_AUTO_COLOR = 94,
    FX_WHITE_BALANCE = 95,
    RFX_PITCH = 96,
    RFX_PITCH2 = 97,
    RFX_PITCH_HARM_1 = 98,
    RFX_PITCH_HARM_2 = 99,
    RFX_PITCH_HARM_3 = 100,
    FX_3D_VIDEO_LEFT = 101,
    FX_3D_VIDEO_TOP = 102,
    FX_3D_VIDEO_RIGHT = 103,
    FX_3D_VIDEO_BOT = 104,
    FX_ROTATION_X = 105,
    FX_ROTATION_Y = 106,
    FX_COLOR_BACKGROUND = 107,
    FX_COLOR_BORDER = 108,
    FX_GENERAL_VFX_PLUGIN_EFFECT = 109,
    FX_SHADOW_ANGLE = 110,
    FX_SHADOW_POWER = 111,
    FX_SHADOW_LUMA = 112,
    FX_MID_ANGLE = 113,
    FX_MID_POWER = 114,
    FX_MID_LUMA = 115,
    FX_LIGHTS_ANGLE = 116,
    FX_LIGHTS_POWER = 117,
    FX_LIGHTS_LUMA = 118,
};

// One parameter of the table, fields in this order.
struct EffectParamDesc {
    int32_t NameTextId;   // string resource of the display name; -1 or 0: none
    COLORREF CurveColour; // red in the low byte; SFX_NO_COLOUR: none
    int32_t DefaultValue; // value of a switched-off parameter and of a new object
    int32_t MinValue;     // value range (curve points are clamped to it)
    int32_t MaxValue;
    uint8_t ContinuousFlag; // takes a continuous value (read by the effect pages)
    uint8_t ListedFlag;     // listed in the object's effect summary
    double DisplayMin;      // range shown to the user
    double DisplayMax;
    uint32_t ObjectKinds; // SFX_KINDS_AUDIO, SFX_KINDS_VIDEO or 0
};

// 0..118.
inline bool IsValidEffectParamId(EffectParamId id) {
    return id >= 0 && id < EFFECT_PARAM_COUNT;
}
// The id whose switch bit the id reads (75 -> 76, 78 -> 79, 87..89 -> 86, 94 -> 93, else itself).
EffectParamId GetEffectLeaderId(EffectParamId id);

// Table queries; for an invalid id and for id 109 the answer of a missing entry (in brackets).
int32_t GetSFXDefaultValue(const EffectParamId& id, int32_t fallback, REFGUID plugin = GUID_NULL,
                           REFGUID param = GUID_NULL);                                           // (fallback)
int32_t GetSFXMinValue(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL); // (-32768)
int32_t GetSFXMaxValue(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL); // (32767)
// GetSFXMinValue and GetSFXMaxValue of the id in one lookup.
void GetSFXValueRange(EffectParamId id, int32_t* min, int32_t* max);
int32_t GetSFXNameTextId(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL);   // (-1)
COLORREF GetSFXCurveColour(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL); // (-1)
// Replaces the colour for the rest of the process; false for an invalid id and 109.
bool SetSFXCurveColour(EffectParamId id, COLORREF colour, REFGUID plugin = GUID_NULL,
                       REFGUID param = GUID_NULL);
uint8_t GetSFXContinuousFlag(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL); // (0)
uint8_t GetSFXListedFlag(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL);     // (0)
uint32_t GetSFXObjectKinds(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL);   // (0)
// True and the address of the entry; false for an invalid id, 109 or a null output.
bool GetSFXDescriptor(EffectParamId id, const EffectParamDesc** out);

// Linear between the value range and the display range (id 109: -32768..32767 and 0..100).
double SFXValueToDisplay(EffectParamId id, int32_t value, REFGUID plugin = GUID_NULL,
                         REFGUID param = GUID_NULL);
// The reverse, rounded half away from zero.
int32_t SFXDisplayToValue(EffectParamId id, const double& display, REFGUID plugin = GUID_NULL,
                          REFGUID param = GUID_NULL);

// The identifier name ("RFX_VOLUME"); "UNDEFINED" for an invalid id.
const char* GetEffectIdName(EffectParamId id);
// The display name (LoadEffectText of NameTextId); empty for an invalid id and 109.
std::string GetSFXDisplayName(EffectParamId id);
// The string resource; empty for 0, -1, -2 and ids without a text.
std::string LoadEffectText(int32_t textId);
// The first id 0..118 whose display name equals the text exactly; -1 when none does.
EffectParamId FindSFXIdByDisplayName(const char* text);
