// The effects of the DSP libraries. Each derives from the program's effect base, carries the
// parameters the program sets on its type and processes float or 16-bit interleaved samples of
// one or two channels in place.
#pragma once

#include "LadspaPlugin.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/DspLibraries.h"

#include <memory>
#include <vector>

// The base of the libraries' effects: the program's parameters on the type, and float or 16-bit
// blocks handed to the effect's own processing as floats.
class CDspLibraryEffect : public CAudioEffect {
public:
    CDspLibraryEffect(int32_t type, const TAudioEffectSettings* settings);
    int32_t GetTypeId() override { return effectType; }
    const char* GetName() override;
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* bufferSet) override;

protected:
    // frames of channels floats, interleaved; a negative answer fails the block.
    virtual int32_t Process(float* samples, int32_t frames, int32_t channels) = 0;
    int32_t effectType;
    // Frames processed at a time: a longer block runs in chunks of it, so that the memory made
    // with the effect is all a block needs.
    static constexpr int32_t kChunkFrames = 8192;

private:
    std::vector<float> scratch; // 16-bit blocks are processed as floats, a chunk at a time
};

// The multiband stereo enhancer's library form: the stereo enhancer's width, levels, polarity
// and channel copy on the ids a stored enhancer's settings are carried over to.
class CDspStereoEnhancer : public CDspLibraryEffect {
public:
    explicit CDspStereoEnhancer(const TAudioEffectSettings* settings);

protected:
    // The members are worked out from the parameters at every block.
    int32_t Process(float* samples, int32_t frames, int32_t channels) override;
};

// How a plug-in's audio ports meet our channels.
enum class LadspaLayout {
    Stereo,       // two in, two out
    MonoToStereo, // the channels' mean in, two out
    PerChannel,   // one in, one out; an instance per channel
    TwoSignals,   // the left channel into the first input, the right into the second; two out
};

struct LadspaControl {
    const char* name;
    float minimum, maximum, def;
};

struct LadspaEffectDescription {
    const char* file;
    unsigned long id;
    LadspaLayout layout;
    const LadspaControl* controls; // parameters 0.. in the plug-in's control port order
    int32_t controlCount;
};

// A type processed by a Debian LADSPA plug-in. Construction fails (IsReady false) when the
// plug-in is not installed.
class CDspLadspaEffect : public CDspLibraryEffect {
public:
    CDspLadspaEffect(int32_t type, const TAudioEffectSettings* settings, const LadspaEffectDescription& d);
    bool IsReady() const { return ready; }
    int32_t UserGlobalPlayStart() override;
    int32_t UserGlobalPlayStop() override;
    void UserReset() override;

protected:
    int32_t Process(float* samples, int32_t frames, int32_t channels) override;

private:
    bool OpenInstances();
    LadspaEffectDescription description;
    std::unique_ptr<CLadspaPlugin> plugins[2];
    std::vector<float> controls;
    std::vector<float> channel[4]; // a chunk's inputs and outputs, made with the effect
    void RunChunk(float* frames, int32_t count, int32_t channels);
    bool ready = false;
};

// The effect of a library-only type, or null with the error set: DSPDLL_ERROR_USE_HOST_CLASS for
// a type the host builds itself, DSPDLL_ERROR_NOT_AVAILABLE for a type no library here can do the
// work of, DSPDLL_ERROR_NOT_CREATED when its plug-in is not installed.
IAudioEffect* CreateDspLibraryTypeEffect(int32_t type, const TAudioEffectSettings* settings, int32_t* error);
