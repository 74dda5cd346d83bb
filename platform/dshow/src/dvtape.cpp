// The DV camcorder over a tape file: one interleaved DV output ('iavs' / 'dvsd', FORMAT_DvInfo)
// that delivers the frame under the head once per frame period of the graph clock while the
// tape plays, an input that records the frames it receives onto the tape in record mode, and the
// external-device interfaces (device, transport, time-code reader) over the transport model.
#include "CaptureFilters.h"
#include "CaptureSource.h"
#include "dshow/DvFilters.h"
#include "dshow/DvTape.h"
#include "win32/sysinfo.h"
#include "win32/synch.h"
#include "win32/timeapi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <vector>

namespace dshow {

// ---------------------------------------------------------------------------------------------
// Positions, time codes, AV/C.

uint32_t DvFrameToTimecodeBcd(int64_t frame, bool pal) {
    // A negative frame number is treated as the start of the tape.
    if (frame < 0)
        frame = 0;
    int64_t number = frame;
    int rate = 25;
    if (!pal) {
        // Drop-frame counting: ten minutes hold 18000 - 18 = 17982 frames, since nine of the
        // minutes skip two numbers each.
        rate = 30;
        // Frame numbers 0 and 1 of every minute but each tenth are skipped.
        const int64_t tens = frame / 17982, rest = frame % 17982;
        // The first minute of ten has 1800 frames and the others 1798, hence the offset of 2.
        // Frame 1799 stays 1799, or 00:00:59:29; frame 1800 gains 2 and becomes 1802, or
        // 00:01:00:02; frame 17982 becomes 18000, or 00:10:00:00.
        number = frame + 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / 1798));
    }
    const auto bcd = [](int64_t v) { return uint32_t(((v / 10) << 4) | (v % 10)); };
    // Hours wrap round after 23, so a position beyond a day starts again at 0.
    const int64_t ff = number % rate, ss = number / rate % 60, mm = number / (rate * 60) % 60,
                  hh = number / (rate * 3600) % 24;
    // One byte per field, hours on top: number 1802 at rate 30 gives 0x00010002.
    return bcd(hh) << 24 | bcd(mm) << 16 | bcd(ss) << 8 | bcd(ff);
}

// Accepts just the one command shape checked below and returns its track number; another length,
// opcode or ending gives nullopt, which the camcorder reports as a failed command.
std::optional<uint32_t> ParseAvcAtnSeek(const uint8_t* bytes, size_t length) {
    if (!bytes || length != 8)
        return std::nullopt;
    // control, tape recorder subunit, absolute track number, control operand, ..., padding
    if (bytes[0] != 0x00 || bytes[1] != 0x20 || bytes[2] != 0x52 || bytes[3] != 0x20 || bytes[7] != 0xFF)
        return std::nullopt;
    // The position is 24 bits wide, lowest byte first, and its lowest bit is not part of the track
    // number. Bytes 0x90 0x01 0x00 make 400, which returns 200.
    const uint32_t position = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16;
    return position >> 1;
}

// Looks only at the first byte after the block's three identification bytes, so four readable
// bytes are enough; DvTape::Open passes just the 80-byte header block. Null counts as not PAL.
bool DvFrameIsPal(const uint8_t* frame) {
    return frame && (frame[3] & 0x80) != 0;
}

// Compares the recording date and time of two frames, given as the words ReadDvInfoPacks returns.
// A zero word means the pack was not found, and without all four no break is reported.
bool DvRecordingBreak(uint32_t previousDate, uint32_t previousTime, uint32_t date, uint32_t time) {
    if (!previousDate || !previousTime || !date || !time)
        return false;
    // The day, month and year (bytes 2..4 of the pack); the time as seconds of the day from its
    // seconds, minutes and hours (bytes 2..4), binary-coded decimal.
    if ((previousDate & 0xFFFFFF00u) != (date & 0xFFFFFF00u))
        return true;
    const auto bcd = [](uint32_t v) { return int((v >> 4) & 0xF) * 10 + int(v & 0xF); };
    const auto seconds = [&](uint32_t t) {
        // A time word 0x10000500 reads as 10 hours, 0 minutes and 5 seconds. The masks strip the
        // bits above the tens digit.
        return bcd((t >> 24) & 0x3F) * 3600 + bcd((t >> 16) & 0x7F) * 60 + bcd((t >> 8) & 0x7F);
    };
    // Successive frames share a second or move on to the next one. From 10:00:05 to 10:00:06 is
    // step 1 and no break; to 10:00:08 is step 3 and a break, and so is a step backwards.
    const int step = seconds(time) - seconds(previousTime);
    return step != 0 && step != 1;
}

