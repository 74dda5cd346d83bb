/*
 * Reads single frames from AVI files through the AVIFile calls and hands them out as 24-bit
 * bitmaps, next to helpers for field choice, YUY2 conversion and frame rates. InitVideoStream
 * picks the video stream, opens a frame getter and proves that a frame decodes; BeginFrameRead
 * then sets the reading bit that GetVideoFrame demands. A fetch maps milliseconds to a sample,
 * decodes it under a lock, turns a paletted frame into 24 bits and passes it through the
 * conversion stage. Media from the program's own effect folders run at the arrangement's rate, so
 * positions, durations and the end time are rescaled for them. The callbacks behind that rate are
 * held in one file-wide table.
 */
#include "Formate/import/vids_avi.h"

#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/ServiceSeams.h"

#include <dshow.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

namespace {

// Plain data without a lock: the table has to be in place before a reader works on another thread.
VideoSourceServices g_services; // set at start-up

// Rounds a 24-bit row up to the multiple of four bytes that a DIB row needs: width 5 gives 15 + 3
// = 18, masked to 16; width 4 gives 12 + 3 = 15, masked to 12.
int32_t Packed24Stride(int32_t width) {
    return (3 * width + 3) & ~3;
}

// The YUV sums leave the byte range at both ends, and a plain cast would wrap them: luma 255 with
// u 255 gives 532 for blue, which has to end as 255.
uint8_t Clamp255(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Serialises the frame fetches of every AVI reader: the program-wide section once the program
// made it, a lock of our own before.
class AviLock {
public:
    // The choice of lock is made once and stored. The destructor goes by the stored pointer, not
    // by a new lookup, so a section created while this object lives cannot be left without having
    // been entered.
    AviLock() : m_section(GetGlobalCriticalSection(GL_AVI_READER)) {
        if (m_section)
            EnterCriticalSectionCounted(m_section, __FILE__, __LINE__);
        else
            Fallback().lock();
    }
    ~AviLock() {
        if (m_section)
            LeaveCriticalSectionCounted(m_section);
        else
            Fallback().unlock();
    }
    // A copy would release the same lock a second time.
    AviLock(const AviLock&) = delete;
    AviLock& operator=(const AviLock&) = delete;

private:
    // One mutex shared by all objects of the class, built at first use. It is not recursive, so a
    // thread that holds an AviLock must not make another.
    static std::mutex& Fallback() {
        static std::mutex lock;
        return lock;
    }
    // Null means that the fallback mutex is the one held.
    CRITICAL_SECTION* m_section;
};

// Copies the text with its terminator into COM task memory, so the receiver can free it without
// knowing this module's heap. The text must not be null; a failed allocation gives null.
char* TaskString(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CoTaskMemAlloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// A GUID is 16 bytes without padding, so comparing the raw memory compares the values.
bool EqualGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Copies the table, so the caller's struct may go away afterwards. Null puts back an empty table,
// with which the helpers fall to their default answers.
void SetVideoSourceServices(const VideoSourceServices* services) {
    NoteServiceSeam("SetVideoSourceServices", services != nullptr);
    g_services = services ? *services : VideoSourceServices{};
    NoteServiceTable("SetVideoSourceServices", &g_services);
}

// Hands out the live table, not a snapshot: a later SetVideoSourceServices changes what a holder
// of this reference sees.
const VideoSourceServices& GetVideoSourceServices() {
    return g_services;
}

// A positive override wins over everything. Next comes the arrangement's own rate, unless there is
// no arrangement, no service to ask or the arrangement uses the default; then the standard
// decides, 30000 / 1001 = 29.97 for NTSC and 25 otherwise.
double GetArrangementFrameRate(const ProjektInfo* arrangement) {
    if (g_services.frameRateOverride) {
        const double forced = g_services.frameRateOverride();
        if (forced > 0.0)
            return forced;
    }
    const bool ntsc = g_services.videoStandard && g_services.videoStandard() == 1;
    const double standard = ntsc ? 30000.0 / 1001.0 : 25.0;
    if (!arrangement || !g_services.arrangementSourcesFrameRate ||
        (g_services.usesDefaultFrameRate && g_services.usesDefaultFrameRate(arrangement)))
        return standard;
    return g_services.arrangementSourcesFrameRate(arrangement);
}

// Tries the cheap test first, a comparison of the path's leading characters with the configured
// folder, ignoring case. Only when that fails does it go on to the search for a plug-in folder on
// disk.
bool IsOwnEffectMedia(const char* path) {
    if (!path)
        return false;
    const size_t length = std::strlen(path);
    if (length < 2 || length > 259)
        return false;
    if (g_services.effectMediaFolder) {
        std::string folder = g_services.effectMediaFolder();
        if (folder.size() >= 2 && folder.size() <= 259) {
            // One trailing separator is left out of the comparison, so a folder matches however it
            // was entered: "media/fx/" has 9 characters, of which 8 are compared.
            size_t n = folder.size();
            if (folder[n - 1] == '/' || folder[n - 1] == '\\')
                --n;
            if (n > 0 && length >= n && strncasecmp(path, folder.c_str(), n) == 0)
                return true;
        }
    }
    return IsInVfxPluginsFolder(path);
}

// Climbs from the path's parent folder to the root and lists each folder called "Plugins" on the
// way until one holds a ".vfx" file. The folder name is compared with its case, the extension
// without.
bool IsInVfxPluginsFolder(const char* path) {
    if (!path)
        return false;
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    // Spares the disk for paths that cannot match. The backslashes were replaced before, so one
    // spelling is enough here.
    if (p.find("/Plugins") == std::string::npos)
        return false;
    std::error_code ec;
    for (std::filesystem::path dir = std::filesystem::path(p).parent_path(); !dir.empty();
         dir = dir.parent_path()) {
        if (dir.filename() == "Plugins") {
            // The error code keeps the opening of the folder from throwing: a folder that cannot
            // be opened gives an empty range and counts as one without plug-ins.
            for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
                const std::string ext = entry.path().extension().string();
                if (strcasecmp(ext.c_str(), ".vfx") == 0)
                    return true;
            }
        }
        // The parent of a root is the root itself, so an absolute path would loop forever without
        // this stop. A relative path ends through the empty parent in the loop condition.
        if (dir == dir.root_path() || dir == dir.parent_path())
            break;
    }
    return false;
}

// Gives 8 or 4 for the two deinterlacers, 0 for no field work, and 16 or 32 for the field that
// belongs to the position. Deinterlacer B goes before A, and both go before field output. Callers
// have to test for the negative error before they use the result as a code.
int32_t ChooseFieldMode(uint32_t openFlags, uint32_t units, int64_t position, double frameRate) {
    // Written as a negated comparison so that a rate that is not a number is refused as well.
    if (units != WOX_UNIT_MILLISECONDS || !(frameRate >= 1.0))
        return E_FAIL;
    if (openFlags & VS_OPEN_DEINTERLACE_B)
        return 8;
    if (openFlags & VS_OPEN_DEINTERLACE_A)
        return 4;
    if (!(openFlags & VS_OPEN_FIELDS))
        return 0;
    // The first half of a frame's period shows one field, the second half the other. At 25 fps the
    // period is 40 ms: position 50 leaves 10, the first half, so a top-first file gives 16;
    // position 70 leaves 30 and gives 32. Without the top-first flag the two are swapped.
    const double period = 1000.0 / frameRate;
    const bool firstHalf = std::fmod(static_cast<double>(position), period) < period / 2.0;
    const bool topFirst = (openFlags & VS_OPEN_TOP_FIELD_FIRST) != 0;
    return firstHalf == topFirst ? 16 : 32;
}

// Works in place on a packed DIB, where header, colour table and pixels lie in one block. With an
// odd height the last line has no partner and stays as it is.
void DoubleFieldLines(BITMAPINFOHEADER* bitmap, int field) {
    if (!bitmap || bitmap->biWidth <= 0 || bitmap->biBitCount == 0)
        return;
    const int32_t height = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
    // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 = 4 words,
    // or 16 bytes.
    const int64_t stride = ((int64_t(bitmap->biWidth) * bitmap->biBitCount + 31) / 32) * 4;
    uint8_t* bits = reinterpret_cast<uint8_t*>(bitmap) + bitmap->biSize + 4 * bitmap->biClrUsed;
    // Three colour masks of four bytes each follow the header in this format, ahead of the pixels.
    if (bitmap->biCompression == BI_BITFIELDS && bitmap->biClrUsed == 0)
        bits += 12;
    // A count of zero stands for a full table at these depths: 8 bits mean 256 entries, so the
    // pixels start 1024 bytes later.
    if (bitmap->biClrUsed == 0 && bitmap->biBitCount <= 8)
        bits += 4 * (int64_t(1) << bitmap->biBitCount);
    const bool bottomUp = bitmap->biHeight > 0;
    // Picture lines pair up from the top: (0, 1), (2, 3), …; the kept one of each pair is copied
    // over its partner.
    for (int32_t top = 0; top + 1 < height; top += 2) {
        const int32_t kept = top + (field ? 1 : 0);
        const int32_t other = top + (field ? 0 : 1);
        const int64_t from = bottomUp ? height - 1 - kept : kept;
        const int64_t to = bottomUp ? height - 1 - other : other;
        std::memcpy(bits + to * stride, bits + from * stride, size_t(stride));
    }
}

// Integer arithmetic with six fractional bits: the factors are scaled by 64 and the 32 in the luma
// term rounds the final shift. With neutral chroma, luma 16 gives 32 >> 6 = 0 and luma 235 gives
// 16238 >> 6 = 253. The bytes are written in the DIB order of blue, green, red.
void ConvertYUY2ToRGB24(const uint8_t* yuy2, int32_t width, int32_t height, uint8_t* rgb) {
    if (!yuy2 || !rgb || width <= 0 || height <= 0)
        return;
    // Two pixels share one group of four bytes, so an odd width still takes a whole group: width 5
    // is read as 6, or 12 bytes a row.
    const int32_t srcStride = 2 * ((width + 1) & ~1);
    const int32_t dstStride = Packed24Stride(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = yuy2 + int64_t(y) * srcStride;
        // Source rows run from the top, target rows from the bottom, so the first source row lands
        // in the last target row.
        uint8_t* d = rgb + int64_t(height - 1 - y) * dstStride;
        for (int32_t x = 0; x < width; x += 2, s += 4) {
            const int u = s[1] - 128;
            const int v = s[3] - 128;
            // The second pixel of the last group is dropped at an odd width; writing it could run
            // past the row.
            for (int k = 0; k < 2 && x + k < width; ++k) {
                const int c = (s[k * 2] - 16) * 74 + 32;
                *d++ = Clamp255((c + 129 * u) >> 6);
                *d++ = Clamp255((c - 52 * v - 25 * u) >> 6);
                *d++ = Clamp255((c + 102 * v) >> 6);
            }
        }
    }
}

// The same sums as in ConvertYUY2ToRGB24 with the products looked up. The factors must be changed
// in both functions together, or their results drift apart.
void ConvertYUY2ToRGB24Tables(const uint8_t* yuy2, int32_t width, int32_t height, uint8_t* rgb) {
    struct Tables {
        int luma[256], rv[256], gv[256], gu[256], bu[256];
        Tables() {
            for (int i = 0; i < 256; ++i) {
                luma[i] = (i - 16) * 74 + 32;
                rv[i] = 102 * (i - 128);
                gv[i] = 52 * (i - 128);
                gu[i] = 25 * (i - 128);
                bu[i] = 129 * (i - 128);
            }
        }
    };
    // Built once, at the first call; the language makes that initialisation safe when several
    // threads arrive together.
    static const Tables t;
    if (!yuy2 || !rgb || width <= 0 || height <= 0)
        return;
    const int32_t srcStride = 2 * ((width + 1) & ~1);
    const int32_t dstStride = Packed24Stride(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = yuy2 + int64_t(y) * srcStride;
        uint8_t* d = rgb + int64_t(height - 1 - y) * dstStride;
        for (int32_t x = 0; x < width; x += 2, s += 4) {
            const int b = t.bu[s[1]];
            // Both chroma parts are added here and subtracted from the luma together, once for the
            // two pixels that share them.
            const int g = t.gv[s[3]] + t.gu[s[1]];
            const int r = t.rv[s[3]];
            for (int k = 0; k < 2 && x + k < width; ++k) {
                const int c = t.luma[s[k * 2]];
                *d++ = Clamp255((c + b) >> 6);
                *d++ = Clamp255((c - g) >> 6);
                *d++ = Clamp255((c + r) >> 6);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

VideoStream::~VideoStream() = default;

// COM identity asks for the same IUnknown pointer at every query. The object has two interface
// bases, each with its own IUnknown, so that request is tied to the IWOXVideoStream side. The
// count rises only when a pointer is handed out.
STDMETHODIMP VideoStream::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (EqualGuid(riid, IID_IUnknown) || EqualGuid(riid, IID_IWOXVideoStream)) {
        *object = static_cast<IWOXVideoStream*>(this);
    } else if (EqualGuid(riid, IID_IWOXVideoImportPlugIn)) {
        *object = static_cast<IWOXVideoImportPlugIn*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// The count starts at zero, so whoever creates a reader has to call this before passing it on.
STDMETHODIMP_(ULONG) VideoStream::AddRef() {
    return ULONG(++m_refs);
}

// The new count is kept in a local variable because no member may be read after the delete. The
// atomic decrement lets just one thread see zero.
STDMETHODIMP_(ULONG) VideoStream::Release() {
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return ULONG(left);
}

// ---------------------------------------------------------------------------------------------

CAVIStream::CAVIStream() {
    // The library has to be initialised before its other calls, and CheckFile may be the first
    // method used on a fresh object.
    AVIFileInit();
}

CAVIStream::~CAVIStream() {
    EndFrameRead();
    CloseVideoStream();
}

// Goes through the file's streams without touching the members, so it can be asked while another
// file is open. Files without a video stream, or with one this reader cannot copy, get S_FALSE.
STDMETHODIMP CAVIStream::CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) {
    if (reserved)
        *reserved = 0;
    if (importType)
        *importType = 0;
    PAVIFILE file = nullptr;
    if (!path || AVIFileOpenA(&file, path, OF_READ, nullptr) != AVIERR_OK)
        return S_FALSE;
    HRESULT result = S_OK;
    bool video = false;
    for (LONG i = 0;; ++i) {
        PAVISTREAM stream = nullptr;
        if (AVIFileGetStream(file, &stream, 0, i) != AVIERR_OK)
            break;
        AVISTREAMINFOA info = {};
        AVIStreamInfoA(stream, &info, sizeof info);
        if (info.fccType == streamtypeVIDEO)
            video = true;
        PAVISTREAM copy = nullptr;
        // InitVideoStream works on editable copies, so the check tries to make one too and
        // releases it at once.
        const bool copied = CreateEditableStream(&copy, stream) == AVIERR_OK;
        AVIStreamRelease(copy);
        AVIStreamRelease(stream);
        // The handlers are looked at before the outcome of the copy, so a DV stream that cannot be
        // copied still gets its own answer.
        const DWORD h = info.fccHandler;
        if (h == mmioFOURCC('d', 'v', 's', 'd') || h == mmioFOURCC('d', 'v', 'h', 'd') ||
            h == mmioFOURCC('d', 'v', 's', 'l')) {
            result = AVI_CHECK_DV;
            break;
        }
        if (h == mmioFOURCC('U', 'Y', 'V', 'Y')) {
            result = AVI_CHECK_UYVY;
            break;
        }
        // The reader keeps two streams at most; reaching a third one, index 2, refuses the file.
        if (i == 2 || !copied) {
            result = S_FALSE;
            break;
        }
    }
    AVIFileRelease(file);
    return video ? result : S_FALSE;
}

// Opens the file for RGB24 output only. Once the file is open, each failure goes through
// CloseVideoStream, and the opened bit is set as the last step, so a half-built reader refuses all
// reading.
STDMETHODIMP CAVIStream::InitVideoStream(const char* path, GUID subtype, uint32_t flags) {
    if (!path)
        return E_POINTER;
    if (!EqualGuid(subtype, MEDIASUBTYPE_RGB24))
        return E_FAIL;
    // A reader can be opened again without an explicit close; the old handles have to go first, as
    // they are overwritten below.
    if (m_state & 0x1) {
        EndFrameRead();
        CloseVideoStream();
    }
    const HRESULT opened = AVIFileOpenA(&m_file, path, OF_READ, nullptr);
    if (opened != AVIERR_OK) {
        if (opened == REGDB_E_CLASSNOTREG)
            TraceLog("avi file type doesn\xB4t have a registered handler\n");
        else if (opened == AVIERR_BADFORMAT)
            TraceLog("corrupt avi file or unrecognized format\n");
        else if (opened == AVIERR_MEMORY)
            TraceLog("avi file open: insufficient memory\n");
        else if (opened == AVIERR_FILEREAD)
            TraceLog("avi file open: disk error while reading\n");
        else if (opened == AVIERR_FILEOPEN)
            TraceLog("avi file open: disk error while opening\n");
        // Keeps the next CloseVideoStream from releasing a file that never opened.
        m_file = nullptr;
        return E_FAIL;
    }
    auto fail = [this] {
        CloseVideoStream();
        return E_FAIL;
    };
    // Only the editable copy is kept. The first stream that is missing or cannot be copied ends
    // the loop, so the filled slots have no gap between them.
    for (LONG i = 0; i < 2; ++i) {
        PAVISTREAM stream = nullptr;
        if (AVIFileGetStream(m_file, &stream, 0, i) != AVIERR_OK)
            break;
        PAVISTREAM copy = nullptr;
        const HRESULT made = CreateEditableStream(&copy, stream);
        AVIStreamRelease(stream);
        if (made != AVIERR_OK)
            break;
        m_streams[m_streamCount++] = copy;
    }
    if (m_streamCount == 0)
        return fail();
    // When both streams are video, the later one is used.
    for (int i = 0; i < m_streamCount; ++i) {
        AVIStreamInfoA(m_streams[i], &m_infos[i], sizeof m_infos[i]);
        if (m_infos[i].fccType == streamtypeVIDEO)
            m_video = i;
        else if (m_infos[i].fccType == streamtypeAUDIO)
            m_hasAudio = true;
    }
    if (m_video < 0)
        return fail();
    // Only the program's own effect media follow the arrangement. For other files the override
    // stays 0.0, which GetVideoFrame, GetStreamInfo and GetStreamTime read as "none".
    if (IsOwnEffectMedia(path)) {
        const VideoSourceServices& services = GetVideoSourceServices();
        m_override = GetArrangementFrameRate(services.currentArrangement ? services.currentArrangement() : nullptr);
    }
    const AVISTREAMINFOA& info = m_infos[m_video];
    if (info.rcFrame.right <= 0 || info.rcFrame.bottom <= 0)
        return fail();
    m_output = {};
    m_output.biSize = sizeof(BITMAPINFOHEADER);
    m_output.biWidth = info.rcFrame.right;
    m_output.biHeight = info.rcFrame.bottom;
    m_output.biPlanes = 1;
    m_output.biBitCount = 24;
    m_output.biCompression = BI_RGB;
    m_output.biSizeImage = DWORD(Packed24Stride(m_output.biWidth)) * DWORD(m_output.biHeight);
    m_getter = AVIStreamGetFrameOpen(m_streams[m_video], &m_output);
    if (!m_getter)
        return fail();
    const LONG start = AVIStreamStart(m_streams[m_video]);
    const LONG length = AVIStreamLength(m_streams[m_video]);
    // A file whose first frames do not decode is still taken as long as one of its first 100 does.
    BITMAPINFOHEADER* probe = nullptr;
    for (LONG n = 0; n < length && n < 100 && !probe; ++n)
        probe = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_getter, start + n));
    if (!probe)
        return fail();
    // The getter may deliver a colour table although 24 bits were asked for; GetVideoFrame then
    // needs a buffer of its own, 40 bytes of header plus the picture. Without a table the frame
    // must have exactly the size asked for. The exception is caught so that it does not leave a
    // COM method.
    if (probe->biClrUsed > 0) {
        try {
            m_paletteTarget.assign(size_t(m_output.biSizeImage) + 40, 0);
        } catch (const std::bad_alloc&) {
            return fail();
        }
    } else if (probe->biBitCount != 24 || probe->biSizeImage != m_output.biSizeImage) {
        return fail();
    }
    // Field output needs at least 480 lines: a file of 288 lines opened with VS_OPEN_FIELDS keeps
    // one picture per frame.
    m_fieldMode = (flags & (VS_OPEN_FIELDS | VS_OPEN_DEINTERLACE_A | VS_OPEN_DEINTERLACE_B)) != 0 &&
                  m_output.biHeight >= 480;
    m_fileRate = info.dwScale != 0 ? double(info.dwRate) / double(info.dwScale) : -1.0;
    m_openFlags = flags;
    // Source and target format are the same, because GetVideoFrame has brought each frame to 24
    // bits before the conversion sees it.
    if (FAILED(m_conversion.SetFormats(&m_output, &m_output, 0)))
        return fail();
    m_state = 0x1;
    return S_OK;
}

// Releases in the reverse order of opening: the getter works on a stream and the stream on the
// file. It may be called at any stage of opening and more than once.
STDMETHODIMP CAVIStream::CloseVideoStream() {
    m_paletteTarget.clear();
    if (m_getter)
        AVIStreamGetFrameClose(m_getter);
    m_getter = nullptr;
    for (auto& stream : m_streams) {
        AVIStreamRelease(stream);
        stream = nullptr;
    }
    if (m_file)
        AVIFileRelease(m_file);
    m_file = nullptr;
    m_streamCount = 0;
    m_video = -1;
    m_state = 0;
    m_hasAudio = false;
    m_fieldMode = false;
    m_fileRate = -1.0;
    m_override = 0.0;
    m_conversion.Reset();
    return S_OK;
}

// The caller has to set vsi_Size beforehand; a different size is refused before anything is
// written.
STDMETHODIMP CAVIStream::GetStreamInfo(VideoStreamInfo* info) {
    if (!info)
        return E_POINTER;
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
        return E_INVALIDARG;
    info->vsi_ValidMask = VSI_VALID_BUILT_IN;
    info->vsi_FormatCode = VSI_FORMAT_AVI;
    info->vsi_Flags = m_hasAudio ? 0 : VSI_FLAG_NO_AUDIO;
    // In field mode each frame gives two pictures, so 25 becomes 50. An override replaces the
    // doubled value as well.
    double rate = m_fieldMode ? 2.0 * m_fileRate : m_fileRate;
    if (m_override > 0.0 && rate != 0.0)
        rate = m_override;
    info->vsi_FrameRate = rate;
    info->vsi_Source = m_infos[m_video].rcFrame;
    info->vsi_Target = m_infos[m_video].rcFrame;
    info->vsi_FieldOrder = 0;
    return S_OK;
}

STDMETHODIMP CAVIStream::BeginFrameRead(uint32_t, uint32_t, uint32_t) {
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    m_state |= 0x2;
    return S_OK;
}

STDMETHODIMP CAVIStream::EndFrameRead() {
    if (!(m_state & 0x2))
        return OLE_E_ADVF;
    m_state &= ~0x2u;
    return S_OK;
}

// Takes the position in milliseconds of the caller's time. With WOX_READ_PICTURE_NUMBER nothing is
// decoded: the sample number comes back in position and frame stays null.
STDMETHODIMP CAVIStream::GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                                       uint32_t, uint32_t flags) {
    if (!position || !frame)
        return E_POINTER;
    *frame = nullptr;
    if (!(m_state & 0x2))
        return OLE_E_ADVF;
    if (unit != WOX_UNIT_MILLISECONDS)
        return WOX_E_UNSUPPORTED_UNIT;
    PAVISTREAM stream = m_streams[m_video];
    const AVISTREAMINFOA& info = m_infos[m_video];
    BITMAPINFOHEADER* bitmap = nullptr;
    int64_t wanted = *position;
    {
        AviLock lock;
        // Finds the frame number at the arrangement's rate, then the time of that frame in the
        // file. With an override of 25 and a file of 30 fps, 100 ms gives index 2 and 2 * 1000 /
        // 30 = 66; the added 1 makes it 67, because 66 lies just before frame 2 starts at 66.67.
        if (m_override > 0.0 && m_fileRate > 0.0) {
            const int64_t index = int64_t(double(wanted) * m_override * 0.001);
            wanted = int64_t(double(index) * 1000.0 / m_fileRate) + 1;
        }
        // AVIFile takes the time as a 32-bit LONG, so a larger value is refused here before the
        // cast could change it.
        if (wanted < 0 || wanted > INT32_MAX)
            return E_FAIL;
        LONG sample = AVIStreamTimeToSample(stream, LONG(wanted));
        if (sample < 0)
            return E_FAIL;
        // Moves back to the nearest key frame at or before the sample; if none is found, the
        // sample stays as it was.
        if (flags & WOX_READ_KEY_FRAME) {
            const LONG key = AVIStreamFindSample(stream, sample, FIND_PREV | FIND_KEY);
            TraceLog("Requested sample: %9ld, Nearest key sample: %9ld\n", sample, key);
            if (key >= 0)
                sample = key;
        }
        // A file read field by field shows another picture in each half of a frame: no number.
        if (flags & WOX_READ_PICTURE_NUMBER) {
            if (m_fieldMode)
                return E_NOTIMPL;
            *position = sample;
            return S_OK;
        }
        bitmap = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_getter, sample));
        if (bitmap && bitmap->biClrUsed > 0 && !m_paletteTarget.empty() && bitmap->biBitCount == 8) {
            // A frame with a colour table becomes a 24-bit picture.
            auto* target = reinterpret_cast<BITMAPINFOHEADER*>(m_paletteTarget.data());
            *target = m_output;
            const auto* palette = reinterpret_cast<const uint8_t*>(bitmap) + bitmap->biSize;
            const uint8_t* src = palette + 4 * bitmap->biClrUsed;
            uint8_t* dst = m_paletteTarget.data() + 40;
            const int32_t srcStride = (bitmap->biWidth + 3) & ~3;
            const int32_t dstStride = Packed24Stride(m_output.biWidth);
            // Limits the copy to the smaller of both sizes, so neither buffer is overrun when a
            // frame differs from the format agreed at opening.
            const int32_t rows = std::min(std::abs(bitmap->biHeight), m_output.biHeight);
            const int32_t cols = std::min(bitmap->biWidth, m_output.biWidth);
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < cols; ++x) {
                    // An index beyond the table takes its last entry: with 16 colours, index 200
                    // reads entry 15. Entries have four bytes, and the first three are already in
                    // the blue, green, red order of the target.
                    const uint32_t c = std::min<uint32_t>(src[int64_t(y) * srcStride + x], bitmap->biClrUsed - 1);
                    std::memcpy(dst + int64_t(y) * dstStride + 3 * x, palette + 4 * c, 3);
                }
            bitmap = target;
        }
    }
    // The conversion was set up for exactly this format. A frame that failed to decode, or a
    // paletted one of another depth, ends here too.
    if (!bitmap || bitmap->biBitCount != 24 || bitmap->biWidth != m_output.biWidth ||
        bitmap->biHeight != m_output.biHeight)
        return E_FAIL;
    int32_t code = 0;
    // The field is chosen in the file's own time, after the rescaling for an override. An error,
    // such as a rate below 1 fps, falls back to plain conversion.
    if (m_fieldMode) {
        code = ChooseFieldMode(m_openFlags, WOX_UNIT_MILLISECONDS, wanted, m_fileRate);
        if (code < 0)
            code = 0;
    }
    BITMAPINFOHEADER* converted = nullptr;
    if (FAILED(m_conversion.Convert(bitmap, &m_output, &converted, uint32_t(code))))
        return E_FAIL;
    *frame = converted;
    // Integer division shapes the result for ordinary files: 30000 / 1001 counts as 29, which
    // gives 1000 / 29 = 34 ms.
    if (duration) {
        // Whole frames per second, as the file's rate is read; none below one a second.
        if (m_override > 0.0)
            *duration = int64_t(1000.0 / m_override);
        else if (info.dwScale != 0 && info.dwRate / info.dwScale != 0)
            *duration = 1000 / (info.dwRate / info.dwScale);
        else
            *duration = 0;
    }
    return S_OK;
}

