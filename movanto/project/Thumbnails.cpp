/*
 * Packed bitmaps move between memory and the chunks of a "KVOR" file here, and free names are
 * found for numbered files. Writing turns a header into a field-by-field record, followed at once
 * by its rows; reading takes the same pair back, checks the header and only then allocates. The
 * header is the single record of a bitmap's size: allocation fills it in, and the length given
 * back to CoreFree is worked out from it. A picture description goes first in its own chunk, and a
 * flag in it tells whether its thumbnail is still to be made.
 */
#include "project/Thumbnails.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "model/MediaThumbnails.h"
#include "model/ModelMessages.h"
#include "project/ChunkWalk.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"

#include <vfw.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tmpd {
inline constexpr Field<int32_t> Kind{"tmpd_Kind", 0};
inline constexpr Field<int64_t> Position{"tmpd_Position", 8};
inline constexpr TextField Path{"tmpd_Path", 16, 260};
inline constexpr FieldInfo kFields[] = {Kind.Info(), Position.Info(), Path.Info()};
} // namespace tmpd
// The build stops if a field is moved onto another or beyond the record: the path, at 16 with 260
// bytes, ends at 276 of 280.
static_assert(recordlayout::FitsAndDoesNotOverlap(tmpd::kFields, FILE_PICTURE_DESCRIPTION_SIZE));

