/*
 * Reads RIFF and, if asked, RF64 "WAVE" forms through one random-access byte interface, backed by
 * a stdio file, a memory block, an mmio handle or a Win32 file handle. Opening walks the chunk
 * heads into a list, decodes the format chunk and keeps a pointer to the data entry in that list;
 * sample bytes are fetched only when frames are asked for, and are passed on unconverted. The walk
 * records damage in the form instead of refusing the file, and Open then decides which damage is
 * fatal. A failed open drops the source but keeps an error and a reason.
 */
#include "imaging/WaveDecoder.h"

#include "imaging/WaveRecordLayouts.h"

#include "win32/fileapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kRiff = RiffFourCC("RIFF");
constexpr uint32_t kRf64 = RiffFourCC("RF64");
constexpr uint32_t kWave = RiffFourCC("WAVE");
constexpr uint32_t kFmt = RiffFourCC("fmt ");
constexpr uint32_t kData = RiffFourCC("data");
constexpr uint32_t kDs64 = RiffFourCC("ds64");
constexpr uint32_t kOpenSize = 0xFFFFFFFFu;
// Far beyond any file: a 64-bit size is taken up to this, so sums of offsets cannot overflow.
constexpr uint64_t kLargest = uint64_t(1) << 62;

// Owns the FILE and closes it on destruction. Each ReadAt seeks first, so it does not matter where
// Size or an earlier read left the position.
class CFileSource final : public CRiffSource {
public:
    explicit CFileSource(std::FILE* file) : m_File(file) {}
    ~CFileSource() override { std::fclose(m_File); }
    int64_t Size() override {
        if (std::fseek(m_File, 0, SEEK_END) != 0)
            return -1;
        return static_cast<int64_t>(ftello(m_File));
    }
    int64_t ReadAt(int64_t offset, void* out, size_t count) override {
        if (offset < 0 || fseeko(m_File, static_cast<off_t>(offset), SEEK_SET) != 0)
            return -1;
        const size_t got = std::fread(out, 1, count, m_File);
        // A short count at the end of the file is a normal result; only a short read with the
        // stream's error flag set becomes -1.
        return got < count && std::ferror(m_File) ? -1 : static_cast<int64_t>(got);
    }

private:
    std::FILE* m_File;
};

// Borrows the bytes without copying them, so the caller's buffer must outlive the source and any
// decoder holding it.
class CMemorySource final : public CRiffSource {
public:
    CMemorySource(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    int64_t Size() override { return static_cast<int64_t>(m_Size); }
    int64_t ReadAt(int64_t offset, void* out, size_t count) override {
        if (offset < 0)
            return -1;
        if (static_cast<uint64_t>(offset) >= m_Size)
            return 0;
        // The offset is already known to be below m_Size, so the subtraction cannot wrap.
        const size_t take = std::min(count, m_Size - static_cast<size_t>(offset));
        std::memcpy(out, m_Data + offset, take);
        return static_cast<int64_t>(take);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

// Borrows the handle: nothing here closes it, and each read moves its position.
class CMmioSource final : public CRiffSource {
public:
    explicit CMmioSource(HMMIO file) : m_File(file) {}
    int64_t Size() override { return win32::MmioFileSize(m_File); }
    int64_t ReadAt(int64_t offset, void* out, size_t count) override {
        if (offset < 0 || win32::MmioSeek64(m_File, offset, SEEK_SET) != offset)
            return -1;
        // mmioRead counts in a LONG, so one call delivers at most 0x7FFFFFFF bytes and a larger
        // request comes back short.
        const LONG got =
            mmioRead(m_File, static_cast<HPSTR>(out), static_cast<LONG>(std::min<size_t>(count, 0x7FFFFFFF)));
        return got < 0 ? -1 : got;
    }

private:
    HMMIO m_File;
};

// Borrows the handle like the mmio source; the caller closes it, after the decoder is done with
// it.
class CHandleSource final : public CRiffSource {
public:
    explicit CHandleSource(HANDLE file) : m_File(file) {}
    int64_t Size() override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(m_File, &size) ? size.QuadPart : -1;
    }
    int64_t ReadAt(int64_t offset, void* out, size_t count) override {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        DWORD read = 0;
        if (offset < 0 || !SetFilePointerEx(m_File, to, nullptr, FILE_BEGIN) ||
            !ReadFile(m_File, out, static_cast<DWORD>(std::min<size_t>(count, 0x7FFFFFFF)), &read, nullptr))
            return -1;
        return read;
    }

private:
    HANDLE m_File;
};

// Treats a short read as failure, which is what fixed-size heads need: a partly filled buffer is
// never decoded.
bool ReadExact(CRiffSource& source, int64_t offset, void* out, size_t count) {
    return source.ReadAt(offset, out, count) == static_cast<int64_t>(count);
}

// A chunk head at offset: four printable characters, as every chunk id is, and a size that
// stays inside the form.
bool ChunkHeadAt(CRiffSource& source, int64_t offset, const TRiffForm& form) {
    uint8_t h[riffchunk::kSize];
    if (!ReadExact(source, offset, h, sizeof h) ||
        !std::all_of(h, h + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; }))
        return false;
    const uint32_t size = riffchunk::Size.Read(h);
    // An open form has no end to check against, so there the four characters alone decide. The sum
    // is made in 64 bits, as a 32-bit size near the maximum would otherwise wrap.
    return form.open || size == kOpenSize || offset + riffchunk::kSize + int64_t(size) <= form.end;
}

} // namespace

