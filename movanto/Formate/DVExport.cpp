/*
 * Exports video as a DV AVI file through a DirectShow graph: a picture source feeds the DV
 * encoder, whose output passes an optional mixer and aspect patcher and a counting tee to the AVI
 * mux and the file writer. PrepareSettings or SetStatus fixes the flags, InitWriter builds and
 * starts the graph, the Write calls feed it, and Finish ends the streams and takes it down.
 * Pictures and sound go straight to the source filters or through a queue with its own thread,
 * depending on the helpers available. DV frames that need no encoding enter at the mixer, which
 * exists only if a reference was set before InitWriter. m_frames counts both kinds of frames and
 * gives the length of the finished file.
 */
#include "Formate/DVExport.h"

#include "Formate/DVExportDialog.h"
#include "Formate/import/ImportInterfaces.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "imaging/PictureBands.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"

#include <dshow/DirectShowUtilities.h>
#include <dshow/DvFilters.h>
#include <dshow/graph.h>
#include <dshow/streams.h>
#include <qzexport/QzExport.h>

#include <amvideo.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// In SetStatus this bit asks for the defaults in place of the caller's buffer.
constexpr uint32_t kResetFlag = 0x100000u;
// Five 32-bit values: DV format, resolution and video format of the encoder, then the export mode
// and the status flags.
constexpr uint32_t kSettingsBlockSize = 20;
// The top bit is clear, so this is a success code: SUCCEEDED accepts it, and a caller has to
// compare with S_OK to see that copying is ruled out.
constexpr uint32_t kCopyNotPossible = 0x40002u;
// How long Finish waits for the file writer to take the end of the streams.
constexpr LONG kEndOfStreamWaitMs = 10000;

// Clearing the pointer lets ReleaseGraph run any number of times and lets the other methods test
// for a missing graph part.
template <typename T> void ReleaseInto(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// Ratios such as 16/9 have no exact double value, so they are compared with a small tolerance.
bool Near(double a, double b) {
    return std::fabs(a - b) <= 0.000001;
}

} // namespace

// Returns null when memory runs out instead of throwing.
IWOXVideoExport* CreateC1394Export() {
    return new (std::nothrow) C1394Export();
}

// The frames go out as the graph writes them: no data of its own, no play-out, no progress display.
C1394Export::C1394Export()
    : CExporterWith(
          {.audioFormat = S_OK, .proprietaryData = S_OK, .playExportedFile = S_OK, .hostInfo = S_FALSE}) {
    ResetStatus();
}

// The casts matter: each interface base has its own address within the object. No reference is
// added here, and null means that the interface is not known.
void* C1394Export::OtherInterface(REFIID iid) {
    if (IsEqualGUID(iid, IID_IWOXCompressedVideoExport))
        return static_cast<IWOXCompressedVideoExport*>(this);
    if (IsEqualGUID(iid, IID_IWOXParameter))
        return static_cast<IWOXParameter*>(this);
    return nullptr;
}

// Takes the graph down if Finish was not called; the file then gets no entry in m_list.
C1394Export::~C1394Export() {
    ReleaseGraph();
}

// Sets the defaults from the program's state: smart copy on, wide if the current arrangement is
// 16:9, NTSC if the default video standard is 1. Type 8 and size 12 are the values SetStatus
// insists on.
void C1394Export::ResetStatus() {
    m_status.des_StreamType = 8;
    m_status.des_Size = 12;
    m_status.des_Flags = DVX_SMART_COPY;
    if (const ProjektInfo* a = GetCurrentArrangement())
        if (Near(a->pi_AspectRatio, 16.0 / 9.0))
            m_status.des_Flags |= DVX_WIDE;
    if (GetDefaultVideoStandard() == 1)
        m_status.des_Flags |= DVX_NTSC;
}

// Keeps the rule that whole segments are set only together with smart copy. It has to run after
// flags were taken over from a dialog, a settings block or a caller.
void C1394Export::Normalise() {
    if (!(m_status.des_Flags & DVX_SMART_COPY))
        m_status.des_Flags &= ~DVX_WHOLE_SEGMENTS;
}

// Starts a new export from the defaults and then takes the settings from one of three places: the
// dialog if mode is 0, otherwise the blob, or the exporter flags if there is no blob. A running
// graph is dropped first, and so is a DV reference, which therefore has to be set after this call.
STDMETHODIMP C1394Export::PrepareSettings(void*, uint32_t, int32_t mode, uint32_t exporterFlags,
                                          SettingsBlob* blob) {
    ReleaseGraph();
    ResetStatus();
    m_path.clear();
    m_frames = m_counted = 0;
    m_reference = 0;
    if (mode == 0) {
        // The user edits the flags in the DV export dialog.
        if (!RunDvExportDialog(&m_status.des_Flags))
            return E_FAIL;
        // The mode is taken over only once the dialog was accepted.
        m_mode = exporterFlags;
        Normalise();
        return S_OK;
    }
    if (blob) {
        // A blob without data or of another size is passed over without an error; the defaults
        // then stay in force.
        if (blob->sb_Data && blob->sb_Size == kSettingsBlockSize) {
            uint32_t block[5];
            std::memcpy(block, blob->sb_Data, sizeof block);
            // Only the last two values are read back. The first three describe the encoder, which
            // BuildGraph sets up anew from the flags.
            m_mode = block[3];
            m_status.des_Flags = block[4];
        }
    } else {
        // Without one of these two bits the mode of the previous export stays.
        if (exporterFlags & (0x1u | 0x20u))
            m_mode = exporterFlags;
        m_status.des_Flags = DVX_SMART_COPY | (m_status.des_Flags & (DVX_NTSC | DVX_WIDE));
    }
    Normalise();
    return S_OK;
}

