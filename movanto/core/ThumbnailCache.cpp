/*
 * Keeps thumbnails of media files in a cache, as plain bitmaps or as JPEG, and tells whether a
 * stored one still matches its file. Each record copies its settings from a process-wide memory of
 * the registry values. A media record is first pointed at a file with SetFile; after that,
 * IsUpToDate compares the stored date and size stamps with those on disk, LoadThumbnail reads the
 * picture, and SaveThumbnail writes picture and stamps. The picture object starts with a four-byte
 * format word, so an entry written under another format setting counts as missing.
 */
#include "core/ThumbnailCache.h"

#include "core/JpegMemory.h"
#include "core/Logger.h"
#include "imaging/JpegDecoder.h"
#include "imaging/JpegEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Lowest byte first whatever the machine's own order, and p needs no alignment. These four helpers
// fix the byte layout of what is stored in the cache.
uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and are
// stored in 16.
int64_t RowBytes(int64_t width, int bitCount) {
    return ((width * bitCount / 8) + 3) & ~int64_t(3);
}

// A value of 4 bytes (any type: "Size" is written as REG_NONE); written with its default when
// missing.
int ReadOrCreate(HKEY key, const char* name, int fallback, DWORD type) {
    DWORD value = 0;
    DWORD stored = 0;
    DWORD size = sizeof value;
    // The stored type is fetched but not compared; a size of four bytes is what counts.
    const LONG result = RegQueryValueExA(key, name, nullptr, &stored, reinterpret_cast<BYTE*>(&value), &size);
    if (result == ERROR_SUCCESS && size == sizeof value)
        return int(value);
    // Only a missing value is written. One of another size stays untouched in the registry while
    // the fallback is used.
    if (result == ERROR_FILE_NOT_FOUND) {
        const DWORD written = DWORD(fallback);
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(&written), sizeof written);
    }
    return fallback;
}

} // namespace

// ---- Settings ---------------------------------------------------------------------------------

namespace {

// The settings as last read, with the key's write time then. Every record reads its settings,
// and a record is made for each look-up: the key stays open and its values are read again only
// when its write time has moved (by this process or another one).
struct SettingsMemory {
    // Guards all the fields below, including the open key; hold it while using any of them.
    std::mutex lock;
    HKEY key = nullptr;
    // False until the values have been read through the current key, and again after that key is
    // dropped.
    bool known = false;
    FILETIME written{};
    int enabled = 1, format = kThumbnailDefaultFormat, size = kThumbnailDefaultSize,
        quality = kThumbnailDefaultQuality;
};

// The object is never deleted, so code running during process exit can still use it. Creating it
// on first use is thread-safe, as for any local static.
SettingsMemory& Settings() {
    static SettingsMemory* memory = new SettingsMemory; // used until the process ends
    return *memory;
}

// The key's write time; false when the key cannot be used (it is opened again once).
bool KeyWriteTime(SettingsMemory& m, FILETIME* written) {
    // Call with the lock held. A kept handle may have gone stale, so the first failure closes it
    // and the second round tries a fresh one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m.key)
            m.key = OpenThumbnailCacheKey();
        if (!m.key)
            return false;
        if (RegQueryInfoKeyA(m.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, written) == ERROR_SUCCESS)
            return true;
        RegCloseKey(m.key); // deleted, or the store changed under it
        m.key = nullptr;
        // A newly opened key could carry the same write time, so the remembered values must not be
        // trusted by time alone.
        m.known = false;
    }
    return false;
}

} // namespace

CThumbnailCacheObjectBase::CThumbnailCacheObjectBase() {
    SettingsMemory& m = Settings();
    // Held through reading and copying, so the four settings a record gets belong to one reading.
    std::lock_guard<std::mutex> guard(m.lock);
    FILETIME written{};
    // Without a usable key the cache keeps working with the defaults.
    if (!KeyWriteTime(m, &written))
        return;
    // Any difference counts, not just a later time, so a clock set back is noticed too.
    if (!m.known || written.dwLowDateTime != m.written.dwLowDateTime ||
        written.dwHighDateTime != m.written.dwHighDateTime) {
        // Stamped before reading: a value written while we read (or a missing one we write)
        // moves the time on, and the next record reads again.
        m.written = written;
        // Back to the defaults first: these are the fallbacks below, and a value deleted since the
        // last reading must not survive from memory.
        m.format = kThumbnailDefaultFormat;
        m.size = kThumbnailDefaultSize;
        m.quality = kThumbnailDefaultQuality;
        m.enabled = ReadOrCreate(m.key, "Enabled", 1, REG_DWORD);
        // With the cache disabled the other three values are neither read nor created.
        if (m.enabled) {
            m.format = ReadOrCreate(m.key, "Format", m.format, REG_DWORD);
            // Clamping affects the value in use, not the registry: a stored JpgQuality of 250
            // works as 100 and stays 250.
            m.size = std::clamp(ReadOrCreate(m.key, "Size", m.size, REG_NONE), kThumbnailSmallestSize,
                                kThumbnailLargestSize);
            m.quality = std::clamp(ReadOrCreate(m.key, "JpgQuality", m.quality, REG_DWORD), 1, 100);
        }
        m.known = true;
    }
    m_enabled = m.enabled;
    m_format = m.format;
    m_size = m.size;
    m_jpgQuality = m.quality;
}

