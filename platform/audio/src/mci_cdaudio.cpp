// The CD audio device of the media control interface over libcdio: aliases opened on a drive or
// an image, the tracks/minutes/seconds/frames time format, and a player per drive that reads the
// audio sectors and writes them to the wave output on a thread of its own. A drive a program plays
// holds a lock file under the runtime folder, so that another program's play is told 291.
#include "mci.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void QuietLog(cdio_log_level_t level, const char* message) {
    // libcdio's own handler ends the process on an error; a bad image only fails to open.
    if (level >= CDIO_LOG_ERROR && message)
        std::fprintf(stderr, "cdaudio: %s\n", message);
}

// Only the text is lowered for the comparison, so the ending has to be passed in lower case.
bool EndsWithNoCase(const std::string& text, const char* end) {
    const size_t m = std::strlen(end);
    if (text.size() < m)
        return false;
    for (size_t i = 0; i < m; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - m + i])) != end[i])
            return false;
    return true;
}

CdIo_t* OpenSource(const std::string& element) {
    // A static local is set up once, even with several threads, and here that happens before the
    // first source is opened.
    static const bool logSet = (cdio_log_set_handler(QuietLog), true);
    (void)logSet;
    if (element.empty())
        return nullptr;
    CdIo_t* cd = nullptr;
    if (EndsWithNoCase(element, ".cue"))
        cd = cdio_open_cue(element.c_str());
    else if (EndsWithNoCase(element, ".toc"))
        cd = cdio_open(element.c_str(), DRIVER_CDRDAO);
    else if (EndsWithNoCase(element, ".nrg"))
        cd = cdio_open(element.c_str(), DRIVER_NRG);
    else
        cd = cdio_open(element.c_str(), DRIVER_DEVICE);
    // A source that opens but has no readable track list, such as a drive without a disc, counts
    // as a failure. Otherwise the caller owns the handle and must end it with cdio_destroy.
    if (cd && cdio_get_num_tracks(cd) == CDIO_INVALID_TRACK) {
        cdio_destroy(cd);
        cd = nullptr;
    }
    return cd;
}

