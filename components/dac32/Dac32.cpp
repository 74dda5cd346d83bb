// The drive table, the drives and the copier over libcdio and its paranoia library.
#include "Dac32.h"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

struct CBaseCDState {
    CdIo_t* cdio = nullptr;
};

namespace {

// The first drive letter the table hands out (D:, after the floppies and the system disk).
constexpr int32_t kFirstLetter = 3;

void CopyText(char* out, size_t size, const char* text) {
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

bool EndsWithNoCase(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && strcasecmp(text + n - m, end) == 0;
}

CdIo_t* OpenSource(const char* device) {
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

void CMapDrive::Reset() {
    m_drives.clear();
    auto add = [this](const char* device, int32_t kind, const char* name) {
        TDriveInfo d{};
        const int32_t index = static_cast<int32_t>(m_drives.size());
        d.di_Words[0] = kFirstLetter + index;
        d.di_Words[1] = index;
        d.di_Words[5] = kind;
        CopyText(d.di_Device, sizeof d.di_Device, device);
        CopyText(d.di_Name, sizeof d.di_Name, name);
        if (d.di_Words[0] < 26)
            m_drives.push_back(d);
    };
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** p = devices; *p; ++p)
            add(*p, 1, *p);
        cdio_free_device_list(devices);
    }
    if (const char* images = std::getenv("MOVANTO_CD_IMAGES")) {
        std::string list = images;
        size_t at = 0;
        while (at <= list.size()) {
            const size_t end = list.find(':', at);
            const std::string one = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!one.empty() && one.size() < sizeof(TDriveInfo::di_Device)) {
                const size_t slash = one.find_last_of('/');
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
    m_drives[static_cast<size_t>(index)].di_Device[sizeof info.di_Device - 1] = '\0';
    m_drives[static_cast<size_t>(index)].di_Name[sizeof info.di_Name - 1] = '\0';
    return true;
}

// ---- drives ----------------------------------------------------------------------------------

CBaseCD::CBaseCD() : m_state(std::make_unique<CBaseCDState>()) {}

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

bool CBaseCD::ReadTrackInfo(TTrackList& track) {
    if (!m_state->cdio) {
        m_error = DAC_ERR_NOT_READY;
        return false;
    }
    const int32_t first = GetFirstTrack(), last = GetLastTrack();
    const track_t t = track.TrackNummer;
    if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK || t < first || t > last) {
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
        return false;
    }
    if (cdio_get_track_format(m_state->cdio, t) != TRACK_FORMAT_AUDIO) {
        m_error = DAC_ERR_UNKNOWN_COMMAND; // not an audio track
        return false;
    }
    const lsn_t start = cdio_get_track_lsn(m_state->cdio, t);
    const lsn_t end = cdio_get_track_last_lsn(m_state->cdio, t);
    if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || end < start) {
        m_error = DAC_ERR_SECTOR_NOT_FOUND;
        return false;
    }
    track.StartSektor = CCDAdress(start);
    track.Laenge = end - start + 1;
    m_error = DAC_OK;
    return true;
}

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

// ---- the copier ------------------------------------------------------------------------------

CDAC::CDAC(CBaseCD* cd, CBaseWave* wave, CCDAdress start, int32_t length, int32_t overlap, int32_t retries,
           int32_t skip, int32_t)
    : m_cd(cd), m_wave(wave), m_start(start), m_length(length), m_overlap(overlap), m_retries(retries),
      m_skip(skip) {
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
    struct ParanoiaCloser {
        cdrom_paranoia_t* p;
        ~ParanoiaCloser() { cdio_paranoia_free(p); }
    } paranoiaCloser{paranoia};
    int mode = m_overlap > 0 ? PARANOIA_MODE_FULL : PARANOIA_MODE_DISABLE;
    if (!m_skip)
        mode |= PARANOIA_MODE_NEVERSKIP;
    cdio_paranoia_modeset(paranoia, mode);
    if (cdio_paranoia_seek(paranoia, m_start.GetHSG(), SEEK_SET) < 0) {
        m_error = DAC_ERR_SEEK;
        return;
    }
    CDAC* previous = t_running;
    t_running = this;
    OnCopyStart();
    OnCopyPercent(0.0f);
    const int retries = std::clamp(m_retries, 1, 100) * 20;
    for (int32_t i = 0; i < m_length; ++i) {
        OnIdle();
        if (m_stop) {
            m_error = DAC_ERR_USER_ABORT;
            break;
        }
        OnReadingOn();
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
        OnCopyPercent(static_cast<float>(i + 1) * 100.0f / static_cast<float>(m_length));
    }
    OnCopyEnd();
    t_running = previous;
}

bool LoadASPI() {
    return cdio_init();
}

void FreeASPI() {}
