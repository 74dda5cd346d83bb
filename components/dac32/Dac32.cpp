// The drive table, the drives and the copier over libcdio and its paranoia library.
#include "Dac32.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <strings.h>
#include <system_error>

// Shared between the calling thread and the read worker: the worker reports through the two
// atomics, while m_error stays with the calling thread. The starting values mean that no read is
// running and none has failed, so WaitRead on a fresh drive returns true at once.
struct CBaseCDState {
    CdIo_t* cdio = nullptr;
    std::thread reader;               // the running asynchronous read, if any
    std::atomic<bool> readDone{true};
    std::atomic<bool> readOk{true};
};

namespace {

// The first drive letter the table hands out (D:, after the floppies and the system disk).
constexpr int32_t kFirstLetter = 3;

// Cuts the text to size - 1 characters and ends it with a zero; a null text gives an empty string.
// size must be at least 1, since size - 1 is unsigned. strnlen stops at that limit, so a source
// field without its own terminator is not read past size - 1 bytes.
void CopyText(char* out, size_t size, const char* text) {
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

bool EndsWithNoCase(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    // The length test comes first: with a text shorter than the ending, text + n - m would point
    // before the text. For "x.cue" and ".cue" the comparison starts at 5 - 4 = 1.
    return n >= m && strcasecmp(text + n - m, end) == 0;
}

// libcdio's own log handler ends the process on an error (a damaged or missing image): errors
// are only told here and the opening fails.
void QuietLog(cdio_log_level_t level, const char* message) {
    // Messages below the error level are dropped without a trace.
    if (level >= CDIO_LOG_ERROR && message)
        std::fprintf(stderr, "Dac32: %s\n", message);
}

// Picks the libcdio driver by the file's ending; a name with none of the three endings is opened
// as a drive. The result is null when the opening fails, and otherwise belongs to the caller.
CdIo_t* OpenSource(const char* device) {
    // A function static runs its initialiser once, even with several threads, so the handler is in
    // place before the first opening here.
    static const bool logSet = (cdio_log_set_handler(QuietLog), true);
    (void)logSet;
    if (EndsWithNoCase(device, ".cue"))
        return cdio_open_cue(device);
    if (EndsWithNoCase(device, ".toc"))
        return cdio_open(device, DRIVER_CDRDAO);
    if (EndsWithNoCase(device, ".nrg"))
        return cdio_open(device, DRIVER_NRG);
    return cdio_open(device, DRIVER_DEVICE);
}

// The copier whose paranoia reads call back (the callback carries no context).
thread_local CDAC* t_running = nullptr;

} // namespace

// ---- the drive table --------------------------------------------------------------------

CMapDrive::CMapDrive(int32_t) {
    Reset();
}

CMapDrive::~CMapDrive() = default;

// Lists the drives first and the images after them, so an image's index depends on how many drives
// were found. Entries changed through SetInfo are lost.
void CMapDrive::Reset() {
    m_drives.clear();
    auto add = [this](const char* device, int32_t kind, const char* name) {
        // The zeroed record leaves host adapter, target and logical unit at 0, as well as the
        // caller's switch.
        TDriveInfo d{};
        const int32_t index = static_cast<int32_t>(m_drives.size());
        d.di_Words[0] = kFirstLetter + index;
        d.di_Words[1] = index;
        d.di_Words[5] = kind;
        CopyText(d.di_Device, sizeof d.di_Device, device);
        CopyText(d.di_Name, sizeof d.di_Name, name);
        // Letters end at Z (25), which leaves room for 23 entries: index 22 gives 3 + 22 = 25 and
        // is kept, index 23 would give 26 and is dropped.
        if (d.di_Words[0] < 26)
            m_drives.push_back(d);
    };
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** p = devices; *p; ++p)
            add(*p, 1, *p);
        // The list and its strings belong to libcdio; add has copied what the table needs by now.
        cdio_free_device_list(devices);
    }
    if (const char* images = std::getenv("MOVANTO_CD_IMAGES")) {
        std::string list = images;
        size_t at = 0;
        // The test is <= so that a list ending in ':' makes one last pass with an empty name,
        // which is passed over. "a.cue::b.toc" gives "a.cue", an empty name that is skipped, and
        // "b.toc".
        while (at <= list.size()) {
            const size_t end = list.find(':', at);
            const std::string one = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // A path too long for di_Device is left out rather than cut, because a cut path would
            // name another file.
            if (!one.empty() && one.size() < sizeof(TDriveInfo::di_Device)) {
                const size_t slash = one.find_last_of('/');
                // The shown name is what follows the last '/', or the whole entry when it has
                // none: "/cd/one.cue" is shown as "one.cue".
                add(one.c_str(), 2, one.c_str() + (slash == std::string::npos ? 0 : slash + 1));
            }
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
    }
}

