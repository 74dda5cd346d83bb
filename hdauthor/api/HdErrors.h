// The library's 32-bit error codes: 0 success; facility 0x401 (HD DVD, multiplexers, scanner) or
// 0x403 (Blu-ray) in bits 16..27 with the message id in the low 16 bits; Win32 error numbers and
// the HRESULTs below pass through unchanged.
#pragma once

#include <cstdint>

using HdResult = uint32_t;

inline constexpr HdResult HD_OK = 0;
inline constexpr HdResult HD_E_INVALIDARG = 0x80070057u;
inline constexpr HdResult HD_E_OUTOFMEMORY = 0x8007000Eu;
inline constexpr HdResult HD_E_FAIL = 0x80004005u;

inline constexpr uint32_t HD_FACILITY_HDDVD = 0x401;
inline constexpr uint32_t HD_FACILITY_BLURAY = 0x403;

constexpr HdResult HdMakeCode(uint32_t facility, uint32_t id) {
    return ((facility & 0xFFFu) << 16) | (id & 0xFFFFu);
}
constexpr HdResult HdCode401(uint32_t id) {
    return HdMakeCode(HD_FACILITY_HDDVD, id);
}
constexpr HdResult HdCode403(uint32_t id) {
    return HdMakeCode(HD_FACILITY_BLURAY, id);
}
// The multiplexer codes 3001, 3002, 3005 and 3010 also occur with bit 31 set.
constexpr HdResult HdNegative(HdResult code) {
    return code | 0x80000000u;
}

constexpr uint32_t HdCodeFacility(HdResult code) {
    return (code >> 16) & 0xFFFu;
}
constexpr uint32_t HdCodeId(HdResult code) {
    return code & 0xFFFFu;
}
constexpr bool HdIsLibraryCode(HdResult code) {
    return HdCodeFacility(code) == HD_FACILITY_HDDVD || HdCodeFacility(code) == HD_FACILITY_BLURAY;
}

// Invalid-argument codes of the two facilities (message id 87).
inline constexpr HdResult HD_ERR_INVALIDARG_401 = HdCode401(87);
inline constexpr HdResult HD_ERR_INVALIDARG_403 = HdCode403(87);
// Cancelled by the user through a progress callback.
inline constexpr HdResult HD_ERR_CANCELLED_401 = HdCode401(0);
inline constexpr HdResult HD_ERR_CANCELLED_403 = HdCode403(0);

// Version texts of the four disc kinds (ids 100..103); no code carries them.
inline constexpr uint32_t HD_MSG_VERSION_HDDVD = 100;
inline constexpr uint32_t HD_MSG_VERSION_BDAV = 101;
inline constexpr uint32_t HD_MSG_VERSION_BDMV = 102;
inline constexpr uint32_t HD_MSG_VERSION_AVCHD = 103;

// Codes of the H.264 parameter-set parser (no text).
inline constexpr HdResult HD_ERR_H264_NO_DATA = 0x85000064u;
inline constexpr HdResult HD_ERR_H264_FIRST = 0x85000C1Cu;
inline constexpr HdResult HD_ERR_H264_LAST = 0x85000C1Fu;

// Description values beyond what the disc can hold, shared by both description readers.
inline constexpr HdResult HD_ERR_CHAPTER_ORDER = HdCode401(1036);
inline constexpr HdResult HD_ERR_CHAPTER_BEYOND_CLIP = HdCode401(1037);
inline constexpr HdResult HD_ERR_BUTTON_OUTSIDE = HdCode401(1038);
inline constexpr HdResult HD_ERR_CHAPTER_COUNT = HdCode401(1039);
inline constexpr HdResult HD_ERR_NO_PICTURE = HdCode401(1040);
inline constexpr HdResult HD_ERR_NO_TITLE = HdCode401(1041);
