#include "disc/DiscSizeEstimate.h"

#include "Formate/ExportInterfaces.h"
#include "Formate/ExportSegmenter.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSmartActive = 0x8; // the format record's word at byte 12
constexpr const char* kAborted = "CDiscMaker: SR size estimation aborted";

template <typename T> struct TReleased {
    T* p = nullptr;
    ~TReleased() {
        if (p)
            p->Release();
    }
};

int32_t RateOf(const ProjektInfo* a) {
    return a->pi_Periods > 0 ? a->pi_Periods : 44100;
}

} // namespace

MovieEstimateCache& GetMovieEstimateCache() {
    static MovieEstimateCache cache;
    return cache;
}

bool GetEncoderBytesPerSecond(int32_t* bytesPerSecond) {
    IWOXVideoExport* module = GetDiscEncoderModule();
    if (!module)
        throw CInfoException(E_FAIL, "no disc encoder module");
    TReleased<IWOXBitrateInfoAndControl> control;
    const HRESULT hr = module->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&control.p));
    if (FAILED(hr) || !control.p)
        throw CInfoException(FAILED(hr) ? hr : E_FAIL, "no bitrate control");
    uint32_t video = 0, audio = 0;
    if (control.p->GetBitrate(&video, nullptr, nullptr, nullptr, 2) == S_OK &&
        control.p->GetBitrate(&audio, nullptr, nullptr, nullptr, 1) == S_OK) {
        if (bytesPerSecond)
            *bytesPerSecond = static_cast<int32_t>((static_cast<int64_t>(video) + audio) >> 3);
        return true;
    }
    if (bytesPerSecond)
        *bytesPerSecond = -1;
    return false;
}

int64_t EstimateMovieSize(ProjektInfo* a) {
    if (!a)
        return -1;
    int32_t perSecond = -1;
    try {
        if (!GetEncoderBytesPerSecond(&perSecond))
            return -1;
    } catch (const CInfoException& e) {
        e.LogPlain(1);
        return -1;
    }
    const int32_t end = GetEndOfLastObject(a, 0);
    const int64_t seconds = static_cast<int64_t>(static_cast<double>(end) / RateOf(a) + 0.5);
    const int64_t size = static_cast<int64_t>(ScaledSizeEstimate(static_cast<uint64_t>(perSecond), seconds, -1.0));
    if (size <= 0)
        LogDiscMaker("EstimateMovieSize=%d (\"%s\", ProjectLength=%d, Samplerate=%d, BytesPerSecond=%d) !",
                     static_cast<int>(size), a->pi_FileName, end, a->pi_Periods, perSecond);
    return size;
}

int64_t EncoderBytesForSamples(int64_t samples) {
    int32_t perSecond = -1;
    try {
        if (!GetEncoderBytesPerSecond(&perSecond))
            return -1;
    } catch (const CInfoException&) {
        return -1;
    }
    return static_cast<int64_t>(perSecond) * samples / 44100;
}

TSmartSource PickSmartSource(const TSmartSegment* segments, size_t count) {
    // The table of the call: one row per file, kept in path order for the tie rule.
    std::map<std::string, TSmartSource> totals;
    for (size_t i = 0; i < count; ++i) {
        const TSmartSegment& s = segments[i];
        if (!s.path || !s.reader)
            continue;
        auto [it, added] = totals.try_emplace(s.path);
        if (added) {
            it->second.path = s.path;
            it->second.reader = s.reader;
        }
        it->second.samples += s.end - s.start;
    }
    TSmartSource best;
    for (const auto& [path, source] : totals)
        if (source.samples > best.samples)
            best = source;
    return best;
}

