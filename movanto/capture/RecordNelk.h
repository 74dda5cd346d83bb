// Audio recording through wave-in: the one recording unit of the program (a device opened with
// its buffers coming back to the main window as MM_WIM_DATA, each one written into the take's
// WAV with one 16-bit peak per channel for every 128 frames in its ".H0"), the numbering of the
// takes ("Take1", "Take2" ...) and their objects in the movie, and the audio recorder window
// "Enregistrement audio" with its device and quality lists, level meters and record controls.
#pragma once

#include <mmsystem.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;
class CWnd;
class CSubFileWriter;
struct IWOXVideoExport;

// Unit states.
constexpr int32_t kUnitClosed = 0;
constexpr int32_t kUnitOpened = 256;
constexpr int32_t kUnitPreloaded = 512;
constexpr int32_t kUnitStarted = 768;
constexpr int32_t kUnitReset = 1024;
// Buffer kinds.
constexpr int kMonitorBuffer = 1;
constexpr int kRecordBuffer = 2;
// Record flags.
constexpr uint32_t kRecordIntoMemory = 0x1;
constexpr uint32_t kRecordToFile = 0x2;
constexpr uint32_t kRecordMono = 0x240;
constexpr uint32_t kRecordStereo = 0x80;
// A take's file never grows beyond this.
constexpr int64_t kRecordFileLimit = 2140000000;
constexpr int kRecordSlots = 10;

struct RecordUnit;

struct WaveInBufferSlot {
    WAVEHDR* header = nullptr;
    int kind = 0;
    HWAVEIN wave = nullptr;
    uint8_t* data = nullptr;
    RecordUnit* unit = nullptr;
    int16_t index = 0;
};

struct RecordUnit {
    WAVEHDR headers[kRecordSlots] = {};
    WaveInBufferSlot slots[kRecordSlots] = {};
    std::vector<uint8_t> buffers[kRecordSlots];
    std::vector<int16_t> peaks; // the peaks of one buffer, channel after channel per block
    int32_t bufferBytes = 0;
    int32_t bufferCount = 0;
    int32_t state = kUnitClosed;
    int32_t bits = 16;
    int32_t bytesPerSample = 2;
    int32_t channels = 1;
    int32_t sampleRate = 44100;
    int32_t targetCount = 1;
    uint32_t recordFlags = 0;
    int64_t bytesWritten = 0;
    int64_t samplesWritten = 0;
    int32_t framesWritten = 0;
    int32_t peaksWritten = 0;
    int32_t deviceId = 0;
    HWND window = nullptr;
    HWAVEIN wave = nullptr;
    int32_t outstanding = 0;
    int32_t lastDone = -1;
    int32_t highestDone = -1;
    int32_t overruns = 0;
    int16_t levelLeft = 0;
    int16_t levelRight = 0;
    int32_t highestLevel = 0;
    int32_t framesRecorded = 0;
    uint32_t unitFlags = 0; // bit 1: a take is open
    // Frames of the last buffer that did not fill a whole peak block.
    std::vector<int16_t> peakCarry;
    // The take's files and the movie it goes into.
    std::string wavePath;
    IWOXVideoExport* writer = nullptr;
    CSubFileWriter* peakWriter = nullptr;
    ProjektInfo* arrangement = nullptr;
    int32_t takeStart = 0;
    int32_t takeTrack = 0;
    int32_t takeEnd = 0;
    // Told for every buffer written, with the levels of the buffer (0..32767).
    std::function<void(RecordUnit&)> onBuffer;
};

// The one unit of the program (GUI thread only).
RecordUnit& GlobalRecordUnit();

int OpenRecordUnit(RecordUnit* unit, int32_t sampleRate, int32_t bits, uint32_t recordFlags,
                   int32_t targetCount, int32_t deviceId, HWND callbackWindow, int32_t framesPerBuffer,
                   int32_t bufferCount, int reportErrors);
int PreloadRecordUnit(RecordUnit* unit, int kind);
int StartAIU(RecordUnit* unit, int playAlong);
void StopRecordUnit(RecordUnit* unit);
void CloseRecordUnit(RecordUnit* unit);
int QueueRecordBuffer(WAVEHDR* header, int32_t bytes, int kind);
// The main window's MM_WIM_DATA.
void OnWaveInData(HWAVEIN wave, WAVEHDR* header);
// 1 when the buffer was written (peaks measured; the levels set).
int WriteRecordBuffer(RecordUnit* unit, WaveInBufferSlot* slot);
// Opens the take's WAV and ".H0" (the folder is made when missing); the take goes at position on
// the track of the arrangement (null: no movie). 1, or 0 with the reason shown.
int PrepareRecordTargets(RecordUnit* unit, ProjektInfo* arrangement, const std::string& wavePath,
                         int32_t position, int32_t track);
// Closes the take's files; kept, the WAV becomes an object of the movie at the take's position
// with a marker and a range "Take<n>"; discarded, the files go. The object, or null.
PlayListEntry* FinishRecordTake(RecordUnit* unit, bool keep, bool withUndo);

// --- Rules of the recorder ---

// A rate index (0 22050, 1 32000, 2 44100, 3 48000, 4 88200, 5 96000, 6 11025, 7 16000), or a rate
// in Hz given negative, to the index; any other index counts as 2.
int SampleRateIndexFor(int indexOrNegativeRate);
int32_t RateOfIndex(int index);
// One more than the highest n of the names "Take<n>" (any case); 1 without any.
int32_t NextTakeNumber(const std::vector<std::string>& names);
// The names of the movie's markers, ranges and objects.
std::vector<std::string> TakeNamesOf(ProjektInfo* arrangement);
// The next free record file name of a stem: "<stem without its trailing number><digit><nnn>";
// taken(candidate) says whether a name is used.
std::string MakeRecordFileName(const std::string& stem, const std::function<bool(const std::string&)>& taken);
// The time left in free bytes at 16 bits: "hh:mm:ss:ff", frames at the frame rate.
std::string FormatRecordCapacity(int64_t freeBytes, bool stereo, int32_t rate, double frameRate);
// The quality entries a device offers (its dwFormats) and their rates.
std::vector<int> OfferedQualities(DWORD formats);
int32_t QualityRate(int entry);
// "44.1 kHz, Stereo,  172.3kBps"; empty for rate 0.
std::string FormatQualityText(int32_t rate, bool mono);

// Objects of a track that a new take covers, d the crossfade length.
struct TakeCover {
    enum Kind { Keep, Delete, CutFront, Split } kind = Keep;
    int32_t newStart = 0; // CutFront: where the object now starts; Split: where the second part starts
    int32_t splitAt = 0;  // Split: the end of the first part
};
TakeCover ReplaceObjectUnderTake(int32_t objectStart, int32_t objectEnd, int32_t position, int32_t length,
                                 int32_t d);
// Applies it to the objects of the track under the take.
void ReplaceObjectsUnderTake(ProjektInfo* arrangement, int32_t track, int32_t position, int32_t length,
                             int32_t d);

// --- The recorder window ---

// Opens (or shows) "Enregistrement audio" over the project; the window, or null.
CWnd* OpenAudioRecorder(ProjektInfo* project, CWnd* parent, const char* folder, int takeMode);
void CloseAudioRecorder();
// Starts the system's recording mixer: 1 when it started, else message 3303 and 0.
int RunRecordingMixer();
// Hands MM_WIM_DATA from the main window to the recording unit.
void ConnectAudioRecorder(bool connect);