// Fills the settings blob, the stream description or both. The blob takes two calls: the first,
// without a buffer, learns the size of 20 bytes, the second gets the values. Since three of them
// come from the encoder, the second call succeeds only while a graph exists.
STDMETHODIMP C1394Export::GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) {
    HRESULT hr = S_OK;
    if (blob) {
        if (blob->sb_Data && blob->sb_Size == kSettingsBlockSize) {
            int video = 0, dv = 0, resolution = 0;
            if (!m_encoder)
                hr = E_FAIL;
            else
                hr = m_encoder->get_IFormatResolution(&video, &dv, &resolution, TRUE, nullptr);
            if (SUCCEEDED(hr)) {
                const uint32_t block[5] = {uint32_t(dv), uint32_t(resolution), uint32_t(video), m_mode,
                                           m_status.des_Flags};
                std::memcpy(blob->sb_Data, block, sizeof block);
            }
        } else {
            blob->sb_Data = nullptr;
            blob->sb_Size = kSettingsBlockSize;
        }
    }
    if (!info)
        return hr;
    // Read before the memset below, which wipes the request. From there on the same field collects
    // the groups that were really filled in.
    uint32_t mask = info->vsi_ValidMask;
    if (mask == 0)
        mask = 0x7F;
    std::memset(info, 0, sizeof *info);
    uint32_t& valid = info->vsi_ValidMask;
    const uint32_t flags = m_status.des_Flags;
    if (mask & VSI_MASK_TYPE) {
        info->vsi_FormatCode = VSI_TYPE_DV;
        valid |= VSI_MASK_TYPE;
        // A request for the type alone needs nothing further.
        if (mask == VSI_MASK_TYPE)
            return S_OK;
    }
    if (mask & VSI_MASK_FLAGS) {
        // Unchanged DV frames are copied into the file, or with whole segments listed as
        // references into their sources, the file holding the rendered stretches only.
        info->vsi_Flags = flags;
        valid |= VSI_MASK_FLAGS;
    }
    if (mask & VSI_MASK_RECT) {
        info->vsi_Source = RECT{0, 0, 720, Rows()};
        valid |= VSI_MASK_RECT;
    }
    if (mask & VSI_MASK_ASPECT) {
        info->vsi_AspectRatio = (flags & DVX_WIDE) ? 16.0 / 9.0 : 4.0 / 3.0;
        valid |= VSI_MASK_ASPECT;
    }
    if (mask & VSI_MASK_FRAME_RATE) {
        // With field rendering the caller delivers two half pictures per frame, so it is told
        // twice the rate: 50 instead of 25 for PAL. WriteVideoFrame joins each pair into one frame
        // again.
        const bool fields = (m_mode & DVX_MODE_FIELDS) != 0;
        // The NTSC rates are float values widened to double, so they differ slightly from the
        // double 29.97; compare them with a tolerance.
        info->vsi_FrameRate = Ntsc() ? double(fields ? 59.94f : 29.97f) : (fields ? 50.0 : 25.0);
        valid |= VSI_MASK_FRAME_RATE;
    }
    if (mask & VSI_MASK_FIELD_ORDER) {
        info->vsi_FieldOrder = 2;
        valid |= VSI_MASK_FIELD_ORDER;
    }
    // With video only, the audio bit stays clear in the answer and the fields stay zero. The
    // figures depend on each other: 2 channels of 16 bits make 4 bytes per sample frame, and 48000
    // of those make 192000 bytes per second.
    if ((mask & VSI_MASK_AUDIO) && !(flags & DVX_VIDEO_ONLY)) {
        info->vsi_wFormatTag = WAVE_FORMAT_PCM;
        info->vsi_nChannels = 2;
        info->vsi_nSamplesPerSec = 48000;
        info->vsi_nAvgBytesPerSec = 192000;
        info->vsi_nBlockAlign = 4;
        info->vsi_wBitsPerSample = 16;
        valid |= VSI_MASK_AUDIO;
    }
    if (mask & VSI_MASK_EXTENSION) {
        std::strcpy(info->vsi_Extension, "avi");
        valid |= VSI_MASK_EXTENSION;
    }
    if (mask & VSI_MASK_DESCRIPTION) {
        char audio[32] = "";
        if (!(flags & DVX_VIDEO_ONLY))
            std::snprintf(audio, sizeof audio, "\r\nAudio: %d Hz", 48000);
        std::snprintf(info->vsi_Description, sizeof info->vsi_Description,
                      "DV Export:\r\nVideo: %dx%d, %s, %.2f Frames/s%s%s", 720, Rows(),
                      Ntsc() ? "NTSC" : "PAL", FrameRate(), (flags & DVX_WIDE) ? ", 16:9" : "", audio);
        valid |= VSI_MASK_DESCRIPTION;
    }
    return S_OK;
}

