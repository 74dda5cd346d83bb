/*
 * Reads WOXV files, chunked files of JPEG pictures and PCM audio, and serves pictures by
 * millisecond position and audio by sample position. StartRead opens or shares the file object and
 * parses the headers; StopRead and ReleaseFileInfo undo that, so video and audio reading in one
 * instance use the same file object. BeginFrameRead or BeginAudioRead must load the frame table
 * before data is fetched. A picture then passes from its table entry through the chunk buffer and
 * the JPEG decoder to field assembly and colour conversion. Chunk reads run under the file
 * object's lock, while the buffers belong to the instance.
 */
#include "Formate/import/vids_jpeg.h"

#include "core/TimingLog.h"

#include "core/Logger.h"
#include "frames/PreviewGeometry.h"
#include "imaging/ImageKernels.h"
#include "core/ServiceSeams.h"

#include <dshow.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Process-wide and null until set. The function returns the current capture object with a
// reference that StartRead gives back, or null when nothing is being recorded.
IUnknown* (*g_captureSource)() = nullptr;

bool SameName(const std::string& a, const char* b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

// Compares exactly 8 bytes without looking for a terminator, so both sides must have 8 readable
// bytes.
bool SameId(const char* a, const char* b) {
    return std::memcmp(a, b, 8) == 0;
}

// The rebuild's progress shown on the program's progress object the host record names. The
// object answers no question, so a rebuilt table stays in memory (never written back unasked).
WOXVRebuildCallback ProgressOnHostDisplay(IUnknown* display) {
    WOXVRebuildCallback callback;
    if (!display)
        return callback;
    // The static_cast does not check the type: the object passed as display must really implement
    // IWOXUserInterfaceCallback. The lambdas capture nothing, so they convert to plain function
    // pointers and get the object back through context. No reference is taken, so the callback
    // must not outlive the object; ReadFrameTable uses it for the length of one call.
    callback.context = static_cast<IWOXUserInterfaceCallback*>(display);
    callback.openProgress = [](void* context, const char* title, int32_t, int32_t) {
        static_cast<IWOXUserInterfaceCallback*>(context)->OpenProgress(title, nullptr, 0);
    };
    callback.progress = [](void* context, int32_t permille) {
        static_cast<IWOXUserInterfaceCallback*>(context)->SetProgress(permille);
    };
    callback.closeProgress = [](void* context) {
        static_cast<IWOXUserInterfaceCallback*>(context)->CloseProgress();
    };
    return callback;
}

// Bytes in one 24-bit row, rounded up to a multiple of four as DIB rows require: width 5 gives 15
// bytes of pixels and a stride of 16. It has to agree with the stride PrepareFrame computes for 24
// bits, because ExpandField walks frames laid out there.
int32_t Stride24(int32_t width) {
    return (width * 3 + 3) & ~3;
}

#define WOXV_FORMAT_FAMILY_PLANAR 1
#define WOXV_FORMAT_FAMILY_PACKED 2

// Gives 0 for RGB24 and for other subtypes; GetVideoFrame takes 0 as "no YUV wanted" and decodes
// to RGB24.
uint32_t FourccOf(REFGUID subtype) {
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2))
        return MEMJPEG_YUY2;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YV12))
        return MEMJPEG_YV12;
    return 0;
}

} // namespace

void SetCurrentCaptureObjectSource(IUnknown* (*source)()) {
    NoteServiceSeam("SetCurrentCaptureObjectSource", source != nullptr);
    g_captureSource = source;
}

bool IsVisFile(const char* path) {
    if (!path)
        return false;
    // The length test comes first so that path + n - 4 cannot point before the string. A name that
    // consists of just ".vis" passes.
    const size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".vis") == 0;
}

CJpegVideoStream::CJpegVideoStream() : m_subtype(MEDIASUBTYPE_RGB24) {}

CJpegVideoStream::~CJpegVideoStream() {
    if (m_numReaders > 0 || m_numVideoReaders > 0)
        TraceLog("%s(%ld) CJpegVideoStream::~CJpegVideoStream:  WARNING destroying WOXV video stream while "
                 "m_lNumReaders = %ld and m_lNumVideoReaders = %ld\n",
                 __FILE__, __LINE__, int32_t(m_numReaders), int32_t(m_numVideoReaders));
    // The counts are cleared before ReleaseFileInfo, which otherwise returns early while readers
    // are counted and would leave the file object's reference behind.
    m_numReaders = 0;
    m_numVideoReaders = 0;
    DestroyMemJpegContext(&m_jpeg);
    ReleaseFileInfo();
}

STDMETHODIMP CJpegVideoStream::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // The class inherits several interfaces, so each identifier needs its own cast to hand out the
    // right base pointer. Identifiers not listed here go to VideoStream, which returns directly;
    // the AddRef below therefore counts just the three interfaces answered here.
    if (IsEqualGUID(riid, IID_IWOXStatus))
        *object = static_cast<IWOXStatus*>(this);
    else if (IsEqualGUID(riid, IID_IWOXBasicAudioReader))
        *object = static_cast<IWOXBasicAudioReader*>(this);
    else if (IsEqualGUID(riid, IID_IWOXColorFormatSupport))
        *object = static_cast<IWOXColorFormatSupport*>(this);
    else
        return VideoStream::QueryInterface(riid, object);
    AddRef();
    return S_OK;
}

// Forwarding to VideoStream keeps one reference count for the object, whichever of its interfaces
// the caller holds.
STDMETHODIMP_(ULONG) CJpegVideoStream::AddRef() {
    return VideoStream::AddRef();
}

STDMETHODIMP_(ULONG) CJpegVideoStream::Release() {
    return VideoStream::Release();
}

// ---- opening ----

double CJpegVideoStream::FrameRate() const {
    // A rate set by InitVideoStream for the program's own effect media takes precedence over the
    // header's. For field files it is the rate of stored frames, each holding two fields;
    // GetStreamInfo doubles it when fields are delivered singly.
    if (m_override > 0)
        return m_override;
    return m_header ? m_header->jpgvh_dFrameRate : 0.0;
}

bool CJpegVideoStream::FieldsStored() const {
    return m_header && (m_header->jpgvh_ulFlags & (WOXV_FLAG_FIELDS_TFF | WOXV_FLAG_FIELDS_BFF)) != 0;
}

// The caller's field-order flags count only for a file that stores separate fields. For other
// files InterlaceMode ignores them and answers from the header.
bool CJpegVideoStream::RequestCounts() const {
    return FieldsStored() &&
           (m_openFlags & (VS_OPEN_TOP_FIELD_FIRST | VS_OPEN_BOTTOM_FIELD_FIRST | VS_OPEN_FRAMES));
}

// Answers 1 for top field first, 2 for bottom field first and 0 for frames. A request that counts
// overrides the header, with top first tested before bottom first, so a file marked bottom first
// that is opened with VS_OPEN_TOP_FIELD_FIRST yields 1.
uint32_t CJpegVideoStream::InterlaceMode() const {
    if (RequestCounts())
        return (m_openFlags & VS_OPEN_TOP_FIELD_FIRST)      ? 1
               : (m_openFlags & VS_OPEN_BOTTOM_FIELD_FIRST) ? 2
                                                            : 0;
    if (!m_header)
        return 0;
    if (m_header->jpgvh_ulFlags & WOXV_FLAG_FIELDS_TFF)
        return 1;
    return (m_header->jpgvh_ulFlags & WOXV_FLAG_FIELDS_BFF) ? 2 : 0;
}

void CJpegVideoStream::ReleaseFileInfo() {
    // Does nothing while a reader is still counted, so closing the video side leaves the file to
    // an audio reader that is still open, and the other way round. Callers run StopRead first, and
    // the last one to finish gets past this line.
    if (m_numReaders > 0 && m_fileInfo)
        return;
    m_numReaders = 0;
    if (CWOXVFileInfo* info = m_fileInfo) {
        m_fileInfo = nullptr;
        const bool capture = (info->mode & WOXV_MODE_CAPTURE) != 0;
        // The mode and the name are copied before Release, since the object may be gone afterwards
        // and the warning below still needs them. A capture file is expected to keep one
        // reference, the recording side's; any other file should reach 0.
        const std::string name = info->name;
        const LONG left = info->Release();
        if (left != (capture ? 1 : 0))
            TraceLog(
                "%s(%ld) CJpegVideoStream::ReleaseFileInfo:  WARNING reader finished with file info and ref. "
                "count (%ld) too big for %s %s.  File info may not be properly deleted.\n",
                __FILE__, __LINE__, int32_t(left), capture ? "capture file" : "file", name.c_str());
    }
    m_header.reset();
    m_codecRecord.reset();
    m_producerRecord.reset();
    m_scrambleRecord.reset();
    m_waveFormat.reset();
    // The held positions go with the file: a position remembered from the old file could otherwise
    // match an entry of the next one and return the wrong data.
    m_heldPosition = -1;
    m_heldAudio = -1;
}

