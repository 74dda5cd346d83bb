// The wrapper through which every video source is held. It forwards each reader operation to the
// reader instance it holds, one thread at a time under the lock all wrappers share; it records the
// state-changing calls so that another instance can be brought into the same state; it caches the
// stream and module descriptions; it hands out guarded frames (a frame object that keeps the
// wrapper's own lock until it is released); and it counts the readers an engine frame needs.
//
// The reader's answer to QueryState is kept beside its arguments until the wrapper next enters the
// reader for anything else or changes instance; the same question meanwhile is answered from that
// record without a lock and without entering the reader.
//
// Lock order: a wrapper's own lock is taken before the shared lock, so that a thread holding a
// guarded frame never waits for the shared lock while another thread, holding the shared lock,
// waits for that frame's wrapper.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A function that makes a new reader instance holding one reference, or null.
using ReaderFactory = IWOXVideoImportPlugIn* (*)();

// Recorded reader state flags.
#define RWS_FILE_OPEN 0x1u
#define RWS_AUDIO_OPEN 0x2u
#define RWS_AUDIO_READING 0x4u
#define RWS_STATUS_BLOB 0x8u
#define RWS_HOST_INFO 0x10u
#define RWS_FRAME_READING 0x20u
#define RWS_INVITED 0x40u
#define RWS_COLOR_FORMAT 0x80u

// Wrapper flags.
#define RWF_REPLAYED 0x1u
#define RWF_NEEDS_INSTANCE 0x2u
#define RWF_INSTANCE_HAS_FILE 0x4u
#define RWF_HARDWARE_WANTED 0x8u
#define RWF_NO_REPLAY 0x10u

// Init flag of InitVideoStream that keeps the wrapper from caching the stream description.
#define VS_OPEN_NO_INFO_CACHE 0x20000u

class CWOXVideoReaderWrapper;
class CVideoReaderPoolManager;
struct VideoReaderPoolInfo;

