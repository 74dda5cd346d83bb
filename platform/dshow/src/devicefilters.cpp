// The filters of real devices: a V4L2 capture node (its formats from the driver, frames through
// memory-mapped buffers) and a waveIn sound input (16-bit PCM in 20 ms buffers). A node that
// goes away while running is reported as EC_DEVICE_LOST.
#include "CaptureSource.h"
#include "win32/mmsystem.h"
#include "win32/handles.h"
#include "win32/synch.h"
#include "win32/sysinfo.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <cstring>

namespace dshow {

// Turns an opened V4L2 node or a waveIn input into a capture filter with a single output pin. The
// video filter questions the driver while it is being constructed, and hands the resulting
// formats, inputs and picture controls to its pin and base class. Each Stream override then sets
// up the device for the pin's current media type, loops until Stopping() is true or the video node
// fails, and releases its buffers itself. Both loops wait at most 50 ms at a time, so a stop
// request is noticed quickly, and both destructors call StopThread before anything the loop uses
// goes away.
DEFINE_GUID(CLSID_MovantoVideo4LinuxCapture, 0x5A3C2E71, 0x0B4D, 0x4F6A, 0x9C, 0x21, 0x7E, 0x44, 0x13, 0x8B,
            0x60, 0x02);
DEFINE_GUID(CLSID_MovantoWaveInCapture, 0x5A3C2E71, 0x0B4D, 0x4F6A, 0x9C, 0x21, 0x7E, 0x44, 0x13, 0x8B, 0x60,
            0x03);

namespace {

// Pixel formats outside these four give null, and NodeTypes then leaves them out of the offer.
// BGR24 pairs with RGB24 because the Windows type also stores blue first; YVU420 and YV12 both put
// the V plane before U. A format added here needs its counterpart in FourccOfSubtype.
const GUID* SubtypeOfFourcc(__u32 fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        return &MEDIASUBTYPE_YUY2;
    case V4L2_PIX_FMT_BGR24:
        return &MEDIASUBTYPE_RGB24;
    case V4L2_PIX_FMT_YVU420:
        return &MEDIASUBTYPE_YV12;
    case V4L2_PIX_FMT_YUV420:
        return &MEDIASUBTYPE_I420;
    default:
        return nullptr;
    }
}

// A signal can interrupt an ioctl before it has done anything; that is no device error, so the
// call is repeated. Other failures come back as a negative result with errno intact, which
// ProbeType and Stream read afterwards.
int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Inverse of SubtypeOfFourcc for the types the pin offers. There is no failure value: a subtype
// other than the first three comes out as YUV420, so callers must pass one of the four known
// subtypes.
__u32 FourccOfSubtype(const GUID& subtype) {
    return subtype == MEDIASUBTYPE_YUY2    ? V4L2_PIX_FMT_YUYV
           : subtype == MEDIASUBTYPE_RGB24 ? V4L2_PIX_FMT_BGR24
           : subtype == MEDIASUBTYPE_YV12  ? V4L2_PIX_FMT_YVU420
                                           : V4L2_PIX_FMT_YUV420;
}

// Converts a V4L2 fraction of a second to 100 ns units, rounding down: 1/30 gives 10000000 * 1 /
// 30 = 333333. The 64-bit constant keeps the product from overflowing. A zero denominator gives 0,
// which NodeTypes skips as unusable.
REFERENCE_TIME IntervalOf(const v4l2_fract& f) {
    return f.denominator > 0 ? static_cast<REFERENCE_TIME>(10000000LL * f.numerator / f.denominator) : 0;
}

// The node's formats in the driver's order (VIDIOC_ENUM_FMT, ENUM_FRAMESIZES): one type per
// pixel format and size, at the first interval the driver lists, with caps spanning all of them
// (ENUM_FRAMEINTERVALS); a stepwise size stands for its largest.
struct NodeOffer {
    // Parallel to caps: NodeTypes appends to both in the same pass, so equal indexes describe the
    // same format and size.
    std::vector<CMediaType> types;
    std::vector<CaptureTypeCaps> caps;
};

NodeOffer NodeTypes(int fd) {
    NodeOffer offer;
    for (__u32 i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver refuses the first index past its last format, and that refusal is what ends
        // this loop. The size and interval loops end the same way, but are also capped at 64
        // entries.
        if (Ioctl(fd, VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        const GUID* sub = SubtypeOfFourcc(desc.pixelformat);
        if (!sub)
            continue;
        for (__u32 j = 0; j < 64; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                break;
            int w = 0, h = 0;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                w = static_cast<int>(size.discrete.width);
                h = static_cast<int>(size.discrete.height);
            } else {
                // A stepwise or continuous size is a range rather than a list, so one entry covers
                // it and the loop is left after this type is added.
                w = static_cast<int>(size.stepwise.max_width);
                h = static_cast<int>(size.stepwise.max_height);
            }
            // Also catches unsigned driver values too large for int, which turn negative in the
            // cast.
            if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
                continue;
            REFERENCE_TIME first = 0, shortest = 0, longest = 0;
            for (__u32 k = 0; k < 64; ++k) {
                v4l2_frmivalenum ival{};
                ival.index = k;
                ival.pixel_format = desc.pixelformat;
                ival.width = static_cast<__u32>(w);
                ival.height = static_cast<__u32>(h);
                if (Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0)
                    break;
                REFERENCE_TIME a = 0, b = 0;
                if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE)
                    a = b = IntervalOf(ival.discrete);
                else {
                    // For a range, min is the shortest interval and so the highest frame rate; it
                    // becomes the default interval when this is the first usable entry.
                    a = IntervalOf(ival.stepwise.min);
                    b = IntervalOf(ival.stepwise.max);
                }
                if (a <= 0 || b <= 0)
                    continue;
                // Zero means not set yet for both first and shortest. With 1/30 and then 1/15
                // listed, first and shortest stay at 333333 while longest grows to 666666.
                if (!first)
                    first = a;
                shortest = shortest ? std::min(shortest, a) : a;
                longest = std::max(longest, b);
                if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                    break;
            }
            if (!first)
                first = shortest = longest = 400000; // the driver lists none: 25 frames
            CMediaType mt = MakeVideoType(*sub, w, h, 10000000, static_cast<int>(first));
            // Written over whatever MakeVideoType put there, so that the type carries exactly the
            // interval the driver listed. Stream later sends this value back through
            // VIDIOC_S_PARM.
            reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame = first;
            offer.types.push_back(mt);
            offer.caps.push_back(MakeCapsFor(mt, shortest, longest));
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break;
        }
    }
    return offer;
}

// The node's video inputs (VIDIOC_ENUMINPUT) as crossbar inputs, and the one selected.
std::vector<CrossbarPin> NodeInputs(int fd, long* current) {
    std::vector<CrossbarPin> inputs;
    for (__u32 i = 0; i < 32; ++i) {
        v4l2_input in{};
        in.index = i;
        if (Ioctl(fd, VIDIOC_ENUMINPUT, &in) < 0)
            break;
        // V4L2 tells a tuner apart from other inputs but has no type for the kind of connector, so
        // that is guessed from the driver's text. A name that matches nothing counts as composite.
        const std::string name = reinterpret_cast<const char*>(in.name);
        long type = PhysConn_Video_Composite;
        if (in.type == V4L2_INPUT_TYPE_TUNER)
            type = PhysConn_Video_Tuner;
        else if (name.find("S-Video") != std::string::npos || name.find("SVideo") != std::string::npos)
            type = PhysConn_Video_SVideo;
        else if (name.find("HDMI") != std::string::npos || name.find("DVI") != std::string::npos)
            type = PhysConn_Video_SerialDigital;
        // No index is skipped, so the position in this list equals the V4L2 input number.
        // ApplyRoute relies on that when it passes the crossbar input straight to VIDIOC_S_INPUT.
        inputs.push_back({type, -1});
    }
    int index = 0;
    *current = Ioctl(fd, VIDIOC_G_INPUT, &index) == 0 ? index : 0;
    return inputs;
}

// The node's picture controls (VIDIOC_QUERYCTRL) that have a counterpart, with their values.
constexpr std::pair<__u32, long> kControlIds[] = {
    {V4L2_CID_BRIGHTNESS, VideoProcAmp_Brightness},
    {V4L2_CID_CONTRAST, VideoProcAmp_Contrast},
    {V4L2_CID_HUE, VideoProcAmp_Hue},
    {V4L2_CID_SATURATION, VideoProcAmp_Saturation},
    {V4L2_CID_SHARPNESS, VideoProcAmp_Sharpness},
    {V4L2_CID_GAMMA, VideoProcAmp_Gamma},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, VideoProcAmp_WhiteBalance},
    {V4L2_CID_BACKLIGHT_COMPENSATION, VideoProcAmp_BacklightCompensation},
    {V4L2_CID_GAIN, VideoProcAmp_Gain},
};