// Creates, connects and starts the graph. The interfaces used later are kept in members; the
// filter pointers are local and released at the end. After a failure the members may be partly
// set, and the caller has to call ReleaseGraph.
HRESULT C1394Export::BuildGraph(const char* path, const BITMAPINFOHEADER* header, const WAVEFORMATEX* audio) {
    // The graph lives on the export's thread.
    if (!m_com && SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        m_com = true;
    // The filter classes have to be registered before they can be created by their ids.
    if (FAILED(dshow::RegisterGraphClasses()) || FAILED(dshow::RegisterDvExportFilters()) ||
        FAILED(RegisterQzExportFilters()))
        return E_FAIL;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_graph))) ||
        FAILED(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control))))
        return E_FAIL;
    // All start as null so that cleanup can run at any point, however few filters were created.
    IBaseFilter *videoSource = nullptr, *audioSource = nullptr, *encoder = nullptr, *patcher = nullptr,
                *tee = nullptr, *mux = nullptr, *writer = nullptr, *mixer = nullptr;
    IFileSinkFilter* sink = nullptr;
    // Gives up the local references only; the graph holds its own on the filters added to it.
    auto cleanup = [&] {
        for (IBaseFilter* f : {videoSource, audioSource, encoder, patcher, tee, mux, writer, mixer})
            if (f)
                f->Release();
        if (sink)
            sink->Release();
    };
    HRESULT hr = S_OK;
    // Does nothing once hr has failed, so the calls below can follow each other without checks,
    // and one test after the last covers them all.
    auto add = [&](REFCLSID clsid, LPCWSTR name, IBaseFilter** filter, REFIID iid, void** object) {
        if (SUCCEEDED(hr) && FAILED(dshow::AddFilterByCLSID(m_graph, clsid, name, filter, iid, object)))
            hr = E_FAIL;
    };
    add(CLSID_QZVideoSourceFilter, u"QZVideoSourceFilter", &videoSource, IID_IQZVideoSource,
        reinterpret_cast<void**>(&m_video));
    // Without audio m_sound stays null, which is how WriteAudioBuffer and EndStreams know that
    // there is no sound stream.
    if (audio)
        add(CLSID_QZWavSourceFilter, u"QZWavSourceFilter", &audioSource, IID_IQZWavSource,
            reinterpret_cast<void**>(&m_sound));
    add(CLSID_DVVideoEnc, u"DVVideoEnc", &encoder, IID_IDVEnc, reinterpret_cast<void**>(&m_encoder));
    add(CLSID_AviDest, u"AviDest", &mux, IID_IBaseFilter, nullptr);
    add(CLSID_FileWriter, u"FileWriter", &writer, IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    add(CLSID_QZConTee, u"QZConTee", &tee, IID_IQZConTee, reinterpret_cast<void**>(&m_tee));
    // With a copier's reference, copied frames join the encoded ones behind the encoder.
    if (m_reference)
        add(CLSID_MixMux, u"MixMux", &mixer, IID_IMixMux, reinterpret_cast<void**>(&m_mixer));
    if (FAILED(hr)) {
        cleanup();
        return hr;
    }
    // The frames: RGB24 of the DV size at the DV rate.
    CMediaType video;
    video.SetType(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_RGB24);
    video.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih{};
    vih.rcSource = RECT{0, 0, 720, Rows()};
    vih.rcTarget = vih.rcSource;
    vih.dwBitRate = 8 * header->biSizeImage;
    // Frame duration in units of 100 ns: 10,000,000 / 25 = 400000 for PAL, and 10,000,000 / 29.97
    // is about 333667 for NTSC.
    vih.AvgTimePerFrame = Ntsc() ? 333667 : 400000;
    vih.bmiHeader = *header;
    video.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
    video.SetSampleSize(header->biSizeImage);
    video.SetTemporalCompression(FALSE);
    if (audio) {
        CMediaType sound;
        sound.SetType(&MEDIATYPE_Audio);
        sound.SetSubtype(&MEDIASUBTYPE_PCM);
        sound.SetFormatType(&FORMAT_WaveFormatEx);
        WAVEFORMATEX wf = *audio;
        // Only the plain structure is passed on, so no extra format bytes may be announced.
        wf.cbSize = 0;
        sound.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
        sound.SetSampleSize(audio->nAvgBytesPerSec);
        sound.SetTemporalCompression(FALSE);
        // Kept for its block size, from which WriteAudioBuffer and DeliverAudio work out byte
        // counts.
        m_audio = wf;
        m_hasAudio = true;
        if (FAILED(m_sound->SetMediaType(&sound)))
            hr = E_FAIL;
    }
    // Both sources get their media type before any filter is connected, because the connections
    // are agreed on these types.
    if (SUCCEEDED(hr) && FAILED(m_video->SetMediaType(&video)))
        hr = E_FAIL;
    // The 720x480 constant means the full picture size; together with the PAL format it stands for
    // 720x576.
    if (SUCCEEDED(hr))
        hr = m_encoder->put_IFormatResolution(Ntsc() ? DVENCODERVIDEOFORMAT_NTSC : DVENCODERVIDEOFORMAT_PAL,
                                              DVENCODERFORMAT_DVSD, DVENCODERRESOLUTION_720x480, FALSE,
                                              nullptr);
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, videoSource, encoder);
    if (SUCCEEDED(hr) && mixer) {
        hr = dshow::ConnectFilters(m_graph, encoder, mixer);
        // The mixer takes over the encoder variable. Releasing the old pointer here and clearing
        // mixer below keeps cleanup to exactly one release per filter; m_encoder holds its own
        // reference.
        encoder->Release();
        encoder = mixer; // what follows takes the mixer's output
        mixer = nullptr;
    }
    // The patcher marks the aspect; without it the encoder feeds the tee directly.
    IDVPatcher* patch = nullptr;
    // A patcher that cannot be added is no error. Once it was added, though, a failed connection
    // or setting ends the build.
    if (SUCCEEDED(hr) &&
        SUCCEEDED(dshow::AddFilterByCLSID(m_graph, CLSID_DVPatcher, u"DV Patcher", &patcher, IID_IDVPatcher,
                                          reinterpret_cast<void**>(&patch)))) {
        hr = dshow::ConnectFilters(m_graph, encoder, patcher);
        if (SUCCEEDED(hr))
            hr = dshow::ConnectFilters(m_graph, patcher, tee);
        DvPatcherSettings settings{};
        settings.dps_AspectRatio = (m_status.des_Flags & DVX_WIDE) ? 16.0 / 9.0 : 4.0 / 3.0;
        if (SUCCEEDED(hr))
            hr = patch->SetSettings(&settings);
        patch->Release();
    } else if (SUCCEEDED(hr)) {
        hr = dshow::ConnectFilters(m_graph, encoder, tee);
    }
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, tee, mux);
    if (SUCCEEDED(hr) && audioSource)
        hr = dshow::ConnectFilters(m_graph, audioSource, mux);
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, mux, writer);
    // The file name comes after all connections and just before the start. The path is UTF-8, and
    // a result of 0 means that it could not be converted or does not fit.
    if (SUCCEEDED(hr)) {
        OLECHAR wide[MAX_PATH * 2] = {};
        if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH * 2) <= 0)
            hr = E_FAIL;
        else
            hr = sink->SetFileName(wide, nullptr);
    }
    if (SUCCEEDED(hr)) {
        // Finish takes the path for its list entry from here. If Run fails, InitWriter releases
        // m_video, and Finish then adds no entry.
        m_path = path;
        hr = m_control->Run();
    }
    cleanup();
    return hr;
}

