/*
 * Keeps a list of tape takes and records the marked ones unattended; beside that it sorts
 * collected scene notices into a take's files. Marking, typing and removing change m_takes under
 * m_lock, while m_readyForStart tells whether the newest take still lacks its end. BatchThread
 * runs RunBatch, which copies the list and hands recordable takes, oldest first, to RecordOneTake;
 * that drives the device through numbered SendCommand calls. FinishBatch clears m_continue and
 * sends command 6 to free a blocked wait, so it comes before WaitForBatchThread when a running
 * batch is to be ended early.
 */
#include "capture/DVBatchRecorder.h"

#include "RuViCore/CoreFile.h"
#include "capture/DVController.h"
#include "capture/DVRecordTime.h"
#include "capture/RecordItem.h"
#include "capture/RecordingCommands.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "core/UserInterfaceCallback.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// Text longer than size - 1 is cut; the zero fill supplies the terminator that strncpy leaves out
// in that case. The size must be at least 1.
void CopyText(char* out, size_t size, const std::string& text) {
    std::memset(out, 0, size);
    std::strncpy(out, text.c_str(), size - 1);
}

// Only the last dot of the last path part counts: "/tapes/a.b.avi" gives "a.b", and a dot in a
// folder name is left alone.
std::string FileTitle(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The record of a take-list notice: what happened, a result, the take.
struct TakeNotice {
    int32_t mode;
    int32_t result;
    RecordItem* take;
};

// Without a take the callback gets a null record, which MarkTakeEnd and EditTakeTimes send once a
// take is complete. With one, the record lives on this stack frame and is valid only during the
// call.
void NotifyTakes(IWOXUserInterfaceCallback* callback, int32_t mode, RecordItem* take) {
    if (!callback)
        return;
    if (!take) {
        callback->SetMode(2, nullptr, 0);
        return;
    }
    TakeNotice notice{mode, 0, take};
    callback->SetMode(2, &notice, int32_t(sizeof notice));
}

} // namespace

namespace dvbatch {

// The comparison keeps the unsigned subtraction from wrapping: 5000 gives 2840, while 2160 and
// 1000 both give 0.
uint32_t PrerollPosition(uint32_t start) {
    return start <= kPrerollTracks ? 0 : start - kPrerollTracks;
}

std::vector<uint8_t> CaptureParameters(uint32_t start, uint32_t end) {
    std::vector<uint8_t> block(kDvCaptureParameterBytes, 0);
    std::memcpy(block.data() + kDvCaptureStartAtnAt, &start, 4);
    std::memcpy(block.data() + kDvCaptureEndAtnAt, &end, 4);
    return block;
}

std::string SplitNameInUse(const std::string& path) {
    for (int i = 0; i < 24; ++i) {
        char name[MAX_PATH] = {};
        // Two bytes stay free at the end, one for the letter and one for the terminator.
        std::strncpy(name, path.c_str(), sizeof name - 2);
        struct stat st {};
        if (AppendLetterSuffix(name, sizeof name, i) && ::stat(name, &st) == 0)
            return name;
    }
    return {};
}

} // namespace dvbatch

// FinishBatch has to come first: the batch may be blocked in command 5, and the wait would
// otherwise run to its limit. The list's references go last.
CDVBatchRecorder::~CDVBatchRecorder() {
    if (m_thread) {
        FinishBatch();
        WaitForBatchThread(10000);
    }
    for (RecordItem* take : m_takes)
        take->Release();
}

// Asks for value kind 1, sub-kind 1, which CDVController::GetValue answers with GetATN. The output
// is written only on success, and a negative position counts as a failure.
bool CDVBatchRecorder::ReadAtn(uint32_t* atn) const {
    IWOXDevTransport* transport = nullptr;
    if (!m_device ||
        FAILED(m_device->QueryInterface(IID_IWOXDevTransport, reinterpret_cast<void**>(&transport))) ||
        !transport)
        return false;
    int32_t size = 4, value = 0;
    const HRESULT hr = transport->GetValue(1, &size, &value, 1);
    transport->Release();
    if (FAILED(hr) || value < 0)
        return false;
    *atn = uint32_t(value);
    return true;
}

