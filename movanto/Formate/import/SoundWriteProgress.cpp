#include "Formate/import/SoundWriteProgress.h"

#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <cstdio>
#include <string>

namespace {

constexpr UINT IDS_SOUND_CONVERTING = 9970; // "Conversion du son de « %s »..."
constexpr UINT IDS_SOUND_READING = 9971;    // "Lecture du son de « %s »..."
constexpr UINT IDS_SOUND_CONVERTED = 9972;  // "Son converti : %s"
constexpr UINT IDS_SOUND_WRITTEN = 9973;    // "Son écrit : %s"
constexpr UINT IDS_SOUND_CANCELLED = 9974;  // "Importation annulée : ..."
constexpr UINT IDS_SOUND_FAILED = 9975;     // "Le son du fichier\n%s\nn'a pas pu être écrit..."
// The bar's range: fine enough for its pixels, far from the 32-bit positions of long files.
constexpr int32_t kSteps = 1000;

SoundWriteEnd g_last = SoundWriteEnd::Written;
uint32_t g_ends = 0;

std::string NameOf(const char* path) {
    return FileNameOfPath(path ? path : "");
}

std::string Formatted(UINT id, const char* fallback, const std::string& a, const std::string& b = {}) {
    char text[1400];
    std::snprintf(text, sizeof text, LoadResStringDefault(id, fallback), a.c_str(), b.c_str());
    return text;
}

// The status line and the requesters are the window's thread's; another thread's write is
// only recorded.
void ShowInStatusLine(const std::string& text) {
    ShowStatusMessage(text.c_str());
    if (IsGuiThread())
        SetMainFrameInfoText(text.c_str());
}

} // namespace

CSoundWriteProgress::CSoundWriteProgress(const char* sourcePath, int64_t frames, int32_t rate, bool converted)
    : m_source(sourcePath), m_frames(frames), m_converted(converted) {
    // The bar pumps the window's paints: only the window's own thread may, and only for a sound
    // long enough to keep a person waiting.
    if (!IsGuiThread() || rate <= 0 || frames < int64_t(rate) * kSoundProgressSeconds)
        return;
    m_running = true;
    SetContinueFlag(true);
    // A batch's bar around this import goes on counting its files: this write only pumps and
    // listens for Escape under it.
    if (IsStatusProgressRunning())
        return;
    m_own = true;
    const std::string text =
        m_converted ? Formatted(IDS_SOUND_CONVERTING, "Conversion du son de « %s »...", NameOf(sourcePath))
                    : Formatted(IDS_SOUND_READING, "Lecture du son de « %s »...", NameOf(sourcePath));
    StartStatusProgressText(0, kSteps, text.c_str(), 0, 0, PROGRESS_MODE_TIME);
}

CSoundWriteProgress::~CSoundWriteProgress() {
    if (m_own)
        EndStatusProgress();
}

bool CSoundWriteProgress::Step(int64_t done) {
    if (!m_running || m_cancelled)
        return !m_cancelled;
    const int32_t at =
        m_own ? int32_t(m_frames > 0 ? done * kSteps / m_frames : 0) : GetStatusProgressState().position;
    // Pumps the paints; a held Escape clears the continue flag.
    UpdateStatusProgress(at, 1);
    m_cancelled = !GetContinueFlag();
    return !m_cancelled;
}

void CSoundWriteProgress::Finish(bool written, const char* wavePath) {
    if (m_finished)
        return;
    m_finished = true;
    if (m_own) {
        EndStatusProgress();
        m_own = false;
    }
    if (written) {
        ++g_ends;
        g_last = SoundWriteEnd::Written;
        ShowInStatusLine(m_converted ? Formatted(IDS_SOUND_CONVERTED, "Son converti : %s", NameOf(wavePath))
                                     : Formatted(IDS_SOUND_WRITTEN, "Son écrit : %s", NameOf(wavePath)));
    } else if (m_cancelled) {
        ++g_ends;
        g_last = SoundWriteEnd::Cancelled;
        ShowInStatusLine(LoadResStringDefault(
            IDS_SOUND_CANCELLED, "Importation annulée : aucun fichier de son n'a été conservé."));
    } else {
        ShowSoundWriteFailure(m_source, wavePath);
    }
}

void ShowSoundWriteFailure(const char* sourcePath, const char* target) {
    const std::string text = Formatted(IDS_SOUND_FAILED,
                                       "Le son du fichier\n%s\nn'a pas pu être écrit dans\n%s\nAucun fichier "
                                       "inachevé n'a été conservé.",
                                       sourcePath ? sourcePath : "", target ? target : "");
    ++g_ends;
    g_last = SoundWriteEnd::Failed;
    ShowStatusMessage(text.c_str());
    if (IsGuiThread())
        RequesterMessage(text.c_str());
    else
        TraceLog("%s(%d) %s\n", "SoundWriteProgress", __LINE__, text.c_str());
}

SoundWriteEnd LastSoundWriteEnd() {
    return g_last;
}

uint32_t SoundWriteEndCount() {
    return g_ends;
}
