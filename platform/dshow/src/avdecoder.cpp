// The video decoder over libavcodec: compressed samples in, RGB24 (bottom-up) or YUY2 pictures
// out, one sample per picture with its stream times. Pictures that end before the segment's
// start (the part between the key frame and a seek's target) are decoded but not delivered.
#include "dshow/AvFilters.h"
#include "dshow/MediaFile.h"
#include "dshow/ModuleParameters.h"
#include "dshow/SeekingPassThru.h"
#include "CaptureFilters.h"
#include "uuids.h"

#include <devenum.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dshow {

// Wraps one libavcodec decoder in a filter whose pins forward their work to it. Setting the input
// type opens the codec and fixes the picture size, from which PictureType builds the two output
// types. A received sample goes through Decode, and for MPEG-2 elementary streams through the
// parser, to DeliverPictures, which times each frame and drops or delivers it; DeliverPicture
// scales and converts into a downstream buffer. Decoding, draining, flushing and segment changes
// share one receive lock. The kind record chooses the codecs accepted and the extra interfaces
// shown.
DWORD CodecFourcc(int codecId, uint32_t tag);
int FourccCodec(DWORD fourcc);

namespace {

// Added up by hand because the sequence header is declared as an array of one element, which
// sizeof of the whole block would count as well.
constexpr ULONG kMpeg2SequenceHeaderAt = sizeof(VIDEOINFOHEADER2) + 5 * sizeof(DWORD);

// The codec of a compressed video type: the MPEG-2 video subtype's, else its FOURCC's.
int CodecOfType(const AM_MEDIA_TYPE* mt) {
    // This subtype is not built from a FOURCC, so its Data1 does not name a codec and it needs a
    // case of its own.
    if (mt->subtype == MEDIASUBTYPE_MPEG2_VIDEO)
        return AV_CODEC_ID_MPEG2VIDEO;
    return FourccCodec(mt->subtype.Data1);
}

// The setup bytes after the picture header: the MPEG-2 block names their length itself.
ULONG SetupBytes(const AM_MEDIA_TYPE* mt, ULONG headerBytes) {
    // Unsigned, so headerBytes must come from a successful PictureHeader call, which has checked
    // that the block is at least that long; otherwise this would wrap to a huge length.
    ULONG extra = mt->cbFormat - headerBytes;
    if (mt->formattype == FORMAT_MPEG2Video) {
        DWORD declared = 0;
        // The length is the second word after the picture header. It is copied out rather than
        // read through a pointer, so its alignment does not matter.
        std::memcpy(&declared, mt->pbFormat + sizeof(VIDEOINFOHEADER2) + sizeof(DWORD), sizeof declared);
        // The smaller value wins: 150 bytes present with 200 declared gives 150, so nothing past
        // the block is read, and 152 present with 150 declared leaves out the padding.
        extra = std::min<ULONG>(extra, declared);
    }
    return extra;
}

// Uncompressed formats, which CheckInput refuses because there is nothing to decode.
bool IsPictureSubtype(const GUID& g) {
    return g == MEDIASUBTYPE_RGB24 || g == MEDIASUBTYPE_RGB32 || g == MEDIASUBTYPE_YUY2 ||
           g == MEDIASUBTYPE_YV12 || g == MEDIASUBTYPE_UYVY;
}

// The picture header of a video type's format block, or null.
const BITMAPINFOHEADER* PictureHeader(const AM_MEDIA_TYPE* mt, ULONG* headerBytes) {
    if (!mt->pbFormat)
        return nullptr;
    // Each case checks the size of the block before casting, so a block too short for its format
    // type ends in null. On null *headerBytes is left as it was.
    if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        *headerBytes = sizeof(VIDEOINFOHEADER2);
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader;
    }
    // The MPEG-2 video block: the picture header, five words, then the sequence header's bytes.
    if (mt->formattype == FORMAT_MPEG2Video && mt->cbFormat >= kMpeg2SequenceHeaderAt) {
        *headerBytes = kMpeg2SequenceHeaderAt;
        // The MPEG-2 block begins with a VIDEOINFOHEADER2, so the same cast finds its picture
        // header.
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader;
    }
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        *headerBytes = sizeof(VIDEOINFOHEADER);
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
    }
    return nullptr;
}