int32_t CMapDrive::GetMaxDrives() const {
    return static_cast<int32_t>(m_drives.size());
}

// An empty table gives 0. Reset leaves word 2 at 0, so a filled table gives 1 until SetInfo stores
// a higher adapter number: with 0 and 2 in the table the result is 3.
int32_t CMapDrive::GetMaxHostAdapters() const {
    int32_t most = 0;
    for (const TDriveInfo& d : m_drives)
        most = std::max(most, d.di_Words[2] + 1);
    return most;
}

bool CMapDrive::GetInfo(int32_t index, TDriveInfo& info) const {
    if (index < 0 || index >= GetMaxDrives())
        return false;
    info = m_drives[static_cast<size_t>(index)];
    return true;
}

bool CMapDrive::SetInfo(int32_t index, const TDriveInfo& info) {
    if (index < 0 || index >= GetMaxDrives())
        return false;
    m_drives[static_cast<size_t>(index)] = info;
    // The record comes from the caller, whose texts may fill their fields to the last byte; both
    // are ended here so that they can be read as strings later.
    m_drives[static_cast<size_t>(index)].di_Device[sizeof info.di_Device - 1] = '\0';
    m_drives[static_cast<size_t>(index)].di_Name[sizeof info.di_Name - 1] = '\0';
    return true;
}

// ---- drives ----------------------------------------------------------------------------------

CBaseCD::CBaseCD() : m_state(std::make_unique<CBaseCDState>()) {}

// The worker of a CSCSICD uses this handle. The derived destructor runs first and joins it, so no
// read is under way when the handle is freed.
CBaseCD::~CBaseCD() {
    if (m_state && m_state->cdio)
        cdio_destroy(m_state->cdio);
}

int32_t CBaseCD::GetFirstTrack() const {
    return m_state->cdio ? cdio_get_first_track_num(m_state->cdio) : 0;
}

int32_t CBaseCD::GetLastTrack() const {
    return m_state->cdio ? cdio_get_last_track_num(m_state->cdio) : 0;
}

// m_error is set on every path, so a success also clears an earlier error.
bool CBaseCD::ReadTrackInfo(TTrackList& track) {
    if (!m_state->cdio) {
        m_error = DAC_ERR_NOT_READY;
        return false;
    }
    const int32_t first = GetFirstTrack(), last = GetLastTrack();
    const track_t t = track.TrackNummer;
    // The track number is checked against the disc's own range before the address calls, as a disc
    // need not start at track 1.
    if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK || t < first || t > last) {
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
        return false;
    }
    const lsn_t start = cdio_get_track_lsn(m_state->cdio, t);
    const lsn_t end = cdio_get_track_last_lsn(m_state->cdio, t);
    if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || end < start) {
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
        return false;
    }
    track.StartSektor = CCDAdress(start);
    // Both ends belong to the track: sectors 0 to 299 give 299 - 0 + 1 = 300.
    track.Laenge = end - start + 1;
    track.Flags = 0;
    // Start and length are already stored here, so a data track's record is complete although the
    // result is false.
    if (cdio_get_track_format(m_state->cdio, t) != TRACK_FORMAT_AUDIO) {
        track.Flags = 4;
        m_error = DAC_ERR_UNKNOWN_COMMAND; // not an audio track
        return false;
    }
    m_error = DAC_OK;
    return true;
}

