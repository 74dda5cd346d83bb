/*
 * Reads the recording time stored in single frames of a raw DV file. The free functions work on
 * bytes in memory: the first DIF block gives the frame size, a search finds the date and time
 * packs, and the decoder checks their digits before it fills the record. The reader object puts a
 * file beneath them: Open fixes frame size, frame count, rate and buffer, and calls that need the
 * file answer OLE_E_ADVF until it has succeeded. Each frame is taken to be as long as the first,
 * so a time becomes a file offset by multiplication.
 */
#include "Formate/import/DvRecordingDate.h"

#include "Formate/import/DvVauxPacks.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Section types in the top three bits of a DIF block's first ID byte.
constexpr uint8_t kSectionHeader = 0;
constexpr uint8_t kSectionVaux = 2;
constexpr uint8_t kPackRecDate = 0x62;
constexpr uint8_t kPackRecTime = 0x63;

inline uint8_t SectionOf(const uint8_t* block) {
    return block[0] >> 5;
}

// Two BCD digits, the tens limited by mask; -1 when a digit is no decimal digit.
int Bcd(uint8_t value, uint8_t tensMask) {
    // The mask drops bits stored above the tens digit: 0xD9 with mask 0x3 gives tens 13 & 3 = 1
    // and units 9, so 19. 0xFF fails on its units, 15.
    const int units = value & 0x0f, tens = (value >> 4) & tensMask;
    if (units > 9 || tens > 9)
        return -1;
    return tens * 10 + units;
}

// The first pack of the id in the VAUX blocks of the frame's first DIF sequence, or null.
const uint8_t* FindVauxPack(const uint8_t* frame, uint8_t id) {
    // Pack addresses come from the constants of dvvaux, the size checks here from DIF_BLOCK_SIZE;
    // both must mean the same block.
    static_assert(dvvaux::kBlockSize == DIF_BLOCK_SIZE);
    for (uint32_t n = 0; n < dvvaux::kPacks; ++n) {
        const uint8_t* pack = dvvaux::Pack(frame, n);
        // The block's own ID must say VAUX as well, so a byte equal to the id in a block of
        // another section is no match.
        if (SectionOf(dvvaux::BlockOf(frame, n)) == kSectionVaux && pack[0] == id)
            return pack;
    }
    return nullptr;
}

// Days since 1 January 1970 in the Gregorian calendar. Years are counted from March, so the leap
// day comes last and needs no special case. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe
// 135080, and 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) { // m 1..12
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// ---- The reader object ----

class CDVDateReader final : public IWOXVideoStream, public IWOXDVDateFile {
public:
    ~CDVDateReader() {
        if (m_file)
            std::fclose(m_file);
    }

    // IUnknown, shared by both interfaces.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        // IUnknown is answered through the stream base each time, because COM compares objects by
        // that pointer and this object has two IUnknown bases.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoStream))
            *object = static_cast<IWOXVideoStream*>(this);
        else if (IsEqualGUID(iid, IID_IWOXDVDateFile))
            *object = static_cast<IWOXDVDateFile*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local, since m_refs is gone after the delete.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // IWOXDVDateFile
    STDMETHODIMP Open(const char* path) override {
        if (!path)
            return E_POINTER;
        // An open reader takes no second file; CloseVideoStream has to come first.
        if (m_file)
            return E_UNEXPECTED;
        m_file = std::fopen(path, "rb");
        if (!m_file)
            return STG_E_FILENOTFOUND;
        uint8_t header[DIF_BLOCK_SIZE];
        // The tests run in this order: a whole block is read, its frame size is stored, and only
        // then does the file position move to the end for the length.
        if (std::fread(header, 1, sizeof header, m_file) != sizeof header ||
            (m_frameSize = DvFrameSizeOf(header, sizeof header)) == 0 || std::fseek(m_file, 0, SEEK_END) != 0) {
            // Close resets the fields, so Open can be tried again after a failure.
            Close();
            return E_FAIL;
        }
        const long bytes = std::ftell(m_file);
        if (bytes < 0) {
            Close();
            return E_FAIL;
        }
        // Integer division drops an incomplete last frame: 300000 bytes of 144000-byte frames
        // count as 2.
        m_frames = static_cast<int64_t>(bytes) / static_cast<int64_t>(m_frameSize);
        m_frameRate = m_frameSize == DV_FRAME_SIZE_625 ? 25.0 : 30000.0 / 1001.0;
        m_buffer.resize(m_frameSize);
        return S_OK;
    }
    STDMETHODIMP GetFrameCount(int64_t* frames, double* frameRate) override {
        if (!m_file)
            return OLE_E_ADVF;
        if (frames)
            *frames = m_frames;
        if (frameRate)
            *frameRate = m_frameRate;
        return S_OK;
    }
    STDMETHODIMP ReadDate(int64_t milliseconds, DvRecordingTime* time) override {
        if (!time)
            return E_POINTER;
        if (!m_file)
            return OLE_E_ADVF;
        if (milliseconds < 0)
            return E_INVALIDARG;
        // Rounds to the nearest frame, because whole milliseconds fall short of NTSC frame times:
        // frame 1 starts at 33.37 ms, and 33 ms gives 0.989, which truncation would turn into
        // frame 0.
        const int64_t frame = static_cast<int64_t>(std::floor(milliseconds * m_frameRate / 1000.0 + 0.5));
        // Rounding can reach the frame count itself: with 100 frames at 25 a second, 3979 ms is
        // frame 99 and 3980 ms is refused.
        if (frame >= m_frames)
            return E_INVALIDARG;
        if (std::fseek(m_file, static_cast<long>(frame * static_cast<int64_t>(m_frameSize)), SEEK_SET) != 0 ||
            std::fread(m_buffer.data(), 1, m_frameSize, m_file) != m_frameSize)
            return E_FAIL;
        return DecodeDvRecordingTime(m_buffer.data(), m_frameSize, time) ? S_OK : S_FALSE;
    }

