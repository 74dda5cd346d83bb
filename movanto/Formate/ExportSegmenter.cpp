/*
 * Cuts an export's time range into gap-free, ascending segments and decides for each how its
 * pictures are produced: copied from the source, fetched in YUY2, taken from a still picture, or
 * rendered. Segment runs the whole chain: object and fade borders become edges, edges become
 * segments, Decide picks a mode from the objects covering a segment, and a last step merges the
 * list or plans stills. The lookups and AnalyseSegments read what the latest Segment call left
 * behind, so Segment has to come first. Positions are inclusive at both ends throughout, which is
 * why so many borders are written as P - 1 or P + 1.
 */
#include "Formate/ExportSegmenter.h"

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "model/ObjectListServices.h"
#include "model/ProjectFinding.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"
#include "Formate/ExportHelper.h"
#include "Formate/SmartCopier.h"
#include "Formate/StoredMpegSound.h"
#include "Formate/import/AudioReader.h"
#include "Formate/import/ImportInterfaces.h"
#include "frames/MediaSubtypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {

// The type code of an MPEG stream exporter.
constexpr uint32_t kMpegStreamType = 0x2000000u;

bool IsEmptyFlags(const CEffFlags& f) {
    return !f.Word(0) && !f.Word(1) && !f.Word(2) && !f.Word(3);
}

// On success the caller owns one reference and must Release it. A null object and a refused
// interface both give null, so callers need just one test.
template <typename T> T* QueryOf(IUnknown* object, REFIID iid) {
    T* out = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out))))
        return nullptr;
    return out;
}

bool TrackMuted(const SampleInfo* track) {
    return (track->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE) != 0;
}

// Calls f with each object and its track, in list order, leaving out muted tracks. Segment uses it
// both for the edges and for the covering objects, so a muted object neither cuts a segment nor
// forces a render.
template <typename F> void ForEachObject(ProjektInfo* a, F&& f) {
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (TrackMuted(t))
            continue;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            f(o, t);
    }
}

// Searches muted tracks as well, and gives null when the object is on none of the arrangement's
// tracks.
const SampleInfo* TrackOf(ProjektInfo* a, const PlayListEntry* object) {
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o == object)
                return t;
    return nullptr;
}

// The object's end on the timeline: a loaded movie's objects carry no separate end of a drag.
int64_t EndOf(const PlayListEntry* o) {
    return o->ple_TempEndZeit > o->ple_StartZeit ? o->ple_TempEndZeit : o->ple_EndZeit;
}

// An object without a sample has kind 0. That matches neither sound, picture nor video in the
// tests below, so Decide renders a segment that holds one.
uint32_t KindOf(const PlayListEntry* o) {
    return o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// No object but sound on any track (a muted one too: its pictures are shown) meets [start, end]
// beside the object.
bool AloneInPicture(ProjektInfo* a, const PlayListEntry* object, int64_t start, int64_t end) {
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            const uint32_t k = KindOf(o);
            // Kind 0 is not sound by this test, so an object without a sample counts as something
            // visible and makes the answer false.
            const bool sound = (k & 0x23u) && !(k & 0x2010u);
            if (o != object && !sound && o->ple_StartZeit <= end && EndOf(o) >= start)
                return false;
        }
    return true;
}

// A fade hits [start, end] when its closed interval meets the range.
bool FadeHit(const PlayListEntry* o, int64_t start, int64_t end) {
    // A fade-in covers its start up to start + length - 1: with start 1000 and length 100 that is
    // 1000 to 1099, and a segment beginning at 1100 is not hit. Segment cuts at exactly this
    // border, so the part after the fade can still be copied.
    if (o->ple_StartOffset > 0) {
        const int64_t a = o->ple_StartZeit, b = int64_t(o->ple_StartZeit) + o->ple_StartOffset - 1;
        if (a <= end && b >= start)
            return true;
    }
    // A fade-out covers end - length up to the end itself. Segment puts a begin edge on the same
    // first position, which keeps the part before it free of the fade.
    if (o->ple_TempEndOffset > 0) {
        const int64_t a = EndOf(o) - o->ple_TempEndOffset, b = EndOf(o);
        if (a <= end && b >= start)
            return true;
    }
    return false;
}

// The object's animated effect parameters, then its track's effects.
int32_t ObjectAndTrackEffects(ProjektInfo* a, const PlayListEntry* o) {
    if (!IsEmptyFlags(o->ple_CurveActive))
        return 4;
    if (const SampleInfo* t = TrackOf(a, o); t && !IsEmptyFlags(t->si_EffFlags))
        return 5;
    return 0;
}

// The display aspect ratio of a video source's project; 0 when it tells only its storage shape
// (720/576, 720/480), which is no display aspect of its own.
double SourceAspect(const ProjektInfo* project, const RECT& r) {
    // The project's 1.334741 is treated as 4:3 before the comparison with the picture's shape. A
    // 720 by 576 source whose project says 1.25 gives 0, because 720 / 576 is 1.25. A 640 by 480
    // source at 4:3 gives 0 as well. Callers take 0 as nothing to compare and let the source pass.
    double aspect = project->pi_AspectRatio;
    if (std::fabs(aspect - 1.334741) <= 1e-6)
        aspect = 4.0 / 3.0;
    if (r.bottom > r.top && std::fabs(aspect - double(r.right - r.left) / (r.bottom - r.top)) <= 1e-6)
        return 0;
    return aspect;
}

} // namespace

// The table is indexed by the mode's number, so its order has to follow the mode values and a new
// mode needs both an entry and a wider range check. Numbers outside 0 to 6 give "Unknown" instead
// of reading past the table.
const char* SegmentModeName(int32_t mode) {
    static const char* const kNames[] = {"Render",       "StillFrames", "SmartRenderGm", "TryYuy2",
                                         "DvCompressed", "DvSmartCopy", "SmartRenderMc"};
    return mode >= 0 && mode <= 6 ? kNames[mode] : "Unknown";
}

