// The tempo-pitch effect: tempo and pitch of a stereo stream changed independently through the
// grain time-stretch engine, which it runs once per block through its TimeStretchContext with the
// settings its parameters give. The three variants only start with another algorithm.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/TimeStretchContext.h"

enum : int32_t {
    TP_TEMPO = 0,
    TP_PITCH = 1,
    TP_ALGORITHM = 3,
    TP_CUT_EQUAL_BEAT = 4,
    TP_AUTO_OR_PATCHED = 6,
    TP_FORMANT = 8,
    TP_FORMANT_CORRECTION = 9,
    TP_BY_AUTO_PATCHER = 13,
    TP_LONG_TRANSITION = 14,
    TP_QUALITY = 15,
    TP_SMOOTH = 16,
    TP_AUTOMATION = 17,
    TP_SLICE_RESAMPLING = 18,
    TP_AUTOMATION_SMOOTHING = 19,
    TP_FIND_BEAT_MARKERS = 20,
    TP_BEAT_SENSITIVITY = 21,
    TP_HQ_GRAIN = 22,
    TP_HARMONIZER_VOICES = 1010,
    TP_PDA_VERSION = 1011,
    TP_HARMONIZER_OFFSET = 1012,
    TP_AUTOMATIC_ALGO = 1013,
};

// The grain engine, filled at start-up by the engine's layer. process runs one block (the block's
// sample count, 0 when no engine or ring exists: block unchanged); build, free and sync are the
// engine's own operations; prepare makes on the GUI thread the build the next block will want
// (and frees what the processing thread retired), release frees those builds, restart makes the
// next block start the stream afresh. Without the table the effect answers 0 and leaves its
// block as it came (logged once).
struct StretchEngineServices {
    int32_t (*StretchProcess)(TimeStretchContext* context, void* effect);
    void (*BuildStretchEngine)(TimeStretchContext* context, int32_t multiplier, int32_t sampleRate);
    void (*FreeStretchEngine)(TimeStretchContext* context);
    void (*SyncStretchSource)(TimeStretchContext* context, int32_t position, double factor);
    bool (*PrepareStretchEngine)(TimeStretchContext* context);
    void (*ReleaseStretchBuilds)(TimeStretchContext* context);
    void (*RestartStretchStream)(TimeStretchContext* context);
};
void SetStretchEngineServices(const StretchEngineServices* services);
const StretchEngineServices* GetStretchEngineServices();

// The algorithm bit of an "algorithm" value (truncated); -1 for values outside 0..9.
int32_t StretchModeOfAlgorithm(double algorithm);
// The wide-ratio test: with the program option 0x400 of "Flags4" and no automation, true when
// 2^(pitch / 12) / tempo lies outside 0.8 .. 1.2.
bool IsWideStretchRatio(double tempo, double pitch, bool automation);
// The largest engine look-ahead met so far by any tempo-pitch effect (frames).
int32_t GetSharedStretchPreviewOffset();

class CTempoPitchEff : public CAudioEffect {
public:
    explicit CTempoPitchEff(const TAudioEffectSettings* settings);
    ~CTempoPitchEff() override;

    const char* GetName() override { return "Tempo-Pitch effect"; }
    int32_t GetTypeId() override { return 148; }
    int32_t GetObjectSize() override { return sizeof(CTempoPitchEff); }
    using CAudioEffect::SetParameterValueById;
    void SetParameterValueById(int32_t id, float value, bool notify, bool clamp) override;
    int32_t UpdateParameter(int32_t id) override;
    bool IsProcessingNeeded() override { return IsProcessingNeededFor(0); }
    bool IsProcessingNeededFor(uint32_t flags);
    bool PrepareLoad() override;
    // The play start has the engine built for the settings, the play stop frees it; a local stop
    // only makes the next block start the stream afresh.
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserGetPreviewOffsetInSamples() override { return GetSharedStretchPreviewOffset(); }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
    int32_t UserQueryCapability() override { return 4; }

    // Writes the algorithm bit of "algorithm" into the context: 0, or -2 (context unchanged).
    virtual int32_t SelectStretchMode(TimeStretchContext* context);

    TimeStretchContext* GetStretchContext() { return &m_context; }
    bool GetSliceDecision() const { return m_slice; }
    int32_t GetBlockCount() const { return m_blocks; }

protected:
    uint32_t ContextFlags(); // the context's effect flag bits the parameters ask for
    // Fills the context's settings from the parameters (tempo, pitch, formant, flags, format).
    void FillContextSettings(bool bypassed);
    static bool PullSource(TimeStretchContext* context, void* buffer, int32_t bytes);
    static int32_t SourceRate(TimeStretchContext* context);
    static float ContextParameter(TimeStretchContext* context, int32_t index);
    TimeStretchContext m_context;
    bool m_engineMissingLogged = false;
    bool m_slice = false;
    int32_t m_blocks = 0;
};

// The variants start with "algorithm" 0, 1 and 2 and answer type 148.
class CTempoPitchAutomatic : public CTempoPitchEff {
public:
    explicit CTempoPitchAutomatic(const TAudioEffectSettings* s);
};
class CTempoPitchStandard : public CTempoPitchEff {
public:
    explicit CTempoPitchStandard(const TAudioEffectSettings* s);
};
class CTempoPitchBeatMarker : public CTempoPitchEff {
public:
    explicit CTempoPitchBeatMarker(const TAudioEffectSettings* s);
};
