/*
 * Feeds compressed audio and video to a multiplexer loaded from a DLL and sends the result to a
 * file and a ring buffer. PrepareSettings, InitWriter, WriteProprietaryData and Finish come in
 * that order, and Finish clears the state for the next round. Elementary data goes through m_set
 * and comes back through Output into Write, while audio-only data goes to Output directly. Write
 * fills the current file, splits it at the limit and passes the block to CDVBRingBuffer, which
 * readers poll with ReadData. m_lock guards the exporter's state, m_fileLock the file handles and
 * their table.
 */
#include "Formate/MPEGMuxExport.h"

#include "Formate/ExportSettingsStore.h"
#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "core/ComponentLibrary.h"
#include "core/Exceptions.h"
#include "core/Logger.h"

#include <objbase.h>
#include <win32/synch.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#endif

namespace {

constexpr TMemoryType kRingMemory = 13;
constexpr uint64_t kSplitReserve = 0xA00000; // 10 MiB
// Has to match the length of mft_Split and mft_SplitTotals in MuxFileTable, which are indexed by
// the split number.
constexpr int32_t kMaxSplits = 8;
// Bits of m_state. Zero means no session, and Write then discards what it is given.
constexpr uint32_t kPrepared = 0x1, kRunning = 0x2, kPaused = 0x10;

// The steady clock does not follow changes of the system time, so differences between two results
// stay meaningful.
uint64_t NowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void Fail(HRESULT hr, const char* text) {
    GlobalLogPrintf(1, "%s", text);
    throw CInfoException(hr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Ring buffer

CDVBRingBuffer::CDVBRingBuffer(CMPEGMuxExport* owner, bool audioOnly) : m_owner(owner) {
    // A failed allocation leaves m_buffer null; NewRingBuffer checks Initialised and discards such
    // an object.
    m_buffer = static_cast<uint8_t*>(CoreAlloc(int32_t(kSize), kRingMemory));
    const int setting = CAppServices::ReadSettingInt("Video", "DVBPreBufferSizeInBytes", 250000);
    // A setting of zero or below falls back to 250000 bytes; audio-only then waits for 12500 of
    // them.
    m_threshold = setting > 0 ? setting : 250000;
    if (audioOnly)
        m_threshold = int64_t(double(m_threshold) * 0.05);
}

CDVBRingBuffer::~CDVBRingBuffer() {
    if (m_buffer)
        CoreFree(m_buffer, int32_t(kSize), kRingMemory);
}

STDMETHODIMP CDVBRingBuffer::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same base pointer each time, as COM needs it for comparing
    // object identity.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXAbstractStreamRead))
        *out = static_cast<IWOXAbstractStreamRead*>(this);
    else if (IsEqualGUID(iid, IID_IWOXStatus))
        *out = static_cast<IWOXStatus*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CDVBRingBuffer::AddRef() {
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

STDMETHODIMP_(ULONG) CDVBRingBuffer::Release() {
    // The count is kept in a local because the object may be gone by the return. It starts at 1,
    // the exporter's own reference, so a reader with its own reference keeps the buffer alive
    // after the exporter drops it.
    const ULONG n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0)
        delete this;
    return n;
}

STDMETHODIMP CDVBRingBuffer::GetStreamCount(uint32_t* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP CDVBRingBuffer::GetStreamRange(uint32_t stream, uint32_t count, StreamRangeRecord** range) {
    if (stream != 0 || count != 1 || !range)
        return E_FAIL;
    auto* r = static_cast<StreamRangeRecord*>(CoTaskMemAlloc(sizeof(StreamRangeRecord)));
    if (!r)
        return E_OUTOFMEMORY;
    std::memset(r, 0, sizeof *r);
    // First position and fill are read under one lock, so the range cannot mix values from before
    // and after a move in AddData.
    std::lock_guard<std::mutex> guard(m_lock);
    r->srr_BufferSize = kSize;
    r->srr_First = m_first;
    r->srr_End = m_first + m_fill;
    *range = r;
    return S_OK;
}

bool CDVBRingBuffer::InReset() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reset;
}

// m_buffer[0] holds stream position m_first, and m_fill bytes from there are valid. Positions keep
// growing while the buffer slides along the stream.
HRESULT CDVBRingBuffer::AddData(uint32_t stream, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_reset)
        return E_FAIL;
    if (stream != 0) {
        TraceLog("!!!!!!!!! StreamIndex not supported !!!!!!!!!\n");
        return E_FAIL;
    }
    if (!data)
        return E_FAIL;
    if (length == 0 || !m_buffer)
        return S_OK;
    // With m_fill at 0xFF0000 and a block of 0x20000 the sum passes 0x1000000, so 0x7F0000 bytes
    // move down, m_first grows by 0x800000 and m_fill becomes 0x7F0000. The position after the
    // last byte is unchanged.
    if (m_fill + length > int64_t(kSize)) {
        if (m_fill > int64_t(kHalf)) {
            // The newer half moves down; the older one is given up.
            std::memmove(m_buffer, m_buffer + kHalf, size_t(m_fill - kHalf));
            m_first += kHalf;
            m_fill -= kHalf;
        }
        // A block larger than the room left is refused, never copied past the end.
        if (m_fill + length > int64_t(kSize))
            return E_FAIL;
    }
    std::memcpy(m_buffer + m_fill, data, length);
    m_fill += length;
    // Each stored block takes back one wait counted by ReadData, so the limit there is reached
    // only when the reader asks more often than data arrives.
    --m_preBufferWaits;
    return S_OK;
}

// Copies a range by stream position without consuming it; data leaves only when AddData needs
// room. A range not yet complete gives RING_READ_AGAIN, and one starting before m_first puts the
// buffer into reset for good. Streams 0 and 1 read the same bytes.
STDMETHODIMP CDVBRingBuffer::ReadData(uint32_t stream, void* destination, int64_t position, uint32_t length) {
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_reset)
        return RING_READ_RESET;
    if (stream < 2)
        m_lastRead[stream] = position;
    if (m_preBufferWaits <= 20) {
        // Only a read at position 0 waits for the threshold. If no data arrives, 21 such reads are
        // told to try again and the 22nd fails.
        if (position == 0 && m_fill < m_threshold) {
            ++m_preBufferWaits;
            // A run of waiting reads counts as one stall; the next successful read closes it.
            if (!m_stallOpen) {
                m_stallOpen = true;
                m_lastStallTime = NowMs();
                m_stallDistance = m_fill;
                ++m_stalls;
            }
            return RING_READ_AGAIN;
        }
    } else if (position == 0) {
        return E_FAIL;
    }
    if (stream > 1 || !destination || length == 0) {
        TraceLog("!!!!!!!!! StreamIndex not supported !!!!!!!!!\n");
        return E_FAIL;
    }
    if (position >= m_first) {
        // The whole range has to be present, as nothing is delivered in part. With m_first 0,
        // m_fill 1000, position 900 and length 200, the read is refused and the stall distance is
        // 100.
        if (position + int64_t(length) <= m_first + m_fill) {
            std::memcpy(destination, m_buffer + (position - m_first), length);
            m_stallOpen = false;
            return S_OK;
        }
        TraceLog("Buffer Overflow\n");
        const uint64_t now = NowMs();
        // Counts stalls that follow the previous one within a second; a longer gap sets the count
        // back to 0.
        m_rapidStalls = now - m_lastStallTime >= 1000 ? 0 : m_rapidStalls + 1;
        m_lastStallTime = now;
        m_stallDistance = position + int64_t(length) - (m_first + m_fill);
        ++m_stalls;
        guard.unlock();
        TraceLog("GlobalMoveDVBBuffer from CMPEGMuxExport\n");
        return RING_READ_AGAIN;
    }
    TraceLog("Buffer Underrun\n");
    // How many bytes the reader is behind the oldest one kept: position 5000 with m_first at 8000
    // gives 3000.
    const int64_t distance = m_first - position;
    // The distance goes to the reader only when its place holds it.
    if (length >= sizeof distance)
        std::memcpy(destination, &distance, sizeof distance);
    m_underrunDistance = distance;
    m_lastUnderrunTime = NowMs();
    ++m_underruns;
    // Nothing in this class clears the flag. AddData and ReadData refuse from now on, until the
    // exporter replaces the object through NewRingBuffer.
    m_reset = true;
    guard.unlock();
    TraceLog("GlobalResetDVBBuffer from CMPEGMuxExport\n");
    return RING_READ_RESET;
}

STDMETHODIMP CDVBRingBuffer::GetStatus(void* buffer, int64_t* size, uint32_t item) {
    // Lets a client that holds only the ring buffer query the exporter's status items.
    return m_owner ? m_owner->GetStatus(buffer, size, item) : E_FAIL;
}

STDMETHODIMP CDVBRingBuffer::SetStatus(const void*, int64_t, uint32_t) {
    return E_NOTIMPL;
}

STDMETHODIMP CDVBRingBuffer::SetHostInfo(const WOXHostInfo*) {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// Exporter

// The streams arrive compressed through WriteProprietaryData: the picture and sample calls and the
// stream information have nothing to do; there are no settings and no play-out.
CMPEGMuxExport::CMPEGMuxExport(const char* moduleFolder)
    : CExporterWith({.exportInfo = S_OK,
                     .videoFrame = S_OK,
                     .audioBuffer = S_OK,
                     .playExportedFile = E_FAIL,
                     .offersSettings = false}) {
    InitializeCriticalSection(&m_fileLock);
    const std::string folder = moduleFolder ? std::string(moduleFolder) : GetComponentFolder() + "/RegModule";
    const std::string path = folder + "/mpeg2.dll";
    // With this flag Windows looks for the DLL's own dependencies in the DLL's folder. A failed
    // load is not reported here; the function pointers stay null and InitWriter fails on them.
    m_module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m_module) {
        m_init = reinterpret_cast<decltype(m_init)>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "InitXMuxer")));
        m_set = reinterpret_cast<decltype(m_set)>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "SetXMuxData")));
        m_exit = reinterpret_cast<decltype(m_exit)>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "ExitXMuxer")));
    }
    // A value-initialised table holds null handles, but the code tests for INVALID_HANDLE_VALUE,
    // so the handles are set separately wherever the table is reset.
    m_table.mft_First = INVALID_HANDLE_VALUE;
    std::fill(std::begin(m_table.mft_Split), std::end(m_table.mft_Split), INVALID_HANDLE_VALUE);
    TraceLog("CreateMuxer\n");
}