namespace {

// Selects which tests EffectsOf runs: time stretch counts for Video alone, and the active effect
// parameters are left out for Audio.
enum class EffectTest { Still, StillIgnoringPictureFlags, Video, Audio };

// The effect tests share their order: fade, volume, (time stretch for video,) the active effect
// parameters (not for audio), the animated ones, the track's effects.
int32_t EffectsOf(ProjektInfo* a, const PlayListEntry* o, int64_t start, int64_t end, EffectTest test) {
    // A missing arrangement is an error, while a missing object simply has no effects. Otherwise
    // the first test that hits decides the result, and its number tells which one it was: 1 fade,
    // 2 volume, 7 time stretch, 3 active parameters, 4 animated ones, 5 track effects. Callers
    // here just test for non-zero.
    if (!a)
        throw CInfoException(E_FAIL, "no arrangement");
    if (!o)
        return 0;
    if (FadeHit(o, start, end))
        return 1;
    // 0xFFFF is the volume that counts as unchanged; any other value is an effect, for pictures as
    // well as for sound.
    if (o->ple_Volume != 0xFFFF)
        return 2;
    if (test == EffectTest::Video && GetPLETSPSFactor(o, 256, a) != 1.0f)
        return 7;
    if (test != EffectTest::Audio) {
        // Works on a local set, so masking out flags 77 and 84 for a picture object leaves the
        // object's own flags as they are. Any other active flag still gives 3.
        CEffFlags set = o->ple_FXActive;
        if (test == EffectTest::StillIgnoringPictureFlags && (KindOf(o) & SI_PICTURE))
            set.AndWith(CEffFlags::FromFlagNumber(77).Or(CEffFlags::FromFlagNumber(84)).Not());
        if (!IsEmptyFlags(set))
            return 3;
    }
    return ObjectAndTrackEffects(a, o);
}

} // namespace

int32_t CheckStillEffects(ProjektInfo* a, const PlayListEntry* o, int64_t start, int64_t end,
                          bool ignorePictureFlags) {
    return EffectsOf(a, o, start, end,
                     ignorePictureFlags ? EffectTest::StillIgnoringPictureFlags : EffectTest::Still);
}

int32_t CheckVideoEffects(ProjektInfo* a, const PlayListEntry* o, int64_t start, int64_t end) {
    return EffectsOf(a, o, start, end, EffectTest::Video);
}

int32_t CheckAudioEffects(ProjektInfo* a, const PlayListEntry* o, int64_t start, int64_t end) {
    return EffectsOf(a, o, start, end, EffectTest::Audio);
}

void CExportSegmenter::Segment(int64_t start, int64_t end, ProjektInfo* arrangement,
                               IWOXVideoExport* exporter, IWOXCompressedVideoExport* compressed,
                               uint32_t flags) {
    // The results of the previous call go first, so a call that throws on its arguments leaves no
    // old segments for the lookups to find.
    m_segments.clear();
    m_plain.clear();
    m_dp4 = false;
    if (end < start)
        throw CInfoException(E_INVALIDARG, "CExportSegmenter::Segment: end before start");
    if (!arrangement || !exporter)
        throw CInfoException(E_POINTER, "CExportSegmenter::Segment: no arrangement or exporter");
    m_start = start;
    m_end = end;
    m_flags = flags;
    m_arrangement = arrangement;
    m_compressed = compressed;
    m_exportInfo = ExporterStreamInfo{};
    m_exportInfo.vsi_Size = sizeof m_exportInfo;
    m_exportInfo.vsi_ValidMask = 0xFFFFFFFFu;
    // Whether the exporter takes YUY2 or YV12 pictures (each answer 0 means yes).
    m_exportYuy2 = m_exportYv12 = false;
    bool colours = false;
    if (auto* formats = QueryOf<IWOXColorFormatSupport>(exporter, IID_IWOXColorFormatSupport)) {
        colours = true;
        m_exportYuy2 = formats->SetColorFormat(MEDIASUBTYPE_YUY2, 0, 4) == S_OK;
        m_exportYv12 = formats->SetColorFormat(MEDIASUBTYPE_YV12, 0, 4) == S_OK;
        formats->Release();
    }
    // The exporter's format is fetched just for the cases that use it. Otherwise m_exportInfo
    // keeps its zeroes, and no copy mode can come out: TrySmartCopy needs the compressed interface
    // and a smart flag, TryYuy2 needs an exporter that accepted YUY2, and without video there is
    // no video object to try.
    if ((compressed && (flags & (SEGF_MPEG_SMART | SEGF_SMART))) || (colours && !(flags & SEGF_NO_VIDEO))) {
        const HRESULT hr = exporter->GetExportInfo(&m_exportInfo, nullptr);
        if (FAILED(hr))
            throw CInfoException(hr, "CExportSegmenter::Segment: GetExportInfo failed");
    }

    // Edges: every object's clipped span, its fades' ends, and the range itself.
    std::vector<Edge> edges;
    // A begin edge marks the first position of something, an end edge its last. An object from 0
    // to 999 with a fade-in of 100 gives begin 0, end 99, begin 100 and end 999, and so the
    // segments 0-99 and 100-999. The fade borders are added only when they lie strictly inside the
    // clipped span, which also drops them for a fade of length 0.
    ForEachObject(arrangement, [&](PlayListEntry* o, SampleInfo*) {
        if (o->ple_StartZeit > end || EndOf(o) < start)
            return;
        const int64_t s = std::max<int64_t>(start, o->ple_StartZeit), e = std::min<int64_t>(end, EndOf(o));
        edges.push_back({s, true});
        edges.push_back({e, false});
        const int64_t t = int64_t(o->ple_StartZeit) + o->ple_StartOffset;
        if (t > s && t < e) {
            edges.push_back({t - 1, false});
            edges.push_back({t, true});
        }
        const int64_t d = EndOf(o) - o->ple_TempEndOffset;
        if (d > s && d < e) {
            edges.push_back({d, true});
            edges.push_back({d - 1, false});
        }
    });
    // The range's own borders make the segments cover start to end even where there are no
    // objects, or none at all.
    edges.push_back({start, true});
    edges.push_back({end, false});
    // At equal positions the begin edge has to come first. With 0 open, begin 5 and end 5 give 0-4
    // and 5-5. The other way round, the end would close 0-5 and the begin would then produce a
    // segment from 6 to 4.
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
        return x.position != y.position ? x.position < y.position : (x.begin && !y.begin);
    });
    // Several objects often share a border, as sound and picture placed together do. Duplicates
    // are dropped because a second begin at the same position would close the segment that the
    // first one has just opened.
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](const Edge& x, const Edge& y) {
                                return x.position == y.position && x.begin == y.begin;
                            }),
                edges.end());

    // Segments in one pass: a pending start and an open segment.
    bool pending = false, open = false;
    int64_t p = 0, openStart = 0;
    auto emit = [&](int64_t s, int64_t e) {
        CExportSegment seg;
        seg.es_Start = s;
        seg.es_End = e;
        m_segments.push_back(seg);
    };
    for (const Edge& edge : edges) {
        const int64_t P = edge.position;
        if (edge.begin) {
            if (!open) {
                if (!pending || p == P) {
                    open = true;
                    openStart = P;
                    pending = false;
                } else {
                    // The stretch between the last closed segment and this begin has to become a
                    // segment too, or the list would have a hole. With p at 500 and a begin at 600
                    // it emits 500-599 and goes on waiting from 600.
                    emit(p, P - 1);
                    p = P;
                }
            } else {
                emit(openStart, P == openStart ? openStart : P - 1);
                open = false;
                pending = true;
                p = P;
            }
        } else if (open) {
            emit(openStart, P);
            open = false;
            pending = true;
            p = P + 1;
        } else if (pending) {
            emit(p, P);
            p = P + 1;
        }
    }

    // The objects that wholly cover each segment, then each segment's mode.
    std::vector<std::vector<PlayListEntry*>> objects(m_segments.size());
    ForEachObject(arrangement, [&](PlayListEntry* o, SampleInfo*) {
        for (size_t i = 0; i < m_segments.size(); ++i)
            if (o->ple_StartZeit <= m_segments[i].es_Start && EndOf(o) >= m_segments[i].es_End)
                objects[i].push_back(o);
    });
    for (size_t i = 0; i < m_segments.size(); ++i) {
        // Decide returns the video object even when its segment ends up rendered, so m_plain also
        // records plain video where no copy mode was possible. Transitions are left out, and so
        // are stretches where another visible object lies beside the video.
        PlayListEntry* plain = Decide(m_segments[i], objects[i]);
        const CExportSegment& s = m_segments[i];
        if (!plain || (plain->ple_Flags2 & PLE2_TRANSITION) ||
            !AloneInPicture(arrangement, plain, s.es_Start, s.es_End))
            continue;
        // Neighbouring segments of the same object become one span. A video from 0 to 999 cut at
        // 500 by a sound's border gives one entry 0-999. The entries stay sorted by start, which
        // the binary search in PlainVideoOver relies on.
        if (!m_plain.empty() && m_plain.back().object == plain && m_plain.back().end + 1 >= s.es_Start)
            m_plain.back().end = std::max(m_plain.back().end, s.es_End);
        else
            m_plain.push_back({s.es_Start, s.es_End, plain});
    }
    // Must run before PostProcess, which joins neighbouring source stretches only after this call
    // has switched them to SEG_DP4_COPY.
    if (flags & SEGF_MPEG_SMART)
        UpdateExportEngineMode(exporter, objects);
    if (flags & SEGF_STILL_PLANNING)
        PlanStills(objects);
    else
        PostProcess();

    std::string summary;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        char line[160];
        const CExportSegment& s = m_segments[i];
        // The log numbers segments from 1, while GetSegment counts from 0. The length shown is end
        // minus start, so segment 0-99 is listed with 99 although it holds 100 positions.
        std::snprintf(line, sizeof line, "\n\t%d.: %lld-%lld (%lld) \tmode=%s", int(i + 1),
                      (long long)s.es_Start, (long long)s.es_End, (long long)(s.es_End - s.es_Start),
                      SegmentModeName(s.es_Mode));
        summary += line;
    }
    GlobalLogPrintf(0, "%ssummary%s%s", "ExportSegmenter: ", (flags & SEGF_ANALYSING) ? " (analyzing)" : "",
                    summary.c_str());
    // Both pointers are borrowed for the duration of this call. The helpers that read them, such
    // as TrySmartCopy and UpdateExportEngineMode, therefore work only from inside Segment; m_flags
    // and m_start stay set for the later queries.
    m_arrangement = nullptr;
    m_compressed = nullptr;
}