// Memory for the pictures that JpgBufferToCBitmap and LoadFromCache hand out; release it through
// Free. A count of zero or less gives null.
void* CThumbnailCacheObjectBase::Allocate(int32_t bytes) {
    return bytes > 0 ? std::malloc(size_t(bytes)) : nullptr;
}

void CThumbnailCacheObjectBase::Free(void* memory, int32_t) {
    std::free(memory);
}

// One side must equal m_size and the other lie in 1..m_size. With m_size 160, 160x90 and 90x160
// fit; 120x90 and 160x161 don't. Negative heights fail, so top-down bitmaps are refused.
bool CThumbnailCacheObjectBase::FitsSize(int32_t width, int32_t height) const {
    return (width == m_size && height > 0 && height <= m_size) ||
           (height == m_size && width > 0 && width <= m_size);
}

// Builds a temporary record, which picks up a changed registry value on the way.
int IsThumbnailCacheEnabled() {
    return CThumbnailCacheObjectBase().m_enabled;
}

unsigned GetThumbnailCacheSize() {
    return unsigned(CThumbnailCacheObjectBase().m_size);
}

// ---- JPEG coding ------------------------------------------------------------------------------

BOOL CThumbnailCacheObjectBase::JpgBufferToCBitmap(const uint8_t* jpeg, int32_t length,
                                                   BITMAPINFOHEADER** picture, int32_t* bytes) {
    // Outputs are cleared before any check, so a failed call leaves null and 0. `bytes` is
    // optional, `picture` is not. On success the caller owns the block.
    if (picture)
        *picture = nullptr;
    if (bytes)
        *bytes = 0;
    if (!jpeg || length <= 0 || !picture)
        return FALSE;
    JpegDecoder decoder;
    if (!decoder.Open(jpeg, size_t(length))) {
        TraceLog("Cannot read JPEG header! : COnlineContentLibToWoxtlc::JpgBufferToCBitmap \n");
        return FALSE;
    }
    const int32_t width = decoder.Info().width, height = decoder.Info().height;
    // Only a picture of the configured size is one of ours; checked before any memory is taken.
    if (!FitsSize(width, height))
        return FALSE;
    const int64_t row = RowBytes(width, 24);
    // One block holds the 40-byte header and the rows behind it: 160x90 gives rows of 480 bytes
    // and 43200 + 40 = 43240 in total.
    const int32_t total = int32_t(row * height + 40);
    auto* memory = static_cast<uint8_t*>(Allocate(total));
    if (!memory) {
        TraceLog("Cannot allocate memory for image\n");
        return FALSE;
    }
    // Rows are written bottom-up to agree with the positive biHeight set below. The header is
    // filled in only once decoding has succeeded.
    if (!decoder.DecodeRows(BottomUpPixelRows(memory + 40, width, height, row, PixelLayout::Bgr24))) {
        TraceLog("Cannot read image data from %s file\n", "memory");
        Free(memory, total);
        return FALSE;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(memory);
    std::memset(header, 0, 40);
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    // Must be set although BI_RGB allows 0: SaveThumbnail and the bitmap branch of LoadFromCache
    // work out sizes from it.
    header->biSizeImage = DWORD(total - 40);
    *picture = header;
    if (bytes)
        *bytes = total;
    return TRUE;
}

// `bytes` counts header and pixels together. The JPEG handed out comes from malloc and is released
// with std::free, not with Free.
BOOL CThumbnailCacheObjectBase::CreateJpgBufferFromBitmap(const BITMAPINFOHEADER* picture, int32_t bytes,
                                                          uint8_t** jpeg, int32_t* length) {
    if (jpeg)
        *jpeg = nullptr;
    if (length)
        *length = 0;
    if (!picture || !jpeg || !length || bytes <= 40)
        return FALSE;
    const int32_t width = picture->biWidth;
    const int32_t height = std::abs(picture->biHeight);
    const int bitCount = picture->biBitCount;
    // These checks must precede the arithmetic below: they bound both sides and limit the pixel
    // layouts to the two handled here.
    if (picture->biSize != 40 || width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 32) ||
        picture->biCompression != BI_RGB || width > kThumbnailLargestSize * 8 ||
        height > kThumbnailLargestSize * 8)
        return FALSE;
    // A 100x50 picture of 32 bits has rows of 400 bytes and so needs at least 20040 bytes.
    const int64_t row = RowBytes(width, bitCount);
    if (40 + row * height > bytes)
        return FALSE; // the pixels the header describes are not all there
    JpegEncodeContext context;
    // Rows are stored bottom-up unless the height is negative.
    uint8_t* pixels = reinterpret_cast<uint8_t*>(const_cast<BITMAPINFOHEADER*>(picture)) + 40;
    const PixelLayout layout = bitCount == 32 ? PixelLayout::Bgra32 : PixelLayout::Bgr24;
    const PixelRows rows = picture->biHeight > 0 ? BottomUpPixelRows(pixels, width, height, row, layout)
                                                 : TopDownPixelRows(pixels, width, height, row, layout);
    if (!EncodeJpegRows(rows, m_jpgQuality, &context)) {
        TraceLog("Cannot write to Jpg Buffer CThumbnailCacheObjectBase::CreateJpgBufferFromBitmap\n");
        context.FreeBuffer();
        return FALSE;
    }
    int32_t encoded = 0;
    uint8_t* data = nullptr;
    // The compressed bytes are copied out before FreeBuffer gives up the context's buffer. A null
    // `out` covers both an empty result and failed memory.
    const bool ok = context.GetCompressed(&encoded, &data) && encoded > 0;
    uint8_t* out = ok ? static_cast<uint8_t*>(std::malloc(size_t(encoded))) : nullptr;
    if (out)
        std::memcpy(out, data, size_t(encoded));
    context.FreeBuffer();
    if (!out) {
        TraceLog("Cannot allocate memory for image\n");
        return FALSE;
    }
    *jpeg = out;
    *length = encoded;
    return TRUE;
}

