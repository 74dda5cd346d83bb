// The status line's bar while an import writes a sound file of its own (a video's sound track, a
// sound file decoded, or converted to the movie's rate): a long sound keeps a person waiting, so
// its bar moves, the window repaints between pieces and Escape cancels. The end is told in the
// status line, naming the written file; a failed write in a message.
#pragma once

#include <cstdint>

// How the last sound write of an import ended.
enum class SoundWriteEnd { Written, Cancelled, Failed };

class CSoundWriteProgress {
public:
    // sourcePath: the file whose sound is written (named in the bar's text); frames: its length
    // at rate; converted: the sound goes to another rate than the file's.
    CSoundWriteProgress(const char* sourcePath, int64_t frames, int32_t rate, bool converted);
    ~CSoundWriteProgress();
    CSoundWriteProgress(const CSoundWriteProgress&) = delete;
    CSoundWriteProgress& operator=(const CSoundWriteProgress&) = delete;

    // After done frames: false once the person cancelled.
    bool Step(int64_t done);
    bool Cancelled() const { return m_cancelled; }
    // The end, once the partial file is renamed or removed: written names wavePath in the status
    // line; a failure that is not a cancel shows its message (the partial file is gone).
    void Finish(bool written, const char* wavePath);

private:
    const char* m_source;
    int64_t m_frames;
    bool m_converted;
    bool m_own = false;     // the bar was started here (not a batch's bar around it)
    bool m_running = false; // a bar is shown for this write
    bool m_cancelled = false;
    bool m_finished = false;
};

// The message of a sound that could not be written into target (a file, or the folder it was to go
// into); nothing of it is left.
void ShowSoundWriteFailure(const char* sourcePath, const char* target);
// How the last write ended (Written before any), and how many writes have ended: a load that
// sees a write end other than Written has had its say (a cancel, or the failure's message).
SoundWriteEnd LastSoundWriteEnd();
uint32_t SoundWriteEndCount();
// Sounds shorter than this many seconds are written without a bar (they take a moment).
constexpr int32_t kSoundProgressSeconds = 20;