// Opens the file on the first call and only adds to the reader count on later ones. A null path
// means the current file, or the one named in m_name if none is open. A different path is refused
// while readers are counted and otherwise replaces the open file. On success m_fileInfo, its
// handle and m_header are valid, which callers rely on without testing again; each success needs
// one StopRead.
HRESULT CJpegVideoStream::StartRead(const char* path) {
    if (m_fileInfo && path && !SameName(m_fileInfo->name, path)) {
        if (m_numReaders > 0)
            return E_FAIL;
        ReleaseFileInfo();
    }
    if (!m_fileInfo) {
        const char* name = path ? path : (m_name.empty() ? nullptr : m_name.c_str());
        if (!name)
            return E_FAIL;
        // A file still being recorded: share the capture side's object.
        if (g_captureSource) {
            if (IUnknown* capture = g_captureSource()) {
                IWOXStatus* status = nullptr;
                if (SUCCEEDED(capture->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) &&
                    status) {
                    CWOXVFileInfo* shared = nullptr;
                    int64_t size = sizeof(shared);
                    // The status call fills in a pointer that carries a reference. It is kept when
                    // the capture object is recording this very file and released otherwise, after
                    // which the file is opened normally below.
                    if (SUCCEEDED(status->GetStatus(&shared, &size, WOXV_STATUS_FILE_INFO)) && shared) {
                        if (SameName(shared->name, name))
                            m_fileInfo = shared; // keeps the reference it came with
                        else
                            shared->Release();
                    }
                    status->Release();
                }
                capture->Release();
            }
        }
        if (!m_fileInfo) {
            timinglog::Step step("WOXVR get file handle");
            if (FAILED(CWOXVFileInfo::OpenFile(&m_fileInfo, name, WOXV_MODE_READ, INVALID_HANDLE_VALUE)))
                return E_FAIL;
        }
        if (FAILED(ReadHeaders())) {
            // A file whose headers cannot be read is let go at once, so that a later StartRead
            // tries again instead of finding a file object without a header.
            ReleaseFileInfo();
            return E_FAIL;
        }
    }
    if (!m_fileInfo || m_fileInfo->file == INVALID_HANDLE_VALUE || !m_header)
        return E_FAIL;
    ++m_numReaders;
    return S_OK;
}

// Only lowers the count. The file object and the parsed headers stay until ReleaseFileInfo, so
// short pairs such as the one in GetStreamInfo do not reopen the file each time.
HRESULT CJpegVideoStream::StopRead() {
    if (m_numReaders <= 0) {
        TraceLog(
            "%s(%ld) CJpegVideoStream::StopRead:  WARNING more calls to StopRead than successful calls to "
            "StartRead.\n",
            __FILE__, __LINE__);
        return S_FALSE;
    }
    if (!m_fileInfo) {
        TraceLog(
            "%s(%ld) CJpegVideoStream::StopRead:  WARNING invalid file info (StopRead called for a StartRead "
            "that failed?)\n",
            __FILE__, __LINE__);
        return S_FALSE;
    }
    --m_numReaders;
    return S_OK;
}

// Walks the chunks below the file's root and fills m_header and the optional codec, producer,
// scramble and wave format records. The walk goes on only while result is S_OK, and only a header
// record sets that, so the first chunk has to be a readable header. It stops at the list of
// frames, whose contents are reached through the frame table instead.
HRESULT CJpegVideoStream::ReadHeaders() {
    if (!m_fileInfo || !m_fileInfo->lock)
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> guard(*m_fileInfo->lock);
    m_header.reset();
    HANDLE file = m_fileInfo->file;
    // The walk moves the file pointer without keeping position up to date. The impossible value ~0
    // makes the next ReadFileAt seek; it is set again at the end for the same reason.
    m_fileInfo->position = ~0ull;
    R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE);
    if (!root)
        return E_FAIL;
    HRESULT result = E_FAIL;
    int64_t version = -1;
    // The two header chunks are kept apart because a file may hold both. WOXV_ID_HEADER2 wins
    // wherever it stands, and the other serves only when no WOXV_ID_HEADER2 chunk could be read.
    std::unique_ptr<WOXVHeader> full, shortForm;
    R64ListInfo walk = {};
    // Reads min(chunk size, record size) bytes of the chunk's data into the record.
    auto readInto = [&](void* record, uint64_t recordSize) {
        // Limiting the count to the smaller size keeps a long chunk from overrunning the record
        // and a short chunk from reading into its successor. A short chunk still succeeds and
        // leaves the record's tail as the caller initialised it.
        const DWORD n = DWORD(std::min(walk.size, recordSize));
        DWORD got = 0;
        return ReadFile(file, record, n, &got, nullptr) && got == n;
    };
    bool walking = R64Descend(file, &walk, root);
    while (walking) {
        if (SameId(walk.id, WOXV_ID_HEADER2) || SameId(walk.id, WOXV_ID_HEADER)) {
            auto record = std::make_unique<WOXVHeader>();
            if (ReadWoxvRecordFrom(file, uint32_t(std::min<uint64_t>(walk.size, woxvheader::kSize)), record.get())) {
                if (version < 0)
                    version = record->jpgvh_ulVersion;
                (SameId(walk.id, WOXV_ID_HEADER2) ? full : shortForm) = std::move(record);
                result = S_OK;
            }
        } else if (SameId(walk.id, WOXV_ID_CODEC) || SameId(walk.id, WOXV_ID_PRODUCER) ||
                   SameId(walk.id, WOXV_ID_SCRAMBLE)) {
            const bool producer = SameId(walk.id, WOXV_ID_PRODUCER);
            const size_t size = producer ? 20 : 24;
            auto record = std::make_unique<uint8_t[]>(size);
            std::memset(record.get(), 0, size);
            if (!readInto(record.get(), size)) {
                // An unreadable side record fails the file only when the first header gave a
                // version above 0; for version 0 it is passed over.
                if (version > 0)
                    result = E_FAIL;
            } else if (SameId(walk.id, WOXV_ID_CODEC)) {
                m_codecRecord = std::move(record);
            } else if (producer) {
                m_producerRecord = std::move(record);
            } else {
                // Six little-endian words.
                m_scrambleRecord = std::make_unique<uint32_t[]>(6);
                for (uint32_t i = 0; i < 6; ++i)
                    m_scrambleRecord[i] = recordfields::Field<uint32_t>{"word", 4 * i}.Read(record.get());
            }
        } else if (SameId(walk.id, WOXV_ID_WAVEFORMAT)) {
            // The PCM defaults (stereo, 44100 Hz, 16 bits, hence 4 bytes per sample frame and
            // 176400 bytes per second) are set before ReadStoredWaveFormat gets the stored bytes
            // and their count, which is below the full size for a short chunk.
            auto format = std::make_unique<WAVEFORMATEX>();
            *format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
            uint8_t stored[wavefmtex::kSize] = {};
            const size_t count = size_t(std::min<uint64_t>(walk.size, wavefmtex::kSize));
            if (readInto(stored, wavefmtex::kSize)) {
                ReadStoredWaveFormat(stored, count, format.get());
                m_waveFormat = std::move(format);
            } else {
                result = E_FAIL;
            }
        }
        const bool framesList = SameId(walk.id, R64_ID_LIST64) && SameId(walk.form, WOXV_FORM_FRAMES);
        // Moves to the end of the chunk however much of it was read, so that the next R64Descend
        // starts at the following one.
        if (!R64SkipChunk(file, &walk))
            TraceLog("%s(%ld) CJpegVideoStream::ReadHeaders:  WARNING failed to ascend %.8s chunk\n",
                     __FILE__, __LINE__, std::string(walk.id, 8).c_str());
        walking = result == S_OK && !framesList && R64Descend(file, &walk, root);
    }
    if (!full)
        full = std::move(shortForm);
    // A picture size no frame can have makes the header unusable.
    if (full && (full->jpgvh_ulWidth == 0 || full->jpgvh_ulHeight == 0 || full->jpgvh_ulWidth > 8192 ||
                 full->jpgvh_ulHeight > 8192)) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadHeaders:  ERROR invalid picture size %lu x %lu\n", __FILE__,
                 __LINE__, uint32_t(full->jpgvh_ulWidth), uint32_t(full->jpgvh_ulHeight));
        full.reset();
    }
    if (full) {
        // Headers below version 2 keep the largest frame size in another field. Copying it here
        // lets the rest of the class read jpgvh_ulMaxVideoFrameSize without looking at the
        // version.
        if (full->jpgvh_ulVersion < 2)
            full->jpgvh_ulMaxVideoFrameSize = full->jpgvh_ulMaxVideoFrameSizeV1;
        m_header = std::move(full);
    } else {
        result = E_FAIL;
    }
    // While a file is being recorded its table is ahead of the header on disk, so the counts and
    // sizes are taken from the table.
    if (SUCCEEDED(result) && (m_fileInfo->mode & WOXV_MODE_CAPTURE) && m_fileInfo->table)
        UpdateHeaderFromTable();
    if (!R64SkipChunk(file, root))
        TraceLog("%s(%ld) CJpegVideoStream::ReadHeaders:  WARNING failed to ascend %.8s chunk\n", __FILE__,
                 __LINE__, std::string(root->id, 8).c_str());
    R64Free(&root);
    m_fileInfo->position = ~0ull;
    return m_header ? result : E_FAIL;
}

