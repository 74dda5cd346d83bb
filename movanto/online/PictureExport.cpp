// Album item export: the item's own file, a JPEG inside the service's box and byte limits, or a
// still of a movie; the data slots of the album interface.
#include "online/OrvelOxu.h"

#include "frames/PictureFiles.h"
#include "frames/bm_lpbi_scale.h"
#include "imaging/JpegMemory.h"

#include <windows.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A null or empty path gives false without touching the disk, and so does a folder, because the
// entry must be a regular file.
bool FileExists(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The path must not be null. The comparison ignores case but takes only this one spelling, so
// "A.JPG" passes and "a.jpeg" does not. ExportItem uses it to decide whether a file can go out as
// it is.
bool HasJpgExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && strcasecmp(dot, ".jpg") == 0;
}

// Ties a loaded picture to FreePictureDIB, so each early return in RenderPictureItem releases the
// source.
struct DibDeleter {
    void operator()(BITMAPINFOHEADER* dib) const { FreePictureDIB(dib); }
};
using DibPtr = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

// Gives an empty pointer for a null path or a failed load, so callers must test it before reading
// the header.
DibPtr LoadPicture(const char* path) {
    BITMAPINFOHEADER* dib = nullptr;
    DWORD flags = PICTURE_LOAD_QUIET;
    if (!path || !LoadImageFileToDIB(&dib, nullptr, path, &flags))
        return DibPtr();
    return DibPtr(dib);
}

// The pixels follow the header and, up to 8 bits per pixel, a full colour table of four bytes an
// entry: 8 bits skips 4 << 8 = 1024 bytes, 24 and 32 bits skip none.
const BYTE* DibBits(const BITMAPINFOHEADER* dib) {
    return reinterpret_cast<const BYTE*>(dib) + dib->biSize +
           (dib->biBitCount <= 8 ? 4u << dib->biBitCount : 0);
}

// Bitmap rows are padded to a multiple of 4 bytes. Width 5 needs 15 bytes and gets 16; width 4
// needs exactly 12.
int32_t Stride24(int32_t width) {
    return (width * 3 + 3) & ~3;
}

// One compression of the bitmap at the quality; the malloc'ed block or null.
bool EncodeOnce(const BITMAPINFOHEADER* bitmap, const BYTE* bits, int32_t quality, int32_t capacity,
                uint8_t** data, int32_t* size) {
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // an error.
    info.err = InitJpegErrorManager(&errors);
    JpegMemoryDestination destination;
    // The output buffer has a fixed size chosen by the caller, and EncodeJpegToSize leaves
    // generous room in it.
    destination.buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
    if (!destination.buffer)
        return false;
    destination.capacity = capacity;
    // Errors raised by the library calls below come back here through the jump, so this one place
    // destroys the compressor and frees the buffer. The outputs are not written on this path, and
    // the caller relies on that.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        destination.FreeBuffer();
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_destination_mgr manager{};
    SetupJpegDestination(&info, &manager, &destination);
    const int32_t width = bitmap->biWidth;
    const int32_t height = std::abs(bitmap->biHeight);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    // Bitmap rows store blue, green, red, so with this input order they go to the library without
    // a swapped copy. It must be set before jpeg_set_defaults, which derives the file's colour
    // space from it.
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    const int32_t stride = Stride24(width);
    // A positive height means the last stored row is the top of the picture: at height 600,
    // scanline 0 reads row 599. A negative height is read in stored order.
    const bool bottomUp = bitmap->biHeight > 0;
    while (info.next_scanline < info.image_height) {
        const int32_t row = static_cast<int32_t>(info.next_scanline);
        JSAMPROW line =
            const_cast<JSAMPROW>(bits + static_cast<size_t>(bottomUp ? height - 1 - row : row) * stride);
        jpeg_write_scanlines(&info, &line, 1);
    }
    // Finishing writes out the remaining bytes, so the length may be asked for only after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    int32_t length = 0;
    uint8_t* out = nullptr;
    if (!destination.GetCompressed(&length, &out)) {
        destination.FreeBuffer();
        return false;
    }
    // From here the block belongs to the caller, so this path must not call FreeBuffer as the
    // failure paths do.
    destination.ClearBuffer();
    *data = out;
    *size = length;
    return true;
}

} // namespace

