// The test-pattern camera: a capture and a preview pin of video (YUY2, RGB24, YV12 and I420 at
// 720 x 576, 25 frames per second, and 720 x 480, 30000/1001) and a capture pin of sound. Each
// frame shows its number as bars and a white square on the first frame of each second; the
// sound beeps at 1 kHz over each second's first 40 ms. Frames and sound are stamped from the
// graph clock (GetTickCount64, which tests drive with win32::SetManualTickCount) and handed out
// once they are whole, as a device does: a frame when its time is over, a piece of sound at its
// end; the sound clock may run fast or slow beside it.
#include "CaptureSource.h"
#include "win32/sysinfo.h"
#include "win32/synch.h"
#include "win32/tickwait.h"
#include "win32/timeapi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace dshow {

// Computes pictures and sound from frame and sample numbers and delivers them from one streaming
// loop. Stream turns the graph clock into time since the run began, lets DeliverVideo hand out
// finished frames, cuts the sound into 20 ms pieces and sleeps until the next of either is due.
// DrawFrame is the painter both for the pins and for the plain drawing functions at the end. The
// tuner lives inside the filter, shares its reference count and reaches the drawing through one
// atomic channel number. The sound clock's factor is shared by the whole process.
DEFINE_GUID(CLSID_MovantoTestCapture, 0x5A3C2E71, 0x0B4D, 0x4F6A, 0x9C, 0x21, 0x7E, 0x44, 0x13, 0x8B, 0x60,
            0x01);

namespace testpattern {

namespace {
// Atomic because it can be set from one thread while a running Stream reads it for each piece of
// sound.
std::atomic<double> g_audioRate{1.0};
}

bool FrameShowsSquare(long long frame, int rateNumerator, int rateDenominator) {
    if (frame < 0 || rateNumerator <= 0 || rateDenominator <= 0)
        return false;
    // Frame n starts in second k = floor(n * den / num); the square is on the first frame of that
    // second, ceil(k * num / den).
    const long long num = rateNumerator, den = rateDenominator;
    // At 30000/1001 frame 30 gives k = 30030 / 30000 = 1, and the first frame of second 1 is 31000
    // / 1001 = 30: square. Frame 29 gives k = 0, whose first frame is 0: none. The distance is not
    // always 30: second 33 begins at frame 990, second 34 at 1019.
    const long long k = frame * den / num;
    return frame == (k * num + den - 1) / den;
}

// The ramp runs from 40 at the left edge to 220 at the right; the test for w > 1 keeps a
// one-column picture from dividing by zero. Unlisted inputs get the mid grey 126.
int BackgroundLuma(long videoInput, int x, int w) {
    switch (videoInput) {
    case kCrossbarVideoTuner:
        return 40 + (w > 1 ? 180 * x / (w - 1) : 0); // a ramp from dark to light
    case kCrossbarSVideo:
        return 60;
    default:
        return 126;
    }
}

// Contrast scales the distance from 128 and brightness shifts the result, 128 being neutral for
// both. Luma 60 with contrast 64 and brightness 138 gives 128 - 34 + 10 = 104. The clamp keeps the
// result between the black and white of the bars.
int AdjustLuma(int luma, long brightness, long contrast) {
    const long v = 128 + (luma - 128) * contrast / 128 + (brightness - 128);
    return static_cast<int>(std::clamp<long>(v, 16, 235));
}

// Zero, negative and NaN factors fail the comparison and fall back to 1.0, so the division by the
// rate in Stream never meets a zero.
void SetAudioClockRate(double factor) {
    g_audioRate.store(factor > 0 ? factor : 1.0);
}

double AudioClockRate() {
    return g_audioRate.load();
}

// Channel 1 lies on the first frequency and the rest follow at even spacing. Stations and tuned
// channels both go through here, which lets StationAt compare for equality.
long TunerChannelFrequency(long channel) {
    return kTunerFirstFrequency + (channel - 1) * kTunerChannelSpacing;
}

// The remainder by 181 keeps the sum within 40 to 220 and wraps the ramp at a place that moves
// with the channel. Channel 1 starts at 60 on the left and ends at 40 + 200 % 181 = 59 on the
// right. Channel 0, no signal, is plain black.
int TunerPictureLuma(long channel, int x, int w) {
    if (channel <= 0)
        return 16;
    const int ramp = w > 1 ? 180 * x / (w - 1) : 0;
    return 40 + static_cast<int>((ramp + 20 * channel) % 181);
}

} // namespace testpattern