// ---- Stream 1 ---------------------------------------------------------------------------------

BOOL CThumbnailCacheObjectBase::LoadFromCache(IFileRelatedCacheObjectData* data, BITMAPINFOHEADER** picture,
                                              int32_t* bytes) {
    if (picture)
        *picture = nullptr;
    if (bytes)
        *bytes = 0;
    if (!data || !picture)
        return FALSE;
    uint8_t word[4];
    // The format word comes first. After a change of the format setting, older entries fail here
    // and count as missing.
    if (!data->ReadObject(THUMBNAIL_OBJECT_PICTURE, word, 4, 0) || GetU32(word) != uint32_t(m_format))
        return FALSE;
    const int n = data->GetObjectSize(THUMBNAIL_OBJECT_PICTURE);
    // There must be at least one byte after the format word; this also keeps n - 4 positive below.
    if (n < 5)
        return FALSE;
    if (m_format == THUMBNAIL_FORMAT_BITMAP) {
        // The header must describe exactly the bytes stored: 40 + height x stride = n - 4.
        if (n - 4 < 40)
            return FALSE;
        // The header is read and checked on its own first, so no memory is taken for an entry that
        // doesn't fit.
        uint8_t head[40];
        if (!data->ReadObject(THUMBNAIL_OBJECT_PICTURE, head, 40, 4))
            return FALSE;
        const int32_t width = int32_t(GetU32(head + 4));
        const int32_t height = int32_t(GetU32(head + 8));
        const int planes = head[12] | (head[13] << 8);
        const int bitCount = head[14] | (head[15] << 8);
        if (GetU32(head) != 40 || planes != 1 || bitCount != 24 || GetU32(head + 16) != BI_RGB ||
            !FitsSize(width, height))
            return FALSE;
        // 44 is the format word plus the header: a 160x90 picture has 43200 image bytes and n =
        // 43244.
        const int64_t image = RowBytes(width, 24) * height;
        if (int64_t(GetU32(head + 20)) != image || image != int64_t(n) - 44)
            return FALSE;
        auto* memory = static_cast<BITMAPINFOHEADER*>(Allocate(n - 4));
        if (!memory)
            return FALSE;
        // Reads from offset 4 again, so header and pixels land together in the block handed out.
        if (!data->ReadObject(THUMBNAIL_OBJECT_PICTURE, memory, unsigned(n - 4), 4)) {
            Free(memory, n - 4);
            return FALSE;
        }
        *picture = memory;
        if (bytes)
            *bytes = n - 4;
        return TRUE;
    }
    if (m_format == THUMBNAIL_FORMAT_JPEG) {
        // The stream lies inside the cache file, so its size is bounded by the file's.
        std::vector<uint8_t> buffer(size_t(n - 4));
        if (!data->ReadObject(THUMBNAIL_OBJECT_PICTURE, buffer.data(), unsigned(buffer.size()), 4))
            return FALSE;
        // The configured size is checked there, from the JPEG's own header.
        return JpgBufferToCBitmap(buffer.data(), int32_t(buffer.size()), picture, bytes);
    }
    return FALSE;
}

