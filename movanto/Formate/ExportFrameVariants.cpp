// The export engine's frame variants: a frame produced by its segment's way instead of rendered
// (a still picture, a YUY2 source frame, a stored DV frame, an MPEG source picture) and the GOP
// copy of a whole export.
#include "Formate/ExportEngine.h"
#include "Formate/ExportEngineInternal.h"

#include "Formate/SmartCopier.h"
#include "Formate/import/FrameFetch.h"
#include "core/Logger.h"
#include "frames/MediaSubtypes.h"
#include "model/PlayListEntry.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "video/Video3.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace exportengine;

// The frame by its segment's way of production; false when the frame is to be rendered. A
// segment whose variant declined is rendered to its end.
bool CExportEngine::StepFrameVariant(uint64_t frameIndex, int32_t position, int32_t samples) {
    // Object ends are exclusive and segments end on them: a frame that starts on a segment's last
    // sample shows what the next segment holds.
    int32_t index = -1, mode = SEG_RENDER;
    int64_t start = 0, end = 0, first = position;
    if (m_segmenter.FindSegment(position, &index, &start, &end, &mode) && end == position &&
        m_segmenter.FindSegment(first + 1, nullptr, nullptr, nullptr, nullptr))
        ++first;
    m_segmenter.IsSameSegment(first, std::max<int64_t>(first, int64_t(position) + samples - 1), &index, &mode);
    if (mode != SEG_STILL_FRAMES && mode != SEG_TRY_YUY2)
        return StepCopyFrame(frameIndex, position);
    CExportSegment segment;
    if (index == m_declinedSegment || !m_segmenter.GetSegment(index, &segment))
        return false;
    const bool done = mode == SEG_STILL_FRAMES ? StepWriteStill(frameIndex, position, index, segment)
                                               : StepWriteYuy2(frameIndex, position, segment);
    if (!done)
        m_declinedSegment = index;
    return done;
}

// A still segment: its picture goes to the exporter once, with the segment's length in frames,
// and every frame of the segment repeats it.
bool CExportEngine::StepWriteStill(uint64_t frameIndex, int32_t position, int32_t index,
                                   const CExportSegment& segment) {
    if (!m_still)
        return false;
    if (index != m_stillSegment) {
        int64_t at = (segment.es_Flags & ESF_STILL_PLAN) ? segment.es_Frame : position;
        if (at < 0)
            at = INT32_MAX;
        const int64_t perFrame =
            m_vsi.vsi_FrameRate > 0 ? int64_t(double(m_arrangement->pi_Periods) / m_vsi.vsi_FrameRate) : 0;
        const uint64_t duration = perFrame > 0 ? uint64_t((segment.es_End - segment.es_Start) / perFrame) : 0;
        IWOXVideoFrame* frame = RenderPicture(int32_t(std::min<int64_t>(at, INT32_MAX)), "CExportEngine::StepWriteStill");
        CopyPicture(frame, m_frameBuffer.data() + sizeof(BITMAPINFOHEADER));
        frame->Release();
        const HRESULT hr = m_still->SetStillImage(EXPORT_VIDEO_FORMAT, duration,
                                                  reinterpret_cast<BITMAPINFOHEADER*>(m_frameBuffer.data()), 0);
        Check(hr, "the exporter did not take the still picture");
        if (hr == S_FALSE)
            return false;
        m_stillSegment = index;
    }
    uint32_t written = 0;
    const HRESULT hr = m_still->WriteStillFrame(EXPORT_VIDEO_FORMAT, frameIndex, &written,
                                                (m_job.ejp_ModeFlags & EJM_VIDEO_PREPASS) ? WVF_VIDEO_PREPASS : 0);
    Check(hr, "the exporter did not write the still frame");
    m_bytesWritten += written;
    return hr != S_FALSE;
}

