// "Dac32": digital audio extraction from CD drives. The drive table names every drive the system
// finds (and the CD images listed in MOVANTO_CD_IMAGES, ':'-separated cue or toc files, after
// them), a drive object reads the table of contents, and the copier reads a range of audio
// sectors with error correction into the caller's wave writer, telling its progress through
// virtual callbacks that a caller overrides. Everything runs on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Error codes of Lasterror.
#define DAC_OK 0
#define DAC_ERR_UNKNOWN_DRIVE 1
#define DAC_ERR_NOT_READY 2
#define DAC_ERR_UNKNOWN_COMMAND 3
#define DAC_ERR_SEEK 6
#define DAC_ERR_SECTOR_NOT_FOUND 8
#define DAC_ERR_READ 11
#define DAC_ERR_GENERAL 12
#define DAC_ERR_NO_CD 14
#define DAC_ERR_CD_CHANGED 15
#define DAC_ERR_DRIVE_NOT_FOUND 256
#define DAC_ERR_NO_MEMORY 257
#define DAC_ERR_INTERNAL 258
#define DAC_ERR_ASPI 259
#define DAC_ERR_USER_ABORT 260

// Bytes of one audio sector: 588 stereo frames of 16 bits.
#define DAC_SECTOR_BYTES 2352

// A CD address in sectors from the start of the disc's first track (logical sector number).
class CCDAdress {
public:
    CCDAdress() = default;
    explicit CCDAdress(int32_t sector) : m_sector(sector) {}
    int32_t GetHSG() const { return m_sector; }
    void SetHSG(int32_t sector) { m_sector = sector; }
    CCDAdress operator+(int32_t n) const { return CCDAdress(m_sector + n); }

private:
    int32_t m_sector = 0;
};

// One drive's description. Words: 0 drive letter index (0 for A:), 1 table index, 2 host
// adapter, 3 target, 4 logical unit, 5 kind (1 a drive, 2 an image), 6 the caller's copy switch,
// 7 reserved.
struct TDriveInfo {
    int32_t di_Words[8];
    char di_Device[260]; // the device node or the image file
    char di_Name[64];    // vendor and model, or the image's file name
};

class CMapDrive {
public:
    explicit CMapDrive(int32_t mode);
    ~CMapDrive();
    // Builds the table anew.
    void Reset();
    int32_t GetMaxDrives() const;
    // Host adapters of the table: one past the highest adapter number its drives carry.
    int32_t GetMaxHostAdapters() const;
    // false for an index outside the table.
    bool GetInfo(int32_t index, TDriveInfo& info) const;
    bool SetInfo(int32_t index, const TDriveInfo& info);

private:
    std::vector<TDriveInfo> m_drives;
};

// The caller's wave writer: receives the 16-bit stereo samples of each sector in order.
class CBaseWave {
public:
    virtual ~CBaseWave() = default;
    // false stops the copy with DAC_ERR_GENERAL.
    virtual bool WriteSamples(const void* data, uint32_t bytes) = 0;
};

struct TTrackList {
    uint8_t TrackNummer = 0;
    CCDAdress StartSektor;
    int32_t Laenge = 0; // sectors
    int32_t Flags = 0;  // 0 an audio track, 4 a data track (its control bits)
};

// What a drive tells of itself: ready is non-zero while a readable disc is in it.
struct TCDStatus {
    int32_t ready = 0;
    int32_t error = 0;
};

struct CBaseCDState;

class CBaseCD {
public:
    virtual ~CBaseCD();
    int32_t Lasterror() const { return m_error; }
    int32_t GetFirstTrack() const;
    int32_t GetLastTrack() const;
    // The number of the disc's last track (0 without a disc).
    int32_t ReadMaxTracks();
    // Fills the start and length of the track whose number is set; false (with the error) when
    // the disc has no such audio track (a data track's record is filled, with its flag word).
    bool ReadTrackInfo(TTrackList& track);
    // The disc's serial number from its table of contents (the usual disc id sum); 0 without one.
    uint32_t GetDiscSerial();
    CBaseCDState* State() { return m_state.get(); }

protected:
    CBaseCD();
    std::unique_ptr<CBaseCDState> m_state;
    int32_t m_error = DAC_ERR_NOT_READY;
};

// A drive of the table (its device node or image file), opened when made.
// Reads run on a worker: StartRead returns at once, ReadFinished tells when the sectors are in
// the buffer, WaitRead waits for it; one read at a time (a new one waits for the last).
class CSCSICD : public CBaseCD {
public:
    explicit CSCSICD(const TDriveInfo& info);
    ~CSCSICD() override;
    // true when the drive holds a disc that can be read.
    bool Init();
    // Starts reading count sectors from start into buffer (count * DAC_SECTOR_BYTES bytes, kept
    // alive by the caller until the read finished); false when the read cannot start.
    bool StartRead(CCDAdress start, int32_t count, void* buffer);
    bool ReadFinished() const;
    // Waits for the running read; true when its sectors were all read.
    bool WaitRead();
    TCDStatus GetStatus() const;
};

struct CDACState;

class CDAC {
public:
    // Copies length sectors from start. The last four values: overlap in sectors (0 or 1 turns
    // full correction on), retries per sector, skip unreadable sectors (1) or fail, and a
    // reserved value.
    CDAC(CBaseCD* cd, CBaseWave* wave, CCDAdress start, int32_t length, int32_t overlap, int32_t retries,
         int32_t skip, int32_t reserved);
    virtual ~CDAC();
    CDAC(const CDAC&) = delete;
    CDAC& operator=(const CDAC&) = delete;

    int32_t Lasterror() const { return m_error; }
    // Runs the whole copy; the result is in Lasterror.
    void Copy();
    // Asks a running copy to stop at its next sector (the copy ends with DAC_ERR_USER_ABORT).
    void StopCopy() { m_stop = true; }

    // The callbacks, in their slot order.
    virtual void OnCopyStart() {}
    virtual void OnCopyPercent(float) {}
    virtual void OnReadingOn() {}
    virtual void OnReadingOff() {}
    virtual void OnSyncOn() {}
    virtual void OnSyncOff() {}
    virtual void OnWritingOn() {}
    virtual void OnWritingOff() {}
    virtual void OnNotice() {}
    virtual void WriteBufferUnderrun(CCDAdress) {}
    virtual void OnNoticeAt(int32_t, int32_t) {}
    virtual void OnNoticeRange(int32_t, int32_t) {}
    virtual void OnCopyEnd() {}
    virtual void OnIdle() {}

private:
    CBaseCD* m_cd;
    CBaseWave* m_wave;
    CCDAdress m_start;
    int32_t m_length;
    int32_t m_overlap, m_retries, m_skip;
    int32_t m_error = DAC_OK;
    bool m_stop = false;
};

// Bracket the use of the library; false when it cannot work.
bool LoadASPI();
void FreeASPI();
