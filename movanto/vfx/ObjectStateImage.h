#pragma once
// What the geometry of a picture or video object is read from, kept as it was when taken: the
// object's record (but for its view caches and what follows them), its sample's kind, its media's
// frame size, aspect and kind, the arrangement's frame and margin settings, the registered
// compatibility geometry (whose claim on the object follows from the record and the curves) and
// the place, value, flags and span share of every point of every curve of the object. Something read
// from the object while the image was taken still holds while the object matches it; any
// difference, also one that would not change what was read, makes it read again. (A title's
// picture size comes from elsewhere: the image does not cover titles.)
#include "model/Forward.h"
#include "model/records/Forward.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TCompatGeometry;

class ObjectStateImage {
public:
    // The object as it is now (the buffers keep their room: taking it again allocates nothing
    // while the object has no more curves and points than before).
    void Take(const PlayListEntry* object, const ProjektInfo* arrangement);
    // As Take, for an object in the same arrangement that changed since it was taken only in its
    // record and the values, flags and span shares of the points of the curves of the effects
    // whose bits are set (bit n: effect n; no point linked or unlinked, no curve made or removed):
    // only those are taken again; the other numbers (the arrangement's frame and margins, the
    // sample's kind, the media, the compatibility geometry) are kept as they are. False, with the
    // image cleared, when the arrangement or the curves' counts say otherwise.
    bool Refresh(const PlayListEntry* object, const ProjektInfo* arrangement, uint64_t effects);
    // The object and arrangement are the ones taken and nothing of them differs from the image.
    bool Matches(const PlayListEntry* object, const ProjektInfo* arrangement) const;
    void Clear() { m_object = nullptr; }

private:
    // The numbers of the image besides the records.
    struct Settings {
        int32_t frame[2];
        int32_t margins[5];
        uint32_t sampleKind;
        const ProjektInfo* media;
        int32_t mediaSize[2];
        double mediaAspect;
        int32_t mediaType;
        uint32_t mediaKinds[2];
        const TCompatGeometry* compat;
        bool operator==(const Settings&) const = default;
    };
    static Settings SettingsOf(const PlayListEntry* object, const ProjektInfo* arrangement);
    void TakeRecord(const PlayListEntry* object, const ProjektInfo* arrangement);

    // Where a curve's numbers start in the row.
    struct CurveAt {
        const RubberCurve* curve;
        int32_t effect;
        size_t row;
    };

    const PlayListEntry* m_object = nullptr;
    const ProjektInfo* m_arrangement = nullptr;
    Settings m_settings{};
    std::vector<unsigned char> m_record;
    std::vector<int64_t> m_curves; // the curves' row in its first m_length numbers
    size_t m_length = 0;
    std::vector<CurveAt> m_curveAt;
    int32_t m_curveCount = 0;
};
