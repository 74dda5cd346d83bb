// The DV export's system filters over FFmpeg: DVVideoEnc, AviDest and FileWriter.
#include "dshow/DvFilters.h"
#include "DvType1Avi.h"
#include "edevdefs.h"

#include "dshow/streams.h"
#include "win32/fileapi.h"
#include "win32/handles.h"
#include "win32/strings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <amvideo.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kDvWidth = 720;
constexpr LONG kStreamBlock = 65536;

int32_t RowsOf(const VIDEOINFOHEADER* vih) {
    return vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
}

// ---------------------------------------------------------------------------------------------
// DVVideoEnc

class CDVEncoder;

class CDVEncoderInput final : public CBaseInputPin {
public:
    CDVEncoderInput(CDVEncoder* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CDVEncoder* m_encoder;
};

class CDVEncoderOutput final : public CBaseOutputPin {
public:
    CDVEncoderOutput(CDVEncoder* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CDVEncoder* m_encoder;
};

class CDVEncoder final : public CBaseFilter, public IDVEnc {
public:
    explicit CDVEncoder(IUnknown* outer, HRESULT* result)
        : CBaseFilter("DVVideoEnc", outer, &m_filterLock, CLSID_DVVideoEnc, result),
          m_input(this, &m_filterLock, result), m_output(this, &m_filterLock, result) {}
    ~CDVEncoder() override { Close(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IDVEnc)
            return GetInterface(static_cast<IDVEnc*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        return index == 0 ? static_cast<CBasePin*>(&m_input) : index == 1 ? &m_output : nullptr;
    }

    STDMETHODIMP get_IFormatResolution(int* videoFormat, int* dvFormat, int* resolution, BYTE,
                                       DVINFO* info) override {
        if (!videoFormat || !dvFormat || !resolution)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        *videoFormat = m_videoFormat;
        *dvFormat = DVENCODERFORMAT_DVSD;
        *resolution = DVENCODERRESOLUTION_720x480;
        if (info)
            std::memset(info, 0, sizeof *info);
        return S_OK;
    }
    STDMETHODIMP put_IFormatResolution(int videoFormat, int dvFormat, int resolution, BYTE,
                                       DVINFO*) override {
        if ((videoFormat != DVENCODERVIDEOFORMAT_NTSC && videoFormat != DVENCODERVIDEOFORMAT_PAL) ||
            dvFormat != DVENCODERFORMAT_DVSD || resolution != DVENCODERRESOLUTION_720x480)
            return E_INVALIDARG;
        CAutoLock lock(&m_filterLock);
        if (m_output.IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        m_videoFormat = videoFormat;
        return S_OK;
    }

    bool Pal() const { return m_videoFormat == DVENCODERVIDEOFORMAT_PAL; }
    int32_t Rows() const { return Pal() ? 576 : 480; }
    LONG FrameBytes() const { return Pal() ? 144000 : 120000; }
    REFERENCE_TIME FrameDuration() const { return Pal() ? 400000 : 333667; }

    HRESULT CheckInput(const CMediaType* mt) const {
        if (*mt->Type() != MEDIATYPE_Video || *mt->Subtype() != MEDIASUBTYPE_RGB24 ||
            *mt->FormatType() != FORMAT_VideoInfo || mt->FormatLength() < sizeof(VIDEOINFOHEADER))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
        return vih->bmiHeader.biWidth == kDvWidth && RowsOf(vih) == Rows() && vih->bmiHeader.biBitCount == 24
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    void OutputType(CMediaType* mt) const {
        mt->SetType(&MEDIATYPE_Video);
        mt->SetSubtype(&MEDIASUBTYPE_dvsd);
        mt->SetFormatType(&FORMAT_VideoInfo);
        mt->SetSampleSize(ULONG(FrameBytes()));
        mt->SetTemporalCompression(FALSE);
        VIDEOINFOHEADER vih{};
        vih.rcSource = RECT{0, 0, kDvWidth, Rows()};
        vih.rcTarget = vih.rcSource;
        vih.dwBitRate = DWORD(FrameBytes()) * 8 * (Pal() ? 25 : 30);
        vih.AvgTimePerFrame = FrameDuration();
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = kDvWidth;
        vih.bmiHeader.biHeight = Rows();
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression =
            DWORD('d') | (DWORD('v') << 8) | (DWORD('s') << 16) | (DWORD('d') << 24);
        vih.bmiHeader.biSizeImage = DWORD(FrameBytes());
        mt->SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
    }

    HRESULT Encode(IMediaSample* in) {
        CAutoLock lock(&m_receiveLock);
        if (!m_output.IsConnected())
            return S_OK; // nothing takes the frames
        HRESULT hr = Open();
        if (FAILED(hr))
            return hr;
        BYTE* pixels = nullptr;
        in->GetPointer(&pixels);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_input.CurrentMediaType().Format());
        const int rows = Rows();
        const int stride = ((kDvWidth * 3) + 3) & ~3;
        if (in->GetActualDataLength() < stride * rows)
            return E_INVALIDARG;
        // Bottom-up rows unless the header says top-down.
        const bool bottomUp = vih->bmiHeader.biHeight > 0;
        const uint8_t* source[1] = {bottomUp ? pixels + size_t(stride) * size_t(rows - 1) : pixels};
        const int strides[1] = {bottomUp ? -stride : stride};
        if (av_frame_make_writable(m_frame) < 0)
            return E_OUTOFMEMORY;
        sws_scale(m_scale, source, strides, 0, rows, m_frame->data, m_frame->linesize);
        m_frame->pts = m_frames++;
        if (avcodec_send_frame(m_codec, m_frame) < 0 || avcodec_receive_packet(m_codec, m_packet) < 0)
            return E_FAIL;
        IMediaSample* out = nullptr;
        hr = m_output.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            av_packet_unref(m_packet);
            return hr;
        }
        BYTE* target = nullptr;
        out->GetPointer(&target);
        const int bytes = std::min<int>(m_packet->size, out->GetSize());
        std::memcpy(target, m_packet->data, size_t(bytes));
        out->SetActualDataLength(bytes);
        av_packet_unref(m_packet);
        REFERENCE_TIME start = 0, end = 0;
        if (in->GetTime(&start, &end) == S_OK)
            out->SetTime(&start, &end);
        out->SetSyncPoint(TRUE);
        hr = m_output.Deliver(out);
        out->Release();
        return hr;
    }

    HRESULT Inactivate() {
        CAutoLock lock(&m_receiveLock);
        Close();
        return S_OK;
    }

    CDVEncoderOutput& Output() { return m_output; }

private:
    HRESULT Open() {
        if (m_codec)
            return S_OK;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
        if (!codec)
            return E_FAIL;
        m_codec = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_codec || !m_frame || !m_packet)
            return E_OUTOFMEMORY;
        const AVPixelFormat format = Pal() ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
        m_codec->width = kDvWidth;
        m_codec->height = Rows();
        m_codec->pix_fmt = format;
        m_codec->time_base = Pal() ? AVRational{1, 25} : AVRational{1001, 30000};
        m_codec->sample_aspect_ratio = Pal() ? AVRational{16, 15} : AVRational{8, 9};
        m_codec->field_order = AV_FIELD_BB;
        m_codec->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
        // The DIF segments are encoded in parallel, on four threads: a thread for every processor
        // spends more on waking them for each frame than it saves (the bytes are the same on any
        // number).
#if defined(__SANITIZE_THREAD__)
        // libavcodec, not instrumented, hands its slices over with atomics the sanitizer cannot see.
        m_codec->thread_count = 1;
#else
        m_codec->thread_count = 4;
#endif
        m_codec->thread_type = FF_THREAD_SLICE;
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            return E_FAIL;
        m_frame->format = format;
        m_frame->width = kDvWidth;
        m_frame->height = Rows();
        m_frame->interlaced_frame = 1;
        m_frame->top_field_first = 0;
        if (av_frame_get_buffer(m_frame, 32) < 0)
            return E_OUTOFMEMORY;
        m_scale = sws_getContext(kDvWidth, Rows(), AV_PIX_FMT_BGR24, kDvWidth, Rows(), format, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
        return m_scale ? S_OK : E_FAIL;
    }
    void Close() {
        avcodec_free_context(&m_codec);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        if (m_scale)
            sws_freeContext(m_scale);
        m_scale = nullptr;
        m_frames = 0;
    }

    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CDVEncoderInput m_input;
    CDVEncoderOutput m_output;
    int m_videoFormat = DVENCODERVIDEOFORMAT_PAL;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    int64_t m_frames = 0;
};

CDVEncoderInput::CDVEncoderInput(CDVEncoder* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("DVVideoEnc input", filter, lock, result, u"Input"), m_encoder(filter) {}

HRESULT CDVEncoderInput::CheckMediaType(const CMediaType* mt) {
    return m_encoder->CheckInput(mt);
}

STDMETHODIMP CDVEncoderInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_encoder->Encode(sample);
}

STDMETHODIMP CDVEncoderInput::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_encoder->Output().IsConnected() ? m_encoder->Output().DeliverEndOfStream() : S_OK;
}

CDVEncoderOutput::CDVEncoderOutput(CDVEncoder* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("DVVideoEnc output", filter, lock, result, u"Output"), m_encoder(filter) {}

HRESULT CDVEncoderOutput::CheckMediaType(const CMediaType* mt) {
    return *mt->Type() == MEDIATYPE_Video && *mt->Subtype() == MEDIASUBTYPE_dvsd ? S_OK
                                                                                 : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDVEncoderOutput::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    m_encoder->OutputType(mt);
    return S_OK;
}

HRESULT CDVEncoderOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    request->cBuffers = std::max<LONG>(request->cBuffers, 2);
    request->cbBuffer = std::max<LONG>(request->cbBuffer, m_encoder->FrameBytes());
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < m_encoder->FrameBytes() ? E_FAIL : S_OK;
}

// ---------------------------------------------------------------------------------------------
// AviDest: inputs in connection order, one AVI byte stream out.

class CAviMux;

class CAviMuxInput final : public CBaseInputPin {
public:
    CAviMuxInput(CAviMux* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT Active() override {
        m_ended = false;
        return CBaseInputPin::Active();
    }
    bool Video() const { return m_video; }
    bool Ended() const { return m_ended; }
    int m_stream = -1;
    int64_t m_count = 0;      // frames or sample frames so far
    AVRational m_unit{1, 25}; // of m_count

private:
    CAviMux* m_mux;
    bool m_video;
    bool m_ended = false;
};

class CAviMuxOutput final : public CBaseOutputPin {
public:
    CAviMuxOutput(CAviMux* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        mt->SetType(&MEDIATYPE_Stream);
        mt->SetSubtype(&MEDIASUBTYPE_Avi);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = std::max<LONG>(request->cBuffers, 2);
        request->cbBuffer = std::max<LONG>(request->cbBuffer, kStreamBlock);
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = allocator->SetProperties(request, &actual);
        return FAILED(hr) ? hr : actual.cbBuffer < kStreamBlock ? E_FAIL : S_OK;
    }
};

class CAviMux final : public CBaseFilter {
public:
    explicit CAviMux(IUnknown* outer, HRESULT* result)
        : CBaseFilter("AviDest", outer, &m_filterLock, CLSID_AviDest, result),
          m_video(this, &m_filterLock, result, u"Input 01", true),
          m_audio(this, &m_filterLock, result, u"Input 02", false), m_output(this, &m_filterLock, result) {}
    ~CAviMux() override { Close(); }

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int index) override {
        switch (index) {
        case 0:
            return &m_video;
        case 1:
            return &m_audio;
        case 2:
            return &m_output;
        default:
            return nullptr;
        }
    }