// The drive's lock: held while this process plays it.
class DriveLock {
public:
    explicit DriveLock(const std::string& element) {
        // The close-on-exec flag keeps a started child process from inheriting the descriptor and
        // holding the lock on.
        m_fd = ::open(win32::audio::MciDriveLockPath(element.c_str()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The lock belongs to this opening of the file, so a second DriveLock on the same element
        // fails even within one process. It is tried without waiting, and on failure Held() is
        // false, just as when the file cannot be opened.
        if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~DriveLock() {
        // Closing the descriptor gives up the lock. The file itself stays, as its presence means
        // nothing.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// One drive playing a range of sectors through the wave output.
class Player {
public:
    // Takes over the disc handle and the lock. The stream starts its thread while it is being
    // constructed, and that thread calls Read, so all the members Read uses have to be declared,
    // and with that initialized, before it. A buffer holds 8 sectors of 2352 bytes, 18816 bytes or
    // about 107 ms of sound.
    Player(CdIo_t* cd, lsn_t from, lsn_t to, std::unique_ptr<DriveLock> lock)
        : m_cd(cd), m_next(from), m_to(to), m_lock(std::move(lock)),
          m_stream(8 * CDIO_CD_FRAMESIZE_RAW, [this](void* out, size_t bytes) { return Read(out, bytes); }) {}
    ~Player() {
        // Joins the thread first, because it could still be reading from the handle that is
        // destroyed next.
        m_stream.Stop();
        cdio_destroy(m_cd);
    }
    bool Playing() const { return m_stream.Playing(); }

private:
    // The next sectors; 0 at the range's end or an unreadable sector.
    size_t Read(void* out, size_t bytes) {
        // Only whole sectors are read. A full buffer asks for 8, and with 3 left in the range the
        // count is 3 and 7056 bytes are returned.
        const lsn_t count = std::min<lsn_t>(static_cast<lsn_t>(bytes / CDIO_CD_FRAMESIZE_RAW), m_to - m_next);
        if (count <= 0 ||
            cdio_read_audio_sectors(m_cd, out, m_next, static_cast<uint32_t>(count)) != DRIVER_OP_SUCCESS)
            return 0;
        // Moved on only after a successful read. Once the stream runs, only its thread uses this
        // position, so it needs no lock.
        m_next += count;
        return static_cast<size_t>(count) * CDIO_CD_FRAMESIZE_RAW;
    }

    CdIo_t* m_cd;
    lsn_t m_next, m_to;
    std::unique_ptr<DriveLock> m_lock;
    win32::audio::PcmStreamPlayer m_stream; // last: stops before the drive closes
};

// What an open command stores under its name. Several aliases can name the same element and then
// control the same player, while each keeps its own time format.
struct Alias {
    std::string element;
    bool tmsf = false; // else milliseconds
};

// Guards both maps. The player threads never take it, so a player can be joined while it is held.
std::mutex g_lock;
std::map<std::string, Alias> g_aliases;                    // by lower-case alias
std::map<std::string, std::unique_ptr<Player>> g_players; // by element

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Tokens(const char* command) {
    std::vector<std::string> out;
    const char* p = command;
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            break;
        std::string t;
        // A quoted part becomes one word without its quotes, so paths may contain spaces. A
        // missing end quote takes in the rest of the command, and two quotes with nothing between
        // them give an empty word.
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p)
                t += *p;
            if (*p)
                ++p;
        } else {
            for (; *p && !std::isspace(static_cast<unsigned char>(*p)); ++p)
                t += *p;
        }
        out.push_back(t);
    }
    return out;
}

MCIERROR Answer(char* text, UINT size, const std::string& value) {
    if (text && size) {
        // One byte is kept for the terminator, so a longer value is cut: "playing" in a buffer of
        // 5 becomes "play". The result is 0 in that case too.
        const size_t n = std::min<size_t>(value.size(), size - 1);
        std::memcpy(text, value.data(), n);
        text[n] = '\0';
    }
    return 0;
}

// A position "t[:m[:s[:f]]]" in tracks/minutes/seconds/frames, or milliseconds from the disc's
// start; CDIO_INVALID_LSN when it names no place of the disc.
lsn_t ParsePosition(CdIo_t* cd, const Alias& alias, const std::string& text) {
    std::vector<long> parts;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ':');) {
        // Only digits pass, so a sign is refused, and the limit of nine digits keeps std::stol
        // from going out of range.
        if (piece.empty() || piece.size() > 9 || !std::all_of(piece.begin(), piece.end(), ::isdigit))
            return CDIO_INVALID_LSN;
        parts.push_back(std::stol(piece));
    }
    if (parts.empty() || parts.size() > 4)
        return CDIO_INVALID_LSN;
    if (!alias.tmsf) {
        if (parts.size() != 1)
            return CDIO_INVALID_LSN;
        // A second has 75 sectors. 2000 ms give sector 150, and 1999 ms are rounded down to 149.
        return static_cast<lsn_t>(parts[0] * 75 / 1000);
    }
    const track_t first = cdio_get_first_track_num(cd), last = cdio_get_last_track_num(cd);
    // The number after the last track is allowed and means the disc's end, so that "to" can
    // include the last track.
    if (parts[0] < first || parts[0] > last + 1)
        return CDIO_INVALID_LSN;
    const lsn_t start = parts[0] == last + 1 ? cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK)
                                             : cdio_get_track_lsn(cd, static_cast<track_t>(parts[0]));
    // Parts left out count as 0, so "2" is the start of track 2. "2:1:30:10" is that start plus
    // (60 + 30) * 75 + 10 = 6760 sectors. The minutes have no upper limit here; play checks the
    // final range against the disc.
    parts.resize(4, 0);
    if (parts[2] > 59 || parts[3] > 74)
        return CDIO_INVALID_LSN;
    return start + static_cast<lsn_t>((parts[1] * 60 + parts[2]) * 75 + parts[3]);
}

