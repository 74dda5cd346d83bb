#include "ModuleReader.h"

#include "Formate/import/AudioReader.h"

#include <com/classfactory.h>
#include <objbase.h>
#include <uuids.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

int64_t FrameUs(const dshow::MediaStreamInfo& s) {
    return int64_t(s.scale) * 1000000 / s.rate;
}

// The status blob: "WXIX", version 1, frame count, then per frame its start in milliseconds
// (64-bit, little-endian as stored) and a key byte.
const uint32_t kBlobMagic = 0x58495857u; // "WXIX"
const uint32_t kBlobVersion = 1;
const size_t kBlobHead = 16;

char* TaskString(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CoTaskMemAlloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// The bytes of a picture buffer the media core left as they were (the rows' padding, and rows
// and planes beyond a smaller decoded picture), zeroed: the media core writes w x h in the
// format's planes at the pitch, each plane's rows from its start.
void ZeroUnwritten(dshow::MediaPixelFormat format, int32_t w, int32_t h, int32_t pitch, uint8_t* bits,
                   size_t bytes) {
    struct Plane {
        size_t at;
        size_t rowBytes;
        int32_t rows, pitch;
    };
    Plane planes[3] = {};
    int count = 1;
    switch (format) {
    case dshow::MediaPixelFormat::Bgr24:
        planes[0] = {0, size_t(3) * size_t(w), h, pitch};
        break;
    case dshow::MediaPixelFormat::Yuy2:
        planes[0] = {0, size_t(dshow::MediaMinimumPitch(format, w)), h, pitch};
        break;
    case dshow::MediaPixelFormat::Yv12: { // Y, then V, then U
        const int32_t cp = pitch / 2, cw = (w + 1) / 2, ch = (h + 1) / 2;
        const size_t v = size_t(pitch) * size_t(h);
        planes[0] = {0, size_t(w), h, pitch};
        planes[1] = {v, size_t(cw), ch, cp};
        planes[2] = {v + size_t(cp) * size_t(ch), size_t(cw), ch, cp};
        count = 3;
        break;
    }
    }
    size_t done = 0; // everything before is written or zeroed
    for (int p = 0; p < count; ++p)
        for (int32_t r = 0; r < planes[p].rows; ++r) {
            const size_t row = std::min(bytes, planes[p].at + size_t(r) * size_t(planes[p].pitch));
            if (row > done)
                std::memset(bits + done, 0, row - done);
            done = std::max(done, std::min(bytes, row + planes[p].rowBytes));
        }
    if (bytes > done)
        std::memset(bits + done, 0, bytes - done);
}

int FirstStream(const dshow::MediaFile& file, uint32_t type) {
    for (int i = 0; i < file.StreamCount(); ++i)
        if (file.Stream(i).type == type)
            return i;
    return -1;
}

constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
const uint32_t kVideo = Tag('v', 'i', 'd', 's');
const uint32_t kAudio = Tag('a', 'u', 'd', 's');
// The audio format group of a stream information record.
constexpr uint32_t kValidAudio = 0x40;

// A sound stream's length in samples. The media core counts the decoded samples of the files it
// scans; an AVI file's header counts its sound in the header's own units (rate / scale of them a
// second: for MPEG audio or AC-3 its frames, for PCM its samples).
int64_t AudioSamples(const dshow::MediaStreamInfo& s) {
    const int64_t rate = s.rate, scale = s.scale, samples = s.sampleRate;
    if (rate > 0 && scale > 0 && samples > 0 && rate != samples * scale)
        return (int64_t(s.length) * scale * samples + rate / 2) / rate;
    return s.length;
}

// The file the last CheckFile read, kept for the InitVideoStream that follows it when a file is
// loaded (the import controller asks which module reads the file, then opens it): opening reads
// every picture once, and the second open would read them all again. The file is handed over
// only while its size and modification time are still those it had.
struct CheckedFile {
    std::mutex lock;
    const ModuleDescription* module = nullptr;
    std::string path;
    struct stat stamp {};
    std::unique_ptr<dshow::MediaFile> file;
};

CheckedFile& Checked() {
    static CheckedFile checked;
    return checked;
}

bool SameStamp(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

void KeepChecked(const ModuleDescription* module, const char* path, std::unique_ptr<dshow::MediaFile> file) {
    struct stat stamp {};
    if (::stat(path, &stamp) != 0)
        return;
    CheckedFile& c = Checked();
    std::lock_guard lock(c.lock);
    c.module = module;
    c.path = path;
    c.stamp = stamp;
    c.file = std::move(file);
}

std::unique_ptr<dshow::MediaFile> TakeChecked(const ModuleDescription* module, const char* path) {
    CheckedFile& c = Checked();
    std::lock_guard lock(c.lock);
    std::unique_ptr<dshow::MediaFile> file = std::move(c.file);
    struct stat stamp {};
    if (!file || c.module != module || c.path != path || ::stat(path, &stamp) != 0 ||
        !SameStamp(stamp, c.stamp))
        return nullptr;
    return file;
}

} // namespace

HRESULT GetModuleClassObject(const ModuleDescription& description, REFCLSID clsid, REFIID iid,
                             void** object) {
    return GetSimpleClassObject(clsid, description.classId, iid, object, [&description] {
        return NewReferencedObject<CModuleVideoReader>(description);
    });
}

CModuleVideoReader::CModuleVideoReader(const ModuleDescription& description)
    : m_description(description), m_subtype(MEDIASUBTYPE_RGB24) {}

STDMETHODIMP CModuleVideoReader::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWOXVideoImportPlugIn))
        *object = static_cast<IWOXVideoImportPlugIn*>(this);
    else if (IsEqualIID(riid, IID_IWOXVideoStream))
        *object = static_cast<IWOXVideoStream*>(this);
    else if (IsEqualIID(riid, IID_IWOXStatus))
        *object = static_cast<IWOXStatus*>(this);
    else if (IsEqualIID(riid, IID_IWOXColorFormatSupport))
        *object = static_cast<IWOXColorFormatSupport*>(this);
    else if (IsEqualIID(riid, IID_IWOXBasicAudioReader))
        *object = static_cast<IWOXBasicAudioReader*>(this);
    else if (void* own = QueryModuleInterface(riid))
        *object = own;
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CModuleVideoReader::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CModuleVideoReader::Release() {
    const ULONG n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

std::unique_ptr<dshow::MediaFile> CModuleVideoReader::OpenOwn(const char* path, HRESULT* error) const {
    *error = E_FAIL;
    if (!path || !*path)
        return nullptr;
    std::unique_ptr<dshow::MediaFile> file = dshow::MediaFile::Open(path);
    if (!file)
        return nullptr;
    const std::string container = file->ContainerName();
    bool own = false;
    for (const char* const* c = m_description.containers; *c && !own; ++c)
        own = container == *c;
    if (!own) {
        *error = S_FALSE;
        return nullptr;
    }
    *error = S_OK;
    return file;
}

STDMETHODIMP CModuleVideoReader::CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) {
    // The module has no import type of its own to tell: the controller counts a file it reads as
    // a video (an answer of 1 or 3 here was taken as an import type no loader knows).
    if (reserved)
        *reserved = 0;
    if (importType)
        *importType = 0;
    HRESULT hr;
    std::unique_ptr<dshow::MediaFile> file = OpenOwn(path, &hr);
    if (!file)
        return hr;
    const int video = FirstStream(*file, kVideo);
    if (video < 0 || file->FrameCount(video) <= 0)
        return S_FALSE;
    KeepChecked(&m_description, path, std::move(file));
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::InitVideoStream(const char* path, GUID subtype, uint32_t) {
    HRESULT hr;
    std::unique_ptr<dshow::MediaFile> file = path ? TakeChecked(&m_description, path) : nullptr;
    if (!file)
        file = OpenOwn(path, &hr);
    if (!file)
        return E_FAIL;
    const int video = FirstStream(*file, kVideo);
    if (video < 0 || file->FrameCount(video) <= 0 || file->Stream(video).rate == 0 ||
        file->Stream(video).scale == 0)
        return E_FAIL;
    std::lock_guard lock(m_lock);
    m_times.clear();
    for (int64_t n = 0, count = file->FrameCount(video); n < count; ++n)
        m_times.push_back(file->FrameTimeUs(video, n));
    if (!std::is_sorted(m_times.begin(), m_times.end()) || m_times.front() < 0)
        return E_FAIL;
    // The stream's time zero is its first picture's presentation time: a camcorder's transport
    // stream starts its clock anywhere.
    const int64_t zero = m_times.front();
    for (int64_t& t : m_times)
        t -= zero;
    m_file = std::move(file);
    m_video = video;
    m_reading = false;
    m_blob.clear();
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(subtype, MEDIASUBTYPE_YV12))
        m_subtype = subtype;
    else
        m_subtype = MEDIASUBTYPE_RGB24;
    m_pitch = 0;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::CloseVideoStream() {
    std::lock_guard lock(m_lock);
    m_file.reset();
    m_video = -1;
    m_reading = false;
    m_frame.clear();
    return S_OK;
}

int64_t CModuleVideoReader::FrameAtMs(int64_t ms) const {
    if (ms < 0 || ms > INT64_MAX / 1000)
        return -1;
    // The frame shown at the position: the last one that starts at or before it.
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), ms * 1000);
    const int64_t n = (it - m_times.begin()) - 1;
    const dshow::MediaStreamInfo& s = m_file->Stream(m_video);
    if (n < 0 || (n == int64_t(m_times.size()) - 1 && ms * 1000 >= m_times.back() + FrameUs(s)))
        return -1;
    return n;
}

