// Clip information of BDMV and AVCHD discs, and the blocks the BDAV recordings share.
#include "bluray/ClipInfo.h"

#include <algorithm>
#include <new>

namespace {

bool IsAvchd(const BdProjectContext* project) {
    return project->discType == kBdDiscAvchd;
}

// The length byte 0x15 counts 21 bytes: the coding type written here and the 20 that follow. The
// returned offset lies just past the coding type, so a caller that pads to it plus 20 closes the
// entry at exactly that length.
uint32_t CodingInfoHead(BdBytes& out, uint32_t pid, uint32_t codingType) {
    out.U16(pid);
    out.U8(0x15);
    out.U8(codingType);
    return out.Size();
}

} // namespace

void BuildClipInfo(const BdRecord* record, BdBytes& out) {
    // The length leaves out its own four bytes: 144 bytes up to the end of the 128 zeros, then a
    // two-byte length of 30 and the 30 bytes it counts (1 + 4 + 25). A field added here must
    // change these figures too.
    out.U32(176);
    out.U16(0);
    out.U8(1); // clip stream type: AV stream
    out.U8(record->kind == kBdRecordMenu && record->menuMode == kBdMenuStill ? 2 : 1);
    out.Zeros(3);
    out.U8(0); // no ATC delta
    out.U32(record->recordingRate);
    out.U32(record->packetCount);
    out.Zeros(128);
    out.U16(30);
    out.U8(0x80);
    out.Text("HDMV", 4);
    out.Zeros(25);
}

void BuildSequenceInfo(const BdRecord* record, uint32_t stcStartPacket, BdBytes& out) {
    // Again without the length field itself: 1 + 1 + 4 + 1 + 1 + 2 + 4 + 4 + 4 = 22.
    out.U32(22);
    out.U8(0);
    out.U8(1); // one ATC sequence
    out.U32(0);
    out.U8(1); // one STC sequence
    out.U8(0);
    out.U16(record->pcrPid);
    out.U32(stcStartPacket);
    out.U32(record->inTime);
    out.U32(record->outReference);
}

void BuildProgramInfo(const BdRecord* record, BdBytes& out) {
    // The clamp keeps the loop below inside the record's audio array, and the stream count written
    // further down uses the same clamped value, so count and entries agree.
    const uint32_t audioCount = std::min(record->audioCount, kBdMaxAudio);
    BdBytes p;
    p.U8(0);
    p.U8(1); // one program
    p.U32(0);
    p.U16(record->pmtPid);
    p.U8(audioCount + record->graphicsCount + 1);
    p.U8(0);
    uint32_t at = CodingInfoHead(p, record->videoPid, record->videoCoding);
    p.U8(((record->videoFormat & 15) << 4) | (record->frameRateCode & 15));
    p.U8((record->aspectCode & 15) << 4);
    p.PadTo(at + 20);
    for (uint32_t i = 0; i < audioCount; ++i) {
        const BdAudioStreamInfo& a = record->audio[i];
        // Each stream's own PID: a table with gaps must not be counted up from the first.
        at = CodingInfoHead(p, a.pid, a.codingType);
        p.U8(((a.presentationType & 15) << 4) | (a.samplingCode & 15));
        p.Text(a.language, 3);
        p.PadTo(at + 20);
    }
    for (uint32_t g = 0; g < record->graphicsCount; ++g) {
        at = CodingInfoHead(p, record->graphicsPid, 0x91);
        // The menu's graphics speak the language of the sound.
        p.Text(audioCount ? record->audio[0].language : "und", 3);
        p.U8(0);
        p.Text("000000000000", 12);
        p.PadTo(at + 20);
    }
    // The body is built apart because its length, which goes in front, depends on the number of
    // streams.
    out.U32(p.Size());
    out.Bytes(p.Data().data(), p.Size());
}