// Maps libcdio's invalid track number to 0, so that a caller looping up to the result does nothing
// when the contents cannot be read.
int32_t CBaseCD::ReadMaxTracks() {
    const int32_t last = GetLastTrack();
    return last == CDIO_INVALID_TRACK ? 0 : last;
}

uint32_t CBaseCD::GetDiscSerial() {
    if (!m_state->cdio)
        return 0;
    const int32_t first = GetFirstTrack(), last = GetLastTrack();
    if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK || last < first)
        return 0;
    // Digit sums of each track's start second, the playing time, and the track count.
    uint32_t sum = 0;
    // The counter is wider than track_t, so the step past the last track cannot wrap around. A
    // track without an address gives up the whole serial.
    for (int32_t t = first; t <= last; ++t) {
        const lba_t lba = cdio_get_track_lba(m_state->cdio, static_cast<track_t>(t));
        if (lba == CDIO_INVALID_LBA)
            return 0;
        // An LBA counts 75 sectors a second and includes the two-second lead of 150 sectors. A
        // track at LBA 9000 starts at second 120 and adds 1 + 2 + 0 = 3.
        for (uint32_t n = static_cast<uint32_t>(lba) / 75; n; n /= 10)
            sum += n % 10;
    }
    const lba_t lead = cdio_get_track_lba(m_state->cdio, CDIO_CDROM_LEADOUT_TRACK);
    const lba_t begin = cdio_get_track_lba(m_state->cdio, static_cast<track_t>(first));
    if (lead == CDIO_INVALID_LBA || lead < begin)
        return 0;
    // Each address is cut to whole seconds before the subtraction, and the order matters: for 182
    // and 15150 this gives 202 - 2 = 200, while dividing the difference would give 199.
    const uint32_t seconds = static_cast<uint32_t>(lead / 75 - begin / 75);
    // Digit sum in the top byte, seconds in the middle two, track count in the lowest. One track
    // at LBA 150 with the lead-out at 15150 has sum 2, 200 seconds and count 1, hence 0x0200C801.
    return (sum % 0xFF) << 24 | seconds << 8 | static_cast<uint32_t>(last - first + 1);
}

// A constructor has no result to return, so the outcome is left in Lasterror. With no readable
// tracks the error is DAC_ERR_NO_CD but the handle stays open, and Init can ask again.
CSCSICD::CSCSICD(const TDriveInfo& info) {
    char device[sizeof info.di_Device];
    CopyText(device, sizeof device, info.di_Device);
    if (!*device) {
        m_error = DAC_ERR_DRIVE_NOT_FOUND;
        return;
    }
    m_state->cdio = OpenSource(device);
    if (!m_state->cdio) {
        m_error = DAC_ERR_NOT_READY;
        return;
    }
    const track_t n = cdio_get_num_tracks(m_state->cdio);
    m_error = n == CDIO_INVALID_TRACK || n == 0 ? DAC_ERR_NO_CD : DAC_OK;
}

CSCSICD::~CSCSICD() {
    // Joined here because the worker uses the handle that the base destructor frees, and because
    // destroying a std::thread that is still joinable ends the process.
    WaitRead();
}

bool CSCSICD::Init() {
    // The last read must be over before the disc is asked again. An error it leaves is replaced
    // below when there is a handle.
    WaitRead();
    if (!m_state->cdio)
        return false;
    const track_t n = cdio_get_num_tracks(m_state->cdio);
    m_error = n == CDIO_INVALID_TRACK || n == 0 ? DAC_ERR_NO_CD : DAC_OK;
    return m_error == DAC_OK;
}