MCIERROR Open(const std::vector<std::string>& t) {
    std::string element, alias, type;
    // Starts after the verb. The words alias and type take the word that follows them, and the
    // first other word is the element, whose upper and lower case is kept because it can be a
    // path.
    for (size_t i = 1; i < t.size(); ++i) {
        const std::string word = Lower(t[i]);
        if ((word == "alias" || word == "type") && i + 1 < t.size())
            (word == "alias" ? alias : type) = t[++i];
        else if (word == "shareable" || word == "wait")
            continue;
        else if (element.empty())
            element = t[i];
        else
            return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // The short form "cdaudio!element" names type and element in one word. The prefix is 8
    // characters long and is cut off.
    if (Lower(element).rfind("cdaudio!", 0) == 0) {
        type = "cdaudio";
        element = element.substr(8);
    }
    if (Lower(type) != "cdaudio")
        return MCIERR_INVALID_DEVICE_NAME;
    if (alias.empty())
        alias = element;
    if (element.empty() || alias.empty())
        return MCIERR_MISSING_PARAMETER;
    // Opened only to see that the disc can be read, then closed again; each play opens a handle of
    // its own. This is done before g_lock is taken, so a slow drive does not hold up the commands
    // for others.
    CdIo_t* cd = OpenSource(element);
    if (!cd)
        return MCIERR_HARDWARE;
    cdio_destroy(cd);
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_aliases.count(Lower(alias)))
        return MCIERR_DUPLICATE_ALIAS;
    // A drive that another program plays is not shared.
    if (!g_players.count(element) || !g_players[element]->Playing()) {
        DriveLock probe(element);
        if (!probe.Held())
            return MCIERR_MUST_USE_SHAREABLE;
    }
    // A new alias starts with the milliseconds format until a set command changes it.
    g_aliases[Lower(alias)] = Alias{element, false};
    return 0;
}

