// The thumbnails of an AVCHD disc or card: the disc's thumbnail file when it holds a picture for
// a clip, else the clip's picture at one second through the media core, coded by libjpeg-turbo.
#include "avchdscan.h"

#include "dshow/MediaFile.h"
#include "imaging/JpegDecoder.h"
#include "imaging/JpegEncoder.h"
#include "imaging/JpegMarkers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Finds the BDMV folder below a root, lists the clips in its STREAM folder and hands out one JPEG
// per clip. tbnCreateExtractor gathers the clips and the byte ranges of the disc's pictures but
// makes no thumbnail; Made does that on the first request for an index and keeps the result in the
// Extractor, where tbnGetThumbInfo and tbnGetJpegThumb both find it. That state has no lock, so
// calls on one extractor must not overlap.
#define AVCHDSCAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;

namespace {

constexpr int kInvalid = -2147024809;   // E_INVALIDARG
constexpr int kFail = -2147467259;      // E_FAIL
constexpr int kOutOfMemory = -2147024882; // E_OUTOFMEMORY
constexpr int kTooSmall = -2147024774;  // the buffer cannot hold the picture
constexpr int kMaxSearchDepth = 8;
// 64 MiB. ReadFile turns down a larger file, and the clips then fall back to their own frames.
constexpr uintmax_t kMaxThumbnailFile = 64u << 20;

bool SameNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Directory order is unspecified, so the sort is what gives clips stable indices. Names compare by
// character code: 00002.MTS comes before 00010.MTS. An error ends the listing with what was read
// so far, so a folder that cannot be opened looks empty.
std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return out;
}

bool IsFolder(const fs::path& p) {
    // symlink_status does not follow links, so a link to a folder is no folder here and FindBdmv
    // cannot be led round in a circle.
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(p, ec);
    return !ec && fs::is_directory(s);
}

// The BDMV folder below root (root itself, or within kMaxSearchDepth levels; no links).
std::optional<fs::path> FindBdmv(const fs::path& folder, int depth) {
    if (SameNoCase(folder.filename().string(), "BDMV") && IsFolder(folder / "STREAM"))
        return folder;
    // The root has depth 0, so a folder at depth 8 is still tested itself but its children are not
    // listed.
    if (depth >= kMaxSearchDepth)
        return std::nullopt;
    for (const fs::path& e : Entries(folder))
        if (IsFolder(e))
            if (auto found = FindBdmv(e, depth + 1))
                return found;
    return std::nullopt;
}

// When names differ only in case, the first in sort order wins: THUMB.TDT before thumb.tdt.
std::optional<fs::path> Child(const fs::path& folder, const char* name) {
    for (const fs::path& e : Entries(folder))
        if (SameNoCase(e.filename().string(), name))
            return e;
    return std::nullopt;
}

} // namespace

namespace avchdscan {

// The [begin, end) bytes of one JPEG picture in a thumbnail file.
struct ByteRange {
    size_t begin, end;
};

// The pictures of a thumbnail file, walked by marker segment lengths (so a picture embedded in an
// application segment is not taken for the next one); a picture cut short ends the list.
std::vector<ByteRange> FindPictures(const uint8_t* d, size_t n) {
    std::vector<ByteRange> pictures;
    size_t at = 0;
    while (at + 3 < n) {
        // FF D8 is the JPEG start marker and the next FF begins the following marker. Padding
        // between pictures is stepped over byte by byte.
        if (!(d[at] == 0xFF && d[at + 1] == 0xD8 && d[at + 2] == 0xFF)) {
            ++at;
            continue;
        }
        const size_t end = JpegPictureEnd(d, n, at);
        // A picture's place in the list is its clip's index, so searching on past a broken one
        // would shift the later pictures to the wrong clips.
        if (end == 0)
            break;
        pictures.push_back({at, end});
        at = end;
    }
    return pictures;
}

} // namespace avchdscan