// Scans the first sequence of each half of the frame and keeps the first non-zero word of each
// pack kind. Kinds that are not found keep their initial value.
DvInfoPacks ReadDvInfoPacks(const uint8_t* frame, int frameBytes) {
    DvInfoPacks packs;
    if (!frame || frameBytes < 12000)
        return packs;
    // Drops the pack's identifying byte and places byte 1 lowest and byte 4 highest, the layout
    // that DvRecordingBreak and the splitter's SoundRate take apart.
    const auto word = [](const uint8_t* p) {
        return uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
    };
    // One DIF sequence: 150 blocks of 80 bytes; the second half of the sequences holds the
    // second sound channel pair.
    const auto scan = [&](const uint8_t* sequence, bool second) {
        for (int block = 0; block < 150; ++block) {
            const uint8_t* b = sequence + block * 80;
            // The top three bits of a block's first byte name its section, so blocks are
            // recognised by content and not by their place in the sequence.
            const int section = b[0] >> 5;
            if (section == 2 && !second) { // VAUX: fifteen packs
                for (int k = 0; k < 15; ++k) {
                    // Fifteen packs of five bytes after the three identification bytes end at byte
                    // 78, inside the 80-byte block.
                    const uint8_t* pack = b + 3 + 5 * k;
                    if (pack[0] == 0x60 && !packs.vauxSrc)
                        packs.vauxSrc = word(pack);
                    else if (pack[0] == 0x61 && !packs.vauxCtl)
                        packs.vauxCtl = word(pack);
                    else if (pack[0] == 0x62 && !packs.vauxRecDate)
                        packs.vauxRecDate = word(pack);
                    else if (pack[0] == 0x63 && !packs.vauxRecTime)
                        packs.vauxRecTime = word(pack);
                }
            } else if (section == 3) { // audio: one AAUX pack at its start
                const uint8_t* pack = b + 3;
                // References let the same test fill either pair of fields, depending on which half
                // is being scanned.
                uint32_t& src = second ? packs.aauxSrc1 : packs.aauxSrc;
                uint32_t& ctl = second ? packs.aauxCtl1 : packs.aauxCtl;
                if (pack[0] == 0x50 && !src)
                    src = word(pack);
                else if (pack[0] == 0x51 && !ctl)
                    ctl = word(pack);
            }
        }
    };
    scan(frame, false);
    scan(frame + frameBytes / 2, true);
    return packs;
}

// ---------------------------------------------------------------------------------------------
// The tape.

DvTape::~DvTape() {
    // A negative descriptor means no tape was ever opened.
    if (m_fd >= 0)
        close(m_fd);
}

// Lets libavformat confirm that the file is raw DV with a DV video stream, then opens it again as
// a plain file, because frames are read and written by offset from here on. Only a file that
// passes sets m_fd.
HRESULT DvTape::Open(const std::string& path) {
    AVFormatContext* context = nullptr;
    // On failure avformat_open_input frees the context itself, so there is nothing to close on
    // this path.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return E_FAIL;
    bool dv = context->iformat && std::strcmp(context->iformat->name, "dv") == 0;
    if (dv && avformat_find_stream_info(context, nullptr) < 0)
        dv = false;
    bool video = false;
    for (unsigned i = 0; dv && i < context->nb_streams; ++i)
        video = video || context->streams[i]->codecpar->codec_id == AV_CODEC_ID_DVVIDEO;
    avformat_close_input(&context);
    if (!dv || !video)
        return E_FAIL;
    // Opened for writing as well, because recording goes to the same file; a file without write
    // permission therefore fails to open.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return E_FAIL;
    uint8_t header[80];
    // Until m_fd is set the destructor knows nothing of this descriptor, so a short read has to
    // close it here.
    if (pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)) {
        close(fd);
        return E_FAIL;
    }
    m_fd = fd;
    m_pal = DvFrameIsPal(header);
    struct stat st {};
    fstat(fd, &st);
    std::lock_guard<std::mutex> guard(m_lock);
    // Whole frames only: the division leaves an incomplete frame at the end of the file out of the
    // count.
    m_frames = int64_t(st.st_size) / FrameBytes();
    return m_frames > 0 ? S_OK : E_FAIL;
}

