// Reading pictures from a reading graph at millisecond positions.
#include "dshow/GraphFrameReader.h"

#include "com/comutil.h"
#include "dshow/DirectShowUtilities.h"

#include <algorithm>
#include <cmath>

namespace dshow {

namespace {

// The picture showing at a millisecond position. Positions handed out are the pictures' start
// times rounded to the millisecond, so one up to half a millisecond early still names its picture.
int64_t FrameAt(int64_t positionMs, double fps, double rate) {
    return int64_t(std::floor((double(positionMs) + 0.5) * fps / (rate * 1000.0)));
}

} // namespace

HRESULT GraphFrameReader::Attach(IGraphBuilder* graph, IRendererFrameAccess* access, REFGUID timeFormat,
                                 double frameRate, LONGLONG* start, LONGLONG* stop) {
    Reset();
    if (!graph || !access || !start || !stop)
        return E_POINTER;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
    if (SUCCEEDED(hr))
        hr = SetupSeeking(graph, timeFormat, &m_seeking, start, stop);
    if (FAILED(hr)) {
        Reset();
        return hr;
    }
    // Where the stream ends, in the seeking's own unit (frames or 100 ns); 0 when it is not known.
    m_end = 0;
    if (FAILED(m_seeking->GetStopPosition(&m_end)) || m_end < 0)
        m_end = 0;
    m_access = access;
    m_access->AddRef();
    m_timeFormat = timeFormat;
    m_frameRate = frameRate > 0 ? frameRate : 25.0;
    return S_OK;
}

void GraphFrameReader::Reset() {
    SafeRelease(m_access);
    SafeRelease(m_seeking);
    SafeRelease(m_control);
    m_timeFormat = TIME_FORMAT_FRAME;
    m_rate = 1.0;
    m_frameRate = 25.0;
    m_currentFrame = -1;
    m_frameStep = 1;
    m_lastFrame = nullptr;
    m_lastStart = m_lastEnd = 0;
    m_lastFlags = 0;
    m_positionCount = 0;
    m_end = 0;
}

HRESULT GraphFrameReader::Run() {
    return m_control ? m_control->Run() : E_FAIL;
}

HRESULT GraphFrameReader::Stop() {
    m_lastFlags = 0; // the graph starts again from where it was set
    return m_control ? m_control->Stop() : E_FAIL;
}

HRESULT GraphFrameReader::Position(LONGLONG target) {
    ++m_positionCount;
    return m_seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                   AM_SEEKING_NoPositioning);
}

HRESULT GraphFrameReader::Take(BITMAPINFOHEADER** frame, REFERENCE_TIME* start, REFERENCE_TIME* end) {
    // A graph that cannot deliver within five seconds is stuck: the call fails, the reader stays.
    return m_access->GetNextFrame(5000, frame, start, end);
}