bool CSCSICD::StartRead(CCDAdress start, int32_t count, void* buffer) {
    WaitRead();
    if (!m_state->cdio || !buffer || count <= 0 || start.GetHSG() < 0) {
        m_error = m_state->cdio ? DAC_ERR_SECTOR_NOT_FOUND : DAC_ERR_NOT_READY;
        return false;
    }
    const lsn_t discEnd = cdio_get_disc_last_lsn(m_state->cdio);
    // The last sector wanted is start + count - 1: 10 sectors from 100 end at 109. The whole range
    // is refused if it runs past the end, rather than shortened.
    if (discEnd == CDIO_INVALID_LSN || start.GetHSG() + count - 1 > discEnd) {
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
        return false;
    }
    // Both flags are cleared before the thread starts; done later, they could overwrite what a
    // quick worker has already reported.
    m_state->readDone = false;
    m_state->readOk = false;
    // The worker gets the address of the state, not of the drive object. The state outlives it
    // because the destructor joins first.
    CBaseCDState* state = m_state.get();
    try {
        state->reader = std::thread([state, start, count, buffer] {
            const bool ok = cdio_read_audio_sectors(state->cdio, buffer, start.GetHSG(),
                                                    static_cast<uint32_t>(count)) == DRIVER_OP_SUCCESS;
            state->readOk = ok;
            // Set after readOk, so whoever sees the read as done also sees its result.
            state->readDone = true;
        });
    } catch (const std::system_error&) {
        // No worker exists to set this flag, and a caller polling ReadFinished would otherwise
        // wait for ever.
        m_state->readDone = true;
        m_error = DAC_ERR_INTERNAL;
        return false;
    }
    return true;
}

bool CSCSICD::ReadFinished() const {
    return m_state->readDone;
}

// Joining is what makes the buffer ready for the caller. Without a read under way it returns at
// once with true, unless an unreported failure is left.
bool CSCSICD::WaitRead() {
    if (m_state->reader.joinable())
        m_state->reader.join();
    const bool ok = m_state->readOk;
    if (!ok)
        m_error = DAC_ERR_READ;
    // A second call after a failure returns true, though m_error keeps DAC_ERR_READ.
    m_state->readOk = true; // told once
    return ok;
}

TCDStatus CSCSICD::GetStatus() const {
    TCDStatus status;
    status.ready = m_state->cdio && cdio_get_num_tracks(m_state->cdio) != CDIO_INVALID_TRACK ? 1 : 0;
    status.error = m_error;
    return status;
}

// ---- the copier ------------------------------------------------------------------------------

CDAC::CDAC(CBaseCD* cd, CBaseWave* wave, CCDAdress start, int32_t length, int32_t overlap, int32_t retries,
           int32_t skip, int32_t)
    : m_cd(cd), m_wave(wave), m_start(start), m_length(length), m_overlap(overlap), m_retries(retries),
      m_skip(skip) {
    // The null test has to come first, as the next one uses cd. An error the drive still holds is
    // taken over and blocks the copy, for instance the one ReadTrackInfo leaves after meeting a
    // data track.
    if (!cd || !wave)
        m_error = DAC_ERR_INTERNAL;
    else if (cd->Lasterror() != DAC_OK)
        m_error = cd->Lasterror();
    else if (length <= 0 || start.GetHSG() < 0)
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
}

CDAC::~CDAC() = default;

namespace {

// What paranoia tells while it reads, as the copier's callbacks.
void ParanoiaCallback(long position, paranoia_cb_mode_t mode) {
    CDAC* dac = t_running;
    if (!dac)
        return;
    // paranoia counts in 16-bit samples, and a sector holds 2352 / 2 = 1176 of them: position
    // 11760 is sector 10.
    const int32_t sector = static_cast<int32_t>(position / (CD_FRAMESIZE_RAW / 2));
    switch (mode) {
    case PARANOIA_CB_VERIFY:
    case PARANOIA_CB_OVERLAP:
        dac->OnSyncOn();
        dac->OnSyncOff();
        break;
    case PARANOIA_CB_FIXUP_EDGE:
    case PARANOIA_CB_FIXUP_ATOM:
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
        // Corrections are told with their sector and the paranoia mode number; the disc troubles
        // below go through OnNotice, which carries neither.
        dac->OnNoticeAt(sector, static_cast<int32_t>(mode));
        break;
    case PARANOIA_CB_SCRATCH:
    case PARANOIA_CB_REPAIR:
    case PARANOIA_CB_SKIP:
    case PARANOIA_CB_READERR:
        dac->OnNotice();
        break;
    default:
        break;
    }
}

} // namespace

