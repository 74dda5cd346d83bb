// Track files, track names and the digital preview of audio-CD tracks over the CD library.
#include "disc/CdTrackPreview.h"

#include "disc/CdAudioControl.h"

#include "audio/Playback.h"
#include "audio/TransportServices.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "imaging/RecordFields.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveRecordLayouts.h"
#include "model/records/ProjektInfo.h"
#include "win32/cddrives.h"

#include <mci.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

// The "fmt " chunk of a track file.
namespace cdafmt {
inline constexpr uint32_t kSize = 24;
inline constexpr recordfields::Field<uint16_t> Version{"version", 0};
inline constexpr recordfields::Field<uint16_t> Track{"track", 2};
inline constexpr recordfields::Field<uint32_t> Serial{"serial", 4};
inline constexpr recordfields::Field<uint32_t> StartSector{"startSector", 8};
inline constexpr recordfields::Field<uint32_t> LengthSectors{"lengthSectors", 12};
inline constexpr recordfields::BytesField StartMsf{"startMsf", 16, 4};
inline constexpr recordfields::BytesField LengthMsf{"lengthMsf", 20, 4};
inline constexpr recordfields::Span kFields[] = {Version.Info(),     Track.Info(),         Serial.Info(),
                                                 StartSector.Info(), LengthSectors.Info(), StartMsf.Info(),
                                                 LengthMsf.Info()};
} // namespace cdafmt
RECORD_FIELDS_CHECK(cdafmt);