// Writes the format word at offset 0 and the picture at offset 4, both calls naming the same total
// size. The bitmap format stores the header and pixels as given; the JPEG format encodes them
// first.
BOOL CThumbnailCacheObjectBase::SaveToCache(IFileRelatedCacheObjectData* data,
                                            const BITMAPINFOHEADER* picture, int32_t bytes) {
    if (!data || !picture || bytes <= 0)
        return FALSE;
    uint8_t word[4];
    PutU32(word, uint32_t(m_format));
    if (m_format == THUMBNAIL_FORMAT_BITMAP) {
        const unsigned total = unsigned(bytes) + 4;
        return data->WriteObject(THUMBNAIL_OBJECT_PICTURE, word, 4, 0, total) &&
               data->WriteObject(THUMBNAIL_OBJECT_PICTURE, picture, unsigned(bytes), 4, total);
    }
    if (m_format == THUMBNAIL_FORMAT_JPEG) {
        uint8_t* jpeg = nullptr;
        int32_t length = 0;
        if (!CreateJpgBufferFromBitmap(picture, bytes, &jpeg, &length))
            return FALSE;
        const unsigned total = unsigned(length) + 4;
        const BOOL ok = data->WriteObject(THUMBNAIL_OBJECT_PICTURE, word, 4, 0, total) &&
                        data->WriteObject(THUMBNAIL_OBJECT_PICTURE, jpeg, unsigned(length), 4, total);
        // The encoded copy is released whether or not the writes succeeded.
        std::free(jpeg);
        return ok;
    }
    return FALSE;
}

// ---- Date and size records --------------------------------------------------------------------

bool CWoxFileDateSizeInfoObject::IsZero() const {
    uint8_t bytes[32];
    ToBytes(bytes);
    return std::all_of(bytes, bytes + 32, [](uint8_t b) { return b == 0; });
}

bool CWoxFileDateSizeInfoObject::Equals(const CWoxFileDateSizeInfoObject& other) const {
    return SameFileDateSize(m_media, other.m_media) && SameFileDateSize(m_companion, other.m_companion);
}

// Sixteen bytes each, media first, then companion: time low, time high, 64-bit size. The
// companion's size is thus at offset 24. FromBytes must mirror this, since the bytes are kept in
// the cache.
void CWoxFileDateSizeInfoObject::ToBytes(uint8_t out[32]) const {
    const TFileDateSize* both[2] = {&m_media, &m_companion};
    for (int i = 0; i < 2; ++i) {
        PutU32(out + 16 * i, both[i]->fds_Time.dwLowDateTime);
        PutU32(out + 16 * i + 4, both[i]->fds_Time.dwHighDateTime);
        PutU64(out + 16 * i + 8, both[i]->fds_Size);
    }
}

void CWoxFileDateSizeInfoObject::FromBytes(const uint8_t in[32]) {
    TFileDateSize* both[2] = {&m_media, &m_companion};
    for (int i = 0; i < 2; ++i) {
        both[i]->fds_Time.dwLowDateTime = GetU32(in + 16 * i);
        both[i]->fds_Time.dwHighDateTime = GetU32(in + 16 * i + 4);
        both[i]->fds_Size = GetU64(in + 16 * i + 8);
    }
}

