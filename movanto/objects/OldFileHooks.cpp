// The project reader's hooks for objects and markers of files written by older releases.
#include "objects/OldFileHooks.h"

#include "objects/OldFileConversion.h"
#include "objects/SizePositionGeometry.h"
#include "project/OldObjectHooks.h"

#include <cstddef>
#include <cstring>

namespace {

// A form without a header leaves the record all zero: no record.
bool HasRecord(const uint8_t* bytes) {
    for (size_t i = 0; i < OLD_OBJECT_VERSION_RECORD_SIZE; ++i)
        if (bytes[i])
            return true;
    return false;
}

// Copies the bytes instead of casting the pointer, since a byte buffer promises no alignment for
// the record's 32-bit fields. The static_assert stops the build if the two sizes drift apart.
FileVersionRecord RecordOf(const uint8_t* bytes) {
    FileVersionRecord r{};
    static_assert(sizeof(r) == OLD_OBJECT_VERSION_RECORD_SIZE);
    std::memcpy(&r, bytes, sizeof(r));
    return r;
}

void ObjectRead(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track,
                const uint8_t* versionRecord, int32_t formatVersion, uint32_t storedFlags,
                uint32_t storedFlags3) {
    const FileVersionRecord r = RecordOf(versionRecord);
    const StoredEffectFlags stored{storedFlags, storedFlags3};
    ConvertReadObject(object, arrangement, track, &stored, formatVersion, nullptr, &r);
}

void MarkerRead(MarkerListEntry* marker, const uint8_t* versionRecord) {
    if (!HasRecord(versionRecord))
        return;
    const FileVersionRecord r = RecordOf(versionRecord);
    RenumberMarkerType(marker, &r);
}

void EffectsApplied(PlayListEntry* object, ProjektInfo* arrangement, const uint8_t* versionRecord,
                    int32_t formatVersion) {
    if (!HasRecord(versionRecord))
        return;
    const FileVersionRecord r = RecordOf(versionRecord);
    // Flags 0 ask for neither the forced resize nor the neutral curves, and no track is known at
    // this point.
    ConvertLoadedObject(object, arrangement, nullptr, formatVersion, &r, 0);
}

} // namespace

void RegisterOldFileHooks() {
    // Static because only the table's address is handed over, so it has to outlive this call.
    static const TOldObjectHooks hooks{&ObjectRead, &MarkerRead, &EffectsApplied};
    SetOldObjectHooks(&hooks);
    RegisterSizePositionGeometry();
}

void UnregisterOldFileHooks() {
    SetOldObjectHooks(nullptr);
    UnregisterSizePositionGeometry();
}