std::vector<PictureControl> NodeControls(int fd) {
    std::vector<PictureControl> controls;
    for (const auto& [id, property] : kControlIds) {
        v4l2_queryctrl q{};
        q.id = id;
        // Absent or disabled controls are left out, as are menus and other kinds that cannot be
        // shown as a plain range with a step.
        if (Ioctl(fd, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED) ||
            (q.type != V4L2_CTRL_TYPE_INTEGER && q.type != V4L2_CTRL_TYPE_BOOLEAN))
            continue;
        v4l2_control c{};
        c.id = id;
        const long value = Ioctl(fd, VIDIOC_G_CTRL, &c) == 0 ? c.value : q.default_value;
        // The step is raised to at least 1, since a driver may report 0. If the current value
        // could not be read, the default stands in for it.
        controls.push_back({property, q.minimum, q.maximum, std::max(1, q.step), q.default_value, value});
    }
    return controls;
}

// Owns the node's descriptor from construction on. The same descriptor serves format probing,
// input and control changes, and streaming.
class CVideo4LinuxFilter final : public CCaptureSourceFilter {
public:
    // Members are initialised in the order they are declared, not as listed here, so m_offer must
    // stay declared before m_capture, which is built from its types and caps.
    CVideo4LinuxFilter(const CaptureDeviceFacts& device, int fd)
        : CCaptureSourceFilter("CVideo4LinuxFilter", CLSID_MovantoVideo4LinuxCapture), m_device(device),
          m_fd(fd), m_offer(NodeTypes(fd)), m_capture(this, &m_filterLock, &m_hr, u"Capture",
                                                      PIN_CATEGORY_CAPTURE, m_offer.types, m_offer.caps) {
        long current = 0;
        std::vector<CrossbarPin> inputs = NodeInputs(fd, &current);
        if (!inputs.empty())
            SetCrossbar(std::move(inputs), current, -1);
        SetPictureControls(NodeControls(fd));
        m_capture.SetTypeProbe(&ProbeType, this);
    }
    ~CVideo4LinuxFilter() override {
        // Must come first: the thread runs this class's Stream, which uses m_fd and m_capture.
        // Closing the descriptor or letting the members die earlier would pull them from under a
        // running loop.
        StopThread();
        if (m_fd >= 0)
            close(m_fd);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_capture : nullptr; }

