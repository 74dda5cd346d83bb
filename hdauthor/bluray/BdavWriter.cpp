// BDAV recordings: real playlists, clip information, thumbnails and info.bdav.
#include "bluray/BdavWriter.h"

#include "bluray/ClipInfo.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"
#include "support/HdString.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// UTF-8 text of at most maxBytes bytes, cut before a partial character.
std::string AnsiText(const std::wstring& text, size_t maxBytes) {
    std::string s = hdauthor::WideToUtf8(text.c_str(), text.size());
    if (s.size() > maxBytes) {
        size_t n = maxBytes;
        // Bytes of the form 10xxxxxx continue a character, so the cut steps back to the byte that
        // starts one. With a limit of 23 and a three-byte character starting at byte 22, s[23]
        // continues it and the cut falls at 22.
        while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
    }
    return s;
}

// The modulo keeps the number to five digits, so the field width holds for every n; 7 becomes
// 00007.
void FiveDigits(uint32_t n, BdBytes& out) {
    char name[16];
    std::snprintf(name, sizeof name, "%.5u", n % 100000u);
    out.Text(name, 5);
}

// Fixed block of 1506 bytes: the length field says 1502 because it leaves out its own 4 bytes. The
// padding positions count from start, so the block does not depend on where it is appended.
void BuildUiAppInfoPlayList(const BdProjectContext* project, const BdRecord* record, BdBytes& out) {
    const size_t start = out.Size();
    out.U32(1502);
    out.U16(0);
    out.U8(0x10); // character set
    out.U8(0);
    out.U8(0x04);
    out.U8(0);
    BdAppendBcdTime(out, project->created);
    // 90 kHz ticks rounded up to full seconds: 335250000 ticks are 3725 s, written as 01 02 05,
    // and one tick more gives 01 02 06. Hours stop at 99, the largest value two BCD digits hold.
    const uint64_t seconds = (record->duration + 89999) / 90000;
    out.U8(ToBcdByte(static_cast<uint32_t>(std::min<uint64_t>(seconds / 3600, 99))));
    out.U8(ToBcdByte(static_cast<uint32_t>(seconds / 60 % 60)));
    out.U8(ToBcdByte(static_cast<uint32_t>(seconds % 60)));
    out.U16(0x020B);
    out.U16(0);
    out.U16(0xFFFF);
    out.U16(0);
    out.PadTo(start + 48);
    // The length is stored in one byte and counts UTF-8 bytes, not characters.
    const std::string name = AnsiText(record->clipName, 254);
    out.U8(static_cast<uint32_t>(name.size()));
    out.Text(name.c_str(), name.size());
    out.PadTo(start + 1506);
}

// The 28 covers the 8 bytes up to and including the item length, and the 20 bytes of the single
// play item after it.
void BuildRplsPlayList(const BdRecord* record, uint32_t clipNumber, BdBytes& out) {
    out.U32(28);
    out.U8(0);
    out.U8(0x01);
    out.U16(1);
    out.U16(0);
    out.U16(20);
    FiveDigits(clipNumber, out);
    out.Text("M2TS", 4);
    out.U8(0);
    out.U8(0x01);
    out.U8(0);
    out.U32(record->inTime);
    out.U32(record->outReference + record->pictureDuration); // once the last picture has shown
}

// A clip without marks still gets one, unnamed and at inTime, so the table is not empty. Each
// entry has 22 bytes of fields and a 24-byte name, so 3 marks give a length of 2 + 3 * 46 = 140.
void BuildRplsMarks(BdProjectContext* project, const BdRecord* record, const BdScanList& scan, BdBytes& out) {
    const size_t count = std::min<size_t>(record->marks.size(), 0xFFFF);
    const size_t written = count ? count : 1;
    out.U32(static_cast<uint32_t>(2 + 46 * written));
    out.U16(static_cast<uint32_t>(written));
    for (size_t k = 0; k < written; ++k) {
        const BdChapterMark* mark = count ? &record->marks[k] : nullptr;
        const std::string name = mark ? AnsiText(mark->name, 23) : std::string();
        out.U8(0x05);
        out.U8(static_cast<uint32_t>(name.size()));
        out.U16(0x020B);
        out.U16(0);
        out.U32(mark ? FindMarkTime(scan, mark->time, 0) : record->inTime);
        out.U16(0xFFFF);
        // Only a mark with a picture draws a number, and the counter runs on from clip to clip.
        // WriteBdavDisc collects the mark pictures in the same order, so with a counter that
        // starts at 0, number k is entry k of the mark thumbnails. 0xFFFF stands for no picture.
        out.U16(mark && !mark->picture.empty() ? project->markPictureCounter++ : 0xFFFF);
        out.Zeros(8);
        out.Text(name.c_str(), 24);
    }
}

