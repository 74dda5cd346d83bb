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

#include <algorithm>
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

namespace {

// A row of the per-call table: a file's path, kept in place (no allocation for the usual few
// files), its copied samples and the reader of the first project naming it.
struct TSmartRow {
    char path[2 * MAX_PATH];
    size_t length;
    int64_t samples;
    IWOXVideoStream* reader;
    const ProjektInfo* source; // the first project of the row, for the run look-up
};

int ComparePaths(const TSmartRow& a, const TSmartRow& b) {
    const int c = std::memcmp(a.path, b.path, std::min(a.length, b.length));
    return c ? c : (a.length < b.length ? -1 : a.length > b.length ? 1 : 0);
}

} // namespace

namespace {

// The table of one call: a row per file, kept in place for the usual few files. A project's row
// is found by its path once, then by the project.
class CSmartTable {
public:
    // The samples of the project's file; out of line, so that the walk over the segments stays
    // small (it calls here only where the source changes).
    [[gnu::noinline]] int64_t* RowOf(const ProjektInfo* source) {
        for (size_t k = 0; k < m_knownCount; ++k) {
            const TKnown& known = Known(k);
            if (known.source == source)
                return &Row(known.row).samples;
        }
        // The new row is written where it would go and kept only when no earlier row names the
        // same file.
        if (m_count >= kInPlace)
            m_moreRows.emplace_back();
        TSmartRow& candidate = Row(m_count);
        const size_t dir = strnlen(source->pi_DirName, sizeof source->pi_DirName);
        const size_t name = strnlen(source->pi_FileName, sizeof source->pi_FileName);
        std::memcpy(candidate.path, source->pi_DirName, dir);
        std::memcpy(candidate.path + dir, source->pi_FileName, name);
        candidate.length = dir + name;
        candidate.samples = 0;
        candidate.reader = source->pi_VideoReader;
        candidate.source = source;
        size_t row = m_count;
        for (size_t i = 0; i < m_count; ++i)
            if (ComparePaths(Row(i), candidate) == 0) {
                row = i;
                break;
            }
        if (row == m_count)
            ++m_count;
        else if (m_count >= kInPlace)
            m_moreRows.pop_back();
        const TKnown known{source, row};
        if (m_knownCount < kInPlace)
            m_known[m_knownCount] = known;
        else
            m_moreKnown.push_back(known);
        ++m_knownCount;
        return &Row(row).samples;
    }
    // The file with the most samples, the first in path order on a tie; null for none.
    const TSmartRow* Best() const {
        const TSmartRow* best = nullptr;
        for (size_t i = 0; i < m_count; ++i) {
            const TSmartRow& r = Row(i);
            if (!best || r.samples > best->samples || (r.samples == best->samples && ComparePaths(r, *best) < 0))
                best = &r;
        }
        return best;
    }

private:
    static constexpr size_t kInPlace = 8;
    struct TKnown {
        const ProjektInfo* source;
        size_t row;
    };
    TSmartRow& Row(size_t i) { return i < kInPlace ? m_rows[i] : m_moreRows[i - kInPlace]; }
    const TSmartRow& Row(size_t i) const { return i < kInPlace ? m_rows[i] : m_moreRows[i - kInPlace]; }
    const TKnown& Known(size_t k) const { return k < kInPlace ? m_known[k] : m_moreKnown[k - kInPlace]; }

    TSmartRow m_rows[kInPlace];
    std::vector<TSmartRow> m_moreRows;
    size_t m_count = 0;
    TKnown m_known[kInPlace];
    std::vector<TKnown> m_moreKnown;
    size_t m_knownCount = 0;
};

} // namespace

TSmartSource PickSmartSource(const std::vector<CExportSegment>& segments) {
    CSmartTable table;
    // Consecutive segments of one object share its source: the object is checked once per run.
    const PlayListEntry* lastObject = nullptr;
    const ProjektInfo* lastSource = nullptr;
    int64_t* total = nullptr; // the row of the last source, which its run goes to at its end
    int64_t run = 0;
    for (const CExportSegment& s : segments) {
        if (!s.IsSmart())
            continue;
        if (s.es_Source != lastObject) {
            if (!s.es_Source || !s.es_Source->ple_PI || !s.es_Source->ple_PI->pi_VideoReader)
                continue;
            lastObject = s.es_Source;
            const ProjektInfo* source = s.es_Source->ple_PI;
            if (source != lastSource) {
                if (total)
                    *total += run;
                run = 0;
                // The vector of rows beyond the first few may move: the row is asked for again.
                total = table.RowOf(source);
                lastSource = source;
            }
        }
        run += s.es_End - s.es_Start;
    }
    if (total)
        *total += run;
    const TSmartRow* best = table.Best();
    if (!best || best->samples <= 0)
        return TSmartSource{};
    return TSmartSource{std::string(best->path, best->length), best->samples, best->reader};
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
    std::vector<CExportSegment> segments(static_cast<size_t>(segmenter.GetSegmentCount()));
    for (int32_t i = 0; i < segmenter.GetSegmentCount(); ++i)
        segmenter.GetSegment(i, &segments[static_cast<size_t>(i)]);
    const TSmartSource picked = PickSmartSource(segments);
    if (picked.path.empty()) {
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
    if (::stat(picked.path.c_str(), &st) != 0)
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
