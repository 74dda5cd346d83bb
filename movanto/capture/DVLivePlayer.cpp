// The DV live player's reader and sender over the play-out controller.
#include "capture/DVLivePlayer.h"

#include "capture/DVPlayOut.h"
#include "core/Logger.h"

#include <dshow/DvFilters.h>
#include <dshow/DvFrameFile.h>
#include <dshow/DvTape.h>
#include <dshow/streams.h>
#include <qzexport/QzExport.h>

#include <amvideo.h>
#include <win32/synch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// RunReader allocates this many buffers. A buffer goes round from free to claimed by the reader,
// queued in m_filled, sent by SendOne and free again, so at 40 ms a frame the reader can run at
// most 800 ms ahead of the sender.
constexpr size_t kQueueBuffers = 20;
// Sample frames, not bytes. Each buffer's sound holds twice this many 16-bit values (left and
// right), and ReadFrame caps both extracted sound and silence with it.
constexpr int kMaxSoundFrames = 1944;
// How long Stop waits for each loop: longer than the longest record delay.
constexpr auto kStopWait = std::chrono::seconds(15);

} // namespace

namespace dvplay {

// Returns the bytes of silence for one frame and updates the caller's carry, which a 40 ms frame
// leaves alone. Example: 33.3667 ms with a carry of 0 gives exact 6406.4, c 6406 and r 0.4, so
// 6404 bytes (1601 sample frames) are returned and the carry becomes 1.6.
int SilenceBytes(double frameMs, double* carry) {
    if (frameMs == 40.0)
        return 1920 * 4;
    // 192 bytes a millisecond; the fraction the 4-byte sample frames leave is carried on.
    const double exact = frameMs * 192.0;
    const int c = int(exact);
    const double r = exact + *carry - c;
    if (2.0 - r > 0) {
        *carry = 2.0 - r;
        return c - 2;
    }
    *carry = r - 2.0;
    return c + 2;
}

} // namespace dvplay

CDVLivePlayer::CDVLivePlayer() = default;

// Can block for up to kStopWait, because Stop waits for the reader and sender loops that use this
// object's members.
CDVLivePlayer::~CDVLivePlayer() {
    Stop();
}

// Stores the plain pointer and takes no reference here. Null is refused and leaves the earlier
// controller in place.
int CDVLivePlayer::SetController(CDVPlayOut* controller) {
    if (!controller)
        return 0;
    m_controller = controller;
    return 1;
}

// Sets the frame period that paces the sender and sizes the silence. A zero or negative value
// keeps the current one; the second argument is ignored.
void CDVLivePlayer::SetFrameTiming(double frameMs, int) {
    if (frameMs > 0)
        m_frameMs = frameMs;
}

// Accepts 0 to 10000 ms. Raising the upper bound means raising kStopWait too, which has to stay
// longer than this delay.
bool CDVLivePlayer::SetRecordDelay(int milliseconds) {
    if (milliseconds < 0 || milliseconds > 10000)
        return false;
    m_recordDelay = milliseconds;
    return true;
}

// Opens the segment's file, checks its first wanted frame and sets position and end (exclusive).
// LoadSequence uses it to measure lengths, ReadFrame to start playing; each call puts position
// back to the range's start.
bool CDVLivePlayer::OpenSegment(Segment* segment) const {
    segment->file = dshow::DvFrameFile::Open(segment->range.path.c_str());
    if (!segment->file)
        return false;
    // The filler's format: a frame of another size cannot follow it.
    std::vector<uint8_t> probe;
    // Zero until RunReader has stored a filler's size; until then a PAL or an NTSC frame passes.
    // Afterwards the size has to match the filler exactly, since the connected stream has one
    // fixed frame size.
    const size_t fillerBytes = m_fillerBytes.load(std::memory_order_acquire);
    if (FAILED(segment->file->ReadFrame(std::max<int64_t>(segment->range.start, 0), &probe)) ||
        (fillerBytes != 0 && probe.size() != fillerBytes) ||
        (fillerBytes == 0 && probe.size() != size_t(dshow::kDvPalFrameBytes) &&
         probe.size() != size_t(dshow::kDvNtscFrameBytes))) {
        segment->file.reset();
        return false;
    }
    segment->position = std::max<int64_t>(segment->range.start, 0);
    segment->end = segment->range.end;
    // An end at or before the start means "to the end of the file". For a file of 250 frames,
    // start 100 and end 0 count n from 100 to 250, so 150 frames play. This reads each of those
    // frames once, which takes time on a long file.
    if (segment->end <= segment->position) {
        // To the file's end: its frames counted.
        int64_t n = segment->position;
        std::vector<uint8_t> frame;
        while (SUCCEEDED(segment->file->ReadFrame(n, &frame)))
            ++n;
        segment->end = n;
    }
    return true;
}