    // IWOXVideoStream: the least stream of the file, for its frame rate and length.
    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override {
        if (reserved)
            *reserved = 0;
        if (importType)
            *importType = 0;
        return IsDvFile(path) ? S_OK : S_FALSE;
    }
    STDMETHODIMP InitVideoStream(const char* path, GUID, uint32_t) override { return Open(path); }
    STDMETHODIMP CloseVideoStream() override {
        Close();
        return S_OK;
    }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        if (!info)
            return E_POINTER;
        // The caller sets vsi_Size beforehand; the memset below wipes it, so it is written again.
        if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
            return E_INVALIDARG;
        if (!m_file)
            return OLE_E_ADVF;
        std::memset(info, 0, sizeof *info);
        info->vsi_Size = VIDEO_STREAM_INFO_SIZE;
        info->vsi_ValidMask = VSI_VALID_FRAME_RATE;
        info->vsi_FrameRate = m_frameRate;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return m_file ? S_OK : OLE_E_ADVF; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER** frame, uint32_t,
                               uint32_t) override {
        if (frame)
            *frame = nullptr;
        return E_NOTIMPL; // the pictures are the video reader's
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override {
        if (!time)
            return E_POINTER;
        if (unit != WOX_UNIT_MILLISECONDS)
            return WOX_E_UNSUPPORTED_UNIT;
        if (!m_file)
            return OLE_E_ADVF;
        if (kind == WOX_STREAM_TIME_START)
            *time = 0;
        else if (kind == WOX_STREAM_TIME_END)
            *time = static_cast<int64_t>(std::floor(m_frames * 1000.0 / m_frameRate + 0.5));
        else
            return E_INVALIDARG;
        return S_OK;
    }

private:
    void Close() {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        m_frames = 0;
        m_frameSize = 0;
    }

    // The first reference belongs to whoever creates the object, so CreateDVDateReader adds none.
    std::atomic<ULONG> m_refs{1};
    FILE* m_file = nullptr;
    size_t m_frameSize = 0;
    int64_t m_frames = 0;
    double m_frameRate = 25.0;
    std::vector<uint8_t> m_buffer;
};

} // namespace

size_t DvFrameSizeOf(const uint8_t* data, size_t size) {
    // Besides the section type, the sequence number and the block number must be 0, so only the
    // first block of a frame passes.
    if (!data || size < DIF_BLOCK_SIZE || SectionOf(data) != kSectionHeader || (data[1] >> 4) != 0 || data[2] != 0)
        return 0;
    return (data[3] & 0x80) ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525;
}

bool DecodeDvRecordingTime(const uint8_t* frame, size_t size, DvRecordingTime* out) {
    const size_t frameSize = DvFrameSizeOf(frame, size);
    if (!out || frameSize == 0 || size < frameSize)
        return false;
    const uint8_t* date = FindVauxPack(frame, kPackRecDate);
    const uint8_t* time = FindVauxPack(frame, kPackRecTime);
    if (!date || !time)
        return false;
    // Each mask keeps just the tens bits its field needs: three for seconds and minutes, two for
    // hours and days, one for months, four for years.
    const int seconds = Bcd(time[2], 0x7), minutes = Bcd(time[3], 0x7), hours = Bcd(time[4], 0x3);
    const int day = Bcd(date[2], 0x3), month = Bcd(date[3], 0x1), year = Bcd(date[4], 0xf);
    // A -1 from Bcd fails these same range tests.
    if (seconds < 0 || seconds > 59 || minutes < 0 || minutes > 59 || hours < 0 || hours > 23 || day < 1 ||
        day > 31 || month < 1 || month > 12 || year < 0)
        return false;
    DvRecordingTime r{};
    r.seconds = seconds;
    r.minutes = minutes;
    r.hours = hours;
    r.day = day;
    r.month = month - 1;
    // Two-digit years below 25 belong to the 2000s: 07 becomes 107 (2007), while 98 stays 98
    // (1998).
    r.year = year < 25 ? year + 100 : year;
    r.daylight = -1;
    *out = r;
    return true;
}

int64_t DvRecordingSeconds(const DvRecordingTime& t) {
    // Undoes the record's offsets: year 100, month 0, day 1 at midnight is 2000-01-01, day 10957,
    // so 946684800 seconds.
    return DaysFromCivil(1900 + t.year, t.month + 1, t.day) * 86400 + t.hours * 3600 + t.minutes * 60 + t.seconds;
}

bool IsDvFile(const char* path) {
    if (!path)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t header[DIF_BLOCK_SIZE];
    // One header block is enough here, so a file shorter than a frame passes too; Open then counts
    // 0 frames.
    const bool dv = std::fread(header, 1, sizeof header, f) == sizeof header && DvFrameSizeOf(header, sizeof header);
    std::fclose(f);
    return dv;
}

IUnknown* CreateDVDateReader() {
    return static_cast<IWOXVideoStream*>(new CDVDateReader());
}
