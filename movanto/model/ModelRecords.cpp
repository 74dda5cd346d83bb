// The constants the model's records start with.
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/RangeListEntry.h"
#include "model/RubberRecords.h"
#include "model/records/SampleInfo.h"

#include <type_traits>

// The records are copied whole (undo copies, object copies) and zero-filled on allocation.
static_assert(std::is_trivially_copyable_v<ProjektInfo>);
static_assert(std::is_trivially_copyable_v<SampleInfo>);
static_assert(std::is_trivially_copyable_v<PlayListEntry>);
static_assert(std::is_trivially_copyable_v<MarkerListEntry>);
static_assert(std::is_trivially_copyable_v<RangeListEntry>);
static_assert(std::is_trivially_copyable_v<DspMarkerEntry>);
static_assert(std::is_trivially_copyable_v<RubberPoint>);
// The sizes of these text and key fields are fixed parts of the records; changing one stops the
// build here.
static_assert(sizeof(RangeListEntry::ble_Key) == 8 && sizeof(RangeListEntry::ble_Name) == 256);
static_assert(sizeof(MarkerListEntry::mle_Name) == 30);

namespace {

// The eighteen video words of a new object, in record order.
constexpr int32_t kVideoWords[18] = {255, 0, 255, 0, 255, 0, 30, 15, 90, 80, 100, 70, 30, 0, 0, 100, 18, 15};

} // namespace

// Sets only the fields listed here and leaves the others as they are, so it relies on a record
// that was zero-filled before. Call it before setting an object's own values: ple_Flags, for one,
// is assigned and not combined, so flags set earlier are lost.
void SetPlayListEntryConstants(PlayListEntry* object) {
    if (!object)
        return;
    object->ple_LowLimit = PLE_DEFAULT_LOWLIMIT;
    object->ple_HighLimit = PLE_DEFAULT_HIGHLIMIT;
    object->ple_Colour = PLE_DEFAULT_COLOUR;
    object->ple_TextColour = PLE_DEFAULT_TEXTCOLOUR;
    object->ple_Flags = PLE_CHANGED;
    object->ple_Volume = PLE_DEFAULT_VOLUME;
    object->ple_BPM = PLE_DEFAULT_BPM;
    object->ple_LinkWords[0] = 0;
    object->ple_LinkWords[1] = -1;
    object->ple_LinkWords[2] = -1;
    object->ple_LinkWords[3] = 0;
    // The bound must match the length of kVideoWords and the word array in the record; entry 6,
    // for example, becomes 30.
    for (int i = 0; i < 18; ++i)
        object->ple_VideoWords[i] = kVideoWords[i];
    // Minus one differs from the zero fill, so these words have to be written explicitly.
    object->ple_PreviewWords[0] = -1;
    object->ple_PreviewWords[1] = -1;
    object->ple_LastWord = -1;
    object->ple_MidiVolume = 0xFFFF;
    object->ple_MidiSpeed = 1.0f;
    object->ple_MidiEventIndex = -1;
}