std::unique_ptr<CRiffSource> OpenRiffFile(const char* path) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return nullptr;
    return std::make_unique<CFileSource>(file);
}

// Null data gives a source of size 0, not a null source, so opening it fails as NotWave rather
// than as CannotOpen.
std::unique_ptr<CRiffSource> RiffMemory(const void* data, size_t size) {
    return std::make_unique<CMemorySource>(data ? data : "", data ? size : 0);
}

std::unique_ptr<CRiffSource> RiffMmio(HMMIO file) {
    return file ? std::make_unique<CMmioSource>(file) : nullptr;
}

std::unique_ptr<CRiffSource> RiffFileHandle(HANDLE file) {
    return file && file != INVALID_HANDLE_VALUE ? std::make_unique<CHandleSource>(file) : nullptr;
}

// Returns the first match at or after index from. The pointer goes into the chunks vector and dies
// when the form is reassigned or the vector grows.
const TRiffChunk* TRiffForm::Find(uint32_t chunkId, size_t from) const {
    for (size_t i = from; i < chunks.size(); ++i)
        if (chunks[i].id == chunkId)
            return &chunks[i];
    return nullptr;
}

// Returns false only if the form head is unreadable or of the wrong kind. Later trouble returns
// true with form->stop set, and the chunks found so far stay usable.
bool WalkRiffForm(CRiffSource& source, uint32_t type, bool rf64, TRiffForm* form) {
    *form = TRiffForm{};
    const int64_t fileSize = source.Size();
    uint8_t head[riffform::kSize];
    if (fileSize < riffform::kSize || !ReadExact(source, 0, head, sizeof head))
        return false;
    form->id = riffform::Id.Read(head);
    form->type = riffform::Type.Read(head);
    if ((form->id != kRiff && !(rf64 && form->id == kRf64)) || form->type != type)
        return false;
    form->fileSize = fileSize;
    const uint32_t size = riffform::Size.Read(head);
    // A writer that could not go back leaves the size 0 or 0xFFFFFFFF; RF64 gives it in "ds64".
    form->open = form->id == kRf64 || size == 0 || size == kOpenSize;
    // The stored size does not count the first 8 bytes: a size of 36 puts the end at 44.
    form->end = form->open ? fileSize : 8 + static_cast<int64_t>(size);
    int64_t ds64DataSize = 0;
    int64_t at = riffform::kSize;
    // The declared end may lie beyond the file, so the nearer of the two bounds the walk. A tail
    // too short for a chunk head ends it without setting stop.
    while (at + riffchunk::kSize <= std::min(form->end, fileSize)) {
        // Checked only when there is room for another head, so a form with exactly kMaxChunks
        // chunks and nothing after them is not reported.
        if (form->chunks.size() == TRiffForm::kMaxChunks) {
            form->stop = RiffStop::TooManyChunks;
            return true;
        }
        uint8_t h[riffchunk::kSize];
        if (!ReadExact(source, at, h, sizeof h)) {
            form->stop = RiffStop::ReadError;
            return true;
        }
        TRiffChunk c;
        c.id = riffchunk::Id.Read(h);
        c.storedSize = riffchunk::Size.Read(h);
        c.head = at;
        c.offset = at + riffchunk::kSize;
        c.size = c.storedSize;
        if (c.id == kData && form->id == kRf64) {
            // The "ds64" chunk counts only if it came before the data. Without it the placeholder
            // size means nothing, and the data chunk is not added to the list; a real 32-bit size
            // is still accepted.
            if (!form->ds64 && c.storedSize == kOpenSize) {
                form->stop = RiffStop::MissingDs64;
                return true;
            }
            if (form->ds64)
                c.size = ds64DataSize;
        }
        // Data whose size was never written run to the end of the file.
        if (c.id == kData && form->open && (c.size == 0 || c.storedSize == kOpenSize)) {
            // Only an open form gets here. In a form with a known end, a data size of 0 is simply
            // an empty chunk and the walk goes on past it.
            c.stream = true;
            c.size = fileSize - c.offset;
        }
        // With a file of 1000 bytes, a form end of 2044 and a chunk of 2000 bytes at offset 44,
        // held is 956, pastForm is false and cut is true.
        c.held = std::min(c.size, fileSize - c.offset);
        c.pastForm = c.offset + c.size > form->end;
        c.cut = c.offset + c.size > fileSize;
        if (c.id == kDs64 && form->id == kRf64 && c.size >= ds64chunk::kSize && !c.cut) {
            uint8_t d[ds64chunk::kSize];
            if (!ReadExact(source, c.offset, d, sizeof d)) {
                form->stop = RiffStop::ReadError;
                return true;
            }
            const uint64_t riffSize = ds64chunk::RiffSize.Read(d);
            form->ds64 = true;
            ds64DataSize = static_cast<int64_t>(std::min(ds64chunk::DataSize.Read(d), kLargest));
            // A size of 0 or one at or above kLargest is ignored, leaving the form open to the end
            // of the file.
            if (riffSize != 0 && riffSize < kLargest) {
                form->open = false;
                form->end = 8 + static_cast<int64_t>(riffSize);
            }
        }
        // Added before the checks below, so a broken chunk can still be found and judged by its
        // own flags.
        form->chunks.push_back(c);
        if (c.stream)
            return true;
        // The next head is located from this chunk's size, so nothing after a chunk that overruns
        // can be trusted to be a head.
        if (c.pastForm || c.cut) {
            form->stop = c.pastForm ? RiffStop::ChunkPastForm : RiffStop::ChunkCut;
            return true;
        }
        int64_t next = c.offset + c.size;
        // An odd chunk is followed by a pad byte; a writer that left it out is told by a chunk head
        // at the unpadded offset and none at the padded one.
        if ((c.size & 1) && (ChunkHeadAt(source, next + 1, *form) || !ChunkHeadAt(source, next, *form)))
            ++next;
        at = next;
    }
    return true;
}

