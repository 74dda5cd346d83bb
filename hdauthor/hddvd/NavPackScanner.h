// Navigation-pack scanner of client program streams and the scan-info file it writes.
#pragma once

#include "api/HdErrors.h"
#include "support/HdMem.h"

#include <cstdint>

namespace hdauthor {

inline constexpr uint32_t kPackSize = 2048;
inline constexpr uint32_t kScanRecordSize = 48;
inline constexpr uint32_t kScanInfoHeaderSize = 8;
inline constexpr uint32_t kScanInfoVersion = 1;
inline constexpr uint32_t kScanVobuPacks = 2304; // packs one unit may hold

inline constexpr HdResult kErrNotAPack = HdCode401(9002);        // 0x0401232A
inline constexpr HdResult kErrScanInfoVersion = HdCode401(9003); // 0x0401232B
inline constexpr HdResult kErrWriteDestination = HdCode401(9004);
inline constexpr HdResult kErrReadSource = HdCode401(9005);
inline constexpr HdResult kErrVobuOverflow = HdCode401(3017); // 0x04010BC9

// Byte offsets inside a navigation pack.
inline constexpr uint32_t kPciOffset = 311;
inline constexpr uint32_t kDsiOffset = 1294;
inline constexpr uint32_t kSearchInfoOffset = kDsiOffset + 362; // 42 big-endian words

// True when the pack has the fixed layout of a navigation pack (pack header included).
bool IsNavigationPack(const uint8_t* pack);
// Writes the default VOBU search information (no neighbours known) into a navigation pack.
void ResetVobuSearchInfo(uint8_t* pack);

// Reads a scan-info file: *records is replaced by a block of (file size - 8) bytes of 48-byte
// records, *packCount receives the stream's pack total. A file under 8 bytes reads as nothing.
HdResult ReadScanInfoFile(const wchar_t* fileName, HdMemBlock* records, uint32_t* packCount);

} // namespace hdauthor
