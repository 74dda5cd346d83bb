/*
 * Works out how much room a disc project takes and fits the encoder's bitrate and file size to it.
 * ComputeDiscSpace asks the disc component through GetDiscMetrics; while that query runs, the
 * movie and menu estimates are added up in g_acc, and what they do not explain is the fixed part.
 * AdaptBitrateToDisc feeds these sums and the encoder's limits into the plain calculation of
 * FitBitrateToDisc. PrepareEncoderForDisc stands apart and sets the module up before a conversion.
 * ComputeDiscSpace and CheckedDiscCapacity throw CInfoException, while the functions that return
 * an HRESULT or a success flag catch it.
 */
#include "disc/DiscSpace.h"

#include "disc/DiscSizeEstimate.h"

#include "Formate/ExportInterfaces.h"
#include "RuViCore/CoreFile.h"
#include "core/Exceptions.h"
#include "core/TextHelpers.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscTypes.h"

#include "win32/messagebox.h"

#include <cmath>

namespace {

// One output file of a disc conversion is at most this large (the video CD and DVD readers).
constexpr uint64_t kMaxDiscFile = 0x3FFFF800ull;

// 0x3E700000 is 999 MiB and 0x6400000 is 100 MiB. kDvdMin is also the upper end of the CD range,
// so a size of exactly 999 MiB passes both checks.
constexpr uint64_t kDvdMin = 0x3E700000ull, kDvdMax = 9500000000ull;
constexpr uint64_t kCdMin = 0x6400000ull;
// Estimated sizes are raised by 8 percent. FitBitrateToDisc uses the factor in both directions,
// and the two uses must agree.
constexpr double kOverhead = 1.08;

// Sums of one disc-space query. They are cleared at the start of ComputeDiscSpace and kept after
// it, because the seconds are read later.
struct TAccumulators {
    bool collecting = false;
    double movieSeconds = 0, menuSeconds = 0;
    uint64_t movieBytes = 0, menuBytes = 0;
};
TAccumulators g_acc; // GUI thread only (the disc module's estimates come back within the query)

void ShowText(UINT id, const char* fallback) {
    ::MessageBoxA(nullptr, LoadResStringDefault(id, fallback), "", MB_OK);
}

} // namespace

bool IsDvdSize(uint64_t size) {
    return size >= kDvdMin && size <= kDvdMax;
}

bool IsCdSize(uint64_t size) {
    return size >= kCdMin && size <= kDvdMin;
}

HRESULT GetDiscMetrics(TDiscMetrics* metrics, bool querySize) {
    try {
        // Thrown inside the try block, so a null record is logged and returned as E_POINTER like
        // the other failures.
        if (!metrics)
            throw CInfoException(E_POINTER);
        *metrics = TDiscMetrics{};
        metrics->cbSize = sizeof *metrics;
        if (!querySize)
            metrics->typeOnly = 1;
        auto query = DiscMakerExport<PFN_QueryDiscMetrics>("QueryDiscMetrics");
        const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
        if (!query || !handle || query(handle, metrics) != 0)
            throw CInfoException(E_FAIL, "QueryDiscMetrics");
        // An unknown size is not an error: the call still succeeds with a capacity of 0, which
        // CheckedDiscCapacity then replaces with a default.
        if (querySize && !metrics->isDiscSizeValid) {
            LogDiscMaker(
                "%s: QueryDiscMetrics: ((true == QuerySize) && (false == DiscMetrics.isDiscSizeValid))!",
                "GetDiscMetrics");
            metrics->capacity = 0;
        }
        return S_OK;
    } catch (const CInfoException& e) {
        e.LogPlain(1);
        return e.GetResult();
    }
}

// A reported size outside the range for the type is replaced by a default. 700 MiB (734003200) is
// kept for types 1 to 3 and for 8, 9, 13 and 14, but becomes 4700000000 for types 0 and 10. A
// report of 0 gives the default too.
uint64_t CheckedDiscCapacity(int32_t type, uint64_t c) {
    switch (type) {
    case 0:
    case 10:
        return IsDvdSize(c) ? c : DISC_DVD_DEFAULT_CAPACITY;
    case 1:
    case 2:
    case 3:
        return IsCdSize(c) ? c : DISC_CD_DEFAULT_CAPACITY;
    case 8:
    case 9:
    case 13:
    case 14:
        return IsDvdSize(c) || IsCdSize(c) ? c : DISC_DVD_DEFAULT_CAPACITY;
    case 12:
        throw CInfoException(E_FAIL, "no disc size for Blu-ray!");
    default:
        throw CInfoException(E_FAIL, "no disc size for this disc type");
    }
}