struct CWaveDecoder::TImpl {
    std::unique_ptr<CRiffSource> source;
    TRiffForm form;
    TWaveFormat format;
    // Points into form.chunks, so form must not change while this is set.
    const TRiffChunk* data = nullptr;
    bool dataBeforeFormat = false;
    WaveError error = WaveError::CannotOpen;
    std::string reason = "not opened";

    // Returns false so that callers can fail in one statement. The source is released, but form
    // and whatever was decoded of format stay readable for diagnosis.
    bool Fail(WaveError e, std::string why) {
        error = e;
        reason = std::move(why);
        source.reset();
        data = nullptr;
        return false;
    }
    bool ReadFormat(const TRiffChunk& chunk);
};

bool CWaveDecoder::TImpl::ReadFormat(const TRiffChunk& chunk) {
    if (chunk.pastForm || chunk.cut)
        return Fail(WaveError::FormatCut, "the \"fmt \" chunk runs past the end of its form or of the file");
    if (chunk.size < wavefmtex::kSizePcm)
        return Fail(WaveError::FormatTooShort, "the \"fmt \" chunk is under 16 bytes");
    TWaveFormat& f = format;
    f.chunkSize = chunk.size;
    // Only the stored copy is capped; chunkSize keeps the full length.
    f.stored.resize(static_cast<size_t>(std::min<int64_t>(chunk.size, TWaveFormat::kMaxStored)));
    if (!ReadExact(*source, chunk.offset, f.stored.data(), f.stored.size()))
        return Fail(WaveError::CannotOpen, "the \"fmt \" chunk cannot be read");
    const uint8_t* p = f.stored.data();
    f.tag = wavefmtex::FormatTag.Read(p);
    f.channels = wavefmtex::Channels.Read(p);
    f.sampleRate = wavefmtex::SamplesPerSec.Read(p);
    f.avgBytesPerSec = wavefmtex::AvgBytesPerSec.Read(p);
    f.blockAlign = wavefmtex::BlockAlign.Read(p);
    f.bitsPerSample = wavefmtex::BitsPerSample.Read(p);
    // A 16-byte PCM format ends before this field, so it counts as 0.
    f.extraSize = f.stored.size() >= wavefmtex::kSize ? wavefmtex::ExtraSize.Read(p) : 0;
    f.sampleTag = f.tag;
    if (f.tag == wavefmtextensible::kTag) {
        // Stays 0 unless the chunk is long enough and the GUID has the expected tail. Only then do
        // the GUID's leading bytes hold a plain format tag; f.tag keeps the extensible tag either
        // way.
        f.sampleTag = 0;
        if (f.stored.size() >= wavefmtextensible::kSize && f.extraSize >= wavefmtextensible::kExtraSize &&
            std::memcmp(p + wavefmtextensible::SubFormatTail.offset, wavefmtextensible::kGuidTail,
                        sizeof wavefmtextensible::kGuidTail) == 0) {
            f.extensible = true;
            f.sampleTag = wavefmtextensible::SubFormatTag.Read(p);
            f.validBits = wavefmtextensible::ValidBits.Read(p);
            f.channelMask = wavefmtextensible::ChannelMask.Read(p);
        }
    }
    return true;
}

