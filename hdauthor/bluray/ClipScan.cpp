// Clip stream scan. Every length read from the stream is checked against the 192-byte packet
// before it is used; the H.264 look-ahead reads by absolute packet number.
#include "bluray/ClipScan.h"

#include "h264/H264Parser.h"
#include "h264/H264Source.h"
#include "support/HdBytes.h"
#include "support/HdFailurePlace.h"
#include "support/HdFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A source packet is a four-byte arrival time prefix and a 188-byte transport packet, so the sync
// byte 0x47 is at offset 4 and the payload begins at 8 when there is no adaptation field.
constexpr uint32_t kPacket = 192;
constexpr uint32_t kAvcLookAheadPackets = 16;
constexpr uint32_t kAvcParameterPackets = 64;

// The 13-bit PID: the low five bits of the second transport header byte and all of the third.
uint32_t PidOf(const uint8_t* sp) {
    return ((sp[5] & 0x1Fu) << 8) | sp[6];
}

// Reads four bytes without a check, so the caller must make sure that at + 4 does not pass the
// packet's end.
bool IsVideoPesStart(const uint8_t* sp, uint32_t at) {
    return sp[at] == 0 && sp[at + 1] == 0 && sp[at + 2] == 1 && sp[at + 3] == 0xE0;
}

// First payload byte of the PES packet whose header begins at pes, or 0 when the header does
// not fit the packet.
uint32_t PesPayloadStart(const uint8_t* sp, uint32_t pes) {
    if (pes + 14 > kPacket) // room for the header up to its PTS
        return 0;
    // Nine fixed header bytes, then as many as the ninth one states: a header at 8 with a stated
    // length of 5 puts the payload at 22. Zero can mean failure because a real start is never
    // below 9.
    const uint32_t start = pes + 9 + sp[pes + 8];
    return start < kPacket ? start : 0;
}

// The section of a PSI packet: table start and the bytes up to the section end (CRC included).
HdResult SectionOf(const uint8_t* sp, uint32_t tableId, HdResult fault, const uint8_t** table,
                   uint32_t* sectionEnd) {
    // Byte 8 is the pointer field, the number of bytes to skip before the section; with 0 the
    // table starts at 9.
    const uint32_t start = 9u + sp[8];
    if (start + 3 > kPacket || sp[start] != tableId)
        return fault;
    // Twelve bits can state up to 4095 bytes, far more than a packet holds. A section that
    // continues in another packet is therefore refused, and the parsers may index freely up to the
    // returned end.
    const uint32_t length = ((sp[start + 1] & 0x0Fu) << 8) | sp[start + 2];
    if (start + 3 + length > kPacket)
        return fault;
    *table = sp + start;
    *sectionEnd = 3 + length;
    return HD_OK;
}

} // namespace

// Takes the PMT PID from the program list. The output stays untouched when no program is listed,
// so the scan tries the next PAT.
HdResult ParsePat(const uint8_t* packet, uint32_t* pmtPid) {
    if (!packet || !pmtPid)
        return HD_ERR_INVALIDARG_403;
    const uint8_t* t = nullptr;
    uint32_t end = 0;
    if (const HdResult err = SectionOf(packet, 0x00, kBdErrPat, &t, &end))
        return err;
    const uint32_t length = end - 3;
    if (length < 9)
        return kBdErrPat;
    // The length includes five header bytes and four of CRC, the rest being four-byte entries: 13
    // means one program, 17 two.
    const uint32_t count = (length - 9) / 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = t + 8 + 4 * i;
        // Program number 0 points to the network information, not to a PMT. Of several real
        // programs the last one wins.
        if (((e[0] << 8) | e[1]) != 0)
            *pmtPid = ((e[2] & 0x1Fu) << 8) | e[3];
    }
    return HD_OK;
}

