// The splitter over libavformat: pulls the file's bytes through the upstream IAsyncReader, hands
// out the first video stream's packets on its output pin from a streaming thread of its own, and
// seeks in media time or in frames.
#include "dshow/AvFilters.h"
#include "dshow/ModuleParameters.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <atomic>
#include <numeric>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace dshow {

// The FOURCC becomes the first field of the GUID and the remaining fields are constant, so two
// such subtypes differ in that field alone.
GUID FourccSubtype(DWORD fourcc) {
    return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Shared with the decoder: the FOURCC a codec travels under and back.
DWORD CodecFourcc(int codecId, uint32_t tag);
int FourccCodec(DWORD fourcc);

namespace {

// Packs the first character into the lowest byte: 'H', '2', '6', '4' (0x48, 0x32, 0x36, 0x34) give
// 0x34363248. The casts to uint8_t keep a character above 0x7F from being sign-extended over the
// higher bytes.
constexpr DWORD Fourcc(char a, char b, char c, char d) {
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// Searched from the top in both directions, by codec in CodecFourcc and by FOURCC in FourccCodec.
// An entry here wins over the tag the container wrote, so an H.264 stream tagged avc1 still
// travels as H264.
const struct {
    AVCodecID id;
    DWORD fourcc;
} kCanonical[] = {{AV_CODEC_ID_H264, Fourcc('H', '2', '6', '4')},
                  {AV_CODEC_ID_HEVC, Fourcc('H', 'E', 'V', 'C')},
                  {AV_CODEC_ID_MPEG4, Fourcc('M', 'P', '4', 'V')},
                  {AV_CODEC_ID_MPEG2VIDEO, Fourcc('M', 'P', 'G', '2')},
                  {AV_CODEC_ID_MPEG1VIDEO, Fourcc('M', 'P', 'G', '1')},
                  {AV_CODEC_ID_MJPEG, Fourcc('M', 'J', 'P', 'G')},
                  {AV_CODEC_ID_DVVIDEO, Fourcc('d', 'v', 's', 'd')}};

// A null list accepts any demultiplexer, while null names match no list. Used by OpenStream to
// hold a splitter kind to its own containers.
bool NameListed(const char* list, const char* names) {
    if (!list)
        return true;
    if (!names)
        return false;
    // names is FFmpeg's comma list of one demultiplexer's names; any of them may be listed.
    const std::string all = std::string(",") + list + ",";
    std::string n;
    for (const char* p = names;; ++p) {
        // The terminator ends a name just as a comma does, so the last name is compared before the
        // loop gives up. Empty names between two commas are skipped.
        if (*p == ',' || *p == 0) {
            if (!n.empty() && all.find("," + n + ",") != std::string::npos)
                return true;
            n.clear();
            if (!*p)
                return false;
        } else
            n.push_back(*p);
    }
}

class CAvSplitter;

// Receives no samples itself: the filter fetches bytes through the reader of the connected pin.
// That is why the flush calls have nothing to do, and why connecting and opening the file are one
// step.
class CPullInputPin final : public CBasePin {
public:
    CPullInputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* hr);
    // Accepts any subtype of a byte stream; whether the content is usable is found out in
    // OpenStream, when the connection is completed.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
    }
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    CAvSplitter* m_splitter;
};

// Exists only while a file is open. Its media type and buffer size are fixed when OpenStream
// creates it, so a different file gets a new pin.
class CPacketOutputPin final : public CBaseOutputPin {
public:
    CPacketOutputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* hr, const CMediaType& mt,
                     LONG bufferBytes);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
    // Compares major type and subtype only; a proposal with another format block still passes.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == m_type.majortype && mt->subtype == m_type.subtype ? S_OK : S_FALSE;
    }
    // Offers a single type at position 0, the one built by OpenStream.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    // Four buffers let the streaming thread read ahead of the decoder. The allocator may settle on
    // other values, so a buffer smaller than asked fails the connection: Stream checks packets
    // against m_bufferBytes, not against the real buffer, before it copies.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{4, m_bufferBytes, 1, 0}, got{};
        HRESULT hr = allocator->SetProperties(&want, &got);
        return FAILED(hr) ? hr : got.cbBuffer < m_bufferBytes ? E_FAIL : S_OK;
    }
    LONG BufferBytes() const { return m_bufferBytes; }

private:
    CAvSplitter* m_splitter;
    CMediaType m_type;
    LONG m_bufferBytes;
};