// The frame object embedded in each wrapper: the reader's bitmap, handed out while the wrapper's
// own lock is held by the thread that asked for it (AddRef takes the lock, Release leaves it).
class CWOXVideoStreamWrapperVideoFrame : public IWOXVideoFrame {
public:
    explicit CWOXVideoStreamWrapperVideoFrame(std::recursive_mutex& lock) : m_lock(lock) {}
    CWOXVideoStreamWrapperVideoFrame(const CWOXVideoStreamWrapperVideoFrame&) = delete;
    CWOXVideoStreamWrapperVideoFrame& operator=(const CWOXVideoStreamWrapperVideoFrame&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP_(BITMAPINFOHEADER*) GetBitmapInfo() override;
    STDMETHODIMP_(BYTE*) GetBits() override;
    STDMETHODIMP_(BITMAPINFOHEADER*) GetAlphaBitmapInfo() override;
    STDMETHODIMP_(BYTE*) GetAlphaBits() override;
    STDMETHODIMP_(DWORD) GetSize() override;
    STDMETHODIMP GetFormat(VideoFrameRequest* format) override;
    STDMETHODIMP GetDimensions(SIZE* size) override;
    STDMETHODIMP_(double) GetAspectRatio() override;
    STDMETHODIMP_(LONG) GetBufferWidth() override;
    STDMETHODIMP GetRect(RECT* rect) override;
    STDMETHODIMP_(DWORD) GetFlags() override;
    STDMETHODIMP SetRect(const RECT* rect) override;
    STDMETHODIMP SetFlags(DWORD flags) override;

private:
    friend class CWOXVideoReaderWrapper;

    std::recursive_mutex& m_lock;
    // Touched only by the thread that holds the lock.
    LONG m_refs = 0;
    std::thread::id m_holder;
    BITMAPINFOHEADER* m_bitmap = nullptr;
    double m_aspect = -1.0;
    LONG m_width = 0;
    DWORD m_flags = VFF_READONLY | VFF_BORROWED;
    RECT m_rect = {};
};

namespace reader_wrapper_detail {
// The two interfaces that share an operation's name and arguments get their own names here, so
// that each forwards to its own interface.
struct InviteVideoExportSlots : public IWOXInviteVideoExport {
    STDMETHODIMP Operation3(uintptr_t a, uintptr_t b) final { return InviteExportOperation3(a, b); }
    virtual HRESULT InviteExportOperation3(uintptr_t a, uintptr_t b) = 0;
};
struct CodecKitOffsetSlots : public IWOXVideoStreamCodecKitOffset {
    STDMETHODIMP Operation3(uintptr_t a, uintptr_t b) final { return CodecKitOperation3(a, b); }
    virtual HRESULT CodecKitOperation3(uintptr_t a, uintptr_t b) = 0;
};
} // namespace reader_wrapper_detail

class CWOXVideoReaderWrapper final : public IWOXVideoStream,
                               public IWOXBasicAudioReader,
                               public IWOXStatus,
                               public IWOXVideoImportPlugIn,
                               public IWOXColorFormatSupport,
                               public IWOXInviteAbstractStreamRead,
                               public reader_wrapper_detail::InviteVideoExportSlots,
                               public IWOXAudioStream,
                               public IWOXStreamingBufferCallback,
                               public VideoEngineListener,
                               public IWOXVideoStreamFrameGetter,
                               public reader_wrapper_detail::CodecKitOffsetSlots,
                               public IWOXVideoStreamWrapperSafeBuffer,
                               public IWOXClientServerExchange2 {
public:
    CWOXVideoReaderWrapper(uint32_t flags, GUID moduleId, ReaderFactory factory);
    CWOXVideoReaderWrapper(const CWOXVideoReaderWrapper&) = delete;
    CWOXVideoReaderWrapper& operator=(const CWOXVideoReaderWrapper&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IWOXVideoStream
    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override;
    STDMETHODIMP InitVideoStream(const char* path, GUID subtype, uint32_t flags) override;
    STDMETHODIMP CloseVideoStream() override;
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override;
    STDMETHODIMP BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) override;
    STDMETHODIMP EndFrameRead() override;
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override;

    // IWOXBasicAudioReader
    STDMETHODIMP CheckAudioFile(const char* path) override;
    STDMETHODIMP OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                           IUnknown* userInterface) override;
    STDMETHODIMP CloseAudio() override;
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) override;
    STDMETHODIMP BeginAudioRead(int32_t a, int32_t b) override;
    STDMETHODIMP EndAudioRead() override;
    STDMETHODIMP GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) override;
    STDMETHODIMP GetAudioFileDetails(void* details) override;

    // IWOXStatus
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t reserved) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t reserved) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override;

    // IWOXVideoImportPlugIn: the strings of the record stay the wrapper's (do not free them).
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override;

    // IWOXColorFormatSupport
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) override;

    // IWOXInviteAbstractStreamRead
    STDMETHODIMP Invite(IUnknown* object) override;

    // IWOXInviteVideoExport
    STDMETHODIMP Operation1(uintptr_t a) override;
    STDMETHODIMP Operation2(uintptr_t a, uintptr_t b) override;
    HRESULT InviteExportOperation3(uintptr_t a, uintptr_t b) override;
    STDMETHODIMP Operation4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override;

    // IWOXAudioStream
    STDMETHODIMP GetAudioFormat(void* format) override;
    STDMETHODIMP Operation4(uintptr_t a) override;
    STDMETHODIMP GetStatusCode(HRESULT* status) override;
    STDMETHODIMP SetStreamingBufferCallback(IWOXStreamingBufferCallback* callback) override;

    // IWOXStreamingBufferCallback
    STDMETHODIMP OnStreamData(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, const void* data,
                              uint32_t bytes) override;
    STDMETHODIMP GetAvailableBytes(uint32_t* count) override;
    STDMETHODIMP ReadStreamData(void* buffer, uint32_t bytes) override;
    STDMETHODIMP GetReadPosition(int64_t* position) override;
    STDMETHODIMP SetReadPosition(int64_t position) override;

    // VideoEngineListener
    bool OnEngineFrameBegin() override;
    bool OnEngineFrameEnd() override;

    // IWOXVideoStreamFrameGetter
    STDMETHODIMP GetFrame(uint32_t unit, int64_t* position, int64_t* duration, IWOXVideoFrame** frame,
                          uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP Operation4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) override;

    // IWOXVideoStreamCodecKitOffset
    HRESULT CodecKitOperation3(uintptr_t a, uintptr_t b) override;

    // IWOXVideoStreamWrapperSafeBuffer: the guarded frame.
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, IWOXVideoFrame** frame,
                               uint32_t reserved, const GUID* subtype, uint32_t pitch, uint32_t flags) override;

    // IWOXClientServerExchange2
    STDMETHODIMP Exchange(GUID property, uint32_t type, uint32_t size, void* value, uint32_t reserved) override;
    STDMETHODIMP Operation4(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                            uintptr_t g, uintptr_t h) override;
    STDMETHODIMP Operation5(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f,
                            uintptr_t g, uintptr_t h, uintptr_t i) override;
    STDMETHODIMP Operation6(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) override;

    // Makes instance the current one and asks it for its interfaces; true when it reads video.
    bool AttachReader(IWOXVideoImportPlugIn* instance);
    // Releases every interface of the current instance; the wrapper then needs a new one.
    void DetachReaderInstance();

    // Brings a new instance into the recorded state (attached first); S_OK, E_FAIL when a step
    // failed (the wrapper then still needs an instance), 0 for an instance that reads no video.
    HRESULT ReplayState(IWOXVideoImportPlugIn* instance);
    // Keeps the current instance's status blob when it changed.
    void SnapshotStatus();

    uint32_t WrapperFlags() const { return m_wrapperFlags; }
    const GUID& WrapperId() const { return m_wrapperId; }
    const GUID& ModuleId() const { return m_moduleId; }
    ReaderFactory Factory() const { return m_factory; }
    CVideoReaderPoolManager* Pool() const { return m_pool; }
    uint32_t UseCount() const { return m_useCount; }
    int64_t LastPosition() const { return m_lastPosition; }
    IWOXVideoImportPlugIn* CurrentInstance() const { return m_reader; }
    // The path of the open file as recorded (empty when none).
    const char* RecordedPath() const { return m_path; }
    // Sets bits; the flags before.
    uint32_t SetWrapperFlags(uint32_t bits) { return m_wrapperFlags.fetch_or(bits); }
    std::recursive_mutex& OwnLock() { return m_ownLock; }
    uint32_t InitFlags() const { return m_initFlags; }
    uint32_t StateFlags() {
        std::lock_guard own(m_ownLock);
        return m_stateFlags;
    }
    void ForgetStreamInfo() {
        std::lock_guard cache(m_cacheLock);
        m_streamInfoCached = false;
    }