// Smart modes of a DV or MPEG export: the source's stored frames are taken over when the exporter
// accepts the reader's stream at the same frame rate and aspect ratio.
bool CExportSegmenter::TrySmartCopy(CExportSegment& segment, PlayListEntry* video) {
    // The result tells Decide whether the matter is settled, not whether a copy was chosen: true
    // ends the search, false lets TryYuy2 have a go. The segment is changed only when a smart mode
    // is really set.
    const uint32_t type = m_exportInfo.vsi_FormatCode;
    if (!m_compressed || !(m_flags & (SEGF_MPEG_SMART | SEGF_SMART)) ||
        (type != 8 && type != kMpegStreamType) || !video->ple_PI || !video->ple_PI->pi_VideoReader)
        return false;
    IWOXVideoStream* reader = video->ple_PI->pi_VideoReader;
    VideoStreamInfo source{};
    source.vsi_Size = sizeof source;
    source.vsi_ValidMask = 0x1;
    if (FAILED(reader->GetStreamInfo(&source)))
        return false;
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
    const auto sameRate = [&](double a, double b) {
        if (near(a, b))
            return true;
        // The short and the exact NTSC rates count as equal. The table is needed above all for
        // 23.97 against 24000/1001, about 23.976: they differ by 0.006, more than the tolerance of
        // about 0.0024 in the last test would allow.
        const double pairs[][2] = {{29.97, 30000.0 / 1001}, {59.94, 60000.0 / 1001}, {23.97, 24000.0 / 1001}};
        for (const auto& p : pairs)
            if ((near(a, p[0]) || near(a, p[1])) && (near(b, p[0]) || near(b, p[1])))
                return true;
        // The writers keep 29.97 as a float.
        return std::fabs(a - b) <= 1e-4 * b;
    };
    if (!sameRate(m_exportInfo.vsi_FrameRate, source.vsi_FrameRate)) {
        GlobalLogPrintf(0, "\r\n\t-> %s (different framerate: export=%f, source=%f)", "no smart render",
                        m_exportInfo.vsi_FrameRate, source.vsi_FrameRate);
        return false;
    }
    const double aspect = SourceAspect(video->ple_PI, source.vsi_Source);
    if (aspect > 0 && !near(aspect, m_exportInfo.vsi_AspectRatio)) {
        GlobalLogPrintf(0, "\r\n\t-> render (different aspect ratio, Export=%f, Source=%f)",
                        m_exportInfo.vsi_AspectRatio, aspect);
        return false;
    }
    // Compared with S_OK and not with FAILED, because the refusals 0x40002 and 0x40004 are
    // positive and would pass as success.
    const HRESULT hr = m_compressed->CheckSource(reader, (m_flags & SEGF_ANALYSING) ? 0x800u : 0u);
    if (hr != S_OK) {
        GlobalLogPrintf(0, "\r\n\t-> %s (CheckReaderCompatibility(Video) failed %s)", "no smart render",
                        hr == HRESULT(0x40004)   ? " - smart is suppressed by reader"
                        : hr == HRESULT(0x40002) ? " - not compatible"
                                                 : "");
        return false;
    }
    if (type == kMpegStreamType) {
        // An MPEG segment shorter than a second is rendered.
        const int64_t periods = std::max<int64_t>(1, m_arrangement->pi_Periods);
        // Whole seconds by integer division of end minus start. At 48000 positions per second,
        // 0-47999 gives 0 and is rendered, while 0-48000 gives 1 and can be copied.
        const int32_t seconds = int32_t(uint32_t((segment.es_End - segment.es_Start) / periods));
        if (seconds < 1) {
            GlobalLogPrintf(0, "\r\n\t-> %s (segment to short - %d < %d)", "no smart render", seconds, 1);
            // Returns true with the mode still at render, so a segment that is too short does not
            // go on to the YUY2 attempt.
            return true;
        }
        if (source.vsi_FrameRate <= 0)
            throw CInfoException(E_FAIL, "CExportSegmenter: the smart source has no frame rate");
        CkSrInfo info;
        info.sr_Object = video;
        info.sr_SourcePath = SourceFileOf(video);
        // The difference between source position and timeline position, constant over an object.
        // An object at 1000 that plays from sample 5000 has 4000. Cut it at 3000 and the second
        // part plays from 7000, again 4000, which is how PostProcess recognises that the source
        // simply runs on.
        info.sr_SourceOffset = int64_t(video->ple_StartSample) - int64_t(video->ple_StartZeit);
        info.sr_FirstFrame = SourceFrameAt(video, segment.es_Start, source.vsi_FrameRate);
        info.sr_LastFrame = SourceFrameAt(video, segment.es_End, source.vsi_FrameRate);
        segment.es_Mode = SEG_SMART_RENDER_MC;
        segment.es_Source = video;
        // Kind 4 marks a segment that carries source information in es_SrInfo, and
        // UpdateExportEngineMode accepts no other kind. The other paths set 1 for DV, 2 for YUY2
        // and 3 for a still picture.
        segment.es_SourceKind = 4;
        segment.es_SrInfo = std::move(info);
        return true;
    }
    // SEGF_SMART decides between the two DV modes. No es_SrInfo is stored here, so these segments
    // are not joined as source stretches in PostProcess.
    segment.es_Mode = (m_flags & SEGF_SMART) ? SEG_DV_SMART_COPY : SEG_DV_COMPRESSED;
    segment.es_Source = video;
    segment.es_SourceKind = 1;
    return true;
}