// Changes the header in memory only. ReadFrameTable passes the updated values to RewriteHeaders
// when they are to reach the file.
void CJpegVideoStream::UpdateHeaderFromTable() {
    if (!m_header || !m_fileInfo || !m_fileInfo->table)
        return;
    const CWOXVFrameTable& t = *m_fileInfo->table;
    m_header->jpgvh_n64VideoFrames = t.NumVideoFrames();
    m_header->jpgvh_ulMaxVideoFrameSize = t.MaxVideoFrameSize();
    m_header->jpgvh_n64AudioFrames = t.NumAudioFrames();
    m_header->jpgvh_ulMaxAudioFrameSize = t.MaxAudioFrameSize();
}

// Loads the table once; later calls return at the first test. Readers stay counted throughout,
// because only the file object behind them is exchanged. When the call succeeds the header's
// counts have been filled in where they were missing, and WOXV_FLAG_AVI has been dropped if a file
// that is not being recorded has no audio frames.
HRESULT CJpegVideoStream::ReadFrameTable() {
    if (m_fileInfo && m_fileInfo->table)
        return S_OK;
    if (!m_header || !m_fileInfo)
        return E_FAIL;
    // A fresh object of its own for the same file (the old one may be shared); it takes a duplicate
    // of the old object's handle rather than opening the file again.
    CWOXVFileInfo* fresh = m_fileInfo;
    // A capture file keeps the shared object, since that is the one the recording side goes on
    // filling.
    if (!(m_fileInfo->mode & WOXV_MODE_CAPTURE)) {
        if (FAILED(CWOXVFileInfo::OpenFile(&fresh, m_fileInfo->name.c_str(), WOXV_MODE_READ,
                                           INVALID_HANDLE_VALUE)))
            return E_FAIL;
        CWOXVFileInfo* old = m_fileInfo;
        m_fileInfo = fresh;
        // Taking the old object's lock and dropping it at once waits for a read in progress there
        // to finish before our reference is released.
        if (old->lock)
            std::lock_guard<std::recursive_mutex> wait(*old->lock);
        old->Release();
    }
    const int64_t video = m_header->jpgvh_n64VideoFrames, audio = m_header->jpgvh_n64AudioFrames;
    const WOXVRebuildCallback display = ProgressOnHostDisplay(m_hasHost ? m_host.hi_UserInterface : nullptr);
    // The header's version and counts go in with the call. The progress callback is passed only
    // when the host named an object, so null means no display.
    const HRESULT hr = m_fileInfo->ReadFrameTable(m_header->jpgvh_ulVersion, video, audio,
                                                  display.context ? &display : nullptr);
    if (FAILED(hr))
        return hr;
    if (hr == WOXV_S_TABLE_REBUILT_WRITTEN) {
        UpdateHeaderFromTable();
        // The read handle is closed before the file is opened for writing and reopened after the
        // headers are rewritten. A failed rewrite is only logged, because the table in memory is
        // usable all the same; a failed reopen ends the call, since no frame could be read.
        m_fileInfo->CloseFileHandle();
        HANDLE rw = CreateFileA(m_fileInfo->name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        HRESULT rewrite = E_FAIL;
        if (rw != INVALID_HANDLE_VALUE) {
            WOXVHeader record = *m_header;
            record.jpgvh_n64AudioSamples = m_fileInfo->table->AudioTotalLengthSamples();
            rewrite = RewriteHeaders(rw, record);
            CloseHandle(rw);
        }
        if (FAILED(rewrite))
            TraceLog("%s(%ld) CJpegVideoStream::ReadFrameTable:  WARNING failed to rewrite header after "
                     "frame table "
                     "rebuild\n",
                     __FILE__, __LINE__);
        if (!m_fileInfo->ReopenFile())
            return E_FAIL;
    } else if (m_header->jpgvh_n64VideoFrames <= 0 || m_header->jpgvh_ulMaxVideoFrameSize == 0 ||
               ((m_header->jpgvh_ulFlags & WOXV_FLAG_AVI) &&
                (m_header->jpgvh_n64AudioFrames <= 0 || m_header->jpgvh_ulMaxAudioFrameSize == 0))) {
        UpdateHeaderFromTable();
    }
    // The code treats WOXV_FLAG_AVI as "has audio". Clearing it here makes NumAudioFrames answer
    // 0, AudioTotalLengthSamples -1 and GetAudioBuffer E_FAIL.
    if ((m_header->jpgvh_ulFlags & WOXV_FLAG_AVI) && !(m_fileInfo->mode & WOXV_MODE_CAPTURE) &&
        m_fileInfo->NumAudioFrames() <= 0)
        m_header->jpgvh_ulFlags &= ~WOXV_FLAG_AVI;
    m_fileInfo->CheckFrameTable();
    return S_OK;
}

// Prefers the file object's count, then the header's, and ends with 0. A negative value from
// either source means unknown and moves on to the next.
int64_t CJpegVideoStream::NumVideoFrames() {
    const int64_t n = m_fileInfo ? m_fileInfo->NumVideoFrames() : -1;
    if (n >= 0)
        return n;
    if (m_header && m_header->jpgvh_n64VideoFrames >= 0)
        return m_header->jpgvh_n64VideoFrames;
    TraceLog("%s(%ld) CJpegVideoStream::NumVideoFrames:  WARNING failed to determine number of video frames "
             "defaulting to 0\n",
             __FILE__, __LINE__);
    return 0;
}

int64_t CJpegVideoStream::NumAudioFrames() {
    int64_t n = m_fileInfo ? m_fileInfo->NumAudioFrames() : -1;
    if (n < 0 && m_header)
        n = m_header->jpgvh_n64AudioFrames;
    if (m_header && (m_header->jpgvh_ulFlags & WOXV_FLAG_AVI)) {
        if (n < 0) {
            TraceLog("%s(%ld) CJpegVideoStream::NumAudioFrames:  WARNING failed to determine number of audio "
                     "frames "
                     "defaulting to 0\n",
                     __FILE__, __LINE__);
            return 0;
        }
        return n;
    }
    if (n > 0)
        TraceLog("%s(%ld) CJpegVideoStream::NumAudioFrames:  WARNING file contains audio data but is not "
                 "WOXV_FLAG_AVI\n",
                 __FILE__, __LINE__);
    return 0;
}

// Returns -1 for an unknown length and for a file without WOXV_FLAG_AVI. Without a loaded table
// the header's total is used; only when that is -1 is the table loaded, which can be slow if it
// has to be rebuilt.
int64_t CJpegVideoStream::AudioTotalLengthSamples() {
    if (!m_fileInfo || !m_header) {
        TraceLog(
            "%s(%ld) CJpegVideoStream::AudioTotalLengthSamples:  ERROR AudioTotalLengthSamples called before "
            "Init\n",
            __FILE__, __LINE__);
        return -1;
    }
    int64_t total;
    if (!m_fileInfo->table) {
        total = m_header->jpgvh_n64AudioSamples;
        if (total == -1 && SUCCEEDED(ReadFrameTable()))
            total = m_fileInfo->AudioTotalLengthSamples();
    } else {
        total = m_fileInfo->AudioTotalLengthSamples();
    }
    if (!(m_header->jpgvh_ulFlags & WOXV_FLAG_AVI)) {
        if (total > 0)
            TraceLog(
                "%s(%ld) CJpegVideoStream::AudioTotalLengthSamples:  WARNING file contains audio data but is "
                "not WOXV_FLAG_AVI\n",
                __FILE__, __LINE__);
        return -1;
    }
    if (total < 0)
        TraceLog("%s(%ld) CJpegVideoStream::AudioTotalLengthSamples:  WARNING failed\n", __FILE__, __LINE__);
    return total;
}

// ---- IWOXVideoStream ----

STDMETHODIMP CJpegVideoStream::CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) {
    if (reserved)
        *reserved = 0;
    if (importType)
        *importType = 0;
    // Opening the file and parsing its headers is the whole test. Nothing stays open afterwards
    // unless another reader of this object is still counted.
    const HRESULT hr = StartRead(path);
    if (SUCCEEDED(hr)) {
        m_name = path;
        StopRead();
        ReleaseFileInfo();
    }
    return hr;
}

