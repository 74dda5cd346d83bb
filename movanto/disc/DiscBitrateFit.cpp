/*
 * Finds a video bitrate at which the disc's content fits its capacity and, on request, sets it in
 * the encoder. AbraShrink2 collects the encoder's ranges, the settings and the space figures into
 * a TShrinkInput, and ChooseShrinkBitrate decides from these numbers alone without touching the
 * encoder. CallFuncAdaptBitrate wraps this for callers that pass a function number and a record.
 * DurationSizeForType stands apart and turns a playing time into bytes.
 */
#include "disc/DiscBitrateFit.h"

#include "disc/DiscSizeEstimate.h"

#include "Formate/ExportInterfaces.h"
#include "shell/AppObject.h"
#include "core/Exceptions.h"
#include "core/TextHelpers.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"

#include <cmath>

namespace {

constexpr uint32_t kParamSmart = 22; // smart rendering on (1) or off (0), a 4-byte value of type 4

// Releases the held interface whenever the scope is left, which matters because AbraShrink2 throws
// on failure between acquiring and finishing.
template <typename T> struct TReleased {
    T* p = nullptr;
    ~TReleased() {
        if (p)
            p->Release();
    }
};

} // namespace

TShrinkChoice ChooseShrinkBitrate(const TShrinkInput& in) {
    TShrinkChoice c;
    if (in.used <= in.capacity) {
        c.message = 5112;
        return c;
    }
    // Must come before the subtraction below: the values are unsigned, and a larger fixed part
    // would wrap to a huge free space.
    if (in.fixed >= in.capacity) {
        c.message = 5113;
        return c;
    }
    if (in.seconds <= 0) {
        c.result = E_FAIL;
        return c;
    }
    const double avail = static_cast<double>(in.capacity - in.fixed);
    // Bytes become bits per second, less the audio. With 4000000000 bytes free, 7200 seconds and
    // audio at 256000, the first candidate is 3859226, which the loop rounds to 3859000. The
    // second takes the smart-rendered bytes and seconds out first, so the rest of the space goes
    // to the remaining time.
    const double candidates[2] = {
        std::trunc(avail / 1.08 / in.seconds * 8 - in.audio),
        in.smartSeconds > 0 ? std::trunc((avail - static_cast<double>(in.smartBytes)) / 1.08 /
                                             (in.seconds - in.smartSeconds) * 8 -
                                         in.audio)
                            : 0.0,
    };
    // Lies two thirds of the way from the minimum to the second value: 2000000 and 8000000 give
    // 6000000. The loss is the share by which a candidate falls below this, and 0 at or above it.
    const double reference = static_cast<double>((static_cast<uint64_t>(in.minimum) + 2ull * in.second) / 3);
    double best = -1.0;
    for (int i = 0; i < 2; ++i) {
        const int64_t v = static_cast<int64_t>(std::trunc(candidates[i] / 1000 + 0.5)) * 1000;
        LogDiscMaker("%s aborted: BrVideoCalc[%s]=%d (Limit=%d, Min=%d, Max=%d)", "AbraShrink2",
                     i ? "Smart" : "Render", static_cast<int>(v), static_cast<int>(in.limit),
                     static_cast<int>(in.minimum), static_cast<int>(in.maximum));
        // Testing for v <= 0 first keeps the unsigned casts valid. Without smart-rendered seconds
        // the second candidate is 0 and ends here. A value above the maximum is refused, not
        // lowered to it.
        if (v <= 0 || v < static_cast<int64_t>(in.limit) || static_cast<uint64_t>(v) < in.minimum ||
            static_cast<uint64_t>(v) > in.maximum)
            break;
        double loss =
            reference >= static_cast<double>(v) && reference > 0 ? (reference - v) / reference : 0.0;
        // The credit favours smart rendering. With the reference 6000000 and a credit of 10,
        // re-encoding at 3859000 has a loss of about 0.357 + 0.1, so smart rendering at 3600000
        // wins with 0.4.
        if (i == 0)
            loss += in.credit * 0.01;
        // The first candidate in range is taken as it is; the second must have a strictly smaller
        // loss, so a tie stays with re-encoding.
        if (c.index < 0 || (loss >= 0 && loss < best)) {
            c.index = i;
            c.bitrate = static_cast<uint32_t>(v);
            best = loss;
        }
    }
    if (c.index < 0) {
        c.message = 5113;
        return c;
    }
    c.result = S_OK;
    return c;
}