    // A type the node takes as it is (VIDIOC_TRY_FMT), else the caller goes on to the next.
    static HRESULT ProbeType(void* owner, const CMediaType& mt) {
        auto* self = static_cast<CVideo4LinuxFilter*>(owner);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<__u32>(vih->bmiHeader.biWidth);
        // The height is negative in a top-down bitmap header, while V4L2 wants a plain line count.
        fmt.fmt.pix.height = static_cast<__u32>(std::abs(vih->bmiHeader.biHeight));
        fmt.fmt.pix.pixelformat = FourccOfSubtype(mt.subtype);
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (Ioctl(self->m_fd, VIDIOC_TRY_FMT, &fmt) < 0)
            return errno == ENOTTY ? S_OK : VFW_E_INVALIDMEDIATYPE; // a driver without TRY_FMT
        // VIDIOC_TRY_FMT usually adjusts a request instead of refusing it, so success alone proves
        // nothing. If 650x480 is asked and the driver answers 640x480, the widths differ and the
        // type is rejected.
        return fmt.fmt.pix.pixelformat == FourccOfSubtype(mt.subtype) &&
                       fmt.fmt.pix.width == static_cast<__u32>(vih->bmiHeader.biWidth) &&
                       fmt.fmt.pix.height == static_cast<__u32>(std::abs(vih->bmiHeader.biHeight))
                   ? S_OK
                   : VFW_E_INVALIDMEDIATYPE;
    }

private:
    // Only output 0 reaches the driver; a route to another output succeeds without touching the
    // node.
    HRESULT ApplyRoute(long output, long input) override {
        int index = static_cast<int>(input);
        return output != 0 || Ioctl(m_fd, VIDIOC_S_INPUT, &index) == 0
                   ? S_OK
                   : HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    }
    // Looks the property up in the table NodeControls used, in the other direction. A property
    // missing from the table is unsupported, while a value or control the driver refuses gives
    // E_INVALIDARG.
    HRESULT ApplyControl(long property, long value) override {
        for (const auto& [id, p] : kControlIds)
            if (p == property) {
                v4l2_control c{};
                c.id = id;
                c.value = static_cast<__s32>(value);
                return Ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0 ? S_OK : E_INVALIDARG;
            }
        return E_PROP_ID_UNSUPPORTED;
    }

