// The DV camcorder of this platform: no IEEE 1394 bus exists here, so the device's tape is a raw
// DV file (named by MOVANTO_DV_TAPE). What the device filter is built from, open for tests: the
// tape (frames read and written in place), the transport (mode and head position on a clock of
// milliseconds), the position as absolute track number and time code, and the AV/C control
// commands the device takes through ED_RAW_EXT_DEV_CMD.
#pragma once

#include "edevdefs.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace dshow {

constexpr int kDvPalFrameBytes = 144000;  // 625/50: 12 DIF sequences of 150 blocks
constexpr int kDvNtscFrameBytes = 120000; // 525/60: 10 sequences

// The tracks a frame takes on tape: 12 (625/50) or 10 (525/60); the absolute track number of a
// frame is its index times that.
inline int DvTracksPerFrame(bool pal) {
    return pal ? 12 : 10;
}
inline uint32_t DvFrameToAtn(int64_t frame, bool pal) {
    return uint32_t(frame * DvTracksPerFrame(pal));
}
inline int64_t DvAtnToFrame(uint32_t atn, bool pal) {
    return int64_t(atn / uint32_t(DvTracksPerFrame(pal)));
}
// A frame index as a time code 0xHHMMSSFF in binary-coded decimal: 25 frames a second, or 30
// with two frame numbers dropped at each minute but every tenth (525/60).
uint32_t DvFrameToTimecodeBcd(int64_t frame, bool pal);

// One AV/C control command of the tape subunit (8 bytes): the track a seek goes to
// ("00 20 52 20 p0 p1 p2 FF", the position least significant first, bit 0 the blank flag), or
// nothing for any other command, a wrong length or a malformed one.
std::optional<uint32_t> ParseAvcAtnSeek(const uint8_t* bytes, size_t length);

// The 625/50 flag (DSF) of a DV frame's header block; false for 525/60.
bool DvFrameIsPal(const uint8_t* frame);
// The DVINFO packs of a frame: AAUX source and control (0x50, 0x51) of both halves, VAUX source
// and control (0x60, 0x61); zero where the frame lacks them. Beside them the VAUX recording date
// and time (0x62, 0x63), whose change marks a new scene.
struct DvInfoPacks {
    uint32_t aauxSrc = 0, aauxCtl = 0, aauxSrc1 = 0, aauxCtl1 = 0, vauxSrc = 0, vauxCtl = 0;
    uint32_t vauxRecDate = 0, vauxRecTime = 0;
};
DvInfoPacks ReadDvInfoPacks(const uint8_t* frame, int frameBytes);
// Whether a frame with the recording date and time packs (date, time) begins a new recording after
// a frame with (previousDate, previousTime): the date changed, or the time of day is neither the
// previous frame's nor the second after it. Frames without the packs (0) begin none.
bool DvRecordingBreak(uint32_t previousDate, uint32_t previousTime, uint32_t date, uint32_t time);

// The sound of a DV frame: its rate and the sample frames it holds (from the AAUX source pack);
// rate 0 for sound this platform does not take out (12-bit, or no pack).
struct DvSoundFormat {
    int rate = 0;
    int samples = 0;
};
DvSoundFormat ReadDvSoundFormat(const uint8_t* frame, int frameBytes);
// The frame's two channels as interleaved 16-bit samples; the sample frames written (at most
// capacity).
int ExtractDvSound(const uint8_t* frame, int frameBytes, int16_t* out, int capacity);

// The sample frames the sound of frame index holds at 48 kHz: 1920 (625/50), or 1600 and four
// times 1602 in turn (525/60).
int DvSoundSamplesOfFrame(int64_t index, bool pal);
// Interleaved 16-bit stereo sound written into a frame's audio blocks in the order IEC 61834
// shuffles them, with the AAUX source and control packs (0x50, 0x51) saying its rate and count
// (-32768, the code of a lost sample, is written as -32767);
// false for a frame of neither size, a rate other than 48, 44.1 or 32 kHz, or a count the pack
// cannot say (the fewest of the rate and up to 63 more).
bool InsertDvSound(uint8_t* frame, int frameBytes, const int16_t* samples, int count, int rate);