void BuildEpMap(const BdRecord* record, const BdScanList& scan, BdCoarseRule rule, BdBytes& out) {
    std::vector<uint64_t> coarse;
    std::vector<uint32_t> fine;
    uint32_t previousPts = 0, previousSpn = 0, previousHigh = 0;
    for (size_t i = 0; i < scan.size(); ++i) {
        const BdScanEntry& e = scan[i];
        if (e.pictureType != kBdPictureI)
            continue;
        const uint32_t nextPacket = i + 1 < scan.size() ? scan[i + 1].packet : record->packetCount;
        const uint64_t distance =
            nextPacket > e.packet ? static_cast<uint64_t>(nextPacket - e.packet) * 192 : 0;
        // Bit 19 of the PTS is in both parts. A PTS of 600000 gives coarse 1 and fine 1171, which
        // is 1024 for that shared bit plus 147.
        const uint32_t ptsCoarse = static_cast<uint32_t>(e.pts >> 19) & 0x3FFF;
        const uint32_t ptsFine = static_cast<uint32_t>(e.pts >> 9) & 0x7FF;
        const uint32_t spnFine = e.packet & 0x1FFFF;
        const uint32_t spnHigh = e.packet >> 17;
        bool newCoarse = fine.empty() || spnHigh != previousHigh;
        // The first rule starts an entry whenever bit 19 changes, so one covers at most 524288
        // ticks. The other waits for the 11 fine bits to wrap, which allows twice that.
        if (rule == BdCoarseRule::Bdmv)
            newCoarse = newCoarse || ptsCoarse != (previousPts >> 11) || spnFine < previousSpn;
        else
            newCoarse = newCoarse || ptsFine < (previousPts & 0x7FF) || spnFine < previousSpn;
        if (newCoarse)
            coarse.push_back((static_cast<uint64_t>(fine.size()) << 46) |
                             (static_cast<uint64_t>(ptsCoarse) << 32) | e.packet);
        fine.push_back((EpSizeCode(distance) << 28) | (ptsFine << 17) | spnFine);
        previousPts = (ptsCoarse << 11) | ptsFine;
        previousSpn = spnFine;
        previousHigh = spnHigh;
    }
    // The limits are the widths of the count fields, 16 and 18 bits; entries past them are
    // dropped.
    const uint32_t nc = static_cast<uint32_t>(std::min<size_t>(coarse.size(), 0xFFFF));
    const uint32_t nf = static_cast<uint32_t>(std::min<size_t>(fine.size(), 0x3FFFF));
    BdBytes c;
    c.U8(0);
    c.U8(0x01); // EP map
    c.U8(0);
    c.U8(1); // one stream
    c.U16(record->videoPid);
    // 10 reserved bits, EP stream type 1, coarse count (16), fine count (18).
    c.U16((1u << 2) | (nc >> 14));
    // The coarse count straddles two words: its top two bits went into the previous one. With 3
    // coarse and 200 fine entries this word is 3 * 262144 + 200 = 786632.
    c.U32(((nc & 0x3FFF) << 18) | nf);
    // Counted from the byte after the map type: 2 + 2 + 2 + 4 + 4 = 14, where the stream's own map
    // begins.
    c.U32(14);
    // Start of the fine entries, counted from this field: its four bytes plus eight per coarse
    // entry, so 28 for three.
    c.U32(nc * 8 + 4);
    for (uint32_t k = 0; k < nc; ++k)
        c.U64(coarse[k]);
    for (uint32_t k = 0; k < nf; ++k)
        c.U32(fine[k]);
    out.U32(c.Size());
    out.Bytes(c.Data().data(), c.Size());
}

void BuildClipMark(BdBytes& out) {
    out.U32(0);
}

void BuildClipExtension(const BdRecord* record, BdBytes& out) {
    uint32_t format = 1;
    switch (record->width) {
    case 720:
        format = 4;
        break;
    case 1280:
        format = 3;
        break;
    case 1440:
        format = 2;
        break;
    default:
        format = 1;
        break;
    }
    out.Text("CLEX", 4);
    out.U32(0);
    // Offset from the CLEX tag to the length of 18 below: 4 + 4 + 4 + 28 + 4 + 2 + 2 = 48. That 18
    // covers the twelve single bytes and six zeros after it.
    out.U32(48);
    out.Zeros(28);
    out.U32(4);
    out.U16(0x020B);
    out.U16(0);
    out.U32(18);
    out.U8(0);
    out.U8(1);
    out.U8(0x01);
    out.U8(0x00);
    out.U8(0x10);
    out.U8(0x11);
    out.U8(0x0B);
    out.U8(0x1B);
    out.U8(format);
    out.U8(record->profileIdc);
    out.U8((record->constraintFlags[0] ? 0x80 : 0) | (record->constraintFlags[1] ? 0x40 : 0) |
           (record->constraintFlags[2] ? 0x20 : 0) | (record->constraintFlags[3] ? 0x10 : 0));
    out.U8(record->levelIdc);
    out.Zeros(6);
}

// Writes a 40-byte head whose zeroed part is later patched with block offsets, then the blocks.
// The output is cleared first, so a failure during building does not leave an old pointer in it.
HdResult BuildClipInfoFile(const BdProjectContext* project, const BdRecord* record, const BdScanList& scan,
                           HdMemBlock* out) {
    if (!project || !record || !out)
        return HD_ERR_INVALIDARG_403;
    *out = nullptr;
    try {
        BdBytes file;
        file.Text("HDMV", 4);
        file.Text(IsAvchd(project) ? "0100" : "0200", 4);
        file.Zeros(32);
        BuildClipInfo(record, file);
        BdBytes seq, prog, cpi, mark;
        BuildSequenceInfo(record, 0, seq);
        BuildProgramInfo(record, prog);
        BuildEpMap(record, scan, BdCoarseRule::Bdmv, cpi);
        BuildClipMark(mark);
        // Each offset is taken immediately before its block is appended, so the two lines must
        // stay together. This first one is 40 + 4 + 176 = 220.
        file.Put32(8, file.Size());
        file.AppendPadded(seq);
        file.Put32(12, file.Size());
        file.AppendPadded(prog);
        file.Put32(16, file.Size());
        file.AppendPadded(cpi);
        file.Put32(20, file.Size());
        file.AppendPadded(mark);
        // On other discs the offset at 24 keeps the zero from the head, meaning no extension data.
        if (IsAvchd(project)) {
            BdBytes clex, ext;
            BuildClipExtension(record, clex);
            BdAppendExtensionData(ext, clex);
            file.Put32(24, file.Size());
            file.AppendPadded(ext);
        }
        return BdToMemBlock(file, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}