// A segment of one untouched video: the source's picture at the position, read in YUY2, goes to
// the exporter as it is.
bool CExportEngine::StepWriteYuy2(uint64_t frameIndex, int32_t position, const CExportSegment& segment) {
    static const char* const kStep = "CExportEngine::StepWriteYuy2:";
    PlayListEntry* object = segment.es_SourceKind == 2 ? segment.es_Source : nullptr;
    IWOXVideoStream* reader = object && object->ple_PI ? object->ple_PI->pi_VideoReader : nullptr;
    if (!reader)
        return false;
    bool yuy2 = false;
    if (auto* formats = Query<IWOXColorFormatSupport>(reader, IID_IWOXColorFormatSupport)) {
        yuy2 = formats->SetColorFormat(MEDIASUBTYPE_YUY2, 0, 1) == S_OK;
        formats->Release();
    }
    if (!yuy2) {
        GlobalLogPrintf(1, "%s HandleColorFormat failed.", kStep);
        return false;
    }
    int64_t ms = int64_t(VipSamplesToMs(object->ple_PI, double(CalcLocalPosition(object, position, 1))));
    int64_t duration = 0;
    IWOXVideoFrame* frame = nullptr;
    if (FAILED(VideoReader_GetFrame(reader, WOX_UNIT_MILLISECONDS, &ms, &duration, &frame, 0, 0, &MEDIASUBTYPE_YUY2,
                                    0, __FILE__, __LINE__))) {
        GlobalLogPrintf(1, "%s GetFrame failed.", kStep);
        return false;
    }
    BITMAPINFOHEADER* header = frame ? frame->GetBitmapInfo() : nullptr;
    const BYTE* bits = frame ? frame->GetBits() : nullptr;
    bool refused = true;
    VideoFrameRequest format{};
    if (!header || !bits)
        GlobalLogPrintf(1, "%s GetFrame don't delivered any image (NULL).", kStep);
    else if (FAILED(frame->GetFormat(&format)) || !IsEqualGUID(format.subtype, MEDIASUBTYPE_YUY2) ||
             header->biCompression != MEDIASUBTYPE_YUY2.Data1 || header->biBitCount != 16)
        GlobalLogPrintf(1, "%s GetFrame don't delivered YUY2.", kStep);
    else if (header->biWidth != m_width || std::abs(header->biHeight) != m_height)
        GlobalLogPrintf(1, "%s GetFrame delivered a wrong resolution.", kStep);
    else
        refused = false;
    if (refused) {
        if (frame)
            frame->Release();
        return false;
    }
    // "Encode": the writer reads a packed DIB; a frame whose pixels lie elsewhere is packed first.
    BITMAPINFOHEADER* picture = header;
    const size_t bytes = size_t(m_width) * 2 * size_t(m_height);
    if (bits != reinterpret_cast<const BYTE*>(header) + sizeof *header) {
        m_packedFrame.resize(sizeof *header + bytes); // kept from frame to frame
        std::memcpy(m_packedFrame.data(), header, sizeof *header);
        std::memcpy(m_packedFrame.data() + sizeof *header, bits, bytes);
        picture = reinterpret_cast<BITMAPINFOHEADER*>(m_packedFrame.data());
        picture->biSize = sizeof *header;
    }
    uint32_t written = 0;
    const HRESULT hr = m_exporter->WriteVideoFrame(EXPORT_VIDEO_FORMAT, frameIndex, picture, &written, 0);
    frame->Release();
    Check(hr, "the exporter did not write the YUY2 frame");
    m_bytesWritten += written;
    return true;
}

