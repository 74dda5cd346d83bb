// Pictures from a running reading graph that ends in the frame-delivering renderer, asked for at
// millisecond positions: sequential reading takes the graph's next pictures without positioning
// it; a jump positions it (in frames or in media time, as the graph's seeking was set up); the
// same picture asked again is the last one delivered.
#pragma once

#include "dshow.h"
#include "dshow/FrameAccess.h"

#include <cstdint>

namespace dshow {

// Request flags of GetFrame.
#define GFR_CURRENT 0x1u    // the picture at the graph's current position
#define GFR_SEQUENTIAL 0x2u // reading on from the last request

class GraphFrameReader {
public:
    GraphFrameReader() = default;
    ~GraphFrameReader() { Reset(); }
    GraphFrameReader(const GraphFrameReader&) = delete;
    GraphFrameReader& operator=(const GraphFrameReader&) = delete;

    // Takes references to the graph's control and seeking and the renderer's frame access;
    // seeking is set up in the time format (start and stop in 100 ns come back).
    HRESULT Attach(IGraphBuilder* graph, IRendererFrameAccess* access, REFGUID timeFormat, double frameRate,
                   LONGLONG* start, LONGLONG* stop);
    void Reset();

    HRESULT Run();
    HRESULT Stop();

    // The picture at *positionMs (or as the flags say): *positionMs becomes its start in ms and
    // *durationMs (when given) its length. The bitmap stays the renderer's, valid until the next
    // call. E_FAIL when no picture could be had, and past the stream's end (a null frame);
    // sequential reading only with sequentialAllowed.
    HRESULT GetFrame(int64_t* positionMs, int64_t* durationMs, BITMAPINFOHEADER** frame, uint32_t flags,
                     bool sequentialAllowed);

    // How often the graph was positioned since Attach.
    int64_t PositionCount() const { return m_positionCount; }
    bool Attached() const { return m_seeking && m_access; }
    const GUID& TimeFormat() const { return m_timeFormat; }
    void SetFrameRate(double rate) { m_frameRate = rate; }

private:
    HRESULT Position(LONGLONG target);
    HRESULT Take(BITMAPINFOHEADER** frame, REFERENCE_TIME* start, REFERENCE_TIME* end);

    IMediaControl* m_control = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    IRendererFrameAccess* m_access = nullptr;
    GUID m_timeFormat = TIME_FORMAT_FRAME;
    double m_rate = 1.0;
    double m_frameRate = 25.0;
    int64_t m_currentFrame = -1;
    int64_t m_frameStep = 1;
    BITMAPINFOHEADER* m_lastFrame = nullptr;
    REFERENCE_TIME m_lastStart = 0;
    REFERENCE_TIME m_lastEnd = 0;
    uint32_t m_lastFlags = 0;
    int64_t m_positionCount = 0;
    LONGLONG m_end = 0; // the stream's stop position in the time format, 0 unknown
};

} // namespace dshow