HRESULT AbraShrink2(bool apply, bool showMessage, bool ignoreSetting, uint8_t* lowBitrate) {
    int32_t type = 0;
    GetCurrentDiscType(&type);
    if (type == 9) {
        LogDiscMaker("%s aborted: not supported for typeMultiDisc !", "AbraShrink2");
        return 1;
    }
    TShrinkChoice choice;
    // Failures inside leave as exceptions and return as a failure code, so they are logged but
    // never reach the message box at the end.
    try {
        IWOXVideoExport* module = GetDiscEncoderModule();
        if (!module)
            throw CInfoException(E_FAIL, "no disc encoder module");
        TReleased<IWOXBitrateInfoAndControl> control;
        TReleased<IWOXParameter> parameter;
        HRESULT hr =
            module->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&control.p));
        if (FAILED(hr) || !control.p)
            throw CInfoException(FAILED(hr) ? hr : E_FAIL, "no bitrate control");
        hr = module->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter.p));
        if (FAILED(hr) || !parameter.p)
            throw CInfoException(FAILED(hr) ? hr : E_FAIL, "no parameters");
        // The braces zero the structure, which the sums over the movie estimates further down rely
        // on.
        TShrinkInput in{};
        uint32_t video = 0, dummy = 0;
        if (FAILED(hr = control.p->GetBitrate(&video, &in.second, &in.minimum, &in.maximum, 2)))
            throw CInfoException(hr, "video bitrate");
        if (FAILED(hr = control.p->GetBitrate(&in.audio, &dummy, nullptr, nullptr, 1)))
            throw CInfoException(hr, "audio bitrate");
        const int setting = CNelk4App::ReadSettingInt("DiscMaker", "BitrateAdaptionMinMaxForShrinking",
                                                      static_cast<int>(in.minimum));
        // The setting counts only strictly inside the encoder's range. For 2000000 to 8000000, a
        // setting of 3000000 becomes the limit, while 9000000 is ignored and the minimum applies.
        in.limit = !ignoreSetting && static_cast<uint32_t>(setting) > in.minimum &&
                           static_cast<uint32_t>(setting) < in.maximum
                       ? static_cast<uint32_t>(setting)
                       : in.minimum;
        in.credit = CNelk4App::ReadSettingInt("DiscMaker", "BitrateAdaptionSmartRenderCredit", 10);
        if (in.credit < 0 || in.credit > 100)
            in.credit = 10;
        ComputeDiscSpace(&in.used, &in.capacity, &in.fixed);
        // The copied parts the estimates found.
        in.seconds = CollectedDiscSeconds();
        for (const auto& [arrangement, estimate] : GetMovieEstimateCache()) {
            in.smartSeconds += estimate.smartSeconds;
            in.smartBytes += static_cast<uint64_t>(estimate.smartBytes);
        }
        choice = ChooseShrinkBitrate(in);
        if (choice.result == S_OK && apply) {
            const uint32_t smart = choice.index == 1 ? 1 : 0;
            if (FAILED(parameter.p->SetParameter(kParamSmart, 4, &smart, sizeof smart, 0)))
                throw CInfoException(E_FAIL, "pParameter->SetParameter(PAI_ENC_SMART, ...) failed!");
            if (FAILED(hr = control.p->SetBitrate(choice.bitrate, 2)))
                throw CInfoException(hr, "SetBitrate");
        }
        // The threshold is one third of the way from the minimum to the second value, 4000000 for
        // 2000000 and 8000000. The flag is only ever set here, so the caller must start it at 0.
        if (choice.result == S_OK && lowBitrate &&
            choice.bitrate < (static_cast<uint64_t>(in.second) + 2ull * in.minimum) / 3)
            *lowBitrate = 1;
        if (choice.result == S_OK)
            LogDiscMaker("%s succeeded: choosen Bitrate=%d (%s)%s", "AbraShrink2",
                         static_cast<int>(choice.bitrate), choice.index == 1 ? "SR" : "",
                         apply ? " -> adapt settings" : "");
    } catch (const CInfoException& e) {
        e.LogPlain(1);
        return e.GetResult();
    } catch (...) {
        return LogDiscMakerException(E_FAIL, "the encoder module failed", "AbraShrink2");
    }
    if (showMessage && choice.message)
        ::MessageBoxA(nullptr, LoadResStringDefault(choice.message, ""), "", MB_OK);
    return choice.result;
}

int32_t CallFuncAdaptBitrate(int32_t function, void* record) {
    uint8_t low = 0;
    // Any result but S_OK becomes 1 for the caller, so "nothing needed" and a real failure look
    // the same here.
    const HRESULT hr = AbraShrink2(function == 16, false, false, &low);
    if (hr != S_OK)
        return 1;
    // The first word must be 8, the size of two 4-byte words, before the second is touched. The
    // bit is added and the other flags stay.
    if (auto* words = static_cast<uint32_t*>(record); words && words[0] == 8 && low)
        words[1] |= 1;
    return 0;
}

int64_t DurationSizeForType(int32_t type, int64_t samples, int32_t rate) {
    if (rate <= 0)
        return -1;
    // Whole seconds only: 90000 samples at 48000 count as 1 second, which is 600000 bytes for type
    // 6.
    const int64_t seconds = samples / rate;
    switch (type) {
    case 6:
    case 8:
        return seconds * 600000;
    case 7:
        return seconds * 1500000;
    default:
        return -1;
    }
}