int CDVBatchRecorder::MarkTakeStart(uint32_t flags, const std::string& path, const std::string& soundPath) {
    uint32_t atn = 0;
    if (!ReadAtn(&atn) || !m_readyForStart)
        return 0;
    RecordItem* take = CreateRecordItem();
    if (!take)
        return 0;
    RecordItemBaseInfo& info = take->Info();
    info.start = atn;
    // An end of 0 is a placeholder until MarkTakeEnd or EditTakeTimes fills it in.
    info.plannedOrEnd = 0;
    info.state = kTakeMarkedStart;
    info.flags = flags;
    CopyText(info.basePath, sizeof info.basePath, path);
    CopyText(info.name, sizeof info.name, FileTitle(path));
    CopyText(info.secondPath, sizeof info.secondPath, (flags & kTakeFlagSound) ? soundPath : std::string());
    AddTake(take);
    // The list took its own reference in AddTake, so the creator's can go here and the pointer
    // still serves for the notice below.
    take->Release();
    m_readyForStart = false;
    GlobalLogPrintfOwnLevel("DV timed take: start point at track %u for %s", atn, path.c_str());
    NotifyTakes(m_callback, 0, take);
    return 0;
}

int CDVBatchRecorder::MarkTakeEnd(uint32_t flags, const std::string& path, const std::string& soundPath,
                                  const std::string& tapeLabel) {
    uint32_t atn = 0;
    if (!ReadAtn(&atn))
        return 0;
    if (m_readyForStart) {
        ShowMessageByID(148, MB_OK | MB_ICONSTOP);
        return 0;
    }
    // Only the lettered names are looked up, not the plain path itself. It is checked before the
    // take is touched, so a refusal leaves the take open.
    if (!dvbatch::SplitNameInUse(path).empty()) {
        ShowMessageByID(125, MB_OK | MB_ICONSTOP);
        return 0;
    }
    RecordItem* take = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_takes.empty())
            take = m_takes.front();
    }
    // The end must lie strictly after the start: with a start at 5000, an end at 5000 is refused
    // and 5001 is taken. An empty list gets the same message.
    if (!take || !(take->Info().start < atn)) {
        ShowMessageByID(147, MB_OK | MB_ICONSTOP);
        return 0;
    }
    RecordItemBaseInfo& info = take->Info();
    CopyText(info.text1, sizeof info.text1, tapeLabel);
    info.plannedOrEnd = atn;
    CopyText(info.basePath, sizeof info.basePath, path);
    CopyText(info.name, sizeof info.name, FileTitle(path));
    CopyText(info.secondPath, sizeof info.secondPath, (flags & kTakeFlagSound) ? soundPath : std::string());
    info.state = kTakeMarkedComplete;
    m_readyForStart = true;
    GlobalLogPrintfOwnLevel("DV timed take: stop point at track %u for %s", atn, path.c_str());
    NotifyTakes(m_callback, 0, nullptr);
    return 1;
}

int CDVBatchRecorder::EditTakeTimes(uint32_t flags, const std::string& path, const std::string& soundPath,
                                    const std::string& tapeLabel, uint32_t defaultPosition, double frameRate,
                                    CWnd* parent) {
    RecordItem* open = nullptr;
    // While a start is open, its take is the one at the head of the list, because AddTake pushes
    // to the front. Otherwise open stays null and a new take is made after the dialog is
    // confirmed.
    if (!m_readyForStart) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_takes.empty())
            open = m_takes.front();
    }
    CDVRecordTime dialog(parent);
    dialog.SetStart(int32_t(open ? uint32_t(open->Info().start) : defaultPosition));
    dialog.SetEnd(int32_t(defaultPosition));
    dialog.SetFrameRate(frameRate);
    if (dialog.DoModal() != IDOK)
        return 0;
    RecordItem* made = nullptr;
    if (!open) {
        made = CreateRecordItem();
        if (!made)
            return 0;
        // Only a new take gets the flags; an open one keeps those of its start mark. The flags
        // passed in still decide below whether the sound path is stored.
        made->Info().flags = flags;
        open = made;
    }
    RecordItemBaseInfo& info = open->Info();
    info.start = uint32_t(dialog.GetStart());
    info.plannedOrEnd = uint32_t(dialog.GetEnd());
    CopyText(info.text1, sizeof info.text1, tapeLabel);
    CopyText(info.basePath, sizeof info.basePath, path);
    CopyText(info.name, sizeof info.name, FileTitle(path));
    CopyText(info.secondPath, sizeof info.secondPath, (flags & kTakeFlagSound) ? soundPath : std::string());
    info.state = kTakeMarkedComplete;
    if (made) {
        // A new take joins the list (and the record list its line) with its name.
        AddTake(made);
        // The list's reference keeps the take alive, so info stays usable down to the log line.
        made->Release();
        NotifyTakes(m_callback, 0, made);
    }
    NotifyTakes(m_callback, 0, nullptr);
    m_readyForStart = true;
    GlobalLogPrintfOwnLevel("DV timed take: tracks %u to %u typed for %s", unsigned(info.start),
                            unsigned(info.plannedOrEnd), path.c_str());
    return 1;
}