namespace {

// Rows are padded to whole 32-bit words, as Windows bitmaps require. A width of 5 at 24 bits gives
// 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes rather than 15.
int64_t RowBytes(int64_t width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

// The gate for headers that come from a file or another owner. Positive height means bottom-up
// rows, and no colour table means that the rows start right behind the header; the code that
// copies and reads rows counts on both.
bool IsPlainBitmap(const BITMAPINFOHEADER* b) {
    return b && b->biSize == sizeof(BITMAPINFOHEADER) && b->biWidth > 0 && b->biHeight > 0 &&
           b->biWidth <= THUMBNAIL_MAX_SIDE && b->biHeight <= THUMBNAIL_MAX_SIDE &&
           b->biCompression == BI_RGB && (b->biBitCount == 24 || b->biBitCount == 32) && b->biClrUsed == 0;
}

// Valid only without a colour table, so the bitmap must have passed IsPlainBitmap first.
const uint8_t* RowsOf(const BITMAPINFOHEADER* b) {
    return reinterpret_cast<const uint8_t*>(b) + b->biSize;
}

} // namespace

// The side limit also keeps the int32_t total from overflowing: 4096 x 4096 at 32 bits is 67108864
// bytes of rows plus the 40-byte header.
BITMAPINFOHEADER* AllocPackedBitmap(int32_t width, int32_t height, int bitCount, int32_t memoryType) {
    if (width <= 0 || height <= 0 || width > THUMBNAIL_MAX_SIDE || height > THUMBNAIL_MAX_SIDE ||
        (bitCount != 24 && bitCount != 32))
        return nullptr;
    // For 48 x 36 at 24 bits a row takes 144 bytes, so the rows take 5184 and the whole block
    // 5224.
    const int64_t image = RowBytes(width, bitCount) * height;
    const int32_t total = static_cast<int32_t>(sizeof(BITMAPINFOHEADER) + image);
    auto* b = static_cast<BITMAPINFOHEADER*>(CoreAlloc(total, memoryType));
    if (!b)
        return nullptr;
    // Clearing makes the rows black and leaves the colour counts at 0, which IsPlainBitmap asks
    // for when such a bitmap is copied later.
    std::memset(b, 0, size_t(total));
    b->biSize = sizeof(BITMAPINFOHEADER);
    b->biWidth = width;
    b->biHeight = height;
    b->biPlanes = 1;
    b->biBitCount = static_cast<WORD>(bitCount);
    b->biCompression = BI_RGB;
    b->biSizeImage = static_cast<DWORD>(image);
    return b;
}

// Equals the allocated size only while biSize and biSizeImage stay as AllocPackedBitmap set them.
// Changing either one on a live bitmap would make FreePackedBitmap hand a wrong length to
// CoreFree.
int32_t PackedBitmapLength(const BITMAPINFOHEADER* b) {
    return b ? static_cast<int32_t>(b->biSize + b->biSizeImage) : 0;
}

// The memory type is not stored in the bitmap, so the caller must pass the one it was allocated
// with.
void FreePackedBitmap(BITMAPINFOHEADER* b, int32_t memoryType) {
    if (b)
        CoreFree(b, PackedBitmapLength(b), memoryType);
}

BITMAPINFOHEADER* CopyPackedBitmap(const BITMAPINFOHEADER* b, int32_t memoryType) {
    if (!IsPlainBitmap(b))
        return nullptr;
    BITMAPINFOHEADER* copy = AllocPackedBitmap(b->biWidth, b->biHeight, b->biBitCount, memoryType);
    // The copy's row size is computed from width, height and depth, while the source only claims
    // its own. A source that claims fewer bytes than that is refused, since memcpy would read past
    // its end; a larger claim is fine, the surplus is not copied.
    if (copy && copy->biSizeImage <= b->biSizeImage) {
        std::memcpy(copy + 1, RowsOf(b), copy->biSizeImage);
        copy->biXPelsPerMeter = b->biXPelsPerMeter;
        copy->biYPelsPerMeter = b->biYPelsPerMeter;
        return copy;
    }
    FreePackedBitmap(copy, memoryType);
    return nullptr;
}

// The block is freed with the length and type kept in the description, not with those of the
// bitmap, so the pointer, pd_ThumbnailLength and pd_ThumbnailType must be set together. The
// description can be used again afterwards.
void ClearPictureDescription(PictureDescription* p) {
    if (!p)
        return;
    if (p->pd_Thumbnail)
        CoreFree(p->pd_Thumbnail, p->pd_ThumbnailLength, p->pd_ThumbnailType);
    *p = PictureDescription{};
}

// The member initialisers have already run here, so the assignment finds a null thumbnail and
// frees nothing.
CPictureDescription::CPictureDescription(const CPictureDescription& other) {
    *this = other;
}

CPictureDescription& CPictureDescription::operator=(const CPictureDescription& other) {
    // Without this test a self-assignment would free the thumbnail it is about to copy.
    if (this == &other)
        return *this;
    ClearPictureDescription(&pd);
    pd = other.pd;
    // The plain copy above shares the other's pointer for a moment. It is dropped before the copy
    // is tried, so that a failed copy leaves no second owner, which would free the block twice.
    pd.pd_Thumbnail = nullptr;
    pd.pd_ThumbnailLength = 0;
    // A thumbnail that cannot be copied does not fail the assignment: kind, position, path and
    // flags still arrive, with a null thumbnail.
    if (auto* copy = CopyPackedBitmap(static_cast<const BITMAPINFOHEADER*>(other.pd.pd_Thumbnail),
                                      THUMBNAIL_CHUNK_MEMORY_TYPE)) {
        pd.pd_Thumbnail = copy;
        pd.pd_ThumbnailLength = PackedBitmapLength(copy);
        pd.pd_ThumbnailType = THUMBNAIL_CHUNK_MEMORY_TYPE;
    }
    present = other.present;
    return *this;
}

CPictureDescription::~CPictureDescription() {
    ClearPictureDescription(&pd);
}

// ---- Writing ----

int WriteThumbnailChunks(HMMIO file, const char* path, const BITMAPINFOHEADER* b) {
    if (!file || !b || b->biSizeImage > INT32_MAX)
        return 0;
    // The header goes through a record with fixed offsets, so the file does not depend on the
    // layout of the structure in memory.
    CFileRecord r(FILE_THUMB_HEADER_SIZE);
    r.Put(bih::Size, b->biSize);
    r.Put(bih::Width, b->biWidth);
    r.Put(bih::Height, b->biHeight);
    r.Put(bih::Planes, static_cast<int16_t>(b->biPlanes));
    r.Put(bih::BitCount, static_cast<int16_t>(b->biBitCount));
    r.Put(bih::Compression, b->biCompression);
    r.Put(bih::SizeImage, b->biSizeImage);
    r.Put(bih::XPelsPerMeter, b->biXPelsPerMeter);
    r.Put(bih::YPelsPerMeter, b->biYPelsPerMeter);
    r.Put(bih::ClrUsed, b->biClrUsed);
    r.Put(bih::ClrImportant, b->biClrImportant);
    // The rows are the header's image size of bytes right behind the 40-byte header.
    const auto* rows = reinterpret_cast<const uint8_t*>(b) + sizeof(BITMAPINFOHEADER);
    // The order matters: ReadFileThumbnail accepts rows only directly after their header. If the
    // header cannot be written, the rows are not tried.
    return WriteWholeChunk(file, CKID_tmbi, r.Data(), FILE_THUMB_HEADER_SIZE, path) &&
           WriteWholeChunk(file, CKID_tmbd, rows, static_cast<int32_t>(b->biSizeImage), path);
}

int WriteScaledThumbnail(HMMIO file, const char* path, const BITMAPINFOHEADER* b, int32_t width,
                         int32_t height) {
    if (!file || !b || width <= 0 || height <= 0)
        return 0;
    // A negative height marks a top-down bitmap in Windows, so only its amount is compared. A
    // bitmap of the right size is written as it is, with its own depth; a stretched one becomes 24
    // bits.
    if (b->biWidth == width && std::abs(b->biHeight) == height)
        return WriteThumbnailChunks(file, path, b);
    BITMAPINFOHEADER* scaled = AllocPackedBitmap(width, height, 24, THUMBNAIL_CHUNK_MEMORY_TYPE);
    int result = 0;
    if (scaled && StretchCopyBitmap(b, scaled))
        result = WriteThumbnailChunks(file, path, scaled);
    // Reached on success and failure alike; a failed allocation passes null, which is ignored.
    FreePackedBitmap(scaled, THUMBNAIL_CHUNK_MEMORY_TYPE);
    return result;
}

int WritePictureDescriptionChunk(const char* path, HMMIO file, const ProjektInfo* arrangement,
                                 const PictureDescription* p, const BITMAPINFOHEADER* frame) {
    (void)arrangement; // the frame comes made by the caller; the arrangement adds nothing to it
    if (!file || !p)
        return 0;
    CFileRecord r(FILE_PICTURE_DESCRIPTION_SIZE);
    r.Put(tmpd::Kind, p->pd_Kind);
    r.Put(tmpd::Position, static_cast<int64_t>(p->pd_Position));
    r.Put(tmpd::Path, p->pd_Path);
    if (!WriteWholeChunk(file, CKID_tmpd, r.Data(), FILE_PICTURE_DESCRIPTION_SIZE, path))
        return 0;
    // A frame from the caller wins over the description's own thumbnail. Neither of them is freed
    // here.
    const auto* picture = frame ? frame : static_cast<const BITMAPINFOHEADER*>(p->pd_Thumbnail);
    if (!picture)
        return 1;
    // The picture's own size is asked for, so nothing is stretched.
    return WriteScaledThumbnail(file, path, picture, picture->biWidth, std::abs(picture->biHeight));
}

// ---- Reading ----

int ReadPictureDescription(const char* path, HMMIO file, const MMCKINFO& ck, PictureDescription* p) {
    if (!file || !p)
        return 0;
    CFileRecord r(FILE_PICTURE_DESCRIPTION_SIZE);
    // A longer chunk is read only as far as the known record, a shorter one only as far as it
    // goes.
    const uint32_t n = std::min<uint32_t>(ck.cksize, FILE_PICTURE_DESCRIPTION_SIZE);
    if (!chunkwalk::ReadAt(file, ck, 0, r.Data(), n, path, 1))
        return 0;
    p->pd_Kind = r.Get(tmpd::Kind);
    p->pd_Position = static_cast<int32_t>(r.Get(tmpd::Position));
    r.Get(tmpd::Path, p->pd_Path, sizeof(p->pd_Path));
    // Set until ReadThumbnailData attaches a picture and clears it, so this chunk has to be read
    // before the thumbnail chunks.
    p->pd_Flags |= PICTURE_FLAG_MAKE_THUMBNAIL;
    return 1;
}

bool ReadThumbnailHeader(const char* path, HMMIO file, const MMCKINFO& ck, BITMAPINFOHEADER* h) {
    if (!file || !h)
        return false;
    CFileRecord r(FILE_THUMB_HEADER_SIZE);
    if (!chunkwalk::ReadAt(file, ck, 0, r.Data(), std::min<uint32_t>(ck.cksize, FILE_THUMB_HEADER_SIZE), path,
                           1))
        return false;
    *h = BITMAPINFOHEADER{};
    h->biSize = r.Get(bih::Size);
    h->biWidth = r.Get(bih::Width);
    h->biHeight = r.Get(bih::Height);
    h->biPlanes = static_cast<WORD>(r.Get(bih::Planes));
    h->biBitCount = static_cast<WORD>(r.Get(bih::BitCount));
    h->biCompression = r.Get(bih::Compression);
    h->biSizeImage = r.Get(bih::SizeImage);
    h->biXPelsPerMeter = r.Get(bih::XPelsPerMeter);
    h->biYPelsPerMeter = r.Get(bih::YPelsPerMeter);
    h->biClrUsed = r.Get(bih::ClrUsed);
    h->biClrImportant = r.Get(bih::ClrImportant);
    return true;
}

BITMAPINFOHEADER* ReadThumbnailBitmap(const char* path, HMMIO file, const MMCKINFO& ck,
                                      const BITMAPINFOHEADER* h, int32_t memoryType, const SIZE* wanted) {
    if (!file || !IsPlainBitmap(h))
        return nullptr;
    // The rows are read into a bitmap sized from width and height: the header's image size and
    // the chunk must both hold all of them, and nothing beyond them is read.
    BITMAPINFOHEADER* stored = AllocPackedBitmap(h->biWidth, h->biHeight, h->biBitCount, memoryType);
    if (!stored)
        return nullptr;
    // For 48 x 36 at 24 bits the header must announce at least 5184 bytes; 5000 would be refused
    // without reading.
    if (h->biSizeImage < stored->biSizeImage ||
        !chunkwalk::ReadAt(file, ck, 0, stored + 1, stored->biSizeImage, path, 1)) {
        FreePackedBitmap(stored, memoryType);
        return nullptr;
    }
    stored->biXPelsPerMeter = h->biXPelsPerMeter;
    stored->biYPelsPerMeter = h->biYPelsPerMeter;
    if (!wanted)
        return stored;
    // The fit uses the stored aspect, so the result can be narrower or lower than the wanted size.
    // If the fit rounds a side to 0, the allocation below refuses it and the result is null.
    const RECT fit = FitRectToAspect(double(h->biWidth) / h->biHeight, wanted->cx, wanted->cy);
    const int32_t w = fit.right - fit.left;
    const int32_t ht = fit.bottom - fit.top;
    if (w == stored->biWidth && ht == stored->biHeight)
        return stored;
    BITMAPINFOHEADER* target = AllocPackedBitmap(w, ht, 24, memoryType);
    if (target && !StretchCopyBitmap(stored, target)) {
        FreePackedBitmap(target, memoryType);
        target = nullptr;
    }
    // The stored bitmap is only a source from here on and goes in either case; when stretching
    // failed, the caller gets null, not the unscaled picture.
    FreePackedBitmap(stored, memoryType);
    return target;
}

int ReadThumbnailData(const char* path, HMMIO file, const MMCKINFO& ck, const BITMAPINFOHEADER* h,
                      PictureDescription* p) {
    if (!p)
        return 0;
    BITMAPINFOHEADER* b = ReadThumbnailBitmap(path, file, ck, h, THUMBNAIL_CHUNK_MEMORY_TYPE, nullptr);
    if (!b)
        return 0;
    // The old thumbnail is freed only now that the new one is complete, with the length and type
    // it was stored with.
    if (p->pd_Thumbnail)
        CoreFree(p->pd_Thumbnail, p->pd_ThumbnailLength, p->pd_ThumbnailType);
    p->pd_Thumbnail = b;
    p->pd_ThumbnailLength = PackedBitmapLength(b);
    p->pd_ThumbnailType = THUMBNAIL_CHUNK_MEMORY_TYPE;
    p->pd_Flags &= ~PICTURE_FLAG_MAKE_THUMBNAIL;
    return 0;
}

BITMAPINFOHEADER* ReadFileThumbnail(const char* path, HMMIO file, int32_t memoryType, const SIZE* wanted) {
    // The walk starts at the beginning of the file wherever the caller left the position, and the
    // position is not put back.
    if (!file || mmioSeek(file, 0, SEEK_SET) != 0)
        return nullptr;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return nullptr;
    BITMAPINFOHEADER header = {};
    bool haveHeader = false;
    BITMAPINFOHEADER* bitmap = nullptr;
    chunkwalk::ForEach(file, &form, [&](MMCKINFO& ck) {
        if (ck.ckid == CKID_tmbi) {
            haveHeader = ReadThumbnailHeader(path, file, ck, &header);
            return haveHeader;
        }
        if (ck.ckid == CKID_tmbd && haveHeader) {
            bitmap = ReadThumbnailBitmap(path, file, ck, &header, memoryType, wanted);
            return false; // the first pair decides
        }
        // After "tmbi", "tmpd", "tmbd" the rows are therefore passed over, as the chunk between
        // them dropped the header.
        haveHeader = false; // "tmbd" belongs right after its header
        return true;
    });
    return bitmap;
}

int DrawFileThumbnail(const char* path, HMMIO file, HDC dc, int width, int height) {
    BITMAPINFOHEADER* b = ReadFileThumbnail(path, file, THUMBNAIL_CHUNK_MEMORY_TYPE, nullptr);
    if (!b)
        return 0;
    // Only the size of the fitted rectangle is used; its offset inside the area is ignored.
    const RECT r = FitRectToAspect(double(b->biWidth) / b->biHeight, width, height);
    if (HDRAWDIB dd = DrawDibOpen()) {
        // At the origin of the area, as fitted.
        DrawDibDraw(dd, dc, 0, 0, r.right - r.left, r.bottom - r.top, b, nullptr, 0, 0, b->biWidth,
                    b->biHeight, 0);
        DrawDibClose(dd);
    }
    FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
    return 1;
}

// ---- Take names ----

int MakeNumberedFileName(char* out, const char* source, const char* extension, BOOL numberFirst) {
    // The result is emptied before the source is looked at, so out and source must not be the same
    // buffer. Every failure leaves it empty.
    if (!out)
        return 0;
    out[0] = '\0';
    if (!source || !*source)
        return 0;
    const std::string s = source;
    const size_t slash = s.find_last_of("/\\");
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = s.find_last_of('.');
    // A dot in a folder name is not an extension: in "a.b/clip" the last dot lies before the name,
    // so the whole string is the base.
    if (dot == std::string::npos || dot < nameAt)
        dot = s.size();
    const std::string base = s.substr(0, dot);
    const std::string ext = extension ? extension : s.substr(dot);
    // With "clip.avi" and ".tak" the names tried are "clip.tak", "clip001.tak", "clip002.tak" and
    // so on up to 999; with numberFirst the first one is "clip000.tak". The file is not created
    // here, so the name is free only at the moment of the test.
    for (long n = 0; n < 1000; ++n) {
        char number[16] = "";
        if (numberFirst || n != 0)
            std::snprintf(number, sizeof(number), "%03ld", n);
        const std::string name = base + number + ext;
        // Leaves room for the terminating zero in out. The numbers do not get shorter, so later
        // names are not tried.
        if (name.size() >= MAX_PATH)
            return 0;
        if (!CoreFileExists(name.c_str())) {
            std::memcpy(out, name.c_str(), name.size() + 1);
            return 1;
        }
    }
    return 0;
}

int MakeNumberedTakeFileName(char* out, const char* source) {
    return MakeNumberedFileName(out, source, ".tak", FALSE);
}