STDMETHODIMP CModuleVideoReader::GetStreamInfo(VideoStreamInfo* info) {
    if (!info)
        return E_POINTER;
    if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
        return E_INVALIDARG;
    std::lock_guard lock(m_lock);
    if (!m_file)
        return OLE_E_ADVF;
    const dshow::MediaStreamInfo& s = m_file->Stream(m_video);
    std::memset(reinterpret_cast<uint8_t*>(info) + 4, 0, sizeof *info - 4);
    info->vsi_ValidMask = VSI_VALID_SOURCE | VSI_VALID_FRAME_RATE | VSI_VALID_FIELD_ORDER | VSI_VALID_TARGET;
    const int audio = FirstStream(*m_file, kAudio);
    info->vsi_Flags = audio >= 0 ? 0 : VSI_FLAG_NO_AUDIO;
    info->vsi_Source = RECT{0, 0, s.width, s.height};
    info->vsi_Target = info->vsi_Source;
    info->vsi_FrameRate = double(s.rate) / s.scale;
    info->vsi_FieldOrder = 0;
    // The file's sound as the audio interface delivers it (16-bit PCM), also before it is opened.
    if (audio >= 0) {
        const dshow::MediaStreamInfo& a = m_file->Stream(audio);
        if (a.sampleRate > 0 && a.channels > 0) {
            info->vsi_ValidMask |= kValidAudio;
            info->vsi_wFormatTag = WAVE_FORMAT_PCM;
            info->vsi_nChannels = uint16_t(a.channels);
            info->vsi_nSamplesPerSec = uint32_t(a.sampleRate);
            info->vsi_nBlockAlign = uint16_t(2 * a.channels);
            info->vsi_nAvgBytesPerSec = info->vsi_nSamplesPerSec * info->vsi_nBlockAlign;
            info->vsi_wBitsPerSample = 16;
        }
    }
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::BeginFrameRead(uint32_t, uint32_t, uint32_t) {
    std::lock_guard lock(m_lock);
    if (!m_file)
        return OLE_E_ADVF;
    m_reading = true;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::EndFrameRead() {
    std::lock_guard lock(m_lock);
    m_reading = false;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration,
                                               BITMAPINFOHEADER** frame, uint32_t, uint32_t flags) {
    if (!position || !frame)
        return E_POINTER;
    *frame = nullptr;
    std::lock_guard lock(m_lock);
    if (!m_file || !m_reading)
        return OLE_E_ADVF;
    if (unit != WOX_UNIT_MILLISECONDS)
        return WOX_E_UNSUPPORTED_UNIT;
    const dshow::MediaStreamInfo& s = m_file->Stream(m_video);
    int64_t n = FrameAtMs(*position);
    if (n < 0)
        return E_FAIL;
    if (flags & WOX_READ_KEY_FRAME)
        n = std::max<int64_t>(0, m_file->PrecedingKeyFrame(m_video, n));
    if (flags & WOX_READ_PICTURE_NUMBER) {
        *position = n;
        if (duration)
            *duration = int64_t(s.scale) * 1000 / s.rate;
        return S_OK;
    }
    dshow::MediaPixelFormat format = dshow::MediaPixelFormat::Bgr24;
    DWORD compression = BI_RGB;
    WORD bits = 24;
    if (IsEqualGUID(m_subtype, MEDIASUBTYPE_YUY2))
        format = dshow::MediaPixelFormat::Yuy2, compression = Tag('Y', 'U', 'Y', '2'), bits = 16;
    else if (IsEqualGUID(m_subtype, MEDIASUBTYPE_YV12))
        format = dshow::MediaPixelFormat::Yv12, compression = Tag('Y', 'V', '1', '2'), bits = 12;
    const int32_t width = s.width, height = s.height;
    const int32_t pixels = std::max(m_pitch, width);
    const int32_t pitch = format == dshow::MediaPixelFormat::Bgr24  ? dshow::MediaMinimumPitch(format, width)
                          : format == dshow::MediaPixelFormat::Yuy2 ? 2 * pixels
                                                                    : pixels;
    const int64_t bytes = dshow::MediaPictureBytes(format, width, height, pitch);
    BITMAPINFOHEADER* header = nullptr;
    if (format == dshow::MediaPixelFormat::Bgr24) {
        // A picture of the file's own layout is handed out where the media core made it, the
        // header in the room before it; it stays until the next frame is asked for.
        HRESULT lent = S_OK;
        if (uint8_t* picture = m_file->LendVideoFrame(m_video, n, sizeof(BITMAPINFOHEADER), &lent)) {
            int32_t w = 0, h = 0;
            m_file->HandedOutSize(m_video, &w, &h);
            if (w == width && h == height)
                header = reinterpret_cast<BITMAPINFOHEADER*>(picture - sizeof(BITMAPINFOHEADER));
        } else if (lent != S_FALSE) {
            return E_FAIL;
        }
    }
    if (!header) {
        m_frame.resize(sizeof(BITMAPINFOHEADER) + size_t(bytes));
        uint8_t* picture = m_frame.data() + sizeof(BITMAPINFOHEADER);
        if (FAILED(m_file->GetVideoFrame(m_video, n, format, picture, pitch)))
            return E_FAIL;
        int32_t w = 0, h = 0;
        m_file->HandedOutSize(m_video, &w, &h);
        ZeroUnwritten(format, w, h, pitch, picture, size_t(bytes));
        header = reinterpret_cast<BITMAPINFOHEADER*>(m_frame.data());
    }
    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = format == dshow::MediaPixelFormat::Bgr24 ? width : pixels;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = bits;
    header->biCompression = compression;
    header->biSizeImage = DWORD(bytes);
    *frame = header;
    if (duration)
        *duration = int64_t(s.scale) * 1000 / s.rate;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::QueryState(uint32_t, uint32_t, uint32_t, uint32_t) {
    std::lock_guard lock(m_lock);
    if (!m_file)
        return OLE_E_ADVF;
    return FirstStream(*m_file, kAudio) >= 0 ? S_OK : E_FAIL;
}

STDMETHODIMP CModuleVideoReader::GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) {
    if (!time)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (!m_file)
        return OLE_E_ADVF;
    if (unit != WOX_UNIT_MILLISECONDS)
        return WOX_E_UNSUPPORTED_UNIT;
    const dshow::MediaStreamInfo& s = m_file->Stream(m_video);
    if (kind == WOX_STREAM_TIME_START)
        *time = 0; // the first picture
    else if (kind == WOX_STREAM_TIME_END)
        *time = (m_times.back() + FrameUs(s) + 500) / 1000; // to the nearest millisecond
    else
        return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::GetModuleInfo(ImportModuleInfo* info) {
    if (!info)
        return E_POINTER;
    info->imi_Size = IMPORT_MODULE_INFO_SIZE;
    info->imi_ModuleId = m_description.classId;
    info->imi_KindFlags = IMI_KIND_INCLUDE_LIST;
    info->imi_ExcludeExtensions = nullptr;
    info->imi_IncludeExtensions = TaskString(m_description.extensions);
    info->imi_Name = TaskString(m_description.name);
    return S_OK;
}

std::vector<uint8_t> CModuleVideoReader::IndexBlob() const {
    const int64_t count = m_file->FrameCount(m_video);
    std::vector<uint8_t> blob(kBlobHead + size_t(count) * 9);
    const auto put = [&blob](size_t at, uint64_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            blob[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    put(0, kBlobMagic, 4);
    put(4, kBlobVersion, 4);
    put(8, uint64_t(count), 8);
    for (int64_t n = 0; n < count; ++n) {
        const size_t at = kBlobHead + size_t(n) * 9;
        put(at, uint64_t(m_times[size_t(n)] / 1000), 8);
        blob[at + 8] = m_file->IsKeyFrame(m_video, n) ? 1 : 0;
    }
    return blob;
}

STDMETHODIMP CModuleVideoReader::GetStatus(void* buffer, int64_t* size, uint32_t) {
    if (!size)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (!m_file && m_blob.empty())
        return OLE_E_ADVF;
    const std::vector<uint8_t> blob = m_file ? IndexBlob() : m_blob;
    if (!buffer) {
        *size = int64_t(blob.size());
        return S_OK;
    }
    if (*size < int64_t(blob.size())) {
        *size = int64_t(blob.size());
        return E_INVALIDARG;
    }
    std::memcpy(buffer, blob.data(), blob.size());
    *size = int64_t(blob.size());
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::SetStatus(const void* buffer, int64_t size, uint32_t) {
    if (!buffer || size < int64_t(kBlobHead))
        return E_INVALIDARG;
    const auto* b = static_cast<const uint8_t*>(buffer);
    const auto get = [b](size_t at, int bytes) {
        uint64_t v = 0;
        for (int k = 0; k < bytes; ++k)
            v |= uint64_t(b[at + size_t(k)]) << (8 * k);
        return v;
    };
    const uint64_t count = get(8, 8);
    if (get(0, 4) != kBlobMagic || get(4, 4) != kBlobVersion || count > uint64_t(INT32_MAX) ||
        uint64_t(size) != kBlobHead + count * 9)
        return E_INVALIDARG;
    std::lock_guard lock(m_lock);
    // An open stream keeps the index read from its file; the blob waits for no one else.
    if (m_file)
        return IndexBlob() == std::vector<uint8_t>(b, b + size) ? S_OK : S_FALSE;
    m_blob.assign(b, b + size);
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::SetHostInfo(const WOXHostInfo* host) {
    return host ? S_OK : E_POINTER;
}

STDMETHODIMP CModuleVideoReader::SetColorFormat(GUID subtype, uint32_t pitch, uint32_t) {
    if (!IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) && !IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) &&
        !IsEqualGUID(subtype, MEDIASUBTYPE_YV12))
        return E_INVALIDARG;
    if (pitch > 65536)
        return E_INVALIDARG;
    std::lock_guard lock(m_lock);
    if (m_file && pitch != 0 && int32_t(pitch) < m_file->Stream(m_video).width)
        return E_INVALIDARG;
    m_subtype = subtype;
    m_pitch = IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) ? 0 : int32_t(pitch);
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::CheckAudioFile(const char* path) {
    HRESULT hr;
    std::unique_ptr<dshow::MediaFile> file = OpenOwn(path, &hr);
    if (!file)
        return hr == S_FALSE ? S_FALSE : E_FAIL;
    return FirstStream(*file, kAudio) >= 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CModuleVideoReader::OpenAudio(const char* path, const WOXAudioReaderState*, int32_t, IUnknown*) {
    HRESULT hr;
    std::unique_ptr<dshow::MediaFile> file = OpenOwn(path, &hr);
    if (!file)
        return E_FAIL;
    const int audio = FirstStream(*file, kAudio);
    if (audio < 0)
        return E_FAIL;
    // Sample 0 of the sound stands at the file's time zero, its first picture's time (the sound's
    // own start without pictures): sound that starts later is preceded by silence, sound before
    // it is left out, and the two stay in step.
    const int video = FirstStream(*file, kVideo);
    const int64_t zero = file->StreamStartUs(video >= 0 ? video : audio);
    const int64_t rate = std::max(1, file->Stream(audio).sampleRate);
    const int64_t lead = (file->StreamStartUs(audio) - zero) * rate;
    std::lock_guard lock(m_lock);
    m_audioFile = std::move(file);
    m_audio = audio;
    m_audioLead = (lead >= 0 ? lead + 500000 : lead - 500000) / 1000000;
    m_audioReading = false;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::CloseAudio() {
    std::lock_guard lock(m_lock);
    m_audioFile.reset();
    m_audio = -1;
    m_audioLead = 0;
    m_audioReading = false;
    return S_OK;
}

// The open sound track as the 16-bit PCM that GetAudioBuffer delivers; its length is the count of
// the decoded samples, taken over the whole file when it was opened, and so exact (an AVI file's
// from its header).
STDMETHODIMP CModuleVideoReader::GetAudioInfo(WOXAudioReaderInfo* info, int32_t) {
    if (!info)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (!m_audioFile)
        return E_FAIL;
    const dshow::MediaStreamInfo& s = m_audioFile->Stream(m_audio);
    if (s.sampleRate <= 0 || s.channels <= 0)
        return E_FAIL;
    info->ari_ValidMask = ARI_VALID_WAVE;
    info->ari_Kind = ARI_KIND_IMPORT_MODULE;
    info->ari_Flags = 0;
    info->ari_Reserved = 0;
    info->ari_Length = std::max<int64_t>(0, AudioSamples(s) + m_audioLead);
    WAVEFORMATEX& f = info->ari_Format;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(s.channels);
    f.nSamplesPerSec = DWORD(s.sampleRate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = WORD(2 * s.channels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    std::memset(info->ari_FormatPad, 0, sizeof(info->ari_FormatPad));
    std::snprintf(info->ari_Description, sizeof(info->ari_Description), "%d Hz, %s", int(s.sampleRate),
                  s.channels == 1 ? "Mono" : s.channels == 2 ? "Stereo" : "Multichannel");
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::BeginAudioRead(int32_t, int32_t) {
    std::lock_guard lock(m_lock);
    if (!m_audioFile)
        return OLE_E_ADVF;
    m_audioReading = true;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::EndAudioRead() {
    std::lock_guard lock(m_lock);
    m_audioReading = false;
    return S_OK;
}

STDMETHODIMP CModuleVideoReader::GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t) {
    if (!buffer || bytes < 0 || start < 0)
        return E_INVALIDARG;
    std::lock_guard lock(m_lock);
    if (!m_audioFile || !m_audioReading)
        return OLE_E_ADVF;
    const int32_t channels = std::max(1, m_audioFile->Stream(m_audio).channels);
    const int64_t frames = bytes / (2 * channels);
    auto* out = static_cast<int16_t*>(buffer);
    // Before the sound's first sample the buffer is silence.
    const int64_t silent = std::clamp<int64_t>(m_audioLead - start, 0, frames);
    std::memset(out, 0, size_t(silent * channels) * sizeof(int16_t));
    int64_t read = 0;
    if (silent < frames && FAILED(m_audioFile->ReadAudio(m_audio, start + silent - m_audioLead,
                                                         out + silent * channels, frames - silent, &read)))
        return E_FAIL;
    read += silent;
    // Past the end the buffer is silence.
    std::memset(static_cast<uint8_t*>(buffer) + read * 2 * channels, 0, size_t(bytes - read * 2 * channels));
    return read == frames ? S_OK : S_FALSE;
}

STDMETHODIMP CModuleVideoReader::GetAudioFileDetails(void*) {
    return E_NOTIMPL;
}