// Replaces the sequence as a whole. Fails for an empty list or an unreadable first segment; both
// callers have cleared the old segments by then, so the reader goes on with filler.
int CDVLivePlayer::LoadSequence(const std::vector<DvPlaySegment>& segments) {
    std::vector<std::unique_ptr<Segment>> loaded;
    for (const DvPlaySegment& range : segments) {
        auto segment = std::make_unique<Segment>();
        segment->range = range;
        loaded.push_back(std::move(segment));
    }
    if (loaded.empty() || !OpenSegment(loaded[0].get()))
        return 0;
    // The later segments' lengths for the total; the reader opens each again when it gets there
    // (one that cannot be read then counts nothing and gives filler).
    for (size_t i = 1; i < loaded.size(); ++i)
        if (OpenSegment(loaded[i].get()))
            loaded[i]->file.reset();
    // Taken only for the swap: opening and counting above can be slow, and a running reader needs
    // this lock for every frame.
    std::lock_guard<std::mutex> guard(m_readerLock);
    m_segments = std::move(loaded);
    m_next = 0;
    m_ready = true;
    // Makes ReadFrame mark the first frame it delivers from this sequence with flag 1, on which
    // SendOne starts the device's recording.
    m_firstPending = true;
    m_framesRead = 0;
    return 1;
}

int CDVLivePlayer::AddFile(const char* path) {
    ClearSegments();
    if (!path)
        return 0;
    return LoadSequence({DvPlaySegment{path, 0, 0}});
}

int CDVLivePlayer::AddSegments(const std::vector<DvPlaySegment>& segments) {
    ClearSegments();
    return LoadSequence(segments);
}

// The reader gives filler from its next frame on. Frames already queued in m_filled are not
// withdrawn and still go out.
void CDVLivePlayer::ClearSegments() {
    std::lock_guard<std::mutex> guard(m_readerLock);
    m_segments.clear();
    m_next = 0;
    m_ready = false;
    m_firstPending = false;
}

int64_t CDVLivePlayer::GetTotalFrames() const {
    std::lock_guard<std::mutex> guard(m_readerLock);
    // The segments' lengths (one that could not be opened counts nothing).
    int64_t total = 0;
    // Counts from the range's start rather than from position, so the total does not shrink while
    // the sequence plays.
    for (const auto& s : m_segments)
        total += std::max<int64_t>(0, s->end - std::max<int64_t>(s->range.start, 0));
    return total;
}

// Fills one buffer with the next frame and its sound, and sets flags: 1 for the first frame of a
// sequence, 0 for a later one, 2 for filler. It always yields a sendable frame, so a finished,
// empty or unreadable sequence turns into filler instead of a gap.
void CDVLivePlayer::ReadFrame(Buffer* buffer) {
    std::lock_guard<std::mutex> guard(m_readerLock);
    bool got = false;
    // A segment that is used up or fails is passed over within the same call, so the next
    // segment's first frame follows directly, with no filler between them.
    while (m_ready && m_next < m_segments.size() && !got) {
        Segment& s = *m_segments[m_next];
        if (!s.file && !OpenSegment(&s)) {
            GlobalLogPrintfOwnLevel("DV play-out: %s cannot follow the filler", s.range.path.c_str());
            ++m_next;
            continue;
        }
        if (s.position >= s.end) {
            s.file.reset();
            ++m_next;
            continue;
        }
        if (FAILED(s.file->ReadFrame(s.position, &buffer->video)) ||
            buffer->video.size() != m_filler.size()) {
            GlobalLogPrintfOwnLevel("\n\nNO RAW FRAME\n");
            s.file.reset();
            // Marks the segment as used up but leaves end alone, so GetTotalFrames still counts
            // its full length.
            s.position = s.end;
            ++m_next;
            continue;
        }
        ++s.position;
        got = true;
    }
    if (got) {
        buffer->flags = m_firstPending ? 1 : 0;
        m_firstPending = false;
        ++m_framesRead;
        buffer->soundFrames = dshow::ExtractDvSound(buffer->video.data(), int(buffer->video.size()),
                                                    buffer->sound.data(), kMaxSoundFrames);
    } else {
        buffer->video.assign(m_filler.begin(), m_filler.end());
        buffer->flags = 2;
        buffer->soundFrames = 0;
    }
    // Reached for filler and also for a tape frame without usable sound. At 40 ms this gives 7680
    // / 4 = 1920 sample frames, within the cap of 1944.
    if (buffer->soundFrames <= 0) {
        // Silence of the frame's length.
        buffer->soundFrames = std::min(dvplay::SilenceBytes(m_frameMs, &m_carry) / 4, kMaxSoundFrames);
        std::fill(buffer->sound.begin(), buffer->sound.begin() + 2 * buffer->soundFrames, int16_t(0));
    }
}

