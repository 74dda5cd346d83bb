// Scan of a finished Blu-ray clip or menu stream (192-byte source packets): PIDs, packet count,
// recording rate, one entry per video picture start, the first graphics packet; the AVC
// parameter scan for the AVCHD extension data; the chapter-time lookup and the EP size code.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdProject.h"

#include <windows.h>

#include <cstdint>
#include <vector>

inline constexpr uint32_t kBdScanPieceBytes = 6144; // 32 source packets
inline constexpr uint32_t kBdAvcVideoPid = 0x1011;
inline constexpr uint32_t kBdMenuGraphicsPid = 0x1400;
inline constexpr uint32_t kBdScanMaxAudio = 8;

inline constexpr uint32_t kBdPictureOther = 0;
inline constexpr uint32_t kBdPictureI = 1;
inline constexpr uint32_t kBdPictureP = 2;
inline constexpr uint32_t kBdPictureB = 3;

inline constexpr HdResult kBdErrNoSync = HdCode403(5030);
inline constexpr HdResult kBdErrPat = HdCode403(5031);
inline constexpr HdResult kBdErrPmt = HdCode403(5032);
inline constexpr HdResult kBdErrNoMpegSync = HdCode403(5033);
inline constexpr HdResult kBdErrNotPicture = HdCode403(5034);
inline constexpr HdResult kBdErrNoPts = HdCode403(5035);
// A stream whose packets share one arrival time, or that holds no video picture: nothing to
// take the rate or the times from.
inline constexpr HdResult kBdErrScanNoData = ERROR_INVALID_DATA;

struct BdScanEntry {
    uint32_t packet;      // source packet (from 0) that begins the PES packet
    uint32_t pictureType; // kBdPicture...
    uint64_t pts;         // 33-bit, 90 kHz
};
using BdScanList = std::vector<BdScanEntry>;

// What one scan finds; ScanClipStream copies it into the record.
struct BdStreamScan {
    uint32_t pmtPid = 0;
    uint32_t pcrPid = 0;
    uint32_t videoPid = 0;
    uint32_t graphicsPid = 0;
    uint32_t audioCount = 0;
    uint32_t audioPids[kBdScanMaxAudio] = {};
    uint32_t recordingRate = 0; // bytes per second
    uint32_t packetCount = 0;
    uint32_t firstVideoPacket = 0;
    uint32_t firstGraphicsPacket = 0;
    uint64_t duration = 0; // 90 kHz
    uint32_t inTime = 0;   // 45 kHz
    uint32_t outReference = 0;    // 45 kHz: the last picture shown
    uint32_t pictureDuration = 0; // 45 kHz, 0 with a single picture
};

// Progress after each piece: fraction = 65536 * bytes scanned / file size. A non-zero answer
// stops the scan with that code.
using BdScanProgressFn = HdResult (*)(void* user, uint32_t fraction);

// The whole scan of one stream file. The list is handed out only on success.
HdResult ScanTransportStream(const wchar_t* path, BdScanProgressFn progress, void* user, BdStreamScan* out,
                             BdScanList* entries);

// Scans the stream of a record (phase 2 for clips, 4 for menus) and stores the results in it.
// firstGraphics (optional) receives the first packet of PID 0x1400 that is not packet 0.
HdResult ScanClipStream(BdProjectContext* project, BdRecord* record, uint32_t recordIndex,
                        const wchar_t* path, BdScanList* entries, uint32_t* firstGraphics);

// Table parsers on one source packet (192 bytes). *pmtPid is kept when the PAT names none.
HdResult ParsePat(const uint8_t* packet, uint32_t* pmtPid);
HdResult ParsePmt(const uint8_t* packet, uint32_t* pcrPid, uint32_t* videoPid, uint32_t* audioPids,
                  uint32_t* audioCount, uint32_t* graphicsPid);

// Picture type of the video PES whose header begins at byte pesOffset (8 or after the
// adaptation field) of the source
// packet with absolute number packetNumber. For H.264 it reads on from that packet in the open
// file and puts the file position back.
HdResult ClassifyPicture(HANDLE file, uint32_t packetNumber, const uint8_t* packet, uint32_t pesOffset,
                         uint32_t* pictureType);

// profile_idc, level_idc and the constraint flags from the first SPS of the record's source.
HdResult ScanBdAvcParameters(BdProjectContext* project, BdRecord* record);

// Entry-point time (45 kHz) of a chapter time (90 kHz); packetLimit != 0 looks up by packet.
uint32_t FindMarkTime(const BdScanList& entries, uint64_t time, uint32_t packetLimit);

// Size class 1..7 of an EP distance in bytes.
uint32_t EpSizeCode(uint64_t bytes);