// Checks the picture format, replaces any earlier graph and starts the new one. The checks come
// first, so a refused call leaves an existing graph alone.
STDMETHODIMP C1394Export::InitWriter(const char* path, BITMAPINFOHEADER* header, uint64_t,
                                     const WAVEFORMATEX* audio, uint32_t) {
    m_frames = m_counted = 0;
    m_toggle = 0;
    m_fieldAudioFrames = 0;
    if (!header || !path || !*path)
        return E_FAIL;
    // The encoder input is fixed to uncompressed 24-bit pictures of the DV size. The sign of the
    // height is ignored. With 576 rows biSizeImage must be at least 720 * 3 * 576 = 1244160, so a
    // header that leaves it 0 is refused.
    if (header->biWidth != 720 || std::abs(header->biHeight) != Rows() || header->biBitCount != 24 ||
        header->biCompression != BI_RGB || header->biSizeImage < DWORD(720 * 3 * Rows()))
        return E_INVALIDARG;
    ReleaseGraph();
    const HRESULT hr = BuildGraph(path, header, audio);
    // The graph encodes and writes on a thread of its own while the next picture is rendered.
    if (SUCCEEDED(hr) && TPictureBands::DefaultHelpers() > 0)
        m_deliveries.Start(m_video, m_sound);
    if (SUCCEEDED(hr) && (m_mode & DVX_MODE_FIELDS)) {
        try {
            // One block for header and pixels, because a picture is handed on as a header with its
            // pixels directly behind it. The pixels start out as zero.
            m_fieldFrame.assign(sizeof(BITMAPINFOHEADER) + header->biSizeImage, 0);
            std::memcpy(m_fieldFrame.data(), header, sizeof(BITMAPINFOHEADER));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    if (FAILED(hr))
        ReleaseGraph();
    return hr;
}

// Sends one complete frame, through the queue if it runs, otherwise directly to the source filter.
// A frame that is refused is not counted.
HRESULT C1394Export::Deliver(const BITMAPINFOHEADER* frame, uint32_t* written) {
    if (m_deliveries.Running()) {
        const HRESULT queued = m_deliveries.PushFrame(frame);
        if (FAILED(queued))
            return queued;
        // Counted when queued, not when written, so m_frames can be ahead of the graph while the
        // queue is working.
        ++m_frames;
        // Every DV frame has the same size, so the count is the one the tee will have taken
        // once the frame is through (its index entry and chunk header counted, as below).
        const uint32_t amount = 384 + uint32_t(Ntsc() ? 120000 : 144000);
        if (written)
            *written = amount;
        // Keeps the total in step with CountWritten, which subtracts it when a copied frame is
        // written later.
        m_counted += amount;
        return S_OK;
    }
    // Without the queue the call runs on the caller's thread, and the size is then read from the
    // tee.
    HRESULT hr = m_video->DeliverFrame(frame);
    if (FAILED(hr))
        return hr;
    ++m_frames;
    CountWritten(written);
    return hr;
}

// Reports what was added since the last call: 384 bytes for each frame so far plus the bytes the
// tee has seen, less what was already reported. With two PAL frames through, 768 + 288000 - 144384
// = 144384. The 32-bit arithmetic wraps, so the difference stays right when the totals pass 4 GB.
void C1394Export::CountWritten(uint32_t* written) {
    if (m_tee) {
        QzTeeStatistics s{};
        if (SUCCEEDED(m_tee->GetStatistics(&s))) {
            const uint32_t amount = uint32_t(m_frames * 384) + uint32_t(s.qts_Bytes) - uint32_t(m_counted);
            if (written)
                *written = amount;
            m_counted += amount;
        }
    }
}

// Without field mode each call delivers a frame. In field mode the first call of a pair only
// stores its rows and reports 0 bytes written; the second completes the frame and delivers it.
STDMETHODIMP C1394Export::WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER* picture, uint32_t* written,
                                          uint32_t) {
    if (!m_video)
        return E_FAIL;
    if (written)
        *written = 0;
    if (!picture)
        return E_POINTER;
    if (!(m_mode & DVX_MODE_FIELDS))
        return Deliver(picture, written);
    // Field rendering: the even rows from the first call, the odd rows from the second.
    auto* frame = reinterpret_cast<BITMAPINFOHEADER*>(m_fieldFrame.data());
    const size_t stride = 720 * 3;
    const int32_t rows = Rows();
    // The pixels are found by the header's own size, which may exceed a plain BITMAPINFOHEADER.
    // The target always has the plain header.
    const uint8_t* from = reinterpret_cast<const uint8_t*>(picture) + picture->biSize;
    uint8_t* to = m_fieldFrame.data() + sizeof(BITMAPINFOHEADER);
    if (picture->biSizeImage < stride * size_t(rows))
        return E_INVALIDARG;
    // m_toggle is also the first row: 0 copies rows 0, 2, 4 and so on, 1 copies rows 1, 3, 5. Both
    // halves come from full-height pictures.
    for (int32_t r = m_toggle; r < rows; r += 2)
        std::memcpy(to + size_t(r) * stride, from + size_t(r) * stride, stride);
    if (m_toggle == 0) {
        m_toggle = 1;
        return S_OK;
    }
    // Reset before the delivery, so that the next call starts a new frame even if this one fails.
    m_toggle = 0;
    return Deliver(frame, written);
}

// Callers check m_sound first. The queue needs the block size to know how many bytes belong to the
// samples.
HRESULT C1394Export::DeliverAudio(const short* samples, uint32_t frames) {
    if (m_deliveries.Running())
        return m_deliveries.PushSamples(samples, frames, m_audio.nBlockAlign);
    return m_sound->DeliverSamples(samples, frames);
}

STDMETHODIMP C1394Export::WriteAudioBuffer(uint32_t, uint64_t, const short* samples, uint32_t frames,
                                           uint32_t* written, uint32_t) {
    // A file without a sound stream accepts the samples and drops them, so the caller need not
    // treat this case apart.
    if (!m_sound)
        return S_OK;
    if (!samples)
        return E_POINTER;
    // Reported at once, even if field mode holds the samples back: 1920 sample frames of 4 bytes
    // give 7680.
    if (written)
        *written = frames * m_audio.nBlockAlign;
    if (!(m_mode & DVX_MODE_FIELDS))
        return DeliverAudio(samples, frames);
    // The sound of both half-frames goes out with the completed frame.
    const size_t values = size_t(frames) * m_audio.nBlockAlign / sizeof(int16_t);
    // Copied, because the samples have to outlast this call. 1920 sample frames of 4 bytes are
    // 3840 values of 16 bits.
    m_fieldAudio.insert(m_fieldAudio.end(), samples, samples + values);
    m_fieldAudioFrames += frames;
    // m_toggle is 1 between the two halves of a frame. The collected sound leaves with the first
    // audio call that finds it back at 0, which means that the sound of a half picture is expected
    // after that picture.
    if (m_toggle != 0)
        return S_OK;
    const HRESULT hr = DeliverAudio(m_fieldAudio.data(), m_fieldAudioFrames);
    // Emptied even when the delivery failed, so the same sound is not sent twice.
    m_fieldAudio.clear();
    m_fieldAudioFrames = 0;
    return hr;
}

// Ends the export in a fixed order: empty the queue, send remaining sound, signal the end on both
// sources, wait for the writer, stop the graph. Each step runs even if an earlier one failed, and
// the first error is the one returned.
HRESULT C1394Export::EndStreams() {
    // What is still queued goes in first; the ends of the streams follow on this thread.
    HRESULT hr = m_deliveries.Stop();
    // Sound is left over here when the last frame got only its first half.
    if (SUCCEEDED(hr) && m_sound && m_fieldAudioFrames > 0)
        hr = DeliverAudio(m_fieldAudio.data(), m_fieldAudioFrames);
    m_fieldAudio.clear();
    m_fieldAudioFrames = 0;
    // A null frame marks the end of the picture stream, as null samples do for the sound below.
    // Both are needed, since the mux waits for all its inputs to end.
    HRESULT end = m_video ? m_video->DeliverFrame(nullptr) : S_OK;
    if (SUCCEEDED(hr))
        hr = end;
    if (m_sound) {
        end = m_sound->DeliverSamples(nullptr, 0);
        if (SUCCEEDED(hr))
            hr = end;
    }
    // The file is complete once the writer took the end of the stream.
    IMediaEvent* events = nullptr;
    if (m_graph && SUCCEEDED(m_graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)))) {
        LONG code = 0;
        // A failed wait, which includes running out of time, and an event other than EC_COMPLETE,
        // such as an abort after an error, both count as an incomplete file.
        const HRESULT waited = events->WaitForCompletion(kEndOfStreamWaitMs, &code);
        events->Release();
        if (SUCCEEDED(hr) && (FAILED(waited) || code != EC_COMPLETE))
            hr = FAILED(waited) ? waited : E_FAIL;
    }
    if (m_control) {
        const HRESULT stopped = m_control->Stop();
        if (SUCCEEDED(hr) && FAILED(stopped))
            hr = stopped;
    }
    return hr;
}