// Sorts the program's streams by type into video, audio and graphics PIDs. Audio PIDs are appended
// at the count passed in, so the caller must set it to zero first.
HdResult ParsePmt(const uint8_t* packet, uint32_t* pcrPid, uint32_t* videoPid, uint32_t* audioPids,
                  uint32_t* audioCount, uint32_t* graphicsPid) {
    if (!packet || !pcrPid || !videoPid || !audioPids || !audioCount || !graphicsPid)
        return HD_ERR_INVALIDARG_403;
    const uint8_t* t = nullptr;
    uint32_t end = 0;
    if (const HdResult err = SectionOf(packet, 0x02, kBdErrPmt, &t, &end))
        return err;
    // Twelve bytes up to the stream loop and four of CRC are the least a PMT can have.
    if (end < 12 + 4)
        return kBdErrPmt;
    *pcrPid = ((t[8] & 0x1Fu) << 8) | t[9];
    const uint32_t infoLength = ((t[10] & 0x0Fu) << 8) | t[11];
    const uint32_t loopEnd = end - 4;
    // The descriptor lengths come from the stream and may point past the section. The loop
    // condition then simply ends the walk, since it requires a whole five-byte entry before the
    // CRC.
    for (uint32_t at = 12 + infoLength; at + 5 <= loopEnd;) {
        const uint32_t type = t[at];
        const uint32_t pid = ((t[at + 1] & 0x1Fu) << 8) | t[at + 2];
        const uint32_t esInfo = ((t[at + 3] & 0x0Fu) << 8) | t[at + 4];
        // MPEG-2, H.264 and VC-1 video.
        if (type == 0x02 || type == 0x1B || type == 0xEA)
            *videoPid = pid;
        else if ((type == 0x03 || type == 0x80 || type == 0x81) && *audioCount < kBdScanMaxAudio)
            audioPids[(*audioCount)++] = pid;
        else if (type == 0x91)
            *graphicsPid = pid;
        at += 5 + esInfo;
    }
    return HD_OK;
}