void CDVBatchRecorder::AddTake(RecordItem* take) {
    if (!take)
        return;
    take->AddRef();
    std::lock_guard<std::mutex> guard(m_lock);
    m_takes.push_front(take);
}

// Erasing the entry passes the list's reference to this method, which gives it up at the end,
// after the files are deleted outside the lock. A take that is not in the list is left untouched,
// so a second call does not release it twice.
void CDVBatchRecorder::RemoveTake(RecordItem* take) {
    if (!take)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto at = std::find(m_takes.begin(), m_takes.end(), take);
        if (at == m_takes.end())
            return;
        m_takes.erase(at);
    }
    DeleteTakeFiles(take);
    if (take->Info().state == kTakeMarkedStart)
        m_readyForStart = true;
    take->Release();
}

bool CDVBatchRecorder::IsTakeRecorded(RecordItem* take) {
    return take && (take->Info().state & kTakeHasFiles) != 0;
}

// A take with equal start and end passes here, though MarkTakeEnd would refuse it; typed times can
// produce one. Typed times with the end before the start are left out of the batch by this test.
bool CDVBatchRecorder::IsTakeRecordable(RecordItem* take) {
    if (!take)
        return false;
    const RecordItemBaseInfo& info = take->Info();
    return info.plannedOrEnd >= info.start && info.basePath[0] && !(info.state & kTakeHasFiles);
}

int CDVBatchRecorder::CountRecordedTakes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return int(std::count_if(m_takes.begin(), m_takes.end(), IsTakeRecorded));
}

bool CDVBatchRecorder::HasTakeToRecord() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Bit 0x2 tells the two marks apart: 18 (binary 10010) has it, 17 (binary 10001) does not, so
    // an open take never counts.
    return std::any_of(m_takes.begin(), m_takes.end(), [](RecordItem* take) {
        return (take->Info().flags & kTakeFlagTimed) && (take->Info().state & 0x2u) && IsTakeRecordable(take);
    });
}

std::vector<RecordItem*> CDVBatchRecorder::MarkedTakes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_takes.begin(), m_takes.end()};
}

bool CDVBatchRecorder::StartBatchThread(uint32_t recordOptions) {
    if (m_thread) {
        if (m_running)
            return false;
        // A batch that has ended leaves its handle open, so the wait here returns quickly and
        // closes it before a new thread is made.
        WaitForBatchThread(10000);
        if (m_thread)
            return false;
    }
    // Options and m_running are set before the thread exists, since it reads the one and clears
    // the other; set afterwards, m_running could stay true behind a batch that had already ended.
    m_threadOptions = recordOptions;
    m_running = true;
    m_thread = CreateThread(nullptr, 0, &CDVBatchRecorder::BatchThread, this, 0, nullptr);
    if (!m_thread)
        m_running = false;
    return m_thread != nullptr;
}

// COM is set up for this thread alone and undone only if the setup succeeded. m_running is cleared
// last, so a new batch is refused until FinishBatch has run here too.
DWORD WINAPI CDVBatchRecorder::BatchThread(void* self) {
    auto* recorder = static_cast<CDVBatchRecorder*>(self);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    recorder->RunBatch(recorder->m_threadOptions);
    recorder->FinishBatch();
    if (SUCCEEDED(com))
        CoUninitialize();
    recorder->m_running = false;
    return 0;
}