// Completes the file, releases the graph and records the file in m_list for GetCount and GetEntry.
// Without a running graph it only clears the reference and returns S_OK.
STDMETHODIMP C1394Export::Finish() {
    ClearDvReference();
    // Has to be noted before ReleaseGraph sets m_video to null.
    const bool running = m_video != nullptr;
    const HRESULT hr = running ? EndStreams() : S_OK;
    ReleaseGraph();
    if (running && !m_path.empty()) {
        SourceVideoStream entry{};
        std::snprintf(entry.svs_Path, sizeof entry.svs_Path, "%s", m_path.c_str());
        entry.svs_Start = 0;
        // The end in milliseconds: 250 frames at 25 frames per second give 10000.
        entry.svs_End = double(m_frames) * 1000.0 / FrameRate();
        entry.svs_Kind = 2;
        entry.svs_Flags = 10;
        m_list.push_back(entry);
    }
    if (FAILED(hr))
        GlobalLogPrintf(1, "DV export: the file could not be completed (0x%08lX)", static_cast<DWORD>(hr));
    return hr;
}

// Can be called at any time and more than once. m_path and m_frames are left alone, because Finish
// reads them afterwards.
void C1394Export::ReleaseGraph() {
    // The queue comes first: it was started with m_video and m_sound, which are released just
    // below.
    m_deliveries.Stop();
    ReleaseInto(m_mixer);
    ReleaseInto(m_video);
    ReleaseInto(m_sound);
    ReleaseInto(m_tee);
    ReleaseInto(m_encoder);
    // The graph is stopped before its last references go, so that no filter is still running when
    // it is released.
    if (m_control)
        m_control->Stop();
    ReleaseInto(m_control);
    ReleaseInto(m_graph);
    // Balances the CoInitializeEx in BuildGraph, and only if that call succeeded. It must follow
    // the last release of a COM object.
    if (m_com)
        CoUninitialize();
    m_com = false;
    m_fieldFrame.clear();
    m_fieldAudio.clear();
    m_hasAudio = false;
}