// The requested quality is tried first, and the search starts only when a byte limit is set and
// that try missed it or failed. The limits are a goal: if no tried quality meets them, the last
// try is still returned with S_OK.
HRESULT EncodeJpegToSize(const BITMAPINFOHEADER* bitmap, const BYTE* bits, int32_t quality, int32_t minBytes,
                         int32_t maxBytes, void** data, int32_t* size, int32_t* finalQuality) {
    if (!bitmap || !bits || !data || !size || bitmap->biBitCount != 24 || bitmap->biWidth <= 0 ||
        bitmap->biHeight == 0)
        return E_INVALIDARG;
    *data = nullptr;
    *size = 0;
    // Computed in 64 bits, so a huge picture is refused below instead of wrapping. The extra half
    // and 16 KB cover small or noisy pictures whose JPEG outgrows the pixels: 800x600 has 1440000
    // bytes of pixels and gets a buffer of 2176384.
    const int64_t image = static_cast<int64_t>(Stride24(bitmap->biWidth)) * std::abs(bitmap->biHeight);
    const int64_t capacity = image + image / 2 + 16384;
    if (capacity > 0x7fffffff)
        return E_OUTOFMEMORY;
    // A limit of 0 or less does not count, so either end can be left open.
    auto outside = [&](int32_t bytes) {
        return (minBytes > 0 && bytes < minBytes) || (maxBytes > 0 && bytes > maxBytes);
    };
    uint8_t* best = nullptr;
    int32_t bestSize = 0;
    int32_t usedQuality = quality;
    bool ok = EncodeOnce(bitmap, bits, quality, static_cast<int32_t>(capacity), &best, &bestSize);
    const bool limited = minBytes > 0 || maxBytes > 0;
    if (limited && (!ok || outside(bestSize))) {
        int32_t lo = 0;
        int32_t hi = 100;
        // Halves the quality range, relying on a higher quality giving more bytes, and stops at
        // the first size inside the limits, not at the best quality that fits. If 85 is too large
        // for maxBytes, 50 is tried; if that is too large as well, hi becomes 49 and 24 is next.
        do {
            const int32_t q = (lo + hi) / 2;
            std::free(best);
            // EncodeOnce leaves the pointer alone when it fails, so without this reset the block
            // just freed would be freed again at the end.
            best = nullptr;
            ok = EncodeOnce(bitmap, bits, q, static_cast<int32_t>(capacity), &best, &bestSize);
            usedQuality = q;
            if (!ok)
                break;
            if (minBytes > 0 && bestSize < minBytes)
                lo = q + 1;
            else if (maxBytes > 0 && bestSize > maxBytes)
                hi = q - 1;
        } while (hi > lo && outside(bestSize));
        // When a try inside the search fails, the requested quality is encoded once more and taken
        // whatever its size.
        if (!ok) {
            usedQuality = quality;
            ok = EncodeOnce(bitmap, bits, quality, static_cast<int32_t>(capacity), &best, &bestSize);
        }
    }
    if (!ok) {
        std::free(best);
        return E_FAIL;
    }
    *data = best;
    *size = bestSize;
    if (finalQuality)
        *finalQuality = usedQuality;
    return S_OK;
}

bool PictureBoxesOfRequest(const TOXUExportRequest& request, int32_t width, int32_t height,
                           TPictureBoxes* boxes) {
    if (!boxes || width <= 0 || height <= 0)
        return false;
    int32_t maxWidth = width;
    int32_t maxHeight = height;
    // Size class 1 gets its small box only when the request lacks a width or a height, while class
    // 2 starts from 800x600 in either case. Other classes start from the source size, so their
    // maximum box never asks for an enlargement.
    if (request.sizeClass == 1 && (request.width <= 0 || request.height <= 0)) {
        maxWidth = 120;
        maxHeight = 120;
    } else if (request.sizeClass == 2) {
        maxWidth = 800;
        maxHeight = 600;
    }
    // The request can only lower the box: class 2 with a requested 1024x500 gives 800x500.
    if (request.width > 0)
        maxWidth = std::min(maxWidth, request.width);
    if (request.height > 0)
        maxHeight = std::min(maxHeight, request.height);
    boxes->maxWidth = maxWidth;
    boxes->maxHeight = maxHeight;
    // The minimum is not checked against the maximum here. RenderPictureItem and
    // ScalePictureToBoxes deal with a minimum that is larger.
    boxes->minWidth = std::max(request.minWidth, 1);
    boxes->minHeight = std::max(request.minHeight, 1);
    boxes->quality = request.quality > 0 ? std::min(request.quality, 100) : 85;
    return true;
}

