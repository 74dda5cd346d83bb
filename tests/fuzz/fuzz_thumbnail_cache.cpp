// Stored thumbnail streams of any content: reading one answers a picture of the configured size
// or none, never a fault, an allocation past the stream, or a read outside it; the same bytes
// as JPEG data decode or are refused.
#include "core/ThumbnailCache.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stream 1 is the input; every read beyond it fails as the cache's reads do.
class CBytesData : public IFileRelatedCacheObjectData {
public:
    CBytesData(const uint8_t* data, size_t size) : m_data(data, data + size) {}
    BOOL IsNewEntry() override { return FALSE; }
    BOOL IsOpen() override { return TRUE; }
    BOOL WriteObject(int, const void*, unsigned, unsigned, unsigned) override { return FALSE; }
    BOOL ReadObject(int id, void* buffer, unsigned length, unsigned offset) override {
        if (id != 1 || uint64_t(offset) + length > m_data.size())
            return FALSE;
        std::memcpy(buffer, m_data.data() + offset, length);
        return TRUE;
    }
    int GetObjectSize(int id) override { return id == 1 ? int(m_data.size()) : -1; }

private:
    std::vector<uint8_t> m_data;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CThumbnailCacheObjectBase settings;
    settings.m_format = (data[0] & 1) ? THUMBNAIL_FORMAT_BITMAP : THUMBNAIL_FORMAT_JPEG;
    settings.m_size = (data[0] & 2) ? 16 : 48;
    CBytesData stream(data + 1, size - 1);
    BITMAPINFOHEADER* picture = nullptr;
    int32_t bytes = 0;
    if (settings.LoadFromCache(&stream, &picture, &bytes)) {
        if (bytes < 40 || int64_t(bytes) > int64_t(size) * 64 + (1 << 20))
            std::abort();
        settings.Free(picture, bytes);
    }
    if (settings.JpgBufferToCBitmap(data + 1, int32_t(size - 1), &picture, &bytes))
        settings.Free(picture, bytes);
    return 0;
}