namespace {

// Sectors as frames, seconds and minutes (75 frames a second), then a 0.
void PutMsf(uint8_t* out, uint32_t sectors) {
    out[0] = static_cast<uint8_t>(sectors % 75);
    out[1] = static_cast<uint8_t>(sectors / 75 % 60);
    out[2] = static_cast<uint8_t>(std::min<uint32_t>(sectors / 4500, 255));
    out[3] = 0;
}

// The position of the extension's dot in the file name of path (npos when none).
size_t ExtensionDot(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

} // namespace

int ParseCdaHeader(CdaRecord* out, const void* data, size_t size) {
    if (!out || !data)
        return 0;
    auto source = RiffMemory(data, size);
    TRiffForm form;
    if (!WalkRiffForm(*source, RiffFourCC("CDDA"), false, &form))
        return 0;
    // A short chunk tells no place on the disc; one running past the end is damaged.
    const TRiffChunk* fmt = form.Find(RiffFourCC("fmt "));
    if (!fmt || fmt->cut || fmt->pastForm || fmt->size < int64_t(cdafmt::kSize))
        return 0;
    const uint8_t* r = static_cast<const uint8_t*>(data) + fmt->offset;
    out->version = cdafmt::Version.Read(r);
    out->track = cdafmt::Track.Read(r);
    out->serial = cdafmt::Serial.Read(r);
    out->startSector = cdafmt::StartSector.Read(r);
    out->lengthSectors = cdafmt::LengthSectors.Read(r);
    std::memcpy(out->startMsf, r + cdafmt::StartMsf.offset, cdafmt::StartMsf.width);
    std::memcpy(out->lengthMsf, r + cdafmt::LengthMsf.offset, cdafmt::LengthMsf.width);
    return 1;
}

int ReadCdaHeader(CdaRecord* out, const char* path) {
    if (!out || !path || !*path)
        return 0;
    // Through the file functions: a track of a CD drive lies below the drive's root.
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // A track file is 44 bytes; a little more leaves room for chunks before "fmt ".
    std::string bytes(4096, '\0');
    DWORD got = 0;
    const BOOL read = ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    if (!read)
        return 0;
    bytes.resize(got);
    return ParseCdaHeader(out, bytes.data(), bytes.size());
}

std::string MakeCdaFile(const TTrackList& track, uint32_t discSerial) {
    uint8_t out[riffform::kSize + riffchunk::kSize + cdafmt::kSize] = {};
    uint8_t* chunk = out + riffform::kSize;
    uint8_t* fmt = chunk + riffchunk::kSize;
    riffform::Id.Write(out, RiffFourCC("RIFF"));
    riffform::Size.Write(out, static_cast<uint32_t>(sizeof out - riffchunk::kSize));
    riffform::Type.Write(out, RiffFourCC("CDDA"));
    riffchunk::Id.Write(chunk, RiffFourCC("fmt "));
    riffchunk::Size.Write(chunk, cdafmt::kSize);
    const uint32_t start = static_cast<uint32_t>(std::max(0, track.StartSektor.GetHSG()));
    const uint32_t length = static_cast<uint32_t>(std::max(0, track.Laenge));
    cdafmt::Version.Write(fmt, 1);
    cdafmt::Track.Write(fmt, track.TrackNummer);
    cdafmt::Serial.Write(fmt, discSerial);
    cdafmt::StartSector.Write(fmt, start);
    cdafmt::LengthSectors.Write(fmt, length);
    // The address counts the two seconds before the first track.
    PutMsf(fmt + cdafmt::StartMsf.offset, start + 150);
    PutMsf(fmt + cdafmt::LengthMsf.offset, length);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::vector<CdaListing> ListCdaFiles(CBaseCD& cd) {
    std::vector<CdaListing> out;
    const uint32_t serial = cd.GetDiscSerial();
    for (int32_t t = 1; t <= cd.ReadMaxTracks() && t <= 99; ++t) {
        TTrackList track;
        track.TrackNummer = static_cast<uint8_t>(t);
        if (!cd.ReadTrackInfo(track))
            continue; // a data track has no track file
        char name[16];
        std::snprintf(name, sizeof name, "Track%02d.cda", t);
        out.push_back({name, MakeCdaFile(track, serial)});
    }
    return out;
}

int32_t GetCdTrackNumber(const char* path) {
    if (!path)
        return 0;
    const std::string p = path;
    const size_t dot = ExtensionDot(p);
    if (dot == std::string::npos || dot < 2)
        return 0;
    const char a = p[dot - 2], b = p[dot - 1];
    if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
        return 0;
    return (a - '0') * 10 + (b - '0');
}

int MakeCdTrackName(std::string& out, const char* path) {
    out.clear();
    if (!path)
        return 0;
    CdaRecord record{};
    char text[64];
    if (ReadCdaHeader(&record, path) && record.serial != 0) {
        std::snprintf(text, sizeof text, "Disc_%08X_Track_%02d", record.serial, record.track);
        out = text;
        return 1;
    }
    const char* at = std::strstr(path, "Track");
    if (!at)
        return 0;
    at += 5;
    // As many digits as follow, kept from running past the 32-bit range.
    long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at)
        number = std::min(number * 10 + (*at - '0'), 0x7FFFFFFFL);
    std::snprintf(text, sizeof text, "Track_%02ld", number);
    out = text;
    return 1;
}

int32_t GetDriveInfo(TDriveInfo* out, CMapDrive& mapping, int32_t driveIndex, bool windowsNt) {
    if (driveIndex < 0 || driveIndex >= 26)
        return -1;
    // The table's index of the letter: the drive the mapping gives that letter.
    int32_t fromTable = -1;
    for (int32_t i = 0; i < mapping.GetMaxDrives(); ++i) {
        TDriveInfo d{};
        if (mapping.GetInfo(i, d) && d.di_Words[0] == driveIndex) {
            fromTable = d.di_Words[1];
            break;
        }
    }
    int32_t result = fromTable;
    if (windowsNt) {
        const int32_t adapters = mapping.GetMaxHostAdapters();
        for (int32_t i = 0; i < mapping.GetMaxDrives(); ++i) {
            TDriveInfo d{};
            if (mapping.GetInfo(i, d) && d.di_Words[0] == driveIndex && d.di_Words[2] >= adapters)
                result = d.di_Words[1];
        }
    }
    if (result < 0)
        return -1;
    if (out && !mapping.GetInfo(result, *out))
        return -1;
    if (result != fromTable)
        TraceLog("GetDriveInfo has corrected dac_index (%d -> %d)\n", fromTable, result);
    return result;
}

void ScaleCdSamples(int16_t* out, const int16_t* in, size_t count, double factor) {
    for (size_t i = 0; i < count; ++i) {
        const double v = static_cast<double>(in[i]) * factor;
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

// ---- the preview stream ----------------------------------------------------------------------

CdPreviewStream::CdPreviewStream(const TDriveInfo& drive, int32_t track, size_t bufferBytes, double volumeFactor)
    : m_bufferBytes(bufferBytes & ~size_t{3}), m_factor(volumeFactor), m_startTrack(track) {
    if (m_bufferBytes == 0 || track <= 0)
        return;
    m_reader = std::make_unique<CSCSICD>(drive);
    TTrackList first;
    first.TrackNummer = static_cast<uint8_t>(std::min(track, 255));
    if (!m_reader->Init() || track > 99 || !m_reader->ReadTrackInfo(first)) {
        m_reader.reset(); // no disc, or no audio track of that number
        return;
    }
    m_buffer.assign(m_bufferBytes + 2 * DAC_SECTOR_BYTES, 0);
}

CdPreviewStream::~CdPreviewStream() {
    if (m_reader)
        m_reader->WaitRead();
}

bool CdPreviewStream::IsOpen() const {
    return m_reader != nullptr;
}

int32_t CdPreviewStream::SectorsThatFit() const {
    return static_cast<int32_t>((m_buffer.size() - m_fill) / DAC_SECTOR_BYTES);
}

bool CdPreviewStream::ReadTrackInfoFixed(TTrackList& track) {
    const uint8_t number = track.TrackNummer;
    track = TTrackList{};
    track.TrackNummer = number;
    if (!m_reader->ReadTrackInfo(track) && track.Flags == 0)
        return false;
    if (track.Laenge == 0) {
        TTrackList next;
        next.TrackNummer = static_cast<uint8_t>(number + 1);
        if (!m_reader->ReadTrackInfo(next))
            return false;
        track.Laenge = next.StartSektor.GetHSG() - track.StartSektor.GetHSG();
        if (track.Laenge <= 0)
            return false;
    }
    return true;
}

bool CdPreviewStream::FindTrackAtPosition(TTrackList& found) {
    // The sector the listener hears next: the next sector to read less what waits in the buffer
    // (a sector's rest counts as the sector).
    const int32_t heard = m_position - static_cast<int32_t>((m_fill + DAC_SECTOR_BYTES - 1) / DAC_SECTOR_BYTES);
    const int32_t tracks = m_reader->ReadMaxTracks();
    for (int32_t t = 1; t <= tracks; ++t) {
        TTrackList track;
        track.TrackNummer = static_cast<uint8_t>(t);
        if (!ReadTrackInfoFixed(track))
            continue;
        if (heard < track.StartSektor.GetHSG() + track.Laenge) {
            found = track;
            return true;
        }
    }
    return false;
}

bool CdPreviewStream::Fill(void* out) {
    if (!out)
        return false;
    std::memset(out, 0, m_bufferBytes);
    if (!m_reader || m_buffer.empty())
        return false;
    if (m_pending) {
        const bool ok = m_reader->WaitRead();
        m_pending = false;
        if (ok) {
            m_fill += m_pendingBytes;
        }
        m_pendingBytes = 0;
    }
    if (m_startTrack > 0) {
        TTrackList start;
        start.TrackNummer = static_cast<uint8_t>(m_startTrack);
        if (!ReadTrackInfoFixed(start) || start.Flags != 0)
            return false;
        m_position = start.StartSektor.GetHSG();
        m_startTrack = 0;
        m_fill = 0;
    }
    TTrackList track;
    if (!FindTrackAtPosition(track) || track.Flags != 0 || !m_reader->GetStatus().ready)
        return false;
    const int32_t trackEnd = track.StartSektor.GetHSG() + track.Laenge;
    // Never read past the end of the disc's audio: the last audible track's end.
    int32_t audioEnd = trackEnd;
    for (int32_t t = track.TrackNummer + 1; t <= m_reader->ReadMaxTracks(); ++t) {
        TTrackList next;
        next.TrackNummer = static_cast<uint8_t>(t);
        if (!ReadTrackInfoFixed(next) || next.Flags != 0)
            break;
        audioEnd = next.StartSektor.GetHSG() + next.Laenge;
    }
    if (m_position != m_lastRead || m_fill < m_bufferBytes) {
        const int32_t count = std::min(SectorsThatFit(), audioEnd - m_position);
        if (count > 0 && m_reader->StartRead(CCDAdress(m_position), count, m_buffer.data() + m_fill) &&
            m_reader->WaitRead()) {
            m_position += count;
            m_fill += static_cast<size_t>(count) * DAC_SECTOR_BYTES;
        }
        m_lastRead = m_position;
    }
    if (m_fill == 0)
        return false;
    const size_t take = std::min(m_fill, m_bufferBytes);
    ScaleCdSamples(static_cast<int16_t*>(out), reinterpret_cast<const int16_t*>(m_buffer.data()), take / 2,
                   m_factor);
    std::memmove(m_buffer.data(), m_buffer.data() + take, m_fill - take);
    m_fill -= take;
    // One read ahead for the next buffer while this one plays.
    const int32_t ahead = std::min(SectorsThatFit(), audioEnd - m_position);
    if (ahead > 0 && m_reader->StartRead(CCDAdress(m_position), ahead, m_buffer.data() + m_fill)) {
        m_pending = true;
        m_pendingBytes = static_cast<size_t>(ahead) * DAC_SECTOR_BYTES;
        m_position += ahead;
        m_lastRead = m_position;
    }
    return true;
}

// ---- the program's preview ------------------------------------------------------------------

namespace {

// The preview volume: the mean of the current arrangement's two master gains, else 0.5.
double PreviewVolume() {
    const ProjektInfo* vip = GetCurrentVIP();
    if (!vip)
        return 0.5;
    return (static_cast<double>(vip->pi_MasterFX.mf_GainLeft) + vip->pi_MasterFX.mf_GainRight) / 2.0;
}
// One buffer of the preview: the engine's preview buffer of 8192 frames.
constexpr size_t kPreviewBufferBytes = 8192 * 4;

// The stream and the buffer it last filled, of which the engine takes what each of its buffers
// asks (the wave output's buffers are one such buffer, the ring buffer's quarters any size).
struct CdPreview {
    std::unique_ptr<CdPreviewStream> stream;
    std::vector<char> staged = std::vector<char>(kPreviewBufferBytes);
    size_t stagedBytes = 0, taken = 0;
    bool ended = false;
};
CdPreview g_preview;

// The engine's fill routine for play unit 0 while it previews a CD: the next bytes of the stream.
int32_t FillCdPreviewBuffer(PlayUnit* unit, char* buffer, int32_t bytes) {
    CdPreview& p = g_preview;
    if (!unit || !buffer || bytes <= 0 || !p.stream)
        return 0;
    int32_t written = 0;
    while (written < bytes) {
        if (p.taken == p.stagedBytes) {
            if (p.ended || !p.stream->Fill(p.staged.data())) {
                p.ended = true;
                break;
            }
            p.stagedBytes = p.staged.size();
            p.taken = 0;
        }
        const size_t n = std::min(p.stagedBytes - p.taken, static_cast<size_t>(bytes - written));
        std::memcpy(buffer + written, p.staged.data() + p.taken, n);
        p.taken += n;
        written += static_cast<int32_t>(n);
    }
    return written;
}

} // namespace

bool StopCdTrackPreview() {
    const bool was = IsCdTrackPreviewPlaying();
    if (was)
        AbortPlayback();
    if (PlayUnits[0].pu_Kind != PU_KIND_CD_PREVIEW || !IsPlayingFlagSet()) {
        g_preview.stream.reset();
        g_preview.stagedBytes = g_preview.taken = 0;
    }
    return was;
}

bool IsCdTrackPreviewPlaying() {
    return g_preview.stream && PlayUnits[0].pu_Kind == PU_KIND_CD_PREVIEW && IsPlayingFlagSet();
}

// The transport's start value chooses nothing here: the track path names where the play starts.
bool OpenCdTrackPreview(HWND mainWindow, const char* trackPath, int32_t) {
    const std::string device = CdDeviceOfTrackPath(trackPath);
    const int32_t track = GetCdTrackNumber(trackPath);
    if (device.empty() || track <= 0)
        return false;
    AbortPlayback();
    StopCdTrackPreview();
    CMapDrive mapping(1);
    TDriveInfo drive{};
    bool found = false;
    for (int32_t i = 0; i < mapping.GetMaxDrives() && !found; ++i)
        found = mapping.GetInfo(i, drive) && device == drive.di_Device;
    if (!found || GetDriveInfo(&drive, mapping, drive.di_Words[0], true) < 0)
        return false;
    auto stream = std::make_unique<CdPreviewStream>(drive, track, kPreviewBufferBytes, PreviewVolume());
    if (!stream->IsOpen())
        return false;
    g_preview.stream = std::move(stream);
    g_preview.stagedBytes = g_preview.taken = 0;
    g_preview.ended = false;
    SetPreviewSource(PU_KIND_CD_PREVIEW, &FillCdPreviewBuffer);
    StartWavePreview(nullptr, mainWindow, PU_KIND_CD_PREVIEW, 2, 16, nullptr, 0, 44100, 0, nullptr, nullptr);
    if (!IsCdTrackPreviewPlaying()) {
        g_preview.stream.reset();
        return false;
    }
    return true;
}

namespace {

bool g_cdConnected = false;      // GUI thread only
TTransportNeighbours g_cdBefore; // GUI thread only

} // namespace

namespace {

// The drive table's kind of a CD image (1 is a drive).
constexpr int32_t kImageDrive = 2;

// The CD images of the drive table as the platform's CD drives, each with its track files.
std::vector<win32::CdDrive> ListCdImageDrives() {
    std::vector<win32::CdDrive> drives;
    CMapDrive table(1);
    for (int32_t i = 0; i < table.GetMaxDrives(); ++i) {
        TDriveInfo d{};
        if (!table.GetInfo(i, d) || d.di_Words[5] != kImageDrive)
            continue;
        CSCSICD cd(d);
        if (!cd.Init())
            continue; // an image libcdio cannot read is no disc
        win32::CdDrive drive;
        drive.image = d.di_Device;
        drive.serial = cd.GetDiscSerial();
        for (CdaListing& f : ListCdaFiles(cd))
            drive.files.push_back({std::move(f.name), std::move(f.bytes)});
        drives.push_back(std::move(drive));
    }
    return drives;
}

} // namespace

void ConnectDiscToCdTracks(bool on) {
    win32::SetCdDriveListing(on ? &ListCdImageDrives : nullptr);
    TTransportNeighbours& n = TransportNeighbours();
    if (on && !g_cdConnected) {
        g_cdBefore = n;
        n.mciStop = [] {
            MCI::Stop();
            StopCdTrackPreview();
        };
        n.playCDTrackByName = [](const char* name) { return ToggleCdTrackPlay(name); };
        n.playCDTrackDigital = [](HWND owner, const char* name, int) {
            return OpenCdTrackPreview(owner, name, 0);
        };
        SetPreviewSource(PU_KIND_CD_PREVIEW, &FillCdPreviewBuffer);
        g_cdConnected = true;
    } else if (!on && g_cdConnected) {
        n.mciStop = g_cdBefore.mciStop;
        n.playCDTrackByName = g_cdBefore.playCDTrackByName;
        n.playCDTrackDigital = g_cdBefore.playCDTrackDigital;
        StopCdTrackPreview();
        SetPreviewSource(PU_KIND_CD_PREVIEW, nullptr);
        g_cdConnected = false;
    }
}