    // The order of the calls matters: format and interval are set before buffers are requested,
    // buffers are mapped and queued before streaming starts, and the teardown runs in reverse. A
    // failure before any buffer is mapped leaves through Lost; later ones fall through to the
    // teardown.
    void Stream() override {
        const CMediaType& mt = m_capture.CurrentMediaType();
        if (!mt.pbFormat)
            return;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<__u32>(vih->bmiHeader.biWidth);
        fmt.fmt.pix.height = static_cast<__u32>(std::abs(vih->bmiHeader.biHeight));
        fmt.fmt.pix.pixelformat = FourccOfSubtype(mt.subtype);
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (Ioctl(m_fd, VIDIOC_S_FMT, &fmt) < 0)
            return Lost();
        // The frame interval of the type (a driver without S_PARM keeps its own).
        if (vih->AvgTimePerFrame > 0) {
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The interval is already in 100 ns units, so it serves as the numerator over
            // 10000000: 400000/10000000 is 1/25 s. The result is ignored, as streaming works at
            // the driver's own rate too.
            parm.parm.capture.timeperframe.numerator = static_cast<__u32>(vih->AvgTimePerFrame);
            parm.parm.capture.timeperframe.denominator = 10000000;
            Ioctl(m_fd, VIDIOC_S_PARM, &parm);
        }
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another number than the four asked for, and writes it to req.count.
        // Two is the minimum, so that one can be filled while another is being copied.
        if (Ioctl(m_fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 2)
            return Lost();
        struct Mapped {
            void* data;
            size_t length;
        };
        std::vector<Mapped> maps;
        for (__u32 i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = req.type;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            // A failure here keeps the buffers mapped so far; the check after the loop decides
            // whether they are enough.
            if (Ioctl(m_fd, VIDIOC_QUERYBUF, &b) < 0)
                break;
            void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
            if (p == MAP_FAILED)
                break;
            maps.push_back({p, b.length});
            Ioctl(m_fd, VIDIOC_QBUF, &b);
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // With fewer than two mappings the stream is never switched on, and the loop below is
        // passed over.
        bool lost = maps.size() < 2 || Ioctl(m_fd, VIDIOC_STREAMON, &type) < 0;
        const ULONGLONG runTick = RunTick();
        while (!lost && !Stopping()) {
            pollfd pfd{m_fd, POLLIN, 0};
            const int r = poll(&pfd, 1, 50);
            if (r < 0 && errno != EINTR)
                lost = true;
            if (r <= 0)
                continue;
            if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                lost = true;
                break;
            }
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            if (Ioctl(m_fd, VIDIOC_DQBUF, &b) < 0) {
                // Only a vanished node or an I/O error ends the capture. Other errors, such as
                // EAGAIN from the non-blocking descriptor when no frame is ready after all, lead
                // back to poll.
                lost = errno == ENODEV || errno == EIO;
                continue;
            }
            // Stamps the frame with the time it was dequeued, counted from the start of the run:
            // milliseconds times 10000 give 100 ns units, so 40 ms becomes 400000.
            const REFERENCE_TIME now = static_cast<REFERENCE_TIME>(GetTickCount64() - runTick) * 10000;
            const Mapped& m = maps[b.index];
            m_capture.DeliverOne(now, now + vih->AvgTimePerFrame, [&](BYTE* out, long capacity) {
                // The copy is bounded by the sample's room, the bytes the driver filled and the
                // length of the mapping, whichever is smallest.
                const long n =
                    std::min<long>(capacity, static_cast<long>(std::min<size_t>(b.bytesused, m.length)));
                std::memcpy(out, m.data, static_cast<size_t>(n));
                return n;
            });
            // Returned only after DeliverOne is finished, since the driver may overwrite a queued
            // buffer at any time.
            Ioctl(m_fd, VIDIOC_QBUF, &b);
        }
        Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
        for (const Mapped& m : maps)
            munmap(m.data, m.length);
        // A count of zero frees the driver's buffers. It follows the munmap calls because a driver
        // may refuse to free buffers that are still mapped.
        req.count = 0;
        Ioctl(m_fd, VIDIOC_REQBUFS, &req);
        // An error that coincides with a requested stop is not reported as a lost device.
        if (lost && !Stopping())
            ReportDeviceLost();
    }
    void Lost() {
        if (!Stopping())
            ReportDeviceLost();
    }

    CaptureDeviceFacts m_device;
    int m_fd;
    NodeOffer m_offer;
    HRESULT m_hr = S_OK;
    CCapturePin m_capture;
};

// ---------------------------------------------------------------------------------------------
class CWaveInFilter final : public CCaptureSourceFilter {
public:
    // The pin offers the fixed list from CaptureSoundTypes; the device itself is not asked.
    // Whether it accepts the chosen format shows only when Stream opens it.
    explicit CWaveInFilter(const CaptureDeviceFacts& device)
        : CCaptureSourceFilter("CWaveInFilter", CLSID_MovantoWaveInCapture), m_device(device),
          m_capture(this, &m_filterLock, &m_hr, u"Capture", PIN_CATEGORY_CAPTURE, CaptureSoundTypes()) {}
    ~CWaveInFilter() override { StopThread(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_capture : nullptr; }

private:
    void Stream() override {
        const CMediaType& mt = m_capture.CurrentMediaType();
        if (!mt.pbFormat)
            return;
        const WAVEFORMATEX wf = *reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        // An auto-reset event, signalled by the wave input whenever a buffer is finished. It must
        // outlive the input handle, so it is closed after waveInClose.
        HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HWAVEIN in = nullptr;
        if (waveInOpen(&in, m_device.waveInId, &wf, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            CloseHandle(done);
            if (!Stopping())
                ReportDeviceLost();
            return;
        }
        // Dividing and multiplying by the block size cuts the buffer to whole sample frames. For
        // 11025 Hz mono 16-bit, 22050 / 50 = 441 bytes becomes 440.
        const DWORD bytes = wf.nAvgBytesPerSec / 50 / wf.nBlockAlign * wf.nBlockAlign; // 20 ms
        std::vector<std::vector<char>> blocks(4, std::vector<char>(bytes));
        std::vector<WAVEHDR> headers(blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            headers[i] = WAVEHDR{};
            headers[i].lpData = blocks[i].data();
            headers[i].dwBufferLength = bytes;
            waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR));
            waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR));
        }
        waveInStart(in);
        long long delivered = 0; // sample frames
        size_t next = 0;
        while (!Stopping()) {
            WaitForSingleObject(done, 50);
            // Several buffers can finish behind one signal, so all that are done are drained here.
            // They are taken strictly in ring order, the order they were queued in, which keeps
            // the sound in sequence.
            while (!Stopping() && win32::IsWaveHeaderDone(headers[next])) {
                WAVEHDR& h = headers[next];
                const long long frames = h.dwBytesRecorded / wf.nBlockAlign;
                // Times come from the running total of sample frames, not from the clock or from
                // summed durations, so rounding does not build up. At 48000 Hz, 960 frames
                // delivered put the next start at 200000, which is 20 ms.
                const REFERENCE_TIME start = delivered * 10000000LL / wf.nSamplesPerSec;
                const REFERENCE_TIME stop = (delivered + frames) * 10000000LL / wf.nSamplesPerSec;
                m_capture.DeliverOne(start, stop, [&](BYTE* out, long capacity) {
                    const long n = std::min<long>(capacity, static_cast<long>(h.dwBytesRecorded));
                    std::memcpy(out, h.lpData, static_cast<size_t>(n));
                    return n;
                });
                delivered += frames;
                // Cleared before the buffer is queued again; otherwise the loop could come round
                // to it and deliver the old sound a second time.
                h.dwFlags &= ~WHDR_DONE;
                waveInAddBuffer(in, &h, sizeof(WAVEHDR));
                next = (next + 1) % headers.size();
            }
        }
        // Hands back the buffers still queued. A header cannot be unprepared, nor the input
        // closed, while the device holds it.
        waveInReset(in);
        for (WAVEHDR& h : headers)
            waveInUnprepareHeader(in, &h, sizeof(WAVEHDR));
        waveInClose(in);
        CloseHandle(done);
    }

    CaptureDeviceFacts m_device;
    HRESULT m_hr = S_OK;
    CCapturePin m_capture;
};

} // namespace

HRESULT MakeVideo4LinuxFilter(const CaptureDeviceFacts& device, IBaseFilter** filter) {
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    // O_NONBLOCK keeps VIDIOC_DQBUF from blocking, so the capture loop waits only in poll, with
    // its timeout. Any failure to open is reported as a missing device, whatever errno says.
    const int fd = open(device.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST);
    return QueryNewObject(new CVideo4LinuxFilter(device, fd), IID_IBaseFilter,
                          reinterpret_cast<void**>(filter));
}

// Opens nothing: an input that is missing or busy shows up when streaming starts, as a lost
// device.
HRESULT MakeWaveInCaptureFilter(const CaptureDeviceFacts& device, IBaseFilter** filter) {
    if (!filter)
        return E_POINTER;
    return QueryNewObject(new CWaveInFilter(device), IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