// Does nothing once m_error is set, so an object whose copy failed cannot be used for another try.
// Errors met before the loop return without any callback; from OnCopyStart on, OnCopyEnd follows
// on success, failure and abort alike.
void CDAC::Copy() {
    if (m_error != DAC_OK)
        return;
    CdIo_t* cdio = m_cd->State()->cdio;
    cdrom_drive_t* drive = cdio ? cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr) : nullptr;
    if (!drive) {
        m_error = DAC_ERR_NOT_READY;
        return;
    }
    struct DriveCloser {
        cdrom_drive_t* d;
        // Closes the paranoia drive but leaves the CdIo_t open, since that belongs to the CBaseCD.
        ~DriveCloser() { cdio_cddap_close_no_free_cdio(d); }
    } driveCloser{drive};
    if (cdio_cddap_open(drive) != 0) {
        m_error = DAC_ERR_NOT_READY;
        return;
    }
    const lsn_t discEnd = cdio_get_disc_last_lsn(cdio);
    if (discEnd == CDIO_INVALID_LSN || m_start.GetHSG() + m_length - 1 > discEnd) {
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
        return;
    }
    cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
    if (!paranoia) {
        m_error = DAC_ERR_NO_MEMORY;
        return;
    }
    // Declared after driveCloser and therefore destroyed before it: paranoia works on the drive
    // and has to be freed first.
    struct ParanoiaCloser {
        cdrom_paranoia_t* p;
        ~ParanoiaCloser() { cdio_paranoia_free(p); }
    } paranoiaCloser{paranoia};
    // The overlap acts as a switch here; its size is not passed on to paranoia.
    int mode = m_overlap > 0 ? PARANOIA_MODE_FULL : PARANOIA_MODE_DISABLE;
    if (!m_skip)
        mode |= PARANOIA_MODE_NEVERSKIP;
    cdio_paranoia_modeset(paranoia, mode);
    if (cdio_paranoia_seek(paranoia, m_start.GetHSG(), SEEK_SET) < 0) {
        m_error = DAC_ERR_SEEK;
        return;
    }
    // Kept and put back at the end, so that a copy started from within a callback on this thread
    // does not leave the outer one without its target.
    CDAC* previous = t_running;
    t_running = this;
    OnCopyStart();
    OnCopyPercent(0.0f);
    // The caller's count is held to 1..100 before scaling: 0 gives 20, 5 gives 100 and 1000 gives
    // 2000.
    const int retries = std::clamp(m_retries, 1, 100) * 20;
    for (int32_t i = 0; i < m_length; ++i) {
        // Called before the stop test, so a StopCopy made from OnIdle takes effect before another
        // sector is read.
        OnIdle();
        if (m_stop) {
            m_error = DAC_ERR_USER_ABORT;
            break;
        }
        OnReadingOn();
        // Returns one sector, in a buffer that belongs to paranoia and is not freed here.
        const int16_t* samples = cdio_paranoia_read_limited(paranoia, ParanoiaCallback, retries);
        OnReadingOff();
        if (!samples) {
            m_error = DAC_ERR_READ;
            break;
        }
        OnWritingOn();
        const bool written = m_wave->WriteSamples(samples, CD_FRAMESIZE_RAW);
        OnWritingOff();
        if (!written) {
            m_error = DAC_ERR_GENERAL;
            break;
        }
        // Counts the sector just written: the third of four tells 75, and the last one tells 100.
        OnCopyPercent(static_cast<float>(i + 1) * 100.0f / static_cast<float>(m_length));
    }
    OnCopyEnd();
    t_running = previous;
}

bool LoadASPI() {
    return cdio_init();
}

// Nothing is held here: each drive closes its own handle when destroyed.
void FreeASPI() {}
