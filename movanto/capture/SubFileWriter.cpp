// The peak-file writer and the snapshot grabber of the capture controllers.

#include "capture/SubFileWriter.h"

#include "Formate/import/MemJpeg.h"
#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

// The traces name the unit the writer belongs to.
constexpr const char* kUnit = "CaptureBase";

// The casts come before the shifts because a byte promotes to int, and a top byte of 0x80 or more
// shifted by 24 would not fit a signed int. The bytes 10 27 00 00 give 10000.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Chunk reading over a source of bytes at positions (a file or memory).
struct ByteSource {
    virtual ~ByteSource() = default;
    virtual int64_t Size() const = 0;
    virtual bool Read(int64_t at, void* out, int32_t count) const = 0;
};

// Borrows the bytes: the caller's buffer has to outlive the object and is not freed here.
struct MemorySource final : ByteSource {
    const uint8_t* data;
    size_t size;
    MemorySource(const uint8_t* d, size_t s) : data(d), size(s) {}
    int64_t Size() const override { return int64_t(size); }
    bool Read(int64_t at, void* out, int32_t count) const override {
        // The sum is formed in 64 unsigned bits after the checks for negative values, so it cannot
        // wrap. Position 10 with count 4 in 12 bytes gives 14 > 12 and nothing is copied.
        if (at < 0 || count < 0 || uint64_t(at) + uint64_t(count) > size)
            return false;
        std::memcpy(out, data + at, size_t(count));
        return true;
    }
};

// Holds an open handle without owning it; ReadWaveLength opens the file before the parse and
// closes it afterwards.
struct FileSource final : ByteSource {
    HMMIO file;
    int64_t size;
    const char* name;
    int64_t Size() const override { return size; }
    bool Read(int64_t at, void* out, int32_t count) const override {
        if (at < 0 || count < 0 || at + count > size)
            return false;
        // A short read counts as a failure, so ParseWave does not judge a partly filled buffer.
        return CoreFileReadAt(file, out, count, at, name, 0) == count;
    }
};

// KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: the tag in the first two bytes, then this tail.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Walks the chunks from byte 12 to the first "data" chunk and works the frame count out there. The
// size field of the RIFF header is not consulted; the source's real size bounds the walk. After a
// false return *out may already hold a format without frames, so its fields count only when the
// result is true.
bool ParseWave(const ByteSource& src, TWaveLength* out) {
    if (!out)
        return false;
    *out = TWaveLength{};
    uint8_t head[12];
    if (!src.Read(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    const int64_t end = src.Size();
    int64_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= end) {
        uint8_t chunk[8];
        if (!src.Read(at, chunk, 8))
            return false;
        const int64_t size = Le32(chunk + 4);
        const int64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Refused before anything is read: outside 16..40 bytes or beyond the file.
            if (size < 16 || size > 40 || body + size > end)
                return false;
            uint8_t fmt[40] = {};
            if (!src.Read(body, fmt, int32_t(size)))
                return false;
            int32_t tag = Le16(fmt);
            // The extensible form keeps its sub-format GUID in bytes 24 to 39, hence the demand
            // for all 40 bytes: the first two are the real tag, the other 14 have to match the
            // common tail.
            if (tag == 0xFFFE) {
                if (size < 40 || std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
                    return false;
                tag = Le16(fmt + 24);
            }
            if (tag != 1 && tag != 3)
                return false;
            out->format = tag;
            out->channels = Le16(fmt + 2);
            out->bits = Le16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Without a preceding "fmt " the data cannot be measured. Zero channels or a sample of
            // less than a whole byte would also break the divisions below.
            if (!haveFormat || out->channels <= 0 || out->bits <= 0 || out->bits % 8 != 0)
                return false;
            // A cut recording declares more than the file holds: what it holds counts.
            const int64_t bytes = std::min<int64_t>(size, end - body);
            if (bytes <= 0)
                return false;
            // Both divisions drop their remainder: 403 bytes of 16-bit stereo give 201 samples and
            // then 100 frames.
            out->frames = bytes / (out->bits / 8) / out->channels;
            return out->frames > 0;
        }
        // Chunks are padded to an even length and the pad byte is not part of the size: a body of
        // 5 bytes at 20 puts the next header at 26. Every step is at least 8 bytes, even for an
        // empty chunk, so the walk ends, and 64-bit positions hold the largest 32-bit size.
        at = body + size + (size & 1);
    }
    return false;
}

} // namespace

bool ParseWaveLength(const uint8_t* data, size_t size, TWaveLength* out) {
    if (!data)
        return false;
    return ParseWave(MemorySource(data, size), out);
}