bool CDVBatchRecorder::WaitForBatchThread(DWORD milliseconds) {
    if (!m_thread)
        return true;
    // The deadline is fixed once and the time left is worked out anew on each turn, so a stream of
    // sent messages cannot stretch the wait.
    const ULONGLONG until = GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= until ? 0 : DWORD(until - now);
        // The batch sends its tape commands to this thread's windows: they are served meanwhile.
        const DWORD woke = MsgWaitForMultipleObjects(1, &m_thread, FALSE, left, QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0)
            break;
        // On a timeout or a failed wait the handle is kept, and the call can be repeated.
        if (woke != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        // Peeking delivers the pending sent messages; posted ones stay in the queue because of
        // PM_NOREMOVE.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    return true;
}

void CDVBatchRecorder::RunBatch(uint32_t recordOptions) {
    m_batchStarted = true;
    m_continue = true;
    // The takes as they stand, oldest first, each held while the batch works on it.
    std::vector<RecordItem*> takes;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The list is newest first, so walking it backwards gives the order of marking. The extra
        // reference lets RemoveTake run meanwhile without freeing a take in the batch's hands.
        for (auto it = m_takes.rbegin(); it != m_takes.rend(); ++it) {
            (*it)->AddRef();
            takes.push_back(*it);
        }
    }
    bool deviceGone = false;
    for (RecordItem* take : takes) {
        // Skipped takes fall through to the Release as well. After a cancel or a lost device the
        // loop goes on only to give the references back.
        if (!deviceGone && m_continue && IsTakeRecordable(take) && (take->Info().state & 0x2u))
            deviceGone = !RecordOneTake(take, recordOptions);
        take->Release();
    }
}

// One take: false only when the device has no transport (the whole run ends).
bool CDVBatchRecorder::RecordOneTake(RecordItem* take, uint32_t recordOptions) {
    RecordItemBaseInfo& info = take->Info();
    // A negative result is raised to 0 first, as it would turn into a huge number when made
    // unsigned.
    info.freeBytes = uint64_t(std::max<int64_t>(GetDiskFreeBytes(info.basePath), 0));
    // The sound flag is set whatever was chosen at marking. StartCapture also needs a non-empty
    // secondPath for a wave file, and marking leaves that empty when no sound was asked for.
    info.flags = recordOptions | kTakeFlagSound | kTakeFlagTimed;
    IWOXDevTransport* transport = nullptr;
    if (!m_device ||
        FAILED(m_device->QueryInterface(IID_IWOXDevTransport, reinterpret_cast<void**>(&transport))) ||
        !transport)
        return false;
    int32_t four = 4;
    int32_t stop = DV_TRANSPORT_STOP, play = DV_TRANSPORT_PLAY;
    const uint32_t start = uint32_t(info.start), end = uint32_t(info.plannedOrEnd);
    bool ok = m_continue && SUCCEEDED(transport->SendCommand(10, &four, &stop, 0));
    if (ok) {
        int32_t preroll = int32_t(dvbatch::PrerollPosition(start));
        // Command 2 with value 1 seeks to a track. The second stop follows the seek so that the
        // tape stands still until the capture runs.
        ok = m_continue && SUCCEEDED(transport->SendCommand(2, &four, &preroll, 1)) &&
             SUCCEEDED(transport->SendCommand(10, &four, &stop, 0));
    }
    // The control block below points to these bytes and to block40, so both must stay in scope
    // until command 4 has ended the capture.
    std::vector<uint8_t> parameters = dvbatch::CaptureParameters(start, end);
    uint8_t block40[40] = {};
    IQZNotify* notify = nullptr;
    if (ok)
        m_device->QueryInterface(IID_IQZNotify, reinterpret_cast<void**>(&notify));
    DvCaptureControlBlock control{{0, 0}, 8, block40, parameters.data(), notify, 1};
    // Command 9 takes the preview down, which is why StartCapture finds no preview to carry on and
    // a batch take runs without a picture.
    if (ok)
        ok = m_continue && SUCCEEDED(transport->SendCommand(9, &four, nullptr, 0));
    bool capturing = false;
    if (ok) {
        IWOXRecordItem* item = nullptr;
        IQZBufferCallback* buffers = nullptr;
        take->QueryInterface(IID_IWOXRecordItem, reinterpret_cast<void**>(&item));
        take->QueryInterface(IID_IQZBufferCallback, reinterpret_cast<void**>(&buffers));
        // The order is fixed by command 3: take, buffer callback, control block.
        void* words[3] = {item, buffers, &control};
        int32_t size = int32_t(sizeof words);
        const HRESULT started = m_continue ? transport->SendCommand(3, &size, words, 0) : E_ABORT;
        if (FAILED(started))
            GlobalLogPrintfOwnLevel("DV batch: the capture of %s did not start (0x%08x)", info.basePath,
                                    unsigned(started));
        capturing = SUCCEEDED(started);
        if (item)
            item->Release();
        if (buffers)
            buffers->Release();
        ok = capturing;
    }
    // Play comes only once the capture is running; the pre-roll then passes before the marked
    // start arrives.
    if (ok)
        ok = m_continue && SUCCEEDED(transport->SendCommand(10, &four, &play, 0));
    GlobalLogPrintfOwnLevel("DV batch: take %s, tracks %u to %u, from %u: %s", info.basePath, start, end,
                            dvbatch::PrerollPosition(start), ok ? "recording" : "given up");
    // Command 5 blocks until the take's end and gives S_OK for it, S_FALSE when the wait was let
    // go.
    if (ok && m_continue && transport->SendCommand(5, nullptr, nullptr, 1) == S_OK) {
        int32_t going = m_continue ? 1 : 0;
        transport->SendCommand(7, &four, &going, 0);
    }
    // A capture that started is always stopped, a finished batch too: the tape and the graph
    // never keep running behind a take given up.
    if (capturing) {
        transport->SendCommand(10, &four, &stop, 0);
        transport->SendCommand(4, nullptr, nullptr, 0);
    }
    if (notify)
        notify->Release();
    if (capturing) {
        if (HWND window = m_previewWindow) {
            int32_t size = int32_t(sizeof window);
            transport->SendCommand(8, &size, &window, (info.flags & 0x2u) ? 9 : 8);
        }
        NotifyTakes(m_callback, 1, take);
        IWOXStatus* status = nullptr;
        if (SUCCEEDED(m_device->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) &&
            status) {
            status->SetStatus(nullptr, 0, 6);
            status->Release();
        }
    }
    transport->Release();
    // A take that holds no file (its capture failed or never began) stays marked for the next
    // batch: starting the capture took its complete state.
    if (!(info.state & kTakeHasFiles))
        info.state = kTakeMarkedComplete;
    return true;
}