void ComputeDiscSpace(uint64_t* used, uint64_t* capacity, uint64_t* fixed) {
    g_acc = TAccumulators{};
    // Emptied before the query, so no estimate cached in an earlier run goes into the new sums.
    GetMovieEstimateCache().clear();
    g_acc.collecting = true;
    TDiscMetrics metrics{};
    const HRESULT hr = GetDiscMetrics(&metrics, true);
    // Switched off before the result is looked at, so the throw below does not leave the
    // collecting on.
    g_acc.collecting = false;
    if (hr < 0)
        throw CInfoException(hr, "GetDiscMetrics");
    int32_t type = 0;
    GetCurrentDiscType(&type);
    // Worked out before anything is stored: if the type has no disc size this throws, and the
    // caller's variables stay as they were.
    const uint64_t checked = CheckedDiscCapacity(type, metrics.isDiscSizeValid ? metrics.capacity : 0);
    if (used)
        *used = metrics.usedSize;
    // With 4.0 GB used, 3.2 GB of movies and 0.1 GB of menus, 0.7 GB remain that no bitrate can
    // change.
    if (fixed)
        *fixed = metrics.usedSize - g_acc.movieBytes - g_acc.menuBytes;
    if (capacity)
        *capacity = checked;
}

// Calls outside a running ComputeDiscSpace are ignored, so encoders can report their estimates at
// any time without disturbing the sums. AddMenuEstimate works alike.
void AddMovieEstimate(double seconds, uint64_t bytes) {
    if (!g_acc.collecting)
        return;
    g_acc.movieSeconds += seconds;
    g_acc.movieBytes += bytes;
}

void AddMenuEstimate(double seconds, uint64_t bytes) {
    if (!g_acc.collecting)
        return;
    g_acc.menuSeconds += seconds;
    g_acc.menuBytes += bytes;
}

bool IsCollectingDiscSpace() {
    return g_acc.collecting;
}

uint64_t ScaledSizeEstimate(uint64_t bytesPerSecond, int64_t seconds, double factor) {
    if (seconds <= 0)
        return 0;
    // A factor of 1.0 or less or above 2.16 is replaced by 1.08: 1000000 bytes per second over 60
    // seconds give about 64800000 bytes.
    const double f = factor > 1.0 && factor <= 2.16 ? factor : kOverhead;
    return static_cast<uint64_t>(static_cast<double>(bytesPerSecond) * static_cast<double>(seconds) * f);
}

double CollectedDiscSeconds() {
    return g_acc.movieSeconds + g_acc.menuSeconds;
}

// With a capacity of 4700000000, 200000000 fixed, 7200 seconds and 256000 bit/s of audio, the room
// is 4500000000 bytes. That makes 625000 bytes per second, 578703 without overhead and 546703
// without the audio's 32000, so about 4373629 bit/s for video and 4629629 in total.
HRESULT FitBitrateToDisc(const TBitrateFit& fit, uint32_t* total) {
    const uint64_t audioBytes = fit.audioBitrate / 8, videoBytes = fit.videoBitrate / 8;
    // Refuses input without a duration, rate or capacity; the seconds are a divisor below.
    if (fit.seconds < 1 || audioBytes + videoBytes < 1 || fit.capacity < 1)
        return E_FAIL;
    const uint64_t need = ScaledSizeEstimate(fit.total / 8, fit.seconds, kOverhead);
    if (need + fit.fixed <= fit.capacity)
        return 1;
    // Signed: fixed data beyond the capacity gives a negative rate, which no minimum admits.
    const double room = static_cast<double>(static_cast<int64_t>(fit.capacity - fit.fixed));
    const int64_t video = static_cast<int64_t>(
        (room / static_cast<double>(fit.seconds) / kOverhead - static_cast<double>(audioBytes)) * 8.0);
    if (video < static_cast<int64_t>(fit.videoMinimum))
        return E_FAIL;
    // Room beyond the encoder's maximum stays unused. The total is stored only on this successful
    // path.
    const int64_t capped = video < static_cast<int64_t>(fit.videoMaximum) ? video : fit.videoMaximum;
    if (total)
        *total = static_cast<uint32_t>(capped) + fit.audioBitrate;
    return S_OK;
}

