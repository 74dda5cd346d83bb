// The media control interface's command strings for CD audio: "open", "set … time format
// tmsf", "play … from … to …", "stop", "status … mode", "close". The device is a CD drive's
// node or a CD image (cue, toc or nrg file) read through libcdio; its audio plays through the
// wave output. A drive keeps playing after its alias is closed; a drive that another program
// plays answers MCIERR_MUST_USE_SHAREABLE.
#pragma once

#include "win32/mmsystem.h"
#include "win32/types.h"

typedef DWORD MCIERROR;

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_KEYWORD (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_DUPLICATE_ALIAS (MCIERR_BASE + 33)
#define MCIERR_MUST_USE_SHAREABLE (MCIERR_BASE + 35) // 291: another program uses the drive
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 161)

// Runs one command; the answer text (for "status") goes to returnText. 0 on success.
MCIERROR mciSendStringA(const char* command, char* returnText, UINT returnSize, HWND callback);
// The error's text; false for an unknown code.
BOOL mciGetErrorStringA(MCIERROR error, char* text, UINT size);

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace win32::audio {
// Plays 44.1 kHz 16-bit stereo audio from a source through the wave output on a thread of its
// own, one buffer ahead of the device: the source fills up to the buffer's bytes and answers how
// many it gave, 0 at its end. Playing turns false once the last buffer has played.
class PcmStreamPlayer {
public:
    using Source = std::function<size_t(void* out, size_t bytes)>;
    PcmStreamPlayer(size_t bufferBytes, Source source);
    ~PcmStreamPlayer();
    PcmStreamPlayer(const PcmStreamPlayer&) = delete;
    PcmStreamPlayer& operator=(const PcmStreamPlayer&) = delete;
    bool Playing() const { return !m_done; }
    // Stops at once and waits for the thread.
    void Stop();

private:
    void Run();
    size_t m_bufferBytes;
    Source m_source;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The lock file a program holds while it plays the drive or image element (under the runtime
// folder, per user).
std::string MciDriveLockPath(const char* element);
} // namespace win32::audio