// The DV variants of a frame: the stored frame of the segment's source goes to the writer as it
// is. False when it declines: the frame is rendered, and so is the rest of that segment.
bool CExportEngine::StepCopyFrame(uint64_t frameIndex, int32_t position) {
    if (!m_compressed)
        return false;
    int32_t index = -1, mode = SEG_RENDER;
    int64_t start = 0, end = 0;
    if (!m_segmenter.FindSegment(position, &index, &start, &end, &mode))
        return false;
    const bool dv = m_copier != nullptr;
    const auto isDv = [dv](int32_t m) {
        return (dv && (m == SEG_DV_COMPRESSED || m == SEG_DV_SMART_COPY)) || m == SEG_SMART_RENDER_MC;
    };
    const auto covers = [&](const CExportSegment& s) {
        return s.es_Source && s.es_Source->ple_StartZeit <= position && position < s.es_Source->ple_EndZeit;
    };
    CExportSegment segment;
    if (!m_segmenter.GetSegment(index, &segment))
        return false;
    // Segments end on an object's last sample, object ends are exclusive: a frame that starts on
    // a segment's last sample shows what the next segment holds.
    if (!(isDv(segment.es_Mode) && covers(segment)) && position == segment.es_End) {
        CExportSegment next;
        if (m_segmenter.GetSegment(index + 1, &next) && next.es_Start == position + 1 && isDv(next.es_Mode)) {
            next.es_Start = position;
            segment = next;
            ++index;
        }
    }
    if (!isDv(segment.es_Mode) || index == m_declinedSegment)
        return false;
    if (!segment.es_Source)
        Throw(E_FAIL, "the DV segment has no source object");
    if (!covers(segment))
        return false;
    if (segment.es_Mode == SEG_SMART_RENDER_MC)
        return StepSmartRender(frameIndex, position, index, segment);
    IMediaSample* sample = nullptr;
    DvCopyRequest request{m_arrangement, segment.es_Source, position, m_rangeStart + m_rangeLength,
                          &sample,       DVCOPY_KIND_COPIED};
    const HRESULT copied = m_copier->ProcessFrame(&request);
    if (FAILED(copied))
        Throw(copied, "the DV smart copier failed");
    // By references the copier notes the stretch and nothing of the frame is written.
    if (m_copier->Mode() == DVCOPY_MODE_REFERENCES)
        return copied == S_OK;
    if (copied != S_OK || !sample) {
        GlobalLogPrintf(1, "%sthe stored DV frame at %d could not be read: the segment is rendered", kEngine,
                        int(position));
        m_declinedSegment = index;
        return false;
    }
    CompressedFrameRequest frame{};
    frame.cfr_Size = sizeof frame;
    frame.cfr_Kind = 0x42;
    frame.cfr_Format = EXPORT_VIDEO_FORMAT;
    frame.cfr_FirstFrame = frame.cfr_LastFrame = int64_t(frameIndex);
    frame.cfr_DvData = sample;
    uint32_t written = 0;
    Check(m_compressed->WriteCompressedFrames(&frame, &written));
    m_bytesWritten += written;
    return true;
}