namespace {

using namespace testpattern;

struct Standard {
    int width, height, num, den;
};
constexpr Standard kStandards[] = {{720, 576, 25, 1}, {720, 480, 30000, 1001}};

// Eight types: the four layouts of the 576-line standard come first, then the same four with 480
// lines.
std::vector<CMediaType> VideoTypes() {
    std::vector<CMediaType> types;
    for (const Standard& s : kStandards)
        for (const GUID* sub :
             {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_YV12, &MEDIASUBTYPE_I420})
            types.push_back(MakeVideoType(*sub, s.width, s.height, s.num, s.den));
    return types;
}

// What a frame is drawn with: the routed input and the picture controls.
struct Picture {
    // These defaults are what DrawPatternFrame draws with: the composite grey, untouched controls
    // and no tuner.
    long input = kCrossbarComposite;
    long brightness = kControlDefault, contrast = kControlDefault;
    // With a set tuner: the channel whose station the tuner receives (0: none, no signal); -1
    // without one (the tuner input shows its ramp).
    long tunerChannel = -1;
};

// One frame of the pattern into the buffer in the layout of the type; the bytes written.
long DrawFrame(const CMediaType& mt, long long frame, BYTE* out, long capacity, const Picture& picture) {
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    const int w = vih->bmiHeader.biWidth;
    const int h = std::abs(vih->bmiHeader.biHeight);
    const long size = static_cast<long>(vih->bmiHeader.biSizeImage);
    // Nothing is written unless the whole image fits; 0 bytes tells the caller that no frame was
    // drawn.
    if (size > capacity || w <= 0)
        return 0;
    // The type holds only a rounded frame time, so the exact fraction is chosen from it: 400000
    // units of 100 ns mean 25/1, about 333667 mean 30000/1001. The limit of 366000 lies between
    // the two.
    const int num = static_cast<int>(vih->AvgTimePerFrame >= 366000 ? 25 : 30000);
    const int den = num == 25 ? 1 : 1001;
    const bool square = FrameShowsSquare(frame, num, den);
    // Whole division: columns left over to the right of the last bar show the background.
    const int barWidth = w / kBarCount;
    const int sx0 = (w - kSquareSide) / 2, sy0 = (h - kSquareSide) / 2;
    // The bars and the square stay black and white whatever the input and the controls; the
    // background is the input's, through the controls.
    const bool plain = picture.brightness == kControlDefault && picture.contrast == kControlDefault;
    // The background depends on x alone, so it is worked out once per frame. Columns from 1024 on
    // repeat the value of column 1023.
    BYTE background[1024];
    for (int x = 0; x < w && x < 1024; ++x) {
        const int luma = picture.input == kCrossbarVideoTuner && picture.tunerChannel >= 0
                             ? TunerPictureLuma(picture.tunerChannel, x, w)
                             : BackgroundLuma(picture.input, x, w);
        background[x] =
            static_cast<BYTE>(plain ? luma : AdjustLuma(luma, picture.brightness, picture.contrast));
    }
    // The luma at (x, y) of the upright picture.
    auto luma = [&](int x, int y) -> BYTE {
        if (y < kBarRows) {
            const int bar = x / barWidth;
            if (bar >= kBarCount)
                return background[std::min(x, 1023)];
            // The highest bit stands at the left. Frame 5, binary 101, lights the last bar and the
            // third from the right. The number starts over after 2 to the power of kBarCount
            // frames.
            return ((frame >> (kBarCount - 1 - bar)) & 1) ? 235 : 16;
        }
        if (square && x >= sx0 && x < sx0 + kSquareSide && y >= sy0 && y < sy0 + kSquareSide)
            return 235;
        return background[std::min(x, 1023)];
    };
    // The RGB level of a luma (16 black, 126 the grey of 128, 235 white).
    auto rgb = [](BYTE y) -> BYTE {
        // Stretches 16..235 to 0..255: the S-Video grey 60 becomes 44 * 255 / 219 = 51.
        return y <= 16 ? 0 : y >= 235 ? 255 : y == 126 ? 128 : static_cast<BYTE>((y - 16) * 255 / 219);
    };
    // Rows come in three kinds (bars, plain, through the square): each kind's first row is drawn,
    // the others are copies of it.
    const bool rgb24 = mt.subtype == MEDIASUBTYPE_RGB24, yuy2 = mt.subtype == MEDIASUBTYPE_YUY2;
    // RGB24 rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of
    // 16. For the planar layouts this is the stride of the luma plane alone.
    const long stride = rgb24 ? (w * 3 + 3) & ~3 : yuy2 ? w * 2 : w;
    // RGB24 is stored bottom row first, so the top line of a 576-line picture goes to row 575; the
    // other layouts run from the top.
    auto rowAt = [&](int y) { return out + (rgb24 ? static_cast<long>(h - 1 - y) : y) * stride; };
    auto draw = [&](int y) {
        BYTE* row = rowAt(y);
        for (int x = 0; x < w; ++x) {
            const BYTE v = luma(x, y);
            if (rgb24)
                std::memset(row + x * 3, rgb(v), 3);
            else if (yuy2) {
                // YUY2 alternates luma with chroma, and a chroma of 128 has no colour.
                row[x * 2] = v;
                row[x * 2 + 1] = 128;
            } else
                row[x] = v;
        }
    };
    // Must split the rows just as luma does, with the bars tested first. If luma came to depend on
    // y in another way, the copied rows would show the wrong picture.
    auto kindOf = [&](int y) {
        return y < kBarRows ? 0 : square && y >= sy0 && y < sy0 + kSquareSide ? 2 : 1;
    };
    // The row each kind was first drawn at, -1 until then. At most three rows per frame are
    // computed pixel by pixel.
    int first[3] = {-1, -1, -1};
    for (int y = 0; y < h; ++y) {
        const int kind = kindOf(y);
        if (first[kind] < 0) {
            draw(y);
            first[kind] = y;
        } else {
            std::memcpy(rowAt(y), rowAt(first[kind]), static_cast<size_t>(stride));
        }
    }
    // Both chroma planes follow the luma and together take half its size: 207360 bytes after
    // 414720 at 720 x 576. YV12 and I420 differ only in the order of these planes, which an even
    // fill of 128 makes irrelevant.
    if (!rgb24 && !yuy2)
        std::memset(out + static_cast<long>(w) * h, 128, static_cast<size_t>(w * h / 2));
    return size;
}

// The tuner of the camera, a part of its filter (its IUnknown is the filter's).
class CTestTuner final : public IAMTVTuner, public IAMAnalogVideoDecoder, public IKsPropertySet {
public:
    // Parse comes first because it may move m_first and fill the stations, and UpdatePicture last
    // because it needs the frequency and the stations. An unset or empty variable leaves the tuner
    // unconfigured, so PictureChannel answers -1. No lock is needed while the object is still
    // being built.
    explicit CTestTuner(IUnknown* outer) : m_outer(outer) {
        const char* set = std::getenv("MOVANTO_TEST_TUNER");
        m_configured = set && *set;
        Parse(set);
        m_channel = m_first;
        m_frequency = TunerChannelFrequency(m_channel);
        UpdatePicture();
    }