    STDMETHODIMP Stop() override {
        {
            CAutoLock lock(&m_receiveLock);
            // A stop before every stream ended still closes the file's structure.
            m_stopping = true;
            Close();
            m_stopping = false;
        }
        return CBaseFilter::Stop();
    }

    HRESULT Write(CAviMuxInput* pin, IMediaSample* sample) {
        CAutoLock lock(&m_receiveLock);
        if (m_failed)
            return E_FAIL;
        HRESULT hr = Open();
        if (FAILED(hr))
            return Fail(hr);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const LONG length = sample->GetActualDataLength();
        if (m_type1.Active())
            return m_type1.AddFrame(data, uint32_t(length)) && !m_writeFailed ? S_OK : Fail(E_FAIL);
        AVPacket* packet = av_packet_alloc();
        if (!packet || av_new_packet(packet, length) < 0) {
            av_packet_free(&packet);
            return Fail(E_OUTOFMEMORY);
        }
        std::memcpy(packet->data, data, size_t(length));
        packet->stream_index = pin->m_stream;
        AVStream* st = m_format->streams[pin->m_stream];
        if (pin->Video()) {
            packet->pts = packet->dts = pin->m_count++;
            packet->duration = 1;
            packet->flags |= AV_PKT_FLAG_KEY;
        } else {
            const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(pin->CurrentMediaType().Format());
            const int64_t frames = wf->nBlockAlign ? length / wf->nBlockAlign : 0;
            packet->pts = packet->dts = pin->m_count;
            packet->duration = frames;
            pin->m_count += frames;
            packet->flags |= AV_PKT_FLAG_KEY;
        }
        av_packet_rescale_ts(packet, pin->m_unit, st->time_base);
        const int r = av_interleaved_write_frame(m_format, packet);
        av_packet_free(&packet);
        return r < 0 || m_writeFailed ? Fail(E_FAIL) : S_OK;
    }