// The whole export copied GOP by GOP: each segment's source pictures go to the exporter, which
// takes their sound with them. The last picture of a segment is the one before the first picture
// of the position after it, so that neighbouring segments of one source share none.
void CExportEngine::ExportDp4SmartCopy() {
    IWOXDp4SmartCopyVideoExport* copy = nullptr;
    Check(m_exporter->QueryInterface(IID_IWOXDp4SmartCopyVideoExport, reinterpret_cast<void**>(&copy)));
    if (!copy)
        Throw(E_FAIL, "no DP4 smart copy");
    HRESULT hr = S_OK;
    bool opened = false, initialised = false;
    CExportSegment segment;
    const double rate = m_vsi.vsi_FrameRate;
    const int32_t periods = m_arrangement->pi_Periods;
    if (m_segmenter.GetSegmentCount() < 1 || !(rate > 0) || periods <= 0) {
        hr = E_FAIL;
    } else {
        const uint64_t frames = uint64_t(double(m_rangeLength) * rate / double(periods));
        hr = m_exporter->InitWriter(m_target.c_str(), nullptr, frames, nullptr, m_job.ejp_ExporterFlags);
        if (FAILED(hr))
            GlobalLogPrintf(1, "%sInitWriter failed!", kEngine);
        initialised = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr)) {
        const CkSrInfo* info = m_segmenter.GetSegment(0, &segment) ? segment.GetCkSrInfo() : nullptr;
        if (segment.es_Mode != SEG_DP4_COPY || !info) {
            hr = E_FAIL;
        } else {
            hr = copy->OpenDp4SmartCopy(uint32_t(info->sr_Dp4AudioType), 0);
            if (FAILED(hr))
                GlobalLogPrintf(1, "%sOpenDp4SmartCopy failed!", kEngine);
            opened = SUCCEEDED(hr);
        }
    }
    for (int32_t i = 0; SUCCEEDED(hr) && i < m_segmenter.GetSegmentCount(); ++i) {
        const CkSrInfo* info = m_segmenter.GetSegment(i, &segment) ? segment.GetCkSrInfo() : nullptr;
        if (segment.es_Mode != SEG_DP4_COPY || !info || !info->sr_Object || info->sr_SourcePath.empty()) {
            hr = E_FAIL;
            break;
        }
        // Source positions are the timeline's moved by the object's offset, at its source's rate.
        const int32_t sourceRate = info->sr_Object->ple_PI && info->sr_Object->ple_PI->pi_Periods > 0
                                       ? info->sr_Object->ple_PI->pi_Periods
                                       : periods;
        const auto frameAt = [&](int64_t position) {
            return int64_t(std::llround(double(position + info->sr_SourceOffset) * rate / sourceRate));
        };
        const int64_t first = frameAt(segment.es_Start);
        const int64_t last = std::max(first, frameAt(segment.es_End + 1) - 1);
        const char* path = info->sr_SourcePath.c_str();
        GlobalLogPrintf(1, "%s<%s> segment=%d; range=%d-%d; file=\"%s\"", kEngine, "BouncDP4SmartRender",
                        int(i), int(first), int(last), path);
        hr = copy->AddDp4SmartCopySegment(path, first, 0, last, 0, 0);
        if (FAILED(hr)) {
            GlobalLogPrintf(1, "%sAddDp4SmartCopySegment failed!", kEngine);
        } else {
            GlobalLogPrintf(0, "%s<%s> succeeded", kEngine, "BouncDP4SmartRender");
            m_framesWritten += uint64_t(last - first + 1);
        }
    }
    if (opened && FAILED(copy->CloseDp4SmartCopy()) && SUCCEEDED(hr))
        hr = E_FAIL;
    if (initialised) {
        const HRESULT finished = m_exporter->Finish();
        if (SUCCEEDED(hr))
            hr = finished;
    }
    copy->Release();
    if (FAILED(hr))
        Throw(hr == OLE_E_NOCACHE ? hr : HRESULT(0x80040009), "the GOP copy of the export failed");
    m_result = S_OK;
}

// An MPEG smart segment's frame: the exporter takes the source's picture over. False when it
// declines: the frame is rendered, and so is the rest of that segment.
bool CExportEngine::StepSmartRender(uint64_t frameIndex, int32_t position, int32_t index,
                                    const CExportSegment& segment) {
    const CkSrInfo* info = segment.GetCkSrInfo();
    if (!info || !info->sr_Object || info->sr_SourcePath.empty())
        return false;
    const double rate = m_vsi.vsi_FrameRate;
    const int64_t sourceFrame = SourceFrameAt(info->sr_Object, position, rate) - info->sr_CkOffset;
    if (sourceFrame < 0)
        return false;
    CompressedFrameRequest frame{};
    frame.cfr_Size = sizeof frame;
    frame.cfr_Kind = 1;
    frame.cfr_Format = EXPORT_VIDEO_FORMAT;
    frame.cfr_FirstFrame = frame.cfr_LastFrame = sourceFrame;
    // The source goes with the first frame of each segment.
    if (index != m_smartSegment)
        frame.cfr_SourcePath = info->sr_SourcePath.c_str();
    uint32_t written = 0;
    const HRESULT hr = m_compressed->WriteCompressedFrames(&frame, &written);
    Check(hr);
    if (hr == S_FALSE) {
        GlobalLogPrintf(1, "%sSmartRender failed (%s) -> try fallback", kEngine, info->sr_SourcePath.c_str());
        m_declinedSegment = index;
        return false;
    }
    m_smartSegment = index;
    (void)frameIndex;
    m_bytesWritten += written;
    return true;
}
