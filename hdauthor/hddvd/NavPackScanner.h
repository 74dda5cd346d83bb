// Navigation-pack scanner of client program streams and the scan-info file it writes.
#pragma once

#include "api/HdErrors.h"
#include "support/HdBytes.h"
#include "support/HdMem.h"

#include <cstdint>

namespace hdauthor {

inline constexpr uint32_t kPackSize = 2048;
inline constexpr uint32_t kScanRecordSize = 48;
inline constexpr uint32_t kScanInfoHeaderSize = 8;
inline constexpr uint32_t kScanInfoVersion = 1;
inline constexpr uint32_t kScanVobuPacks = 2304; // packs one unit may hold

// The words of a 48-byte scan record (one per VOBU), 32-bit little-endian.
enum ScanRecordWord : uint32_t {
    kScanFirstSector = 0,
    kScanLastSector,
    kScanPackClock,
    kScanStartTime,
    kScanFrames,
    kScanObjectNumber,
    kScanCell,
    kScanReference1,
    kScanReference2,
    kScanReference3
};

// Record `index` of a block of scan records.
inline const uint8_t* ScanRecordAt(const uint8_t* records, uint32_t index) {
    return records + static_cast<size_t>(index) * kScanRecordSize;
}
inline uint32_t GetScanRecordWord(const uint8_t* record, ScanRecordWord word) {
    return HdReadLe32(record + 4 * word);
}
inline uint32_t GetScanRecordWord(const uint8_t* records, uint32_t index, ScanRecordWord word) {
    return GetScanRecordWord(ScanRecordAt(records, index), word);
}
inline void PutScanRecordWord(uint8_t* record, ScanRecordWord word, uint32_t value) {
    HdWriteLe32(record + 4 * word, value);
}
// Records in a block (0 for a null block).
uint32_t HdScanRecordCount(const uint8_t* records);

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