    HRESULT StreamEnded() {
        CAutoLock lock(&m_receiveLock);
        for (CAviMuxInput* pin : {&m_video, &m_audio})
            if (pin->IsConnected() && !pin->Ended())
                return S_OK;
        const bool ok = Close() && !m_failed;
        if (m_output.IsConnected())
            m_output.DeliverEndOfStream();
        return ok ? S_OK : E_FAIL;
    }

    // The muxer's bytes as positioned samples.
    int Deliver(const uint8_t* bytes, int size) {
        while (size > 0) {
            IMediaSample* sample = nullptr;
            if (FAILED(m_output.GetDeliveryBuffer(&sample, nullptr, nullptr, 0)))
                return Broken();
            BYTE* target = nullptr;
            sample->GetPointer(&target);
            const int n = std::min<int>(size, sample->GetSize());
            std::memcpy(target, bytes, size_t(n));
            sample->SetActualDataLength(n);
            REFERENCE_TIME start = m_position, end = m_position + n;
            sample->SetTime(&start, &end);
            const HRESULT hr = m_output.Deliver(sample);
            sample->Release();
            if (FAILED(hr))
                return Broken();
            m_position += n;
            m_end = std::max(m_end, m_position);
            bytes += n;
            size -= n;
        }
        return 0;
    }
    int64_t Seek(int64_t offset, int whence) {
        if (whence == AVSEEK_SIZE)
            return m_end;
        if (whence == SEEK_SET)
            m_position = offset;
        else if (whence == SEEK_CUR)
            m_position += offset;
        else if (whence == SEEK_END)
            m_position = m_end + offset;
        else
            return -1;
        return m_position;
    }

private:
    int Broken() {
        m_writeFailed = true;
        return AVERROR(EIO);
    }
    HRESULT Fail(HRESULT hr) {
        m_failed = true;
        return hr;
    }