    // For the device thread: the channel the picture shows (see Picture::tunerChannel).
    long PictureChannel() const { return m_configured ? m_pictureChannel.load(std::memory_order_acquire) : -1; }

    // All three go to the filter, so a client holding a tuner interface keeps the whole filter
    // alive and can query its other interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return m_outer->QueryInterface(riid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }

    // IAMTuner
    STDMETHODIMP put_Channel(long channel, long, long) override {
        std::lock_guard<std::mutex> hold(m_lock);
        // A channel outside the range leaves channel, frequency and picture as they were; the two
        // subchannel arguments are ignored.
        if (channel < m_first || channel > m_last)
            return E_INVALIDARG;
        m_channel = channel;
        // Channel, frequency and picture change under one lock, so a reader of the state never
        // meets a new channel with the old frequency.
        m_frequency = TunerChannelFrequency(channel);
        UpdatePicture();
        return S_OK;
    }
    STDMETHODIMP get_Channel(long* channel, long* video, long* audio) override {
        if (!channel || !video || !audio)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        *channel = m_channel;
        *video = *audio = AMTUNER_SUBCHAN_DEFAULT;
        return S_OK;
    }
    // Needs no lock: the two limits are written only during construction.
    STDMETHODIMP ChannelMinMax(long* minimum, long* maximum) override {
        if (!minimum || !maximum)
            return E_POINTER;
        *minimum = m_first;
        *maximum = m_last;
        return S_OK;
    }
    STDMETHODIMP put_CountryCode(long code) override { return WriteField(&m_country, code); }
    STDMETHODIMP get_CountryCode(long* code) override { return ReadField(m_country, code); }
    STDMETHODIMP put_TuningSpace(long space) override { return WriteField(&m_tuningSpace, space); }
    STDMETHODIMP get_TuningSpace(long* space) override { return ReadField(m_tuningSpace, space); }
    STDMETHODIMP Logon(HANDLE) override { return S_OK; }
    STDMETHODIMP Logout() override { return S_OK; }
    STDMETHODIMP SignalPresent(long* strength) override {
        if (!strength)
            return E_POINTER;
        // With the nostrength option the answer is the same whether or not a station is there;
        // otherwise it follows the tuned frequency.
        std::lock_guard<std::mutex> hold(m_lock);
        *strength = m_noStrength ? AMTUNER_HASNOSIGNALSTRENGTH
                                 : StationAt(m_frequency) ? AMTUNER_SIGNALPRESENT : AMTUNER_NOSIGNAL;
        return S_OK;
    }
    STDMETHODIMP put_Mode(long mode) override {
        if (mode != AMTUNER_MODE_TV)
            return E_INVALIDARG;
        return WriteField(&m_mode, mode);
    }
    STDMETHODIMP get_Mode(long* mode) override { return ReadField(m_mode, mode); }
    STDMETHODIMP GetAvailableModes(long* modes) override { return Answer(AMTUNER_MODE_TV, modes); }
    STDMETHODIMP RegisterNotificationCallBack(IAMTunerNotification*, long) override { return E_NOTIMPL; }
    STDMETHODIMP UnRegisterNotificationCallBack(IAMTunerNotification*) override { return E_NOTIMPL; }