// The video object's pictures fetched in YUY2 and handed on as they are: the exporter must take
// YUY2 or YV12, the picture must have the export's size, fields and aspect ratio, and the source's
// reader must deliver YUY2.
void CExportSegmenter::TryYuy2(CExportSegment& segment, PlayListEntry* video) {
    static const char* const kWhat = "don't render special color";
    // Each early return below leaves the segment untouched, so it stays a render segment and the
    // log line gives the reason.
    IWOXVideoStream* reader = video->ple_PI ? video->ple_PI->pi_VideoReader : nullptr;
    if (!reader) {
        GlobalLogPrintf(0, "\r\n\t-> %s (no video reader...)", kWhat);
        return;
    }
    VideoStreamInfo source{};
    source.vsi_Size = sizeof source;
    source.vsi_ValidMask = 0x1;
    if (FAILED(reader->GetStreamInfo(&source))) {
        GlobalLogPrintf(0, "\r\n\t-> render (GetStreamInfo failed)");
        return;
    }
    const double aspect = SourceAspect(video->ple_PI, source.vsi_Source);
    if (aspect > 0 && std::fabs(aspect - m_exportInfo.vsi_AspectRatio) > 1e-6) {
        GlobalLogPrintf(0, "\r\n\t-> render (different aspect ratio, Export=%f, Source=%f)",
                        m_exportInfo.vsi_AspectRatio, aspect);
        return;
    }
    if (!m_exportYuy2 && !m_exportYv12) {
        GlobalLogPrintf(0, "\r\n\t-> %s (The Exporter don't support YUY2 and YV12)", kWhat);
        return;
    }
    // The source's fields are the object's setting; the export's count only when it states them.
    const uint32_t fields = video->ple_InterlaceMode & 3u;
    // Settings 1 and 2 are compared as they are; 0 and 3 both become 0, which then has to match
    // the field order the exporter states.
    const uint32_t sourceFields = fields == 1 || fields == 2 ? fields : 0;
    if (!(m_exportInfo.vsi_ValidMask & VSI_MASK_FIELD_ORDER) || m_exportInfo.vsi_FieldOrder != sourceFields) {
        GlobalLogPrintf(0, "\r\n\t-> %s (different interlace mode)", kWhat);
        return;
    }
    const RECT& e = m_exportInfo.vsi_Source;
    const RECT& r = source.vsi_Source;
    // All four borders are compared, so a picture of the same size at another offset is refused
    // too.
    if (e.left != r.left || e.top != r.top || e.right != r.right || e.bottom != r.bottom) {
        GlobalLogPrintf(0, "\r\n\t-> %s (different resolution)", kWhat);
        return;
    }
    bool readerYuy2 = false;
    if (auto* formats = QueryOf<IWOXColorFormatSupport>(reader, IID_IWOXColorFormatSupport)) {
        readerYuy2 = formats->SetColorFormat(MEDIASUBTYPE_YUY2, 0, 4) == S_OK;
        formats->Release();
    }
    // An exporter that takes only YV12 passes the earlier colour test but stops here, since the
    // mode set below needs YUY2 on both sides.
    if (!m_exportYuy2 || !readerYuy2) {
        GlobalLogPrintf(0, "\r\n\t-> %s (no appropriate mode found)", kWhat);
        return;
    }
    segment.es_Mode = SEG_TRY_YUY2;
    segment.es_Source = video;
    segment.es_SourceKind = 2;
}

