/*
 * Turns JPEG and BMP files into bottom-up 24-bit rows under a 40-byte header. Open looks only at
 * the end of the name and stores the path; GetInfo reads the file to learn how many bytes the rows
 * need, and Import reads it again to fill a buffer. The base class builds its loading calls on
 * these two virtual steps and owns the memory it hands out. The facade inherits the same base, so
 * it holds loaded images itself while it swaps importers underneath, moving on to a later one when
 * the current one fails. Open comes first, since an empty path ends GetInfo and Import.
 */
#include "core/ImageImport.h"

#include "core/JpegMemory.h"
#include "core/Logger.h"
#include "imaging/BmpDecoder.h"
#include "imaging/ImageRecordLayouts.h"
#include "imaging/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <vector>

namespace {

// 104,857,600 bytes. It bounds both the 24-bit rows delivered and the header, palette and rows
// computed for the source, so sizes below it fit an int32_t.
constexpr int64_t kMaxBmpBlock = 100LL << 20;

bool EndsWith3(const std::string& path, const char* extension) {
    // Compares the last three characters without regard to case and asks for no dot: "A.JPG"
    // matches "jpg", while "a.jpeg" ends in "peg" and does not.
    return path.size() >= 3 && strcasecmp(path.c_str() + path.size() - 3, extension) == 0;
}

void Fill24Header(BITMAPINFOHEADER* header, int32_t width, int32_t height) {
    memset(header, 0, sizeof(BITMAPINFOHEADER));
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    // The product is taken in 64 bits before narrowing. A width of 5 gives a stride of 16, so 5 by
    // 2 pixels make 32 bytes.
    header->biSizeImage = DWORD(int64_t(Rows24Stride(width)) * height);
}

} // namespace

void ReadBmpInfoHeader(const uint8_t* raw, BITMAPINFOHEADER* header) {
    ReadBmpInfoRecord(raw, header);
}

namespace {

// The two headers of a BMP file, read field by field.
struct BmpHeaders {
    uint32_t dataOffset = 0;
    BITMAPINFOHEADER info{};
};

bool ReadBmpHeaders(std::ifstream& in, BmpHeaders* headers) {
    uint8_t raw[bmpfile::kSize + bmpinfo::kSize];
    // Both headers come in one read, so a file shorter than the two together is refused here,
    // before any field is looked at.
    if (!in.read(reinterpret_cast<char*>(raw), sizeof raw) || bmpfile::Magic.Read(raw) != bmpfile::kMagic)
        return false;
    headers->dataOffset = bmpfile::PixelOffset.Read(raw);
    ReadBmpInfoHeader(raw + bmpfile::kSize, &headers->info);
    // The field-by-field read needs the full information header; a file that declares a smaller
    // one, such as the 12-byte core header, is refused.
    return headers->info.biSize >= bmpinfo::kSize;
}

// The width and the height (a top-down file stores it negated) of a picture whose 24-bit rows stay
// below the block limit; false for an impossible size.
bool BmpSize(const BITMAPINFOHEADER& header, int32_t* width, int32_t* height) {
    const int64_t w = header.biWidth;
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t h = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    // Each side is bounded before the multiplication, which keeps the product within 64 bits. For
    // 5 by 2 pixels the row is (15 + 3) & ~3 = 16 bytes and the total 32.
    if (w <= 0 || h <= 0 || w >= kMaxBmpBlock || h >= kMaxBmpBlock ||
        ((w * 3 + 3) & ~int64_t(3)) * h >= kMaxBmpBlock)
        return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
    // Opened at the end so that tellg gives the size at once; seekg returns to the start before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // An empty file and a failed tellg, which gives -1, both stop here. The upper bound keeps the
    // length within an int32_t.
    if (size <= 0 || size > INT32_MAX)
        return false;
    data->resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char*>(data->data()), size));
}