// Two kinds of thread meet here. The streaming thread runs Stream and uses the demultiplexer, the
// packet and the seek state; the methods that close the file or set a new start position first
// join that thread through StopThread and change those members afterwards.
class CAvSplitter final : public CBaseFilter, public IMediaSeeking, public IModuleParameters {
public:
    CAvSplitter(const AvSplitterKind* kind, HRESULT* hr)
        : CBaseFilter(kind->name, nullptr, &m_filterLock, *kind->clsid, hr), m_kind(kind),
          m_params(kind->parameters, kind->parameterCount) {
        // The input pin lives as long as the filter, unlike the output pin, which comes and goes
        // with the open file.
        m_input = new CPullInputPin(this, &m_filterLock, hr);
        m_timeFormat = TIME_FORMAT_MEDIA_TIME;
    }
    ~CAvSplitter() override {
        // The thread runs on this object, so it must have ended before any member goes. The input
        // pin is deleted last because CloseStream drops what its connection opened.
        StopThread(false);
        CloseStream();
        delete m_input;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), object);
        // A kind without parameters does not offer the interface at all, so callers can tell from
        // the query that there is nothing to set.
        if (riid == IID_IModuleParameters && !m_params.Empty())
            return GetInterface(static_cast<IModuleParameters*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }

    // The count changes from 1 to 2 when a file opens and back when it closes; both changes go
    // with IncrementPinVersion, so that enumerators notice them.
    int GetPinCount() override { return m_output ? 2 : 1; }
    CBasePin* GetPin(int index) override {
        return index == 0 ? static_cast<CBasePin*>(m_input) : index == 1 ? m_output : nullptr;
    }

    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_filterLock);
        // Read before the base class changes the state. Going from running to paused must not
        // start streaming again; only leaving the stopped state does.
        const bool wasStopped = m_state == State_Stopped;
        HRESULT hr = CBaseFilter::Pause();
        // The base class has to succeed first, since the thread asks the output pin for buffers as
        // soon as it runs. Without a connected output there is nobody to deliver to and no thread
        // is started.
        if (SUCCEEDED(hr) && wasStopped && m_output && m_output->IsConnected())
            StartThread();
        return hr;
    }
    STDMETHODIMP Stop() override {
        // The thread is joined before the base class stops the pins, so Stream does not deliver
        // into a pin that is being shut down.
        StopThread(false);
        return CBaseFilter::Stop();
    }

    // Opening and closing the stream with the input connection.
    HRESULT OpenStream(IAsyncReader* reader);
    void CloseStream();

    // IModuleParameters
    STDMETHODIMP IsSupported(const GUID* id) override { return m_params.IsSupported(id); }
    STDMETHODIMP SetValue(const GUID* id, DWORD type, const void* value, DWORD size) override {
        return m_params.SetValue(id, type, value, size);
    }
    STDMETHODIMP GetValue(const GUID* id, DWORD type, void* value, DWORD size) override {
        return m_params.GetValue(id, type, value, size);
    }
    STDMETHODIMP CommitSettings() override { return m_params.Commit(); }

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* c) override {
        if (!c)
            return E_POINTER;
        *c = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
             AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos;
        return S_OK;
    }
    // Narrows the caller's flags to those supported: S_OK if nothing was lost, S_FALSE if some
    // remain, E_FAIL if none do. Asking for no flags at all gives S_OK.
    STDMETHODIMP CheckCapabilities(DWORD* c) override {
        if (!c)
            return E_POINTER;
        DWORD have = 0;
        GetCapabilities(&have);
        const DWORD asked = *c;
        *c &= have;
        return *c == asked ? S_OK : *c ? S_FALSE : E_FAIL;
    }
    // Frames can be counted only when the stream has a frame rate, so this answer changes with the
    // open file.
    STDMETHODIMP IsFormatSupported(const GUID* f) override {
        if (!f)
            return E_POINTER;
        return *f == TIME_FORMAT_MEDIA_TIME || (*f == TIME_FORMAT_FRAME && m_fps > 0) ? S_OK : S_FALSE;
    }
    // Media time is the answer for kinds that prefer it and for streams without a frame rate;
    // otherwise frames.
    STDMETHODIMP QueryPreferredFormat(GUID* f) override {
        if (!f)
            return E_POINTER;
        *f = m_kind->prefersMediaTime || m_fps <= 0 ? TIME_FORMAT_MEDIA_TIME : TIME_FORMAT_FRAME;
        return S_OK;
    }
    STDMETHODIMP GetTimeFormat(GUID* f) override {
        if (!f)
            return E_POINTER;
        *f = m_timeFormat;
        return S_OK;
    }
    STDMETHODIMP IsUsingTimeFormat(const GUID* f) override {
        if (!f)
            return E_POINTER;
        return *f == m_timeFormat ? S_OK : S_FALSE;
    }
    // The format decides how later positions are read and reported, so it may change only while
    // the filter is stopped.
    STDMETHODIMP SetTimeFormat(const GUID* f) override {
        if (!f)
            return E_POINTER;
        if (IsFormatSupported(f) != S_OK)
            return E_INVALIDARG;
        if (m_state != State_Stopped)
            return VFW_E_WRONG_STATE;
        m_timeFormat = *f;
        return S_OK;
    }
    STDMETHODIMP GetDuration(LONGLONG* d) override {
        if (!d)
            return E_POINTER;
        *d = FromTime(m_duration, m_timeFormat);
        return S_OK;
    }
    STDMETHODIMP GetStopPosition(LONGLONG* s) override {
        if (!s)
            return E_POINTER;
        *s = FromTime(m_stopTime, m_timeFormat);
        return S_OK;
    }
    STDMETHODIMP GetCurrentPosition(LONGLONG* c) override {
        if (!c)
            return E_POINTER;
        *c = FromTime(m_current, m_timeFormat);
        return S_OK;
    }
    // Converts by way of media time. A null format on either side stands for the current one, and
    // both are checked before the result is written.
    STDMETHODIMP ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG s, const GUID* sf) override {
        if (!t)
            return E_POINTER;
        const GUID from = sf ? *sf : m_timeFormat;
        const GUID to = tf ? *tf : m_timeFormat;
        if (IsFormatSupported(&from) != S_OK || IsFormatSupported(&to) != S_OK)
            return E_INVALIDARG;
        *t = FromTime(ToTime(s, from), to);
        return S_OK;
    }
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* s) override {
        if (c)
            *c = FromTime(m_current, m_timeFormat);
        if (s)
            *s = FromTime(m_stopTime, m_timeFormat);
        return S_OK;
    }
    STDMETHODIMP GetAvailable(LONGLONG* e, LONGLONG* l) override {
        if (e)
            *e = 0;
        if (l)
            *l = FromTime(m_duration, m_timeFormat);
        return S_OK;
    }
    // Samples are delivered at normal speed only, so any other rate is refused and GetRate can
    // answer with a constant.
    STDMETHODIMP SetRate(double rate) override { return rate == 1.0 ? S_OK : E_INVALIDARG; }
    STDMETHODIMP GetRate(double* rate) override {
        if (!rate)
            return E_POINTER;
        *rate = 1.0;
        return S_OK;
    }
    STDMETHODIMP GetPreroll(LONGLONG* p) override {
        if (!p)
            return E_POINTER;
        *p = 0;
        return S_OK;
    }

    // How many seeks reached the demultiplexer (the file was positioned anew).
    LONG SeekCount() const { return m_seeks; }