// Width and height must be above 0, as PictureBoxesOfRequest ensures, because both are divisors. A
// 1600x1000 source in an 800x600 box has the scales 0.5 and 0.6; the smaller one wins and gives
// 800x500.
void ScalePictureToBoxes(int32_t width, int32_t height, const TPictureBoxes& boxes, int32_t* targetWidth,
                         int32_t* targetHeight) {
    // The larger ratio is taken, since both sides have to reach the minimum box.
    const double sMin =
        std::max(static_cast<double>(boxes.minWidth) / width, static_cast<double>(boxes.minHeight) / height);
    const double sMax =
        std::min(static_cast<double>(boxes.maxWidth) / width, static_cast<double>(boxes.maxHeight) / height);
    // With contradicting boxes neither is met exactly. A 1000x200 source with maximum 500x500 and
    // minimum 100x200 has sMax 0.5 and sMin 1, so 0.75 is used and the result is 752x150.
    const double scale = sMax < sMin ? (sMax + sMin) / 2 : sMax;
    // The rounding to a multiple of 4 goes to the nearest, so 801 becomes 800 but 798 becomes 800
    // too: the width can pass the maximum box by up to 2 pixels.
    const int32_t w = static_cast<int32_t>(std::lround(scale * width));
    *targetWidth = std::max((w + 2) & ~3, 4);
    *targetHeight = std::max(static_cast<int32_t>(std::lround(scale * height)), 1);
}

bool ReadWholeFile(const char* path, void** data, int32_t* size) {
    // The outputs are cleared before the arguments are checked, so a caller that ignores the
    // return value still finds no stale block.
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!path || !data || !size)
        return false;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    struct stat st {};
    // Sizes are 64-bit; the block's size word is 32-bit, so 2 GiB and more cannot be handed over.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= 0x7fffffffLL) {
        std::fclose(file);
        return false;
    }
    const size_t length = static_cast<size_t>(st.st_size);
    // An empty file is a success with size 0. One byte is allocated for it, so that its block is
    // not null and cannot be mistaken for a failure.
    void* block = std::malloc(length ? length : 1);
    // A short read, as when the file shrinks after its size was taken, counts as a failure.
    if (!block || std::fread(block, 1, length, file) != length) {
        std::free(block);
        std::fclose(file);
        return false;
    }
    std::fclose(file);
    *data = block;
    *size = static_cast<int32_t>(length);
    return true;
}

// Fills in path and size, and with readData also the file's bytes in a malloc'ed block that passes
// to the receiver of the result.
HRESULT COrvelOxu::GetItemFileInfo(const _TExtPicInfo& item, TOXUExportResult* result, bool readData) {
    if (!result)
        return E_POINTER;
    // A path longer than the field is cut but stays terminated.
    std::snprintf(result->szPath, sizeof result->szPath, "%s", static_cast<const char*>(item.strFile));
    if (item.nType == kOxuTypePicture) {
        int32_t width = 0;
        int32_t height = 0;
        BITMAPINFOHEADER* header = nullptr;
        DWORD flags = PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_QUIET;
        // The file's own header is preferred for the size. An edited picture, or one whose header
        // cannot be loaded, takes the size stored in the item.
        if (!item.bEdited && LoadImageFileToDIB(&header, nullptr, item.strFile, &flags) && header) {
            width = header->biWidth;
            height = std::abs(header->biHeight);
            FreePictureDIB(header);
        } else {
            width = item.nWidth;
            height = item.nHeight;
        }
        // A picture without a usable size is an error, whereas the other types below may report
        // 0x0.
        if (width <= 0 || height <= 0)
            return E_FAIL;
        result->part.nWidth = width;
        result->part.nHeight = height;
    } else {
        result->part.nWidth = item.nWidth;
        result->part.nHeight = item.nHeight;
    }
    if (readData && !ReadWholeFile(item.strFile, &result->part.pData, &result->part.nDataSize))
        return E_FAIL;
    return S_OK;
}