// A JPEG file read into memory, through the imaging library's decoder.
class JpegReader {
public:
    // IMPORT_OK or IMPORT_JPEG_HEADER.
    int Start(const std::string& path) {
        // A file that cannot be read and one whose header the decoder refuses give the same code,
        // so callers cannot tell the two apart.
        if (!ReadWholeFile(path, &m_data) || !m_decoder.Open(m_data.data(), m_data.size())) {
            TraceLog("Cannot read JPEG file header from %s file\n", path.c_str());
            return IMPORT_JPEG_HEADER;
        }
        return IMPORT_OK;
    }
    // Decodes at 1/denominator into bottom-up BGR rows of the given stride.
    bool Decode(int denominator, uint8_t* rows, int64_t stride, int32_t* width, int32_t* height) {
        // The scaled size goes into locals first, so the caller's width and height change only
        // after a successful decode.
        int32_t w = 0, h = 0;
        m_decoder.ScaledSize(denominator, &w, &h);
        if (!m_decoder.DecodeRows(BottomUpPixelRows(rows, w, h, stride, PixelLayout::Bgr24), denominator))
            return false;
        *width = w;
        *height = h;
        return true;
    }
    int32_t Width() const { return m_decoder.Info().width; }
    int32_t Height() const { return m_decoder.Info().height; }

private:
    // Declared before the decoder and therefore destroyed after it, which keeps the file's bytes
    // in place for the decoding that follows Start.
    std::vector<uint8_t> m_data;
    JpegDecoder m_decoder;
};

int32_t ReducedSize(int32_t size, int denominator) {
    // Rounds up so that a partial last pixel still counts: 101 at 1/8 gives (101 + 7) / 8 = 13,
    // where plain division gives 12.
    return (size + denominator - 1) / denominator;
}

} // namespace

// ---- Shared behaviour ----

CImageImportBase::~CImageImportBase() {
    // Virtual calls made from this destructor reach the base versions of ReleaseImage and Free, so
    // an override in a derived class takes no part in the final release.
    ReleaseImage();
}

int CImageImportBase::CheckFile() {
    ImagePictureInfo scratch;
    // The importers refuse a null description, hence the scratch one. They ignore the mode, but
    // the facade returns it as the result when it has no importer to ask.
    return GetInfo(&scratch, 1);
}

int CImageImportBase::ImportInto(BITMAPINFOHEADER* bitmap, int32_t bitmapSize,
                                 const ImageImportOptions* options) {
    if (!bitmap)
        return IMPORT_BAD_ARGUMENT;
    ImagePictureInfo info;
    const int result = GetInfo(&info, 1);
    if (result != IMPORT_OK)
        return result;
    if (info.reserved[0] != 0)
        return IMPORT_BAD_ARGUMENT;
    // A negative height marks a top-down bitmap; only its magnitude counts for the room available.
    const int64_t height = bitmap->biHeight < 0 ? -int64_t(bitmap->biHeight) : bitmap->biHeight;
    // The bitmap must be large enough in both directions and in bytes. A 5 by 2 picture has 32
    // bytes of rows, so bitmapSize must be at least 72.
    if (bitmap->biWidth < info.width || height < info.height ||
        int64_t(bitmapSize) < 40 + int64_t(info.rowsSize))
        return IMPORT_OK; // too small a bitmap: nothing happens
    return Import(bitmap, reinterpret_cast<uint8_t*>(bitmap) + 40, bitmapSize - 40, options);
}

int CImageImportBase::LoadSeparate(BITMAPINFOHEADER** header, uint8_t** rows, int32_t* rowsSize,
                                   const ImageImportOptions* options) {
    if (!header || !rows || !rowsSize)
        return IMPORT_BAD_ARGUMENT;
    ImagePictureInfo info;
    int result = GetInfo(&info, 1);
    if (result != IMPORT_OK)
        return result;
    // The earlier image goes only after GetInfo has succeeded, so an unreadable file leaves it in
    // place. From here on, pointers handed out before are no longer valid.
    ReleaseImage();
    m_header = Allocate(sizeof(BITMAPINFOHEADER));
    // At least one byte is requested, because calloc may answer a zero size with null, which the
    // check below would take for lack of memory.
    m_pixels = Allocate(size_t(info.rowsSize > 0 ? info.rowsSize : 1));
    m_oneBlock = false;
    if (!m_header || !m_pixels) {
        ReleaseImage();
        return IMPORT_FAILED;
    }
    // The blocks stay owned by this object. The caller may use them until the next load that gets
    // past GetInfo, ReleaseImage or destruction, and must not free them.
    result = Import(static_cast<BITMAPINFOHEADER*>(m_header), static_cast<uint8_t*>(m_pixels), info.rowsSize,
                    options);
    if (result != IMPORT_OK) {
        ReleaseImage();
        return result;
    }
    *header = static_cast<BITMAPINFOHEADER*>(m_header);
    *rows = static_cast<uint8_t*>(m_pixels);
    *rowsSize = info.rowsSize;
    return IMPORT_OK;
}