private:
    friend class CPacketOutputPin;
    // At 25 frames per second, frame 50 becomes 50 * 1e7 / 25 = 20000000, which is two seconds.
    // Media times, and frames without a known rate, pass unchanged.
    REFERENCE_TIME ToTime(LONGLONG v, const GUID& f) const {
        if (f == TIME_FORMAT_FRAME && m_fps > 0)
            return llround(double(v) * 1e7 / m_fps);
        return v;
    }
    // Rounds to the nearest frame so that a frame number survives the way there and back. At 30
    // frames per second, frame 1 is 333333 units, which gives 0.999999 frames; truncation would
    // turn that into frame 0.
    LONGLONG FromTime(REFERENCE_TIME t, const GUID& f) const {
        if (f == TIME_FORMAT_FRAME && m_fps > 0)
            return llround(double(t) * m_fps / 1e7);
        return t;
    }

    void StartThread() {
        // A thread that has returned from Stream by itself is still joinable until StopThread
        // joins it. Assigning over a joinable std::thread would end the process.
        if (m_thread.joinable())
            return;
        // Cleared before the thread exists; cleared later, it could erase a stop request or let
        // the new thread quit at once.
        m_stopThread = false;
        m_thread = std::thread([this] { Stream(); });
    }
    // Ends the streaming thread; with flush the samples on their way downstream are dropped
    // first (a seek), else the graph is stopping and downstream refuses them already.
    void StopThread(bool flush) {
        if (!m_thread.joinable())
            return;
        // The flag goes up first. A thread woken from a blocked call by the flush or the decommit
        // below then finds it set and cannot begin another round.
        m_stopThread = true;
        if (flush && m_output)
            m_output->DeliverBeginFlush();
        if (!flush && m_output && m_output->Allocator())
            m_output->Allocator()->Decommit(); // a thread waiting for a buffer gives up
        // The join must follow the step that unblocks the thread, or it could wait forever on a
        // full downstream queue. The flush ends only after the join, so no sample from before the
        // seek can slip in behind it.
        m_thread.join();
        if (flush && m_output) {
            m_output->DeliverEndFlush();
        }
    }

    // Positions the file so that the first key frame read lies at or before t; the packet is
    // kept for the thread to send first.
    bool SeekDemuxer(REFERENCE_TIME t);
    int ProbeFieldOrder();
    void ScanEnd();
    int64_t KeyPictureTime(const AVPacket* p) const;
    void Stream();
    // Converts a stream time stamp to media time counted from the start of the stream. With a time
    // base of 1/90000 and m_startTs 90000, the stamp 180000 gives 10000000, one second. Needs an
    // open m_format and a valid m_video.
    REFERENCE_TIME PacketTime(int64_t ts) const {
        return av_rescale_q(ts - m_startTs, m_format->streams[m_video]->time_base, AVRational{1, 10000000});
    }

    const AvSplitterKind* m_kind;
    CModuleParameterSet m_params;
    CCritSec m_filterLock;
    CPullInputPin* m_input = nullptr;
    CPacketOutputPin* m_output = nullptr;
    // Holds a reference of its own, taken in OpenStream and released last in CloseStream, because
    // IoState uses the same pointer without counting.
    IAsyncReader* m_reader = nullptr;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVPacket* m_packet = nullptr;
    // Set when m_packet already holds the key frame found by SeekDemuxer; Stream then sends it
    // instead of reading the next packet.
    bool m_packetPending = false;
    // Byte position of the next read. ReadThrough and SeekThrough move it through the pointer in
    // IoState, so it must outlive m_io.
    int64_t m_readPos = 0;
    int64_t m_total = 0;
    int m_video = -1;
    // The stream's first time stamp, subtracted from packet times and added to seek targets, so
    // that media time starts at zero.
    int64_t m_startTs = 0;
    double m_fps = 0.0;
    bool m_displayStamped = false; // the container stamps pictures with their display times
    REFERENCE_TIME m_duration = 0;
    REFERENCE_TIME m_stopTime = 0;
    std::atomic<REFERENCE_TIME> m_current{0};
    // Start of the segment that Stream announces, and the target it seeks to when m_needSeek is
    // set.
    REFERENCE_TIME m_segment = 0;
    // Leaves the seek to the streaming thread. It is written only while no thread runs, so it
    // needs no atomic.
    bool m_needSeek = false;
    // Marks the next sample as not following the one before it; set after opening and after a
    // seek, cleared once a sample carries it.
    bool m_discontinuity = true;
    GUID m_timeFormat;
    std::thread m_thread;
    std::atomic<bool> m_stopThread{false};
    std::atomic<LONG> m_seeks{0};
};