// Called without a buffer it answers with the size needed; with one, the size has to match
// exactly.
STDMETHODIMP C1394Export::GetStatus(void* buffer, int64_t* size, uint32_t) {
    if (!size)
        return E_POINTER;
    if (!buffer) {
        *size = sizeof(DvExportStatus);
        return S_OK;
    }
    if (*size != int64_t(sizeof(DvExportStatus)))
        return E_INVALIDARG;
    std::memcpy(buffer, &m_status, sizeof m_status);
    return S_OK;
}

// Takes over a status block or restores the defaults. Afterwards Normalise applies in both cases.
STDMETHODIMP C1394Export::SetStatus(const void* buffer, int64_t size, uint32_t flags) {
    if (flags & kResetFlag) {
        ResetStatus();
    } else {
        if (!buffer || size != int64_t(sizeof(DvExportStatus)))
            return E_INVALIDARG;
        // Checked in a local copy, so that a refused block leaves the current status unchanged.
        DvExportStatus s;
        std::memcpy(&s, buffer, sizeof s);
        if (s.des_StreamType != 8 || s.des_Size != 12)
            return E_FAIL;
        m_status = s;
    }
    // This value in the low byte locks the content, also together with a reset. A locked export
    // includes sound, so video only is switched off with it.
    if ((flags & 0xFF) == 0x34) {
        m_status.des_Flags |= DVX_LOCKED_CONTENT;
        m_status.des_Flags &= ~DVX_VIDEO_ONLY;
    }
    Normalise();
    return S_OK;
}

