// Stand-ins of the audio effects and the production wizards for the curve code.
#include "model/RubberCurvesServices.h"

#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <atomic>

namespace {

// Holds one process-wide table of audio effect callbacks through which an object's 3D-position
// effect is switched, and separately works out how far a placed picture or title overlaps its
// predecessor. Only the pointer to the table is stored, so the table must stay alive while it is
// set. Until one is set, switching returns false, while the overlap needs no table.
std::atomic<const CurveAudioEffectServices*> g_audioEffects{nullptr};

constexpr uint32_t kTransitionPlaced = 0x40000000u;
constexpr uint32_t kPictureOrTitle = SI_PICTURE | SI_TITLE;

} // namespace

void SetCurveAudioEffectServices(const CurveAudioEffectServices* services) {
    NoteServiceSeam("SetCurveAudioEffectServices", services != nullptr);
    g_audioEffects.store(services);
    NoteServiceTableSource("SetCurveAudioEffectServices", [] { return g_audioEffects.load(); });
}

bool SwitchObject3DPositionEffect(PlayListEntry* object, bool on) {
    // Loaded once, so every call below goes through the same table even if another is set
    // meanwhile; a table lacking one of the callbacks counts as none.
    const CurveAudioEffectServices* s = g_audioEffects.load();
    if (!object || !s || !s->ensureObjectAudioFX || !s->findChainEffect || !s->isEffectOn || !s->switchEffect)
        return false;
    // Switching on makes the chain and its effect; switching off only touches what exists.
    if (on && !s->ensureObjectAudioFX(object, nullptr))
        return false;
    void* effect = s->findChainEffect(object, AUDIO_EFFECT_3D_POSITION, on);
    // An effect already in the wanted state gives false too, so true means that this call did the
    // switching.
    if (!effect || s->isEffectOn(effect) == on)
        return false;
    s->switchEffect(effect, on);
    return true;
}

int32_t GetTransitionLengthBefore(const PlayListEntry* object) {
    if (!object || !(object->ple_PictureFlags & kTransitionPlaced) || !object->ple_Sample ||
        !(object->ple_Sample->si_Flags & kPictureOrTitle))
        return 0;
    const auto* prev = reinterpret_cast<const PlayListEntry*>(ListPrev(&object->ple_Node));
    if (!prev)
        return 0;
    const int64_t overlap = static_cast<int64_t>(prev->ple_EndZeit) - object->ple_StartZeit;
    const int64_t length = static_cast<int64_t>(object->ple_EndZeit) - object->ple_StartZeit;
    if (overlap <= 0 || length <= 0)
        return 0;
    // Capped at the object's own length: for an object at 1000 to 1500 whose predecessor ends at
    // 1800, the overlap of 800 becomes 500.
    return static_cast<int32_t>(overlap < length ? overlap : length);
}