int64_t DvTape::Frames() const {
    // The count can grow through WriteFrame while another thread asks for it.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
}

// Fills out with one whole frame, so out must have room for FrameBytes(). An index outside the
// tape or a short read returns false.
bool DvTape::ReadFrame(int64_t index, uint8_t* out) const {
    if (m_fd < 0 || index < 0 || index >= Frames())
        return false;
    const size_t bytes = size_t(FrameBytes());
    // pread carries its own offset, so a read and a write on the same descriptor do not disturb
    // each other's file position.
    return pread(m_fd, out, bytes, off_t(index) * off_t(bytes)) == ssize_t(bytes);
}

bool DvTape::WriteFrame(int64_t index, const uint8_t* frame, size_t bytes) {
    // Frames are found by index times frame size, so a frame of another length or system would
    // break the tape's addressing and is refused.
    if (m_fd < 0 || index < 0 || !frame || bytes != size_t(FrameBytes()) || DvFrameIsPal(frame) != m_pal)
        return false;
    if (pwrite(m_fd, frame, bytes, off_t(index) * off_t(bytes)) != ssize_t(bytes))
        return false;
    // The count is raised only after the whole frame is written, so a reader is not sent to a
    // frame that is still missing. Overwriting an earlier frame leaves the count alone.
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames = std::max(m_frames, index + 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The transport.

int DvTransport::Speed(long mode) {
    // Frames the head moves per frame period, negative for backwards. Modes not listed, recording
    // among them, give 0: the clock does not move the head in them.
    switch (mode) {
    case ED_MODE_PLAY:
        return 1;
    case ED_MODE_PLAY_FASTEST_FWD:
        return 5;
    case ED_MODE_PLAY_FASTEST_REV:
        return -5;
    case ED_MODE_FF:
        return 20;
    case ED_MODE_REW:
        return -20;
    default:
        return 0;
    }
}

// Winding with ED_MODE_FF or ED_MODE_REW moves the head without a picture, and a frozen or stopped
// tape shows none either, so Stream delivers nothing in those modes.
bool DvTransport::ShowsPicture(long mode) {
    return mode == ED_MODE_PLAY || mode == ED_MODE_PLAY_FASTEST_FWD || mode == ED_MODE_PLAY_FASTEST_REV;
}

// Starts at frame 0, stopped. Later positions are m_base plus whatever Moved finds since m_since.
void DvTransport::Reset(int64_t frames, bool pal, uint64_t nowMs) {
    m_frames = frames;
    m_pal = pal;
    m_mode = ED_MODE_STOP;
    m_base = 0;
    m_since = nowMs;
}

// Computes the distance from the clock and changes nothing, so it can be asked any number of times
// without adding up errors.
int64_t DvTransport::Moved(uint64_t nowMs) const {
    const int speed = Speed(m_mode);
    // A time before m_since is possible, as Stream asks about a moment just past; the unsigned
    // subtraction below would wrap round.
    if (speed == 0 || nowMs <= m_since)
        return 0;
    // Whole frame periods since the mode began, in integers: 25 or 30000/1001 a second.
    const int64_t elapsed = int64_t(nowMs - m_since);
    // Multiplying before dividing keeps the precision. After 100 ms PAL has 2500 / 1000 = 2
    // periods, and -10 frames at speed -5; NTSC reaches 30 periods at 1001 ms.
    const int64_t periods = m_pal ? elapsed * 25 / 1000 : elapsed * 30000 / 1001000;
    return periods * speed;
}

// Stops the transport once the head has run off either end. Nothing runs in the background to do
// this, so methods that use the mode or position settle first.
void DvTransport::Settle(uint64_t nowMs) {
    if (Speed(m_mode) == 0)
        return; // recording may take the head past the tape's end: the tape grows
    const int64_t last = std::max<int64_t>(m_frames - 1, 0);
    const int64_t at = m_base + Moved(nowMs);
    // With 100 frames, a base of 90 and PAL play, 400 ms lead to position 100, past the last frame
    // 99: the head rests at 99 and the mode becomes stop.
    if (at > last || at < 0) {
        m_base = std::clamp<int64_t>(at, 0, last);
        m_since = std::max(m_since, nowMs);
        m_mode = ED_MODE_STOP;
    }
}

// Folds the distance covered so far into m_base and restarts the count at nowMs. Settling comes
// first so that a run past the end is clamped before it is added. Only whole periods are carried
// over: after 50 ms of PAL play the base gains one frame.
void DvTransport::Rebase(uint64_t nowMs) {
    Settle(nowMs);
    m_base += Moved(nowMs);
    m_since = std::max(m_since, nowMs);
}

// Time already spent is counted at the old mode's speed, so Rebase has to run before m_mode
// changes. An unknown mode returns false and leaves the transport as it was.
bool DvTransport::SetMode(long mode, uint64_t nowMs) {
    switch (mode) {
    case ED_MODE_PLAY:
    case ED_MODE_STOP:
    case ED_MODE_FREEZE:
    case ED_MODE_FF:
    case ED_MODE_REW:
    case ED_MODE_RECORD:
    case ED_MODE_RECORD_FREEZE:
    case ED_MODE_PLAY_FASTEST_FWD:
    case ED_MODE_PLAY_FASTEST_REV:
        Rebase(nowMs);
        m_mode = mode;
        return true;
    case ED_MODE_STEP_FWD:
    case ED_MODE_STEP_REV:
        Rebase(nowMs);
        // A step moves one frame from where the head is now and freezes there; at either end, or
        // on an empty tape, it stays put.
        m_base = std::clamp<int64_t>(m_base + (mode == ED_MODE_STEP_FWD ? 1 : -1), 0,
                                     std::max<int64_t>(m_frames - 1, 0));
        m_mode = ED_MODE_FREEZE;
        return true;
    default:
        return false;
    }
}

long DvTransport::Mode(uint64_t nowMs) {
    Settle(nowMs);
    return m_mode;
}

// Not const, because asking can find the end reached and stop the transport.
int64_t DvTransport::Position(uint64_t nowMs) {
    Settle(nowMs);
    return m_base + Moved(nowMs);
}

// Rebase restarts the time count, without which the movement before the seek would be added to the
// new position. The target is clamped to the tape, and a tape that is still playing plays on from
// there.
void DvTransport::Seek(int64_t frame, uint64_t nowMs) {
    Rebase(nowMs);
    m_base = std::clamp<int64_t>(frame, 0, std::max<int64_t>(m_frames - 1, 0));
}

// Gives out the frame number to record at, or -1 when not recording. The head advances once per
// received frame and not with the clock, so frames that arrive late leave no gaps.
int64_t DvTransport::TakeRecordPosition(uint64_t nowMs) {
    Rebase(nowMs);
    if (m_mode != ED_MODE_RECORD)
        return -1;
    // Starting at 99 on a tape of 100 frames, the first call returns 99 and the second 100, which
    // raises the count to 101.
    const int64_t at = m_base++;
    m_frames = std::max(m_frames, at + 1);
    return at;
}

namespace {

// {5A3F0D1E-6C2B-4D47-9E1A-2B7C81D4F0A6}
DEFINE_GUID(CLSID_MovantoDvCamcorder, 0x5A3F0D1E, 0x6C2B, 0x4D47, 0x9E, 0x1A, 0x2B, 0x7C, 0x81, 0xD4, 0xF0,
            0xA6);

const HRESULT kNoTape = HRESULT_FROM_WIN32(ERROR_NOT_READY);

// Carries the sound and video packs in the DVINFO block, from which a splitter can tell the sound
// rate before the first frame arrives. The system shows in the sample size. Packs that were not
// found go in as they are.
CMediaType DvStreamType(bool pal, const DvInfoPacks& packs) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Interleaved);
    mt.SetSubtype(&MEDIASUBTYPE_dvsd);
    mt.SetFormatType(&FORMAT_DvInfo);
    DVINFO info{};
    info.dwDVAAuxSrc = packs.aauxSrc;
    info.dwDVAAuxCtl = packs.aauxCtl;
    info.dwDVAAuxSrc1 = packs.aauxSrc1;
    info.dwDVAAuxCtl1 = packs.aauxCtl1;
    info.dwDVVAuxSrc = packs.vauxSrc;
    info.dwDVVAuxCtl = packs.vauxCtl;
    mt.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
    mt.SetSampleSize(pal ? kDvPalFrameBytes : kDvNtscFrameBytes);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

class CDvCamcorder;

// The recording input: DV frames onto the tape while the transport records.
class CDvRecordPin final : public CBaseInputPin {
public:
    CDvRecordPin(CDvCamcorder* device, CCritSec* lock, HRESULT* result);
    // The frame size is not looked at, so a stream of the other system connects too; WriteFrame
    // turns its frames away and the recording stops.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Interleaved && mt->subtype == MEDIASUBTYPE_dvsd
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;

private:
    CDvCamcorder* m_device;
};

// Interface calls, the recording input and the streaming loop all meet in m_transport, which holds
// no thread of its own: each passes in the current tick count under m_transportLock and gets the
// position worked out from it.
class CDvCamcorder final : public CCaptureSourceFilter,
                           public IAMExtDevice,
                           public IAMExtTransport,
                           public IAMTimecodeReader {
public:
    // The tape is opened while m_pin is being built, because the pin needs the stream type the
    // tape gives. A tape that cannot be opened does not fail the filter; it then behaves as a
    // device with no tape inserted.
    explicit CDvCamcorder(const std::string& tapePath)
        : CCaptureSourceFilter("CDvCamcorder", CLSID_MovantoDvCamcorder),
          m_pin(this, &m_filterLock, &m_hr, u"DV A/V Out", PIN_CATEGORY_CAPTURE, {OpenTape(tapePath)}),
          m_record(this, &m_filterLock, &m_hr) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // The casts matter: each interface base has its own table of methods, and the caller must
        // get the pointer to the right one.
        if (riid == IID_IAMExtDevice)
            return GetInterface(static_cast<IAMExtDevice*>(this), object);
        if (riid == IID_IAMExtTransport)
            return GetInterface(static_cast<IAMExtTransport*>(this), object);
        if (riid == IID_IAMTimecodeReader)
            return GetInterface(static_cast<IAMTimecodeReader*>(this), object);
        return CCaptureSourceFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        // Pin 0 is the stream output and pin 1 the recording input; another index gives null.
        return index == 0 ? static_cast<CBasePin*>(&m_pin) : index == 1 ? &m_record : nullptr;
    }

    // IAMExtDevice and IAMExtTransport (one answer serves both)
    STDMETHODIMP GetCapability(long capability, long* value, double* doubleValue) override {
        if (!value)
            return E_POINTER;
        if (doubleValue)
            *doubleValue = 0;
        switch (capability) {
        case ED_DEVCAP_DEVICE_TYPE:
            *value = ED_DEVTYPE_VCR;
            return S_OK;
        case ED_DEVCAP_TIMECODE_READ:
        case ED_DEVCAP_ATN_READ:
            *value = ED_TRUE;
            return S_OK;
        default:
            return E_NOTIMPL;
        }
    }
    STDMETHODIMP get_ExternalDeviceID(LPOLESTR* id) override { return CopyText(u"MOVANTO DV", id); }
    STDMETHODIMP get_ExternalDeviceVersion(LPOLESTR* version) override { return CopyText(u"1.0", version); }
    STDMETHODIMP put_DevicePower(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_DevicePower(long*) override { return E_NOTIMPL; }
    STDMETHODIMP Calibrate(HEVENT, long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DevicePort(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_DevicePort(long*) override { return E_NOTIMPL; }

    STDMETHODIMP put_MediaState(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_MediaState(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_LocalControl(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocalControl(long*) override { return E_NOTIMPL; }
    // With no tape this still succeeds, reporting absent media and the stop mode, whereas the
    // calls that act on the tape return kNoTape.
    STDMETHODIMP GetStatus(long item, long* value) override {
        if (!value)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_transportLock);
        switch (item) {
        case ED_MEDIA_TYPE:
            *value = m_tape.IsOpen() ? ED_MEDIA_DVC : ED_MEDIA_NOT_PRESENT;
            return S_OK;
        case ED_MODE:
            *value = m_tape.IsOpen() ? m_transport.Mode(GetTickCount64()) : ED_MODE_STOP;
            return S_OK;
        default:
            return E_NOTIMPL;
        }
    }
    STDMETHODIMP GetTransportBasicParameters(long param, long* value, LPOLESTR* data) override {
        if (!value)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_transportLock);
        if (!m_tape.IsOpen())
            return kNoTape;
        switch (param) {
        case ED_TRANSBASIC_OUTPUT_SIGNAL:
            *value = m_tape.Pal() ? ED_TRANSBASIC_SIGNAL_625_50_SD : ED_TRANSBASIC_SIGNAL_525_60_SD;
            return S_OK;
        case ED_RAW_EXT_DEV_CMD: {
            // For this command value is an input, the length in bytes, and data points to raw
            // command bytes despite its string type.
            if (!data || !*data || *value < 0)
                return E_POINTER;
            const std::optional<uint32_t> atn =
                ParseAvcAtnSeek(reinterpret_cast<const uint8_t*>(*data), size_t(*value));
            if (!atn)
                return E_FAIL; // the device answers "not implemented"
            // Although the method is a getter, this command moves the head. Seek clamps a track
            // number beyond the tape to the last frame.
            m_transport.Seek(DvAtnToFrame(*atn, m_tape.Pal()), GetTickCount64());
            return S_OK;
        }
        default:
            return E_NOTIMPL;
        }
    }
    STDMETHODIMP SetTransportBasicParameters(long, long, LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetTransportVideoParameters(long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTransportVideoParameters(long, long) override { return E_NOTIMPL; }
    STDMETHODIMP GetTransportAudioParameters(long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTransportAudioParameters(long, long) override { return E_NOTIMPL; }
    STDMETHODIMP put_Mode(long mode) override {
        std::lock_guard<std::mutex> guard(m_transportLock);
        if (!m_tape.IsOpen())
            return kNoTape;
        return m_transport.SetMode(mode, GetTickCount64()) ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP get_Mode(long* mode) override {
        if (!mode)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_transportLock);
        *mode = m_tape.IsOpen() ? m_transport.Mode(GetTickCount64()) : ED_MODE_STOP;
        return S_OK;
    }
    STDMETHODIMP put_Rate(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Rate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetChase(long*, long*, HEVENT*) override { return E_NOTIMPL; }
    STDMETHODIMP SetChase(long, long, HEVENT) override { return E_NOTIMPL; }
    STDMETHODIMP GetBump(long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetBump(long, long) override { return E_NOTIMPL; }
    STDMETHODIMP get_AntiClogControl(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_AntiClogControl(long) override { return E_NOTIMPL; }
    STDMETHODIMP GetEditPropertySet(long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEditPropertySet(long*, long) override { return E_NOTIMPL; }
    STDMETHODIMP GetEditProperty(long, long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEditProperty(long, long, long) override { return E_NOTIMPL; }
    STDMETHODIMP get_EditStart(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_EditStart(long) override { return E_NOTIMPL; }

    // IAMTimecodeReader
    STDMETHODIMP GetTCRMode(long, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTCRMode(long, long) override { return E_NOTIMPL; }
    STDMETHODIMP put_VITCLine(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_VITCLine(long*) override { return E_NOTIMPL; }
    // The caller chooses the form through dwFlags: an absolute track number or a BCD time code,
    // both made from the same head position. Other flags are refused.
    STDMETHODIMP GetTimecode(PTIMECODE_SAMPLE sample) override {
        if (!sample)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_transportLock);
        if (!m_tape.IsOpen())
            return kNoTape;
        const int64_t frame = m_transport.Position(GetTickCount64());
        if (sample->dwFlags == ED_DEVCAP_ATN_READ)
            sample->timecode.dwFrames = DvFrameToAtn(frame, m_tape.Pal());
        else if (sample->dwFlags == ED_DEVCAP_TIMECODE_READ)
            sample->timecode.dwFrames = DvFrameToTimecodeBcd(frame, m_tape.Pal());
        else
            return E_INVALIDARG;
        // The nominal rate, 30 for NTSC, which is also the rate the drop-frame time code counts
        // in.
        sample->timecode.wFrameRate = WORD(m_tape.Pal() ? 25 : 30);
        sample->timecode.wFrameFract = 0;
        // Milliseconds turned into units of 100 ns.
        sample->qwTick = LONGLONG(GetTickCount64()) * 10000;
        return S_OK;
    }

    // A frame received on the recording input.
    HRESULT Record(IMediaSample* sample) {
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        // Held from taking the position until after the write, so no seek or mode change can come
        // between the two.
        std::lock_guard<std::mutex> guard(m_transportLock);
        const int64_t at = m_transport.TakeRecordPosition(GetTickCount64());
        if (at < 0)
            return S_OK; // not recording: the frame passes the head unrecorded
        // Stopping here keeps a stream that cannot be written from being tried again frame after
        // frame.
        if (!m_tape.WriteFrame(at, data, size_t(sample->GetActualDataLength())))
            m_transport.SetMode(ED_MODE_STOP, GetTickCount64()); // a frame of another system
        // TakeRecordPosition has already counted the frame, even if the write failed. Taking the
        // tape's own count puts that right: a failed write at 100 leaves the transport at 101 and
        // this sets it back to 100.
        m_transport.SetFrames(m_tape.Frames());
        return S_OK;
    }

    // Collects errors from building the pins, which the maker checks before handing the filter
    // out.
    HRESULT Result() const { return m_hr; }

protected:
    // Runs until stopping or until the device is lost. k counts frame periods, whether or not a
    // frame is delivered in them, so time stamps keep pace with the clock while the tape stands
    // still.
    void Stream() override {
        const ULONGLONG runTick = RunTick();
        // Sized once for the whole run, as the tape is opened only during construction.
        std::vector<uint8_t> frame(size_t(m_tape.IsOpen() ? m_tape.FrameBytes() : 0));
        const double period = m_transport.FramePeriodMs();
        for (long long k = 0; !Stopping(); ++k) {
            // Period k ends at due: its frame is the one under the head during the period (read
            // just before its end), delivered once the period is over.
            const ULONGLONG due = runTick + ULONGLONG(std::llround(double(k + 1) * period));
            for (ULONGLONG now = GetTickCount64(); now < due && !Stopping(); now = GetTickCount64()) {
                // A test's clock moves from outside: looked at often; the real one is slept to.
                if (win32::IsManualTickCount())
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                else
                    Sleep(DWORD(std::min<ULONGLONG>(due - now, 10)));
            }
            // The wait also ends early on a stop, before the period is over, and no frame may be
            // sent then.
            if (Stopping())
                return;
            if (TestCaptureUnplugged()) {
                ReportDeviceLost();
                return;
            }
            // Without a tape the loop keeps its pace, so it still sees a stop or an unplugged
            // device.
            if (!m_tape.IsOpen())
                continue;
            int64_t position = -1;
            {
                // Only the question to the transport is locked; reading the file and delivering
                // can take long and would hold up the interface calls.
                std::lock_guard<std::mutex> guard(m_transportLock);
                // Asking 1 ms before the end stays within the period. If PAL play began at the
                // start of the run, 39 ms give 39 * 25 / 1000 = 0 and frame 0 is shown; at 40 ms
                // it would already be frame 1. Mode comes first, since it may find the end of the
                // tape.
                if (DvTransport::ShowsPicture(m_transport.Mode(due - 1)))
                    position = m_transport.Position(due - 1);
            }
            if (position < 0 || !m_tape.ReadFrame(position, frame.data()))
                continue;
            // Stream times in units of 100 ns: for a 40 ms period, k = 0 runs from 0 to 400000.
            // Periods without a picture leave a gap in the times.
            const REFERENCE_TIME start = REFERENCE_TIME(std::llround(double(k) * period * 10000)),
                                 stop = REFERENCE_TIME(std::llround(double(k + 1) * period * 10000));
            // The frame's place on the tape goes with it as its media time, as a camcorder's
            // frame numbers do: what is recorded can be cut at tape positions.
            const LONGLONG onTape = position;
            const HRESULT hr = m_pin.DeliverOne(
                start, stop,
                [&](BYTE* buffer, long capacity) -> long {
                    // The copy never exceeds the delivery buffer, and the returned length tells
                    // the pin how much of it is filled.
                    const long bytes = std::min<long>(capacity, long(frame.size()));
                    std::memcpy(buffer, frame.data(), size_t(bytes));
                    return bytes;
                },
                &onTape);
            // VFW_E_WRONG_STATE is left out of the dropped count; other delivery failures are
            // noted under the period's number.
            if (FAILED(hr) && hr != VFW_E_WRONG_STATE)
                m_pin.NoteDropped(k);
        }
    }

private:
    // Called from the constructor's initialiser list. On success it also sets the transport to the
    // start of the tape; on failure the transport keeps its initial state.
    CMediaType OpenTape(const std::string& path) {
        DvInfoPacks packs;
        if (!path.empty() && SUCCEEDED(m_tape.Open(path))) {
            std::vector<uint8_t> first(size_t(m_tape.FrameBytes()));
            // The first frame's packs describe the whole stream, because the type is fixed before
            // streaming begins. If the read fails, the packs stay at their defaults.
            if (m_tape.ReadFrame(0, first.data()))
                packs = ReadDvInfoPacks(first.data(), m_tape.FrameBytes());
            m_transport.Reset(m_tape.Frames(), m_tape.Pal(), GetTickCount64());
        }
        // With no tape the pin still needs a type, and PAL is the one it offers.
        return DvStreamType(!m_tape.IsOpen() || m_tape.Pal(), packs);
    }
    static HRESULT CopyText(const char16_t* text, LPOLESTR* out) {
        if (!out)
            return E_POINTER;
        // Includes the terminating zero. The memory comes from CoTaskMemAlloc because COM callers
        // release returned strings with CoTaskMemFree.
        const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*out)
            return E_OUTOFMEMORY;
        std::memcpy(*out, text, bytes);
        return S_OK;
    }

    // The order of these members matters: m_hr, m_tape and m_transport must be constructed before
    // m_pin, whose initialiser calls OpenTape and uses them.
    HRESULT m_hr = S_OK;
    DvTape m_tape;
    std::mutex m_transportLock; // guards m_transport
    DvTransport m_transport;
    CCapturePin m_pin;
    CDvRecordPin m_record;
};

CDvRecordPin::CDvRecordPin(CDvCamcorder* device, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("CDvRecordPin", device, lock, result, u"DV A/V In"), m_device(device) {}

STDMETHODIMP CDvRecordPin::Receive(IMediaSample* sample) {
    // The base class checks that the pin may receive at all; anything but S_OK, such as S_FALSE
    // during a flush, keeps the frame off the tape.
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_device->Record(sample);
}

} // namespace

// Builds the camcorder over the path in device.node and returns its IBaseFilter. A missing tape is
// no error here; only a failure in building the filter or its pins is.
HRESULT MakeDvCamcorderFilter(const CaptureDeviceFacts& device, IBaseFilter** filter) {
    auto* made = new CDvCamcorder(device.node);
    if (FAILED(made->Result())) {
        // Deleted directly, since no interface has been handed out yet whose release could free
        // it.
        delete made;
        return E_FAIL;
    }
    return QueryNewObject(made, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
