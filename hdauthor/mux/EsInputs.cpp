// The transport input parser of each stream kind.
#include "mux/EsInputs.h"

#include "mux/MuxErrors.h"

namespace hdauthor {

HdResult ParseTransportInput(HdMuxStream* s, const uint8_t* data, uint32_t length, bool kept) {
    switch (s->kind) {
    case kKindMpeg2Sd:
    case kKindMpeg2Plain:
    case kKindMpeg2Hd:
        return ParseMpeg2Video(s, data, length, true);
    case kKindH264:
        return ParseH264Video(s, data, length, kept);
    case kKindLpcm:
        return ParseLpcmWave(s, data, length, true);
    case kKindAc3:
        return ParseAc3(s, data, length);
    case kKindMpegAudio:
        return ParseMpegAudio(s, data, length);
    case kKindGraphics:
        return ParseBdGraphics(s, data, length);
    default:
        return kMuxErrStreamKind;
    }
}

uint32_t FirstSoundTime(const HdMuxStream* video) {
    if (video->kind == kKindH264 && !video->units.empty())
        return video->units.front().pts;
    return video->frameDuration;
}

} // namespace hdauthor