private:
    friend class CVideoReaderPoolManager;
    friend IWOXVideoImportPlugIn* CreatePooledReaderWrapper(ReaderFactory, CVideoReaderPoolManager*, uint32_t, GUID);

    struct AnswerKeyLess {
        bool operator()(const std::pair<GUID, bool>& a, const std::pair<GUID, bool>& b) const;
    };

    ~CWOXVideoReaderWrapper();

    // Runs fn on the current instance under both locks; E_NOTIMPL without that interface.
    template <typename I, typename Fn> HRESULT Forward(I* const& pointer, Fn fn);
    // The same for questions that record nothing: only the shared lock while an instance is held.
    template <typename I, typename Fn> HRESULT ForwardStateless(I* const& pointer, Fn fn);
    void CheckReaderInstance();
    void ReleaseInterfaces();
    // The reader's last answer to QueryState (see QueryState): taken when it is kept for these
    // arguments; kept and forgotten under the shared lock only. The record is a sequence lock with
    // one writer at a time (the shared lock's holder): the writer makes the number odd, writes, and
    // makes it even again; a reader takes the record only when it saw the same even number before
    // and after copying it.
    bool KeptStateAnswer(uint32_t a, uint32_t b, uint32_t c, uint32_t d, HRESULT* answer) const {
        const uint32_t before = m_stateSequence.load(std::memory_order_acquire);
        if (before & 1)
            return false;
        const bool same = m_stateArguments[0].load(std::memory_order_relaxed) == a &&
                          m_stateArguments[1].load(std::memory_order_relaxed) == b &&
                          m_stateArguments[2].load(std::memory_order_relaxed) == c &&
                          m_stateArguments[3].load(std::memory_order_relaxed) == d;
        const HRESULT kept = m_stateAnswer.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!same || m_stateSequence.load(std::memory_order_relaxed) != before)
            return false;
        *answer = kept;
        return true;
    }
    // Asks the reader under the shared lock and keeps its answer.
    HRESULT AskReaderState(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void KeepStateAnswer(uint32_t a, uint32_t b, uint32_t c, uint32_t d, HRESULT answer);
    void ForgetStateAnswer();
    // Forgets the kept answer when made and again when gone: held around every entry into the
    // reader that may change what it answers.
    struct StateAnswerForgetter {
        explicit StateAnswerForgetter(CWOXVideoReaderWrapper& w) : wrapper(w) { wrapper.ForgetStateAnswer(); }
        ~StateAnswerForgetter() { wrapper.ForgetStateAnswer(); }
        StateAnswerForgetter(const StateAnswerForgetter&) = delete;
        StateAnswerForgetter& operator=(const StateAnswerForgetter&) = delete;
        CWOXVideoReaderWrapper& wrapper;
    };
    void FrameRequestAccounting(const int64_t* position);
    void ClearAudioRecord();
    // Steps of the replay after attaching, on the given instance's interfaces.
    HRESULT ApplyRecordedState(IUnknown* instance);

    std::atomic<LONG> m_refs{0};
    uint32_t m_stateFlags = 0; // RWS_*, under the own lock
    std::atomic<uint32_t> m_wrapperFlags{0};
    std::recursive_mutex m_ownLock;
    std::atomic<uint32_t> m_initFlags{0};
    ReaderFactory m_factory;
    GUID m_moduleId;
    GUID m_wrapperId = {};

    // The cached descriptions, published under their own small lock so that a copy never sees a
    // reopen half-way.
    std::mutex m_cacheLock;
    bool m_streamInfoCached = false;
    VideoStreamInfo m_streamInfo = {};
    bool m_moduleInfoCached = false;
    ImportModuleInfo m_moduleInfo = {};

    CWOXVideoStreamWrapperVideoFrame m_frame{m_ownLock};

    // The current instance's interfaces, each with one reference, and which of them it answers.
    IUnknown* m_unknown = nullptr;
    IWOXVideoStream* m_stream = nullptr;
    IWOXBasicAudioReader* m_audio = nullptr;
    IWOXStatus* m_status = nullptr;
    IWOXVideoImportPlugIn* m_reader = nullptr;
    IWOXColorFormatSupport* m_colorFormat = nullptr;
    IWOXInviteAbstractStreamRead* m_invite = nullptr;
    IWOXInviteVideoExport* m_inviteExport = nullptr;
    IWOXAudioStream* m_audioStream = nullptr;
    IWOXStreamingBufferCallback* m_bufferCallback = nullptr;
    IWOXVideoStreamCodecKitOffset* m_codecKit = nullptr;
    IWOXVideoStreamFrameGetter* m_frameGetter = nullptr;
    IWOXClientServerExchange2* m_exchange = nullptr;
    // Read without the locks by QueryInterface; written whole, once the reader is asked.
    std::atomic<uint32_t> m_interfaceMask{0};

    // The recorded state (own lock).
    uint32_t m_presence = 0;
    char m_path[260] = {};
    GUID m_openSubtype = {};
    uint32_t m_openFlags = 0;
    std::vector<uint8_t> m_blob;
    uint32_t m_blobReserved = 0;
    WOXAudioReaderState m_audioState = {};
    std::vector<uint8_t> m_audioData;
    int32_t m_audioFlags = 0;
    IUnknown* m_audioCallback = nullptr;
    char m_audioPath[260] = {};
    uint32_t m_exchangeValue = 0;
    GUID m_formatSubtype = {};
    uint32_t m_formatPitch = 0;
    uint32_t m_formatMode = 0;
    IUnknown* m_invited = nullptr;

    int64_t m_lastPosition = 0;
    uint32_t m_useCount = 0;

    // The pool that lends the instances (null for an unpooled wrapper) and the entry holding the
    // current one.
    CVideoReaderPoolManager* m_pool = nullptr;
    VideoReaderPoolInfo* m_poolEntry = nullptr;

    std::mutex m_answerLock;
    std::map<std::pair<GUID, bool>, HRESULT, AnswerKeyLess> m_answers;

    // The kept QueryState answer with its arguments, read without a lock: a sequence number, odd
    // while nothing is kept or while the record is being written, even around a whole record.
    // On a line of its own, away from the reference count other threads touch.
    alignas(64) std::atomic<uint32_t> m_stateSequence{1};
    std::atomic<uint32_t> m_stateArguments[4] = {};
    std::atomic<HRESULT> m_stateAnswer{0};
};