// The block has 180 bytes, of which the leading length counts 176. The inner length 30 covers
// everything from the byte after it to the end, padding included.
void BuildBdavClipInfo(const BdRecord* record, BdBytes& out) {
    const size_t start = out.Size();
    out.U32(176);
    out.U16(0);
    out.U8(1);
    out.U8(0);
    out.U32(record->reserved);
    out.U32(record->recordingRate);
    out.U32(record->packetCount);
    out.Zeros(128);
    out.U16(30);
    out.U8(0x80);
    // Only the widths 1920 and 1440 select the first tag; a width of 1280 gets the second.
    out.Text(record->width == 1920 || record->width == 1440 ? "TSHV" : "SESF", 4);
    out.Zeros(9);
    out.Text("ORVEL BDAV", 11);
    out.PadTo(start + 180);
}

void BuildBdavProgramInfo(const BdRecord* record, BdBytes& out) {
    // The audio table has kBdMaxAudio entries, so a larger count must not index past it.
    const uint32_t audioCount = std::min(record->audioCount, kBdMaxAudio);
    // Collected apart because the length goes in front. It is 10 bytes plus 6 per stream: the
    // video and two audio streams give 28.
    BdBytes p;
    p.U8(0);
    p.U8(1);
    p.U32(0);
    p.U16(record->pmtPid);
    p.U8(audioCount + 1);
    p.U8(0x01);
    p.U16(record->videoPid);
    p.U8(0x03);
    p.U8(record->videoCoding);
    // Two 4-bit codes share a byte, the format in the upper half: 6 and 4 give 0x64. The masks
    // keep an oversized code from spilling into its neighbour.
    p.U8(((record->videoFormat & 15) << 4) | (record->frameRateCode & 15));
    p.U8((record->aspectCode & 15) << 4);
    for (uint32_t i = 0; i < audioCount; ++i) {
        const BdAudioStreamInfo& a = record->audio[i];
        p.U16(a.pid);
        p.U8(0x03);
        p.U8(a.codingType);
        p.U8(((a.presentationType & 15) << 4) | (a.samplingCode & 15));
        p.U8(0);
    }
    out.U32(p.Size());
    out.Bytes(p.Data().data(), p.Size());
}

HdResult WriteNamed(const HdMemBlock block, const std::wstring& path) {
    // The path goes in as an argument, not as the format, so a percent sign in a folder name is
    // not read as a conversion. Whatever the failure code, the caller sees kBdErrWriteFile.
    return FileWriteBlockNamed(block, L"%s", path.c_str()) ? kBdErrWriteFile : HD_OK;
}

// Builds with `build`, writes to path and frees the block.
template <typename Build> HdResult BuildAndWrite(const std::wstring& path, Build build) {
    HdMemBlock block = nullptr;
    // A builder's own error is passed on unchanged, and nothing is written then.
    HdResult err = build(&block);
    if (!err)
        err = WriteNamed(block, path);
    HdMemFree(&block);
    return err;
}

// For n = 7, STREAM/ and m2ts this gives folder + STREAM/00007.m2ts; the folder must bring its own
// separator.
std::wstring Numbered(const std::wstring& folder, const wchar_t* sub, uint32_t n, const wchar_t* ext) {
    wchar_t name[32];
    std::swprintf(name, 32, L"%.5u.%ls", n % 100000u, ext);
    return folder + sub + name;
}

} // namespace