int CImageImportBase::LoadImage(BITMAPINFOHEADER** bitmap, int32_t* bitmapSize,
                                const ImageImportOptions* options) {
    if (!bitmap || !bitmapSize)
        return IMPORT_BAD_ARGUMENT;
    *bitmap = nullptr;
    *bitmapSize = 0;
    ImageImportOptions defaults;
    if (!options) {
        DefaultOptions(&defaults);
        options = &defaults;
    }
    ImagePictureInfo info;
    int result = GetInfo(&info, 1);
    if (result != IMPORT_OK)
        return result;
    if (info.reserved[0] != 0 || info.rowsSize <= 0)
        return IMPORT_BAD_ARGUMENT;
    ReleaseImage();
    auto* block = static_cast<uint8_t*>(Allocate(40 + size_t(info.rowsSize)));
    if (!block)
        return IMPORT_FAILED;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    Fill24Header(header, info.width, info.height);
    // Recorded before Import runs, so that ReleaseImage can free the block if the import fails.
    m_header = block;
    m_pixels = block + 40;
    m_oneBlock = true;
    result = Import(header, block + 40, info.rowsSize, options);
    if (result != IMPORT_OK) {
        ReleaseImage();
        return result;
    }
    *bitmap = header;
    *bitmapSize = 40 + info.rowsSize;
    return IMPORT_OK;
}

void* CImageImportBase::Allocate(size_t size) {
    // Zero-filled memory, to be given back through Free. A class that overrides one of the two
    // must override the other to match.
    return calloc(1, size);
}
void CImageImportBase::Free(void* pointer) {
    free(pointer);
}

void CImageImportBase::ReleaseImage() {
    // In a one-block image m_pixels points 40 bytes into the header's block and was never
    // allocated itself, so only m_header is freed. Clearing the fields makes a second call
    // harmless.
    if (!m_oneBlock)
        Free(m_pixels);
    Free(m_header);
    m_header = m_pixels = nullptr;
    m_oneBlock = false;
}

void CImageImportBase::DefaultOptions(ImageImportOptions* options) {
    if (options)
        *options = ImageImportOptions();
}

// ---- BMP ----

int CBmpImport::Open(const char* path) {
    // The path is stored even when the name is refused: the facade ignores that refusal when it
    // tries an importer on a misnamed file.
    m_path = path ? path : "";
    return EndsWith3(m_path, "bmp") ? IMPORT_OK : IMPORT_NOT_MINE;
}

int CBmpImport::GetInfo(ImagePictureInfo* info, int) {
    if (m_path.empty())
        return IMPORT_NO_FILE;
    if (!info)
        return IMPORT_BAD_ARGUMENT;
    std::ifstream in(m_path, std::ios::binary);
    BmpHeaders headers;
    if (!in || !ReadBmpHeaders(in, &headers) || headers.info.biCompression != BI_RGB)
        return IMPORT_NOT_MINE;
    int32_t width = 0, height = 0;
    // The size check keeps the 24-bit rows below 100 MiB, so the narrowing of rowsSize further
    // down loses nothing.
    if (!BmpSize(headers.info, &width, &height))
        return IMPORT_BAD_ARGUMENT;
    *info = ImagePictureInfo();
    info->width = width;
    info->height = height;
    // Always the size of the 24-bit rows the import delivers, whatever the file's depth.
    info->rowsSize = int32_t(int64_t(Rows24Stride(width)) * height);
    m_info = *info;
    return IMPORT_OK;
}

