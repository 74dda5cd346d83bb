// The display modes' settings section is text anyone can edit: any bytes as the section give a
// map whose numbers and GUIDs read either as values or as the defaults, and never crash.
#include "dialogs/VideoModeServices.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetVideoModesForTesting();
    VideoOptiModeMapType& map = VideoOptiModeMap();
    ParseVideoOptiModeSection(map, reinterpret_cast<const char*>(data), size);
    for (int type : {0, 6, 4, 3, 5, 2}) {
        for (int kind : {1, 2}) {
            CWoxVideoModeSettings settings;
            settings.Load(type, kind, false);
            (void)settings.GetDeinterlaceFlags();
            (void)settings.GetDeinterlaceMode();
            (void)settings.GetConnectionSubtype();
            if ((settings.GetPropertyFlags() & ~0xFFFFF) != 0)
                __builtin_trap();
            settings.Save();
        }
    }
    return 0;
}