    static int WriteCallback(void* opaque, uint8_t* bytes, int size) {
        return static_cast<CAviMux*>(opaque)->Deliver(bytes, size);
    }
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence) {
        return static_cast<CAviMux*>(opaque)->Seek(offset, whence);
    }

    HRESULT Open() {
        if (m_format || m_type1.Active())
            return S_OK;
        if (!m_output.IsConnected())
            return VFW_E_NOT_CONNECTED;
        if (m_video.IsConnected() && m_video.CurrentMediaType().majortype == MEDIATYPE_Interleaved) {
            // DV video and sound as one stream: a type-1 file, RIFF of our own.
            const CMediaType& mt = m_video.CurrentMediaType();
            DVINFO info{};
            std::memcpy(&info, mt.Format(), std::min<size_t>(mt.FormatLength(), sizeof info));
            m_position = m_end = 0;
            m_video.m_count = 0;
            const bool pal = mt.lSampleSize != 120000;
            if (m_stream)
                m_stream->Release();
            m_stream = nullptr;
            m_output.GetConnected()->QueryInterface(IID_IStream, reinterpret_cast<void**>(&m_stream));
            return m_type1.Begin(pal, info,
                                 [this](uint64_t at, const uint8_t* bytes, size_t size) {
                                     // Stopped (a capture ends with a stop, the writer stopping
                                     // first): the writer's stream takes the file's end.
                                     if ((m_stopping || IsStopped()) && m_stream) {
                                         LARGE_INTEGER to;
                                         to.QuadPart = LONGLONG(at);
                                         ULONG done = 0;
                                         return SUCCEEDED(m_stream->Seek(to, STREAM_SEEK_SET, nullptr)) &&
                                                SUCCEEDED(m_stream->Write(bytes, ULONG(size), &done)) &&
                                                done == size;
                                     }
                                     m_position = int64_t(at);
                                     return Deliver(bytes, int(size)) == 0;
                                 })
                       ? S_OK
                       : E_FAIL;
        }
        if (avformat_alloc_output_context2(&m_format, nullptr, "avi", nullptr) < 0 || !m_format)
            return E_FAIL;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kStreamBlock));
        m_io = buffer
                   ? avio_alloc_context(buffer, kStreamBlock, 1, this, nullptr, &WriteCallback, &SeekCallback)
                   : nullptr;
        if (!m_io) {
            av_free(buffer);
            return E_OUTOFMEMORY;
        }
        m_io->seekable = AVIO_SEEKABLE_NORMAL;
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        m_position = m_end = 0;
        for (CAviMuxInput* pin : {&m_video, &m_audio}) {
            pin->m_count = 0;
            if (!pin->IsConnected())
                continue;
            AVStream* st = avformat_new_stream(m_format, nullptr);
            if (!st)
                return E_OUTOFMEMORY;
            const CMediaType& mt = pin->CurrentMediaType();
            if (pin->Video()) {
                const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
                st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
                st->codecpar->codec_id = AV_CODEC_ID_DVVIDEO;
                st->codecpar->codec_tag = MKTAG('d', 'v', 's', 'd');
                st->codecpar->width = vih->bmiHeader.biWidth;
                st->codecpar->height = RowsOf(vih);
                const bool pal = vih->AvgTimePerFrame == 400000;
                st->time_base = pal ? AVRational{1, 25} : AVRational{1001, 30000};
                pin->m_unit = st->time_base;
                st->avg_frame_rate = av_inv_q(st->time_base);
            } else {
                const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
                st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
                st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
                st->codecpar->sample_rate = int(wf->nSamplesPerSec);
                av_channel_layout_default(&st->codecpar->ch_layout, wf->nChannels);
                st->codecpar->block_align = wf->nBlockAlign;
                st->codecpar->bits_per_coded_sample = wf->wBitsPerSample;
                st->codecpar->bit_rate = int64_t(wf->nAvgBytesPerSec) * 8;
                st->time_base = AVRational{1, int(wf->nSamplesPerSec)};
                pin->m_unit = st->time_base;
            }
            pin->m_stream = st->index;
        }
        if (m_format->nb_streams == 0 || avformat_write_header(m_format, nullptr) < 0)
            return E_FAIL;
        m_headerWritten = true;
        return S_OK;
    }
    bool Close() {
        bool ok = true;
        if (m_type1.Active())
            ok = m_type1.Finish() && !m_writeFailed;
        if (m_stream) {
            m_stream->Commit(0);
            m_stream->Release();
            m_stream = nullptr;
        }
        if (m_format && m_headerWritten)
            ok = av_write_trailer(m_format) >= 0 && !m_writeFailed;
        m_headerWritten = false;
        if (m_io) {
            avio_flush(m_io);
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        if (m_format) {
            m_format->pb = nullptr;
            avformat_free_context(m_format);
            m_format = nullptr;
        }
        for (CAviMuxInput* pin : {&m_video, &m_audio})
            pin->m_stream = -1;
        return ok;
    }

    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CAviMuxInput m_video, m_audio;
    CAviMuxOutput m_output;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    dshow::DvType1AviWriter m_type1;
    IStream* m_stream = nullptr; // the file writer's, while a type-1 file is written
    bool m_stopping = false;     // under m_receiveLock: Stop closes the file
    bool m_headerWritten = false;
    bool m_failed = false;
    bool m_writeFailed = false;
    int64_t m_position = 0, m_end = 0;

    friend class CAviMuxInput;
};

