// The plan of an export: the range cut into consecutive segments wherever the set of objects or
// the state of a fade changes, each with the way the engine produces it (rendered, or a still
// picture shown throughout). The planner reads no media data but, for a GOP copy of the whole
// export, the first packs of its sources (the sound they store).
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlayListEntry;

// Production modes.
#define SEG_RENDER 0
#define SEG_STILL_FRAMES 1
#define SEG_SMART_RENDER_GM 2
#define SEG_TRY_YUY2 3
#define SEG_DV_COMPRESSED 4
#define SEG_DV_SMART_COPY 5
#define SEG_SMART_RENDER_MC 6
#define SEG_DP4_COPY 7
// Flags of a planning run.
#define SEGF_NO_AUDIO 0x1u
#define SEGF_NO_VIDEO 0x2u
#define SEGF_STILL_PLANNING 0x8u
#define SEGF_STILL_PICTURES 0x10u
#define SEGF_MPEG_SMART 0x20u
#define SEGF_SMART 0x40u
#define SEGF_ANALYSING 0x100u
#define SEGF_DP4_ANY_PARAMETER 0x400u // GOP copy even when the exporter's switch is off
// es_Flags.
#define ESF_STILL 0x1u
#define ESF_STILL_PLAN 0x2u
#define ESF_SPLIT_OFF 0x4u

// The name the logs use for a mode ("Unknown" for the modes without one).
const char* SegmentModeName(int32_t mode);

// The source of an MPEG smart-render segment: the video object, the decoder's frame offset, the
// source file and where the object's source lies against the timeline.
struct CkSrInfo {
    PlayListEntry* sr_Object = nullptr;
    int32_t sr_CkOffset = 0;
    int32_t sr_StartCut = 0, sr_EndCut = 0; // samples
    std::string sr_SourcePath;
    int32_t sr_Dp4AudioType = 0;
    int64_t sr_FirstFrame = 0, sr_LastFrame = 0;
    int64_t sr_SourceOffset = 0; // ple_StartSample - ple_StartZeit
};

struct CExportSegment {
    int64_t es_Start = 0, es_End = 0; // inclusive
    int64_t es_Frame = 0;             // the still-frame plan's representative position
    uint32_t es_Flags = 0;
    int32_t es_Mode = SEG_RENDER;
    // Kinds 1 to 3: the object the material comes from (not owned); kind 4 the object of the
    // segment's own source record; 0: none.
    PlayListEntry* es_Source = nullptr;
    int32_t es_SourceKind = 0;
    std::optional<CkSrInfo> es_SrInfo; // kind 4, copied with the segment
    bool IsSmart() const { return es_Mode == 2 || es_Mode == 6 || es_Mode == 7; }
    const CkSrInfo* GetCkSrInfo() const { return es_SourceKind == 4 && es_SrInfo ? &*es_SrInfo : nullptr; }
};

// The record an exporter's segment sink receives per segment. The source path travels as a
// native pointer.
struct SegmentAnnouncement {
    uint32_t sa_Flags;
    uint32_t sa_Two;
    int64_t sa_StartMs;
    int64_t sa_EndMs;
    uint32_t sa_Smart; // 0x1000000 for smart segments
    uint32_t sa_Zero1;
    uint32_t sa_64;
    int32_t sa_Width;
    int32_t sa_Height;
    int32_t sa_FieldOrder;
    double sa_AspectRatio;
    double sa_FrameRate;
    uint64_t sa_Zero2;
    uint32_t sa_AudioRate;
    uint32_t sa_Channels;
    uint32_t sa_Zero3[3];
    uint32_t sa_1FF00;
    const char* sa_SourcePath;
    uint32_t sa_SourcePathLength;
    uint32_t sa_20000000;
    uint32_t sa_Zero4[2];
};
static_assert(offsetof(SegmentAnnouncement, sa_StartMs) == 8 &&
                  offsetof(SegmentAnnouncement, sa_Width) == 36 &&
                  offsetof(SegmentAnnouncement, sa_AspectRatio) == 48 &&
                  offsetof(SegmentAnnouncement, sa_AudioRate) == 72 &&
                  offsetof(SegmentAnnouncement, sa_1FF00) == 92 &&
                  offsetof(SegmentAnnouncement, sa_SourcePath) == 96 &&
                  offsetof(SegmentAnnouncement, sa_SourcePathLength) == 96 + sizeof(void*) &&
                  sizeof(SegmentAnnouncement) == 112 + sizeof(void*),
              "SegmentAnnouncement: the path pointer at +96 has its native width");