CMPEGMuxExport::~CMPEGMuxExport() {
    // Has to come first: m_exit lies in the module and can still write through Output, which needs
    // the module loaded and m_fileLock alive.
    Finish();
    DropRingBuffer();
    if (m_module)
        FreeLibrary(m_module);
    DeleteCriticalSection(&m_fileLock);
}

CMPEGMuxExport* CreateMPEGMuxExport() {
    return new (std::nothrow) CMPEGMuxExport();
}

void* CMPEGMuxExport::OtherInterface(REFIID iid) {
    return IsEqualGUID(iid, IID_IWOXExportFileSplitter) ? static_cast<IWOXExportFileSplitter*>(this)
                                                        : nullptr;
}

STDMETHODIMP CMPEGMuxExport::PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A second call is refused until Finish, or a failed InitWriter, has cleared the state.
    if (m_state & kPrepared)
        return E_FAIL;
    m_state |= kPrepared;
    return S_OK;
}

STDMETHODIMP CMPEGMuxExport::SetAudioFormat(const WAVEFORMATEX* format, uint32_t) {
    return format ? S_OK : E_FAIL;
}

// Replaces an existing file and lets others open it for reading while it is written. Failure is
// thrown, so callers need the CInfoException handler that InitWriter and SplitFile have.
HANDLE CMPEGMuxExport::CreateTarget(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        GlobalLogPrintf(1, "MPEG MUX export: Could not open target file! LastError = 0x%lX",
                        static_cast<DWORD>(GetLastError()));
        throw CInfoException(E_FAIL);
    }
    TraceLog("File Open for writing\n");
    return file;
}