void CDVBatchRecorder::FinishBatch() {
    // Cleared before command 6, so the batch thread sees the end as soon as its wait returns.
    m_continue = false;
    IWOXDevTransport* transport = nullptr;
    if (m_device &&
        SUCCEEDED(m_device->QueryInterface(IID_IWOXDevTransport, reinterpret_cast<void**>(&transport))) &&
        transport) {
        transport->SendCommand(6, nullptr, nullptr, 0);
        transport->Release();
    }
    if (m_callback)
        m_callback->CloseProgress();
}

// ---------------------------------------------------------------------------------------------
// The scene collector

STDMETHODIMP CSceneFinderProxy::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // No reference is counted: the object's life belongs to its owner, and AddRef and Release
    // return fixed numbers.
    if (IsEqualGUID(riid, IID_IDANotifyEvent) || IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IDANotifyEvent*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CSceneFinderProxy::OnSceneEvent(const DvSceneRecord* record) {
    if (!record)
        return E_FAIL;
    GlobalLogPrintfOwnLevel("Scene Notification: %d\n", int(record->position));
    std::lock_guard<std::mutex> guard(m_lock);
    m_scenes.push_back(*record);
    return S_OK;
}

// With two files and the notices scene, scene, end of file, scene, the first two markers go to
// file 0 and the last to file 1. Notices of other kinds are taken off the queue and dropped.
void CSceneFinderProxy::DistributeSceneEvents(RecordItem* take) {
    if (!take)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t files = take->PhysFiles().size();
    for (size_t file = 0; file < files && !m_scenes.empty();) {
        const DvSceneRecord record = m_scenes.front();
        m_scenes.pop_front();
        if (record.kind == 0) {
            // The take owns the marker once AddSceneMarker accepts it; a refused one is deleted
            // here.
            if (auto* marker = new (std::nothrow) SceneMarkerInfo{record.position, record.kind})
                if (!take->AddSceneMarker(file, marker))
                    delete marker;
        } else if (record.kind == 8) {
            ++file;
        }
    }
}

void CSceneFinderProxy::ClearSceneEvents() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_scenes.clear();
}