STDMETHODIMP CJpegVideoStream::InitVideoStream(const char* path, GUID, uint32_t flags) {
    if (!path)
        return E_POINTER;
    // Several opens may be nested as long as they name the same file. The count is taken back on
    // each failure, so that it matches the number of CloseVideoStream calls due.
    if (++m_numInits > 1 && !SameName(m_name, path)) {
        --m_numInits;
        return E_FAIL;
    }
    m_name = path;
    m_openFlags = flags;
    const HRESULT hr = StartRead(path);
    if (FAILED(hr)) {
        --m_numInits;
        return hr;
    }
    // The program's own effect media follow the arrangement's frame rate instead of the header's,
    // unless the caller asks for frames without naming a field order. With stored fields the rate
    // is halved because one stored frame covers two fields: an arrangement rate of 50 gives 25
    // stored frames per second.
    if (m_header && IsOwnEffectMedia(path) &&
        !((flags & VS_OPEN_FRAMES) && !(flags & (VS_OPEN_TOP_FIELD_FIRST | VS_OPEN_BOTTOM_FIELD_FIRST)))) {
        m_override = GetArrangementFrameRate(nullptr);
        if (FieldsStored())
            m_override /= 2;
    }
    return hr;
}

STDMETHODIMP CJpegVideoStream::CloseVideoStream() {
    StopRead();
    ReleaseFileInfo();
    if (m_numInits > 0)
        --m_numInits;
    return S_OK;
}

STDMETHODIMP CJpegVideoStream::GetStreamInfo(VideoStreamInfo* info) {
    if (!info)
        return E_POINTER;
    // StartRead(nullptr) guarantees a header and keeps the file from being released while the
    // fields are filled in; StopRead at the end balances it on both branches.
    const HRESULT started = StartRead(nullptr);
    if (FAILED(started))
        return started;
    HRESULT hr = S_OK;
    if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE) {
        hr = E_INVALIDARG;
    } else {
        const WOXVHeader& h = *m_header;
        info->vsi_ValidMask = VSI_VALID_BUILT_IN_ASPECT;
        info->vsi_FormatCode = VSI_FORMAT_JPEG_FRAMES;
        info->vsi_Flags = (m_fileInfo->mode & WOXV_MODE_CAPTURE) ? VSI_FLAG_CAPTURE : 0;
        info->vsi_Source = {0, 0, LONG(h.jpgvh_ulWidth), LONG(h.jpgvh_ulHeight)};
        info->vsi_Target = info->vsi_Source;
        const uint32_t mode = InterlaceMode();
        const bool singleFields =
            FieldsStored() && (m_openFlags & (VS_OPEN_FIELDS | VS_OPEN_HALF_HEIGHT_FIELD));
        // When stored fields are handed out one by one, two pictures come from each stored frame,
        // so 25 is reported as 50. A mode of 0 leaves the rate undoubled.
        info->vsi_FrameRate = FrameRate() * (singleFields && mode ? 2 : 1);
        // The aspect ratio comes from the header if positive, then from the table of standard
        // sizes, then from the picture size taken with square pixels: 1280 by 720 gives about
        // 1.78.
        double aspect = h.jpgvh_dAspectRatio;
        if (aspect <= 0 && !LookupStandardFrameAspect(LONG(h.jpgvh_ulWidth), LONG(h.jpgvh_ulHeight), &aspect))
            aspect = -1.0;
        if (aspect <= 0 && h.jpgvh_ulHeight)
            aspect = double(h.jpgvh_ulWidth) / h.jpgvh_ulHeight;
        info->vsi_AspectRatio = aspect > 0 ? aspect : -1.0;
        info->vsi_FieldOrder = mode;
    }
    StopRead();
    return hr;
}

// Resets the colour format and the requested width on each call, nested ones included, so
// SetColorFormat has to follow it. The first call loads the frame table, creates the JPEG context
// and allocates the read buffer.
STDMETHODIMP CJpegVideoStream::BeginFrameRead(uint32_t, uint32_t, uint32_t) {
    m_subtype = MEDIASUBTYPE_RGB24;
    m_requestedWidth = -1;
    if (++m_numVideoReaders > 1) {
        TraceLog(
            "%s(%ld) CJpegVideoStream::BeginFrameRead:  WARNING BeginFrameRead has already been called.  Are "
            "you "
            "sure you know what you are doing?  Video reader is not thread safe and multiple readers is less "
            "efficient.\n",
            __FILE__, __LINE__);
        return S_OK;
    }
    bool ok = m_header && SUCCEEDED(ReadFrameTable()) && CreateMemJpegContext(&m_jpeg);
    if (ok) {
        try {
            // The header may state any size: no frame is larger than the file.
            LARGE_INTEGER fileSize;
            // The 16 bytes added to the largest frame size are the chunk header that is read along
            // with the picture. If the file size is unknown the limit is 0 and the buffer starts
            // out empty; ReadVideoFrame enlarges it when a frame needs more.
            const uint64_t limit =
                GetFileSizeEx(m_fileInfo->file, &fileSize) ? uint64_t(fileSize.QuadPart) : 0;
            m_frameBuffer.assign(
                size_t(std::min<uint64_t>(uint64_t(m_header->jpgvh_ulMaxVideoFrameSize) + 16, limit)), 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        // A count of 1 makes EndFrameRead run its full cleanup, so that a partly finished start
        // leaves neither a JPEG context nor buffers.
        m_numVideoReaders = 1;
        EndFrameRead();
        m_numVideoReaders = 0;
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP CJpegVideoStream::EndFrameRead() {
    // Nested calls only lower the count; the last one frees. Swapping with an empty vector gives
    // the memory back, where clear() would keep the capacity. Frames returned earlier from these
    // buffers are invalid from here on.
    if (m_numVideoReaders > 0 && --m_numVideoReaders > 0)
        return S_OK;
    DestroyMemJpegContext(&m_jpeg);
    std::vector<uint8_t>().swap(m_frameBuffer);
    m_heldPosition = -1;
    m_heldSize = 0;
    std::vector<uint8_t>().swap(m_fieldFrame);
    std::vector<uint8_t>().swap(m_yuy2Frame);
    m_conversion.Reset();
    return S_OK;
}

// The file object, and with it the file pointer, may be shared with other readers, so seeking and
// reading happen under its lock. The lock is recursive because ReadVideoFrame and ReadAudioFrame
// already hold it. The remembered position saves the seek when chunks are read one after another.
// A short read counts as failure.
bool CJpegVideoStream::ReadFileAt(void* buffer, uint64_t position, uint32_t count) {
    std::lock_guard<std::recursive_mutex> guard(*m_fileInfo->lock);
    if (m_fileInfo->position != position) {
        if (R64Seek(m_fileInfo->file, int64_t(position), FILE_BEGIN) != int64_t(position))
            TraceLog("%s(%ld) CJpegVideoStream::ReadFile:  ERROR seek failed - GetLastError() = %u\n",
                     __FILE__, __LINE__, unsigned(GetLastError()));
        m_fileInfo->position = position;
    }
    DWORD got = 0;
    const BOOL ok = ::ReadFile(m_fileInfo->file, buffer, count, &got, nullptr);
    m_fileInfo->position += got;
    return ok && got == count;
}

// Returns the whole chunk, 16-byte header included, with its size from the table. The pointer
// leads into m_frameBuffer and holds until the next frame is read or EndFrameRead runs. Needs a
// loaded table.
const uint8_t* CJpegVideoStream::ReadVideoFrame(int64_t index, uint32_t* size) {
    std::lock_guard<std::recursive_mutex> guard(*m_fileInfo->lock);
    const WOXVVideoEntry e = m_fileInfo->table->VideoFrameTableEntry(index);
    // The size counts the 16-byte chunk header, so anything smaller cannot be a frame. Refusing
    // positions of 0 and below also means that -1 in m_heldPosition cannot match an entry.
    if (e.position <= 0 || e.sztSize == 0 || e.sztSize == 0xFFFFFFFFu || e.sztSize < 16) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadVideoFrame:  ERROR can't find valid frame\n", __FILE__,
                 __LINE__);
        return nullptr;
    }
    // Asking for the same frame again, as happens when its two fields are fetched at different
    // times, is served from the buffer without file access or descrambling.
    if (e.position == m_heldPosition && e.sztSize == m_heldSize) {
        *size = e.sztSize;
        return m_frameBuffer.data();
    }
    // The buffer is about to be overwritten. Marking it as empty first keeps a failed or partial
    // read from being returned as a held frame on the next call.
    m_heldPosition = -1;
    // A table entry may state any size: bounded by the file, that frame fails beyond it.
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(m_fileInfo->file, &fileSize) ||
        uint64_t(e.position) + e.sztSize > uint64_t(fileSize.QuadPart)) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadVideoFrame:  ERROR video frame %I64d has not been read "
                 "correctly\n",
                 __FILE__, __LINE__, index);
        return nullptr;
    }
    // The buffer grows when the entry exceeds the stated maximum or when the buffer was cut to the
    // file size earlier. With a maximum of 100000 and an entry of 120016, the maximum becomes
    // 120000 and the buffer 120016 bytes, so later frames of that size fit without another
    // allocation.
    if (e.sztSize > uint64_t(m_header->jpgvh_ulMaxVideoFrameSize) + 16 || m_frameBuffer.size() < e.sztSize) {
        if (e.sztSize > uint64_t(m_header->jpgvh_ulMaxVideoFrameSize) + 16) {
            TraceLog(
                "%s(%ld) CJpegVideoStream::GetVideoFrameBuffer:  WARNING video frame size (%ld) larger than "
                "jpgvh_ulMaxVideoFrameSize (%ld)\n",
                __FILE__, __LINE__, int32_t(e.sztSize), int32_t(m_header->jpgvh_ulMaxVideoFrameSize));
            m_header->jpgvh_ulMaxVideoFrameSize = e.sztSize - 16;
        }
        try {
            m_frameBuffer.assign(size_t(m_header->jpgvh_ulMaxVideoFrameSize) + 16, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    bool read;
    {
        timinglog::Step step("  WOXVR read frame");
        read = ReadFileAt(m_frameBuffer.data(), uint64_t(e.position), e.sztSize);
    }
    if (!read) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadVideoFrame:  ERROR video frame %I64d has not been read "
                 "correctly\n",
                 __FILE__, __LINE__, index);
        return nullptr;
    }
    R64Chunk chunk;
    R64ReadChunkHeader(m_frameBuffer.data(), &chunk);
    if (!SameId(chunk.rc_id, WOXV_ID_VIDEO_FRAME)) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadVideoFrame:  ERROR video frame %I64d has not been read "
                 "correctly\n",
                 __FILE__, __LINE__, index);
        return nullptr;
    }
    // Table and chunk must agree on where the data ends. For an entry of 5016 bytes there are 5000
    // bytes of data: a chunk that claims 5001 was read incompletely and fails, while one that
    // claims 4990 lies wholly in the buffer and only brings a warning.
    if (chunk.rc_ui64Size > uint64_t(e.sztSize) - 16) {
        TraceLog(
            "%s(%ld) CJpegVideoStream::ReadVideoFrame:  ERROR frame table frame size too small for video "
            "frame "
            "%I64d -> only part of the video frame has been read (vfte.sztSize = %ld, sizeof(R64Chunk) + "
            "pR64Chunk->rc_ui64Size = %I64u ( %ld + %I64u ) )\n",
            __FILE__, __LINE__, index, int32_t(e.sztSize), uint64_t(16 + chunk.rc_ui64Size), int32_t(16),
            uint64_t(chunk.rc_ui64Size));
        return nullptr;
    }
    if (chunk.rc_ui64Size < uint64_t(e.sztSize) - 16)
        TraceLog("%s(%ld) CJpegVideoStream::ReadVideoFrame:  WARNING riff chunk and frame table have "
                 "different frame "
                 "sizes for video frame %I64d (vfte.sztSize = %ld, sizeof(R64Chunk) + pR64Chunk->rc_ui64Size "
                 "= %I64u "
                 "( %ld + %I64u ) )\n",
                 __FILE__, __LINE__, index, int32_t(e.sztSize), uint64_t(16 + chunk.rc_ui64Size), int32_t(16),
                 uint64_t(chunk.rc_ui64Size));
    // Descrambled once, as read: the held copy stays plain.
    if (m_scrambleRecord && m_scrambleRecord[4] != 0)
        ScrambleFrameData(m_frameBuffer.data() + 16, e.sztSize - 16, m_scrambleRecord[4]);
    // Set last, after checks and descrambling, so a held position stands for a buffer that is
    // ready to decode.
    m_heldPosition = e.position;
    m_heldSize = e.sztSize;
    *size = e.sztSize;
    return m_frameBuffer.data();
}