CPacketOutputPin::CPacketOutputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* hr, const CMediaType& mt,
                                   LONG bufferBytes)
    : CBaseOutputPin("Splitter video", filter, lock, hr, u"Video"), m_splitter(filter), m_type(mt),
      m_bufferBytes(bufferBytes) {}

// Seeking requests that reach this pin go to the filter, so pin and filter work on the same
// positions and time format. Other interfaces are answered by the pin.
STDMETHODIMP CPacketOutputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IMediaSeeking)
        return m_splitter->NonDelegatingQueryInterface(riid, object);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
}

CPullInputPin::CPullInputPin(CAvSplitter* filter, CCritSec* lock, HRESULT* hr)
    : CBasePin("Splitter input", filter, lock, hr, u"Input", PINDIR_INPUT), m_splitter(filter) {}

// A failure from OpenStream is returned as it is and makes the connection fail, so an unsuitable
// file is refused here.
HRESULT CPullInputPin::CompleteConnect(IPin* pin) {
    IAsyncReader* reader = nullptr;
    if (FAILED(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))) || !reader)
        return VFW_E_NO_TRANSPORT;
    const HRESULT hr = m_splitter->OpenStream(reader);
    // OpenStream took its own reference if it kept the reader, so the one from QueryInterface is
    // given back whatever the result.
    reader->Release();
    return hr;
}

HRESULT CPullInputPin::BreakConnect() {
    // Losing the input also removes the output pin and its connection. CloseStream copes with a
    // file that is not open.
    m_splitter->CloseStream();
    return S_OK;
}

int ReadThrough(void* opaque, uint8_t* buffer, int size);
int64_t SeekThrough(void* opaque, int64_t offset, int whence);

// What the two I/O callbacks need to know. It is allocated on the heap, travels as the opaque
// pointer of m_io and is deleted through it in CloseStream.
struct IoState {
    IAsyncReader* reader;
    int64_t* position;
    int64_t total;
};

int ReadThrough(void* opaque, uint8_t* buffer, int size) {
    auto* io = static_cast<IoState*>(opaque);
    const int64_t left = io->total - *io->position;
    // At or past the end libavformat expects AVERROR_EOF; a count of zero is not how it is told of
    // the end.
    if (left <= 0)
        return AVERROR_EOF;
    // Shortens the last read to what the file still holds: with a total of 100000 and the position
    // at 65536, a request for 65536 bytes becomes 34464.
    const LONG n = LONG(std::min<int64_t>(size, left));
    if (FAILED(io->reader->SyncRead(*io->position, n, buffer)))
        return AVERROR(EIO);
    *io->position += n;
    return n;
}

int64_t SeekThrough(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<IoState*>(opaque);
    // AVSEEK_FORCE is a flag that may be added to the mode and has to be masked out before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    // A question for the file size; it must leave the position alone.
    case AVSEEK_SIZE:
        return io->total;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += *io->position;
        break;
    case SEEK_END:
        offset += io->total;
        break;
    default:
        return -1;
    }
    // Positions before the start are refused. One past the end is accepted and makes the next read
    // report the end of the file.
    if (offset < 0)
        return -1;
    *io->position = offset;
    return offset;
}

