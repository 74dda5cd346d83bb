// Audio-CD tracks: the ".cda" track file (RIFF form "CDDA" whose "fmt " chunk tells the track's
// place on the disc), the stable names of tracks, and the digital preview stream that reads a
// drive's sectors ahead and hands out volume-scaled 16-bit stereo buffers.
#pragma once

#include "Dac32.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the "fmt " chunk of a track file tells (read field by field from its stored layout): start
// and length also as frames, seconds, minutes (and a 0).
struct CdaRecord {
    uint16_t version;
    uint16_t track;
    uint32_t serial;
    uint32_t startSector;
    uint32_t lengthSectors;
    uint8_t startMsf[4];
    uint8_t lengthMsf[4];
};

// Reads up to 24 bytes of the "fmt " chunk of a RIFF "CDDA" image; 1 when read, 0 for anything
// else (no RIFF header, another form, no or a short chunk, chunk sizes past the end).
int ParseCdaHeader(CdaRecord* out, const void* data, size_t size);
// The same for a file; 0 when it cannot be read.
int ReadCdaHeader(CdaRecord* out, const char* path);
// The 44 bytes of the track file of a track of the table of contents.
std::string MakeCdaFile(const TTrackList& track, uint32_t discSerial);
// The track files of a disc: "TrackNN.cda" and its bytes, one per audio track, in order.
struct CdaListing {
    std::string name;
    std::string bytes;
};
std::vector<CdaListing> ListCdaFiles(CBaseCD& cd);

// The track number of a track path: the two digits before the extension; 0 when there are none.
int32_t GetCdTrackNumber(const char* path);
// "Disc_%08lX_Track_%02d" from a readable header with a serial, else "Track_%02ld" from the digits
// after "Track" in the path; 1 when a name was made. out is emptied when nothing was made.
int MakeCdTrackName(std::string& out, const char* path);

// The library's drive index for letter index driveIndex (0 = A:): the table's entry, replaced on
// Windows NT by the last drive of the mapping with that letter whose adapter is not below the
// mapping's adapter count. -1 for a letter index of 26 or more or a letter the table lacks.
int32_t GetDriveInfo(TDriveInfo* out, CMapDrive& mapping, int32_t driveIndex, bool windowsNt);

// Multiplies count 16-bit samples by factor, clipping to -32768..32767.
void ScaleCdSamples(int16_t* out, const int16_t* in, size_t count, double factor);

// The digital preview of a track: opened on a drive and a track, Fill hands out the next
// buffer; it plays on into the following tracks and ends at the disc's end or a data track.
class CdPreviewStream {
public:
    // bufferBytes is one output buffer's size; the read buffer holds it and two more sectors.
    CdPreviewStream(const TDriveInfo& drive, int32_t track, size_t bufferBytes, double volumeFactor);
    ~CdPreviewStream();
    CdPreviewStream(const CdPreviewStream&) = delete;
    CdPreviewStream& operator=(const CdPreviewStream&) = delete;

    bool IsOpen() const;
    // Fills out (bufferBytes, cleared first) with the next samples; false when the preview ended
    // (out then holds silence).
    bool Fill(void* out);

private:
    bool FindTrackAtPosition(TTrackList& found);
    bool ReadTrackInfoFixed(TTrackList& track);
    int32_t SectorsThatFit() const;

    std::unique_ptr<CSCSICD> m_reader;
    std::vector<uint8_t> m_buffer;
    size_t m_fill = 0;
    size_t m_bufferBytes;
    double m_factor;
    int32_t m_startTrack;
    int32_t m_position = 0; // the next sector to read
    int32_t m_lastRead = -1;
    bool m_pending = false;
    size_t m_pendingBytes = 0;
};

// Starts the digital preview of a CD track path ("<drive root>/TrackNN.cda") for the main window:
// stops what plays and plays the drive's sectors from the track on, at the preview volume (the
// mean of the current arrangement's master gains, 0.5 without one), through the wave output; false when the path is no track of a drive of the table.
bool OpenCdTrackPreview(HWND mainWindow, const char* trackPath, int32_t start);
// Stops the digital preview; true when one played.
bool StopCdTrackPreview();
bool IsCdTrackPreviewPlaying();

// Connects the transport's CD track entries (drive play, digital preview, stop) to these.
void ConnectDiscToCdTracks(bool on);
