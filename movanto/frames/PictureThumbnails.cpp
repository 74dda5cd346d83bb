// Embedded previews: the JPEG thumbnail of a camera's Exif block and the preview inside a WOXB
// file. Only the position and length of the Exif preview are read from the Exif data.
#include "frames/PictureFiles.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "core/ScrambledFileBuffer.h"
#include "imaging/JpegMarkers.h"

#include <cstring>
#include <vector>

namespace {

// The bytes the segment scan reads: a file or a block of memory.
class ScanSource {
public:
    virtual ~ScanSource() = default;
    virtual size_t Read(uint8_t* buffer, size_t count) = 0;
    virtual bool Skip(size_t count) = 0;
    virtual int64_t Tell() = 0;
};

class FileSource : public ScanSource {
public:
    explicit FileSource(FILE* f) : m_file(f) {}
    size_t Read(uint8_t* buffer, size_t count) override { return std::fread(buffer, 1, count, m_file); }
    bool Skip(size_t count) override { return std::fseek(m_file, long(count), SEEK_CUR) == 0; }
    int64_t Tell() override { return std::ftell(m_file); }

private:
    FILE* m_file;
};

class MemorySource : public ScanSource {
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(uint8_t* buffer, size_t count) override {
        const size_t n = std::min(count, m_size - m_at);
        std::memcpy(buffer, m_data + m_at, n);
        m_at += n;
        return n;
    }
    bool Skip(size_t count) override {
        if (count > m_size - m_at)
            return false;
        m_at += count;
        return true;
    }
    int64_t Tell() override { return int64_t(m_at); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

constexpr int kFormatSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr int kMaxDepth = 5;
constexpr int kMaxSegments = 20;
// A chain of directories can loop back on itself; no real Exif block has more than a few.
constexpr int kMaxDirectories = 64;

// The Exif block of one APP1 segment: offsets relative to the TIFF header at base.
class ExifWalk {
public:
    ExifWalk(const uint8_t* buffer, size_t base, size_t length, bool bigEndian)
        : m_buffer(buffer), m_base(base), m_length(length), m_big(bigEndian) {}

    bool Found() const { return m_found; }
    size_t Offset() const { return m_offset; }
    size_t Length() const { return m_thumbLength; }

    uint16_t U16(size_t at) const {
        const uint8_t* p = m_buffer + at;
        return m_big ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t U32(size_t at) const {
        const uint8_t* p = m_buffer + at;
        return m_big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }

    // The first value of an entry as a number, truncated to an integer.
    int64_t Number(size_t at, int format) const {
        switch (format) {
        case 1: case 7: return m_buffer[at];
        case 6: return int8_t(m_buffer[at]);
        case 3: return U16(at);
        case 8: return int16_t(U16(at));
        case 4: return U32(at);
        case 9: return int32_t(U32(at));
        case 5: {
            const uint32_t d = U32(at + 4);
            return d ? int64_t(U32(at) / d) : 0;
        }
        case 10: {
            const int32_t d = int32_t(U32(at + 4));
            return d ? int64_t(int32_t(U32(at)) / d) : 0;
        }
        case 11: {
            const uint32_t bits = U32(at);
            float f;
            std::memcpy(&f, &bits, 4);
            return f > -9.2e18f && f < 9.2e18f ? int64_t(f) : 0;
        }
        case 12: {
            const uint64_t bits = m_big ? (uint64_t(U32(at)) << 32) | U32(at + 4) : (uint64_t(U32(at + 4)) << 32) | U32(at);
            double d;
            std::memcpy(&d, &bits, 8);
            return d > -9.2e18 && d < 9.2e18 ? int64_t(d) : 0;
        }
        default: return 0;
        }
    }

    void Directory(size_t offset, int depth) {
        if (depth >= kMaxDepth || ++m_directories > kMaxDirectories)
            return;
        const size_t end = m_base + m_length;
        const size_t start = m_base + offset;
        if (offset > m_length || start + 2 > end)
            return;
        const size_t n = U16(start);
        const size_t dirEnd = start + 2 + 12 * n;
        if (dirEnd + 4 > end && dirEnd != end && dirEnd + 2 != end)
            return;
        if (dirEnd > end)
            return;
        int64_t thumbOffset = 0, thumbLength = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t entry = start + 2 + 12 * i;
            const uint16_t tag = U16(entry);
            const uint16_t format = U16(entry + 2);
            if (format < 1 || format > 12)
                continue;
            const uint64_t count = U32(entry + 4);
            const uint64_t bytes = count * uint64_t(kFormatSizes[format]);
            size_t value = entry + 8;
            if (bytes > 4) {
                const uint64_t valueOffset = U32(entry + 8);
                if (valueOffset + bytes > m_length)
                    continue;
                value = m_base + size_t(valueOffset);
            }
            if (count == 0 || size_t(kFormatSizes[format]) > m_length)
                continue;
            if (value + size_t(kFormatSizes[format]) > end)
                continue;
            if (tag == 513)
                thumbOffset = Number(value, format);
            else if (tag == 514)
                thumbLength = Number(value, format);
            else if (tag == 34665 || tag == 40965) {
                const uint32_t link = U32(value);
                if (link <= m_length)
                    Directory(link, depth + 1);
            }
        }
        if (dirEnd + 4 <= end) {
            const uint32_t next = U32(dirEnd);
            if (next != 0 && next <= m_length)
                Directory(next, depth + 1);
        }
        if (thumbOffset > 0 && thumbLength > 0 && uint64_t(thumbOffset) + uint64_t(thumbLength) <= m_length) {
            m_found = true;
            m_offset = m_base + size_t(thumbOffset);
            m_thumbLength = size_t(thumbLength);
        }
    }

private:
    const uint8_t* m_buffer;
    size_t m_base;
    size_t m_length;
    bool m_big;
    bool m_found = false;
    size_t m_offset = 0;
    size_t m_thumbLength = 0;
    int m_directories = 0;
};

bool FindExif(ScanSource& source, uint32_t* offsetOut, uint32_t* lengthOut) {
    uint8_t b[2];
    if (source.Read(b, 2) != 2 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    int64_t noted = 0;
    uint16_t segmentLength = 0;
    bool app1 = false;
    for (int segment = 0; segment < kMaxSegments && !app1; ++segment) {
        uint8_t marker = 0;
        int fills = 0;
        for (;;) {
            if (source.Read(&marker, 1) != 1)
                return false;
            if (marker != 0xFF)
                break;
            if (++fills > 7)
                return false;
        }
        noted = source.Tell();
        uint8_t len[2];
        if (source.Read(len, 2) != 2)
            return false;
        segmentLength = uint16_t((len[0] << 8) | len[1]);
        if (marker == 0xE1) {
            app1 = true;
            break;
        }
        if (segmentLength < 2 || !source.Skip(size_t(segmentLength) - 2))
            return false;
    }
    if (!app1 || segmentLength < 2)
        return false;
    std::vector<uint8_t> buffer(segmentLength);
    buffer[0] = uint8_t(segmentLength >> 8);
    buffer[1] = uint8_t(segmentLength);
    if (source.Read(buffer.data() + 2, size_t(segmentLength) - 2) != size_t(segmentLength) - 2)
        return false;
    if (segmentLength < 16 || std::memcmp(buffer.data() + 2, "Exif\0\0", 6) != 0)
        return false;
    bool big;
    if (buffer[8] == 'I' && buffer[9] == 'I')
        big = false;
    else if (buffer[8] == 'M' && buffer[9] == 'M')
        big = true;
    else
        return false;
    ExifWalk walk(buffer.data(), 8, size_t(segmentLength) - 8, big);
    if (walk.U16(10) != 42)
        return false;
    walk.Directory(walk.U32(12), 0);
    if (!walk.Found() || walk.Length() == 0)
        return false;
    const int64_t fileOffset = noted + int64_t(walk.Offset());
    if (fileOffset > int64_t(UINT32_MAX))
        return false;
    *offsetOut = uint32_t(fileOffset);
    *lengthOut = uint32_t(walk.Length());
    return true;
}

} // namespace

bool FindExifThumbnail(FILE* file, uint32_t* offset, uint32_t* length) {
    if (!file || !offset || !length)
        return false;
    FileSource source(file);
    return FindExif(source, offset, length);
}

bool FindExifThumbnailInMemory(const uint8_t* data, size_t size, uint32_t* offset, uint32_t* length) {
    if (!data || !offset || !length)
        return false;
    MemorySource source(data, size);
    return FindExif(source, offset, length);
}

bool LoadExifThumbnail(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize) {
    if (!path || !dib)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        TraceLog("Couln't open file.\n");
        return false;
    }
    uint32_t offset = 0, length = 0;
    const bool found = FindExifThumbnail(f, &offset, &length);
    std::fclose(f);
    if (!found) {
        TraceLog("No thumbnail found.\n");
        return false;
    }
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return false;
    bool ok = false;
    if (length <= uint32_t(INT32_MAX)) {
        auto* buffer = static_cast<uint8_t*>(CoreAlloc(int32_t(length), PICTURE_MEMORY_TYPE));
        if (buffer) {
            ok = CoreFileSeek(file, int32_t(offset), COREFILE_SEEK_BEGIN) == int32_t(offset) &&
                 CoreFileRead(file, buffer, int32_t(length), path, 0) == int32_t(length) &&
                 DecodeJpegBufferToDIB(buffer, length, dib, totalSize);
            CoreFree(buffer, int32_t(length), PICTURE_MEMORY_TYPE);
        }
    }
    CoreFileClose(file);
    return ok;
}

bool FindWOXBPreview(const uint8_t* data, size_t size, size_t* offset, size_t* length) {
    if (!data || !offset || !length)
        return false;
    size_t i = 0;
    // The first start-of-image marker.
    bool first = false;
    while (i + 1 < size) {
        if (data[i] == 0xFF && data[i + 1] == 0xD8) {
            first = true;
            i += 2;
            break;
        }
        i += data[i] == 0xFF ? 2 : 1;
    }
    if (!first)
        return false;
    // The second one, before the first end of image.
    size_t start = 0;
    bool second = false;
    while (i + 1 < size) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        if (data[i + 1] == 0xD9)
            return false;
        if (data[i + 1] == 0xD8) {
            start = i;
            second = true;
            break;
        }
        i += 2;
    }
    if (!second)
        return false;
    TraceLog("place_in_file=%ld\n", int32_t(start));
    // The embedded picture ends by its segments' lengths: a 0xFF 0xD9 pair inside one of its
    // segments is no end of image.
    const size_t end = JpegPictureEnd(data, size, start);
    if (end == 0)
        return false;
    *offset = start;
    *length = end - start;
    return true;
}

bool LoadWOXBThumbnail(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize) {
    if (!path || !dib)
        return false;
    CScrambledFileBuffer buffer;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    if (!buffer.ReadFile(path) || !buffer.Scramble() || !buffer.GetBuffer(&data, &size)) {
        TraceLog("Couldn't open & decrypt file.\n");
        return false;
    }
    size_t offset = 0, length = 0;
    if (!FindWOXBPreview(data, size_t(size), &offset, &length)) {
        TraceLog("No thumbnail found.\n");
        return false;
    }
    return DecodeJpegBufferToDIB(data + offset, length, dib, totalSize);
}