int CBmpImport::Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize, const ImageImportOptions*) {
    if (m_path.empty())
        return IMPORT_NO_FILE;
    if (!header || !rows)
        return IMPORT_BAD_ARGUMENT;
    // The headers are read again rather than taken from GetInfo, so Import also works without a
    // preceding GetInfo and checks the buffer against the file as it is now.
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return IMPORT_FAILED;
    BmpHeaders headers;
    if (!ReadBmpHeaders(in, &headers))
        return IMPORT_FAILED;
    const BITMAPINFOHEADER& file = headers.info;
    // GetInfo checks the compression but not the depth, so a picture it has described can still be
    // refused here.
    if (GetPixelFormat(&file) == 11)
        return IMPORT_UNSUPPORTED;
    int32_t width = 0, height = 0;
    if (!BmpSize(file, &width, &height))
        return IMPORT_BAD_ARGUMENT;
    const int64_t outStride = Rows24Stride(width);
    const int64_t outSize = outStride * height;
    if (int64_t(rowsSize) < outSize)
        return IMPORT_BAD_ARGUMENT;

    const int depth = file.biBitCount;
    // Source rows are padded to 32 bits. Ten pixels of 4 bits give (40 + 31) / 32 = 2 units, or 8
    // bytes.
    const int64_t stride = ((int64_t(width) * depth + 31) / 32) * 4;
    // A full palette by default only for the paletted depths; 16 and 32 bits have none.
    const int64_t entries = file.biClrUsed ? int64_t(file.biClrUsed) : (depth <= 8 ? int64_t(1) << depth : 0);
    // With 4 bits, 10 by 2 pixels and a full palette this is 40 + 64 + 16 = 120. A 32-bit picture
    // can pass BmpSize and fail here: 5000 by 6000 needs 90,000,000 bytes at 24 bits but
    // 120,000,000 at 32.
    const int64_t block = 40 + entries * 4 + stride * height;
    if (block < 1 || block >= kMaxBmpBlock)
        return IMPORT_FAILED;
    in.close();
    // The importer's converters widen 16-bit fields by shifting, as the display does.
    std::vector<uint8_t> data;
    if (!ReadWholeFile(m_path, &data) ||
        !DecodeBmp(data.data(), data.size(), BottomUpPixelRows(rows, width, height, outStride, PixelLayout::Bgr24),
                   nullptr, nullptr, BmpFieldScaling::Shift))
        return IMPORT_FAILED;
    // The header is written only after the decoding succeeded, so a failed import leaves the
    // caller's header as it was. The resolution has to follow, because Fill24Header zeroes every
    // field first.
    Fill24Header(header, width, height);
    if (depth == 24) {
        header->biXPelsPerMeter = file.biXPelsPerMeter;
        header->biYPelsPerMeter = file.biYPelsPerMeter;
    }
    return IMPORT_OK;
}

// ---- JPEG ----

int CJpgImport::Open(const char* path) {
    m_path = path ? path : "";
    return EndsWith3(m_path, "jpg") ? IMPORT_OK : IMPORT_NOT_MINE;
}

int CJpgImport::GetInfo(ImagePictureInfo* info, int) {
    if (m_path.empty())
        return IMPORT_NO_FILE;
    if (!info)
        return IMPORT_BAD_ARGUMENT;
    JpegReader reader;
    const int result = reader.Start(m_path);
    if (result != IMPORT_OK)
        return result;
    const int64_t rows = int64_t(Rows24Stride(reader.Width())) * reader.Height();
    // The 40 bytes are kept free because LoadImage reports 40 + rowsSize in an int32_t.
    if (rows > INT32_MAX - 40)
        return IMPORT_BAD_ARGUMENT;
    *info = ImagePictureInfo();
    info->width = reader.Width();
    info->height = reader.Height();
    info->rowsSize = int32_t(rows);
    // Contains the three reduction bits 0x1, 0x2 and 0x4, which the facade's Import compares with
    // the reductions a caller asks for.
    info->capabilities = 0x17;
    m_info = *info;
    return IMPORT_OK;
}

int CJpgImport::Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize,
                       const ImageImportOptions* options) {
    if (!header || !rows)
        return IMPORT_BAD_ARGUMENT;
    if (m_path.empty())
        return IMPORT_NO_FILE;
    JpegReader reader;
    int result = reader.Start(m_path);
    if (result != IMPORT_OK)
        return result;
    const int32_t width = reader.Width(), height = reader.Height();
    // Tests the padded rows of the reduced picture against the buffer. At 4000 by 3000 the whole
    // needs 36,000,000 bytes, a half 9,000,000 and a quarter 2,250,000.
    auto fits = [&](int d) {
        return int64_t(Rows24Stride(ReducedSize(width, d))) * ReducedSize(height, d) <= int64_t(rowsSize);
    };
    // The whole picture when it fits, else the first offered reduction that fits.
    int denominator = 0;
    if (fits(1)) {
        denominator = 1;
    } else if (options) {
        // Ordered from the largest result to the smallest, so the first hit keeps the most detail.
        // With 3,000,000 bytes and all three allowed, the 4000 by 3000 picture comes out at a
        // quarter.
        const int reductions[3][2] = {
            {IMPORT_REDUCE_HALF, 2}, {IMPORT_REDUCE_QUARTER, 4}, {IMPORT_REDUCE_EIGHTH, 8}};
        for (const auto& r : reductions)
            if ((options->reductions & r[0]) && fits(r[1])) {
                denominator = r[1];
                break;
            }
    }
    if (denominator == 0)
        return IMPORT_FAILED;
    int32_t outWidth = 0, outHeight = 0;
    if (!reader.Decode(denominator, rows, Rows24Stride(ReducedSize(width, denominator)), &outWidth,
                       &outHeight)) {
        TraceLog("Cannot read image data from %s file\n", m_path.c_str());
        return IMPORT_NOT_MINE;
    }
    // Takes the delivered size, which after a reduction is smaller than the one GetInfo reported;
    // the header below tells the caller the same.
    m_info.width = outWidth;
    m_info.height = outHeight;
    m_info.rowsSize = int32_t(int64_t(Rows24Stride(outWidth)) * outHeight);
    Fill24Header(header, outWidth, outHeight);
    return IMPORT_OK;
}