CAviMuxOutput::CAviMuxOutput(CAviMux* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("AviDest output", filter, lock, result, u"AVI Out") {}

CAviMuxInput::CAviMuxInput(CAviMux* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video)
    : CBaseInputPin("AviDest input", filter, lock, result, name), m_mux(filter), m_video(video) {}

HRESULT CAviMuxInput::CheckMediaType(const CMediaType* mt) {
    if (m_video) {
        // The interleaved stream is a type-1 file alone: no sound input beside it.
        if (*mt->Type() == MEDIATYPE_Interleaved)
            return *mt->Subtype() == MEDIASUBTYPE_dvsd && *mt->FormatType() == FORMAT_DvInfo &&
                           mt->FormatLength() >= sizeof(DVINFO) && !m_mux->m_audio.IsConnected()
                       ? S_OK
                       : VFW_E_TYPE_NOT_ACCEPTED;
        return *mt->Type() == MEDIATYPE_Video && *mt->Subtype() == MEDIASUBTYPE_dvsd &&
                       *mt->FormatType() == FORMAT_VideoInfo && mt->FormatLength() >= sizeof(VIDEOINFOHEADER)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (m_mux->m_video.IsConnected() && m_mux->m_video.CurrentMediaType().majortype == MEDIATYPE_Interleaved)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (*mt->Type() != MEDIATYPE_Audio || *mt->FormatType() != FORMAT_WaveFormatEx ||
        mt->FormatLength() < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
    return wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 && wf->nChannels > 0
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CAviMuxInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_mux->Write(this, sample);
}

STDMETHODIMP CAviMuxInput::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_ended = true;
    return m_mux->StreamEnded();
}

// ---------------------------------------------------------------------------------------------
// FileWriter

class CFileWriter;

// The writer's input; its IStream lets the filter in front finish the file once the graph
// stopped (the writer stops first): positioned writes, and Commit closing the file then.
class CFileWriterInput final : public CRenderedInputPin, public IStream {
public:
    CFileWriterInput(CFileWriter* filter, CCritSec* lock, HRESULT* result);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object && riid == IID_IStream) {
            m_streamAsked = true;
            return GetInterface(static_cast<IStream*>(this), object);
        }
        return CRenderedInputPin::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IStream
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Write(const void* buffer, ULONG bytes, ULONG* written) override;
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        if (origin != STREAM_SEEK_SET)
            return E_NOTIMPL;
        m_streamAt = uint64_t(move.QuadPart);
        if (newPosition)
            newPosition->QuadPart = m_streamAt;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override;
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    CFileWriter* m_writer;
    bool m_streamAsked = false; // the file stays open past the stop until Commit
    uint64_t m_streamAt = 0;
};

class CFileWriter final : public CBaseFilter, public IFileSinkFilter {
public:
    explicit CFileWriter(IUnknown* outer, HRESULT* result)
        : CBaseFilter("FileWriter", outer, &m_filterLock, CLSID_FileWriter, result),
          m_input(this, &m_filterLock, result) {}
    ~CFileWriter() override { CloseFile(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IFileSinkFilter)
            return GetInterface(static_cast<IFileSinkFilter*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_input : nullptr; }

    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        if (!IsStopped())
            return VFW_E_WRONG_STATE;
        m_name = name;
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        *name = nullptr;
        if (mt)
            std::memset(mt, 0, sizeof *mt);
        if (m_name.empty())
            return S_OK;
        const size_t bytes = (m_name.size() + 1) * sizeof(OLECHAR);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*name)
            return E_OUTOFMEMORY;
        std::memcpy(*name, m_name.c_str(), bytes);
        if (mt) {
            mt->majortype = MEDIATYPE_Stream;
            mt->subtype = MEDIASUBTYPE_Avi;
        }
        return S_OK;
    }

    HRESULT OpenFile() {
        CloseFile();
        if (m_name.empty())
            return E_FAIL;
        char path[MAX_PATH * 3] = {};
        if (WideCharToMultiByte(CP_UTF8, 0, m_name.c_str(), -1, path, sizeof path, nullptr, nullptr) <= 0)
            return E_FAIL;
        m_file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return m_file == INVALID_HANDLE_VALUE ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
    }
    void CloseFile() {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    HRESULT WriteAt(uint64_t position, const void* data, DWORD length) {
        if (m_file == INVALID_HANDLE_VALUE)
            return E_FAIL;
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(position);
        DWORD done = 0;
        return SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) &&
                       WriteFile(m_file, data, length, &done, nullptr) && done == length
                   ? S_OK
                   : E_FAIL;
    }
    HRESULT Write(IMediaSample* sample) {
        if (m_file == INVALID_HANDLE_VALUE)
            return E_FAIL;
        REFERENCE_TIME start = 0, end = 0;
        if (sample->GetTime(&start, &end) != S_OK)
            return E_INVALIDARG;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const DWORD length = DWORD(sample->GetActualDataLength());
        LARGE_INTEGER at;
        at.QuadPart = start;
        DWORD done = 0;
        if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) ||
            !WriteFile(m_file, data, length, &done, nullptr) || done != length)
            return E_FAIL;
        return S_OK;
    }