// Opens the target, starts the multiplexer and creates the ring buffer, in that order. With
// MUX_FLAG_NO_FILE the path may be null and m_file stays invalid, so Write serves the ring buffer
// alone.
STDMETHODIMP CMPEGMuxExport::InitWriter(const char* path, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                                        uint32_t exporterFlags) {
    const bool noFile = (exporterFlags & MUX_FLAG_NO_FILE) != 0;
    if (!noFile && (!path || !*path))
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_state & kRunning)
        return E_FAIL;
    if (!(m_state & kPrepared))
        return OLE_E_ADVF;
    // A refused call leaves the running writer's flags alone.
    m_streamMask = (exporterFlags & MUX_FLAG_AUDIO_ONLY) ? 1 : 3;
    m_flags = exporterFlags;
    try {
        GlobalLogPrintf(3, "MPEG Mux export: Start");
        HANDLE file = INVALID_HANDLE_VALUE;
        if (!noFile) {
            // Finish sets m_state to 0, so the prepared bit is carried across it. It also empties
            // m_target, which is why the new path is assigned afterwards. m_lock is taken again
            // inside it and therefore has to be recursive.
            const uint32_t prepared = m_state & kPrepared;
            Finish();
            m_state |= prepared;
            // At most 259 characters are kept, which fit mft_Path together with the terminator.
            m_target.assign(path, strnlen(path, MAX_PATH - 1));
            file = CreateTarget(m_target.c_str());
            ClearFiles();
            // SplitFile derives the next name from the last entry of this list, so the first file
            // has to be in it.
            AddFile(m_target.c_str(), nullptr);
            if (m_splitSize)
                GlobalLogPrintf(3, "%sSplitting info: MaxFileSize=%I64d",
                                "MPEG Mux export: ", static_cast<long long>(m_splitSize));
        }
        m_file = file;
        // m_written runs on over all files, while m_position and m_sinceSplit start again at each
        // split.
        m_written = m_position = m_sinceSplit = 0;
        m_splitIndex = -1;
        m_keepFilesOpen = false;
        m_table = MuxFileTable{};
        m_table.mft_First = file;
        std::fill(std::begin(m_table.mft_Split), std::end(m_table.mft_Split), INVALID_HANDLE_VALUE);
        std::snprintf(m_table.mft_Path, sizeof m_table.mft_Path, "%s", m_target.c_str());
        // Zero makes the very first block check the disk space.
        m_diskCountdown = 0;
        m_firstBlock = true;
        if (!m_init || !m_set || !m_exit)
            Fail(E_FAIL, "MPEG Mux exporter: the multiplexer module is missing");
        void* muxer = nullptr;
        const HRESULT hr = m_init(&CMPEGMuxExport::Output, this, &muxer);
        // Success without a multiplexer object counts as failure too.
        if (FAILED(hr) || !muxer)
            throw CInfoException(FAILED(hr) ? hr : E_FAIL);
        m_muxer = muxer;
        TraceLog("m_pWoxMuxer %p\n", m_muxer);
        m_state |= kRunning;
        // A ring buffer that cannot be created leaves m_ring null and does not fail the call; the
        // file is still written.
        if (!(m_flags & MUX_FLAG_NO_RING_BUFFER))
            NewRingBuffer();
        return S_OK;
    } catch (const CInfoException& e) {
        // Closes what was opened and clears the prepared bit as well, so another attempt has to
        // begin with PrepareSettings.
        Finish();
        GlobalLogPrintf(1, "MPEG Mux exporter: Init failed");
        return FAILED(e.GetResult()) ? e.GetResult() : E_FAIL;
    }
}