namespace {

// The stored-sound family of an audio reader's kind as the GOP copy names it; 0 none it takes.
// The import modules' readers (one kind for all of them) deliver PCM of whatever the file
// stores: their source's family is the file's own.
int32_t Dp4AudioType(uint32_t kind, const std::string& source) {
    // The result 0 makes UpdateExportEngineMode give up GOP copying for the whole export, not just
    // for one segment.
    if (kind == ARI_KIND_IMPORT_MODULE)
        return StoredMpegSoundOfFile(source.c_str());
    if (kind >= 7 && kind <= 10)
        return STORED_SOUND_MPEG;
    if (kind == 13)
        return STORED_SOUND_LPCM;
    return STORED_SOUND_NONE;
}

// The sound object holds the video file's own sound: read from that file, or written from it
// into a WAVE file of its own when the video was placed (the object names the video as its
// source file; the project, flagged as a video's sound, its video while it is open and the file
// it was written from once saved).
bool IsSoundOfFile(const PlayListEntry* sound, const std::string& video) {
    if (!sound || !sound->ple_PI)
        return false;
    const ProjektInfo* p = sound->ple_PI;
    if (SourceFileOf(sound) == video || video == sound->ple_SourceFileName)
        return true;
    // Reached when the sound object does not name the video itself. The project's file name is
    // checked for being non-empty first, so an unnamed project cannot match an empty video path.
    return (p->pi_Flags & PI_FLAG_AUDIO_OF_VIDEO) &&
           (video == p->pi_ParentVideoFilePath ||
            (p->pi_SourceFileName[0] && strcasecmp(p->pi_SourceFileName, video.c_str()) == 0));
}

// The one sound object of a segment's objects; null for none or several.
const PlayListEntry* SoundOf(const std::vector<PlayListEntry*>& objects) {
    const PlayListEntry* found = nullptr;
    for (const PlayListEntry* o : objects) {
        const uint32_t k = KindOf(o);
        if ((k & 0x23u) && !(k & 0x2010u)) {
            if (found)
                return nullptr;
            found = o;
        }
    }
    return found;
}

} // namespace