// The reader thread's body: loads the filler, builds the buffers, reports the start, then fills
// free buffers until m_active is cleared. It blocks until the transfer ends.
HRESULT CDVLivePlayer::RunReader(const char* defaultFile) {
    const auto ended = [this](HRESULT hr) {
        m_running = false;
        {
            std::lock_guard<std::mutex> guard(m_stateLock);
            m_readerDone = true;
            m_started = false;
            if (FAILED(hr))
                m_readerFailed = true; // the sender's wait for the start ends with it
        }
        m_stateChanged.notify_all();
        return hr;
    };
    if (!m_controller)
        return E_FAIL;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_readerDone = false;
        m_started = false;
        m_readerFailed = false;
    }
    m_running = true;
    m_active = true;
    // The filler: the default file's second frame.
    std::unique_ptr<dshow::DvFrameFile> filler =
        defaultFile ? dshow::DvFrameFile::Open(defaultFile) : nullptr;
    // Falls back to the first frame if the second cannot be read. The filler's size then decides
    // PAL or NTSC and which segment frames are accepted.
    if (!filler || (FAILED(filler->ReadFrame(1, &m_filler)) && FAILED(filler->ReadFrame(0, &m_filler))) ||
        (m_filler.size() != size_t(dshow::kDvPalFrameBytes) &&
         m_filler.size() != size_t(dshow::kDvNtscFrameBytes))) {
        GlobalLogPrintfOwnLevel("DV play-out: no filler frame in %s", defaultFile ? defaultFile : "(none)");
        m_active = false; // the sender's wait for the start ends too
        return ended(E_FAIL);
    }
    filler.reset();
    m_pal = m_filler.size() == size_t(dshow::kDvPalFrameBytes);
    // Pairs with the acquire load in OpenSegment, which LoadSequence can run on another thread
    // without holding m_readerLock.
    m_fillerBytes.store(m_filler.size(), std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_buffers.assign(kQueueBuffers, Buffer{});
        for (Buffer& b : m_buffers) {
            b.video.reserve(m_filler.size());
            b.sound.assign(size_t(kMaxSoundFrames) * 2, 0);
        }
        m_inUse.assign(kQueueBuffers, false);
        m_filled.clear();
        m_filled.reserve(kQueueBuffers);
        m_filledHead = 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Set only after the filler, m_pal and the buffers are ready, because the sender uses them
        // as soon as it sees this flag.
        m_started = true;
    }
    m_stateChanged.notify_all();
    while (m_active) {
        size_t index = kQueueBuffers;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            const auto free = [&] {
                return std::find(m_inUse.begin(), m_inUse.end(), false) != m_inUse.end();
            };
            // The timeout is needed as well as the notification: Stop clears m_active without
            // holding m_queueLock, so its wake-up can slip in between the check and the wait.
            if (!m_queueChanged.wait_for(lock, std::chrono::milliseconds(500),
                                         [&] { return free() || !m_active; })) {
                GlobalLogPrintfOwnLevel("\nDV PLAYOUT HANGS FOR UNKNOWN REASON!!!");
                continue;
            }
            if (!m_active)
                break;
            index = size_t(std::find(m_inUse.begin(), m_inUse.end(), false) - m_inUse.begin());
            m_inUse[index] = true;
        }
        // Runs outside m_queueLock so that the sender can take and return buffers during file
        // access. The buffer is already marked in use and not yet queued, so neither loop touches
        // it meanwhile.
        ReadFrame(&m_buffers[index]);
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_filled.push_back(index);
        }
        m_queueChanged.notify_all();
    }
    m_queueChanged.notify_all();
    // The sender lets its buffers go before they are freed.
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        m_stateChanged.wait_for(lock, kStopWait, [&] { return !m_senderActive; });
    }
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_buffers.clear();
        m_inUse.clear();
        m_filled.clear();
        m_filledHead = 0;
    }
    return ended(S_OK);
}