    // IAMTVTuner (and the decoder's formats)
    STDMETHODIMP get_AvailableTVFormats(long* standards) override {
        return Answer(static_cast<long>(AnalogVideo_NTSC_M | AnalogVideo_PAL_B | AnalogVideo_PAL_G | AnalogVideo_PAL_I |
                                     AnalogVideo_SECAM_L),
                   standards);
    }
    STDMETHODIMP get_TVFormat(long* standard) override { return ReadField(m_standard, standard); }
    // The camera finds no more than the channel's own frequency gives.
    STDMETHODIMP AutoTune(long channel, long* found) override {
        if (!found)
            return E_POINTER;
        // put_Channel takes m_lock itself and std::mutex is not recursive, so the lock below may
        // be taken only after it returns. A refused channel reports nothing found and passes its
        // error on.
        const HRESULT hr = put_Channel(channel, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT);
        std::lock_guard<std::mutex> hold(m_lock);
        *found = SUCCEEDED(hr) && StationAt(m_frequency) ? 1 : 0;
        return hr;
    }
    STDMETHODIMP StoreAutoTune() override { return S_OK; }
    STDMETHODIMP get_NumInputConnections(long* count) override { return Answer(1, count); }
    STDMETHODIMP put_InputType(long index, long type) override {
        if (index != 0 || (type != TunerInputCable && type != TunerInputAntenna))
            return E_INVALIDARG;
        return WriteField(&m_inputType, type);
    }
    STDMETHODIMP get_InputType(long index, long* type) override {
        return index != 0 ? E_INVALIDARG : ReadField(m_inputType, type);
    }
    STDMETHODIMP put_ConnectInput(long index) override { return index == 0 ? S_OK : E_INVALIDARG; }
    STDMETHODIMP get_ConnectInput(long* index) override { return Answer(0, index); }
    STDMETHODIMP get_VideoFrequency(long* frequency) override { return ReadField(m_frequency, frequency); }
    // Always 5500000 above the video frequency, whatever standard is set. ReadField gets a valid
    // address here, so only the caller's pointer can fail.
    STDMETHODIMP get_AudioFrequency(long* frequency) override {
        long video = 0;
        ReadField(m_frequency, &video);
        return Answer(video + 5500000, frequency);
    }

    // IAMAnalogVideoDecoder
    STDMETHODIMP put_TVFormat(long standard) override {
        long offered = 0;
        get_AvailableTVFormats(&offered);
        // Refuses zero and every bit outside the offered mask, so get_AvailableTVFormats alone
        // decides what can be set.
        if (!standard || (standard & ~offered))
            return E_INVALIDARG;
        return WriteField(&m_standard, standard);
    }
    STDMETHODIMP get_HorizontalLocked(long* locked) override { return Answer(1, locked); }
    STDMETHODIMP put_VCRHorizontalLocking(long) override { return S_OK; }
    STDMETHODIMP get_VCRHorizontalLocking(long* locking) override { return Answer(0, locking); }
    STDMETHODIMP get_NumberOfLines(long* lines) override {
        long standard = 0;
        ReadField(m_standard, &standard);
        // 525 lines for NTSC_M alone; the other offered standards give 625.
        return Answer(standard == static_cast<long>(AnalogVideo_NTSC_M) ? 525 : 625, lines);
    }
    STDMETHODIMP put_OutputEnable(long) override { return S_OK; }
    STDMETHODIMP get_OutputEnable(long* enable) override { return Answer(1, enable); }

