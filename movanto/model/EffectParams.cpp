// The built-in table of the effect parameters and its queries.
#include "model/EffectParams.h"

#include "RuViCore/NumericHelpers.h"
#include "core/TextHelpers.h"

#include <atomic>
#include <cstring>

namespace {

// The identifier names, in fixed 32-character slots.
const char kEffectIdNames[EFFECT_PARAM_COUNT][32] = {
    "RFX_VOLUME",                   // 0
    "RFX_FILTER_SOFT",              // 1
    "RFX_FILTER_HARD",              // 2
    "RFX_DISTORTION",               // 3
    "RFX_AUX1",                     // 4
    "RFX_AUX2",                     // 5
    "RFX_X_POSITION",               // 6
    "RFX_Y_POSITION",               // 7
    "RFX_Z_POSITION",               // 8
    "RFX_WIDTH",                    // 9
    "RFX_HEIGHT",                   // 10
    "RFX_ROTATION_Z",               // 11
    "RFX_BRIGHTNESS",               // 12
    "RFX_SATURATION",               // 13
    "RFX_COLOR_ANGLE",              // 14
    "RFX_CONTRAST",                 // 15
    "RFX_WHIRLPOOL",                // 16
    "RFX_FISHEYE",                  // 17
    "RFX_LENSE",                    // 18
    "RFX_BLUR",                     // 19
    "RFX_SAND",                     // 20
    "RFX_ERODE",                    // 21
    "RFX_DILATE",                   // 22
    "RFX_EMBOSS",                   // 23
    "RFX_MOSAIK",                   // 24
    "RFX_SOLARIZE",                 // 25
    "RFX_SHARPEN",                  // 26
    "RFX_POSTERIZE",                // 27
    "RFX_BLEND",                    // 28
    "FX_INVERSE",                   // 29
    "RFX_PANORAMA",                 // 30
    "FX_DIGITIZE2",                 // 31
    "FX_DIGITIZE3",                 // 32
    "FX_FALSE_COL1",                // 33
    "FX_FALSE_COL2",                // 34
    "FX_FALSE_COL3",                // 35
    "FX_DIGITIZE1",                 // 36
    "UNDEFINED",                    // 37
    "UNDEFINED",                    // 38
    "UNDEFINED",                    // 39
    "UNDEFINED",                    // 40
    "UNDEFINED",                    // 41
    "FX_SYM_VERT",                  // 42
    "FX_SYM_HORIZ",                 // 43
    "FX_SYM_BOTH",                  // 44
    "FX_MIRROR_VERT",               // 45
    "FX_MIRROR_HORIZ",              // 46
    "RFX_VIDEO_LEVEL",              // 47
    "FX_CONTOUR_3X3",               // 48
    "FX_CONTOUR_5X5",               // 49
    "FX_CONTOUR_HORIZ",             // 50
    "FX_CONTOUR_VERT",              // 51
    "FX_STROP_FOUR",                // 52
    "FX_STROP_TWO",                 // 53
    "FX_STROP_ONE",                 // 54
    "FX_STROP_HALF",                // 55
    "FX_SPEED_HALF",                // 56
    "FX_SPEED_DOUBLE",              // 57
    "FX_REVERSE",                   // 58
    "FX_ECHO",                      // 59
    "UNDEFINED",                    // 60
    "UNDEFINED",                    // 61
    "FX_PALETTE",                   // 62
    "UNDEFINED",                    // 63
    "FX_MOTIONDETECT",              // 64
    "RFX_RED",                      // 65
    "RFX_GREEN",                    // 66
    "RFX_BLUE",                     // 67
    "RFX_COLOR_MASK",               // 68
    "FX_3D_XPOSITION",              // 69
    "FX_3D_YPOSITION",              // 70
    "FX_3D_ZPOSITION",              // 71
    "UNDEFINED",                    // 72
    "UNDEFINED",                    // 73
    "FX_SEL_BLUR",                  // 74
    "FX_GAMMA_TYPE",                // 75
    "FX_BRIGHT_GAMMA",              // 76
    "FX_ANTIFLIMMER",               // 77
    "RFX_CLRCORR_ANGLE",            // 78
    "RFX_CLRCORR_LEVEL",            // 79
    "RFX_NO_WAGGLE_X",              // 80
    "RFX_NO_WAGGLE_Y",              // 81
    "RFX_NO_WAGGLE_WIDTH",          // 82
    "RFX_NO_WAGGLE_HEIGHT",         // 83
    "RFX_ANTI_CROPPING",            // 84
    "FX_COLOR_COMPRESSION",         // 85
    "FX_CROP",                      // 86
    "FX_CROP_TOP",                  // 87
    "FX_CROP_RIGHT",                // 88
    "FX_CROP_BOTTOM",               // 89
    "FX_RED_EYE_FILTER",            // 90
    "RFX_PLANE_PROJECTION",         // 91
    "FX_COLOR_RED_AUTO_EXPOSURE",   // 92
    "FX_COLOR_GREEN_AUTO_COLOR",    // 93
    "FX_COLOR_BLUE_AUTO_COLOR",     // 94
    "FX_WHITE_BALANCE",             // 95
    "RFX_PITCH",                    // 96
    "RFX_PITCH2",                   // 97
    "RFX_PITCH_HARM_1",             // 98
    "RFX_PITCH_HARM_2",             // 99
    "RFX_PITCH_HARM_3",             // 100
    "FX_3D_VIDEO_LEFT",             // 101
    "FX_3D_VIDEO_TOP",              // 102
    "FX_3D_VIDEO_RIGHT",            // 103
    "FX_3D_VIDEO_BOT",              // 104
    "FX_ROTATION_X",                // 105
    "FX_ROTATION_Y",                // 106
    "FX_COLOR_BACKGROUND",          // 107
    "FX_COLOR_BORDER",              // 108
    "FX_GENERAL_VFX_PLUGIN_EFFECT", // 109
    "FX_SHADOW_ANGLE",              // 110
    "FX_SHADOW_POWER",              // 111
    "FX_SHADOW_LUMA",               // 112
    "FX_MID_ANGLE",                 // 113
    "FX_MID_POWER",                 // 114
    "FX_MID_LUMA",                  // 115
    "FX_LIGHTS_ANGLE",              // 116
    "FX_LIGHTS_POWER",              // 117
    "FX_LIGHTS_LUMA",               // 118
};

// One row per id, with the id as the index, so a row may only be added or removed together with
// its id and its slot in kEffectIdNames. Unassigned ids keep a filler row with name -1 and
// ObjectKinds 0 so that later rows stay in place. The table is not const because SetSFXCurveColour
// writes to it. Ranges starting at INT32_MIN + 1 keep EFFECT_VALUE_MISSING (INT32_MIN) outside the
// valid values. Ids 18, 59 and 64 start at -32769, one below the usual minimum, and have that
// value as their default.
EffectParamDesc g_effectParams[EFFECT_PARAM_COUNT] = {
    {1811, 0x00FF7Du, 32767, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},        // 0
    {1812, 0xFFFFFFu, 32767, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},        // 1
    {1813, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 2
    {1814, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},       // 3
    {1815, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 4
    {1816, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 5
    {1817, 0x4E463Fu, 0, INT32_MIN + 1, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO}, // 6
    {1818, 0x00C297u, 0, INT32_MIN + 1, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO}, // 7
    {1819, 0xFFADEDu, 0, -32768, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 8
    {1820, 0x2ACFFEu, 0, -32768, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 9
    {1821, 0xF7B478u, 0, -32768, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 10
    {1826, 0x03E4FFu, 0, INT32_MIN + 1, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO}, // 11
    {1822, 0x8CC3D3u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 12
    {1823, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 13
    {1824, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 14
    {1825, 0x62848Du, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 15
    {1827, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 16
    {1828, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 17
    {1829, 0xFFFFFFu, -32769, -32769, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 18
    {1832, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 19
    {1830, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 20
    {1834, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 21
    {1831, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 22
    {1833, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 23
    {1835, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 24
    {1836, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 25
    {1837, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 26
    {1838, 0xFFFFFFu, -32768, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},       // 27
    {1839, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 28
    {1843, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 29
    {1841, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 30
    {1845, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 31
    {1846, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 32
    {1847, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 33
    {1848, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 34
    {1849, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 35
    {1844, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 36
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, 0},                        // 37
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, 0},                        // 38
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, 0},                        // 39
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, 0},                        // 40
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, 0},                        // 41
    {1857, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 42
    {1858, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 43
    {1859, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 44
    {1860, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 45
    {1861, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 46
    {1840, 0xFFFFFFu, 32767, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 47
    {1864, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 48
    {1865, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 49
    {1882, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 50
    {1866, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 51
    {1884, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 52
    {1885, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 53
    {1886, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 54
    {1887, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 55
    {1888, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 56
    {1889, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 57
    {2758, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},          // 58
    {1867, SFX_NO_COLOUR, -32769, -32769, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},     // 59
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, 0},                          // 60
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, 0},                          // 61
    {1890, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 1.0, SFX_KINDS_VIDEO},     // 62
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 1.0, 0},                          // 63
    {5413, SFX_NO_COLOUR, -32769, -32769, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},   // 64
    {1869, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 65
    {1870, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 66
    {1871, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 67
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, 0},                        // 68
    {3957, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 69
    {3958, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 70
    {3959, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 71
    {-1, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 1.0, 0},                     // 72
    {-1, SFX_NO_COLOUR, -32768, -32768, 32767, 0, 1, 0.0, 1.0, 0},                     // 73
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 74
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 75
    {3272, 0x6493DBu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 76
    {5414, SFX_NO_COLOUR, 0, -32768, 32767, 0, 0, 0.0, 100.0, SFX_KINDS_VIDEO},        // 77
    {3308, 0x00FF80u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 78
    {3309, 0xFF8080u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 79
    {1895, 0x00FF80u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 80
    {1896, 0xFF8080u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 81
    {1897, 0x00FF80u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 82
    {1898, 0xFF8080u, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 83
    {5415, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 84
    {3556, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 85
    {5416, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 86
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 87
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 88
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 89
    {3754, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 90
    {4216, 0xFFFFFFu, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 91
    {5230, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 92
    {5231, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 93
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 94
    {5232, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 95
    {5294, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 96
    {5295, 0x00FFFFu, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 97
    {5296, 0xFF0000u, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 98
    {5297, 0xFF4040u, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 99
    {5298, 0xFF8080u, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_AUDIO},            // 100
    {6208, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 101
    {6183, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 102
    {2144, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 103
    {2145, 0xFFFFFFu, 0, -32768, 32767, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO},            // 104
    {2155, 0xE591C2u, 0, INT32_MIN + 1, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO}, // 105
    {2156, 0x8CC3D3u, 0, INT32_MIN + 1, INT32_MAX, 1, 1, 0.0, 100.0, SFX_KINDS_VIDEO}, // 106
    {7481, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},        // 107
    {0, SFX_NO_COLOUR, 0, -32768, 32767, 0, 1, 0.0, 100.0, SFX_KINDS_VIDEO},           // 108
    {-1, SFX_NO_COLOUR, 0, -32768, 32767, 0, 0, 0.0, 100.0, 0},             // 109: by plug-in GUIDs
    {9148, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 110
    {9149, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 111
    {9150, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 112
    {9151, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 113
    {9152, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 114
    {9153, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 115
    {9154, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 116
    {9155, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 117
    {9156, 0x00FF00u, 0, -32768, 32767, 1, 0, 0.0, 100.0, SFX_KINDS_VIDEO}, // 118
};

// The descriptor of a table id; null for an invalid id and for the plug-in id 109, whose
// descriptors would come from a registry keyed by the two GUIDs (empty in this program).
EffectParamDesc* Entry(EffectParamId id, REFGUID plugin = GUID_NULL, REFGUID param = GUID_NULL) {
    (void)plugin, (void)param;
    // The range check protects the array access below. Id 109 is a valid index with a row of its
    // own, but that row only holds the position; it is refused here so that its placeholder
    // numbers do not reach a caller.
    if (!IsValidEffectParamId(id) || id == FX_GENERAL_VFX_PLUGIN_EFFECT)
        return nullptr;
    // Points into the table itself, so it stays valid for the whole process and a write through it
    // is seen by later queries.
    return &g_effectParams[id];
}

// Display range used for id 109 and any parameter without an entry.
constexpr int32_t kPluginMin = -32768;
// Together with kPluginMin this must stay a non-empty span, since SFXValueToDisplay divides by the
// difference (65535).
constexpr int32_t kPluginMax = 32767;
// Lower end of the fallback display range. A missing entry therefore converts exactly like an
// ordinary row such as RFX_BRIGHTNESS, which has the same four limits.
constexpr double kPluginDisplayMin = 0.0;
// Must differ from kPluginDisplayMin, because SFXDisplayToValue divides by their difference.
constexpr double kPluginDisplayMax = 100.0;

} // namespace

// Maps in a single step: each leader returned here (76, 79, 86, 93) maps to itself, so applying
// the function twice changes nothing. A new group has to keep that property, as there is no loop
// to follow a chain. The id is not validated.
EffectParamId GetEffectLeaderId(EffectParamId id) {
    switch (id) {
    case FX_GAMMA_TYPE:
        return FX_BRIGHT_GAMMA;
    case RFX_CLRCORR_ANGLE:
        return RFX_CLRCORR_LEVEL;
    // The three crop sides share the switch of FX_CROP, while their values remain separate
    // parameters with their own rows.
    case FX_CROP_TOP:
    case FX_CROP_RIGHT:
    case FX_CROP_BOTTOM:
        return FX_CROP;
    // Only 94 follows 93. FX_COLOR_RED_AUTO_EXPOSURE (92) is not part of this pair and falls to
    // the default case with its own switch.
    case FX_COLOR_BLUE_AUTO_COLOR:
        return FX_COLOR_GREEN_AUTO_COLOR;
    // Covers ungrouped ids, the leaders themselves, 109 and invalid ids, which come back
    // unchanged. A caller that indexes with the result still needs IsValidEffectParamId.
    default:
        return id;
    }
}

// The fallback is used only when there is no entry. An unassigned id such as 37 does have a row,
// so it yields that row's default of 0 whatever fallback is passed. Passing EFFECT_VALUE_MISSING
// as the fallback lets a caller tell a missing entry apart, as no row has that default.
int32_t GetSFXDefaultValue(const EffectParamId& id, int32_t fallback, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->DefaultValue : fallback;
}

// A missing entry gives -32768, which is also the real minimum of most rows, so the result cannot
// serve as a test for a valid id.
int32_t GetSFXMinValue(EffectParamId id, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->MinValue : kPluginMin;
}

// Not to be derived from the minimum: ids 8 to 10 run from -32768 up to INT32_MAX, so their range
// is far from symmetric.
int32_t GetSFXMaxValue(EffectParamId id, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->MaxValue : kPluginMax;
}

// Both outputs are written in every case, so neither pointer may be null. The limits come from the
// same row, and an invalid id or 109 gives -32768 and 32767.
void GetSFXValueRange(EffectParamId id, int32_t* min, int32_t* max) {
    const EffectParamDesc* e = Entry(id);
    *min = e ? e->MinValue : kPluginMin;
    *max = e ? e->MaxValue : kPluginMax;
}

// A result without text can be -1 (missing entry or unassigned row) or 0 (a real effect without a
// name, such as FX_SEL_BLUR). LoadEffectText turns both into an empty string, so callers should
// not test for -1 alone.
int32_t GetSFXNameTextId(EffectParamId id, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->NameTextId : -1;
}

// The entry is taken as non-const, unlike in the neighbouring queries, because the atomic_ref is
// formed on a mutable COLORREF.
COLORREF GetSFXCurveColour(EffectParamId id, REFGUID plugin, REFGUID param) {
    EffectParamDesc* e = Entry(id, plugin, param);
    // Atomic because SetSFXCurveColour may store the colour from another thread. Relaxed order is
    // enough: the colour is a single value and no other data is published along with it.
    // SFX_NO_COLOUR can mean a missing entry or a row without a colour.
    return e ? std::atomic_ref<COLORREF>(e->CurveColour).load(std::memory_order_relaxed) : SFX_NO_COLOUR;
}

// Changes the table row shared by all objects, not a setting of one object. The colour is not
// checked: SFX_NO_COLOUR removes a colour, and a row that had none can be given one.
bool SetSFXCurveColour(EffectParamId id, COLORREF colour, REFGUID plugin, REFGUID param) {
    EffectParamDesc* e = Entry(id, plugin, param);
    if (!e)
        return false;
    // Pairs with the relaxed load in GetSFXCurveColour. A concurrent reader gets either the old or
    // the new colour, never a mix of the two.
    std::atomic_ref<COLORREF>(e->CurveColour).store(colour, std::memory_order_relaxed);
    return true;
}

// Independent of the curve colour: RFX_PLANE_PROJECTION (91) and ids 97 to 100 have a colour but
// flag 0, so neither property can be inferred from the other.
uint8_t GetSFXContinuousFlag(EffectParamId id, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->ContinuousFlag : 0;
}

// The flag alone does not prove that an effect exists: the unassigned row 37 has it set, with
// ObjectKinds 0 and no name. It is 0 for FX_ANTIFLIMMER, 109 and the colour wheel ids 110 to 118.
uint8_t GetSFXListedFlag(EffectParamId id, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->ListedFlag : 0;
}

// Meant for masking against an object's kind bits. The audio mask 0x2B and the video mask 0x12010
// do not overlap, and 0 matches no object, so missing entries and unassigned rows drop out of such
// a test without special handling.
uint32_t GetSFXObjectKinds(EffectParamId id, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    return e ? e->ObjectKinds : 0;
}

// Takes no GUIDs, so 109 fails here like an invalid id. An unassigned id succeeds and delivers its
// filler row, so success does not mean the parameter has an effect.
bool GetSFXDescriptor(EffectParamId id, const EffectParamDesc** out) {
    const EffectParamDesc* e = Entry(id);
    // On failure the output is left untouched, so a caller must check the result before using its
    // pointer.
    if (!e || !out)
        return false;
    *out = e;
    // The caller gets a read-only view of the live row, not a copy, and must not free it. A later
    // SetSFXCurveColour changes what it shows.
    return true;
}

// Nothing is clamped: a value outside the range gives a display number outside the display range
// by the same straight line.
double SFXValueToDisplay(EffectParamId id, int32_t value, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    // The limits are held as double because the span of a wide row does not fit in int32_t: for
    // RFX_X_POSITION it is 4294967294. A double represents every int32_t exactly, so the limits
    // lose nothing.
    double lo = e ? e->MinValue : kPluginMin, hi = e ? e->MaxValue : kPluginMax;
    // The display range differs per row as well: most use 0 to 100, but FX_MIRROR_VERT, for
    // example, uses 0 to 1.
    double dlo = e ? e->DisplayMin : kPluginDisplayMin, dhi = e ? e->DisplayMax : kPluginDisplayMax;
    // For RFX_BRIGHTNESS, value 0 gives 0 + 32768 * 100 / 65535, about 50.0008 and not exactly 50,
    // since the range has one more step below zero than above. For RFX_LENSE the default -32769 is
    // the minimum and gives exactly 0. Each row has a maximum above its minimum, which keeps the
    // divisor above zero; a new row must too.
    return dlo + (static_cast<double>(value) - lo) * (dhi - dlo) / (hi - lo);
}

// Going to the display and back restores the value as long as the display number is not shortened
// on the way. A number rounded for the user can land on a neighbouring value.
int32_t SFXDisplayToValue(EffectParamId id, const double& display, REFGUID plugin, REFGUID param) {
    const EffectParamDesc* e = Entry(id, plugin, param);
    double lo = e ? e->MinValue : kPluginMin, hi = e ? e->MaxValue : kPluginMax;
    double dlo = e ? e->DisplayMin : kPluginDisplayMin, dhi = e ? e->DisplayMax : kPluginDisplayMax;
    // For RFX_BRIGHTNESS, display 50 gives -32768 + 50 * 65535 / 100 = -0.5, which rounds away
    // from zero to -1, not to 0. The result is not limited here: display 110 gives 39320.5, above
    // the maximum of 32767, so a caller taking free input has to clamp it with GetSFXValueRange.
    return RoundToInt(lo + (display - dlo) * (hi - lo) / (dhi - dlo), 0.5);
}

// Reads the name table directly instead of going through Entry, so 109 does return its identifier.
// "UNDEFINED" is also the stored name of unassigned ids, so it does not prove the id invalid. The
// text is static and must not be freed.
const char* GetEffectIdName(EffectParamId id) {
    return IsValidEffectParamId(id) ? kEffectIdNames[id] : "UNDEFINED";
}

std::string LoadEffectText(int32_t textId) {
    // 0 has to be caught here, because the negative test below lets it through.
    if (textId == 0 || textId == -1 || textId == -2)
        return std::string();
    // Stops the remaining negative ids before the cast to UINT, which would turn -3 into
    // 4294967293 and ask for an unrelated resource.
    if (textId < 0)
        return std::string();
    return LoadResString(static_cast<UINT>(textId));
}

// An empty result has several causes: a missing entry, a row whose text id is 0 or -1, or a
// resource that yields no text. Use GetEffectIdName where a name is needed for each id.
std::string GetSFXDisplayName(EffectParamId id) {
    const EffectParamDesc* e = Entry(id);
    return e ? LoadEffectText(e->NameTextId) : std::string();
}

// Works only with texts from the same string resources, since it compares display names and not
// identifiers: "RFX_VOLUME" is found only if a display name happens to read so. For stored data
// the numeric id is the steadier key.
EffectParamId FindSFXIdByDisplayName(const char* text) {
    // Must precede the loop, as comparing a std::string with a null pointer is undefined.
    if (!text)
        return -1;
    // Each step loads the name again through LoadEffectText, so a miss costs a full pass over the
    // ids; avoid calling this in a tight loop. If two ids share a display name, the lower one
    // wins. An empty text matches the first id without a name, which is 37 at the latest, so
    // callers that treat empty as no match must test for it themselves.
    for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id)
        if (GetSFXDisplayName(id) == text)
            return id;
    // -1 is not a valid id, so it can be passed on to the table queries, which then answer as for
    // a missing entry.
    return -1;
}