// Loads the picture, scales it into the request's boxes and encodes it as JPEG into result->part.
// The path in the result is filled only when the original file is handed over.
HRESULT COrvelOxu::RenderPictureItem(const _TExtPicInfo& item, const TOXUExportRequest* request,
                                     TOXUExportResult* result) {
    if (!request || !result || item.nType != kOxuTypePicture || (request->type != 0 && request->type != 1))
        return E_INVALIDARG;
    DibPtr source = LoadPicture(item.strFile);
    if (!source || source->biWidth <= 0 || source->biHeight == 0)
        return E_FAIL;
    const int32_t width = source->biWidth;
    const int32_t height = std::abs(source->biHeight);
    TPictureBoxes boxes{};
    if (!PictureBoxesOfRequest(*request, width, height, &boxes))
        return E_FAIL;
    if (boxes.minWidth > boxes.maxWidth || boxes.minHeight > boxes.maxHeight) {
        // A minimum box above the maximum: the scales are averaged (below).
    } else if (!item.bEdited && width >= boxes.minWidth && width <= boxes.maxWidth &&
               height >= boxes.minHeight && height <= boxes.maxHeight && request->quality <= 0 &&
               IsJpegPictureFile(item.strFile, -1, true)) {
        // An unedited JPEG that already lies inside both boxes, with no quality requested, goes
        // out as its original bytes and so loses nothing to a second compression.
        return GetItemFileInfo(item, result, true);
    }
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    ScalePictureToBoxes(width, height, boxes, &targetWidth, &targetHeight);
    // Take a 24-bit picture at the target size.
    const int32_t stride = Stride24(targetWidth);
    // Header and pixels share one zeroed block, so the header fields not set below are 0, which
    // for the compression field means plain RGB.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * targetHeight);
    auto* target = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    target->biSize = sizeof(BITMAPINFOHEADER);
    target->biWidth = targetWidth;
    // Positive, so the target is bottom-up, the row order EncodeOnce reads back.
    target->biHeight = targetHeight;
    target->biPlanes = 1;
    target->biBitCount = 24;
    target->biSizeImage = static_cast<DWORD>(stride * targetHeight);
    BYTE* targetBits = block.data() + sizeof(BITMAPINFOHEADER);
    // Palette and 16-bit pictures end here; the code below handles 24 and 32 bits.
    if (source->biBitCount != 24 && source->biBitCount != 32)
        return E_FAIL;
    // Declared outside the branch because fromBits may point into it until the stretch is done.
    std::vector<uint8_t> source24;
    BITMAPINFOHEADER* from = source.get();
    const BYTE* fromBits = DibBits(from);
    BITMAPINFOHEADER header24{};
    if (source->biBitCount == 32) {
        // Down to 24 bits first: the stretch takes pictures of one depth.
        const int32_t sourceStride = Stride24(width);
        source24.resize(static_cast<size_t>(sourceStride) * height);
        // Rows of 32 bits need no padding, those of 24 bits do: at width 5 a row shrinks from 20
        // bytes to 15 plus 1 of padding. The fourth byte of each pixel is dropped.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(&source24[static_cast<size_t>(y) * sourceStride + x * 3],
                            fromBits + (static_cast<size_t>(y) * width + x) * 4, 3);
        // Copying the header keeps the sign of the height, which still fits because the rows were
        // copied in stored order.
        header24 = *from;
        header24.biBitCount = 24;
        header24.biSizeImage = static_cast<DWORD>(sourceStride * height);
        from = &header24;
        fromBits = source24.data();
    }
    RECT to{0, 0, targetWidth, targetHeight};
    RECT all{0, 0, width, height};
    if (!StretchCopyBitmap(target, targetBits, &to, from, fromBits, &all))
        return E_OUTOFMEMORY;
    const HRESULT encoded = EncodeJpegToSize(target, targetBits, boxes.quality, request->minBytes,
                                             request->maxBytes, &result->part.pData, &result->part.nDataSize);
    if (FAILED(encoded))
        return encoded;
    result->part.nWidth = targetWidth;
    result->part.nHeight = targetHeight;
    return S_OK;
}