HRESULT CAvSplitter::OpenStream(IAsyncReader* reader) {
    // Drops what an earlier connection left behind, so the steps below start from empty members
    // and every later failure can clean up with the same call.
    CloseStream();
    LONGLONG total = 0, available = 0;
    if (FAILED(reader->Length(&total, &available)) || total <= 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // This level applies to the whole process, not just to this filter.
    av_log_set_level(AV_LOG_QUIET);
    m_reader = reader;
    m_reader->AddRef();
    m_total = total;
    m_readPos = 0;
    // Points at the member m_readPos, not at a copy, while the total is copied and stays fixed for
    // the life of the connection.
    auto* state = new IoState{m_reader, &m_readPos, m_total};
    const int ioBytes = 1 << 16;
    // libavformat may free or replace this buffer, so it has to come from its own allocator.
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(ioBytes));
    m_io = ioBuffer ? avio_alloc_context(ioBuffer, ioBytes, 0, state, &ReadThrough, nullptr, &SeekThrough)
                    : nullptr;
    if (!m_io) {
        // CloseStream finds the buffer and the state through m_io. Without an m_io they would be
        // lost, so they are freed by hand here.
        av_free(ioBuffer);
        delete state;
        CloseStream();
        return E_OUTOFMEMORY;
    }
    m_format = avformat_alloc_context();
    if (!m_format) {
        CloseStream();
        return E_OUTOFMEMORY;
    }
    // Set before the open, so that libavformat reads through the callbacks and needs no file name;
    // the container is recognised by its content.
    m_format->pb = m_io;
    if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) {
        m_format = nullptr; // freed by the failed open
        CloseStream();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The name is compared first: a container of the wrong kind is refused before packets are read
    // to analyse its streams.
    if (!NameListed(m_kind->formats, m_format->iformat->name) ||
        avformat_find_stream_info(m_format, nullptr) < 0) {
        CloseStream();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_video = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_video < 0) {
        CloseStream();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const AVStream* st = m_format->streams[m_video];
    const AVCodecParameters* par = st->codecpar;
    const DWORD fourcc = CodecFourcc(par->codec_id, par->codec_tag);
    // These limits also keep later sums in range: 16384 * 16384 * 2 is 536870912, which still fits
    // the LONG of the buffer size, and the format block stays within about one megabyte.
    if (!fourcc || par->width <= 0 || par->height <= 0 || par->width > 16384 || par->height > 16384 ||
        par->extradata_size < 0 || par->extradata_size > (1 << 20)) {
        CloseStream();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The base frame rate is preferred to the average, which serves when the first is not known.
    // If neither is usable, m_fps becomes 0 and seeking by frame is off.
    const AVRational rate =
        st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0 ? st->r_frame_rate : st->avg_frame_rate;
    m_fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    m_startTs = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // The stream's own duration comes first, the container's is the substitute. The latter is in
    // microseconds, so the rescaling multiplies it by ten.
    if (st->duration > 0)
        m_duration = av_rescale_q(st->duration, st->time_base, AVRational{1, 10000000});
    else if (m_format->duration > 0)
        m_duration = av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 10000000});
    // Needs m_video, m_fps, m_startTs and the first estimate of m_duration, all set above. It may
    // lengthen the duration, so the stop time is taken afterwards.
    ScanEnd();
    m_stopTime = m_duration;

    // The codec's extradata follows directly behind the header in one block, and its length is
    // whatever the block holds beyond sizeof(VIDEOINFOHEADER2).
    std::vector<BYTE> format(sizeof(VIDEOINFOHEADER2) + size_t(par->extradata_size));
    VIDEOINFOHEADER2 vih{};
    vih.rcSource = RECT{0, 0, par->width, par->height};
    vih.rcTarget = vih.rcSource;
    // A negative bit rate becomes 0 and one too large for 32 bits becomes 0xFFFFFFFF, where a
    // plain cast would wrap around.
    vih.dwBitRate = DWORD(std::max<int64_t>(0, std::min<int64_t>(par->bit_rate, 0xFFFFFFFF)));
    vih.AvgTimePerFrame = m_fps > 0 ? llround(1e7 / m_fps) : 0;
    int fieldOrder = par->field_order;
    if (fieldOrder == AV_FIELD_UNKNOWN)
        fieldOrder = ProbeFieldOrder();
    // The second letter names the field shown first, so TT and BT are top field first, BB and TB
    // bottom field first. Progressive and still unknown orders leave the flags at zero.
    switch (fieldOrder) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        vih.dwInterlaceFlags = AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First |
                               AMINTERLACE_FieldPatBothRegular | AMINTERLACE_DisplayModeBobOrWeave;
        break;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        vih.dwInterlaceFlags =
            AMINTERLACE_IsInterlaced | AMINTERLACE_FieldPatBothRegular | AMINTERLACE_DisplayModeBobOrWeave;
        break;
    default:
        break;
    }
    // The picture's aspect ratio is its size times the pixel's: 720x576 with pixels of 16:15 gives
    // 11520:8640, divided by 2880 that is 4:3. With no usable pixel ratio both values stay 0.
    AVRational sar = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : par->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) {
        int64_t x = int64_t(par->width) * sar.num, y = int64_t(par->height) * sar.den;
        const int64_t g = std::gcd(x, y);
        if (g > 0) {
            x /= g;
            y /= g;
        }
        // The header fields have 32 bits. Halving both sides keeps the ratio nearly the same where
        // dropping the high bits would destroy it.
        while (x > 0xFFFFFFFFll || y > 0xFFFFFFFFll) {
            x >>= 1;
            y >>= 1;
        }
        vih.dwPictAspectRatioX = DWORD(x);
        vih.dwPictAspectRatioY = DWORD(y);
    }
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = par->width;
    vih.bmiHeader.biHeight = par->height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = fourcc;
    std::memcpy(format.data(), &vih, sizeof vih);
    if (par->extradata_size > 0)
        std::memcpy(format.data() + sizeof vih, par->extradata, size_t(par->extradata_size));

    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    const GUID sub = FourccSubtype(fourcc);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_VideoInfo2);
    mt.SetTemporalCompression(TRUE);
    mt.SetFormat(format.data(), ULONG(format.size()));
    m_packet = av_packet_alloc();
    // At least 2 MiB, or two bytes per pixel if that is more: 1920x1080 gives 4147200, while
    // 720x576 would need just 829440 and gets 2097152. Stream drops packets above this size.
    const LONG buffer = LONG(std::max<int64_t>(2 << 20, int64_t(par->width) * par->height * 2));
    HRESULT hr = S_OK;
    // Created after the last check that can refuse the file, so a refused file does not show an
    // output pin.
    m_output = new CPacketOutputPin(this, &m_filterLock, &hr, mt, buffer);
    IncrementPinVersion();
    m_current = 0;
    m_segment = 0;
    m_needSeek = false;
    m_discontinuity = true;
    return S_OK;
}