// A value other than 0 in bitrate is the total asked for; null or 0 means the module's current
// video and audio rates. The variable is changed only when a new rate was fitted.
HRESULT AdaptBitrateToDisc(uint32_t* bitrate) {
    IWOXBitrateInfoAndControl* control = nullptr;
    HRESULT result = E_FAIL;
    try {
        IWOXVideoExport* module = GetDiscEncoderModule();
        if (!module)
            throw CInfoException(E_FAIL, "no disc encoder module");
        if (FAILED(
                module->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&control))) ||
            !control)
            throw CInfoException(E_NOINTERFACE, "no bitrate control");
        TBitrateFit fit{};
        uint32_t def = 0, amin = 0, amax = 0;
        // The last argument selects the stream, 2 for video and 1 for audio. Only the video limits
        // are kept, since the audio rate is not adapted.
        HRESULT hr = control->GetBitrate(&fit.videoBitrate, &def, &fit.videoMinimum, &fit.videoMaximum, 2);
        if (FAILED(hr))
            throw CInfoException(hr, "video bitrate");
        hr = control->GetBitrate(&fit.audioBitrate, &def, &amin, &amax, 1);
        if (FAILED(hr))
            throw CInfoException(hr, "audio bitrate");
        fit.total = bitrate && *bitrate ? *bitrate : fit.videoBitrate + fit.audioBitrate;
        uint64_t used = 0;
        // Has to run before the seconds are read, as it fills g_acc.
        ComputeDiscSpace(&used, &fit.capacity, &fit.fixed);
        if (used < 1)
            throw CInfoException(E_FAIL, "empty disc");
        // Adding 0.5 rounds to the nearest second: 59.6 becomes 60, and a total below half a
        // second becomes 0 and is refused.
        fit.seconds = static_cast<int64_t>(g_acc.movieSeconds + g_acc.menuSeconds + 0.5);
        if (fit.seconds < 1)
            throw CInfoException(E_FAIL, "no duration");
        uint32_t total = 0;
        result = FitBitrateToDisc(fit, &total);
        if (result == 1)
            ShowText(5112, "Bitrate adaption is not necessary. The disc holds everything.");
        else if (result == E_FAIL)
            ShowText(5113, "Even the lowest bitrate does not fit on the disc.");
        else if (bitrate)
            *bitrate = total;
    } catch (const CInfoException& e) {
        e.LogPlain(1);
        result = e.GetResult();
    } catch (...) {
        result = LogDiscMakerException(E_FAIL, "the encoder module failed", "AdaptBitrateToDisc");
    }
    // Released outside the try block, so the interface is also given back after an exception.
    if (control)
        control->Release();
    return result;
}

bool PrepareEncoderForDisc(const char* target, int64_t splitPoint, bool skip) {
    // Cleared even when there is nothing to prepare, so a limit set for an earlier conversion is
    // not taken for the current one.
    DiscHostStateHigh() &= ~DISC_HOST_SIZE_LIMIT_SET;
    if (skip)
        return true;
    IWOXParameter* parameter = nullptr;
    IWOXExportFileSplitter* splitter = nullptr;
    bool ok = false;
    try {
        IWOXVideoExport* module = GetDiscEncoderModule();
        if (!module)
            throw CInfoException(E_FAIL, "no disc encoder module");
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = 1;
        HRESULT hr = module->GetExportInfo(&info, nullptr);
        if (FAILED(hr))
            throw CInfoException(hr, "QueryFormatInfo");
        // From here on the preparation counts as successful. A split point that cannot be set is
        // only logged, whereas a refused size limit below makes it fail.
        ok = true;
        if (splitPoint != -1) {
            if (FAILED(module->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter))) ||
                !parameter || FAILED(parameter->SetParameter(26, 12, &splitPoint, sizeof splitPoint, 0)))
                LogDiscMaker("DiscMaker: cannot set double layer split point");
        }
        if (info.vsi_FormatCode == 0x2000000u) {
            hr = module->QueryInterface(IID_IWOXExportFileSplitter, reinterpret_cast<void**>(&splitter));
            if (FAILED(hr) || !splitter)
                throw CInfoException(FAILED(hr) ? hr : E_FAIL, "no output-size interface");
            // Without a target, or when no limit is known, kMaxDiscFile applies. A larger
            // allowance is lowered to it as well: 2147483647 becomes 1073739776.
            const int64_t allowed = target && *target ? GetMaxFileSizeForPath(nullptr, target) : 0;
            uint64_t limit = allowed > 0 ? static_cast<uint64_t>(allowed) : 0;
            if (limit == 0 || limit > kMaxDiscFile)
                limit = kMaxDiscFile;
            hr = splitter->SetSplitSize(limit, 0);
            ok = SUCCEEDED(hr);
            // The flag is set only after the splitter has accepted the size.
            if (ok)
                DiscHostStateHigh() |= DISC_HOST_SIZE_LIMIT_SET;
        }
    } catch (const CInfoException& e) {
        e.LogPlain(1);
        ok = false;
    }
    // Both interfaces are released here on success and after a caught exception; either may still
    // be null.
    if (parameter)
        parameter->Release();
    if (splitter)
        splitter->Release();
    return ok;
}