CWaveDecoder::CWaveDecoder() : m_Impl(std::make_unique<TImpl>()) {}
CWaveDecoder::~CWaveDecoder() = default;

bool CWaveDecoder::Open(const char* path, bool rf64) {
    auto source = OpenRiffFile(path);
    if (!source) {
        // Clears the results of an earlier file, which would otherwise remain visible beside the
        // new error.
        Close();
        return m_Impl->Fail(WaveError::CannotOpen, "the file does not open");
    }
    return Open(std::move(source), rf64);
}

bool CWaveDecoder::OpenMemory(const void* data, size_t size, bool rf64) {
    return Open(RiffMemory(data, size), rf64);
}

bool CWaveDecoder::Open(std::unique_ptr<CRiffSource> source, bool rf64) {
    Close();
    TImpl& d = *m_Impl;
    if (!source)
        return d.Fail(WaveError::CannotOpen, "no source");
    d.source = std::move(source);
    if (!WalkRiffForm(*d.source, kWave, rf64, &d.form))
        return d.Fail(WaveError::NotWave,
                      rf64 ? "not a RIFF or RF64 \"WAVE\" form" : "not a RIFF \"WAVE\" form");
    const TRiffChunk* fmt = d.form.Find(kFmt);
    const TRiffChunk* data = d.form.Find(kData);
    if (!fmt) {
        // An overrun is blamed only if no data was found either, since the format may then lie
        // beyond the broken chunk. A format chunk that itself overruns is in the list and is
        // rejected by ReadFormat.
        switch (d.form.stop) {
        case RiffStop::MissingDs64:
            return d.Fail(WaveError::MissingDs64, "RF64 data without a valid \"ds64\" chunk");
        case RiffStop::TooManyChunks:
            return d.Fail(WaveError::TooManyChunks, "more chunks than are searched");
        case RiffStop::ReadError:
            return d.Fail(WaveError::CannotOpen, "a chunk head cannot be read");
        case RiffStop::ChunkPastForm:
        case RiffStop::ChunkCut:
            if (!data)
                return d.Fail(WaveError::FormatCut,
                              "a chunk before the format runs past its form or the file");
            break;
        case RiffStop::End:
            break;
        }
        return d.Fail(WaveError::NoFormat, "no \"fmt \" chunk");
    }
    if (!d.ReadFormat(*fmt))
        return false;
    if (!data) {
        switch (d.form.stop) {
        case RiffStop::MissingDs64:
            return d.Fail(WaveError::MissingDs64, "RF64 data without a valid \"ds64\" chunk");
        case RiffStop::TooManyChunks:
            return d.Fail(WaveError::TooManyChunks, "more chunks than are searched before the data");
        default:
            return d.Fail(WaveError::NoData, "no \"data\" chunk");
        }
    }
    d.data = data;
    // Both pointers go into the same vector, so their order is the order in the file.
    d.dataBeforeFormat = data < fmt;
    d.error = WaveError::None;
    d.reason.clear();
    // Cut data is not a failure: the error stays None, the reason tells of it, and the frames
    // present can be read.
    if (data->cut)
        d.reason = "the file ends inside the data: " + std::to_string(data->held) + " of their " +
                   std::to_string(data->size) + " bytes are there";
    return true;
}