namespace {

// Offset of the byte after the next 00 00 01 at or after from, or 0 when there is none.
size_t NextStartCode(const std::vector<uint8_t>& b, size_t from) {
    // Zero is free to mean none, because a found position is at least 3.
    const size_t at = HdFindStartCode(b.data(), from, b.size());
    return at == kHdNoStartCode ? 0 : at + 3;
}

// Splits collected H.264 bytes into NAL units and maps the first slice to a picture type. Only
// the slice header start is taken out of the stream (emulation bytes removed) and parsed.
HdResult SliceTypeOf(const std::vector<uint8_t>& bytes, uint32_t* pictureType) {
    constexpr size_t kSliceHeadBytes = 64;
    // Each search resumes behind the previous start code, so parameter sets and other units ahead
    // of the slice are passed over. A unit with seven bytes or fewer left is not looked at.
    for (size_t at = 0; (at = NextStartCode(bytes, at)) != 0 && bytes.size() - at > 7;) {
        const uint32_t nalType = bytes[at] & 0x1F;
        if (nalType >= 2 && nalType <= 4)
            return HD_OK; // data partitions: keep the preset
        if (nalType != 1 && nalType != 5)
            continue;
        uint8_t unit[kSliceHeadBytes];
        size_t n = 0;
        uint32_t zeros = 0;
        for (size_t j = at; j < bytes.size() && n < kSliceHeadBytes; ++j) {
            const uint8_t c = bytes[j];
            // Drops the emulation byte: 00 00 03 01 in the stream becomes 00 00 01 in the unit.
            // The zero count restarts, as the encoder's does.
            if (zeros >= 2 && c == 3) {
                zeros = 0;
                continue;
            }
            if (zeros >= 2 && c <= 1)
                break; // the next start code
            unit[n++] = c;
            zeros = c == 0 ? zeros + 1 : 0;
        }
        std::unique_ptr<hdauthor::H264NalInfo> info(new (std::nothrow) hdauthor::H264NalInfo{});
        if (!info)
            return HD_E_OUTOFMEMORY;
        hdauthor::H264BitReader reader(unit, static_cast<uint32_t>(n));
        if (const uint32_t err = hdauthor::ParseH264Nal(info.get(), &reader, nullptr))
            return err;
        // Types 5 to 9 repeat 0 to 4 with the promise that the whole picture uses the same type,
        // hence the pairs. Whatever is neither P nor B counts as I, 2 and 7 among them.
        const uint32_t sliceType = info->slice.slice_type;
        if (sliceType == 0 || sliceType == 5)
            *pictureType = kBdPictureP;
        else if (sliceType == 1 || sliceType == 6)
            *pictureType = kBdPictureB;
        else
            *pictureType = kBdPictureI;
        return HD_OK;
    }
    return HD_OK;
}

// Payload of one packet of the AVC PID: after the PES header when one starts at byte 8.
void AppendAvcPayload(const uint8_t* sp, std::vector<uint8_t>& out) {
    uint32_t from = 8;
    if (IsVideoPesStart(sp, 8)) {
        // When the PES header fills the packet or runs past it, there is no payload to take and
        // the packet adds nothing.
        from = PesPayloadStart(sp, 8);
        if (!from)
            return;
    }
    out.insert(out.end(), sp + from, sp + kPacket);
}

// Packets already in memory: numbers first .. first + count - 1.
struct PacketWindow {
    // Borrowed from the read buffer of the running scan. Packet n lies at (n - first) * 192, and
    // the pointer is no longer valid once that buffer is freed or refilled.
    const uint8_t* data = nullptr;
    uint64_t first = 0;
    uint32_t count = 0;
};

// Collects the H.264 payload from the packet with the given absolute number on, from memory
// while the window holds it and from the file after that (whose position is put back).
HdResult ClassifyAvc(HANDLE file, uint32_t packetNumber, const PacketWindow* window, uint32_t* pictureType) {
    *pictureType = kBdPictureB;
    // The preset B stands when the collected bytes contain no slice, so such a picture never
    // becomes an entry point.
    HdResult err = HD_OK;
    std::vector<uint8_t> collected;
    try {
        collected.reserve(kAvcLookAheadPackets * 184);
        uint64_t next = packetNumber;
        uint32_t taken = 0;
        // Packets of other PIDs are passed over without counting, so the look-ahead is 16 video
        // packets however widely they are spread.
        auto take = [&](const uint8_t* sp) -> HdResult {
            if (sp[4] != 0x47)
                return kBdErrNoSync;
            if (PidOf(sp) == kBdAvcVideoPid) {
                AppendAvcPayload(sp, collected);
                ++taken;
            }
            return HD_OK;
        };
        // Without a window, or for a packet before it, everything is read from the file.
        if (window && next >= window->first) {
            while (!err && taken < kAvcLookAheadPackets && next < window->first + window->count)
                err = take(window->data + (next++ - window->first) * kPacket);
        }
        if (!err && taken < kAvcLookAheadPackets) {
            // The scan reads the same handle sequentially, so its position is remembered here and
            // restored below; otherwise the next read would continue at the wrong packet.
            uint64_t remembered = 0;
            err = FileTell(file, &remembered);
            // Needs 64 bits: packet 25000000 begins at byte 4800000000, which is passed to the
            // seek as high part 1 and low part 505032704.
            const uint64_t at = next * kPacket;
            if (!err)
                err = FileSeek(file, static_cast<uint32_t>(at), static_cast<int32_t>(at >> 32), FILE_BEGIN);
            // A buffer of its own, because the scan is still working through the window's memory.
            std::vector<uint8_t> piece(kBdScanPieceBytes);
            while (!err && taken < kAvcLookAheadPackets) {
                uint32_t got = 0;
                err = FileReadSome(file, piece.data(), kBdScanPieceBytes, &got);
                // End of file is no error here; the type is found from what has been collected.
                if (err || got < kPacket)
                    break;
                for (uint32_t i = 0; i < got / kPacket && !err && taken < kAvcLookAheadPackets; ++i)
                    err = take(piece.data() + i * kPacket);
            }
            // Also done after a failed read, whose error then takes precedence over one from this
            // seek.
            const HdResult back = FileSeek(file, static_cast<uint32_t>(remembered),
                                           static_cast<int32_t>(remembered >> 32), FILE_BEGIN);
            if (!err)
                err = back;
        }
        if (!err)
            err = SliceTypeOf(collected, pictureType);
    } catch (const std::bad_alloc&) {
        err = HD_E_OUTOFMEMORY;
    }
    return err;
}

// Tells the codec by the first payload bytes. An access unit delimiter means H.264, where the type
// is known only after looking ahead; MPEG-2 gives it away in the same packet.
HdResult ClassifyInWindow(HANDLE file, uint32_t packetNumber, const uint8_t* packet, uint32_t pesOffset,
                          const PacketWindow* window, uint32_t* pictureType) {
    if (!packet || !pictureType || pesOffset < 8 || pesOffset >= kPacket)
        return HD_ERR_INVALIDARG_403;
    const uint32_t start = PesPayloadStart(packet, pesOffset);
    if (!start || start + 4 > kPacket)
        return kBdErrNoMpegSync;
    const uint8_t* p = packet + start;
    const uint32_t left = kPacket - start;
    // The delimiter is accepted only behind a four-byte start code. This test must come first, as
    // the MPEG-2 one below would reject the extra zero.
    if (left >= 5 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1 && p[4] == 0x09)
        return ClassifyAvc(file, packetNumber, window, pictureType);
    if (p[0] != 0 || p[1] != 0 || p[2] != 1)
        return kBdErrNoMpegSync;
    if (p[3] == 0xB3) {
        *pictureType = kBdPictureI;
        return HD_OK;
    }
    // After the start code come ten bits of temporal reference and then the coding type: a byte 5
    // of 0x10 gives 2, a P picture. The number is stored as it is, so the picture constants must
    // keep the MPEG-2 values 1, 2 and 3 for I, P and B.
    if (p[3] == 0x00) {
        if (left < 6)
            return kBdErrNoMpegSync;
        *pictureType = (p[5] >> 3) & 3u;
        return HD_OK;
    }
    return kBdErrNotPicture;
}

} // namespace