    // IKsPropertySet: PROPSETID_TUNER's mode caps, frequency and status.
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        if (set != PROPSETID_TUNER)
            return E_PROP_SET_UNSUPPORTED;
        if (id != KSPROPERTY_TUNER_MODE_CAPS && id != KSPROPERTY_TUNER_FREQUENCY && id != KSPROPERTY_TUNER_STATUS)
            return E_PROP_ID_UNSUPPORTED;
        // The support pointer is optional: with null the call just tells whether the property
        // exists. Only the frequency can also be set.
        if (support)
            *support = KSPROPERTY_SUPPORT_GET | (id == KSPROPERTY_TUNER_FREQUENCY ? KSPROPERTY_SUPPORT_SET : 0);
        return S_OK;
    }
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD length) override {
        if (set != PROPSETID_TUNER)
            return E_PROP_SET_UNSUPPORTED;
        if (id != KSPROPERTY_TUNER_FREQUENCY)
            return E_PROP_ID_UNSUPPORTED;
        if (!data || length < 56)
            return E_INVALIDARG;
        // Starts at zero because only four bytes are copied: where long is wider, the rest keeps
        // this zero. Offset 24 is the first field after the KSPROPERTY header.
        long frequency = 0;
        std::memcpy(&frequency, static_cast<BYTE*>(data) + 24, 4);
        if (frequency < kTunerMinFrequency || frequency > kTunerMaxFrequency)
            return E_INVALIDARG;
        // WriteField locks and unlocks by itself, so the lock for UpdatePicture has to follow it.
        // m_channel stays as it was: a station found by frequency shows the number of the last
        // channel set.
        WriteField(&m_frequency, frequency);
        std::lock_guard<std::mutex> hold(m_lock);
        UpdatePicture();
        return S_OK;
    }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD length, DWORD* returned) override {
        if (set != PROPSETID_TUNER)
            return E_PROP_SET_UNSUPPORTED;
        auto* out = static_cast<BYTE*>(data);
        // Writes exactly four bytes whatever the width of long, and memcpy asks no alignment of
        // the caller's buffer. It checks no bounds, so each branch tests the length before its
        // first field.
        auto field = [&](int offset, long value) {
            const int32_t v = static_cast<int32_t>(value);
            std::memcpy(out + offset, &v, 4);
        };
        std::lock_guard<std::mutex> hold(m_lock);
        DWORD size = 0;
        if (id == KSPROPERTY_TUNER_MODE_CAPS) {
            size = 56;
            if (!out || length < size)
                return E_INVALIDARG;
            field(24, KSPROPERTY_TUNER_MODE_TV);
            field(28, static_cast<long>(AnalogVideo_NTSC_M | AnalogVideo_PAL_B));
            field(32, kTunerMinFrequency);
            field(36, kTunerMaxFrequency);
            // The step0 option turns this reported step into 0; it does not move the stations,
            // which are placed with kTunerStep.
            field(40, m_step);
            field(44, 1);
            field(48, 100);
            field(52, KS_TUNER_STRATEGY_SIGNAL_STRENGTH);
        } else if (id == KSPROPERTY_TUNER_FREQUENCY) {
            size = 56;
            if (!out || length < size)
                return E_INVALIDARG;
            field(24, m_frequency);
            field(28, m_frequency);
            field(32, KS_TUNER_TUNING_EXACT);
            field(36, AMTUNER_SUBCHAN_DEFAULT);
            field(40, AMTUNER_SUBCHAN_DEFAULT);
            field(44, m_channel);
            field(48, m_country);
            field(52, 0);
        } else if (id == KSPROPERTY_TUNER_STATUS) {
            size = 40;
            if (!out || length < size)
                return E_INVALIDARG;
            field(24, m_frequency);
            field(28, 0);
            // Strength has two levels only: 100 when the frequency meets a station exactly, else
            // 0.
            field(32, StationAt(m_frequency) ? 100 : 0);
            field(36, 0);
        } else {
            return E_PROP_ID_UNSUPPORTED;
        }
        if (returned)
            *returned = size;
        return S_OK;
    }