void CMPEGMuxExport::CloseFiles() {
    EnterCriticalSection(&m_fileLock);
    // Once GetStatus has handed out the table, the files of earlier splits are still open and the
    // table owns all handles, m_file being one of them. Otherwise m_file is the only open one.
    if (m_keepFilesOpen) {
        if (m_table.mft_First != INVALID_HANDLE_VALUE)
            CloseHandle(m_table.mft_First);
        // A split refused at the limit leaves m_splitIndex at 8, past the array, hence the second
        // condition.
        for (int32_t i = 0; i <= m_splitIndex && i < kMaxSplits; ++i)
            if (m_table.mft_Split[i] != INVALID_HANDLE_VALUE)
                CloseHandle(m_table.mft_Split[i]);
        m_table = MuxFileTable{};
        m_table.mft_First = INVALID_HANDLE_VALUE;
        std::fill(std::begin(m_table.mft_Split), std::end(m_table.mft_Split), INVALID_HANDLE_VALUE);
    } else if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
    }
    m_file = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&m_fileLock);
}

STDMETHODIMP CMPEGMuxExport::Finish() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    HRESULT hr = S_OK;
    // Runs before m_state is cleared and the file closed, because Write would discard the
    // remaining blocks otherwise. A repeated call finds m_muxer null and returns S_OK.
    if (m_muxer && m_exit) {
        void* muxer = m_muxer;
        // What the multiplexer still holds comes out through the output routine.
        hr = m_exit(muxer);
    }
    m_state = 0;
    m_muxer = nullptr;
    if (!m_target.empty())
        GlobalLogPrintf(3, "MPEG Mux exporter: Finish (%s)", m_target.c_str());
    CloseFiles();
    m_target.clear();
    DropRingBuffer();
    return hr;
}