// Decodes one JPEG picture, with format 0 standing for RGB24. A YUV format that fails is retried
// as RGB24, and if that works the planar or packed state drops to 0, which makes GetVideoFrame
// stop asking for that family. Failure of both leaves the states alone, so one damaged frame does
// not switch the format for the rest. Returns null if nothing could be decoded.
BITMAPINFOHEADER* CJpegVideoStream::Decode(const uint8_t* data, uint32_t size, uint32_t format) {
    timinglog::Step step("  WOXVR decompress frame");
    BITMAPINFOHEADER* out = nullptr;
    const int32_t minWidth = std::max(0, m_requestedWidth);
    if (format != 0) {
        int& state = IsPlanarJpegFormat(format) ? m_planarState : m_packedState;
        if (CopyJpegBuffToDib(m_jpeg, data, int32_t(size), &out, format, minWidth, 0)) {
            state = 1;
        } else if (CopyJpegBuffToDib(m_jpeg, data, int32_t(size), &out, 0, minWidth, 0)) {
            state = 0; // the file's sampling does not fit: RGB24 from now on
        }
    } else {
        CopyJpegBuffToDib(m_jpeg, data, int32_t(size), &out, 0, minWidth, 0);
    }
    if (out) {
        // Records the format actually delivered, which may differ from the one requested;
        // GetColorFormat reports this value.
        m_header->jpgvh_ulColorFormat = out->biCompression == BI_RGB ? 0 : out->biCompression;
        m_decoded = true;
    }
    return out;
}

// Lays out a 40-byte bitmap header followed by the rows in one vector. A vector that already has
// the right size is kept with its old pixels and only the header is written anew, so callers must
// overwrite the lines they need. Returns null for sizes outside 1 to 32768 and when memory runs
// out.
BITMAPINFOHEADER* CJpegVideoStream::PrepareFrame(std::vector<uint8_t>* frame, int32_t width, int32_t height,
                                                 int bits, uint32_t compression) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return nullptr;
    // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, which become 4 words or 16
    // bytes.
    const int32_t stride = ((width * bits + 31) / 32) * 4;
    const size_t bytes = 40 + size_t(stride) * size_t(height);
    if (frame->size() != bytes) {
        try {
            frame->assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            frame->clear();
            return nullptr;
        }
    }
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(frame->data());
    *h = {40, width, height, 1, WORD(bits), compression, DWORD(size_t(stride) * height), 0, 0, 0, 0};
    return h;
}

bool CJpegVideoStream::ExpandField(BITMAPINFOHEADER* picture, int parity, bool doubling) {
    timinglog::Step step("  WOXVR field to frame");
    auto* frame = reinterpret_cast<BITMAPINFOHEADER*>(m_fieldFrame.data());
    if (!frame || !picture || picture->biBitCount != 24 || picture->biWidth != frame->biWidth)
        return false;
    const int32_t height = frame->biHeight, stride = Stride24(frame->biWidth);
    // The number of lines of that parity, right for odd heights too: height 5 has 3 lines for
    // parity 0 (0, 2, 4) and 2 for parity 1 (1, 3).
    const int32_t lines = (height - parity + 1) / 2;
    if (picture->biHeight < lines)
        return false;
    uint8_t* to = m_fieldFrame.data() + 40;
    const uint8_t* from = reinterpret_cast<const uint8_t*>(picture) + 40;
    for (int32_t r = 0; r < lines; ++r) {
        const uint8_t* row = from + size_t(stride) * (picture->biHeight - 1 - r);
        const int32_t line = 2 * r + parity;
        std::memcpy(to + size_t(stride) * (height - 1 - line), row, size_t(stride));
        const int32_t neighbour = 2 * r + (1 - parity);
        if (doubling && neighbour < height)
            std::memcpy(to + size_t(stride) * (height - 1 - neighbour), row, size_t(stride));
    }
    return true;
}