private:
    // "first-last[:station,...][;nostrength]"; anything unreadable keeps the defaults.
    void Parse(const char* text) {
        if (!text || !*text)
            return;
        std::string t = text;
        const size_t options = t.find(';');
        if (options != std::string::npos) {
            m_noStrength = t.find("nostrength", options) != std::string::npos;
            if (t.find("step0", options) != std::string::npos)
                m_step = 0;
            t.resize(options);
        }
        long first = 0, last = 0;
        // The range is taken as a whole or not at all. When it is refused, 1 to 69 stays and the
        // station list is still read.
        if (std::sscanf(t.c_str(), "%ld-%ld", &first, &last) == 2 && first >= 1 && last >= first &&
            TunerChannelFrequency(last) <= kTunerMaxFrequency) {
            m_first = first;
            m_last = last;
        }
        const size_t colon = t.find(':');
        if (colon == std::string::npos)
            return;
        const char* p = t.c_str() + colon + 1;
        while (*p) {
            char* end = nullptr;
            const long channel = std::strtol(p, &end, 10);
            // No digits were read: the list ends here and the stations found so far stay.
            if (end == p)
                break;
            long offset = 0;
            p = end;
            // strtol reads the sign along with the digits, so in this list "5-3" means three steps
            // below channel 5, not a range.
            if (*p == '+' || *p == '-') {
                offset = std::strtol(p, &end, 10);
                p = end;
            }
            m_stations.push_back(TunerChannelFrequency(channel) + offset * kTunerStep);
            while (*p == ',' || *p == ' ')
                ++p;
        }
    }
    // The tuned channel when a station sends at the tuned frequency, else 0; m_lock held.
    void UpdatePicture() {
        m_pictureChannel.store(StationAt(m_frequency) ? m_channel : 0, std::memory_order_release);
    }
    // Equality, not nearness: a station at "5+2" is missed by put_Channel(5) and found only by
    // setting its own frequency.
    bool StationAt(long frequency) const {
        return std::find(m_stations.begin(), m_stations.end(), frequency) != m_stations.end();
    }
    // Takes m_lock, as ReadField does, so neither may be called while it is held.
    HRESULT WriteField(long* field, long value) {
        std::lock_guard<std::mutex> hold(m_lock);
        *field = value;
        return S_OK;
    }
    static HRESULT Answer(long value, long* out) {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    // The field comes by reference so that it is read under the lock; passed by value it would be
    // read before the lock is taken.
    HRESULT ReadField(const long& field, long* out) const {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        *out = field;
        return S_OK;
    }

    // Not counted: the tuner is a member of the filter it points to, and a reference of its own
    // would keep that filter alive for good.
    IUnknown* m_outer;
    mutable std::mutex m_lock; // guards the tuner's state below
    long m_first = 1, m_last = 69;
    std::vector<long> m_stations; // set at construction
    bool m_noStrength = false;
    long m_step = kTunerStep;
    bool m_configured = false;              // set at construction
    std::atomic<long> m_pictureChannel{0}; // ordered by itself: written under m_lock, read by the device thread
    long m_channel = 1, m_frequency = 0;
    long m_country = 0, m_tuningSpace = 0, m_inputType = TunerInputCable, m_mode = AMTUNER_MODE_TV;
    long m_standard = static_cast<long>(AnalogVideo_PAL_B);
};

class CTestCaptureFilter final : public CCaptureSourceFilter {
public:
    // The pins receive the addresses of the filter's lock and of m_hr, the tuner its owner for COM
    // identity.
    CTestCaptureFilter()
        : CCaptureSourceFilter("CTestCaptureFilter", CLSID_MovantoTestCapture),
          m_capture(this, &m_filterLock, &m_hr, u"Capture", PIN_CATEGORY_CAPTURE, VideoTypes()),
          m_preview(this, &m_filterLock, &m_hr, u"Preview", PIN_CATEGORY_PREVIEW, VideoTypes()),
          m_audio(this, &m_filterLock, &m_hr, u"Audio", PIN_CATEGORY_CAPTURE, CaptureSoundTypes()),
          m_tuner(GetOwner()) {
        // The second value of each entry names the partner input of the other kind: tuner picture
        // with tuner sound, composite and S-Video both with the line input. The line input can
        // name only one partner, composite.
        SetCrossbar({{PhysConn_Video_Tuner, kCrossbarAudioTuner},
                     {PhysConn_Video_Composite, kCrossbarAudioLine},
                     {PhysConn_Video_SVideo, kCrossbarAudioLine},
                     {PhysConn_Audio_Tuner, kCrossbarVideoTuner},
                     {PhysConn_Audio_Line, kCrossbarComposite}},
                    kCrossbarComposite, kCrossbarAudioLine);
        SetTvAudioModes(AMTVAUDIO_MODE_MONO | AMTVAUDIO_MODE_STEREO | AMTVAUDIO_MODE_LANG_A |
                            AMTVAUDIO_MODE_LANG_B,
                        AMTVAUDIO_MODE_STEREO);
        SetPictureControls(
            {{VideoProcAmp_Brightness, kControlMinimum, kControlMaximum, 1, kControlDefault, kControlDefault},
             {VideoProcAmp_Contrast, kControlMinimum, kControlMaximum, 1, kControlDefault, kControlDefault}});
    }
    // The thread has to end here: Stream uses the pins and the tuner, which are destroyed before
    // the base class destructor runs.
    ~CTestCaptureFilter() override { StopThread(); }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // IAMTVTuner derives from IAMTuner, so one pointer serves both. The casts matter because
        // the tuner has three interface bases, each with its own place in the object.
        if (riid == IID_IAMTVTuner || riid == IID_IAMTuner)
            return GetInterface(static_cast<IAMTVTuner*>(&m_tuner), object);
        if (riid == IID_IAMAnalogVideoDecoder)
            return GetInterface(static_cast<IAMAnalogVideoDecoder*>(&m_tuner), object);
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(&m_tuner), object);
        return CCaptureSourceFilter::NonDelegatingQueryInterface(riid, object);
    }

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int index) override {
        return index == 0   ? static_cast<CBasePin*>(&m_capture)
               : index == 1 ? static_cast<CBasePin*>(&m_preview)
               : index == 2 ? static_cast<CBasePin*>(&m_audio)
                            : nullptr;
    }

