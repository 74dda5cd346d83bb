// The stand-ins for the effects of a mixer-console channel (equaliser, distortion, volume, plug-in
// slots, dynamics, pan, gain, delay/reverb, auxiliary sends) inside an effect chain. They carry
// the identity of the console effect and the base's parameters, presets and state machine; the
// audio passes through them unchanged.
#pragma once

#include "AudioEffects/AudioEffect.h"

class CNelkWrapper : public CAudioEffect {
public:
    // The settings record is not passed on: the base is made without one.
    CNelkWrapper(uint32_t capabilities, const TAudioEffectSettings* settings);
    const char* GetName() override { return "Tunora 6.0 wrapper basis class"; }
    int32_t GetTypeId() override { return 300; }
};

class CNelkFXWrapper : public CNelkWrapper {
public:
    CNelkFXWrapper(int32_t consoleEffect, uint32_t capabilities, const TAudioEffectSettings* settings);
    const char* GetName() override { return "Tunora fx wrapper"; }
    int32_t GetTypeId() override { return 301; }
    int32_t GetConsoleEffectNumber() const { return m_consoleEffect; }

private:
    int32_t m_consoleEffect;
};

// One concrete wrapper: its type id, display name, console effect number and capabilities.
#define NELK_FX_WRAPPER(Class, type, name, number, caps)                                                     \
    class Class : public CNelkFXWrapper {                                                                    \
    public:                                                                                                  \
        explicit Class(const TAudioEffectSettings* settings) : CNelkFXWrapper(number, caps, settings) {}     \
        const char* GetName() override { return name; }                                                      \
        int32_t GetTypeId() override { return type; }                                                        \
    };

NELK_FX_WRAPPER(CNelkFXWrapperEQ, 302, "Equalizer", 2, 7)
NELK_FX_WRAPPER(CNelkFXWrapperDistortion, 303, "Distortion", 69, 7)
NELK_FX_WRAPPER(CNelkFXWrapperVolume, 304, "Volume", 71, 0x303)
NELK_FX_WRAPPER(CNelkFXWrapperDirectXPre, 305, "DirectX Plugin (Pre)", 70, 7)
NELK_FX_WRAPPER(CNelkFXWrapperDirectXPost, 306, "DirectX Plugin (Post)", 38, 7)
NELK_FX_WRAPPER(CNelkFXWrapperOldDynamics, 307, "Dynamics*", 4, 7)
NELK_FX_WRAPPER(CNelkFXWrapperPan, 308, "Pan*", 75, 7)
NELK_FX_WRAPPER(CNelkFXWrapperDelay, 309, "Delay/Reverb*", 39, 7)
NELK_FX_WRAPPER(CNelkFXWrapperGain, 310, "Gain*", 72, 7)
NELK_FX_WRAPPER(CNelkFXWrapperAuxSendPre, 311, "AUX Send (Pre)*", 74, 7)
NELK_FX_WRAPPER(CNelkFXWrapperAuxSendPost, 312, "AUX Send (Post)*", 73, 7)

#undef NELK_FX_WRAPPER

// Registers the wrappers with the effect factory (types 301 to 312; 300 is never made).
void RegisterConsoleWrapperEffectClasses();