HRESULT GraphFrameReader::GetFrame(int64_t* positionMs, int64_t* durationMs, BITMAPINFOHEADER** frame,
                                   uint32_t flags, bool sequentialAllowed) {
    if (!positionMs || !frame)
        return E_POINTER;
    if (!m_seeking || !m_access)
        return E_FAIL;
    LONGLONG graphPosition = 0;
    m_seeking->GetCurrentPosition(&graphPosition);
    const bool frames = m_timeFormat == TIME_FORMAT_FRAME;
    const double fps = m_frameRate;
    const double frameDuration = 1e7 / fps;
    const auto frameOfTime = [&](REFERENCE_TIME t) {
        return int64_t(std::llround(double(t) / frameDuration));
    };

    // A picture at or after the stream's end does not exist: the end of the stream is the answer,
    // and the graph stays where it is.
    if (!(flags & GFR_CURRENT) && m_end > 0) {
        const bool past = frames ? FrameAt(*positionMs, fps, m_rate) >= m_end
                                 : double(*positionMs) * 10000.0 / m_rate >= double(m_end);
        if (past) {
            *frame = nullptr;
            return E_FAIL;
        }
    }
    BITMAPINFOHEADER* got = nullptr;
    REFERENCE_TIME start = 0, end = 0;
    bool ended = false; // the graph said the stream is over
    if ((flags & GFR_SEQUENTIAL) && sequentialAllowed) {
        if (frames) {
            const int64_t target = FrameAt(*positionMs, fps, m_rate);
            if (!(m_lastFlags & GFR_SEQUENTIAL) || target <= m_currentFrame) {
                Position(target);
                m_currentFrame = target - 1;
            }
            while (m_currentFrame < target) {
                BITMAPINFOHEADER* f = nullptr;
                const HRESULT hr = Take(&f, &start, &end);
                ended = hr == S_FALSE;
                if (hr != S_OK)
                    break;
                got = f;
                m_lastStart = start;
                m_lastEnd = end;
                m_currentFrame += m_frameStep;
            }
        } else {
            const REFERENCE_TIME targetTime = REFERENCE_TIME(double(*positionMs) * 10000.0 / m_rate);
            const int64_t target = FrameAt(*positionMs, fps, m_rate);
            if (!(m_lastFlags & GFR_SEQUENTIAL) || target <= m_currentFrame) {
                Position(targetTime);
                m_currentFrame = target - 1;
            }
            bool retried = false;
            while (m_currentFrame < target) {
                BITMAPINFOHEADER* f = nullptr;
                const HRESULT hr = Take(&f, &start, &end);
                ended = hr == S_FALSE;
                if (hr != S_OK) {
                    if (retried)
                        break;
                    retried = true;
                    Position(targetTime);
                    continue;
                }
                got = f;
                m_lastStart = start;
                m_lastEnd = end;
                // The picture's own time says where the graph stands.
                m_currentFrame = std::max(m_currentFrame + 1, frameOfTime(start));
            }
        }
        if (!got && ended) {
            // The graph ran out of pictures before the target: past the end there is none.
            m_lastFrame = nullptr;
            m_lastFlags = 0;
            *frame = nullptr;
            return E_FAIL;
        }
        if (!got) {
            got = m_lastFrame; // nothing new arrived in time: the last picture stands
            start = m_lastStart;
            end = m_lastEnd;
        }
        if (!got) {
            *frame = nullptr;
            return E_FAIL;
        }
    } else {
        int64_t target = 0;
        REFERENCE_TIME targetTime = 0;
        bool noPositioning = false;
        const bool current = (flags & GFR_CURRENT) != 0;
        if (frames) {
            target = current ? graphPosition : FrameAt(*positionMs, fps, m_rate);
            noPositioning = target == m_currentFrame + 1;
        } else {
            targetTime = current ? graphPosition : std::llround(double(*positionMs) * 10000.0 / m_rate);
            target = current ? int64_t(double(targetTime) / frameDuration) : FrameAt(*positionMs, fps, m_rate);
            if (m_currentFrame >= 0) {
                const double after = double(targetTime) - double(m_currentFrame) * frameDuration;
                if (after >= 0 && after < frameDuration)
                    target = m_currentFrame;
                else if (after >= frameDuration / 2 && after < 1.5 * frameDuration) {
                    target = m_currentFrame + 1;
                    noPositioning = true;
                }
            }
        }
        if (target == m_currentFrame && !current && !(m_lastFlags & GFR_CURRENT) && m_lastFrame) {
            got = m_lastFrame;
            start = m_lastStart;
            end = m_lastEnd;
        } else {
            OAFilterState state = State_Stopped;
            if (!m_control || FAILED(m_control->GetState(1000, &state)) || state != State_Running)
                return E_FAIL;
            if (!noPositioning && !current)
                Position(frames ? target : targetTime);
            BITMAPINFOHEADER* f = nullptr;
            HRESULT hr = Take(&f, &start, &end);
            if (hr != S_OK)
                hr = Take(&f, &start, &end);
            if (hr != S_OK || !f) {
                *frame = nullptr;
                return E_FAIL;
            }
            got = f;
            m_lastStart = start;
            m_lastEnd = end;
            m_currentFrame = frames ? target : frameOfTime(start);
        }
    }
    m_lastFrame = got;
    m_lastFlags = flags;
    *frame = got;
    *positionMs = int64_t(std::llround(double(start) * m_rate / 10000.0));
    if (durationMs)
        *durationMs = (end - start) / 10000;
    return S_OK;
}

} // namespace dshow