private:
    CCritSec m_filterLock;
    CFileWriterInput m_input;
    std::u16string m_name;
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

CFileWriterInput::CFileWriterInput(CFileWriter* filter, CCritSec* lock, HRESULT* result)
    : CRenderedInputPin("FileWriter input", filter, lock, result, u"in"), m_writer(filter) {}

STDMETHODIMP CFileWriterInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_writer->Write(sample);
}

HRESULT CFileWriterInput::Active() {
    HRESULT hr = m_writer->OpenFile();
    if (FAILED(hr))
        return hr;
    return CRenderedInputPin::Active();
}

HRESULT CFileWriterInput::Inactive() {
    if (!m_streamAsked)
        m_writer->CloseFile();
    return CRenderedInputPin::Inactive();
}

STDMETHODIMP CFileWriterInput::Write(const void* buffer, ULONG bytes, ULONG* written) {
    if (!buffer)
        return E_POINTER;
    const HRESULT hr = m_writer->WriteAt(m_streamAt, buffer, bytes);
    if (SUCCEEDED(hr))
        m_streamAt += bytes;
    if (written)
        *written = SUCCEEDED(hr) ? bytes : 0;
    return hr;
}

STDMETHODIMP CFileWriterInput::Commit(DWORD) {
    if (m_writer->IsStopped())
        m_writer->CloseFile();
    return S_OK;
}

template <typename T> CUnknown* Make(IUnknown* outer, const void*, HRESULT* result) {
    return new T(outer, result);
}

} // namespace

namespace dshow {

HRESULT RegisterDvExportFilters() {
    static std::mutex lock;
    static bool done = false;
    std::lock_guard<std::mutex> guard(lock);
    if (done)
        return S_FALSE;
    const ClassObjectEntry entries[] = {{&CLSID_DVVideoEnc, &Make<CDVEncoder>},
                                        {&CLSID_AviDest, &Make<CAviMux>},
                                        {&CLSID_FileWriter, &Make<CFileWriter>}};
    const HRESULT hr = RegisterClassObjects(entries, sizeof entries / sizeof entries[0]);
    if (FAILED(hr))
        return hr;
    done = true;
    return S_OK;
}

} // namespace dshow