void CExportSegmenter::UpdateExportEngineMode(IWOXVideoExport* exporter,
                                              const std::vector<std::vector<PlayListEntry*>>& objects) {
    // GOP copying is all or nothing: m_dp4 is set, and the modes are changed, only after every
    // segment longer than one position has passed. A plain refusal is a return that leaves the
    // modes as they were, while an interface that fails unexpectedly throws.
    m_dp4 = false;
    if (!exporter || !m_arrangement)
        throw CInfoException(E_FAIL, "CExportSegmenter::UpdateExportEngineMode: no exporter or arrangement");
    ExporterStreamInfo info{};
    info.vsi_Size = sizeof info;
    info.vsi_ValidMask = 0xFFFFFFFFu;
    HRESULT hr = exporter->GetExportInfo(&info, nullptr);
    if (FAILED(hr))
        throw CInfoException(hr, "CExportSegmenter::UpdateExportEngineMode: GetExportInfo failed");
    if (info.vsi_FormatCode != kMpegStreamType || !(info.vsi_Flags & 0x8u))
        return;
    const auto no = [](const char* reason) {
        GlobalLogPrintf(0, "CExportSegmenter::UpdateExportEngineMode: no DP4 smart (%s)", reason);
    };
    if (auto* copy = QueryOf<IWOXDp4SmartCopyVideoExport>(exporter, IID_IWOXDp4SmartCopyVideoExport)) {
        // Only the presence of the interface matters here, so the reference is given back at once.
        copy->Release();
    } else {
        no("no IWOXDp4SmartCopyVideoExport");
        return;
    }
    auto* parameter = QueryOf<IWOXParameter>(exporter, IID_IWOXParameter);
    if (!parameter)
        return;
    const auto read = [&](uint32_t id, uint32_t type, uint32_t* value) {
        // Type and size go in by address, so fresh copies are made for each call and nothing the
        // exporter writes there reaches the next read.
        uint32_t t = type, size = 4;
        return SUCCEEDED(parameter->GetParameter(id, &t, value, &size, 0));
    };
    uint32_t gopCopy = 0, diskType = 0;
    const bool gopCopyRead = read(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &gopCopy);
    const bool diskTypeRead = read(16, 7, &diskType);
    parameter->Release();
    if (!(m_flags & SEGF_DP4_ANY_PARAMETER) && (!gopCopyRead || !gopCopy)) {
        no("no PAI_ENC_ACTIVE_MPEG_GOP_COPY(_TEMP)");
        return;
    }
    if (!diskTypeRead) {
        no("couldn't get PAI_ENC_DISKTYPE");
        return;
    }
    if (diskType != 1 && diskType != 2) {
        no("no DVD type");
        return;
    }
    // The export's aspect ratio: the arrangement's where the exporter follows it, else its own.
    double aspect = info.vsi_AspectRatio;
    if (auto* settings = QueryOf<IWOXExportSettings>(exporter, IID_IWOXExportSettings)) {
        ExportSettingValues v{};
        v.esv_Size = sizeof v;
        hr = settings->DoWithSettings(&v, ESV_CHECK | ESV_CAPABILITIES);
        settings->Release();
        if (FAILED(hr))
            throw CInfoException(hr, "CExportSegmenter::UpdateExportEngineMode: DoWithSettings failed");
        // SetAspectRatio is reached only when the automatic aspect is on. The arrangement's ratio
        // becomes the measure for the sources only if that call answers S_OK; otherwise the
        // exporter's own ratio stays in force.
        if ((v.esv_AutoAspect & ESV_AUTO_ASPECT_ON) &&
            CExportHelper::SetAspectRatio(exporter, m_arrangement->pi_AspectRatio) == S_OK)
            aspect = m_arrangement->pi_AspectRatio;
    }
    int32_t width = 0, height = 0, channels = 0, audioType = -1, dp4Type = 0;
    bool first = true;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        CExportSegment& s = m_segments[i];
        // One-position segments are no obstacle, because PostProcess later folds them into a
        // neighbour. They could not have passed anyway: TrySmartCopy leaves anything under a
        // second at render.
        if (s.es_Start == s.es_End)
            continue;
        if (s.es_Mode != SEG_SMART_RENDER_MC) {
            no("ONE segment -> eSmartRenderDefault != Segment.es_Mode");
            return;
        }
        CkSrInfo* sr = s.es_SourceKind == 4 && s.es_SrInfo ? &*s.es_SrInfo : nullptr;
        if (!sr) {
            no("NULL == pMcSr");
            return;
        }
        ProjektInfo* source = sr->sr_Object ? sr->sr_Object->ple_PI : nullptr;
        if (!source || !source->pi_VideoReader)
            throw CInfoException(E_FAIL, "CExportSegmenter::UpdateExportEngineMode: no reader");
        VideoStreamInfo stream{};
        stream.vsi_Size = sizeof stream;
        stream.vsi_ValidMask = 0xFFFFFFFFu;
        hr = source->pi_VideoReader->GetStreamInfo(&stream);
        if (FAILED(hr))
            throw CInfoException(hr, "CExportSegmenter::UpdateExportEngineMode: GetStreamInfo failed");
        if (stream.vsi_Flags & 0x10000u) {
            no("VIDS_FLAGS_SUPPRESS_SMART");
            return;
        }
        const RECT& r = stream.vsi_Source;
        // Right and bottom serve as width and height below, which holds only for a rectangle that
        // begins at 0,0.
        if (r.left != 0 || r.top != 0)
            throw CInfoException(E_FAIL,
                                 "CExportSegmenter::UpdateExportEngineMode: source rectangle not at 0,0");
        // The first segment examined sets width, height, channel count and sound kind; later ones
        // must equal it. The flag "first" keeps the starting zeroes from being compared.
        if (!first && r.right != width) {
            no("different width!");
            return;
        }
        if (!first && r.bottom != height) {
            no("different height!");
            return;
        }
        width = r.right;
        height = r.bottom;
        const double sourceAspect = SourceAspect(source, r);
        if (aspect < 0)
            aspect = sourceAspect;
        if (sourceAspect > 0 && std::fabs(sourceAspect - aspect) > 1e-6) {
            no("different aspectratio!");
            return;
        }
        // The stored sound goes with the pictures: the segment may hold no sound but the video's
        // own, an untouched object of the same file at the same place.
        const PlayListEntry* sound = SoundOf(objects[i]);
        // A sound object must run in step with the pictures. If the video's offset is 4000 and the
        // sound was moved 100 positions later, its offset is 3900 and the copy is refused. Fades,
        // volume or track effects on the sound refuse it too, since stored sound is taken over
        // unchanged.
        if (sound &&
            (!IsSoundOfFile(sound, sr->sr_SourcePath) ||
             int64_t(sound->ple_StartSample) - int64_t(sound->ple_StartZeit) != sr->sr_SourceOffset ||
             CheckAudioEffects(m_arrangement, sound, s.es_Start, s.es_End) != 0)) {
            no("the sound is not the source's own");
            return;
        }
        // The sound as its reader describes it (the sound's project's audio reader, else the
        // video's; the video's for a sound written from it, whose file holds only PCM); a reader
        // whose sound is not open yet describes it in its stream information.
        ProjektInfo* soundProject =
            sound && SourceFileOf(sound) == sr->sr_SourcePath ? sound->ple_PI : source;
        IWOXBasicAudioReader* audio = soundProject->pi_AudioReader;
        // The project's reader is borrowed while a queried one comes with a reference. The AddRef
        // makes both cases alike, so the single Release further down is right for either.
        if (audio)
            audio->AddRef();
        else
            audio = QueryOf<IWOXBasicAudioReader>(source->pi_VideoReader, IID_IWOXBasicAudioReader);
        if (!audio) {
            no("no IWOXBasicAudioReader");
            return;
        }
        WOXAudioReaderInfo stored{};
        stored.ari_Size = sizeof stored;
        hr = audio->GetAudioInfo(&stored, 0);
        audio->Release();
        // When the reader fails but the stream information states a sample rate, the sound is
        // described from there. It is entered as an import module's, which makes Dp4AudioType look
        // into the file for the stored family.
        if (FAILED(hr) && (stream.vsi_ValidMask & 0x40u) && stream.vsi_nSamplesPerSec) {
            stored.ari_Kind = ARI_KIND_IMPORT_MODULE;
            stored.ari_Format.nChannels = stream.vsi_nChannels;
            stored.ari_Format.nSamplesPerSec = stream.vsi_nSamplesPerSec;
            hr = S_OK;
        }
        if (FAILED(hr)) {
            no("no audio information");
            return;
        }
        if (!first && int32_t(stored.ari_Format.nChannels) != channels) {
            no("different channel count!");
            return;
        }
        channels = stored.ari_Format.nChannels;
        if (stored.ari_Format.nSamplesPerSec != info.vsi_nSamplesPerSec) {
            no("different samperate");
            return;
        }
        // One kind of stored sound for the whole stream: the readers' kind and the files' sound.
        const int32_t family = Dp4AudioType(stored.ari_Kind, sr->sr_SourcePath);
        // Both values are compared because readers of the import module kind can stand for
        // different stored families.
        if (!first && (int32_t(stored.ari_Kind) != audioType || family != dp4Type)) {
            no("different AudioType!");
            return;
        }
        audioType = int32_t(stored.ari_Kind);
        dp4Type = family;
        // Written before the remaining segments are checked, so a filled sr_Dp4AudioType alone
        // does not mean GOP copying; the segment's mode does.
        sr->sr_Dp4AudioType = family;
        if (!sr->sr_Dp4AudioType) {
            no("not supported DP4AudioType!");
            return;
        }
        first = false;
    }
    // Still true when there were no segments but one-position ones, in which case nothing was
    // examined and the modes stay as they are.
    if (first)
        return;
    m_dp4 = true;
    for (CExportSegment& s : m_segments)
        if (s.es_Mode == SEG_SMART_RENDER_MC)
            s.es_Mode = SEG_DP4_COPY;
}

