// The start values of the persistent settings record, its folders and the dither noise table.
#include "audio/samples/SaveSampleBase.h"

#include "core/ProgramPaths.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The single record that the three functions below fill in place, without a lock.
TSaveSampleBase SaveSampleBase;

namespace {

constexpr uint8_t kArrangerGrey = 192;

// The classic 15-bit linear congruential generator: the table is the same on every start.
class NoiseRandom {
public:
    // Unsigned arithmetic wraps at 2^32, which the generator relies on. The result is bits 16 to
    // 30 of the state, so 0 to 32767: from the start state 1 the first state is 2745024, which
    // gives 41.
    int32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFFu);
    }

private:
    uint32_t m_state = 1;
};

// An empty folder stays empty instead of turning into the root "/", so callers can still test the
// result for emptiness.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The terminating zero needs a place too, so the longest value accepted has SSB_FOLDER_SIZE - 1
// characters. A refused value leaves the field as it was.
bool Put(char* field, const std::string& value) {
    if (value.size() >= SSB_FOLDER_SIZE)
        return false; // refused, never cut: a cut folder would point elsewhere
    std::memcpy(field, value.c_str(), value.size() + 1);
    return true;
}

} // namespace

// Overwrites the fields it names whatever they held, so it has to run before stored settings are
// applied. Folders and the noise table are left to the two functions below; BuildNoiseTable reads
// the noise kind chosen here and must therefore come later.
void SetSaveSampleBaseDefaults() {
    TSaveSampleBase& s = SaveSampleBase;
    s.ssb_StudioBuffer = 32768;
    s.ssb_StudioBufferDirectSound = 8192;
    s.ssb_PlayBufferNumber = 2;
    s.ssb_TestBuffer1 = 4096;
    s.ssb_TestBuffer2 = 2048;
    s.ssb_MaxWaveLen = 2097152;
    s.ssb_RecordDevice = 0;
    s.ssb_AlwaysSnapToFrames = 1;
    s.ssb_RecordSamplingrate = 2;
    s.ssb_SyncFX = 1.0;
    s.ssb_CDImportDriveIndex = 0;
    s.ssb_VideoCacheWidth = INT32_MIN;
    s.ssb_VideoCacheHeight = 72;
    s.ssb_TimeWindowFont = 255;
    s.ssb_TimeWindowBack = 0;
    s.ssb_TimeWindowFlags = 18;
    s.ssb_TrackNumber = 2;
    s.ssb_Volume = 0;
    s.ssb_UseCustomSettings = 1;
    s.ssb_AutoSaveActive = 1;
    s.ssb_AutoSaveOverwrite = 0;
    // The default video standard is PAL until the settings say otherwise.
    s.ssb_FrameRate = 25.0;
    s.ssb_VideoWidth = 720;
    s.ssb_VideoHeight = 576;
    // The picture shape is kept apart from the pixel counts: 720 / 576 is 1.25, not 4:3, so the
    // pixels are not square. The operands are floating point because 4 / 3 in integers would give
    // 1.
    s.ssb_AspectRatio = 4.0 / 3.0;
    s.ssb_SampleRate = 48000;
    s.ssb_PlayLoop = 1;
    s.ssb_SpecialPictureAdaption = 0;
    s.ssb_AntiCroppingShowFrame = 0;
    for (int32_t& p : s.ssb_AntiCroppingPercent)
        p = 0;
    s.ssb_VideoRenderStretchThreshold = 0;
    s.ssb_PreviewTransitions = 1;
    s.ssb_UseMultiMediaTimerForVideoPlayback = 0;
    s.ssb_DynamicFrameCacheSize = 2;
    s.ssb_UseDynamicFrameCache = 0;
    s.ssb_MaxFrameCaches = 0;
    s.ssb_NumberOfPreLoadFrames = 0;
    s.ssb_NumberOfReLoadFrames = 0;
    s.ssb_CursorDrawMode = 0;
    // 192 x 1024 x 1024.
    s.ssb_ProcessWorkingSize = 201326592;
    s.ssb_InFrameBlockSize = 0;
    s.ssb_UseDynamicInFrameCache = 0;
    s.ssb_NoUseDynamicFrameCacheMemoryManagement = 1;
    s.ssb_UseVBIWaitForVideoPlayback = 0;
    s.ssb_VideoPlaybackFlags = 0;
    s.ssb_ThreadedArrangerHandlingFlags = 0x1F;
    s.ssb_ThreadedArrangerHandlingPriority[0] = -1;
    s.ssb_ThreadedArrangerHandlingPriority[1] = -15;
    s.ssb_ThreadedArrangerHandlingPriority[2] = -15;
    s.ssb_ProcessorSpeed = 0;
    s.ssb_CacheDisplayMode = 0;
    s.ssb_MaxGPUFrameCaches = -1;
    s.ssb_DVBMaxFrameCaches = 10;
    s.ssb_DVBNumberOfPreLoadFrames = 10;
    s.ssb_DVBStudioBuffer = 6000;
    s.ssb_DVBPlayBufferNumber = 4;
    s.ssb_DVBPreBufferSizeInBytes = 250000;
    s.ssb_DVBPreBufferMillis = 0;
    s.ssb_BackupMPGHeaderBeforeDP4Patch = 0;
    s.ssb_NormalisePercent = 100;
    s.ssb_EchoIntensity = 80;
    s.ssb_EchoTime = 300;
    s.ssb_ResonatorFrequency = 2000;
    s.ssb_ResonatorBandwidth = 1000;
    s.ssb_MixSampleFormat = 2;
    s.ssb_WavePlayBufferLength = 8192;
    s.ssb_PreviewBufferLength = 8192;
    s.ssb_RecordBufferLength = 8192;
    s.ssb_RecordBufferCount = 4;
    s.ssb_UndoDepth = 10;
    for (auto& colour : s.ssb_ArrangerColours)
        colour[0] = colour[1] = colour[2] = kArrangerGrey;
    s.ssb_FeederPeriod = 2;
    s.ssb_VideoOptions = 0x10000007u;
    s.ssb_NoiseKind = NOISE_KIND_TRIANGULAR;
}

