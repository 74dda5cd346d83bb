// Menu objects of an HD DVD menu file, from a still elementary-stream background or from an
// already multiplexed program-stream background.
#include "hddvd/HdDvdMenuEvo.h"

#include "hddvd/EvoScan.h"
#include "hddvd/NavPackScanner.h"
#include "mux/PsMuxer.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

#include <cstring>
#include <new>
#include <vector>

namespace hdauthor {
namespace {

constexpr uint32_t kVideoStream = 0x1E0;
constexpr uint32_t kPrivateStream1 = 0x1BD;
constexpr uint32_t kSubpictureSubStream = 0x20;

HdResult SeekTo(HANDLE file, uint64_t position) {
    return FileSeek(file, static_cast<uint32_t>(position), static_cast<int32_t>(position >> 32), FILE_BEGIN);
}

HdResult ReadAll(HANDLE file, uint64_t size, std::vector<uint8_t>* data, HdResult failure) {
    try {
        data->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
    if (SeekTo(file, 0) != HD_OK)
        return failure;
    if (size && FileReadExact(file, data->data(), static_cast<uint32_t>(size)) != HD_OK)
        return failure;
    return HD_OK;
}

// Packs that a stream of `bytes` takes when the first packet has `first` payload bytes and the
// later ones `later`; at least one pack even for no data.
uint64_t PacksFor(uint64_t bytes, uint32_t first, uint32_t later) {
    if (bytes <= first)
        return 1;
    return 1 + (bytes - first + later - 1) / later;
}

// Writes the data of one stream into consecutive packs starting at *index: the first packet
// with `stamps`, the later ones without; the last shortened.
HdResult FillStreamPacks(uint8_t* packs, uint32_t* index, uint32_t streamId, uint32_t subStream, bool hd,
                         PesStamps stamps, uint32_t pts, uint32_t dts, const uint8_t* data, size_t size) {
    size_t done = 0;
    bool first = true;
    while (first || done < size) {
        uint8_t* pack = packs + static_cast<size_t>(*index) * kPackSize;
        BuildMenuPackHeader(pack, *index);
        PesLayout layout;
        if (const HdResult r = BuildPesHeader(pack, streamId, hd, subStream,
                                              first ? stamps : PesStamps::kNone, pts, dts, &layout))
            return r;
        const size_t left = size - done;
        if (left < layout.capacity)
            FitLastPesPacket(pack, static_cast<uint32_t>(left), &layout);
        if (layout.capacity)
            std::memcpy(pack + layout.payloadStart, data + done, layout.capacity);
        done += layout.capacity;
        ++*index;
        first = false;
    }
    return HD_OK;
}

} // namespace

HdResult DetectMenuBackgroundKind(HANDLE file, uint32_t* kind) {
    if (!kind)
        return HD_ERR_INVALIDARG_401;
    *kind = 0;
    uint8_t head[4];
    if (FileReadExact(file, head, 4) != HD_OK)
        return kMenuErrReadKind;
    if (FileSeek(file, static_cast<uint32_t>(-4), -1, FILE_CURRENT) != HD_OK)
        return kMenuErrReadKind;
    if (head[0] != 0 || head[1] != 0 || head[2] != 1)
        return kMenuErrUnknownKind;
    if (head[3] == 0xBA)
        *kind = kMenuBackgroundProgramStream;
    else if (head[3] == 0xB3)
        *kind = kMenuBackgroundElementary;
    else
        return kMenuErrUnknownKind;
    return HD_OK;
}

HdResult WriteMenuFromElementaryStream(const HdDvdMenu&, HANDLE out, HANDLE video, HANDLE subpicture,
                                       uint32_t menuNumber, uint32_t firstSector, uint32_t frameDuration,
                                       bool hd, uint32_t videoMode) {
    uint64_t v = 0, s = 0;
    if (FileGetSize(video, &v) != HD_OK)
        return kMenuErrReadVideo;
    if (FileGetSize(subpicture, &s) != HD_OK)
        return kMenuErrReadSpu;
    // Navigation pack, video, five highlight packs, subpicture: all within one menu object.
    const uint64_t videoPacks = PacksFor(v, 2012, 2025);
    const uint64_t spuPacks = PacksFor(s, 2016, 2024);
    const uint64_t total = 1 + videoPacks + kMenuHighlightPacks + spuPacks;
    if (total > kMenuMaxPacks)
        return kMenuErrTooLarge;
    const auto packCount = static_cast<uint32_t>(total);

    std::vector<uint8_t> videoData, spuData, packs;
    if (const HdResult r = ReadAll(video, v, &videoData, kMenuErrReadVideo))
        return r;
    if (const HdResult r = ReadAll(subpicture, s, &spuData, kMenuErrReadSpu))
        return r;
    if (!HdFirstPictureIsIntra(videoData.data(), videoData.size()))
        return HD_ERR_NO_PICTURE;
    try {
        packs.assign(static_cast<size_t>(packCount) * kPackSize, 0);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }

    const uint32_t pts = static_cast<uint32_t>((((v + 2047 + s + 2047) >> 11) + 6) * 90000 / 1845 + 12000);
    const uint32_t dts = pts - frameDuration;
    uint8_t* base = packs.data();

    BuildMenuPackHeader(base, 0);
    PsWriteSystemHeader(base);
    PsAppendPadding(base, 41, kPackSize - 41);

    // Pack 1: the first video packet; packs 2-6 the highlight packs; pack 7 the first
    // subpicture packet; then the rest of the subpicture, then the rest of the video.
    uint8_t* pack1 = base + kPackSize;
    BuildMenuPackHeader(pack1, 1);
    PesLayout layout;
    if (const HdResult r = BuildPesHeader(pack1, kVideoStream, hd, 0, PesStamps::kPtsDts, pts, dts, &layout))
        return r;
    if (v < layout.capacity)
        FitLastPesPacket(pack1, static_cast<uint32_t>(v), &layout);
    if (layout.capacity)
        std::memcpy(pack1 + layout.payloadStart, videoData.data(), layout.capacity);
    const size_t videoDone = layout.capacity;

    for (uint32_t h = 0; h < kMenuHighlightPacks; ++h) {
        uint8_t* pack = base + static_cast<size_t>(2 + h) * kPackSize;
        BuildMenuPackHeader(pack, 2 + h);
        if (const HdResult r = BuildHighlightPack(pack, h, nullptr))
            return r;
    }

    uint32_t index = 7;
    if (const HdResult r = FillStreamPacks(base, &index, kPrivateStream1, kSubpictureSubStream, hd,
                                           PesStamps::kPts, pts, 0, spuData.data(), spuData.size()))
        return r;
    if (videoDone < videoData.size()) {
        if (const HdResult r = FillStreamPacks(base, &index, kVideoStream, 0, hd, PesStamps::kNone, 0, 0,
                                               videoData.data() + videoDone, videoData.size() - videoDone))
            return r;
    }

    BuildMenuNavigationPack(videoMode, frameDuration, base, packCount, pts, firstSector, menuNumber);
    if (FileSeek(out, 0, 0, FILE_END) != HD_OK)
        return kMenuErrWrite;
    // Whole writes of at most 8 MiB.
    if (FileWriteExact(out, base, packCount * kPackSize) != HD_OK)
        return kMenuErrWrite;
    return HD_OK;
}

HdResult WriteMenuFromProgramStream(const HdDvdMenu& menu, HANDLE out, HANDLE video, HANDLE subpicture,
                                    uint32_t, uint32_t, uint32_t, bool hd) {
    uint64_t s = 0, v = 0;
    if (FileGetSize(subpicture, &s) != HD_OK)
        return kMenuErrReadSpu;
    if (FileGetSize(video, &v) != HD_OK)
        return kMenuErrReadVideo;
    const uint64_t n = SubpicturePackCount(s);
    const uint64_t inserted = n + kMenuHighlightPacks;
    // The clock time of the inserted packs (64-bit, no intermediate quotient that can be 0).
    const uint64_t delta = MenuPackClock(inserted);
    const uint64_t backgroundPacks = v / kPackSize;

    uint8_t pack[kPackSize];
    auto readPack = [&](uint64_t at) -> HdResult {
        if (SeekTo(video, at * kPackSize) != HD_OK || FileReadExact(video, pack, kPackSize) != HD_OK)
            return kMenuErrReadVideo;
        return HD_OK;
    };
    auto writePack = [&](const uint8_t* data) -> HdResult {
        return FileWriteExact(out, data, kPackSize) == HD_OK ? HD_OK : kMenuErrWriteMenu;
    };

    // Leading units kept as they are before a menu that loops a given number of times.
    uint64_t leading = 0;
    if (menu.motion == 2) {
        while (leading < backgroundPacks) {
            if (const HdResult r = readPack(leading))
                return r;
            if (!IsHdDvdNavigationPack(pack) || HdReadBe32(pack + kDsiOffset) >= menu.loopCount)
                break;
            leading += uint64_t{HdReadBe32(pack + kDsiOffset + 8)} + 1;
        }
    }
    if (FileSeek(out, 0, 0, FILE_END) != HD_OK)
        return kMenuErrWriteMenu;
    for (uint64_t k = 0; k < leading; ++k) {
        if (const HdResult r = readPack(k))
            return r;
        if (const HdResult r = writePack(pack))
            return r;
    }

    // The navigation pack of the unit that receives the packs: its end addresses move on.
    uint64_t at = leading;
    if (const HdResult r = readPack(at++))
        return r;
    if (!IsHdDvdNavigationPack(pack))
        return kErrNoNavigationPack;
    // The unit's relative end addresses are 32-bit.
    if (inserted + HdReadBe32(pack + kDsiOffset + 8) > 0xFFFFFFFFull)
        return kMenuErrTooLarge;
    for (uint32_t o = 8; o <= 20; o += 4)
        HdWriteBe32(pack + kDsiOffset + o,
                    HdReadBe32(pack + kDsiOffset + o) + static_cast<uint32_t>(inserted));
    if (const HdResult r = writePack(pack))
        return r;

    // The first video pack: its PTS is the subpicture's, its clock the start of the inserted packs.
    if (const HdResult r = readPack(at++))
        return r;
    const uint32_t pts = GetPesPts(pack);
    const uint64_t videoClock = GetPackScr(pack);
    if (const HdResult r = writePack(pack))
        return r;
    // Inserted pack j follows the first video pack as pack j + 2 follows pack 1 of a menu.
    auto insertedClock = [&](uint64_t j) { return videoClock + MenuPackClock(j + 2) - MenuPackClock(1); };

    for (uint32_t h = 0; h < kMenuHighlightPacks; ++h) {
        std::memset(pack, 0, kPackSize);
        BuildMenuPackHeaderAt(pack, insertedClock(h));
        if (const HdResult r = BuildHighlightPack(pack, h, nullptr))
            return r;
        if (const HdResult r = writePack(pack))
            return r;
    }

    if (n && SeekTo(subpicture, 0) != HD_OK)
        return kMenuErrReadSpu;
    uint64_t left = s;
    for (uint64_t j = 0; j < n; ++j) {
        std::memset(pack, 0, kPackSize);
        BuildMenuPackHeaderAt(pack, insertedClock(kMenuHighlightPacks + j));
        PesLayout layout;
        if (const HdResult r = BuildPesHeader(pack, kPrivateStream1, hd, kSubpictureSubStream,
                                              j == 0 ? PesStamps::kPts : PesStamps::kNone, pts, 0, &layout))
            return r;
        if (left < layout.capacity)
            FitLastPesPacket(pack, static_cast<uint32_t>(left), &layout);
        if (layout.capacity &&
            FileReadExact(subpicture, pack + layout.payloadStart, layout.capacity) != HD_OK)
            return kMenuErrReadSpu;
        left -= layout.capacity;
        if (const HdResult r = writePack(pack))
            return r;
    }

    // The rest of the background, later by the inserted packs.
    for (; at < backgroundPacks; ++at) {
        if (const HdResult r = readPack(at))
            return r;
        AddToPackScr(pack, delta);
        if (IsHdDvdNavigationPack(pack)) {
            uint8_t* pci = pack + kPciOffset;
            uint8_t* dsi = pack + kDsiOffset;
            HdWriteBe32(pci, HdReadBe32(pci) + static_cast<uint32_t>(inserted));
            HdWriteBe32(dsi + 4, HdReadBe32(dsi + 4) + static_cast<uint32_t>(inserted));
            HdWriteBe32(dsi, static_cast<uint32_t>(GetPackScr(pack) / 300));
        }
        if (const HdResult r = writePack(pack))
            return r;
    }
    return HD_OK;
}

} // namespace hdauthor