// Returns to the state before any open. References from Form, Format and Reason stay bound to the
// same objects, whose contents change here.
void CWaveDecoder::Close() {
    TImpl& d = *m_Impl;
    d.source.reset();
    d.form = TRiffForm{};
    d.format = TWaveFormat{};
    d.data = nullptr;
    d.dataBeforeFormat = false;
    d.error = WaveError::CannotOpen;
    d.reason = "not opened";
}

WaveError CWaveDecoder::LastError() const {
    return m_Impl->error;
}
const std::string& CWaveDecoder::Reason() const {
    return m_Impl->reason;
}
const TRiffForm& CWaveDecoder::Form() const {
    return m_Impl->form;
}
const TWaveFormat& CWaveDecoder::Format() const {
    return m_Impl->format;
}
bool CWaveDecoder::DataBeforeFormat() const {
    return m_Impl->dataBeforeFormat;
}
const TRiffChunk* CWaveDecoder::DataChunk() const {
    return m_Impl->data;
}
int64_t CWaveDecoder::DataOffset() const {
    return m_Impl->data ? m_Impl->data->offset : 0;
}
// The declared size, which may exceed what the file has; DataHeld gives the bytes present.
int64_t CWaveDecoder::DataSize() const {
    return m_Impl->data ? m_Impl->data->size : 0;
}
int64_t CWaveDecoder::DataHeld() const {
    return m_Impl->data ? m_Impl->data->held : 0;
}
bool CWaveDecoder::DataCut() const {
    return m_Impl->data && m_Impl->data->cut;
}
bool CWaveDecoder::DataStream() const {
    return m_Impl->data && m_Impl->data->stream;
}

// Counts whole frames actually present: 956 bytes at a block align of 4 give 239, and a trailing
// partial frame is dropped. Missing data or a zero block align gives 0.
int64_t CWaveDecoder::Frames() const {
    const uint16_t align = m_Impl->format.blockAlign;
    return m_Impl->data && align ? m_Impl->data->held / align : 0;
}

int64_t CWaveDecoder::ReadFrames(int64_t first, int64_t count, void* out) {
    TImpl& d = *m_Impl;
    const int64_t frames = Frames();
    // A frame count of 0 also stops here, which keeps the null data pointer and the division by a
    // zero align below out of reach.
    if (!d.source || first < 0 || count <= 0 || first >= frames)
        return 0;
    // With 239 frames, first 230 and count 20, 9 frames are taken: 36 bytes from 920 bytes into
    // the data.
    const int64_t take = std::min(count, frames - first);
    const int64_t align = d.format.blockAlign;
    const int64_t got =
        d.source->ReadAt(d.data->offset + first * align, out, static_cast<size_t>(take * align));
    // Unlike a failed open, this keeps the source and the data pointer, so a later read may be
    // tried.
    if (got < 0) {
        d.error = WaveError::CannotOpen;
        d.reason = "the data cannot be read";
        return -1;
    }
    // The source may deliver less than asked, so callers must go by the returned count. Bytes of a
    // partial last frame may be in out but are not counted.
    return got / align;
}

// The offset is from the start of the source, not of the data, and is not limited to any chunk.
// Failure leaves LastError unchanged.
int64_t CWaveDecoder::ReadAt(int64_t offset, void* out, size_t count) {
    return m_Impl->source ? m_Impl->source->ReadAt(offset, out, count) : -1;
}
