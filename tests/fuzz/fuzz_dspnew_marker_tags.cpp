// Names of markers that travel with the tempo-pitch effect's source frames: the tag reading and
// the extraction into the grain engine's rings answer without a fault, whatever the names and
// positions hold.
#include "DspNew/StretchEngine.h"

#include "FuzzHexInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        char name[64] = {};
        std::memcpy(name, bytes, std::min<size_t>(count, sizeof name - 1));
        const stretch::MarkerTag tag = stretch::ParseMarkerTag(name);
        if (tag.tempo && !(tag.bpm >= 2.0f && tag.bpm <= 480.0f))
            __builtin_trap();
        static auto engine = std::make_unique<stretch::TimeStretchEngine>();
        TimeStretchContext context;
        stretch::InputRing ring;
        context.markerCount = count > 0 ? bytes[0] % 3 : 0;
        for (size_t at = 0; at + 34 <= count && context.markerListCount < kStretchMarkerRoom; at += 34) {
            TStretchMarker& m = context.markers[context.markerListCount++];
            std::memcpy(m.name, bytes + at, sizeof m.name);
            std::memcpy(&m.position, bytes + at + 30, sizeof m.position);
            m.sample = -1;
            m.flags = (bytes[at] & 1) ? kStretchMarkerTag : 0;
        }
        stretch::ExtractBlockMarkers(&ring, &context, engine.get(), count > 4 ? bytes[4] : 0, 1000);
        if (engine->beatWrite < 0 || engine->beatWrite >= stretch::kMarkRing || engine->quarterWrite < 0 ||
            engine->quarterWrite > stretch::kMarkRing)
            __builtin_trap();
    });
    return 0;
}