class CExportSegmenter {
public:
    CExportSegmenter() = default;
    virtual ~CExportSegmenter() = default;

    // Plans [start, end] (inclusive); throws CInfoException: E_INVALIDARG for end before start,
    // E_POINTER without arrangement or exporter.
    void Segment(int64_t start, int64_t end, ProjektInfo* arrangement, IWOXVideoExport* exporter,
                 IWOXCompressedVideoExport* compressed, uint32_t flags);
    int32_t GetSegmentCount() const { return static_cast<int32_t>(m_segments.size()); }
    bool GetSegment(int32_t index, CExportSegment* out) const;
    bool FindSegment(int64_t position, int32_t* index, int64_t* start, int64_t* end, int32_t* mode) const;
    bool IsSameSegment(int64_t a, int64_t b, int32_t* index, int32_t* mode) const;
    bool IsDp4SmartCopy() const { return m_dp4; }
    // The one video object that alone makes the picture over [a, b] (a <= b), as it is stored:
    // no other picture, title, transition or effect object on any track, none of its effects,
    // fades, curves, speed change, track effects or transition of its own; null otherwise. What it shows is
    // its source's picture, placed the same way throughout.
    PlayListEntry* PlainVideoOver(int64_t a, int64_t b) const;
    // Announces the planned segments to the exporter's sink; throws on failure.
    void AnalyseSegments(IWOXSmartRenderSegmentSink* sink, ProjektInfo* arrangement, uint32_t flags);

private:
    struct Edge {
        int64_t position;
        bool begin;
    };
    // Sets the segment's mode; answers the segment's plain video object (PlainVideoOver), or null.
    PlayListEntry* Decide(CExportSegment& segment, const std::vector<PlayListEntry*>& objects);
    void PostProcess();
    void PlanStills(std::vector<std::vector<PlayListEntry*>>& objects);
    bool TrySmartCopy(CExportSegment& segment, PlayListEntry* video);
    void TryYuy2(CExportSegment& segment, PlayListEntry* video);
    // Whether the whole export is a GOP copy of its sources: every segment smart, of one size,
    // aspect ratio and kind of sound the exporter takes as stored.
    void UpdateExportEngineMode(IWOXVideoExport* exporter,
                                const std::vector<std::vector<PlayListEntry*>>& objects);

    int64_t m_start = 0, m_end = 0;
    uint32_t m_flags = 0;
    ProjektInfo* m_arrangement = nullptr;
    IWOXCompressedVideoExport* m_compressed = nullptr;
    ExporterStreamInfo m_exportInfo{};
    bool m_exportYuy2 = false, m_exportYv12 = false;
    std::vector<CExportSegment> m_segments;
    // The stretches shown by one plain video object, in order, apart (the planned segments'
    // first cut, before any are merged).
    struct PlainVideo {
        int64_t start, end; // inclusive
        PlayListEntry* object;
    };
    std::vector<PlainVideo> m_plain;
    bool m_dp4 = false;
};

// Effect reason codes of an object over [start, end]: 0 none, 1 fade, 2 volume, 3 active effect
// parameters, 4 animated parameters, 5 track effects, 7 time stretch.
int32_t CheckStillEffects(ProjektInfo* arrangement, const PlayListEntry* object, int64_t start, int64_t end,
                          bool ignorePictureFlags);
int32_t CheckVideoEffects(ProjektInfo* arrangement, const PlayListEntry* object, int64_t start, int64_t end);
int32_t CheckAudioEffects(ProjektInfo* arrangement, const PlayListEntry* object, int64_t start, int64_t end);