// Sends one queued buffer through the given sample. Returns whether to go on; a 500 ms wait that
// brings no buffer returns true while the transfer is active, and the caller tries again.
bool CDVLivePlayer::SendOne(IMediaSample* sample) {
    size_t index = kQueueBuffers;
    {
        std::unique_lock<std::mutex> lock(m_queueLock);
        if (!m_queueChanged.wait_for(lock, std::chrono::milliseconds(500),
                                     [&] { return m_filledHead < m_filled.size() || !m_active; }) ||
            !m_active)
            return m_active;
        index = m_filled[m_filledHead++];
        if (m_filledHead == m_filled.size()) {
            m_filled.clear();
            m_filledHead = 0;
        }
    }
    Buffer& b = m_buffers[index];
    // With flags 1, 0, 0, 2, 2 the recording starts before the first frame and stops at the first
    // filler; the second filler does nothing. Clearing m_recordOnDevice there limits the request
    // to one recording.
    if (m_recordOnDevice) {
        if (b.flags == 1) {
            m_controller->StartDeviceRecording(DWORD(m_recordDelay));
            m_recordingStarted = true;
        } else if (b.flags == 2 && m_recordingStarted) {
            m_controller->TransportCommand(DV_TRANSPORT_STOP);
            m_recordingStarted = false;
            m_recordOnDevice = false;
        }
    }
    // The sound first: the multiplexer writes it into the frame that follows.
    if (m_active && b.soundFrames > 0)
        m_controller->DeliverSound(b.sound.data(), uint32_t(b.soundFrames));
    BYTE* bytes = nullptr;
    if (m_active && SUCCEEDED(sample->GetPointer(&bytes)) && bytes &&
        sample->GetSize() >= LONG(b.video.size())) {
        std::memcpy(bytes, b.video.data(), b.video.size());
        sample->SetActualDataLength(LONG(b.video.size()));
        const int64_t k = m_framesSent.load();
        // Computed from the frame number rather than summed, so rounding does not build up. Frame
        // 25 at 40 ms starts at 10,000,000 units of 100 ns, one second, and stops at 10,400,000.
        REFERENCE_TIME start = REFERENCE_TIME(std::llround(double(k) * m_frameMs * 10000.0));
        REFERENCE_TIME stop = REFERENCE_TIME(std::llround(double(k + 1) * m_frameMs * 10000.0));
        sample->SetTime(&start, &stop);
        LONGLONG mediaStart = k, mediaStop = k + 1;
        sample->SetMediaTime(&mediaStart, &mediaStop);
        sample->SetDiscontinuity(FALSE);
        m_controller->DeliverVideoSample(0, sample);
        ++m_framesSent;
    }
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // Reached even when the frame was not delivered; a buffer left marked in use would be lost
        // to the reader.
        m_inUse[index] = false;
    }
    m_queueChanged.notify_all();
    return m_active;
}

