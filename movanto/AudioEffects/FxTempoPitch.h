// The tempo-pitch effect: tempo and pitch of a stereo stream changed independently through the
// time-stretch engine, which it runs once per block with the settings its parameters give. The
// three variants only start with another algorithm.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/StretchEngine.h"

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

// The engine mode of an "algorithm" value (truncated); -1 for values outside 0..9.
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
    // The play start makes the stretcher and its memory, the play stop frees them; a local stop
    // only starts the stretcher afresh.
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    int32_t UserLocalPlayStart() override;
    int32_t UserLocalPlayStop() override;
    int32_t UserGetPreviewOffsetInSamples() override { return GetSharedStretchPreviewOffset(); }
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                              TChannelBufferSet* bufferSet) override;
    int32_t UserQueryCapability() override { return 4; }

    // Writes the engine mode of "algorithm" into the job: 0, or -2 (job unchanged).
    virtual int32_t SelectStretchMode(TStretchJob* job);

    TStretchJob* GetStretchJob() { return &m_job; }
    bool GetSliceDecision() const { return m_slice; }
    int32_t GetBlockCount() const { return m_blocks; }

protected:
    uint32_t JobOptions(); // the stretch option bits the flags ask for
    TStretchJob m_job;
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