bool CodecListed(const char* list, const char* name) {
    // Without a list the kind takes any codec.
    if (!list)
        return true;
    // Commas on both sides make only whole names match: with "dvvideo,h264" the name "h264" is
    // found, but "dv" is not.
    const std::string all = std::string(",") + list + ",";
    return name && all.find(std::string(",") + name + ",") != std::string::npos;
}

class CAvVideoDecoder;

class CDecoderInputPin final : public CBaseInputPin {
public:
    CDecoderInputPin(CAvVideoDecoder* filter, CCritSec* lock, HRESULT* hr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CAvVideoDecoder* m_decoder;
};

class CDecoderOutputPin final : public CBaseOutputPin, public CSeekingPassThru {
public:
    CDecoderOutputPin(CAvVideoDecoder* filter, CCritSec* lock, HRESULT* hr, IPin* input);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Answered by the pass-through base, which was built on the decoder's input pin, because
        // the decoder has no position of its own.
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), object);
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CAvVideoDecoder* m_decoder;
};

class CAvVideoDecoder final : public CBaseFilter, public IModuleParameters, public IIPDVDec {
public:
    // The record is kept by pointer, so it must outlive the filter; the records at the end of the
    // file are static for that reason.
    CAvVideoDecoder(const AvDecoderKind* kind, HRESULT* hr)
        : CBaseFilter(kind->name, nullptr, &m_filterLock, *kind->clsid, hr), m_kind(kind),
          m_params(kind->parameters, kind->parameterCount) {
        // The input pin comes first because the output pin's constructor takes it. The destructor
        // deletes them the other way round.
        m_input = new CDecoderInputPin(this, &m_filterLock, hr);
        m_output = new CDecoderOutputPin(this, &m_filterLock, hr, m_input);
    }
    ~CAvVideoDecoder() override {
        CloseCodec();
        delete m_output;
        delete m_input;
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Each optional interface appears only if the kind supports it, so a client can find out
        // what the filter offers by querying.
        if (riid == IID_IModuleParameters && !m_params.Empty())
            return GetInterface(static_cast<IModuleParameters*>(this), object);
        if (riid == IID_IIPDVDec && m_kind->dvResolution)
            return GetInterface(static_cast<IIPDVDec*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int i) override {
        return i == 0 ? static_cast<CBasePin*>(m_input) : i == 1 ? static_cast<CBasePin*>(m_output) : nullptr;
    }

    STDMETHODIMP IsSupported(const GUID* id) override { return m_params.IsSupported(id); }
    STDMETHODIMP SetValue(const GUID* id, DWORD type, const void* value, DWORD size) override {
        return m_params.SetValue(id, type, value, size);
    }
    STDMETHODIMP GetValue(const GUID* id, DWORD type, void* value, DWORD size) override {
        return m_params.GetValue(id, type, value, size);
    }
    STDMETHODIMP CommitSettings() override { return m_params.Commit(); }

    // IIPDVDec: the size of the pictures, taken when the output connects next (at once while it
    // is not connected).
    STDMETHODIMP get_IPDisplay(int* display) override {
        if (!display)
            return E_POINTER;
        *display = m_display;
        return S_OK;
    }
    STDMETHODIMP put_IPDisplay(int display) override {
        // A range test is enough because the DVRESOLUTION values run consecutively from full to
        // DC.
        if (display < DVRESOLUTION_FULL || display > DVRESOLUTION_DC)
            return E_INVALIDARG;
        CAutoLock lock(&m_filterLock);
        m_display = display;
        // A connected output has already agreed on a picture size, so only m_display changes then,
        // and the output size waits for a later ApplyDisplay.
        if (!m_output->IsConnected())
            ApplyDisplay();
        return S_OK;
    }
    // A 720x480 picture becomes 360x240, 180x120 or 90x60 for half, quarter and DC. The lower
    // limit of 1 keeps a tiny picture from reaching size 0.
    void ApplyDisplay() {
        const int divisor = m_display == DVRESOLUTION_HALF      ? 2
                            : m_display == DVRESOLUTION_QUARTER ? 4
                            : m_display == DVRESOLUTION_DC      ? 8
                                                                : 1;
        m_outWidth = std::max(1, m_width / divisor);
        m_outHeight = std::max(1, m_height / divisor);
    }

    // The input type: which decoder it needs, if this kind has it.
    HRESULT CheckInput(const CMediaType* mt) const {
        // Refusals are S_FALSE rather than failures, here and in the tests below.
        if (mt->majortype != MEDIATYPE_Video || IsPictureSubtype(mt->subtype))
            return S_FALSE;
        ULONG headerBytes = 0;
        const BITMAPINFOHEADER* bih = PictureHeader(mt, &headerBytes);
        // A negative height only means rows stored top-down, so its absolute value is tested. The
        // limit also keeps later sizes within an int: 3 * 16384 * 16384 is 805,306,368.
        if (!bih || bih->biWidth <= 0 || bih->biHeight == 0 || bih->biWidth > 16384 ||
            std::abs(bih->biHeight) > 16384)
            return S_FALSE;
        const AVCodec* codec = avcodec_find_decoder(AVCodecID(CodecOfType(mt)));
        // It is not enough that libavcodec knows the codec: it must decode video and be on the
        // kind's list.
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO || !CodecListed(m_kind->codecs, codec->name))
            return S_FALSE;
        return S_OK;
    }