BITMAPINFOHEADER* CJpegVideoStream::GetVideoField(const uint8_t* data, uint32_t size, int field,
                                                  uint32_t flags, int64_t position) {
    WOXVFieldRecord a, b;
    // The size test stands before the read in the same condition, so the record is read only when
    // enough bytes are there. The comma expression fills the record first and then compares its
    // id.
    if (size < woxvfield::kSize || (ReadWoxvRecord(data, &a), std::memcmp(a.id, "FLDA", 4) != 0) || a.length == 0 ||
        a.length > size - 8) {
        TraceLog("%s(%ld) CJpegVideoStream::GetVideoField:  ERROR field A not found\n", __FILE__, __LINE__);
        return nullptr;
    }
    // Field B's record follows directly after field A's data: with a length of 1000 for A it
    // starts at 1008 and B's JPEG data at 1016. The sum is 64-bit, so a large stored length cannot
    // wrap around.
    const uint64_t bAt = 8 + uint64_t(a.length);
    if (bAt + 8 > size || (ReadWoxvRecord(data + bAt, &b), std::memcmp(b.id, "FLDB", 4) != 0) ||
        b.length == 0 || b.length > size - bAt - 8) {
        TraceLog("%s(%ld) CJpegVideoStream::GetVideoField:  ERROR field B not found\n", __FILE__, __LINE__);
        return nullptr;
    }
    const uint8_t* stream = field == 0 ? data + 8 : data + bAt + 8;
    // Fields are decoded to RGB24 because ExpandField accepts only 24-bit pictures. For
    // half-height requests the decoded field is returned as it is.
    BITMAPINFOHEADER* picture = Decode(stream, field == 0 ? a.length : b.length, 0);
    if (!picture || (flags & VS_OPEN_HALF_HEIGHT_FIELD))
        return picture;
    const bool topFirst = InterlaceMode() == 1;
    // Field 0 is the first in time. It takes the even lines when the top field comes first and the
    // odd lines otherwise; field 1 takes the others.
    const int parity = (field == 0) == topFirst ? 0 : 1;
    if (!PrepareFrame(&m_fieldFrame, LONG(m_header->jpgvh_ulWidth), LONG(m_header->jpgvh_ulHeight), 24,
                      BI_RGB) ||
        !ExpandField(picture, parity, (flags & VS_OPEN_FIELDS) != 0))
        return nullptr;
    auto* frame = reinterpret_cast<BITMAPINFOHEADER*>(m_fieldFrame.data());
    if (flags & (VS_OPEN_DEINTERLACE_SECOND | VS_OPEN_DEINTERLACE_A | VS_OPEN_DEINTERLACE_B)) {
        const bool second = field == 1;
        // The conversion code picks the field: VS_OPEN_DEINTERLACE_B gives 8,
        // VS_OPEN_DEINTERLACE_SECOND gives 8 for field 1, and the remaining cases give 4.
        const int32_t code =
            (flags & VS_OPEN_DEINTERLACE_B) || ((flags & VS_OPEN_DEINTERLACE_SECOND) && second) ? 8 : 4;
        (void)position;
        return ThroughConversion(frame, code);
    }
    return frame;
}

BITMAPINFOHEADER* CJpegVideoStream::ThroughConversion(BITMAPINFOHEADER* bitmap, int32_t code) {
    // An RGB picture without a field operation passes through uncopied. Anything else is converted
    // to 24-bit RGB of the same size, and the result then belongs to m_conversion, whose Reset in
    // EndFrameRead ends its use.
    if (code <= 0 && bitmap->biCompression == BI_RGB)
        return bitmap;
    BITMAPINFOHEADER target = *bitmap;
    target.biCompression = BI_RGB;
    target.biBitCount = 24;
    target.biSizeImage = 0;
    BITMAPINFOHEADER* out = nullptr;
    return SUCCEEDED(m_conversion.Convert(bitmap, &target, &out, uint32_t(std::max(0, code)))) ? out : nullptr;
}

STDMETHODIMP CJpegVideoStream::GetVideoFrame(uint32_t unit, int64_t* position, int64_t*,
                                             BITMAPINFOHEADER** frame, uint32_t, uint32_t) {
    if (!position || !frame)
        return E_POINTER;
    *frame = nullptr;
    // The JPEG context exists only between BeginFrameRead and EndFrameRead, so a call outside that
    // pair fails here.
    if (!m_header || !m_fileInfo || m_fileInfo->file == INVALID_HANDLE_VALUE || !m_fileInfo->table || !m_jpeg)
        return OLE_E_ADVF;
    if (unit != 2)
        return static_cast<HRESULT>(0x80040003L);
    timinglog::Step step("WOXVR get video frame %9lld", static_cast<long long>(*position));
    const int32_t width = int32_t(m_header->jpgvh_ulWidth);
    // The decode format.
    const bool yuvAllowed = InterlaceMode() == 0 && !FieldsStored();
    uint32_t format = 0;
    const uint32_t wanted = FourccOf(m_subtype);
    // YUV is decoded only for files without fields, and not when the requested width is smaller
    // than the picture. A family whose state is 0 has failed for this file and is left out, which
    // leaves format at 0 for RGB24.
    if (!(m_requestedWidth >= 0 && m_requestedWidth < width) && yuvAllowed && wanted) {
        const int state = IsPlanarJpegFormat(wanted) ? m_planarState : m_packedState;
        if (state != 0)
            format = wanted;
        if (wanted == MEMJPEG_YUY2 && m_planarState != 0)
            format = MEMJPEG_YV12; // decoded planar, converted afterwards
    }
    const double rate = FrameRate();
    // Position in milliseconds to frame number, rounded down: at 25 frames per second 1000 gives
    // frame 25, and so does 1039.
    int64_t index = int64_t(rate * double(*position) * 0.001);
    const int64_t frames = m_fileInfo->NumVideoFrames();
    int64_t end = 0;
    // The end time GetStreamTime reports is one past the last frame. With 250 frames at 25 per
    // second, position 10000 gives index 250 and is turned into 249, so that asking for exactly
    // the end still shows a picture.
    if (index == frames && SUCCEEDED(GetStreamTime(WOX_STREAM_TIME_END, 2, &end)) && end == *position)
        index = frames - 1;
    uint32_t size = 0;
    const uint8_t* chunk = ReadVideoFrame(index, &size);
    if (!chunk)
        return E_FAIL;
    const uint8_t* data = chunk + 16;
    const uint32_t dataSize = size - 16;
    BITMAPINFOHEADER* result = nullptr;
    if (!FieldsStored()) {
        BITMAPINFOHEADER* decoded = Decode(data, dataSize, format);
        if (!decoded)
            return E_FAIL;
        if (IsPlanarJpegFormat(decoded->biCompression)) {
            // Planar pictures skip the field conversion; the YUY2 step further down turns them
            // into packed form if that was requested.
            result = decoded;
        } else if (IsPackedJpegFormat(decoded->biCompression)) {
            const int32_t code = ChooseFieldMode(m_openFlags, 2, *position, rate);
            result = code > 0 ? ThroughConversion(decoded, code) : decoded;
        } else {
            result = ThroughConversion(decoded, ChooseFieldMode(m_openFlags, 2, *position, rate));
        }
    } else if (m_openFlags & (VS_OPEN_FIELDS | VS_OPEN_HALF_HEIGHT_FIELD | VS_OPEN_DEINTERLACE_SECOND |
                              VS_OPEN_DEINTERLACE_B | VS_OPEN_DEINTERLACE_A)) {
        const bool topFirst = InterlaceMode() == 1;
        int field;
        if (m_openFlags & VS_OPEN_DEINTERLACE_B)
            field = topFirst ? 1 : 0; // the bottom field
        else if (m_openFlags & VS_OPEN_DEINTERLACE_A)
            field = topFirst ? 0 : 1; // the top field
        else
            field = int64_t(2.0 * rate * double(*position) * 0.001) % 2 == 0 ? 0 : 1;
        result = GetVideoField(data, dataSize, field, m_openFlags, *position);
    } else {
        // Weaves both fields into one frame. The half-height flag makes GetVideoField return the
        // bare decoded field. Field A is copied into the frame before field B is decoded, so A's
        // picture is no longer needed when the decoder runs again.
        BITMAPINFOHEADER* a = GetVideoField(data, dataSize, 0, VS_OPEN_HALF_HEIGHT_FIELD, *position);
        const bool topFirst = InterlaceMode() == 1;
        if (a && PrepareFrame(&m_fieldFrame, width, int32_t(m_header->jpgvh_ulHeight), 24, BI_RGB) &&
            ExpandField(a, topFirst ? 0 : 1, false)) {
            BITMAPINFOHEADER* b = GetVideoField(data, dataSize, 1, VS_OPEN_HALF_HEIGHT_FIELD, *position);
            if (b && ExpandField(b, topFirst ? 1 : 0, false))
                result = ThroughConversion(reinterpret_cast<BITMAPINFOHEADER*>(m_fieldFrame.data()),
                                           ChooseFieldMode(m_openFlags, 2, *position, rate));
        }
    }
    if (!result)
        return E_FAIL;
    if (wanted == MEMJPEG_YUY2 && result->biCompression == MEMJPEG_YV12) {
        const int32_t w = result->biWidth, h = result->biHeight;
        const int32_t outWidth = std::max(w, m_requestedWidth);
        if (m_yuy2Frame.empty())
            TraceLog(
                "%s(%ld) CJpegVideoStream::GetVideoFrame: Warning, no buffer for YV12 to YUY2 conversion, "
                "creating ... \n",
                __FILE__, __LINE__);
        else if (reinterpret_cast<BITMAPINFOHEADER*>(m_yuy2Frame.data())->biWidth != outWidth)
            TraceLog(
                "%s(%ld) CJpegVideoStream::GetVideoFrame: Warning, conversion buffer has bad size, resizing "
                "...\n",
                __FILE__, __LINE__);
        // If no buffer can be had, the planar picture is returned instead, so the caller has to
        // look at biCompression for the format it received.
        BITMAPINFOHEADER* yuy2 = PrepareFrame(&m_yuy2Frame, outWidth, h, 16, MEMJPEG_YUY2);
        if (!yuy2) {
            TraceLog("%s(%ld) CJpegVideoStream::GetVideoFrame: Error, no buffer for YV12 to YUY2 conversion "
                     "available\n",
                     __FILE__, __LINE__);
        } else {
            const uint8_t* y = reinterpret_cast<const uint8_t*>(result) + 40;
            // In YV12 the V plane follows the Y plane and U comes last, both at half size rounded
            // up. At 720 by 576, V starts 414720 bytes after Y and U another 103680 bytes later.
            const uint8_t* v = y + size_t(w) * h;
            const uint8_t* u = v + size_t((w + 1) / 2) * ((h + 1) / 2);
            timinglog::Step convert("  ConvertYV12ToYUY2");
            ConvertYV12ToYUY2(y, u, v, m_yuy2Frame.data() + 40, w, h, w, (w + 1) / 2,
                              ((outWidth * 16 + 31) / 32) * 4);
            result = yuy2;
        }
    }
    *frame = result;
    return S_OK;
}