HRESULT CDVLivePlayer::RunSender() {
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        m_senderDone = false;
        // From here on the reader keeps its buffers and Stop waits, until the ended lambda below
        // clears the flag. Either thread may start first.
        m_senderActive = true;
        // The reader's start, or the transfer's end (stopped, or the reader gave up).
        m_stateChanged.wait_for(lock, kStopWait,
                                [&] { return m_started || m_readerFailed || m_stopRequested; });
        m_readerFailed = false;
    }
    const auto ended = [this](HRESULT hr) {
        {
            std::lock_guard<std::mutex> guard(m_stateLock);
            m_senderActive = false;
            m_senderDone = true;
        }
        m_stateChanged.notify_all();
        return hr;
    };
    bool started = false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        started = m_started;
    }
    if (!started || !m_controller || !m_active)
        return ended(E_FAIL);
    // The stream's types from the filler.
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = REFERENCE_TIME(std::llround(m_frameMs * 10000.0));
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 720;
    vih.bmiHeader.biHeight = m_pal ? 576 : 480;
    vih.bmiHeader.biCompression = 0x64737664; // 'dvsd'
    vih.bmiHeader.biSizeImage = DWORD(m_filler.size());
    AM_MEDIA_TYPE video{};
    video.majortype = MEDIATYPE_Video;
    video.subtype = MEDIASUBTYPE_dvsd;
    video.formattype = FORMAT_VideoInfo;
    video.lSampleSize = ULONG(m_filler.size());
    video.cbFormat = sizeof vih;
    video.pbFormat = reinterpret_cast<BYTE*>(&vih);
    // 48 kHz, 16-bit stereo: 192000 bytes a second, the 192 bytes a millisecond that SilenceBytes
    // reckons with. Both pbFormat pointers refer to locals of this function, so they must not be
    // freed as media type memory.
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    AM_MEDIA_TYPE sound{};
    sound.majortype = MEDIATYPE_Audio;
    sound.subtype = MEDIASUBTYPE_PCM;
    sound.formattype = FORMAT_WaveFormatEx;
    sound.lSampleSize = 4;
    sound.cbFormat = sizeof wf;
    sound.pbFormat = reinterpret_cast<BYTE*>(&wf);
    QzStreamInfo info{vih.AvgTimePerFrame, {0, 0}};
    HRESULT hr = m_controller->ConnectPlayout(nullptr, &info, &video, &info, &sound);
    HRESULT made = S_OK;
    auto* allocator = new CMemAllocator("DV play-out frames", nullptr, &made);
    // The base class starts with a count of zero, so this reference is the one the Release at the
    // end gives back.
    allocator->AddRef();
    // A single buffer of one frame: GetBuffer blocks until the previous sample has been released
    // by everyone holding it.
    ALLOCATOR_PROPERTIES want{1, LONG(m_filler.size()), 1, 0}, got{};
    if (SUCCEEDED(hr))
        hr = allocator->SetProperties(&want, &got);
    if (SUCCEEDED(hr))
        hr = allocator->Commit();
    if (SUCCEEDED(hr))
        hr = m_controller->RunGraph();
    m_framesSent = 0;
    m_lateFrames = 0;
    m_recordingStarted = false;
    // Taken after RunGraph, so the time spent connecting does not make the first frames late.
    const auto begin = std::chrono::steady_clock::now();
    while (SUCCEEDED(hr) && m_active) {
        // Frame k goes at its time: the device takes one frame a frame period.
        const auto due =
            begin + std::chrono::microseconds(std::llround(double(m_framesSent.load()) * m_frameMs * 1000.0));
        // Sleeps in steps of at most 5 ms so that a cleared m_active is noticed quickly, even with
        // long frame periods.
        while (m_active && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_until(
                std::min(due, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
        IMediaSample* sample = nullptr;
        if (FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0)) || !sample)
            break;
        const bool more = SendOne(sample);
        // Late means more than one frame period past due once SendOne has returned. The schedule
        // is not shifted, so following frames go out at once until it has caught up.
        if (std::chrono::steady_clock::now() - due >
            std::chrono::microseconds(std::llround(m_frameMs * 1000.0)))
            ++m_lateFrames;
        sample->Release();
        if (!more)
            break;
    }
    // Also runs when connecting or starting failed. The graph is taken down before ended reports
    // the sender as finished, so a Stop that saw both loops end knows the sender no longer uses
    // the controller.
    m_controller->StopGraph();
    m_controller->DisconnectPlayout();
    allocator->Decommit();
    allocator->Release();
    return ended(hr);
}

// Ends both loops and waits for them, at most kStopWait. Returns 1 if a transfer was running on
// entry, else 0; a timeout is only logged and does not change the result.
int CDVLivePlayer::Stop() {
    const bool ran = m_active || m_running;
    m_active = false;
    ClearSegments();
    std::unique_lock<std::mutex> lock(m_stateLock);
    // A sender still waiting for its reader ends too.
    m_stopRequested = true;
    m_queueChanged.notify_all();
    m_stateChanged.notify_all();
    // The wait releases m_stateLock, which both loops need in order to report their end.
    const bool ended =
        m_stateChanged.wait_for(lock, kStopWait, [&] { return m_readerDone && !m_senderActive; });
    if (!ended)
        GlobalLogPrintfOwnLevel("DV play-out: a transfer thread did not end in time");
    // Cleared so that the next RunSender waits for its own reader instead of giving up at once.
    m_stopRequested = false;
    m_readerFailed = false;
    return ran ? 1 : 0;
}