    HRESULT OpenCodec(const CMediaType* mt) {
        // A type can be set more than once, and the codec of the previous one must be freed before
        // its pointer is overwritten.
        CloseCodec();
        ULONG headerBytes = 0;
        const BITMAPINFOHEADER* bih = PictureHeader(mt, &headerBytes);
        const AVCodec* codec = avcodec_find_decoder(AVCodecID(CodecOfType(mt)));
        if (!bih || !codec)
            return VFW_E_TYPE_NOT_ACCEPTED;
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec)
            return E_OUTOFMEMORY;
        // Size and tag come from the media type because some codecs do not carry them in the
        // stream itself.
        m_codec->width = bih->biWidth;
        m_codec->height = std::abs(bih->biHeight);
        m_codec->codec_tag = bih->biCompression;
        // One unit is 100 ns, the unit of stream times, so sample times go into packets and come
        // out of frames unconverted.
        m_codec->pkt_timebase = AVRational{1, 10000000};
        m_codec->thread_count = MediaDecoderThreads();
        const ULONG extra = SetupBytes(mt, headerBytes);
        if (extra > 0) {
            // libavcodec may read a little past the setup bytes, so zeroed padding follows them.
            // The memory comes from its own allocator because the codec context frees it.
            m_codec->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!m_codec->extradata) {
                CloseCodec();
                return E_OUTOFMEMORY;
            }
            std::memcpy(m_codec->extradata, mt->pbFormat + headerBytes, extra);
            m_codec->extradata_size = int(extra);
        }
        if (avcodec_open2(m_codec, codec, nullptr) < 0) {
            CloseCodec();
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
        // An elementary stream in pieces (a demultiplexer's PES payloads) is cut into pictures first.
        if (mt->subtype == MEDIASUBTYPE_MPEG2_VIDEO)
            m_parser = av_parser_init(codec->id);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        m_width = bih->biWidth;
        m_height = std::abs(bih->biHeight);
        ApplyDisplay();
        // The output types keep the input's timing, interlace and aspect fields.
        m_inputInfo = VIDEOINFOHEADER2{};
        if (mt->formattype == FORMAT_VideoInfo2 || mt->formattype == FORMAT_MPEG2Video)
            std::memcpy(&m_inputInfo, mt->pbFormat, sizeof(VIDEOINFOHEADER2));
        else {
            // The older header has no interlace or aspect fields, so those stay zero from the
            // reset above.
            const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            m_inputInfo.rcSource = v->rcSource;
            m_inputInfo.rcTarget = v->rcTarget;
            m_inputInfo.AvgTimePerFrame = v->AvgTimePerFrame;
        }
        return m_frame && m_packet ? S_OK : E_OUTOFMEMORY;
    }
    // Also works on a codec that is only partly opened, since the freeing calls accept null. The
    // FFmpeg calls taking a pointer's address clear it themselves; the parser and the scaler must
    // be cleared here, or the next use would find a freed object.
    void CloseCodec() {
        avcodec_free_context(&m_codec);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        if (m_parser)
            av_parser_close(m_parser);
        m_parser = nullptr;
        sws_freeContext(m_sws);
        m_sws = nullptr;
    }

    // Position 0 is RGB24 and position 1 is YUY2, both at the output size, which IIPDVDec may have
    // made smaller than the decoded picture.
    HRESULT PictureType(int position, CMediaType* mt) const {
        if (position < 0)
            return E_INVALIDARG;
        // Without an open codec there is no size to offer, so the output has no types until the
        // input type is set.
        if (position > 1 || !m_codec)
            return VFW_S_NO_MORE_ITEMS;
        VIDEOINFOHEADER2 v = m_inputInfo;
        const int w = m_outWidth, h = m_outHeight;
        v.rcSource = RECT{0, 0, w, h};
        v.rcTarget = v.rcSource;
        // The input's bit rate describes the compressed stream and would be wrong for pictures.
        v.dwBitRate = 0;
        BITMAPINFOHEADER& b = v.bmiHeader;
        b = BITMAPINFOHEADER{};
        b.biSize = sizeof(BITMAPINFOHEADER);
        b.biWidth = w;
        b.biHeight = h;
        b.biPlanes = 1;
        const bool rgb = position == 0;
        b.biBitCount = rgb ? 24 : 16;
        b.biCompression = rgb ? BI_RGB : MEDIASUBTYPE_YUY2.Data1;
        // RGB rows are rounded up to 4 bytes and YUY2 rows to an even number of pixels: a width of
        // 5 takes 16 bytes in RGB24 and 12 in YUY2. DeliverPicture computes its pitch by the same
        // rule, and the two must stay alike.
        b.biSizeImage = DWORD(rgb ? ((3 * w + 3) & ~3) * h : 2 * ((w + 1) & ~1) * h);
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_Video);
        mt->SetSubtype(rgb ? &MEDIASUBTYPE_RGB24 : &MEDIASUBTYPE_YUY2);
        mt->SetFormatType(&FORMAT_VideoInfo2);
        mt->SetSampleSize(b.biSizeImage);
        mt->SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v);
        return S_OK;
    }

    HRESULT Decode(IMediaSample* sample) {
        std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
        if (!m_codec)
            return VFW_E_NOT_CONNECTED;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const LONG length = sample->GetActualDataLength();
        // An empty packet would tell libavcodec that the stream has ended, so an empty sample must
        // not reach it.
        if (length <= 0)
            return S_OK;
        REFERENCE_TIME start = 0, end = 0;
        const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
        if (m_parser)
            return ParseAndDecode(data, length, timed ? start : AV_NOPTS_VALUE);
        av_packet_unref(m_packet);
        // The data is copied because libavcodec needs padding after it, which av_new_packet adds
        // and the sample's buffer need not have.
        if (av_new_packet(m_packet, length) < 0)
            return E_OUTOFMEMORY;
        std::memcpy(m_packet->data, data, size_t(length));
        m_packet->pts = timed ? start : AV_NOPTS_VALUE;
        // 0 stands for an unknown duration; DeliverPictures then uses the frame time.
        m_packet->duration = timed && end > start ? end - start : 0;
        m_packet->dts = AV_NOPTS_VALUE;
        if (sample->IsSyncPoint() == S_OK)
            m_packet->flags |= AV_PKT_FLAG_KEY;
        const int r = avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
        // EAGAIN means that finished pictures are waiting to be taken, so that case goes on to
        // deliver them.
        if (r < 0 && r != AVERROR(EAGAIN))
            return S_OK; // a damaged packet costs its picture, not the stream
        return DeliverPictures();
    }
    HRESULT Drain() {
        std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
        if (!m_codec)
            return S_OK;
        // A null packet ends the input, which makes the codec give up the pictures it was holding
        // back for reordering.
        avcodec_send_packet(m_codec, nullptr);
        const HRESULT hr = DeliverPictures();
        // After draining, the codec refuses packets until it is flushed; this makes it ready for
        // more.
        avcodec_flush_buffers(m_codec);
        return hr;
    }
    void Flush() {
        // Waits here for a Decode still under way on the streaming thread.
        std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
        if (m_codec)
            avcodec_flush_buffers(m_codec);
        m_lastTime = AV_NOPTS_VALUE; // untimed pictures after a seek count from the new segment
    }
    void SetSegment(REFERENCE_TIME start) {
        std::lock_guard<std::recursive_mutex> guard(m_receiveLock);
        // Used twice in DeliverPictures: pictures that end by this time are dropped, and the first
        // untimed picture is given it.
        m_segmentStart = start;
        m_lastTime = AV_NOPTS_VALUE;
    }

    CDecoderOutputPin* Output() const { return m_output; }

