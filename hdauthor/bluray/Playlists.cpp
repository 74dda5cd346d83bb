// Movie playlists of BDMV and AVCHD discs.
#include "bluray/Playlists.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

bool IsAvchd(const BdProjectContext* project) {
    return project->discType == kBdDiscAvchd;
}

void UserOperationMask(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                       BdBytes& out) {
    if (project->firstPlayClip != 0 && project->firstPlayClip == playlistNumber + 1) {
        out.U32(0xFFFFFFFFu);
        out.U32(0xFFFFFFFFu);
    } else if (record->kind == kBdRecordMenu) {
        out.U32(0x20000000u);
        out.U32(0);
    } else {
        out.U64(0);
    }
}

void StreamEntry(uint32_t pid, BdBytes& out) {
    out.U8(0x09);
    out.U8(0x01);
    out.U16(pid);
    out.Zeros(6);
}

} // namespace

void BuildAppInfoPlayList(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                          BdBytes& out) {
    out.U32(14);
    out.U8(0);
    out.U8(1); // sequential playback
    out.U16(0);
    UserOperationMask(project, record, playlistNumber, out);
    out.U8(0);
    out.U8(0);
}

void BuildStnTable(const BdRecord* record, BdBytes& out) {
    const uint32_t audioCount = std::min(record->audioCount, kBdMaxAudio);
    BdBytes t;
    t.U16(0);
    t.U8(1);
    t.U8(audioCount);
    t.U8(0);
    t.U8(record->graphicsCount);
    t.Zeros(8);
    StreamEntry(record->videoPid, t);
    t.U8(0x05);
    t.U8(record->videoCoding);
    t.U8(((record->videoFormat & 15) << 4) | (record->frameRateCode & 15));
    t.Zeros(3);
    for (uint32_t i = 0; i < audioCount; ++i) {
        const BdAudioStreamInfo& a = record->audio[i];
        StreamEntry(a.pid, t);
        t.U8(0x05);
        t.U8(a.codingType);
        t.U8(((a.presentationType & 15) << 4) | (a.samplingCode & 15));
        t.Text(a.language, 3);
    }
    for (uint32_t g = 0; g < record->graphicsCount; ++g) {
        StreamEntry(record->graphicsPid, t);
        t.U8(0x05);
        t.U8(0x91);
        // The menu's graphics speak the language of the sound.
        t.Text(audioCount ? record->audio[0].language : "und", 3);
        t.U8(0);
    }
    out.U16(t.Size());
    out.Bytes(t.Data().data(), t.Size());
}

void BuildPlayListBody(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                       BdBytes& out) {
    BdBytes stn;
    BuildStnTable(record, stn);
    BdBytes item;
    item.U16(stn.Size() + 32);
    char name[16];
    std::snprintf(name, sizeof name, "%.5u", playlistNumber % 100000u);
    item.Text(name, 5);
    item.Text("M2TS", 4);
    item.U8(0);
    item.U8(0x01); // not multi-angle, connection condition 1
    item.U8(0);    // STC id
    item.U32(record->inTime);
    // The play item ends when the last picture has been shown; 1876 (a picture at 23.976 Hz)
    // where the clip gave no picture step.
    item.U32(record->outReference + (record->pictureDuration ? record->pictureDuration : 1876));
    UserOperationMask(project, record, playlistNumber, item);
    item.U8(0);
    const bool stillMenu = record->kind == kBdRecordMenu &&
                           (record->menuMode == kBdMenuStill || record->menuMode == kBdMenuAnimatedEndless ||
                            record->menuMode == kBdMenuAnimatedDelay);
    item.U8(stillMenu ? 2 : 0);
    item.U16(0);
    item.Bytes(stn.Data().data(), stn.Size());

    BdBytes body;
    body.U16(0);
    body.U16(1); // one play item
    body.U16(0); // no sub-paths
    body.Bytes(item.Data().data(), item.Size());
    out.U32(body.Size());
    out.Bytes(body.Data().data(), body.Size());
}

void BuildPlayListMarks(const BdRecord* record, const BdScanList& scan, uint32_t firstGraphicsPacket,
                        BdBytes& out) {
    const size_t count = std::min<size_t>(record->marks.size(), 0xFFFF);
    const bool byPacket = record->kind == kBdRecordMenu && (record->menuMode == kBdMenuAnimatedCount ||
                                                            record->menuMode == kBdMenuAnimatedDelay);
    BdBytes m;
    m.U16(count ? static_cast<uint32_t>(count) : 1);
    for (size_t k = 0; k < (count ? count : 1); ++k) {
        uint32_t time = record->inTime;
        if (count)
            time = FindMarkTime(scan, record->marks[k].time, byPacket && k >= 1 ? firstGraphicsPacket : 0);
        m.U8(0);
        m.U8(1); // entry mark
        m.U16(0);
        m.U32(time);
        m.U16(0xFFFF);
        m.U32(0);
    }
    out.U32(m.Size());
    out.Bytes(m.Data().data(), m.Size());
}

void BuildPlayListExtension(const BdProjectContext* project, BdBytes& out) {
    BdBytes first;
    first.U32(280);
    first.U16(0x020B);
    first.U16(0);
    first.U32(0);
    first.U16(0xFFFF);
    first.U8(0x02);
    BdAppendBcdTime(first, project->created);
    first.U8(0);
    first.U8(0x91);
    first.U8(0);
    first.U8(0);
    first.PadTo(284);

    BdBytes second;
    second.U32(68);
    second.U16(1);
    const size_t entry = second.Size();
    second.U16(0x020B);
    second.U16(0);
    second.Zeros(3);
    second.U8(0);
    second.U16(0xFFFF);
    second.U8(0x02);
    BdAppendBcdTime(second, project->created);
    second.Zeros(3);
    second.PadTo(entry + 60);
    second.U32(0xFFFFFFFFu);
    second.U16(0);

    out.Text("PLEX", 4);
    out.U32(0);
    out.U32(40 + first.Size());
    out.Zeros(28);
    out.Bytes(first.Data().data(), first.Size());
    out.Bytes(second.Data().data(), second.Size());
}

HdResult BuildPlayList(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                       const BdScanList& scan, uint32_t firstGraphicsPacket, HdMemBlock* out) {
    if (!project || !record || !out)
        return HD_ERR_INVALIDARG_403;
    *out = nullptr;
    try {
        BdBytes file;
        file.Text("MPLS", 4);
        file.Text(IsAvchd(project) ? "0100" : "0200", 4);
        file.Zeros(32);
        BuildAppInfoPlayList(project, record, playlistNumber, file);
        BdBytes body, marks;
        BuildPlayListBody(project, record, playlistNumber, body);
        BuildPlayListMarks(record, scan, firstGraphicsPacket, marks);
        file.Put32(8, file.Size());
        file.AppendPadded(body);
        file.Put32(12, file.Size());
        file.AppendPadded(marks);
        if (IsAvchd(project)) {
            BdBytes plex, ext;
            BuildPlayListExtension(project, plex);
            BdAppendExtensionData(ext, plex);
            file.Put32(16, file.Size());
            file.AppendPadded(ext);
        }
        return BdToMemBlock(file, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}