// ---- The facade ----

std::unique_ptr<IImageImportInterface> CImageImport::MakeImporter(int index) const {
    // The index is the order of trial, JPEG before BMP. The loops in Open, GetInfo and Import stop
    // at 2, so another importer needs those bounds raised too.
    if (index == 0)
        return std::make_unique<CJpgImport>();
    if (index == 1)
        return std::make_unique<CBmpImport>();
    return nullptr;
}

int CImageImport::Open(const char* path) {
    // Only the importer is dropped. An image loaded earlier belongs to the facade's own base part
    // and lives on.
    m_current.reset();
    m_index = -1;
    m_path.clear(); // a refused file leaves no earlier path to read
    for (int index = 0; index < 2; ++index) {
        auto importer = MakeImporter(index);
        if (importer->Open(path) == IMPORT_OK) {
            m_current = std::move(importer);
            m_index = index;
            m_path = path ? path : "";
            return IMPORT_OK;
        }
    }
    return IMPORT_FAILED;
}

int CImageImport::GetInfo(ImagePictureInfo* info, int mode) {
    if (m_path.empty())
        return IMPORT_NO_FILE;
    if (!m_current && mode == IMPORT_OK)
        return IMPORT_OK; // asked to succeed without a description
    bool haveCode = m_current != nullptr;
    // Without a current importer the mode itself serves as the failure code until an importer
    // below supplies a better one.
    int result = haveCode ? m_current->GetInfo(info, mode) : mode;
    if (result == IMPORT_OK) {
        if (info)
            m_info = *info;
        return IMPORT_OK;
    }
    // The file may be misnamed: the following importers try it.
    m_current.reset();
    // Starts behind the current importer, or at the first when m_index is -1. A BMP file named
    // "a.jpg" fails as JPEG at index 0 and is then taken by the BMP importer at 1.
    for (int index = m_index + 1; index < 2; ++index) {
        auto importer = MakeImporter(index);
        const bool takesTheName = importer->Open(m_path.c_str()) == IMPORT_OK;
        const int code = importer->GetInfo(info, mode);
        if (code == IMPORT_OK) {
            m_current = std::move(importer);
            m_index = index;
            if (info)
                m_info = *info;
            return IMPORT_OK;
        }
        // With no importer left from Open, an unreadable file answers with the failure of the
        // importer of its kind, not with the mode.
        if (!haveCode && takesTheName) {
            // With mode 1, no current importer and a missing "a.bmp", the answer is the BMP
            // importer's 4 instead of 1.
            result = code;
            haveCode = true;
        }
    }
    // The path is kept, so the next call starts again from the first importer.
    m_index = -1;
    return result;
}

int CImageImport::Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize,
                         const ImageImportOptions* options) {
    if (m_path.empty())
        return IMPORT_NO_FILE;
    const int result = m_current ? m_current->Import(header, rows, rowsSize, options) : IMPORT_FAILED;
    if (result == IMPORT_OK)
        return IMPORT_OK;
    const int wanted = options ? options->reductions : 0;
    for (int index = m_index + 1; index < 2; ++index) {
        auto importer = MakeImporter(index);
        ImagePictureInfo info;
        importer->Open(m_path.c_str());
        // Every wanted reduction must be on offer. BMP offers 0, so it is skipped as soon as one
        // is wanted, while a request for none passes.
        if (importer->GetInfo(&info, 1) != IMPORT_OK || (info.capabilities & wanted) != wanted)
            continue;
        if (importer->Import(header, rows, rowsSize, options) == IMPORT_OK) {
            m_current = std::move(importer);
            m_index = index;
            return IMPORT_OK;
        }
    }
    m_current.reset();
    m_index = -1;
    // Reports the failure of the importer that was current on entry, or IMPORT_FAILED if there was
    // none; the codes of the later attempts are dropped.
    return result;
}