CString ThumbnailCompanionPath(const char* path) {
    std::string text = path ? path : "";
    const size_t slash = text.find_last_of("/\\");
    // A dot counts only after the last separator: "a/clip.mpg" gives "a/clip.jpx", while
    // "a.b/clip" gives "a.b/clip.jpx".
    const size_t dot = text.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        text.resize(dot);
    return CString((text + ".jpx").c_str());
}

// ---- One media file's record ------------------------------------------------------------------

CWoxExtendedThumbnailInfoObject::CWoxExtendedThumbnailInfoObject(IFileRelatedCacheObject* cache)
    : m_pCache(cache) {}

// Zeroing both sets of stamps makes the next check read them afresh from the cache and from disk.
void CWoxExtendedThumbnailInfoObject::Reset() {
    m_path.Empty();
    m_media = m_companion = TFileDateSize{};
    m_current = CWoxFileDateSizeInfoObject{};
}

BOOL CWoxExtendedThumbnailInfoObject::SetFile(const char* path, DWORD flags) {
    (void)flags;
    // Without this, stamps of the previous file would be compared for the new one.
    Reset();
    m_path = path ? path : "";
    // ReadObject and WriteObject take no path, so the selection has to come before them. m_path is
    // kept even when selecting fails.
    return m_pCache && !m_path.IsEmpty() && m_pCache->SelectFile(m_path, nullptr) ? TRUE : FALSE;
}

bool CWoxExtendedThumbnailInfoObject::IsUsable() const {
    return m_enabled && m_pCache && !m_path.IsEmpty() && m_pCache->IsOpen();
}

// Stamps the files on disk once per SetFile; later changes to them aren't noticed until the next
// Reset.
bool CWoxExtendedThumbnailInfoObject::ReadCurrent() {
    if (!m_current.IsZero())
        return true;
    const TFileDateSize media = GetFileDateSize(m_path);
    // All zero is taken as no media file. The companion isn't tested, so a media file without one
    // still has a usable record.
    if (media.fds_Size == 0 && media.fds_Time.dwLowDateTime == 0 && media.fds_Time.dwHighDateTime == 0)
        return false;
    m_current.m_media = media;
    m_current.m_companion = GetFileDateSize(ThumbnailCompanionPath(m_path));
    return true;
}

BOOL CWoxExtendedThumbnailInfoObject::IsUpToDate() {
    if (!IsUsable())
        return FALSE;
    // The inherited members hold the stamps stored with the thumbnail, m_current those on disk.
    // The stored ones are fetched once and kept.
    if (CWoxFileDateSizeInfoObject::IsZero()) {
        uint8_t stored[32];
        if (!m_pCache->ReadObject(THUMBNAIL_OBJECT_STAMPS, stored, 32, 0))
            return FALSE;
        FromBytes(stored);
    }
    if (!ReadCurrent())
        return FALSE;
    // Both pairs must agree, so a change to the companion alone also makes the thumbnail out of
    // date.
    return Equals(m_current) ? TRUE : FALSE;
}

BOOL CWoxExtendedThumbnailInfoObject::LoadThumbnail(BITMAPINFOHEADER** picture, int32_t* bytes) {
    if (picture)
        *picture = nullptr;
    if (bytes)
        *bytes = 0;
    if (!IsUsable())
        return FALSE;
    // Doesn't compare the stamps: an outdated picture loads too, and IsUpToDate is the separate
    // test for that.
    return LoadFromCache(m_pCache, picture, bytes);
}

BOOL CWoxExtendedThumbnailInfoObject::SaveThumbnail(const BITMAPINFOHEADER* picture) {
    if (!IsUsable() || !picture || picture->biWidth == 0 || picture->biHeight == 0)
        return FALSE;
    // The length comes from biSizeImage, so the caller must have filled it in; with 0 the count is
    // 40, which the JPEG coder refuses. The picture goes first, so a failed save doesn't renew the
    // stamps.
    if (!SaveToCache(m_pCache, picture, int32_t(picture->biSizeImage) + 40))
        return FALSE;
    if (!ReadCurrent())
        return FALSE;
    // The record takes over the new stamps, so a following IsUpToDate compares against them
    // without reading the cache.
    m_media = m_current.m_media;
    m_companion = m_current.m_companion;
    uint8_t stored[32];
    ToBytes(stored);
    return m_pCache->WriteObject(THUMBNAIL_OBJECT_STAMPS, stored, 32, 0, 32);
}