// An unpooled wrapper around one new instance of factory, with one reference, as its import-module
// interface; null without factory or when the instance does not read video.
IWOXVideoImportPlugIn* CreateReaderWrapper(ReaderFactory factory);

// The uses of a module's readers in the current engine frame: processor uses in the low 16 bits,
// hardware uses in the high 16 bits (0 outside an engine frame or without uses).
uint32_t GetEngineFrameUses(const GUID& moduleId);
void ClearEngineFrameUses();

// Calls every registered wrapper's begin (true) or end (false) of an engine frame; the last answer
// (true without listeners).
bool NotifyEngineFrame(bool begin);
// How many listeners the registry holds.
size_t CountEngineListeners();

// Questions and controls on a stream that may be a wrapper: false, 0 or null for any other object.
CWOXVideoReaderWrapper* AsReaderWrapper(IUnknown* stream);
bool IsReaderAttached(IWOXVideoStream* stream);
bool IsHardwareReaderWanted(IWOXVideoStream* stream);
bool WantHardwareReader(IWOXVideoStream* stream);
bool DetachReaderInstance(IWOXVideoStream* stream);
bool ForgetStreamInfo(IWOXVideoStream* stream);
std::recursive_mutex* GetWrapperLock(IWOXVideoStream* stream);
std::recursive_mutex& GetSharedReaderLock();
uint32_t GetInitFlags(IWOXVideoStream* stream);
// The program-wide mark of a running switch between hardware and processor readers; a wrapper
// asked for an instance meanwhile says so in the trace.
void SetReaderSwitchRunning(bool running);
bool IsReaderSwitchRunning();
// The recorded state flags (RWS_*).
uint32_t GetRecordedStateFlags(IWOXVideoStream* stream);