private:
    // The pieces of an elementary stream through the codec's parser: each whole picture decoded.
    HRESULT ParseAndDecode(const BYTE* data, LONG length, int64_t pts) {
        // The parser takes some bytes each round and keeps incomplete pictures inside, so one
        // picture may span several samples and one sample may hold several pictures.
        while (length > 0) {
            uint8_t* picture = nullptr;
            int pictureSize = 0;
            const int used = av_parser_parse2(m_parser, m_codec, &picture, &pictureSize, data, length, pts,
                                              AV_NOPTS_VALUE, 0);
            if (used < 0)
                return S_OK;
            data += used;
            length -= used;
            // The sample's time goes in with its first bytes only; passing it again would give
            // later pictures in the same sample the same time.
            pts = AV_NOPTS_VALUE;
            if (pictureSize > 0) {
                av_packet_unref(m_packet);
                if (av_new_packet(m_packet, pictureSize) < 0)
                    return E_OUTOFMEMORY;
                std::memcpy(m_packet->data, picture, size_t(pictureSize));
                // The parser's own match of time to picture, which may come from an earlier sample
                // than the one being parsed.
                m_packet->pts = m_parser->pts;
                m_packet->dts = AV_NOPTS_VALUE;
                const int r = avcodec_send_packet(m_codec, m_packet);
                av_packet_unref(m_packet);
                if (r >= 0 || r == AVERROR(EAGAIN)) {
                    const HRESULT hr = DeliverPictures();
                    // Anything but S_OK from downstream, such as a flush, stops the work on the
                    // rest of the sample.
                    if (hr != S_OK)
                        return hr;
                }
            }
            // No bytes taken and no picture made means no progress, so the loop would otherwise
            // never end.
            if (used == 0 && pictureSize == 0)
                break;
        }
        return S_OK;
    }
    HRESULT DeliverPictures() {
        // Without a frame rate in the input type, 400000 units are used, which is 40 ms or 25
        // pictures a second.
        const REFERENCE_TIME frameTime =
            m_inputInfo.AvgTimePerFrame > 0 ? m_inputInfo.AvgTimePerFrame : 400000;
        for (;;) {
            // Any result but 0 ends the loop with S_OK: the codec may want more input, have
            // reached its end, or have failed on a picture, and none of these stops the stream.
            const int r = avcodec_receive_frame(m_codec, m_frame);
            if (r != 0)
                return S_OK;
            REFERENCE_TIME t = m_frame->best_effort_timestamp;
            // Untimed pictures follow one another: with a segment start of 0 and a frame time of
            // 400000 they get 0, 400000, 800000 and so on.
            if (t == AV_NOPTS_VALUE)
                t = m_lastTime == AV_NOPTS_VALUE ? m_segmentStart : m_lastTime + frameTime;
            // Recorded before the drop test, so that skipped pictures still move the clock for
            // untimed ones after them.
            m_lastTime = t;
            const REFERENCE_TIME duration = m_frame->pkt_duration > 0 ? m_frame->pkt_duration : frameTime;
            // With a segment start of 10,000,000 and a duration of 400,000, a picture at 9,600,000
            // ends exactly at the start and is dropped, while one at 9,700,000 reaches into the
            // segment and is delivered.
            if (t + duration <= m_segmentStart) {
                av_frame_unref(m_frame);
                continue;
            }
            HRESULT hr = DeliverPicture(t, t + duration);
            av_frame_unref(m_frame);
            if (hr != S_OK)
                return hr;
        }
    }
    HRESULT DeliverPicture(REFERENCE_TIME start, REFERENCE_TIME end) {
        // With no one downstream the picture is given up without an error, and decoding goes on.
        if (!m_output->IsConnected())
            return S_OK;
        const CMediaType& mt = m_output->CurrentMediaType();
        const bool rgb = mt.subtype == MEDIASUBTYPE_RGB24;
        if (m_frame->width != m_width || m_frame->height != m_height)
            return S_OK; // the stream changed its size: the connection cannot show it
        IMediaSample* out = nullptr;
        // This can block until a downstream buffer is free, with the receive lock held. A flush
        // downstream is what releases it early.
        HRESULT hr = m_output->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr) || !out)
            return hr;
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        // The output's size: the picture's, or the part of it IIPDVDec asked for.
        const auto* outInfo = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        const int outWidth = outInfo->bmiHeader.biWidth, outHeight = std::abs(outInfo->bmiHeader.biHeight);
        const int pitch = rgb ? (3 * outWidth + 3) & ~3 : 2 * ((outWidth + 1) & ~1);
        // Into RGB the colour is interpolated at every pixel, as the media core converts.
        m_sws = sws_getCachedContext(m_sws, m_width, m_height, AVPixelFormat(m_frame->format), outWidth,
                                     outHeight, rgb ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUYV422,
                                     rgb ? SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND : SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
        // The size is checked against the buffer really received, since the copy below writes full
        // rows for the whole height.
        if (!m_sws || out->GetSize() < pitch * outHeight) {
            out->Release();
            return E_FAIL;
        }
        // libswscale writes its rows in whole blocks of pixels, past the row's end: it gets rows of
        // its own, aligned and padded, and the sample takes the picture's width of each.
        const int rowBytes = rgb ? 3 * outWidth : pitch;
        // For RGB24 at a width of 1920 a row is 5760 bytes, already a multiple of 64, so the
        // stride is 5824. The extra 64 bytes take the scaler's overrun.
        const int scratchStride = FFALIGN(rowBytes, 64) + 64;
        // One spare row takes an overrun after the last one, and the final 64 bytes make room for
        // moving the start up to a 64-byte boundary. The vector is kept between pictures, so it is
        // not allocated anew for each.
        m_scratch.resize(size_t(scratchStride) * size_t(outHeight + 1) + 64);
        uint8_t* aligned =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_scratch.data()) + 63) & ~uintptr_t(63));
        uint8_t* planes[4] = {aligned, nullptr, nullptr, nullptr};
        int strides[4] = {scratchStride, 0, 0, 0};
        sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_height, planes, strides);
        // RGB rows are stored bottom-up: the picture's first row is the last one stored.
        if (rgb)
            av_image_copy_plane(dst + size_t(pitch) * size_t(outHeight - 1), -pitch, aligned, scratchStride,
                                rowBytes, outHeight);
        else
            av_image_copy_plane(dst, pitch, aligned, scratchStride, rowBytes, outHeight);
        // Row padding counts as data, so this matches the image size in the offered type.
        out->SetActualDataLength(pitch * outHeight);
        out->SetTime(&start, &end);
        // A decoded picture depends on no other, so each one is a point where playback can begin.
        out->SetSyncPoint(TRUE);
        hr = m_output->Deliver(out);
        // Gives up the reference from GetDeliveryBuffer whether or not delivery worked; otherwise
        // the allocator would run out of buffers.
        out->Release();
        return hr;
    }

    const AvDecoderKind* m_kind;
    CModuleParameterSet m_params;
    CCritSec m_filterLock;
    // Held while pictures are sent downstream, and recursive so that a call coming back in on the
    // same thread does not lock itself out.
    std::recursive_mutex m_receiveLock;
    CDecoderInputPin* m_input = nullptr;
    CDecoderOutputPin* m_output = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVCodecParserContext* m_parser = nullptr; // elementary streams in pieces
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_scratch; // the scaler's own rows
    VIDEOINFOHEADER2 m_inputInfo{};
    int m_width = 0;
    int m_height = 0;
    int m_outWidth = 0, m_outHeight = 0; // under the filter lock
    int m_display = DVRESOLUTION_FULL;
    REFERENCE_TIME m_segmentStart = 0;
    // No timestamp value here means that no picture has come out since the last flush or segment
    // change.
    REFERENCE_TIME m_lastTime = AV_NOPTS_VALUE;
};

