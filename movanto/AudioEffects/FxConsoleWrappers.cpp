#include "AudioEffects/FxConsoleWrappers.h"

#include "AudioEffects/AudioEffectFactory.h"

#include <new>

CNelkWrapper::CNelkWrapper(uint32_t caps, const TAudioEffectSettings*) : CAudioEffect(0, caps, nullptr) {}

CNelkFXWrapper::CNelkFXWrapper(int32_t consoleEffect, uint32_t caps, const TAudioEffectSettings* settings)
    : CNelkWrapper(caps, settings), m_consoleEffect(consoleEffect) {}

namespace {
// The console number -1 matches none of the concrete wrappers, whose numbers run from 2 to 75.
IAudioEffect* BuildFx(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) CNelkFXWrapper(-1, 7, s);
}
template <typename T> IAudioEffect* Build(int32_t, const TAudioEffectSettings* s) {
    return new (std::nothrow) T(s);
}
} // namespace

// Nothing ties a number here to the class beside it: each must equal that class's GetTypeId, as
// 302 does for CNelkFXWrapperEQ.
void RegisterConsoleWrapperEffectClasses() {
    RegisterAudioEffectClassIfAbsent(301, BuildFx);
    RegisterAudioEffectClassIfAbsent(302, Build<CNelkFXWrapperEQ>);
    RegisterAudioEffectClassIfAbsent(303, Build<CNelkFXWrapperDistortion>);
    RegisterAudioEffectClassIfAbsent(304, Build<CNelkFXWrapperVolume>);
    RegisterAudioEffectClassIfAbsent(305, Build<CNelkFXWrapperDirectXPre>);
    RegisterAudioEffectClassIfAbsent(306, Build<CNelkFXWrapperDirectXPost>);
    RegisterAudioEffectClassIfAbsent(307, Build<CNelkFXWrapperOldDynamics>);
    RegisterAudioEffectClassIfAbsent(308, Build<CNelkFXWrapperPan>);
    RegisterAudioEffectClassIfAbsent(309, Build<CNelkFXWrapperDelay>);
    RegisterAudioEffectClassIfAbsent(310, Build<CNelkFXWrapperGain>);
    RegisterAudioEffectClassIfAbsent(311, Build<CNelkFXWrapperAuxSendPre>);
    RegisterAudioEffectClassIfAbsent(312, Build<CNelkFXWrapperAuxSendPost>);
}