// Passes one compressed block on under m_lock. Data that the flags do not provide for is dropped
// with S_OK; only an unknown stream number fails.
STDMETHODIMP CMPEGMuxExport::WriteProprietaryData(uint32_t, uint64_t, const void* data, uint32_t length,
                                                  uint32_t stream) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_muxer) {
        TraceLog("CMPEGMuxExport::WriteProprietaryData m_pWoxMuxer = 0!\n");
        return S_OK;
    }
    // While the ring buffer is in reset, input stops here and the file gets none of it either,
    // until ResetRingBuffer installs a new one.
    if (m_ring && m_ring->InReset())
        return S_OK;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (stream == MUX_STREAM_AUDIO) {
        m_largestAudio = std::max(m_largestAudio, length);
        // Tested before the elementary flag, so with both flags set the audio still goes out
        // without multiplexing.
        if (m_flags & MUX_FLAG_AUDIO_ONLY)
            return Output(bytes, length, this, 0, 0);
        if (m_flags & MUX_FLAG_ELEMENTARY)
            return m_set(m_muxer, bytes, length, 4);
        TraceLog("Write other Audio\n");
        return S_OK;
    }
    if (stream == MUX_STREAM_VIDEO) {
        // The mask is 1 for audio-only and 3 otherwise, so this bit lets video through only in the
        // second case.
        if (!(m_streamMask & 0x2))
            return S_OK;
        m_largestVideo = std::max(m_largestVideo, length);
        if (m_flags & MUX_FLAG_ELEMENTARY)
            return m_set(m_muxer, bytes, length, 3);
        TraceLog("Write other Video\n");
        return S_OK;
    }
    return E_FAIL;
}

// Static because the module takes a plain function pointer; context is the object InitWriter
// passed to m_init.
HRESULT CMPEGMuxExport::Output(const uint8_t* block, uint32_t length, void* context, uint32_t value1,
                               uint32_t value2) {
    auto* self = static_cast<CMPEGMuxExport*>(context);
    if (!block || !self)
        return S_OK;
    return self->Write(block, length, value1, value2);
}