CDecoderInputPin::CDecoderInputPin(CAvVideoDecoder* filter, CCritSec* lock, HRESULT* hr)
    : CBaseInputPin("Decoder input", filter, lock, hr, u"In"), m_decoder(filter) {}

HRESULT CDecoderInputPin::CheckMediaType(const CMediaType* mt) {
    return m_decoder->CheckInput(mt);
}
HRESULT CDecoderInputPin::SetMediaType(const CMediaType* mt) {
    // The base stores the type first. If the codec then fails to open, its error becomes the
    // result of setting the type.
    HRESULT hr = CBaseInputPin::SetMediaType(mt);
    return FAILED(hr) ? hr : m_decoder->OpenCodec(mt);
}
HRESULT CDecoderInputPin::BreakConnect() {
    m_decoder->CloseCodec();
    return CBaseInputPin::BreakConnect();
}
STDMETHODIMP CDecoderInputPin::Receive(IMediaSample* sample) {
    // The base refuses samples while the pin is flushing or stopped; only S_OK means the sample
    // may be decoded.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_decoder->Decode(sample);
}
STDMETHODIMP CDecoderInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // The pictures still held by the codec must go out before the end of stream. The result is
    // ignored so that the end is announced even if one of them fails.
    m_decoder->Drain();
    return m_decoder->Output()->DeliverEndOfStream();
}
STDMETHODIMP CDecoderInputPin::BeginFlush() {
    // The base goes first, so that Receive turns new samples away. The flush sent downstream then
    // frees a Decode that is blocked in delivery.
    CBaseInputPin::BeginFlush();
    return m_decoder->Output()->IsConnected() ? m_decoder->Output()->DeliverBeginFlush() : S_OK;
}
STDMETHODIMP CDecoderInputPin::EndFlush() {
    // The codec is reset while the pin still refuses samples, so the first sample after the flush
    // meets no state from before the seek.
    m_decoder->Flush();
    CBaseInputPin::EndFlush();
    return m_decoder->Output()->IsConnected() ? m_decoder->Output()->DeliverEndFlush() : S_OK;
}
STDMETHODIMP CDecoderInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBaseInputPin::NewSegment(start, stop, rate);
    // Set before the segment goes downstream, so the pictures that follow are dropped or timed by
    // the new start.
    m_decoder->SetSegment(start);
    return m_decoder->Output()->IsConnected() ? m_decoder->Output()->DeliverNewSegment(start, stop, rate)
                                              : S_OK;
}