PlayListEntry* CExportSegmenter::Decide(CExportSegment& segment, const std::vector<PlayListEntry*>& objects) {
    const PlayListEntry *video = nullptr, *picture = nullptr, *audio = nullptr;
    int32_t videos = 0, pictures = 0, audios = 0;
    bool renderVideo = false;
    // Sorts the covering objects into video, picture and sound. One object that fits none of them
    // settles the matter and ends the loop. Videos and pictures are not counted under
    // SEGF_NO_VIDEO, so such a segment stays at render with no source.
    for (const PlayListEntry* o : objects) {
        const uint32_t k = KindOf(o);
        if (k & (0x4000u | 0x10000u)) { // visualisation, video-effect and title objects
            renderVideo = true;
            break;
        }
        if ((k & SI_VIDEO) && !(k & 0x2023u)) {
            if (!(m_flags & SEGF_NO_VIDEO)) {
                video = o;
                ++videos;
            }
        } else if ((k & SI_PICTURE) && !(k & 0x33u)) {
            if (!(m_flags & SEGF_NO_VIDEO)) {
                picture = o;
                ++pictures;
            }
        } else if ((k & 0x23u) && !(k & 0x2010u)) {
            if (!(m_flags & SEGF_NO_AUDIO)) {
                audio = o;
                ++audios;
            }
        } else {
            renderVideo = true;
            break;
        }
    }
    (void)audio;
    (void)audios;
    if (!renderVideo) {
        // Two visible objects have to be mixed, so neither one's stored pictures can be used
        // alone. Sound objects do not count here.
        if (videos + pictures >= 2)
            renderVideo = true;
        else if (video && CheckVideoEffects(m_arrangement, video, segment.es_Start, segment.es_End))
            renderVideo = true;
        else if (picture &&
                 CheckStillEffects(m_arrangement, picture, segment.es_Start, segment.es_End, false))
            renderVideo = true;
    }
    if (!renderVideo && pictures == 1 && videos == 0 && (m_flags & SEGF_STILL_PICTURES)) {
        segment.es_Mode = SEG_STILL_FRAMES;
        segment.es_Source = const_cast<PlayListEntry*>(picture);
        segment.es_SourceKind = 3;
    } else if (!renderVideo && videos == 1 && pictures == 0 && segment.es_Mode == SEG_RENDER) {
        // The smart copy is tried first and the YUY2 path only if it declines. The video is
        // returned whatever they decide, because Segment records it as plain video even when the
        // segment is rendered.
        if (!TrySmartCopy(segment, const_cast<PlayListEntry*>(video)))
            TryYuy2(segment, const_cast<PlayListEntry*>(video));
        return const_cast<PlayListEntry*>(video);
    }
    return nullptr;
}

void CExportSegmenter::PostProcess() {
    // Adjacent render segments merge.
    std::vector<CExportSegment> merged;
    // Render 0-99, render 100-499 and copy 500-999 become render 0-499 and copy 500-999. Copy
    // segments are not joined here, since each has its own source data.
    for (const CExportSegment& s : m_segments) {
        if (!merged.empty() && merged.back().es_Mode == SEG_RENDER && s.es_Mode == SEG_RENDER)
            merged.back().es_End = s.es_End;
        else
            merged.push_back(s);
    }
    // One-sample segments join the segment before them (the first one the segment after it);
    // a run of them joins the last longer segment, so every position stays in a segment.
    std::vector<CExportSegment> out;
    for (size_t i = 0; i < merged.size(); ++i) {
        const CExportSegment& s = merged[i];
        if (s.es_Start != s.es_End || merged.size() == 1) {
            out.push_back(s);
        } else if (!out.empty()) {
            out.back().es_End = s.es_End;
        } else if (i + 1 < merged.size()) {
            // Changes an element the loop has not reached yet, so the next round already sees it
            // with the earlier start. With 0-0 followed by 1-499, the result is 0-499.
            merged[i + 1].es_Start = s.es_Start;
        } else {
            out.push_back(s);
        }
    }
    // Neighbouring segments of a whole-export GOP copy where the later one continues the earlier
    // one in the same source (the same source offset, its first picture next to the earlier one's
    // last) are one stretch of the source: its GOPs are copied whole, across the cut. The merged
    // record is the later one's with the earlier one's object and first picture. A stretch that
    // starts again elsewhere in the source stays a segment of its own, even a picture away. The
    // frame loop's smart segments stay apart: their pictures are found through the segment's
    // object, which holds only its own stretch, and the exporter joins consecutive pictures of a
    // source itself.
    std::vector<CExportSegment> runs;
    for (CExportSegment& s : out) {
        CExportSegment* before = runs.empty() ? nullptr : &runs.back();
        const CkSrInfo* a = before ? before->GetCkSrInfo() : nullptr;
        const CkSrInfo* b = s.GetCkSrInfo();
        // The same picture may be last in one segment and first in the next when the cut falls
        // inside it, so a distance of 0 or 1 counts as continuing. After last picture 249, a start
        // at 249 or 250 is joined, while 251 starts a segment of its own.
        if (a && b && before->es_Mode == SEG_DP4_COPY && s.es_Mode == SEG_DP4_COPY &&
            strcasecmp(a->sr_SourcePath.c_str(), b->sr_SourcePath.c_str()) == 0 &&
            a->sr_SourceOffset == b->sr_SourceOffset && std::llabs(b->sr_FirstFrame - a->sr_LastFrame) <= 1) {
            // The order matters: the later record is copied and the earlier one's values are read
            // before "before" is overwritten, because a points into it. The joined segment keeps
            // the later one's end and last picture.
            CkSrInfo merged = *b;
            merged.sr_Object = a->sr_Object;
            merged.sr_FirstFrame = a->sr_FirstFrame;
            s.es_Start = before->es_Start;
            s.es_Source = merged.sr_Object;
            s.es_SrInfo = std::move(merged);
            *before = std::move(s);
            continue;
        }
        runs.push_back(std::move(s));
    }
    m_segments.swap(runs);
}