// The low byte of mode selects the action (check, read or set), bits 8 to 19 the setting.
// esv_Handled receives the setting's code when it was dealt with; an unknown combination returns
// E_FAIL and leaves that field alone.
STDMETHODIMP C1394Export::DoWithSettings(ExportSettingValues* v, uint32_t mode) {
    if (!v)
        return E_POINTER;
    const uint32_t action = mode & 0xFF, group = mode & 0xFFF00;
    uint32_t& flags = m_status.des_Flags;
    const auto handled = [&](HRESULT hr) {
        v->esv_Handled = group;
        return hr;
    };
    // Only asks whether a value would be accepted and changes no flag. S_FALSE means that it would
    // not.
    if (action == ESV_CHECK) {
        switch (group) {
        case ESV_CAPABILITIES:
            v->esv_AutoAspect = 0;
            v->esv_AutoAspectAllowed = 0;
            // The two values differ in bit 0x1000000, which is set while the content is locked.
            v->esv_Capabilities = (flags & DVX_LOCKED_CONTENT) ? 0x3600000u : 0x2600000u;
            return handled(S_OK);
        case ESV_ASPECT:
            return handled(
                Near(v->esv_AspectRatio, 4.0 / 3.0) || Near(v->esv_AspectRatio, 16.0 / 9.0) ? S_OK : S_FALSE);
        case ESV_CONTENT:
            if (v->esv_Content == 0)
                return handled(S_OK);
            // Content 1 is video only, allowed as long as the content is not locked. Higher values
            // are refused in any case.
            return handled((flags & DVX_LOCKED_CONTENT) || v->esv_Content != 1 ? S_FALSE : S_OK);
        default:
            return E_FAIL;
        }
    }
    if (action == ESV_READ) {
        switch (group) {
        case ESV_RESOLUTION:
            v->esv_Width = 720;
            v->esv_Height = Rows();
            return handled(S_OK);
        case ESV_FRAME_RATE:
            // The rate of whole frames, even in field mode, where GetExportInfo gives the doubled
            // rate.
            v->esv_FrameRate = Ntsc() ? double(29.97f) : 25.0;
            return handled(S_OK);
        case ESV_ASPECT:
            v->esv_AspectRatio = (flags & DVX_WIDE) ? 16.0 / 9.0 : 4.0 / 3.0;
            return handled(S_OK);
        case ESV_CONTENT:
            v->esv_Content = (flags & DVX_VIDEO_ONLY) ? 1 : 0;
            return handled(S_OK);
        case ESV_INTERLACE:
            v->esv_Interlace = 1;
            return handled(S_OK);
        default:
            return E_FAIL;
        }
    }
    // Only aspect and content can be set; size and frame rate follow from the NTSC flag. A refused
    // value returns S_FALSE and leaves the flags as they are.
    if (action == ESV_SET) {
        switch (group) {
        case ESV_ASPECT:
            if (Near(v->esv_AspectRatio, 16.0 / 9.0))
                flags |= DVX_WIDE;
            else if (Near(v->esv_AspectRatio, 4.0 / 3.0))
                flags &= ~DVX_WIDE;
            else
                return handled(S_FALSE);
            return handled(S_OK);
        case ESV_CONTENT:
            if (v->esv_Content == 0) {
                flags &= ~DVX_VIDEO_ONLY;
                return handled(S_OK);
            }
            if (v->esv_Content == 1 && !(flags & DVX_LOCKED_CONTENT)) {
                flags |= DVX_VIDEO_ONLY;
                return handled(S_OK);
            }
            return handled(S_FALSE);
        default:
            return E_FAIL;
        }
    }
    return E_FAIL;
}

// The dialog edits the flags in place, so the whole-segments rule has to be applied again
// afterwards.
STDMETHODIMP C1394Export::ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (!RunDvExportDialog(&m_status.des_Flags))
        return E_FAIL;
    Normalise();
    return S_OK;
}