HdResult ClassifyPicture(HANDLE file, uint32_t packetNumber, const uint8_t* packet, uint32_t pesOffset,
                         uint32_t* pictureType) {
    return ClassifyInWindow(file, packetNumber, packet, pesOffset, nullptr, pictureType);
}

namespace {

struct ScanState {
    HANDLE file = INVALID_HANDLE_VALUE;
    BdStreamScan result;
    BdScanList entries;
    // Starts at the maximum so that the first measured step replaces it.
    uint32_t smallestStep = 0xFFFFFFFFu;
    uint32_t previousArrival = 0;
    PacketWindow window;
};

// Adds one entry for a PES start. An error here ends the whole scan, so pictures are never
// silently left out of the list.
HdResult AddPicture(ScanState& s, uint32_t packetNumber, const uint8_t* sp, uint32_t pes) {
    HdU64Pair pts{};
    // Checked before the PTS is read, since it proves that the header up to its PTS lies inside
    // the packet.
    if (!PesPayloadStart(sp, pes))
        return kBdErrNoMpegSync;
    // The pointer is shifted so that the PES header is again 8 bytes in, as in a packet without an
    // adaptation field.
    if (const HdResult err = ReadSourcePacketPts(sp + pes - 8, &pts))
        return err;
    uint32_t type = 0;
    if (const HdResult err = ClassifyInWindow(s.file, packetNumber, sp, pes, &s.window, &type))
        return err;
    s.entries.push_back({packetNumber, type, (static_cast<uint64_t>(pts.high) << 32) | pts.low});
    return HD_OK;
}

HdResult ScanPacket(ScanState& s, const uint8_t* sp, bool firstOfPiece) {
    BdStreamScan& r = s.result;
    if (sp[4] != 0x47)
        return kBdErrNoSync;
    // The top two bits of the prefix are not part of the time, which leaves 30 bits.
    const uint32_t arrival = ((sp[0] & 0x3Fu) << 24) | (sp[1] << 16) | (sp[2] << 8) | sp[3];
    const uint32_t pid = PidOf(sp);
    // When the 30-bit time wraps, from 0x3FFFFFFF to 0 for instance, the unsigned difference is
    // 0xC0000001 and the minimum ignores it. Null packets are not measured themselves but still
    // become the previous arrival.
    if (!firstOfPiece && pid != 0x1FFF)
        s.smallestStep = std::min(s.smallestStep, arrival - s.previousArrival);
    s.previousArrival = arrival;
    const uint32_t number = r.packetCount;
    // The PAT is read until it yields a PMT PID, the PMT until it yields a video PID; later tables
    // are ignored. Video packets that come before both are counted but not examined.
    if (!r.pmtPid && pid == 0) {
        if (const HdResult err = ParsePat(sp, &r.pmtPid))
            return err;
    } else if (!r.videoPid && r.pmtPid && pid == r.pmtPid) {
        // A PMT without video is parsed again at its next occurrence, and its audio PIDs would
        // otherwise be listed twice.
        r.audioCount = 0;
        if (const HdResult err =
                ParsePmt(sp, &r.pcrPid, &r.videoPid, r.audioPids, &r.audioCount, &r.graphicsPid))
            return err;
    }
    // Zero stands for not seen yet, so packet 0 is never recorded as the first.
    if (pid == kBdMenuGraphicsPid && !r.firstGraphicsPacket && number != 0)
        r.firstGraphicsPacket = number;
    if (r.videoPid && pid == r.videoPid) {
        if (!r.firstVideoPacket && number != 0)
            r.firstVideoPacket = number;
        // The PES start follows the adaptation field, whatever its length: single-packet
        // pictures carry stuffing there.
        const uint32_t pes = (sp[7] & 0x20) ? 9u + sp[8] : 8u;
        if (pes + 4 <= kPacket && IsVideoPesStart(sp, pes)) {
            if (const HdResult err = AddPicture(s, number, sp, pes))
                return err;
        }
    }
    // Every packet counts, null packets too, because the number times 192 must remain the file
    // offset that the look-ahead seeks to.
    ++r.packetCount;
    return HD_OK;
}

HdResult FinishScan(ScanState& s) {
    BdStreamScan& r = s.result;
    // The step is the divisor in the next statement, so zero must be refused here.
    if (s.entries.empty() || s.smallestStep == 0)
        return kBdErrScanNoData;
    // 188 bytes times 27 MHz, divided by the ticks between packets, gives bytes per second: a step
    // of 846 makes 6000000.
    r.recordingRate = static_cast<uint32_t>(5076000000ull / s.smallestStep);
    const BdScanEntry& first = s.entries.front();
    // The clip ends with the last picture shown, which is not the last I picture (a playlist
    // ending there would cut the clip's last group of pictures) nor, with B pictures, the last
    // one in the stream. A picture lasts the smallest step between presentation times.
    std::vector<uint64_t> shown;
    shown.reserve(s.entries.size());
    for (const BdScanEntry& e : s.entries)
        shown.push_back(e.pts);
    std::sort(shown.begin(), shown.end());
    uint64_t step = 0;
    // Equal times are skipped, so a repeated PTS cannot make the step zero. A single picture
    // leaves it at zero.
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i] > shown[i - 1] && (step == 0 || shown[i] - shown[i - 1] < step))
            step = shown[i] - shown[i - 1];
    // Stays in 90 kHz ticks and does not include the last picture's own display time, unlike the
    // halved values below.
    r.duration = shown.back() - first.pts;
    // Halving gives 45 kHz units and makes the 33-bit PTS fit 32 bits: 90000 becomes 45000.
    r.inTime = static_cast<uint32_t>(first.pts >> 1);
    r.outReference = static_cast<uint32_t>(shown.back() >> 1);
    r.pictureDuration = static_cast<uint32_t>(std::min<uint64_t>(step >> 1, 0xFFFFFFFFu));
    return HD_OK;
}

} // namespace