void CExportSegmenter::PlanStills(std::vector<std::vector<PlayListEntry*>>& objects) {
    std::vector<CExportSegment> out;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        CExportSegment s = m_segments[i];
        // The middle of the segment is the default picture position. It stays for segments Decide
        // already made stills and for those with no picture, more than two, or any other visible
        // object.
        s.es_Frame = (s.es_Start + s.es_End) / 2;
        if (s.es_Mode != SEG_STILL_FRAMES) {
            int32_t pictures = 0;
            PlayListEntry* picture = nullptr;
            bool other = false;
            for (PlayListEntry* o : objects[i]) {
                const uint32_t k = KindOf(o);
                if ((k & 0x23u) && !(k & 0x2010u))
                    continue;
                if ((k & SI_PICTURE) && !(k & 0x20014000u) && !(k & SI_VIDEO)) {
                    picture = o;
                    ++pictures;
                } else {
                    other = true;
                }
            }
            if (other || pictures < 1 || pictures > 2) {
                s.es_Flags |= ESF_STILL_PLAN;
            } else if (pictures == 2) {
                // Two pictures over the same segment are shown as they stand at its start.
                s.es_Frame = s.es_Start;
                s.es_Flags |= ESF_STILL_PLAN;
            } else {
                // In a fade-in the last position shows the picture most fully, otherwise the first
                // one will do. A picture at 1000 with a fade of 100 gives segment 1000-1099 the
                // position 1099, and the segment from 1100 on its own start.
                const bool inFadeIn =
                    picture->ple_StartOffset > 0 &&
                    s.es_Start <= int64_t(picture->ple_StartZeit) + picture->ple_StartOffset - 1;
                s.es_Frame = inFadeIn ? s.es_End : s.es_Start;
                s.es_Source = picture;
                s.es_SourceKind = 3;
                s.es_Flags |= ESF_STILL | ESF_STILL_PLAN;
            }
        }
        const bool samePicture = !out.empty() && out.back().es_SourceKind == 3 && s.es_SourceKind == 3 &&
                                 out.back().es_Source == s.es_Source &&
                                 ((out.back().es_Flags | s.es_Flags) & ESF_STILL);
        // A segment whose end minus start is below 500, or one that continues the same picture,
        // only lengthens the one before it, which keeps its own es_Frame. After 0-9999, a segment
        // 10000-10299 gives 0-10299. A short first segment stays, having nothing before it.
        if (!out.empty() && (s.es_End - s.es_Start < 500 || samePicture))
            out.back().es_End = s.es_End;
        else
            out.push_back(s);
    }
    // After planning every segment is a still, whatever Decide chose. IsSameSegment relies on this
    // when it looks at the first position alone.
    for (CExportSegment& s : out)
        s.es_Mode = SEG_STILL_FRAMES;
    m_segments.swap(out);
}

// The search finds the first span that starts after a, so the one before it is the only candidate.
// Both ends must lie in that one span: with 0-499 and 500-999 from different objects, asking for
// 400 to 600 gives null. So do an empty list and a reversed range.
PlayListEntry* CExportSegmenter::PlainVideoOver(int64_t a, int64_t b) const {
    auto it = std::upper_bound(m_plain.begin(), m_plain.end(), a,
                               [](int64_t p, const PlainVideo& v) { return p < v.start; });
    if (a > b || it == m_plain.begin())
        return nullptr;
    --it;
    return a >= it->start && b <= it->end ? it->object : nullptr;
}

// Hands out a copy, which a later Segment call does not change. A null target or an index outside
// the list gives false and writes nothing.
bool CExportSegmenter::GetSegment(int32_t index, CExportSegment* out) const {
    if (!out || index < 0 || index >= GetSegmentCount())
        return false;
    *out = m_segments[size_t(index)];
    return true;
}

bool CExportSegmenter::FindSegment(int64_t position, int32_t* index, int64_t* start, int64_t* end,
                                   int32_t* mode) const {
    // Works because the segments are sorted and do not overlap. For 0-99 and 100-499, position 100
    // steps back to the second segment. On false none of the outputs is written, so callers keep
    // their own starting values; any output pointer may be null.
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), position,
                               [](int64_t p, const CExportSegment& s) { return p < s.es_Start; });
    if (it == m_segments.begin())
        return false;
    --it;
    if (position > it->es_End)
        return false;
    if (index)
        *index = int32_t(it - m_segments.begin());
    if (start)
        *start = it->es_Start;
    if (end)
        *end = it->es_End;
    if (mode)
        *mode = it->es_Mode;
    return true;
}

bool CExportSegmenter::IsSameSegment(int64_t a, int64_t b, int32_t* index, int32_t* mode) const {
    int32_t ia = -1, ib = -1, ma = 0, mb = 0;
    const bool fa = FindSegment(a, &ia, nullptr, nullptr, &ma),
               fb = FindSegment(b, &ib, nullptr, nullptr, &mb);
    bool same = false;
    // In still planning b is ignored, and a merely has to lie in a segment. Otherwise both
    // positions must fall into the same one.
    if (m_flags & SEGF_STILL_PLANNING)
        same = fa && ma == SEG_STILL_FRAMES;
    else
        same = fa && fb && ia == ib && ma == mb;
    // The index is that of a even when the answer is no, and -1 when a lies outside the segments.
    // The mode is reported as 0 unless the answer is yes.
    if (index)
        *index = ia;
    if (mode)
        *mode = same ? ma : 0;
    return same;
}

void CExportSegmenter::AnalyseSegments(IWOXSmartRenderSegmentSink* sink, ProjektInfo* a, uint32_t flags) {
    // The ratio test is written as a negated range so that a NaN is refused too. The check on
    // pi_Periods keeps the divisions below from dividing by zero.
    if (!sink || !a || !(a->pi_AspectRatio >= 0.1 && a->pi_AspectRatio <= 10.0) || a->pi_Periods < 1)
        throw CInfoException(E_FAIL, "CExportSegmenter::AnalyseSegments: no arrangement to announce");
    SegmentAnnouncement record{};
    HRESULT hr = sink->BeginSegments(&record, 0);
    if (FAILED(hr))
        throw CInfoException(hr);
    for (const CExportSegment& s : m_segments) {
        // The record is reset for each segment, so nothing the sink may have written into it
        // carries over to the next.
        record = SegmentAnnouncement{};
        record.sa_Flags = 0x1;
        record.sa_Two = 2;
        // Times are milliseconds from the start of the range given to Segment, so the arrangement
        // must count positions as that one did. Multiplying first keeps the fraction: 24000 at
        // 48000 per second gives 500, where dividing first would give 0. The end is inclusive, so
        // 0-47999 is announced as 0 to 999.
        record.sa_StartMs = (s.es_Start - m_start) * 1000 / a->pi_Periods;
        record.sa_EndMs = (s.es_End - m_start) * 1000 / a->pi_Periods;
        record.sa_64 = 64;
        record.sa_1FF00 = 0x1FF00;
        record.sa_20000000 = 0x20000000;
        hr = sink->AddSegment(&record, 0);
        if (FAILED(hr))
            throw CInfoException(hr);
    }
    // The two caller flags move to other bits of the closing value: 0x10000 adds 0x1000 and
    // 0x20000 adds 0x2000, so both together give 0x1B000.
    uint32_t end = 0x18000;
    if (flags & 0x10000)
        end |= 0x1000;
    if (flags & 0x20000)
        end |= 0x2000;
    hr = sink->EndSegments(end);
    if (FAILED(hr))
        throw CInfoException(hr);
}