// Puts one DV frame into the stream without encoding it. This needs the mixer, which BuildGraph
// adds only if SetDvReference was called before InitWriter.
STDMETHODIMP C1394Export::WriteCompressedFrames(CompressedFrameRequest* request, uint32_t* written) {
    if (!m_mixer)
        return E_FAIL;
    if (!request)
        return E_POINTER;
    if (written)
        *written = 0;
    // Exactly one frame per call. The low byte of the kind has to be 0x42: type 2 in the lower six
    // bits, bit 0x40 set and bit 0x80 clear.
    if ((request->cfr_Kind & 0x3F) != 2 || !(request->cfr_Kind & 0x40) || (request->cfr_Kind & 0x80) ||
        request->cfr_FirstFrame != request->cfr_LastFrame || request->cfr_Format != 5)
        return E_INVALIDARG;
    // The data pointer is a media sample, not raw bytes. The const is cast away because its media
    // time is set below.
    auto* sample = static_cast<IMediaSample*>(const_cast<void*>(request->cfr_DvData));
    if (!sample)
        return E_FAIL;
    // The copied frame joins the encoded ones once those queued before it are in.
    if (const HRESULT queued = m_deliveries.Drain(); FAILED(queued))
        return queued;
    const double rate = FrameRate();
    // Duration of a frame in units of 100 ns, 400000 at 25 frames per second.
    const REFERENCE_TIME d = REFERENCE_TIME(10000000.0 / rate);
    // Two different clocks: the media time numbers the frame by those written so far, while the
    // stream time below follows the frame number in the request. Frame 10 at 25 frames per second
    // runs from 4000000 to 4400000.
    REFERENCE_TIME mediaStart = REFERENCE_TIME(m_frames), mediaEnd = REFERENCE_TIME(m_frames + 1);
    sample->SetMediaTime(&mediaStart, &mediaEnd);
    const REFERENCE_TIME start = REFERENCE_TIME(request->cfr_FirstFrame) * d, end = start + d;
    const HRESULT hr = m_mixer->DeliverCopiedFrame(sample, start, end);
    if (FAILED(hr))
        return hr;
    // The same counter as in Deliver, so that byte counts, media times and the length in Finish
    // include copied frames.
    ++m_frames;
    CountWritten(written);
    return hr;
}

// Tells whether frames of this reader can be copied without encoding: S_OK if so, kCopyNotPossible
// if not, and an error if the reader cannot be asked.
STDMETHODIMP C1394Export::CheckSource(IUnknown* reader, uint32_t) {
    if (!reader)
        return E_POINTER;
    IWOXVideoImportPlugIn* plugIn = nullptr;
    HRESULT hr = reader->QueryInterface(IID_IWOXVideoImportPlugIn, reinterpret_cast<void**>(&plugIn));
    if (FAILED(hr))
        return hr;
    ImportModuleInfo info{};
    info.imi_Size = IMPORT_MODULE_INFO_SIZE;
    hr = plugIn->GetModuleInfo(&info);
    plugIn->Release();
    // The texts stay the reader's: the program's reader wrapper hands out the ones it keeps.
    if (FAILED(hr))
        return hr;
    // Only the AVI reader's DV frames are stored so that they can be taken over as they are.
    return IsEqualGUID(info.imi_ModuleId, CLSID_WOXAviReader) ? S_OK : HRESULT(kCopyNotPossible);
}

// Switches copying on for the next graph. BuildGraph only looks at whether the value is zero, so a
// call after InitWriter has no effect on the graph already running. PrepareSettings and Finish
// clear it again.
STDMETHODIMP C1394Export::SetDvReference(uint32_t kind, uintptr_t reference, uint32_t) {
    if ((kind & 0x3F) != 2)
        return E_INVALIDARG;
    if (!reference)
        return E_POINTER;
    m_reference = reference;
    return S_OK;
}

STDMETHODIMP C1394Export::ClearDvReference() {
    m_reference = 0;
    return S_OK;
}

// m_list gains an entry with each finished file and is not emptied by PrepareSettings, so an
// object used several times lists all its files. Kind 0 is the only one kept.
HRESULT C1394Export::GetCount(uint32_t kind, uint32_t* count) {
    if (!count)
        return E_POINTER;
    if (kind != 0)
        return E_FAIL;
    *count = uint32_t(m_list.size());
    return S_OK;
}

HRESULT C1394Export::GetEntry(uint32_t kind, uint32_t index, SourceVideoStream* entry) {
    if (!entry)
        return E_POINTER;
    if (kind != 0)
        return E_FAIL;
    // Valid indexes run from 0 to the count from GetCount less one.
    if (index >= m_list.size())
        return E_INVALIDARG;
    *entry = m_list[index];
    return S_OK;
}

// Reads the content lock, the only parameter there is. Without a value buffer it reports type and
// size, which the second call has to pass back unchanged.
STDMETHODIMP C1394Export::GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size, uint32_t) {
    if (!type || !size)
        return E_INVALIDARG;
    if (id != DVX_PARAMETER_LOCK)
        return E_FAIL;
    if (!value) {
        *type = DVX_PARAMETER_TYPE;
        *size = 4;
        return S_OK;
    }
    if (*type != DVX_PARAMETER_TYPE || *size != 4)
        return E_INVALIDARG;
    *static_cast<uint8_t*>(value) = (m_status.des_Flags & DVX_LOCKED_CONTENT) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP C1394Export::SetParameter(uint32_t id, uint32_t type, const void* value, uint32_t size,
                                       uint32_t) {
    if (!value)
        return E_INVALIDARG;
    if (id != DVX_PARAMETER_LOCK || type != DVX_PARAMETER_TYPE || size != 4)
        return E_FAIL;
    // 0 unlocks, 1 locks, and other values are refused. Locking also switches video only off, and
    // unlocking does not bring it back.
    const uint8_t on = *static_cast<const uint8_t*>(value);
    if (on == 0) {
        m_status.des_Flags &= ~DVX_LOCKED_CONTENT;
    } else if (on == 1) {
        m_status.des_Flags |= DVX_LOCKED_CONTENT;
        m_status.des_Flags &= ~DVX_VIDEO_ONLY;
    } else {
        return E_FAIL;
    }
    return S_OK;
}