// Runs the stream once through ScanPacket and derives the totals in FinishScan. Both outputs are
// written only after everything has succeeded, so on failure the caller's data is as before.
HdResult ScanTransportStream(const wchar_t* path, BdScanProgressFn progress, void* user, BdStreamScan* out,
                             BdScanList* entries) {
    if (!path || !out || !entries)
        return HD_ERR_INVALIDARG_403;
    uint64_t fileSize = 0;
    if (const HdResult err = FileGetInfoW(path, &fileSize, nullptr, nullptr, nullptr))
        return err;
    ScanState s;
    if (const HdResult err = FileOpenW(path, HD_OPEN_READ, &s.file))
        return err;
    HdResult err = HD_OK;
    try {
        // Many pieces per read; each 6144-byte piece is still scanned and reported on its own.
        constexpr uint32_t kReadBytes = 64 * kBdScanPieceBytes;
        std::vector<uint8_t> buffer(kReadBytes);
        bool more = true;
        while (more && !err) {
            uint32_t got = 0;
            err = FileReadSome(s.file, buffer.data(), kReadBytes, &got);
            if (err || got == 0)
                break;
            // A short read is taken as the end of the file.
            more = got == kReadBytes;
            // Set before the packets are scanned, while the packet count still equals the number
            // of the buffer's first packet.
            s.window = {buffer.data(), s.result.packetCount, got / kPacket};
            for (uint32_t offset = 0; offset < got && !err; offset += kBdScanPieceBytes) {
                // An incomplete packet at the end of the file is dropped by the division.
                const uint32_t packets = std::min(kBdScanPieceBytes, got - offset) / kPacket;
                for (uint32_t i = 0; i < packets && !err; ++i)
                    err = ScanPacket(s, buffer.data() + offset + i * kPacket, i == 0);
                if (err)
                    break;
                if (progress) {
                    const uint64_t scanned = static_cast<uint64_t>(s.result.packetCount) * kPacket;
                    // 65536 stands for the complete file, so the halfway point reports 32768. The
                    // cap covers a file that grew after its size was taken.
                    const uint32_t fraction =
                        fileSize
                            ? static_cast<uint32_t>(std::min<uint64_t>(scanned * 65536 / fileSize, 65536))
                            : 65536;
                    // The callback's result becomes the scan's, so it can stop the run by
                    // returning an error.
                    err = progress(user, fraction);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        err = HD_E_OUTOFMEMORY;
    }
    FileClose(&s.file);
    if (!err)
        err = FinishScan(s);
    if (err)
        return err;
    *out = s.result;
    entries->swap(s.entries);
    return HD_OK;
}

namespace {

struct ScanReport {
    BdProjectContext* project;
    const BdRecord* record;
};

HdResult ReportScanPiece(void* user, uint32_t fraction) {
    auto* r = static_cast<ScanReport*>(user);
    const uint32_t phase = r->record->kind == kBdRecordMenu ? kBdPhaseMenuScan : kBdPhaseClipScan;
    return ReportBdProgress(r->project, phase, fraction, r->record);
}

} // namespace

// Copies the scan's findings into the record, which the clip information is later built from. The
// record is not touched when the scan itself fails.
HdResult ScanClipStream(BdProjectContext* project, BdRecord* record, uint32_t /*recordIndex*/,
                        const wchar_t* path, BdScanList* entries, uint32_t* firstGraphics) {
    if (!project || !record || !path || !entries)
        return HD_ERR_INVALIDARG_403;
    ScanReport report{project, record};
    BdStreamScan scan;
    if (const HdResult err = ScanTransportStream(path, ReportScanPiece, &report, &scan, entries))
        return err;
    record->pmtPid = scan.pmtPid;
    record->pcrPid = scan.pcrPid;
    record->reserved = 0;
    record->recordingRate = scan.recordingRate;
    record->packetCount = scan.packetCount;
    record->firstVideoPacket = scan.firstVideoPacket;
    record->videoPid = scan.videoPid;
    // Fills in PIDs only; how many audio streams the record has is not changed here.
    for (uint32_t i = 0; i < scan.audioCount && i < kBdMaxAudio; ++i)
        record->audio[i].pid = scan.audioPids[i];
    record->graphicsPid = scan.graphicsPid;
    record->duration = scan.duration;
    // A clip's marks must lie within it; later ones would all fall onto its last entry point.
    if (record->kind == kBdRecordClip)
        for (size_t i = 0; i < record->marks.size(); ++i)
            if (record->marks[i].time > scan.duration) {
                // Names the section and the chapter, counted from 1, for the error message. The
                // mark was compared directly with the duration, so both must be in the same units.
                hdauthor::NoteDescKey("", hdauthor::NumberedName("clip_%u", record->sectionNumber),
                                      hdauthor::NumberedName("chapter%u", static_cast<uint32_t>(i + 1)));
                return HD_ERR_CHAPTER_BEYOND_CLIP;
            }
    record->inTime = scan.inTime;
    record->outReference = scan.outReference;
    record->pictureDuration = scan.pictureDuration;
    if (firstGraphics)
        *firstGraphics = scan.firstGraphicsPacket;
    return HD_OK;
}

// Reads profile, level and constraint flags from the first sequence parameter set near the start
// of the source. Finding none is not an error: the record then keeps its values.
HdResult ScanBdAvcParameters(BdProjectContext* project, BdRecord* record) {
    if (!project || !record)
        return HD_ERR_INVALIDARG_403;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (const HdResult err = FileOpenW(record->source.c_str(), HD_OPEN_READ, &file))
        return err;
    HdResult err = HD_OK;
    std::vector<uint8_t> collected;
    try {
        std::vector<uint8_t> piece(kBdScanPieceBytes);
        uint32_t taken = 0;
        bool started = false;
        while (taken < kAvcParameterPackets) {
            uint32_t got = 0;
            err = FileReadSome(file, piece.data(), kBdScanPieceBytes, &got);
            if (err || got == 0)
                break;
            for (uint32_t i = 0; i < got / kPacket && taken < kAvcParameterPackets; ++i) {
                const uint8_t* sp = piece.data() + i * kPacket;
                if (sp[4] != 0x47) {
                    err = kBdErrNoSync;
                    break;
                }
                if (PidOf(sp) != kBdAvcVideoPid)
                    continue;
                const size_t before = collected.size();
                AppendAvcPayload(sp, collected);
                // Collecting begins at an access unit delimiter. Until one is seen, each payload
                // is appended, tested and cut off again, and does not count towards the 64
                // packets.
                if (!started) {
                    const uint8_t* p = collected.data() + before;
                    const size_t n = collected.size() - before;
                    started = n >= 5 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1 && p[4] == 0x09;
                    if (!started) {
                        collected.resize(before);
                        continue;
                    }
                }
                ++taken;
            }
            if (err || got < kBdScanPieceBytes)
                break;
        }
    } catch (const std::bad_alloc&) {
        err = HD_E_OUTOFMEMORY;
    }
    FileClose(&file);
    if (err || collected.empty())
        return err;
    std::unique_ptr<hdauthor::H264NalInfo> info(new (std::nothrow) hdauthor::H264NalInfo{});
    if (!info)
        return HD_E_OUTOFMEMORY;
    hdauthor::H264BitReader source(collected.data(), static_cast<uint32_t>(collected.size()));
    while (source.BitsRemaining() / 8 > 7) {
        uint32_t skipped = 0, header = 0;
        // Running out of start codes ends the search normally. The header is only peeked at, so
        // the reader still stands on it when the unit is parsed.
        if (hdauthor::SkipToNextStartCode(&source, &skipped) || source.BitsRemaining() < 8 ||
            source.PeekBits(8, &header))
            break;
        const uint32_t nalType = header & 0x1F;
        if (nalType != hdauthor::kNalSps)
            continue;
        if (const uint32_t perr = hdauthor::ReadH264NalFromSource(info.get(), &source, nullptr))
            return perr;
        // Values already present take priority over those of the stream, though a unit that cannot
        // be parsed is reported even then.
        if (record->profileIdc || record->levelIdc)
            return HD_OK;
        record->profileIdc = info->sps.profile_idc;
        record->levelIdc = info->sps.level_idc;
        record->constraintFlags[0] = info->sps.constraint_set0_flag;
        record->constraintFlags[1] = info->sps.constraint_set1_flag;
        record->constraintFlags[2] = info->sps.constraint_set2_flag;
        record->constraintFlags[3] = 0;
        return HD_OK;
    }
    return HD_OK;
}

uint32_t FindMarkTime(const BdScanList& entries, uint64_t time, uint32_t packetLimit) {
    const uint64_t firstPts = entries.empty() ? 0 : entries.front().pts;
    const BdScanEntry* firstI = nullptr;
    const BdScanEntry* lastI = nullptr;
    for (const BdScanEntry& e : entries) {
        if (e.pictureType != kBdPictureI)
            continue;
        if (!firstI)
            firstI = &e;
        if (packetLimit) {
            if (e.packet > packetLimit)
                break; // the previous I picture; before the first one, the first
        } else if (e.pts >= firstPts && e.pts - firstPts >= time) {
            lastI = &e;
            break;
        }
        lastI = &e;
    }
    if (!lastI)
        lastI = firstI;
    return lastI ? static_cast<uint32_t>(lastI->pts >> 1) : 0;
}

// Grades a size in bytes for the fine entries of the EP map: 300000 lies between 0x40000 and
// 0x60000 and gives 3. The result must not exceed 7, since it is stored in three bits.
uint32_t EpSizeCode(uint64_t n) {
    if (n < 0x20000)
        return 1;
    if (n < 0x40000)
        return 2;
    if (n < 0x60000)
        return 3;
    if (n < 0x90000)
        return 4;
    if (n < 0xE0000)
        return 5;
    if (n < 0x140000)
        return 6;
    return 7;
}