CDecoderOutputPin::CDecoderOutputPin(CAvVideoDecoder* filter, CCritSec* lock, HRESULT* hr, IPin* input)
    : CBaseOutputPin("Decoder output", filter, lock, hr, u"Out"), CSeekingPassThru(input), m_decoder(filter) {
}

HRESULT CDecoderOutputPin::CheckMediaType(const CMediaType* mt) {
    // Accepts a type only if it matches one of the two offers in subtype and exact size. The
    // height must also be positive, meaning bottom-up, so a top-down picture or a row wider than
    // the picture is refused.
    for (int i = 0; i < 2; ++i) {
        CMediaType offered;
        if (m_decoder->PictureType(i, &offered) == S_OK && offered.majortype == mt->majortype &&
            offered.subtype == mt->subtype) {
            ULONG bytes = 0;
            const BITMAPINFOHEADER* b = PictureHeader(mt, &bytes);
            if (b &&
                b->biWidth ==
                    reinterpret_cast<const VIDEOINFOHEADER2*>(offered.pbFormat)->bmiHeader.biWidth &&
                std::abs(b->biHeight) ==
                    reinterpret_cast<const VIDEOINFOHEADER2*>(offered.pbFormat)->bmiHeader.biHeight &&
                b->biHeight > 0)
                return S_OK;
        }
    }
    return S_FALSE;
}
HRESULT CDecoderOutputPin::GetMediaType(int position, CMediaType* mt) {
    return m_decoder->PictureType(position, mt);
}
HRESULT CDecoderOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // The sample size of the agreed type, which in the types offered by PictureType is one whole
    // picture with its row padding.
    const LONG bytes = LONG(CurrentMediaType().lSampleSize);
    // As many buffers as the downstream filter holds, and the prefix it asks for.
    ALLOCATOR_PROPERTIES want{std::max<LONG>(3, request ? request->cBuffers : 0), bytes,
                              std::max<LONG>(1, request ? request->cbAlign : 1),
                              request ? request->cbPrefix : 0},
        got{};
    HRESULT hr = allocator->SetProperties(&want, &got);
    // An allocator may succeed and still grant less than was asked for, so the size it reports is
    // checked as well.
    return FAILED(hr) ? hr : got.cbBuffer < bytes ? E_FAIL : S_OK;
}

} // namespace

// With no codec list this kind takes any video decoder libavcodec has, and with no parameters it
// does not show IModuleParameters.
const AvDecoderKind* SystemVideoDecoderKindRecord() {
    static const AvDecoderKind kind = {&CLSID_SystemVideoDecoder, "Video Decoder", nullptr, nullptr, 0};
    return &kind;
}

// The DV Video Decoder: DV frames (dvsd) through libavcodec's dvvideo, at the size IIPDVDec asks.
CUnknown* MakeDvVideoDecoder(IUnknown* outer, const void*, HRESULT* result) {
    // Only the codec named dvvideo passes CheckInput for this kind, and the final true turns on
    // IIPDVDec.
    static const AvDecoderKind kind = {&CLSID_DVVideoCodec, "DV Video Decoder", "dvvideo", nullptr, 0, true};
    return MakeAvVideoDecoder(outer, &kind, result);
}

CUnknown* MakeAvVideoDecoder(IUnknown*, const void* kind, HRESULT* result) {
    // The filter reads its name, class id and codec list from the record, so without one none is
    // made.
    if (!kind)
        return nullptr;
    return new CAvVideoDecoder(static_cast<const AvDecoderKind*>(kind), result);
}

} // namespace dshow