// The four arguments are ignored; the answer says whether an audio stream was found at opening.
STDMETHODIMP CAVIStream::QueryState(uint32_t, uint32_t, uint32_t, uint32_t) {
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    return m_hasAudio ? S_OK : E_FAIL;
}

STDMETHODIMP CAVIStream::GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) {
    if (!time)
        return E_POINTER;
    if (!(m_state & 0x1))
        return OLE_E_ADVF;
    if (unit != WOX_UNIT_MILLISECONDS)
        return WOX_E_UNSUPPORTED_UNIT;
    PAVISTREAM stream = m_streams[m_video];
    LONG sample = AVIStreamStart(stream);
    if (kind == WOX_STREAM_TIME_END)
        sample += AVIStreamLength(stream);
    else if (kind != WOX_STREAM_TIME_START)
        return E_INVALIDARG;
    int64_t value = AVIStreamSampleToTime(stream, sample);
    // The inverse of the mapping in GetVideoFrame: 300 frames at 30 fps last 10000 ms, and under
    // an override of 25 they last 10000 * 30 / 25 = 12000 ms.
    if (m_override > 0.0 && m_fileRate > 0.0)
        value = int64_t(double(value) * m_fileRate / m_override);
    *time = value;
    return S_OK;
}

STDMETHODIMP CAVIStream::GetModuleInfo(ImportModuleInfo* info) {
    return DescribeIncludeListModule(info, WOX_MODULE_ID_INTERNAL_AVI, "AVI", AVI_MODULE_NAME);
}

// Sets the struct's size itself, so the caller need not prepare it. Earlier text pointers are
// overwritten without being freed; pass a struct that owns none.
HRESULT DescribeIncludeListModule(ImportModuleInfo* info, const GUID& moduleId, const char* extensions,
                                  const char* name) {
    if (!info)
        return E_POINTER;
    info->imi_Size = IMPORT_MODULE_INFO_SIZE;
    info->imi_ModuleId = moduleId;
    info->imi_KindFlags = IMI_KIND_INCLUDE_LIST;
    info->imi_ExcludeExtensions = nullptr;
    info->imi_IncludeExtensions = TaskString(extensions);
    info->imi_Name = TaskString(name);
    return S_OK;
}

IWOXVideoImportPlugIn* CreateAviVideoReader() {
    auto* reader = new (std::nothrow) CAVIStream;
    if (!reader)
        return nullptr;
    reader->AddRef();
    return static_cast<IWOXVideoImportPlugIn*>(reader);
}