HdResult BuildInfoBdav(const BdProjectContext* project, HdMemBlock* out) {
    if (!project || !out)
        return HD_ERR_INVALIDARG_403;
    *out = nullptr;
    try {
        BdBytes f;
        f.Text("BDAV0100", 8);
        // The playlist table starts at 320: 40 header bytes, the 4-byte length 276 and the 276
        // bytes it counts.
        f.U32(320);
        f.U32(0);
        f.Zeros(24);
        f.U32(276);
        f.U16(0);
        f.U8(0x10);
        f.U8(0);
        f.Text("0000", 4);
        f.Zeros(10);
        f.U16(0xFFFF);
        const std::string name = AnsiText(project->projectName, 254);
        f.U8(static_cast<uint32_t>(name.size()));
        f.Text(name.c_str(), name.size());
        f.PadTo(320);
        const uint32_t clips = project->ClipCount();
        // Each entry is a 10-character name such as 00000.rpls, so 3 clips give 32. The names
        // count from 0, like the playlists WriteBdavDisc writes.
        f.U32(2 + 10 * clips);
        f.U16(clips);
        for (uint32_t n = 0; n < clips; ++n) {
            FiveDigits(n, f);
            f.Text(".rpls", 5);
        }
        return BdToMemBlock(f, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult BuildRpls(BdProjectContext* project, const BdRecord* record, uint32_t clipNumber,
                   const BdScanList& scan, HdMemBlock* out) {
    if (!project || !record || !out)
        return HD_ERR_INVALIDARG_403;
    *out = nullptr;
    try {
        BdBytes f;
        f.Text("PLST0100", 8);
        // The playlist offset is known in advance: the 40-byte header plus the 1506 bytes of the
        // first block. The mark offset at byte 12 depends on the padded list and is filled in once
        // that is appended.
        f.U32(1546);
        f.U32(0);
        f.Zeros(24);
        BuildUiAppInfoPlayList(project, record, f);
        BdBytes list, marks;
        BuildRplsPlayList(record, clipNumber, list);
        BuildRplsMarks(project, record, scan, marks);
        f.AppendPadded(list);
        f.Put32(12, f.Size());
        f.AppendPadded(marks);
        return BdToMemBlock(f, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult BuildBdavClipInfoFile(const BdRecord* record, const BdScanList& scan, HdMemBlock* out) {
    if (!record || !out)
        return HD_ERR_INVALIDARG_403;
    *out = nullptr;
    try {
        BdBytes f;
        f.Text("M2TS0100", 8);
        f.Zeros(32);
        BuildBdavClipInfo(record, f);
        BdBytes seq, prog, cpi, mark;
        BuildSequenceInfo(record, record->firstVideoPacket, seq);
        BuildBdavProgramInfo(record, prog);
        BuildEpMap(record, scan, BdCoarseRule::Bdav, cpi);
        BuildClipMark(mark);
        // Each offset is the file size just before its block is appended, so every Put32 has to
        // stay directly ahead of its AppendPadded.
        f.Put32(8, f.Size());
        f.AppendPadded(seq);
        f.Put32(12, f.Size());
        f.AppendPadded(prog);
        f.Put32(16, f.Size());
        f.AppendPadded(cpi);
        f.Put32(20, f.Size());
        f.AppendPadded(mark);
        return BdToMemBlock(f, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult BuildBdavThumbnails(const std::vector<BdThumbnail>& pictures, HdMemBlock* index, HdMemBlock* data) {
    if (!index || !data)
        return HD_ERR_INVALIDARG_403;
    *index = *data = nullptr;
    try {
        std::vector<std::vector<uint8_t>> bytes;
        uint64_t largest = 0;
        for (const BdThumbnail& p : pictures) {
            HANDLE file = INVALID_HANDLE_VALUE;
            if (const HdResult err = FileOpenW(p.path.c_str(), HD_OPEN_READ, &file))
                return err;
            uint64_t size = 0;
            HdResult err = FileGetSize(file, &size);
            if (!err && size > 0x7FFFFFFF)
                err = ERROR_FILE_TOO_LARGE;
            std::vector<uint8_t> b;
            if (!err) {
                b.resize(static_cast<size_t>(size));
                err = FileReadExact(file, b.data(), static_cast<uint32_t>(size));
            }
            // Closed before the error is looked at, so a failed read does not leave the file open.
            FileClose(&file);
            if (err)
                return err;
            largest = std::max<uint64_t>(largest, size);
            bytes.push_back(std::move(b));
        }
        // All pictures get slots of equal size, so picture k starts at k * slot. The largest size
        // is rounded up to a multiple of 2048: 5000 bytes give 6144, stored below as 6 units of
        // 1024. That is why every file is read before the data is put together.
        const uint64_t slot = (largest + 2047) / 2048 * 2048;
        if (slot * pictures.size() > 0x7FFFFFFF || pictures.size() > 0xFFFF)
            return ERROR_FILE_TOO_LARGE;
        BdBytes d;
        for (const auto& b : bytes) {
            d.Bytes(b.data(), b.size());
            d.Zeros(static_cast<size_t>(slot - b.size()));
        }
        const uint32_t count = static_cast<uint32_t>(pictures.size());
        BdBytes x;
        x.Text("TIDX0100", 8);
        x.Zeros(32);
        // Bytes after this field: 28 fixed ones and 12 per picture, so two pictures give 52.
        x.U32(4 + 2 + 2 + 2 + 18 + 12 * count);
        x.U32(0);
        x.U16(count);
        x.U16(count);
        x.U16(static_cast<uint32_t>(slot / 1024));
        x.Zeros(18);
        for (uint32_t k = 0; k < count; ++k) {
            x.U16(k);
            x.U16(k);
            // The picture's own size is stored, since its slot may end in zero padding.
            x.U32(static_cast<uint32_t>(bytes[k].size()));
            x.U16(pictures[k].width);
            x.U16(pictures[k].height);
        }
        if (const HdResult err = BdToMemBlock(x, index))
            return err;
        // The index is released again when the data block fails, so the caller is not left with
        // one half of the pair.
        if (const HdResult err = BdToMemBlock(d, data)) {
            HdMemFree(index);
            return err;
        }
        return HD_OK;
    } catch (const std::bad_alloc&) {
        HdMemFree(index);
        return HD_E_OUTOFMEMORY;
    }
}

namespace {

HdResult WriteThumbnailSet(const std::wstring& folder, const wchar_t* stem,
                           const std::vector<BdThumbnail>& set) {
    // Both blocks are built before either file is written, so an unreadable picture stops the set
    // before its first file.
    HdMemBlock index = nullptr, data = nullptr;
    HdResult err = BuildBdavThumbnails(set, &index, &data);
    if (!err)
        err = WriteNamed(index, folder + stem + L".tidx");
    if (!err)
        err = WriteNamed(data, folder + stem + L".tdt2");
    HdMemFree(&index);
    HdMemFree(&data);
    return err;
}

} // namespace

HdResult WriteBdavDisc(BdProjectContext* project) {
    if (!project)
        return HD_ERR_INVALIDARG_403;
    const std::wstring& folder = project->outputFolder;
    try {
        if (DirCreateW((folder + L"PLAYLIST").c_str()) || DirCreateW((folder + L"CLIPINF").c_str()))
            return kBdErrCreateFolder;
        // Thumbnails only for the pictures that are there: a clip or mark without one is no fault.
        std::vector<BdThumbnail> clipPictures, markPictures;
        for (uint32_t n = 0; n < project->ClipCount(); ++n) {
            BdRecord* clip = project->clips[n];
            clip->playItemCount = 1;
            if (!clip->clipPicture.empty())
                clipPictures.push_back({clip->clipPicture, clip->clipPictureWidth, clip->clipPictureHeight});
            BdScanList scan;
            // The playlist and the clip information are both built from this scan's list, so it
            // has to run before them.
            HdResult err = ScanClipStream(project, clip, n, Numbered(folder, L"STREAM/", n, L"m2ts").c_str(),
                                          &scan, nullptr);
            if (err)
                return err;
            err = BuildAndWrite(Numbered(folder, L"PLAYLIST/", n, L"rpls"),
                                [&](HdMemBlock* b) { return BuildRpls(project, clip, n, scan, b); });
            if (err)
                return err;
            for (const BdChapterMark& m : clip->marks)
                if (!m.picture.empty())
                    markPictures.push_back({m.picture, m.pictureWidth, m.pictureHeight});
            err = BuildAndWrite(Numbered(folder, L"CLIPINF/", n, L"clpi"),
                                [&](HdMemBlock* b) { return BuildBdavClipInfoFile(clip, scan, b); });
            if (err)
                return err;
        }
        if (!clipPictures.empty()) {
            if (const HdResult err = WriteThumbnailSet(folder, L"menu", clipPictures))
                return err;
        }
        if (!markPictures.empty()) {
            if (const HdResult err = WriteThumbnailSet(folder, L"mark", markPictures))
                return err;
        }
        // Written last, so a run that failed on a clip or a thumbnail does not get as far as
        // listing its playlists.
        return BuildAndWrite(folder + L"info.bdav", [&](HdMemBlock* b) { return BuildInfoBdav(project, b); });
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}