MCIERROR Run(const char* command, char* text, UINT size) {
    const std::vector<std::string> t = Tokens(command);
    if (t.empty())
        return MCIERR_UNRECOGNIZED_COMMAND;
    const std::string verb = Lower(t[0]);
    // Open takes g_lock itself, so it must be called before the lock below. The mutex is not
    // recursive, and taking it twice would hang.
    if (verb == "open")
        return Open(t);
    if (t.size() < 2)
        return MCIERR_MISSING_PARAMETER;
    std::unique_lock<std::mutex> guard(g_lock);
    if (verb == "close" && Lower(t[1]) == "all") {
        // Only the names go. Running players stay in g_players, as they do when a single alias is
        // closed.
        g_aliases.clear();
        return 0;
    }
    const auto found = g_aliases.find(Lower(t[1]));
    if (found == g_aliases.end())
        return MCIERR_INVALID_DEVICE_ID;
    // A reference into the map, valid only while the lock is held and the entry exists.
    Alias& alias = found->second;
    if (verb == "close") {
        g_aliases.erase(found); // the drive plays on
        return 0;
    }
    if (verb == "set") {
        if (t.size() == 5 && Lower(t[2]) == "time" && Lower(t[3]) == "format") {
            const std::string f = Lower(t[4]);
            if (f != "tmsf" && f != "milliseconds" && f != "ms")
                return MCIERR_OUTOFRANGE;
            alias.tmsf = f == "tmsf";
            return 0;
        }
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (verb == "stop") {
        std::unique_ptr<Player> player;
        if (auto p = g_players.find(alias.element); p != g_players.end()) {
            // The player is taken out of the map under the lock but destroyed after the unlock, so
            // other commands need not wait for its thread to end. The alias must not be used after
            // that point.
            player = std::move(p->second);
            g_players.erase(p);
        }
        guard.unlock();
        player.reset(); // waits for the player's thread
        return 0;
    }
    if (verb == "status") {
        const std::string what = t.size() > 2 ? Lower(t[2]) : "";
        if (what == "mode") {
            const auto p = g_players.find(alias.element);
            return Answer(text, size, p != g_players.end() && p->second->Playing() ? "playing" : "stopped");
        }
        // Meant for "status x number of tracks", which is five words. The disc is opened for the
        // count, so this works whether or not it is playing.
        if (what == "number" && t.size() == 5) {
            CdIo_t* cd = OpenSource(alias.element);
            if (!cd)
                return MCIERR_HARDWARE;
            const int n = cdio_get_num_tracks(cd);
            cdio_destroy(cd);
            return Answer(text, size, std::to_string(n));
        }
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (verb == "play") {
        CdIo_t* cd = OpenSource(alias.element);
        if (!cd)
            return MCIERR_HARDWARE;
        // Without from and to, the range runs from the first track to the lead-out, the whole
        // disc.
        lsn_t from = cdio_get_track_lsn(cd, cdio_get_first_track_num(cd));
        lsn_t to = cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK);
        for (size_t i = 2; i < t.size(); ++i) {
            const std::string word = Lower(t[i]);
            if ((word == "from" || word == "to") && i + 1 < t.size()) {
                // From here until the Player takes it over, the handle belongs to this function,
                // so each early return has to destroy it.
                const lsn_t at = ParsePosition(cd, alias, t[++i]);
                if (at == CDIO_INVALID_LSN) {
                    cdio_destroy(cd);
                    return MCIERR_OUTOFRANGE;
                }
                (word == "from" ? from : to) = at;
            } else if (word != "wait" && word != "notify") {
                cdio_destroy(cd);
                return MCIERR_UNRECOGNIZED_KEYWORD;
            }
        }
        const lsn_t end = cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK);
        // An end beyond the disc is cut to the lead-out, while a start there is an error. With the
        // tmsf format, "from 2 to 3" plays track 2 alone, because the end sector is not included.
        to = std::min(to, end);
        if (from < 0 || from >= to) {
            cdio_destroy(cd);
            return MCIERR_OUTOFRANGE;
        }
        // A play of this program's own drive replaces the one running.
        std::unique_ptr<Player> previous;
        if (auto p = g_players.find(alias.element); p != g_players.end()) {
            previous = std::move(p->second);
            g_players.erase(p);
        }
        // The old player has to be gone before the new lock is tried, because its own lock on the
        // same element would make that fail. All checks of the command come earlier, so a bad
        // position leaves the running sound alone.
        previous.reset();
        auto lock = std::make_unique<DriveLock>(alias.element);
        if (!lock->Held()) {
            cdio_destroy(cd);
            return MCIERR_MUST_USE_SHAREABLE;
        }
        g_players[alias.element] = std::make_unique<Player>(cd, from, to, std::move(lock));
        return 0;
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}

} // namespace