// Uses a decoder of its own that is freed at the end, so the later decoder downstream is not
// affected. Returns AV_FIELD_UNKNOWN if no picture comes out.
int CAvSplitter::ProbeFieldOrder() {
    // The container does not say: the first decoded picture tells, then the file starts anew.
    const AVStream* st = m_format->streams[m_video];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int order = AV_FIELD_UNKNOWN;
    if (ctx && packet && frame && avcodec_parameters_to_context(ctx, st->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0) {
        // The limit counts packets of every stream, audio included, so a file whose video cannot
        // be decoded does not get read to its end here.
        for (int n = 0; n < 400 && order == AV_FIELD_UNKNOWN; ++n) {
            const bool end = av_read_frame(m_format, packet) < 0;
            if (!end && packet->stream_index != m_video) {
                av_packet_unref(packet);
                continue;
            }
            // At the end of the file a null packet drains the decoder, which may be holding back a
            // picture for reordering.
            avcodec_send_packet(ctx, end ? nullptr : packet);
            av_packet_unref(packet);
            if (avcodec_receive_frame(ctx, frame) == 0)
                order = !frame->interlaced_frame ? AV_FIELD_PROGRESSIVE
                        : frame->top_field_first ? AV_FIELD_TT
                                                 : AV_FIELD_BB;
            if (end)
                break;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    // The packets read above must come again for Stream, so the file goes back to the stream's
    // start, by byte position where seeking by time fails.
    if (av_seek_frame(m_format, m_video, m_startTs, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(m_format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE);
    return order;
}

// Can be called at any stage of opening and more than once, since each part is checked or cleared.
// The order matters: the thread first, then the pin it delivers to, then the demultiplexer, its
// I/O context and last the reader beneath them.
void CAvSplitter::CloseStream() {
    StopThread(false);
    if (m_output) {
        // Both ends are disconnected before the pin is deleted, or the downstream pin would keep a
        // pointer to a pin that is gone.
        if (IPin* other = m_output->GetConnected()) {
            other->Disconnect();
            m_output->Disconnect();
        }
        delete m_output;
        m_output = nullptr;
        IncrementPinVersion();
    }
    av_packet_free(&m_packet);
    m_packetPending = false;
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io) {
        // Closing the format leaves an I/O context supplied from outside alone, so it is taken
        // apart here. The buffer is freed through m_io because libavformat may have replaced the
        // one allocated in OpenStream.
        delete static_cast<IoState*>(m_io->opaque);
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_reader) {
        m_reader->Release();
        m_reader = nullptr;
    }
    m_video = -1;
    m_fps = 0;
    m_displayStamped = false;
    m_duration = m_stopTime = 0;
}

// A packet's display time. Containers that stamp the decoding order only (AVI with H.264) say
// it for key pictures, which show first after them; the decoder counts on from there. Where the
// container stamps display times, a picture without one (MPEG whose packet began elsewhere) has
// a decoding time that lies before its display when pictures are reordered: it goes untimed.
int64_t CAvSplitter::KeyPictureTime(const AVPacket* p) const {
    if (p->pts != AV_NOPTS_VALUE)
        return p->pts;
    // An AVI key packet with decoding time 100 and no display time yields 100; the packets between
    // key pictures yield no time, and Stream sends them untimed.
    return (p->flags & AV_PKT_FLAG_KEY) && !m_displayStamped ? p->dts : AV_NOPTS_VALUE;
}

// Reads the last seconds of the file: whether the container stamps display times, and, where the
// demultiplexer only estimated the length from the time stamps it saw, where the last picture
// ends. A reference picture's display time is missing from MPEG streams whose packet began
// elsewhere; it shows no earlier than its decoding time plus the reordering delay.
void CAvSplitter::ScanEnd() {
    const AVStream* st = m_format->streams[m_video];
    // One frame in units of the stream: at 25 frames per second and a time base of 1/90000 that is
    // 3600. It stands in for packets without a duration.
    const int64_t frameTs =
        m_fps > 0 ? av_rescale_q(llround(1e7 / m_fps), AVRational{1, 10000000}, st->time_base) : 0;
    const int64_t delayTs = frameTs * std::max(0, st->codecpar->video_delay);
    // Starts five seconds before the estimated end, or at the stream's start if the file is
    // shorter.
    const int64_t from =
        m_startTs + av_rescale_q(std::max<REFERENCE_TIME>(0, m_duration - 50000000), AVRational{1, 10000000},
                                 st->time_base);
    // With no known duration, or where the seek fails, the whole file is read from its first byte.
    if (m_duration <= 0 || av_seek_frame(m_format, m_video, from, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(m_format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE);
    AVPacket* packet = av_packet_alloc();
    int64_t end = AV_NOPTS_VALUE;
    while (packet && av_read_frame(m_format, packet) >= 0) {
        if (packet->stream_index == m_video && packet->size > 0) {
            int64_t shown = AV_NOPTS_VALUE;
            if (packet->pts != AV_NOPTS_VALUE) {
                m_displayStamped = true;
                shown = packet->pts;
            }
            // Takes the later of the two times. With a delay of two frames of 3600, a packet
            // without display time and with decoding time 9000 counts as shown at 16200 and ends
            // at 19800.
            if (packet->dts != AV_NOPTS_VALUE)
                shown = shown == AV_NOPTS_VALUE ? packet->dts + delayTs : std::max(shown, packet->dts + delayTs);
            if (shown != AV_NOPTS_VALUE) {
                const int64_t last = shown + (packet->duration > 0 ? packet->duration : frameTs);
                // Packets arrive in decoding order, so the one read last need not be the one shown
                // last; hence the maximum.
                end = end == AV_NOPTS_VALUE ? last : std::max(end, last);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // A duration stated by the file is left alone. An estimated one is only ever lengthened, so a
    // scan that saw too little cannot shorten the film.
    if (end != AV_NOPTS_VALUE && m_format->duration_estimation_method == AVFMT_DURATION_FROM_PTS)
        m_duration = std::max(m_duration, PacketTime(end));
    // The scan stops at the end of the file, so the position has to go back for whoever reads
    // next.
    if (av_seek_frame(m_format, m_video, m_startTs, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(m_format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE);
}

bool CAvSplitter::SeekDemuxer(REFERENCE_TIME t) {
    ++m_seeks;
    m_packetPending = false;
    const AVStream* st = m_format->streams[m_video];
    // Grows from attempt to attempt: 0, 1, 3, 7, 15 seconds and so on. For a target of 10 seconds
    // the tries start at 10, 9, 7, 3 and 0.
    REFERENCE_TIME back = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const REFERENCE_TIME at = std::max<REFERENCE_TIME>(0, t - back);
        const int64_t ts = m_startTs + av_rescale_q(at, AVRational{1, 10000000}, st->time_base);
        const bool toStart = at == 0;
        // By time stamp (the demultiplexer's index keeps its picture count right); the start of
        // the file by bytes only where the stream cannot seek by time.
        int r = av_seek_frame(m_format, m_video, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            r = avformat_seek_file(m_format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE);
        if (r < 0)
            return false;
        // The first key frame of the video stream from here on.
        bool found = false;
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index == m_video && (m_packet->flags & AV_PKT_FLAG_KEY)) {
                found = true;
                break;
            }
            av_packet_unref(m_packet);
        }
        if (!found) {
            // The start of the file is the furthest back one can go, so further attempts would
            // repeat this one.
            if (toStart)
                break;
            back = back * 2 + 10000000;
            continue;
        }
        // Only a display time says the key frame is early enough: its decoding time is earlier
        // than its picture, and streams that lost the time stamp at the seek point say nothing.
        const int64_t pts = KeyPictureTime(m_packet);
        // A key frame after the target would leave the pictures between the two without a
        // reference, so it is rejected and the search moves back.
        if (pts != AV_NOPTS_VALUE && PacketTime(pts) <= t) {
            m_packetPending = true;
            return true;
        }
        av_packet_unref(m_packet);
        if (toStart)
            break;
        back = back * 2 + 10000000; // one second further back, then twice as far
    }
    // Streams whose time stamps lead nowhere start from their first byte.
    if (avformat_seek_file(m_format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
        return false;
    // Here the first key frame is taken whatever its time says, which starts playback at the
    // beginning instead of failing the seek.
    while (av_read_frame(m_format, m_packet) >= 0) {
        if (m_packet->stream_index == m_video && (m_packet->flags & AV_PKT_FLAG_KEY)) {
            m_packetPending = true;
            return true;
        }
        av_packet_unref(m_packet);
    }
    return false;
}

// Body of the streaming thread. It ends on a stop request, at the end of the file, or when
// downstream takes no more, and leaves the joining to StopThread.
void CAvSplitter::Stream() {
    CPacketOutputPin* out = m_output;
    if (!out || !m_format)
        return;
    // Several calls of SetPositions while stopped cost one seek, to the last target, when
    // streaming starts.
    if (m_needSeek) {
        m_needSeek = false;
        if (!SeekDemuxer(m_segment)) {
            // Without a key frame nothing can be decoded; the end of stream lets downstream finish
            // instead of waiting for samples.
            out->DeliverEndOfStream();
            return;
        }
        m_discontinuity = true;
    }
    // Has to go out before the first sample, since it tells downstream which range the following
    // samples belong to.
    out->DeliverNewSegment(m_segment, m_stopTime, 1.0);
    while (!m_stopThread) {
        // The pending test comes first: reading here would overwrite the key frame kept by
        // SeekDemuxer.
        if (!m_packetPending && av_read_frame(m_format, m_packet) < 0) {
            out->DeliverEndOfStream();
            return;
        }
        m_packetPending = false;
        if (m_packet->stream_index != m_video || m_packet->size <= 0) {
            av_packet_unref(m_packet);
            continue;
        }
        if (m_packet->size > out->BufferBytes()) {
            av_packet_unref(m_packet); // larger than any picture of the stream: damaged
            continue;
        }
        IMediaSample* sample = nullptr;
        // Blocks while all buffers are in use. The decommit in StopThread makes it fail, and the
        // packet is then released before the thread leaves.
        HRESULT hr = out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr) || !sample) {
            av_packet_unref(m_packet);
            return;
        }
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Fits because larger packets were dropped above and DecideBufferSize refused smaller
        // buffers.
        std::memcpy(data, m_packet->data, size_t(m_packet->size));
        sample->SetActualDataLength(m_packet->size);
        const int64_t ts = KeyPictureTime(m_packet);
        if (ts != AV_NOPTS_VALUE) {
            REFERENCE_TIME start = PacketTime(ts);
            REFERENCE_TIME end =
                start + (m_packet->duration > 0
                             ? av_rescale_q(m_packet->duration, m_format->streams[m_video]->time_base,
                                            AVRational{1, 10000000})
                             : (m_fps > 0 ? llround(1e7 / m_fps) : 0));
            sample->SetTime(&start, &end);
        } else
            sample->SetTime(nullptr, nullptr);
        sample->SetSyncPoint((m_packet->flags & AV_PKT_FLAG_KEY) ? TRUE : FALSE);
        sample->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
        m_discontinuity = false;
        // The data has been copied into the sample, so the packet is released before Deliver,
        // which may block for long.
        av_packet_unref(m_packet);
        hr = out->Deliver(sample);
        sample->Release();
        // S_FALSE counts as well as an error, since it means that downstream accepts no more
        // samples. No end of stream is sent in this case.
        if (hr != S_OK)
            return; // flushing, stopping or a failure downstream
    }
}

// Positions are in the current time format. A new start position stops the thread, records the
// target and starts the thread again; the file itself is positioned by Stream.
STDMETHODIMP CAvSplitter::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                       DWORD stopFlags) {
    if (!m_format)
        return VFW_E_NOT_CONNECTED;
    const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    // A null position is acceptable only when the caller does not want to move.
    if (how != AM_SEEKING_NoPositioning && !current)
        return E_POINTER;
    if (stop && (stopFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning)
        m_stopTime = std::clamp<REFERENCE_TIME>(ToTime(*stop, m_timeFormat), 0, m_duration);
    if (how == AM_SEEKING_NoPositioning)
        return S_OK;
    REFERENCE_TIME target = ToTime(*current, m_timeFormat);
    // Both relative modes count from m_current, so a value of -20000000 in media time goes back
    // two seconds before the clamp.
    if (how == AM_SEEKING_RelativePositioning || how == AM_SEEKING_IncrementalPositioning)
        target += m_current;
    target = std::clamp<REFERENCE_TIME>(target, 0, std::max<REFERENCE_TIME>(m_duration, 0));
    // Must be noted before StopThread, after which the thread is no longer joinable.
    const bool streaming = m_thread.joinable();
    StopThread(true);
    // Written after the join, because Stream reads these members without a lock.
    m_segment = target;
    m_current = target;
    m_needSeek = true;
    // While stopped the target just waits, and the next Pause starts the thread that seeks to it.
    if (streaming && m_state != State_Stopped)
        StartThread();
    return S_OK;
}

} // namespace

const AvSplitterKind* AviSplitterKindRecord() {
    // Static because the filter keeps the pointer in m_kind for its whole life and does not copy
    // the record.
    static const AvSplitterKind kind = {&CLSID_AviSplitter, "AVI Splitter", "avi", nullptr, 0, false};
    return &kind;
}

// The untyped pointer must be an AvSplitterKind, as it is cast unchecked. The outer unknown is
// ignored, so aggregation is not offered.
CUnknown* MakeAvSplitter(IUnknown*, const void* kind, HRESULT* result) {
    if (!kind)
        return nullptr;
    return new CAvSplitter(static_cast<const AvSplitterKind*>(kind), result);
}

// Tries the table above, then the container's own tag, then FFmpeg's RIFF tags. A result of 0
// means no FOURCC is known, and OpenStream refuses such a stream.
DWORD CodecFourcc(int codecId, uint32_t tag) {
    for (const auto& c : kCanonical)
        if (c.id == codecId)
            return c.fourcc;
    if (tag)
        return tag;
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_tag(tables, AVCodecID(codecId));
}

// The way back from CodecFourcc. RIFF tags are tried before the MOV ones because CodecFourcc draws
// its substitutes from RIFF; a tag found nowhere gives AV_CODEC_ID_NONE.
int FourccCodec(DWORD fourcc) {
    for (const auto& c : kCanonical)
        if (c.fourcc == fourcc)
            return c.id;
    const AVCodecTag* const riff[] = {avformat_get_riff_video_tags(), nullptr};
    AVCodecID id = av_codec_get_id(riff, fourcc);
    if (id == AV_CODEC_ID_NONE) {
        const AVCodecTag* const mov[] = {avformat_get_mov_video_tags(), nullptr};
        id = av_codec_get_id(mov, fourcc);
    }
    return id;
}

} // namespace dshow