private:
    void Stream() override {
        // Picture and sound both count from this tick, which keeps them on one time line.
        const ULONGLONG runTick = RunTick();
        long long nextFrame = 0;
        long long audioChunk = 0; // 20 ms chunks of the graph clock delivered
        long long audioSamples = 0;
        // Kept across pieces of sound, so the sine runs on without a jump at their borders.
        double phase = 0;
        int sampleRate = kSampleRate, channels = 2;
        // The sound format is read once, before the loop; without a wave format the defaults above
        // stay.
        if (const CMediaType& a = m_audio.CurrentMediaType();
            a.pbFormat && a.formattype == FORMAT_WaveFormatEx) {
            sampleRate = static_cast<int>(reinterpret_cast<const WAVEFORMATEX*>(a.pbFormat)->nSamplesPerSec);
            channels = reinterpret_cast<const WAVEFORMATEX*>(a.pbFormat)->nChannels;
        }
        while (!Stopping()) {
            if (TestCaptureUnplugged()) {
                ReportDeviceLost();
                return;
            }
            // Milliseconds to units of 100 ns: 40 ms become 400000.
            const REFERENCE_TIME now = static_cast<REFERENCE_TIME>(GetTickCount64() - runTick) * 10000;
            const REFERENCE_TIME nextVideo = DeliverVideo(now, nextFrame);
            // Sound in 20 ms pieces of the graph clock, each holding what the sound clock counted.
            while ((audioChunk + 1) * 200000 <= now && !Stopping()) {
                const REFERENCE_TIME start = audioChunk * 200000, stop = start + 200000;
                // (a hair above the exact count, which binary fractions may miss by one)
                const long long until = static_cast<long long>(
                    std::floor((audioChunk + 1) * sampleRate * AudioClockRate() / 50.0 + 1e-7));
                // The difference of two running totals, so rounding never adds up. At 48000 Hz and
                // a factor of 1.001 the totals 960.96 and 1921.92 are cut to 960 and 1921, giving
                // pieces of 960 and 961 samples.
                const long long count = until - audioSamples;
                const double rate = AudioClockRate();
                const double tone = RoutedAudioInput() == kCrossbarAudioTuner ? 440.0 : 1000.0;
                m_audio.DeliverOne(start, stop, [&](BYTE* buffer, long capacity) -> long {
                    auto* s = reinterpret_cast<int16_t*>(buffer);
                    // Samples are 16 bits wide, so one moment takes 2 * channels bytes; a smaller
                    // buffer shortens the piece.
                    const long long n = std::min<long long>(count, capacity / (2 * channels));
                    for (long long i = 0; i < n; ++i) {
                        // The sample's place on the graph clock.
                        const double t = static_cast<double>(audioSamples + i) / (sampleRate * rate);
                        const double inSecond = t - std::floor(t);
                        int16_t v = 0;
                        if (inSecond < kBeepMilliseconds / 1000.0)
                            v = static_cast<int16_t>(std::lround(16384.0 * std::sin(phase)));
                        // Advances in the silence too, and by the nominal rate: at 48000 Hz the
                        // 1000 Hz tone repeats every 48 samples whatever the factor.
                        phase += 2 * M_PI * tone / sampleRate;
                        if (phase > 2 * M_PI)
                            phase -= 2 * M_PI;
                        for (int c = 0; c < channels; ++c)
                            s[channels * i + c] = v;
                    }
                    return static_cast<long>(n * 2 * channels);
                });
                // Moves on by the full count even if the buffer took less, so later pieces keep
                // their place in time.
                audioSamples = until;
                ++audioChunk;
            }
            // Until the next frame or piece of sound is due, checking at least every 10 ms for a
            // stop or a lost device; a test's clock moved from outside wakes the device at once.
            const REFERENCE_TIME nextDue = std::min<REFERENCE_TIME>(nextVideo, (audioChunk + 1) * 200000);
            // The due time is rounded up to a whole millisecond: 333666 gives tick 34. At tick 33
            // the frame would not be over yet, and the loop would go round without delivering.
            win32::SleepUntilTickCount(
                runTick + static_cast<ULONGLONG>((std::max<REFERENCE_TIME>(nextDue, 0) + 9999) / 10000), 10);
        }
    }

    // The frames whose time is over by now; the end of the next one (a second ahead without a
    // picture type).
    REFERENCE_TIME DeliverVideo(REFERENCE_TIME now, long long& nextFrame) {
        const CCapturePin* pins[] = {&m_capture, &m_preview};
        // The capture pin sets the pace when it is connected, otherwise the preview pin does.
        const CMediaType& mt = (m_capture.IsConnected() ? m_capture : m_preview).CurrentMediaType();
        if (!mt.pbFormat)
            return now + 10000000;
        const REFERENCE_TIME perFrame =
            reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
        const long long num = perFrame >= 366000 ? 25 : 30000, den = num == 25 ? 1 : 1001;
        // Computed from the frame number, not by adding up frame times: at 30000/1001 frame 30
        // starts at 10010000, while thirty steps of 333666 would reach only 10009980.
        auto frameStart = [&](long long n) { return n * 10000000LL * den / num; };
        // At 25 frames per second and now = 1000000, frame 0 is dropped because frame 1 ended at
        // 800000. Frame 1 is delivered, as frame 2 ends only at 1200000, and that time is
        // returned.
        while (frameStart(nextFrame + 1) <= now && !Stopping()) {
            // A frame whose successor is over already was missed: dropped, as a camera does.
            if (frameStart(nextFrame + 2) <= now) {
                for (const CCapturePin* p : pins)
                    if (p->IsConnected())
                        const_cast<CCapturePin*>(p)->NoteDropped(nextFrame);
                ++nextFrame;
                continue;
            }
            // Counted on before delivery, so the frame is not repeated whatever the pins make of
            // it.
            const long long n = nextFrame++;
            // Read once per frame, so both pins draw it with the same input, controls and channel
            // even if these change in between.
            Picture picture;
            picture.input = RoutedVideoInput();
            picture.brightness = ControlValue(VideoProcAmp_Brightness, kControlDefault);
            picture.contrast = ControlValue(VideoProcAmp_Contrast, kControlDefault);
            picture.tunerChannel = m_tuner.PictureChannel();
            for (const CCapturePin* p : pins) {
                auto* pin = const_cast<CCapturePin*>(p);
                // Each pin draws in its own type, so capture and preview may differ in layout.
                const CMediaType& own = pin->CurrentMediaType();
                pin->DeliverOne(frameStart(n), frameStart(n + 1), [&](BYTE* buffer, long capacity) {
                    return DrawFrame(own, n, buffer, capacity, picture);
                });
            }
        }
        return frameStart(nextFrame + 1);
    }

    // Stands before the pins so that it is initialised first; set later, it would overwrite an
    // error stored through the address they are given.
    HRESULT m_hr = S_OK;
    CCapturePin m_capture;
    CCapturePin m_preview;
    CCapturePin m_audio;
    CTestTuner m_tuner;
};

} // namespace

long DrawPatternFrame(const CMediaType& mt, long long frame, BYTE* out, long capacity) {
    return DrawFrame(mt, frame, out, capacity, Picture{});
}

// Rows come bottom first, padded to four bytes. At the fixed 25 frames per second the square shows
// on frames 0, 25, 50 and so on. The result is 0 for an empty size or a buffer that is too small.
long testpattern::DrawRgb24Frame(long long frame, int width, int height, unsigned char* out, long capacity) {
    if (width <= 0 || height <= 0)
        return 0;
    return DrawPatternFrame(MakeVideoType(MEDIASUBTYPE_RGB24, width, height, 25, 1), frame, out, capacity);
}

// The device facts are not used. Each call builds a new filter, which reads the tuner's
// environment variable at that moment.
HRESULT MakeTestCaptureFilter(const CaptureDeviceFacts&, IBaseFilter** filter) {
    return QueryNewObject(new CTestCaptureFilter, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