namespace {

// made records an attempt, not a success: made with an empty jpeg means that no picture could be
// had.
struct Thumbnail {
    bool made = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> jpeg;
};

// thumbnails has one entry per clip, while pictures may be shorter or longer. The ranges in
// pictures are offsets into thumbFile, so that buffer must stay unchanged while they are in use.
struct Extractor {
    std::vector<fs::path> clips;
    std::vector<uint8_t> thumbFile;
    std::vector<avchdscan::ByteRange> pictures;
    std::vector<Thumbnail> thumbnails;
};

// The size is checked before the buffer is allocated. An empty file succeeds without a read; a
// short read counts as failure.
bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxThumbnailFile)
        return false;
    std::ifstream in(path, std::ios::binary);
    bytes->resize(static_cast<size_t>(size));
    return in && (size == 0 || in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(size)));
}

// Made also uses this to judge a picture from the disc: one that does not open, or has a zero
// side, is replaced by the clip's own frame.
bool JpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    JpegDecoder decoder;
    if (!decoder.Open(data, size))
        return false;
    *width = static_cast<uint32_t>(decoder.Info().width);
    *height = static_cast<uint32_t>(decoder.Info().height);
    return *width > 0 && *height > 0;
}

// The clip's picture at one second (its last when it is shorter), coded as a JPEG.
bool FrameAtOneSecond(const fs::path& clip, Thumbnail* out) {
    std::unique_ptr<dshow::MediaFile> file = dshow::MediaFile::Open(clip.string().c_str());
    if (!file)
        return false;
    int stream = -1;
    for (int s = 0; s < file->StreamCount(); ++s)
        if (file->Stream(s).type == 0x73646976 /* 'vids' */ && file->Stream(s).width > 0) {
            stream = s;
            break;
        }
    if (stream < 0)
        return false;
    const int64_t frames = file->FrameCount(stream);
    if (frames <= 0)
        return false;
    const int64_t first = file->FrameTimeUs(stream, 0);
    int64_t frame = frames - 1;
    // Times are taken relative to the first frame because a stream need not start at zero. With
    // frames 40000 us apart, frame 25 is the first to reach 1000000. If none does, the last frame
    // set above stands.
    for (int64_t f = 0; f < frames; ++f)
        if (file->FrameTimeUs(stream, f) - first >= 1000000) {
            frame = f;
            break;
        }
    const int32_t width = file->Stream(stream).width, height = file->Stream(stream).height;
    const int32_t pitch = dshow::MediaMinimumPitch(dshow::MediaPixelFormat::Bgr24, width);
    std::vector<uint8_t> pixels(static_cast<size_t>(dshow::MediaPictureBytes(dshow::MediaPixelFormat::Bgr24, width,
                                                                             height, pitch)));
    if (file->GetVideoFrame(stream, frame, dshow::MediaPixelFormat::Bgr24, pixels.data(), pitch) != 0)
        return false;
    // The rows are bottom-up.
    const PixelRows rows = BottomUpPixelRows(pixels.data(), width, height, pitch, PixelLayout::Bgr24);
    JpegMemoryDestination encoded;
    int32_t length = 0;
    uint8_t* data = nullptr;
    const bool ok =
        EncodeJpegRows(rows, 92, &encoded, JpegChroma::Full444) && encoded.GetCompressed(&length, &data);
    if (ok)
        out->jpeg.assign(data, data + length);
    // Freed whether or not coding worked, and only after the bytes were copied out.
    encoded.FreeBuffer();
    if (!ok)
        return false;
    out->width = static_cast<uint32_t>(width);
    out->height = static_cast<uint32_t>(height);
    return true;
}

Thumbnail* Made(Extractor* ex, int index) {
    if (!ex || index < 0 || static_cast<size_t>(index) >= ex->clips.size())
        return nullptr;
    Thumbnail& t = ex->thumbnails[static_cast<size_t>(index)];
    if (!t.made) {
        // Set before the work, so a clip that fails, even by an exception, is not decoded again on
        // each call.
        t.made = true;
        bool ok = false;
        // With five clips and three pictures, clips 0 to 2 try the disc's file and clips 3 and 4
        // go straight to decoding.
        if (static_cast<size_t>(index) < ex->pictures.size()) {
            const avchdscan::ByteRange r = ex->pictures[static_cast<size_t>(index)];
            t.jpeg.assign(ex->thumbFile.begin() + std::ptrdiff_t(r.begin), ex->thumbFile.begin() + std::ptrdiff_t(r.end));
            ok = JpegSize(t.jpeg.data(), t.jpeg.size(), &t.width, &t.height);
        }
        if (!ok) {
            // The rejected bytes must go: if the decode fails too, the emptiness test below would
            // otherwise hand them out.
            t.jpeg.clear();
            FrameAtOneSecond(ex->clips[static_cast<size_t>(index)], &t);
        }
    }
    return t.jpeg.empty() ? nullptr : &t;
}