// Takes the project and audio folders from the settings, or builds them below the program folder
// when there are none, and only in that second case registers them as configured directories. The
// mixdown path comes from the program folder either way. True only if every step succeeded.
bool SetSaveSampleBaseFolders() {
    TSaveSampleBase& s = SaveSampleBase;
    std::string projects;
    std::string audio;
    const bool haveSettings = InitDefaultDataFolders();
    if (haveSettings) {
        projects = WithSeparator(GetVipDirectory());
        audio = WithSeparator(GetHDDirectory());
        if (audio.empty())
            audio = projects + "AudioTemp/";
    } else {
        char program[MAX_PATH] = "";
        GetProgramFilePath(program, "", MAX_PATH);
        projects = WithSeparator(program) + "My Audio Video/";
        audio = projects + "AudioTemp/";
    }
    char programFolder[MAX_PATH] = "";
    GetProgramFilePath(programFolder, "", MAX_PATH);
    const std::string mixdown = WithSeparator(programFolder) + "HDP/PlaySession.wav";
    bool ok = Put(s.ssb_ImportDirectory0, audio) && Put(s.ssb_MixToFilePath, mixdown);
    // Without settings the working folders lie below the program folder.
    if (ok && !haveSettings)
        for (int kind :
             {CONFIGURED_DIR_PROJECTS, CONFIGURED_DIR_EXPORT, CONFIGURED_DIR_TAKES, CONFIGURED_DIR_CAPTURE})
            ok = SetConfiguredDirectory(kind, nullptr, projects.c_str(), 0) == S_OK && ok;
    if (ok && !haveSettings)
        ok = SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, audio.c_str(), 0) == S_OK;
    for (auto& folder : s.ssb_CustomImportDirectory)
        ok = ok && Put(folder, projects);
    // One failure empties all these fields, including those already filled, so the record never
    // holds a mixture of new and old paths.
    if (!ok) {
        for (char* f : {s.ssb_ImportDirectory0, s.ssb_MixToFilePath})
            f[0] = '\0';
        for (auto& folder : s.ssb_CustomImportDirectory)
            folder[0] = '\0';
    }
    return ok;
}

// Fills the table from the noise kind and level in the record, so it must run again after either
// changes. The generator starts afresh on each call, hence equal settings give an equal table. A
// kind above none that is not rectangular is treated as triangular.
void BuildNoiseTable() {
    TSaveSampleBase& s = SaveSampleBase;
    float amplitude = std::ldexp(1.0f, s.ssb_NoiseLevel);
    if (s.ssb_NoiseKind <= NOISE_KIND_NONE) {
        std::memset(s.ssb_NoiseTable, 0, sizeof s.ssb_NoiseTable);
        return;
    }
    // Each step of the level doubles the noise. At level 0 the factor is 1/128, which brings draws
    // of -16384 to 16383 to about -128 to 128, before the mean is removed.
    amplitude /= 128.0f;
    NoiseRandom random;
    double sum = 0.0;
    for (float& entry : s.ssb_NoiseTable) {
        if (s.ssb_NoiseKind == NOISE_KIND_RECTANGULAR) {
            entry = static_cast<float>(random.Next() - 16384) * amplitude;
        } else {
            // The sum of two draws makes values near the middle more frequent than those at the
            // ends. It runs from 0 to 65534; less 32768 and halved, that is -16384 to 16383, the
            // same range as the rectangular kind.
            const int32_t r1 = random.Next();
            const int32_t r2 = random.Next();
            entry = amplitude * static_cast<float>(r1 + r2 - 32768) * 0.5f;
        }
        sum += entry;
    }
    // The factor is 1/80000, so it yields the mean for a table of 80000 entries and has to change
    // with the table's size. Subtracting the mean keeps the noise from adding a constant offset to
    // the signal.
    const float mean = static_cast<float>(sum * 0.0000125);
    for (float& entry : s.ssb_NoiseTable)
        entry -= mean;
}