namespace {

// Steps 5 to 7: the smart-rendered part of the movie at its file's rate, the rest at the
// encoder's. 0 when nothing is copied.
int64_t SmartRenderEstimate(ProjektInfo* a, IWOXVideoExport* module, int32_t end, MovieEstimate& entry) {
    TReleased<IWOXCompressedVideoExport> compressed;
    if (FAILED(module->QueryInterface(IID_IWOXCompressedVideoExport, reinterpret_cast<void**>(&compressed.p))) ||
        !compressed.p)
        throw CInfoException(E_FAIL, "no IWOXCompressedVideoExport");
    CExportSegmenter segmenter;
    segmenter.Segment(0, end, a, module, compressed.p, 292);
    std::vector<std::string> paths;
    std::vector<TSmartSegment> segments;
    paths.reserve(static_cast<size_t>(segmenter.GetSegmentCount()));
    for (int32_t i = 0; i < segmenter.GetSegmentCount(); ++i) {
        CExportSegment s;
        if (!segmenter.GetSegment(i, &s) || !s.IsSmart() || !s.es_Source || !s.es_Source->ple_PI ||
            !s.es_Source->ple_PI->pi_VideoReader)
            continue;
        const ProjektInfo* source = s.es_Source->ple_PI;
        paths.push_back(std::string(source->pi_DirName) + source->pi_FileName);
        segments.push_back(TSmartSegment{nullptr, s.es_Start, s.es_End, source->pi_VideoReader});
    }
    for (size_t i = 0; i < segments.size(); ++i)
        segments[i].path = paths[i].c_str();
    const TSmartSource picked = PickSmartSource(segments.data(), segments.size());
    if (!picked.path) {
        GlobalLogPrintf(1, "%s: no appropriate file found", kAborted);
        return 0;
    }
    int64_t lengthMs = 0;
    HRESULT hr = picked.reader->GetStreamTime(2, 2, &lengthMs);
    if (FAILED(hr))
        throw CInfoException(hr, "media length");
    if (lengthMs == 0)
        throw CInfoException(E_FAIL, "media length 0");
    struct stat st {};
    if (::stat(picked.path, &st) != 0)
        throw CInfoException(E_FAIL, "file size");
    const uint32_t fileRate =
        static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) / static_cast<uint64_t>(lengthMs) * 1000);
    const double rate = RateOf(a);
    const double smartSeconds = static_cast<double>(picked.samples) / rate;
    const double f =
        1.08 - 0.08 * smartSeconds / (static_cast<uint32_t>(lengthMs) * 0.001 + 0.5);
    const int64_t smartBytes =
        static_cast<int64_t>(ScaledSizeEstimate(fileRate, static_cast<int64_t>(smartSeconds), f));
    int32_t perSecond = -1;
    if (!GetEncoderBytesPerSecond(&perSecond))
        throw CInfoException(E_FAIL, "encoder bitrate");
    const double restSeconds = (static_cast<double>(end) - static_cast<double>(picked.samples)) / rate;
    if (restSeconds < 0)
        throw CInfoException(E_FAIL, "negative rest");
    const int64_t restBytes = static_cast<int64_t>(
        ScaledSizeEstimate(static_cast<uint64_t>(perSecond), static_cast<int64_t>(restSeconds), -1.0));
    entry.smartSeconds = smartSeconds;
    entry.smartBytes = smartBytes;
    const int64_t result = restBytes + smartBytes;
    LogDiscMaker("EstimateMovieSizeEx: \"%s\"==%lld", a->pi_FileName, static_cast<long long>(result));
    return result;
}

} // namespace

int64_t EstimateMovieSizeEx(ProjektInfo* a) {
    int64_t result = 0;
    try {
        IWOXVideoExport* module = GetDiscEncoderModule();
        if (!a || a->pi_Periods < 1 || !module)
            throw CInfoException(E_INVALIDARG, "no arrangement or encoder");
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = 639;
        const HRESULT hr = module->GetExportInfo(&info, nullptr);
        if (FAILED(hr))
            throw CInfoException(hr, "QueryFormatInfo");
        const int32_t end = GetEndOfLastObject(a, 1);
        if (end <= 10000)
            GlobalLogPrintf(1, "CDiscMaker::EstimateMovieSizeEx: GetEndOfLastObject=%d (short!)", end);
        MovieEstimateCache& cache = GetMovieEstimateCache();
        auto it = cache.find(a);
        if (it == cache.end())
            it = cache.emplace(a, MovieEstimate{static_cast<double>(end) / a->pi_Periods, 0, 0}).first;
        it->second.smartSeconds = 0;
        it->second.smartBytes = 0;
        if (!(info.vsi_Flags & kSmartActive))
            GlobalLogPrintf(1, "%s: no smart rendering activated", kAborted);
        else if (end > 0)
            result = SmartRenderEstimate(a, module, end, it->second);
    } catch (const CInfoException& e) {
        e.Log(1, kAborted);
        result = 0;
    }
    if (result <= 0)
        result = EstimateMovieSize(a);
    return result;
}