bool ReadWaveLength(const char* path, TWaveLength* out) {
    if (!path || !out || !CoreFileExists(path))
        return false;
    const int64_t size = CoreFileGetSize64(path);
    if (size < 12)
        return false;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return false;
    FileSource src;
    src.file = file;
    src.size = size;
    src.name = path;
    const bool ok = ParseWave(src, out);
    CoreFileClose(file);
    return ok;
}

// ---- the peak-file writer ----

CSubFileWriter::CSubFileWriter() {
    Reset();
}

CSubFileWriter::~CSubFileWriter() {
    if (m_file) {
        TraceLog(
            "%s(%ld) CSubFileWriter::~CSubFileWriter:  ERROR destroying subfile writer while %s still open - "
            "closing %s without length correction\n",
            kUnit, int32_t(852), m_path, m_path);
        CloseSubFile(-1);
    }
}

STDMETHODIMP CSubFileWriter::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    // AddRef and Release return constants, so the pointer is handed out without counting; the
    // owner must keep the writer alive for as long as anyone holds it.
    if (IsEqualGUID(iid, IID_IQZBufferCallback) || IsEqualGUID(iid, IID_IUnknown)) {
        *out = static_cast<IQZBufferCallback*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// OpenSubFile and CloseSubFile both come through here, and it also drops the level callback and
// the silence switch and returns to two channels. SetLevelCallback, SetSilence and the media type
// therefore have to follow OpenSubFile. An open file is only forgotten, not closed, so it must be
// closed beforehand.
void CSubFileWriter::Reset() {
    m_file = nullptr;
    m_path[0] = 0;
    m_leftMax = m_rightMax = m_leftMin = m_rightMin = 0;
    m_frames = 0;
    m_level = nullptr;
    m_silence = false;
    m_channels = 2;
}

// S_OK does not tell that the file was created. When fopen fails m_file stays null, which IsOpen
// shows, and ProcessBuffer still measures and feeds the level meter.
HRESULT CSubFileWriter::OpenSubFile(const char* path) {
    if (m_file) {
        TraceLog(
            "%s(%ld) CSubFileWriter::OpenSubFile:  ERROR opening %s while %s still open - closing %s without "
            "length correction\n",
            kUnit, int32_t(1003), path ? path : "", m_path, m_path);
        CloseSubFile(-1);
    }
    Reset();
    if (!path)
        return S_OK;
    std::snprintf(m_path, sizeof m_path, "%s", path);
    SetFileExtension(m_path, ".H0", true);
    m_file = std::fopen(m_path, "wb");
    return S_OK;
}

HRESULT CSubFileWriter::SetLevelCallback(IWOXUserInterfaceCallback* callback) {
    if (!callback)
        return E_POINTER;
    // No reference is taken: the callback has to live until Reset clears it or another one
    // replaces it.
    m_level = callback;
    return S_OK;
}

STDMETHODIMP CSubFileWriter::BufferCB(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_FAIL;
    const LONG length = sample->GetActualDataLength();
    if (length < 0)
        return E_FAIL;
    return ProcessBuffer(data, length);
}

STDMETHODIMP CSubFileWriter::SetMediaType(const AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    // Two bytes less than WAVEFORMATEX admits the 16-byte form without cbSize; nChannels lies well
    // inside it. Other media types and channel counts leave the present count unchanged and still
    // return S_OK.
    if (IsEqualGUID(type->majortype, MEDIATYPE_Audio) && type->pbFormat &&
        type->cbFormat >= sizeof(WAVEFORMATEX) - 2) {
        const auto* w = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
        // The writer keeps one or two channels.
        if (w->nChannels == 1 || w->nChannels == 2)
            m_channels = w->nChannels;
    }
    return S_OK;
}

HRESULT CSubFileWriter::SetMediaTypeCopy(const AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    AM_MEDIA_TYPE copy{};
    if (FAILED(CopyMediaType(&copy, type)))
        return E_OUTOFMEMORY;
    const HRESULT hr = SetMediaType(&copy);
    // The copy can go at once because SetMediaType keeps only the channel count and no pointer
    // into the format block.
    FreeMediaType(copy);
    return hr;
}

// Called by ProcessBuffer when a block is full. A mono block writes one value of two bytes and
// reports it to the meter for both sides; stereo writes left, then right. Low byte first: a
// maximum of 500 and a minimum of -700 give the peak 700, written as BC 02. The level callback
// runs on the thread that delivered the samples, so a slow one holds up the stream.
void CSubFileWriter::FlushBlock() {
    const int16_t left = BlockPeak(m_leftMax, m_leftMin);
    const int16_t right = m_channels == 2 ? BlockPeak(m_rightMax, m_rightMin) : left;
    if (m_file) {
        const uint8_t bytes[4] = {uint8_t(left), uint8_t(uint16_t(left) >> 8), uint8_t(right),
                                  uint8_t(uint16_t(right) >> 8)};
        std::fwrite(bytes, 1, size_t(m_channels) * 2, m_file);
    }
    if (m_level) {
        TPeakLevels levels{12, left, right};
        m_level->SetMode(kPeakLevelMode, &levels, 12);
    }
    m_leftMax = m_rightMax = m_leftMin = m_rightMin = 0;
    m_frames = 0;
}

// Blocks run across buffer borders through m_frames and the four extremes. With 100 frames
// pending, a buffer of 300 is taken as 28, 128 and 128, each completing a block, and 16 stay
// pending. Bytes beyond the last whole frame are not measured: 10 bytes of stereo count as 2
// frames.
HRESULT CSubFileWriter::ProcessBuffer(uint8_t* data, int64_t length) {
    if (!data)
        return E_POINTER;
    if (length < 0)
        return E_INVALIDARG;
    const int32_t channels = m_channels == 1 ? 1 : 2;
    int64_t frames = length / channels / 2;
    if (length / channels < 2)
        frames = 0;
    const uint8_t* p = data;
    while (frames > 0) {
        // As many frames as the block still takes, measured in one run.
        const int32_t run = int32_t(std::min<int64_t>(frames, kPeakBlockFrames - m_frames));
        int32_t lmax = m_leftMax, lmin = m_leftMin, rmax = m_rightMax, rmin = m_rightMin;
        if (channels == 2) {
            for (int32_t i = 0; i < run; ++i) {
                int16_t l, r;
                std::memcpy(&l, p + size_t(i) * 4, 2);
                std::memcpy(&r, p + size_t(i) * 4 + 2, 2);
                lmax = std::max<int32_t>(lmax, l);
                lmin = std::min<int32_t>(lmin, l);
                rmax = std::max<int32_t>(rmax, r);
                rmin = std::min<int32_t>(rmin, r);
            }
        } else {
            for (int32_t i = 0; i < run; ++i) {
                int16_t l;
                std::memcpy(&l, p + size_t(i) * 2, 2);
                lmax = std::max<int32_t>(lmax, l);
                lmin = std::min<int32_t>(lmin, l);
            }
        }
        m_leftMax = lmax, m_leftMin = lmin, m_rightMax = rmax, m_rightMin = rmin;
        m_frames += run;
        p += size_t(run) * size_t(channels) * 2;
        frames -= run;
        if (m_frames == kPeakBlockFrames)
            FlushBlock();
    }
    // Silencing comes after measuring: the peak file and the meter still show the real sound,
    // while whoever uses the buffer next gets zeros.
    if (m_silence)
        std::memset(data, 0, size_t(length));
    return S_OK;
}

// Needs m_path and m_channels as they were during the recording, so it has to run before Reset.
int64_t CSubFileWriter::GetFileLengthSamples() const {
    if (!m_path[0])
        return -1;
    char wave[MAX_PATH];
    std::snprintf(wave, sizeof wave, "%s", m_path);
    SetFileExtension(wave, ".WAV", true);
    TWaveLength w;
    if (!ReadWaveLength(wave, &w))
        return -1;
    if (w.channels != m_channels) {
        TraceLog("%s(%ld) CSubFileWriter::GetFileLengthSamples:  ERROR wave file and subfile num channels "
                 "different "
                 "(num channels wave = %ld, num channels subfile = %ld)\n",
                 kUnit, int32_t(1128), w.channels, m_channels);
        return -1;
    }
    return w.frames;
}

// Brings the peak file to the recording's length. Whole blocks only: 44100 stereo frames make 344
// blocks and 1376 bytes. If the length stays unknown, or the byte count exceeds the 32 bits the
// call below takes, the file keeps the size it was written with. The pending partial block is
// dropped.
HRESULT CSubFileWriter::CloseSubFile(int64_t length) {
    if (!m_file) {
        Reset();
        return S_OK;
    }
    // Closing first writes out the buffered peaks and frees the file for opening it again below.
    std::fclose(m_file);
    m_file = nullptr;
    if (length == -1)
        length = GetFileLengthSamples();
    if (length >= 0) {
        const int64_t bytes = length / kPeakBlockFrames * m_channels * 2;
        if (bytes <= INT32_MAX) {
            if (HMMIO f = CoreFileOpen(m_path, MMIO_READWRITE, 0)) {
                CoreFileReopen(&f, int32_t(bytes), 0, m_path);
                // CoreFileReopen gets the handle's address and may change it, so it is tested
                // again before closing.
                if (f)
                    CoreFileClose(f);
            }
        }
    }
    Reset();
    return S_OK;
}

// ---- the snapshot grabber ----

CSnapShot::CSnapShot() {
    // Auto-reset and initially unsignalled: a successful wait in TakeSnapshot uses the signal up.
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CSnapShot::~CSnapShot() {
    // The grabber is detached first because BufferCB uses the members released after it.
    SetGrabber(nullptr);
    FreeMediaType(m_type);
    if (m_event)
        CloseHandle(m_event);
}

STDMETHODIMP CSnapShot::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_ISnapShot) || IsEqualGUID(iid, IID_IUnknown)) {
        *out = static_cast<ISnapShot*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CSnapShot::SetFormats(const AM_MEDIA_TYPE* type, const VIDEOINFOHEADER* header) {
    if (!type || !header)
        return E_POINTER;
    AM_MEDIA_TYPE copy{};
    // Copied before the old type is freed, so a failed copy leaves the previous formats in place.
    if (FAILED(CopyMediaType(&copy, type)))
        return E_OUTOFMEMORY;
    FreeMediaType(m_type);
    m_type = copy;
    m_header = *header;
    return S_OK;
}

void CSnapShot::SetGrabber(IQZGrabberCallbackControl* grabber) {
    // The new reference is taken before the old one is released, so setting the same grabber again
    // cannot destroy it in between.
    if (grabber)
        grabber->AddRef();
    if (m_grabber) {
        m_grabber->SetSnapshotCallback(nullptr);
        m_grabber->Release();
    }
    m_grabber = grabber;
}

HRESULT CSnapShot::CancelSnapshot() {
    if (!m_grabber)
        return E_FAIL;
    m_grabber->SetSnapshotCallback(nullptr);
    return S_OK;
}

// Blocks the calling thread while BufferCB does the saving on the grabber's thread. Target, result
// and event have to be ready before the callback is installed, because a sample may arrive
// immediately. With no grabber set nothing signals, and the call ends in the time-out.
HRESULT CSnapShot::TakeSnapshot(const char* path, DWORD timeoutMs) {
    const size_t n = path ? std::strlen(path) : 0;
    m_target.assign(path ? path : "", path ? path + n + 1 : nullptr);
    if (m_target.empty())
        m_target.push_back(0);
    m_saved = E_FAIL;
    // Clears a signal left by a picture that came after an earlier time-out; otherwise the wait
    // would return at once with no new picture.
    ResetEvent(m_event);
    if (m_grabber)
        m_grabber->SetSnapshotCallback(this);
    if (WaitForSingleObject(m_event, timeoutMs) != WAIT_OBJECT_0) {
        CancelSnapshot();
        return E_FAIL;
    }
    return m_saved.load();
}

// The early returns do not signal the event, so TakeSnapshot goes on waiting until a call gets as
// far as SetEvent or the time runs out. SetFormats must have delivered the picture's header
// before, since a zero width, depth or image size is refused.
STDMETHODIMP CSnapShot::BufferCB(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_FAIL;
    BITMAPINFOHEADER h = m_header.bmiHeader;
    if (h.biWidth == 0 || h.biBitCount == 0 || h.biSizeImage == 0)
        return E_FAIL;
    const LONG length = sample->GetActualDataLength();
    if (length <= 0)
        return E_FAIL;
    if (h.biSize == 0)
        h.biSize = sizeof(BITMAPINFOHEADER);
    // The packed picture: the header, its colour table or masks, then the sample's bytes.
    if (h.biClrUsed > 256)
        return E_FAIL;
    // The limit of 256 colours above keeps this at 1024 bytes or less. A 24-bit picture without a
    // table has 0 here, and its pixels start at byte 40.
    const uint32_t colours = h.biCompression == BI_BITFIELDS ? 12u : 4u * h.biClrUsed;
    const size_t headerBytes = sizeof(BITMAPINFOHEADER) + colours;
    HRESULT result = E_FAIL;
    auto* packed = static_cast<uint8_t*>(CoTaskMemAlloc(headerBytes + size_t(length)));
    if (packed) {
        std::memset(packed, 0, headerBytes);
        h.biSize = sizeof(BITMAPINFOHEADER);
        // The picture's own bytes are what the sample holds.
        h.biSizeImage = DWORD(length);
        std::memcpy(packed, &h, sizeof h);
        std::memcpy(packed + headerBytes, data, size_t(length));
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(packed);
        result = SaveDibAsJpegFile(header, packed + headerBytes, m_target.data(), m_quality) ? S_OK : E_FAIL;
        CoTaskMemFree(packed);
    }
    // The result is stored before the event is set, because the waiting thread reads it as soon as
    // it wakes.
    m_saved = result;
    SetEvent(m_event);
    return result;
}