// Keeps C++ exceptions from crossing the C interface; work must return an int code on every path.
template <class Work> int Guarded(Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kFail;
    }
}

} // namespace

AVCHDSCAN_EXPORT int tbnCreateExtractor(const char* root, int, void** extractor) {
    return Guarded([&] {
        if (!extractor)
            return kInvalid;
        *extractor = nullptr;
        if (!root || !*root)
            return kInvalid;
        const std::optional<fs::path> bdmv = FindBdmv(fs::path(root), 0);
        if (!bdmv)
            return kFail;
        // Owned by the unique_ptr until release() at the end, so an exception on the way frees it
        // and the caller's pointer stays null.
        auto ex = std::make_unique<Extractor>();
        for (const fs::path& e : Entries(*bdmv / "STREAM")) {
            const std::string ext = e.extension().string();
            if (!IsFolder(e) && (SameNoCase(ext, ".MTS") || SameNoCase(ext, ".M2TS")))
                ex->clips.push_back(e);
        }
        // The thumbnail file is optional: if any of these steps fails, pictures stays empty and
        // creation still succeeds.
        if (auto tn = Child(bdmv->parent_path(), "AVCHDTN"))
            if (auto file = Child(*tn, "THUMB.TDT"))
                if (ReadFile(*file, &ex->thumbFile))
                    ex->pictures = avchdscan::FindPictures(ex->thumbFile.data(), ex->thumbFile.size());
        // Must follow the complete clip list, because Made checks an index against clips and then
        // uses it on thumbnails.
        ex->thumbnails.resize(ex->clips.size());
        *extractor = ex.release();
        return 0;
    });
}

AVCHDSCAN_EXPORT int tbnGetThumbCount(void* extractor, int* count) {
    if (!extractor || !count)
        return kInvalid;
    *count = static_cast<int>(static_cast<Extractor*>(extractor)->clips.size());
    return 0;
}

// The first call for an index may have to decode and encode a frame to learn the size, and so can
// take much longer than later ones.
AVCHDSCAN_EXPORT int tbnGetThumbInfo(void* extractor, int index, uint32_t info[3]) {
    return Guarded([&] {
        if (!info)
            return kInvalid;
        Thumbnail* t = Made(static_cast<Extractor*>(extractor), index);
        // A null extractor gives kInvalid; an index out of range gives kFail, just like a
        // thumbnail that could not be made.
        if (!t)
            return extractor ? kFail : kInvalid;
        info[0] = t->width;
        info[1] = t->height;
        info[2] = static_cast<uint32_t>(t->jpeg.size());
        return 0;
    });
}

AVCHDSCAN_EXPORT int tbnGetJpegThumb(void* extractor, int index, uint32_t* size, uint8_t* buffer) {
    return Guarded([&] {
        if (!size || !buffer)
            return kInvalid;
        Thumbnail* t = Made(static_cast<Extractor*>(extractor), index);
        if (!t)
            return extractor ? kFail : kInvalid;
        // *size is left as it was here; the room needed is info[2] of tbnGetThumbInfo.
        if (*size < t->jpeg.size())
            return kTooSmall;
        std::memcpy(buffer, t->jpeg.data(), t->jpeg.size());
        *size = static_cast<uint32_t>(t->jpeg.size());
        return 0;
    });
}

// Frees the kept thumbnails too. The handle is dead afterwards, so it may be released only once.
AVCHDSCAN_EXPORT int tbnReleaseExtractor(void* extractor) {
    if (!extractor)
        return kInvalid;
    delete static_cast<Extractor*>(extractor);
    return 0;
}