// Writes the block to the file first and then to the ring buffer. A file error returns before the
// ring buffer is reached, so that block appears in neither the totals nor the ring.
HRESULT CMPEGMuxExport::Write(const uint8_t* block, uint32_t length, uint32_t value1, uint32_t value2) {
    if (m_state == 0)
        return S_OK;
    m_values[0] = value1;
    m_values[1] = value2;
    // Paused or without a file, the block skips this part but still reaches the ring buffer, so
    // playback can go on.
    if (m_file != INVALID_HANDLE_VALUE && !(m_state & kPaused)) {
        EnterCriticalSection(&m_fileLock);
        HRESULT hr = S_OK;
        // If the interval stays at 20, the check runs at block 1, 21, 41 and so on. The call gets
        // the interval by address and may change it; values below 1 count as 1.
        if (--m_diskCountdown < 1) {
            int32_t interval = 20;
            if (CheckDiskSpaceForExport(m_target.c_str(), &interval, -1) == OLE_E_BLANK) {
                GlobalLogPrintf(1, "MPEG Mux exporter: disk space is too small!");
                hr = E_FAIL;
            }
            m_diskCountdown = std::max(1, interval);
        }
        if (SUCCEEDED(hr)) {
            LARGE_INTEGER at;
            at.QuadPart = LONGLONG(m_position);
            if (m_firstBlock) {
                // Raises whichever thread delivers the first block, once per InitWriter.
                SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
                m_firstBlock = false;
            }
            DWORD done = 0;
            // Handles given out through GetStatus share their file pointer with this one, so the
            // position is set before each write instead of relying on the last one. A short write
            // counts as an error.
            if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) ||
                !WriteFile(m_file, block, length, &done, nullptr) || done != length) {
                GlobalLogPrintf(1, "MPEG MUX export: Couldn't write data! LastError = 0x%lX",
                                static_cast<DWORD>(GetLastError()));
                hr = E_FAIL;
            } else if (m_position == 0) {
                TraceLog("FlushFileBuffers\n");
                FlushFileBuffers(m_file);
            }
        }
        if (FAILED(hr)) {
            LeaveCriticalSection(&m_fileLock);
            // Leaves m_file invalid, so later blocks no longer try the file and go to the ring
            // buffer alone.
            CloseFiles();
            return hr;
        }
        m_written += length;
        m_position += length;
        if (m_splitIndex < 0)
            m_table.mft_FirstTotal = m_written;
        else
            m_table.mft_SplitTotals[m_splitIndex] = m_written;
        m_table.mft_Written = m_written;
        m_sinceSplit += length;
        // The split leaves room for the blocks that follow; a size below that room splits at itself.
        const uint64_t limit = m_splitSize > kSplitReserve ? m_splitSize - kSplitReserve : m_splitSize;
        // Tested after the write, so a block is never divided between files. A split size of
        // 1073741824 gives a limit of 1063256064, and the block that passes it is the last in its
        // file.
        if (m_splitSize != 0 && m_sinceSplit > limit)
            hr = SplitFile();
        LeaveCriticalSection(&m_fileLock);
        if (FAILED(hr))
            return hr;
    }
    // A refused block is only logged: trouble in the ring buffer must not stop the recording to
    // the file.
    if (m_ring && !m_ring->InReset() && FAILED(m_ring->AddData(0, block, length)))
        TraceLog("!!! can't add data to DVBRingBuffer\n");
    return S_OK;
}