// The DV Multiplexer (registered with the capture classes): "Video" (MEDIATYPE_Video 'dvsd' frames)
// and "Audio" (16-bit stereo PCM at 48 kHz) in, "Output" (MEDIATYPE_Interleaved 'dvsd') out. Each
// frame goes out with the sound received for it written in (the sound is delivered before its
// frame; what is missing is silence); without a sound input the frames pass unchanged.
DEFINE_GUID(CLSID_DVMux, 0x129D7E40, 0xC10D, 0x11D0, 0xAF, 0xB9, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);

// The DV Splitter (registered with the capture classes): 'iavs' in, "DVVidOut0" (the frames as
// MEDIATYPE_Video 'dvsd') and "AudOut00" (16-bit stereo PCM) out.
DEFINE_GUID(CLSID_DVSplitter, 0x4EB31670, 0x9FC6, 0x11CF, 0xAF, 0x6E, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);

// The tape: a raw DV file. Open checks it with libavformat's dv demuxer (a file that is not DV is
// no tape) and counts its whole frames (a cut frame at the end is left off).
class DvTape {
public:
    DvTape() = default;
    ~DvTape();
    DvTape(const DvTape&) = delete;
    DvTape& operator=(const DvTape&) = delete;

    // S_OK, or E_FAIL when the file cannot be opened or is not DV.
    HRESULT Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    bool Pal() const { return m_pal; }
    int FrameBytes() const { return m_pal ? kDvPalFrameBytes : kDvNtscFrameBytes; }
    int64_t Frames() const;
    // The frame at index into out (FrameBytes() bytes); false past the end.
    bool ReadFrame(int64_t index, uint8_t* out) const;
    // A frame written at index (the tape grows at its end); false when it cannot be written or
    // is not a whole frame of the tape's system.
    bool WriteFrame(int64_t index, const uint8_t* frame, size_t bytes);

private:
    int m_fd = -1;
    bool m_pal = true;
    mutable std::mutex m_lock; // guards m_frames
    int64_t m_frames = 0;
};

// The transport: its mode and the head's position (in frames) on a clock of milliseconds. Play
// moves one frame per frame period, the fastest plays five, wind and rewind twenty (no picture);
// a step moves one frame and freezes; record moves only as frames are recorded. The head stops
// at either end of the tape (the mode becomes stop).
class DvTransport {
public:
    void Reset(int64_t frames, bool pal, uint64_t nowMs);
    // ED_MODE_*; false for a mode the transport does not have.
    bool SetMode(long mode, uint64_t nowMs);
    long Mode(uint64_t nowMs);
    int64_t Position(uint64_t nowMs);
    // The head put on a frame (clamped to the tape), the mode kept.
    void Seek(int64_t frame, uint64_t nowMs);
    // One frame recorded: the frame it goes to, the head moved past it; -1 unless recording.
    int64_t TakeRecordPosition(uint64_t nowMs);
    void SetFrames(int64_t frames) { m_frames = frames; }
    // Frames a second times 1000 per frame period: 40 ms or 33.367 ms.
    double FramePeriodMs() const { return m_pal ? 40.0 : 1001.0 / 30.0; }
    // Frames per frame period at this mode: 1 play, 5 fastest, 20 wind, negative backwards.
    static int Speed(long mode);
    static bool ShowsPicture(long mode);

private:
    // Frames the head moved since m_since at this mode.
    int64_t Moved(uint64_t nowMs) const;
    // The head stopped at an end it ran into.
    void Settle(uint64_t nowMs);
    // m_base and m_since moved to now.
    void Rebase(uint64_t nowMs);

    long m_mode = ED_MODE_STOP;
    int64_t m_base = 0;   // the frame under the head at m_since
    uint64_t m_since = 0; // ms
    int64_t m_frames = 0;
    bool m_pal = true;
};

} // namespace dshow