STDMETHODIMP CJpegVideoStream::QueryState(uint32_t, uint32_t, uint32_t, uint32_t) {
    return E_NOTIMPL;
}

STDMETHODIMP CJpegVideoStream::GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) {
    if (!time)
        return E_POINTER;
    if (unit != 2)
        return static_cast<HRESULT>(0x80040003L);
    if (FAILED(StartRead(nullptr)))
        return E_FAIL;
    HRESULT hr = S_OK;
    if (kind == WOX_STREAM_TIME_START) {
        *time = 0;
    } else if (kind == WOX_STREAM_TIME_END) {
        const double rate = FrameRate();
        // The end in milliseconds, rounded down: 100 frames at 29.97 per second last 3336.67 and
        // give 3336. A rate of 0 gives an end of 0 instead of a division by zero.
        const double ms = rate > 0 ? double(NumVideoFrames()) * 1000.0 / rate : 0.0;
        *time = ms > 0 ? int64_t(ms) : 0;
    } else {
        hr = E_FAIL;
    }
    StopRead();
    return hr;
}

STDMETHODIMP CJpegVideoStream::GetModuleInfo(ImportModuleInfo* info) {
    return DescribeIncludeListModule(info, WOX_MODULE_ID_INTERNAL_WOXV, "WOXV", WOXV_MODULE_NAME);
}

// ---- IWOXStatus ----

STDMETHODIMP CJpegVideoStream::GetStatus(void*, int64_t*, uint32_t) {
    return E_NOTIMPL;
}

STDMETHODIMP CJpegVideoStream::SetStatus(const void*, int64_t, uint32_t) {
    return E_NOTIMPL;
}

STDMETHODIMP CJpegVideoStream::SetHostInfo(const WOXHostInfo* host) {
    // The old record is dropped before the new one is checked, so a failed call leaves the reader
    // without a host. GetAudioBuffer then refuses to work, and a table rebuild shows no progress.
    m_host = {};
    m_hasHost = false;
    if (!host)
        return E_POINTER;
    if (host->hi_Kind == 0)
        return E_INVALIDARG;
    m_host = *host;
    m_hasHost = true;
    return S_OK;
}

// ---- IWOXColorFormatSupport ----

STDMETHODIMP CJpegVideoStream::SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) {
    // Needs the file open and its frame table loaded. Subtypes other than RGB24, YUY2 and YV12 get
    // S_FALSE and change nothing.
    if (!m_header || !m_fileInfo || m_fileInfo->file == INVALID_HANDLE_VALUE || !m_fileInfo->table)
        return OLE_E_ADVF;
    if (!IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) && !IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) &&
        !IsEqualGUID(subtype, MEDIASUBTYPE_YV12))
        return S_FALSE;
    // Without bit 0x1 the call only asks whether the format is supported. With it the subtype is
    // stored for GetVideoFrame, and bit 0x8 also takes pitch over as the requested width.
    if (mode & 0x1) {
        m_subtype = subtype;
        if (mode & 0x8)
            m_requestedWidth = int32_t(pitch);
    }
    return S_OK;
}

uint32_t CJpegVideoStream::GetColorFormat() const {
    if (!m_decoded)
        TraceLog("%s(%ld) CJpegVideoStream::GetColorFormat:  WARNING no video frame has been read so color "
                 "format not "
                 "guaranteed to be correct\n",
                 __FILE__, __LINE__);
    return m_header ? m_header->jpgvh_ulColorFormat : 0;
}

// ---- IWOXBasicAudioReader ----

STDMETHODIMP CJpegVideoStream::CheckAudioFile(const char* path) {
    HRESULT hr = StartRead(path);
    if (SUCCEEDED(hr)) {
        m_name = path ? path : m_name;
        // S_FALSE tells the caller that the file is readable but carries no audio.
        hr = (m_header->jpgvh_ulFlags & WOXV_FLAG_AVI) ? S_OK : S_FALSE;
        StopRead();
        ReleaseFileInfo();
    }
    return hr;
}

STDMETHODIMP CJpegVideoStream::OpenAudio(const char* path, const WOXAudioReaderState*, int32_t, IUnknown*) {
    if (path)
        m_name = path;
    return StartRead(path);
}

STDMETHODIMP CJpegVideoStream::CloseAudio() {
    // The file object stays if the video side still counts as a reader, because ReleaseFileInfo
    // then returns early.
    StopRead();
    ReleaseFileInfo();
    return S_OK;
}

STDMETHODIMP CJpegVideoStream::GetAudioInfo(WOXAudioReaderInfo* info, int32_t) {
    if (!info)
        return E_POINTER;
    if (!m_waveFormat)
        return OLE_E_ADVF;
    // May load the frame table when the header does not know the length, so this query can take
    // longer than its size suggests.
    const int64_t length = AudioTotalLengthSamples();
    if (length < 0)
        return OLE_E_ADVF;
    // The caller's size field is saved across the memset and put back, since the structure is
    // cleared as a whole.
    const uint32_t size = info->ari_Size;
    std::memset(info, 0, sizeof(*info));
    info->ari_Size = size;
    info->ari_Kind = ARI_KIND_WOXV;
    info->ari_Flags = (m_fileInfo && (m_fileInfo->mode & WOXV_MODE_CAPTURE)) ? 1 : 0;
    info->ari_Length = length; // the field is 64-bit: every length fits
    info->ari_Format = *m_waveFormat;
    info->ari_ValidMask = ARI_VALID_WAVE;
    return S_OK;
}

STDMETHODIMP CJpegVideoStream::BeginAudioRead(int32_t, int32_t) {
    // GetAudioBuffer takes sample positions from the table and fails without it. The audio buffer
    // itself is allocated by ReadAudioFrame as needed.
    return ReadFrameTable();
}

STDMETHODIMP CJpegVideoStream::EndAudioRead() {
    std::vector<uint8_t>().swap(m_audioBuffer);
    m_heldAudio = -1;
    return S_OK;
}