namespace win32::audio {

// The size is rounded down to whole 4-byte frames with one frame as the least, so 18818 becomes
// 18816. The thread starts in the body, after the initializer list has set the source it calls.
PcmStreamPlayer::PcmStreamPlayer(size_t bufferBytes, Source source)
    : m_bufferBytes(std::max<size_t>(bufferBytes & ~size_t{3}, 4)), m_source(std::move(source)) {
    m_thread = std::thread([this] { Run(); });
}

PcmStreamPlayer::~PcmStreamPlayer() {
    Stop();
}

// May be called more than once: Player's destructor calls it, then this class's own does, and the
// second call finds nothing to join. The source must not call it, since the thread would then wait
// for itself.
void PcmStreamPlayer::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PcmStreamPlayer::Run() {
    WAVEFORMATEX format{};
    // The format of CD audio, two channels of 16 bits at 44100 Hz, so sectors go to the output
    // unconverted.
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    HWAVEOUT out = nullptr;
    if (waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        // Also set when no output can be opened, so that the end of the thread is recorded on both
        // ways out.
        m_done = true;
        return;
    }
    constexpr size_t kBuffers = 4;
    // Neither vector may change its size while the loop runs, because the output keeps pointers to
    // the headers and their data.
    std::vector<std::vector<char>> data(kBuffers, std::vector<char>(m_bufferBytes));
    std::vector<WAVEHDR> headers(kBuffers);
    std::vector<bool> queued(kBuffers, false);
    bool ended = false;
    // Four buffers go round: one that has finished is unprepared, refilled and queued again. The
    // order of the sound is the order of the writes, so whichever buffer is free takes the next
    // part. After the source ends, the loop goes on until the queued buffers have played out.
    while (!m_stop) {
        bool anyQueued = false;
        for (size_t i = 0; i < kBuffers && !m_stop; ++i) {
            WAVEHDR& h = headers[i];
            if (queued[i]) {
                if (!win32::IsWaveHeaderDone(h)) {
                    anyQueued = true;
                    continue;
                }
                waveOutUnprepareHeader(out, &h, sizeof h);
                queued[i] = false;
            }
            if (ended)
                continue;
            // Cut to the buffer's size, so a source that reports more cannot make the header reach
            // past the data.
            const size_t got = std::min(m_source(data[i].data(), m_bufferBytes), m_bufferBytes);
            if (got == 0) {
                ended = true;
                continue;
            }
            h = WAVEHDR{};
            h.lpData = data[i].data();
            h.dwBufferLength = static_cast<DWORD>(got);
            if (waveOutPrepareHeader(out, &h, sizeof h) != MMSYSERR_NOERROR ||
                waveOutWrite(out, &h, sizeof h) != MMSYSERR_NOERROR) {
                ended = true;
                continue;
            }
            queued[i] = true;
            anyQueued = true;
        }
        if (!anyQueued && ended)
            break;
        // Short against the length of a buffer, about 107 ms for a Player, so a finished one is
        // refilled while the others still play.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a stop, buffers may still be queued. The reset hands them back, which has to happen
    // before they are unprepared and before the device is closed.
    waveOutReset(out);
    for (size_t i = 0; i < kBuffers; ++i)
        if (queued[i])
            waveOutUnprepareHeader(out, &headers[i], sizeof(WAVEHDR));
    waveOutClose(out);
    m_done = true;
}

std::string MciDriveLockPath(const char* element) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset and an empty variable both lead to /tmp. The user's number in the file name keeps
    // different users apart there.
    std::string folder = runtime && *runtime ? runtime : "/tmp";
    const std::string name = element ? element : "";
    char hash[32];
    // The hash turns an element, which can contain slashes, into 16 hex digits that fit in a file
    // name. It covers the text as given, so programs meet on one lock when they name the drive
    // alike.
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(name));
    return folder + "/movanto-cdaudio-" + std::to_string(getuid()) + "-" + hash + ".lock";
}

} // namespace win32::audio

MCIERROR mciSendStringA(const char* command, char* returnText, UINT returnSize, HWND) {
    // Emptied first, so that after an error or a command without an answer the caller reads an
    // empty string and not old contents.
    if (returnText && returnSize)
        returnText[0] = '\0';
    if (!command)
        return MCIERR_UNRECOGNIZED_COMMAND;
    return Run(command, returnText, returnSize);
}

BOOL mciGetErrorStringA(MCIERROR error, char* text, UINT size) {
    const char* message = nullptr;
    // Each code that Run and Open return has its text here, so a new code needs a case as well.
    // For an unknown code the result is FALSE and the caller's buffer is left as it was.
    switch (error) {
    case 0: message = "The specified command was carried out."; break;
    case MCIERR_INVALID_DEVICE_ID: message = "Invalid device ID."; break;
    case MCIERR_UNRECOGNIZED_KEYWORD: message = "Unknown command parameter."; break;
    case MCIERR_UNRECOGNIZED_COMMAND: message = "Unknown command."; break;
    case MCIERR_HARDWARE: message = "The device cannot be read (no disc or no drive)."; break;
    case MCIERR_INVALID_DEVICE_NAME: message = "The device type is not known."; break;
    case MCIERR_OUTOFRANGE: message = "The value is out of range."; break;
    case MCIERR_DUPLICATE_ALIAS: message = "The alias is already in use."; break;
    case MCIERR_MUST_USE_SHAREABLE: message = "The device is already in use by another application."; break;
    case MCIERR_MISSING_PARAMETER: message = "A parameter is missing."; break;
    default: return FALSE;
    }
    Answer(text, size, message);
    return TRUE;
}
