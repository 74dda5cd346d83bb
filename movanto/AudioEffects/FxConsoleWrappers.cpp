#include "AudioEffects/FxConsoleWrappers.h"

#include "AudioEffects/AudioEffectFactory.h"

#include <new>

CNelkWrapper::CNelkWrapper(uint32_t caps, const TAudioEffectSettings*) : CAudioEffect(0, caps, nullptr) {}

CNelkFXWrapper::CNelkFXWrapper(int32_t consoleEffect, uint32_t caps, const TAudioEffectSettings* settings)
    : CNelkWrapper(caps, settings), m_consoleEffect(consoleEffect) {}

namespace {
IAudioEffect* BuildFx(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) CNelkFXWrapper(-1, 7, s);
}
template <typename T> IAudioEffect* Build(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) T(s);
}
} // namespace

void RegisterConsoleWrapperEffectClasses() {
    RegisterAudioEffectClass(301, BuildFx);
    RegisterAudioEffectClass(302, Build<CNelkFXWrapperEQ>);
    RegisterAudioEffectClass(303, Build<CNelkFXWrapperDistortion>);
    RegisterAudioEffectClass(304, Build<CNelkFXWrapperVolume>);
    RegisterAudioEffectClass(305, Build<CNelkFXWrapperDirectXPre>);
    RegisterAudioEffectClass(306, Build<CNelkFXWrapperDirectXPost>);
    RegisterAudioEffectClass(307, Build<CNelkFXWrapperOldDynamics>);
    RegisterAudioEffectClass(308, Build<CNelkFXWrapperPan>);
    RegisterAudioEffectClass(309, Build<CNelkFXWrapperDelay>);
    RegisterAudioEffectClass(310, Build<CNelkFXWrapperGain>);
    RegisterAudioEffectClass(311, Build<CNelkFXWrapperAuxSendPre>);
    RegisterAudioEffectClass(312, Build<CNelkFXWrapperAuxSendPost>);
}