// Returns the PCM data of one audio chunk and its size in bytes. The pointer leads into
// m_audioBuffer and holds until another frame is read or EndAudioRead runs. The chunk last read is
// remembered by index, so small consecutive requests within it need no file access.
const uint8_t* CJpegVideoStream::ReadAudioFrame(int64_t index, uint32_t* dataSize) {
    std::lock_guard<std::recursive_mutex> guard(*m_fileInfo->lock);
    const WOXVAudioEntry e = m_fileInfo->table->AudioFrameTableEntry(index);
    if (e.sztSize == 0xFFFFFFFFu) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadAudioFrame:  ERROR invalid frame size\n", __FILE__, __LINE__);
        return nullptr;
    }
    if (e.sztSize <= 16 || e.position <= 0) {
        TraceLog("%s(%ld) CJpegVideoStream::ReadAudioFrame:  ERROR can't find valid frame\n", __FILE__,
                 __LINE__);
        return nullptr;
    }
    if (m_heldAudio != index) {
        // Cleared before the buffer is overwritten, as in ReadVideoFrame, so a failed read is not
        // taken for a held frame later.
        m_heldAudio = -1;
        LARGE_INTEGER fileSize;
        if (!GetFileSizeEx(m_fileInfo->file, &fileSize) ||
            uint64_t(e.position) + e.sztSize > uint64_t(fileSize.QuadPart)) {
            TraceLog("%s(%ld) CJpegVideoStream::ReadAudioFrame:  ERROR audio frame %I64d has not been read "
                     "correctly\n",
                     __FILE__, __LINE__, index);
            return nullptr;
        }
        try {
            if (m_audioBuffer.size() < e.sztSize)
                m_audioBuffer.resize(e.sztSize);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        R64Chunk chunk;
        bool read;
        {
            timinglog::Step step("WOXVRA read audio buffer ( start = %9lld, end = %9lld, length = %u )",
                                 static_cast<long long>(e.startSample),
                                 static_cast<long long>(e.startSample + int64_t(e.sampleCount)), e.sztSize);
            read = ReadFileAt(m_audioBuffer.data(), uint64_t(e.position), e.sztSize);
        }
        if (!read ||
            (R64ReadChunkHeader(m_audioBuffer.data(), &chunk), !SameId(chunk.rc_id, WOXV_ID_AUDIO_FRAME))) {
            TraceLog("%s(%ld) CJpegVideoStream::ReadAudioFrame:  ERROR audio frame %I64d has not been read "
                     "correctly\n",
                     __FILE__, __LINE__, index);
            return nullptr;
        }
        if (chunk.rc_ui64Size > uint64_t(e.sztSize) - 16) {
            TraceLog(
                "%s(%ld) CJpegVideoStream::ReadAudioFrame:  ERROR frame table frame size too small for audio "
                "frame %I64d -> only part of the audio frame has been read\n",
                __FILE__, __LINE__, index);
            return nullptr;
        }
        if (chunk.rc_ui64Size < uint64_t(e.sztSize) - 16)
            TraceLog("%s(%ld) CJpegVideoStream::ReadAudioFrame:  WARNING riff chunk and frame table have "
                     "different "
                     "frame sizes for audio frame %I64d\n",
                     __FILE__, __LINE__, index);
        m_heldAudio = index;
    }
    WOXVAudioFrameHeader header;
    ReadWoxvRecord(m_audioBuffer.data() + woxvchunk::kSize, &header);
    // The data begins after 32 bytes, 16 of chunk header and 16 of audio frame header: an entry of
    // 4832 bytes holds 4800 bytes of PCM.
    if (header.size != 16 || e.sztSize < 32) {
        TraceLog("%s(%ld) CJpegVideoStream::GetAudioFrame:  ERROR invalid audio frame header size\n",
                 __FILE__, __LINE__);
        return nullptr;
    }
    *dataSize = e.sztSize - 32;
    return m_audioBuffer.data() + 32;
}

// Fills the buffer from the given sample on, joining audio chunks and writing zeros for gaps,
// unreadable chunks and whatever lies past the end. Returns S_OK if the audio was complete and
// S_FALSE if zeros were put in, so a damaged chunk does not fail the request. A start outside the
// audio is E_INVALIDARG.
STDMETHODIMP CJpegVideoStream::GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t) {
    if (!buffer)
        return E_POINTER;
    if (bytes < 0)
        return E_INVALIDARG;
    if (!m_hasHost || !m_waveFormat || !m_fileInfo || m_fileInfo->file == INVALID_HANDLE_VALUE ||
        !m_fileInfo->table)
        return OLE_E_ADVF;
    // Bytes for one sample across the channels: 16 bits and 2 channels give 4. Sample positions
    // are multiplied by this to reach byte offsets.
    const int32_t frameBytes = m_waveFormat->wBitsPerSample * m_waveFormat->nChannels / 8;
    if (frameBytes <= 0 || m_waveFormat->nSamplesPerSec == 0 || !(m_header->jpgvh_ulFlags & WOXV_FLAG_AVI))
        return E_FAIL;
    timinglog::Step step("WOXVRA get audio buffer  ( start = %9lld, end = %9lld, length = %d )",
                         static_cast<long long>(start),
                         static_cast<long long>(start + int64_t(bytes) / frameBytes), bytes);
    const CWOXVFrameTable& table = *m_fileInfo->table;
    if (start < 0 || table.audio.empty() || start >= table.AudioTotalLengthSamples())
        return E_INVALIDARG;
    // Sample positions count from the first chunk, whose own start need not be 0, so it is
    // subtracted from each entry.
    const int64_t first = table.audio.front().startSample;
    int64_t index = table.FindAudioFrameBySample(start);
    if (index < 0) {
        // The start lies in a gap between two frames: the read begins with the gap's silence.
        const auto next = std::partition_point(table.audio.begin(), table.audio.end(), [&](const WOXVAudioEntry& e) {
            return e.startSample - first <= start;
        });
        // The search finds the first chunk that starts after the requested sample, which requires
        // the table to be sorted by start sample.
        index = int64_t(next - table.audio.begin());
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t wanted = int64_t(bytes) / frameBytes;
    int64_t done = 0;
    bool zeros = false;
    // Example: chunks cover samples 0 to 1600 and 2000 to 3600, and 800 samples are wanted from
    // 1500. The first pass copies 100, the second writes 400 zeros for the gap, the third copies
    // 300 from the second chunk, and the call returns S_FALSE.
    while (done < wanted && index < table.NumAudioFrames()) {
        const WOXVAudioEntry& e = table.audio[size_t(index)];
        const int64_t from = e.startSample - first, to = from + int64_t(e.sampleCount);
        const int64_t at = start + done;
        if (at < from) {
            // Samples the recording lost between two frames are silence.
            const int64_t gap = std::min(wanted - done, from - at);
            std::memset(out + done * frameBytes, 0, size_t(gap * frameBytes));
            zeros = true;
            done += gap;
            // The index stays put: the chunk after the gap has not been used yet and is read in
            // the next pass.
            continue;
        }
        const int64_t count = std::min(wanted - done, to - at);
        if (count > 0) {
            uint32_t dataSize = 0;
            const uint8_t* pcm = ReadAudioFrame(index, &dataSize);
            const int64_t offset = (at - from) * frameBytes;
            // The table's sample count is checked against the data the chunk really holds, so a
            // count that is too large yields silence and does not read past the chunk.
            if (pcm && offset + count * frameBytes <= int64_t(dataSize)) {
                timinglog::Step copy("WOXVRA copy audio buffer");
                std::memcpy(out + done * frameBytes, pcm + offset, size_t(count * frameBytes));
            } else {
                TraceLog("%s(%ld) CJpegVideoStream::GetAudioBuffer:  WARNING couldn't read audio frame %I64d "
                         "(start "
                         "sample = %I64d, end sample = %I64d) using zeros\n",
                         __FILE__, __LINE__, index, from, to);
                std::memset(out + done * frameBytes, 0, size_t(count * frameBytes));
                zeros = true;
            }
            done += count;
        }
        ++index;
    }
    // Compared in bytes, so this also clears a remainder smaller than one sample frame: of 10
    // bytes at 4 per frame, the last 2 are set to zero.
    if (done * frameBytes < bytes) {
        TraceLog(
            "%s(%ld) CJpegVideoStream::GetAudioBuffer:  WARNING audio requested from beyond end of physical "
            "material - padding with zeros\n",
            __FILE__, __LINE__);
        std::memset(out + done * frameBytes, 0, size_t(bytes - done * frameBytes));
        zeros = true;
    }
    return zeros ? S_FALSE : S_OK;
}

STDMETHODIMP CJpegVideoStream::GetAudioFileDetails(void* details) {
    // The structure's first word must not be 0. No details are filled in: a reader with a wave
    // format answers E_NOTIMPL, one without OLE_E_ADVF.
    if (!details || *static_cast<const uint32_t*>(details) == 0)
        return E_INVALIDARG;
    return m_waveFormat ? E_NOTIMPL : OLE_E_ADVF;
}

IWOXVideoImportPlugIn* CreateJpegVideoReader() {
    auto* reader = new (std::nothrow) CJpegVideoStream;
    if (!reader)
        return nullptr;
    // This reference belongs to the caller, who gives it back with Release. Null is returned when
    // the object cannot be allocated.
    reader->AddRef();
    return static_cast<IWOXVideoImportPlugIn*>(reader);
}