HRESULT COrvelOxu::ExportItem(int32_t album, int32_t item, const TOXUExportRequest* request,
                              TOXUShortResult* result) {
    _TExtPicInfo* info = ItemAt(album, item);
    if (!info)
        return E_INVALIDARG;
    // The caller states the size of its request structure; a different layout is refused before
    // any other field is read.
    if (!request || request->size != static_cast<int32_t>(sizeof(TOXUExportRequest)) || !result)
        return E_INVALIDARG;
    // Starts zeroed, so a failed export hands back a null block.
    TOXUExportResult full{};
    HRESULT hr = E_FAIL;
    const bool picture = info->nType == kOxuTypePicture;
    // These requests get the file's own bytes: type 0, a quality of 100 or more without a size
    // class, or size class 3 without a quality when the file is already a .jpg. An edited picture
    // is kept out, so that for types 0 and 1 it reaches the renderer below.
    if (picture && !info->bEdited &&
        (request->type == 0 || (request->quality > 99 && request->sizeClass < 1) ||
         (request->quality < 1 && request->sizeClass == 3 && HasJpgExtension(info->strFile)))) {
        hr = GetItemFileInfo(*info, &full, true);
    } else if (picture && (request->type == 1 || (request->type == 0 && info->bEdited))) {
        hr = RenderPictureItem(*info, request, &full);
    } else if (IsOxuVideoType(info->nType, true) && request->type == 1) {
        // A still of a movie comes from the video engine, through the arrangement of the item.
        if (info->nType == kOxuTypeFlv && !info->pProject)
            return 1;
        return E_FAIL;
    } else if (!picture) {
        // Sound, video and other files are delivered whole, without a size in pixels.
        hr = ReadWholeFile(info->strFile, &full.part.pData, &full.part.nDataSize) ? S_OK : E_FAIL;
    } else {
        hr = GetItemFileInfo(*info, &full, true);
    }
    *result = full.part;
    return hr;
}

HRESULT COrvelOxu::ExportItemEx(int32_t album, int32_t item, const TOXUExportRequest* request,
                                TOXUShortResult* result, const char* name, const char* second) {
    _TExtPicInfo* info = ItemAt(album, item);
    if (!info || !name || !second)
        return E_INVALIDARG;
    if (!request || request->size != static_cast<int32_t>(sizeof(TOXUExportRequest)) || !result)
        return E_INVALIDARG;
    // Pictures that need converting, and stills of WMV items, follow the rules of ExportItem; the
    // two texts are not used for them.
    if ((request->type != 0 && info->nType == kOxuTypePicture) ||
        (request->type == 1 && info->nType == kOxuTypeWmv))
        return ExportItem(album, item, request, result);
    TOXUExportResult full{};
    HRESULT hr;
    // ExportItemMedia takes second before name, the reverse of this method's own order.
    if (request->type != 0)
        hr = ExportItemMedia(*info, request, second, name, &full, true);
    else
        hr = GetItemFileInfo(*info, &full, true);
    *result = full.part;
    return hr;
}

HRESULT COrvelOxu::ExportItemToFile(int32_t album, int32_t item, const TOXUExportRequest* request,
                                    const char* name, const char* second, TOXUExportResult* result) {
    _TExtPicInfo* info = ItemAt(album, item);
    if (!info)
        return E_INVALIDARG;
    if (!request || request->size != static_cast<int32_t>(sizeof(TOXUExportRequest)) || !result)
        return E_INVALIDARG;
    // Cleared before any export, so a failure leaves an empty path and a null block.
    std::memset(result, 0, sizeof *result);
    const bool picture = info->nType == kOxuTypePicture;
    // For type 0 the existing file is itself the answer: its path is returned and nothing is read
    // into memory. An edited picture is excluded because its file lacks the edits.
    if (FileExists(info->strFile) && request->type == 0 && ((picture && !info->bEdited) || !picture)) {
        const HRESULT hr = GetItemFileInfo(*info, result, false);
        std::snprintf(result->szPath, sizeof result->szPath, "%s", static_cast<const char*>(info->strFile));
        // Without reading data, the call above can fail only for a picture whose size is unknown.
        return FAILED(hr) && picture ? hr : S_OK;
    }
    // These results arrive as a memory block in result->part, and the path stays empty. What
    // remains, such as a type 0 request whose file is gone, goes to ExportItemMedia, with null
    // texts replaced by empty ones.
    if ((info->nType != kOxuTypeNone && request->type == 1) ||
        (picture && info->bEdited && request->type == 0))
        return ExportItem(album, item, request, &result->part);
    return ExportItemMedia(*info, request, second ? second : "", name ? name : "", result, false);
}