STDMETHODIMP CMPEGMuxExport::SplitFile() {
    // Write already holds this lock when it calls here; a critical section lets its own thread
    // enter again.
    EnterCriticalSection(&m_fileLock);
    HRESULT hr = S_OK;
    try {
        // After GetStatus item 1 the old handle stays open in the table, and CloseFiles closes it
        // at the end.
        if (!m_keepFilesOpen && m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        // Indexes 0 to 7 are allowed, which makes nine files with the first. The next attempt
        // fails with m_file already invalid, so nothing more is written to a file.
        if (++m_splitIndex >= kMaxSplits)
            throw CInfoException(E_FAIL);
        char next[MAX_PATH];
        std::snprintf(next, sizeof next, "%s",
                      m_files.empty() ? m_target.c_str() : m_files.back().first.c_str());
        if (FAILED(MakeNextNumberedFileName(next, false)))
            throw CInfoException(E_FAIL);
        m_file = CreateTarget(next);
        AddFile(next, nullptr);
        m_table.mft_Split[m_splitIndex] = m_file;
    } catch (const CInfoException& e) {
        GlobalLogPrintf(1, "MPEG Mux exporter: split failed");
        hr = FAILED(e.GetResult()) ? e.GetResult() : E_FAIL;
    }
    m_sinceSplit = 0;
    m_position = 0;
    LeaveCriticalSection(&m_fileLock);
    return hr;
}

// Called with a null buffer it returns the size of the item; with a buffer, *size has to equal
// that size exactly. The copied items are raw bytes, pointers included.
STDMETHODIMP CMPEGMuxExport::GetStatus(void* buffer, int64_t* size, uint32_t item) {
    if (!size)
        return E_POINTER;
    int64_t need = 0;
    switch (item) {
    case 0:
    case 2:
        need = sizeof(void*);
        break;
    case 1:
        need = sizeof(MuxFileTable);
        break;
    case 3:
        need = 8;
        break;
    case 4:
    case 8:
        need = 4;
        break;
    default:
        return E_FAIL;
    }
    if (!buffer) {
        *size = need;
        return S_OK;
    }
    if (*size != need)
        return E_FAIL;
    switch (item) {
    case 0: {
        // The reader interface with a reference the caller releases.
        IWOXAbstractStreamRead* reader = RingBuffer();
        std::memcpy(buffer, &reader, sizeof reader);
        break;
    }
    case 1:
        EnterCriticalSection(&m_fileLock);
        std::memcpy(buffer, &m_table, sizeof m_table);
        // Only the caller's copy is changed; m_table keeps the total of the first file.
        if (m_splitIndex >= 0)
            static_cast<MuxFileTable*>(buffer)->mft_FirstTotal = 0;
        // From here on splits leave the old files open, so the handles just given out stay usable
        // until CloseFiles.
        m_keepFilesOpen = true;
        LeaveCriticalSection(&m_fileLock);
        break;
    case 2: {
        // Gives out the lock itself, so a holder of the table's handles can keep Write and
        // CloseFiles away while using them.
        CRITICAL_SECTION* lock = &m_fileLock;
        std::memcpy(buffer, &lock, sizeof lock);
        break;
    }
    case 3:
        // The two values that came with the latest block passed to Write.
        std::memcpy(buffer, m_values, 8);
        break;
    case 4:
        std::memcpy(buffer, &m_streamMask, 4);
        break;
    case 8: {
        const uint32_t mode = (m_flags & MUX_FLAG_AUDIO_MODE_32) ? 32 : 2;
        std::memcpy(buffer, &mode, 4);
        break;
    }
    }
    return S_OK;
}

STDMETHODIMP CMPEGMuxExport::SetStatus(const void* buffer, int64_t size, uint32_t flags) {
    if (!buffer || size != 4 || !(flags & 0x2))
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Four bytes are required but only the first is looked at: 1 pauses writing to the file,
    // anything else resumes it.
    if (*static_cast<const uint8_t*>(buffer) == 1)
        m_state |= kPaused;
    else
        m_state &= ~kPaused;
    return S_OK;
}

// Counts bytes in the current file and starts at 0 again after SplitFile.
HRESULT CMPEGMuxExport::GetBytesSinceSplit(uint64_t* count) const {
    if (!count)
        return E_FAIL;
    *count = m_sinceSplit;
    return S_OK;
}

// Starts an empty buffer at stream position 0. Callers hold m_lock, since m_ring is replaced here.
void CMPEGMuxExport::NewRingBuffer() {
    DropRingBuffer();
    m_ring = new (std::nothrow) CDVBRingBuffer(this, (m_flags & MUX_FLAG_AUDIO_ONLY) != 0);
    if (m_ring && !m_ring->Initialised()) {
        m_ring->Release();
        m_ring = nullptr;
    }
}

void CMPEGMuxExport::DropRingBuffer() {
    // The member is cleared before the release, so m_ring never points to an object that is
    // already deleted.
    CDVBRingBuffer* ring = m_ring;
    m_ring = nullptr;
    if (ring)
        ring->Release();
}

// A reader that still holds the old buffer gets no new data from it and has to fetch the new one
// through GetStatus item 0 or RingBuffer.
HRESULT CMPEGMuxExport::ResetRingBuffer() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    TraceLog("Handle Init Writer for Reset\n");
    NewRingBuffer();
    return m_ring ? S_OK : E_OUTOFMEMORY;
}

CDVBRingBuffer* CMPEGMuxExport::RingBuffer() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The reference is added under m_lock, so Finish or ResetRingBuffer on another thread cannot
    // release the object in between. The caller has to release it.
    if (m_ring)
        m_ring->AddRef();
    return m_ring;
}
