// A 720 x 576 video object of two seconds on its own (with its source and an arrangement of the
// same size) for the tests of object geometry: static values and keyed curves set on it, the
// geometry of older releases registered with the video engine.
#pragma once

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/SizePositionGeometry.h"
#include "video/CPosSizeValues.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace geometrytest {

const SIZE kPal{720, 576};
const double kAspect = 720.0 / 576.0;

struct Item {
    explicit Item(uint32_t kind = SI_VIDEO) {
        RegisterSizePositionGeometry();
        sample.si_Flags = kind;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_OrigSize[0] = 720, o.ple_OrigSize[1] = 576;
        source.pi_Res[0] = 720, source.pi_Res[1] = 576;
        source.pi_Type = PI_TYPE_WAVE;
        arrangement.pi_Res[0] = 720, arrangement.pi_Res[1] = 576;
        SetNewObjectEffectDefaults(&o);
        o.ple_StartZeit = 0;
        o.ple_EndZeit = o.ple_TempEndZeit = 96001;
        o.ple_StartSample = 0;
        o.ple_EndSample = 96001;
    }
    ~Item() { FreeAllObjectCurves(&o); }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    void Static(int32_t id, int32_t value) {
        o.ple_FXValues[id] = value;
        o.ple_FXActive.AtomicSetBit(id);
    }
    void Keys(int32_t id, std::initializer_list<std::pair<int32_t, int32_t>> points, uint32_t flags = 0) {
        RubberCurve* c = FindRubberCurve(&o, id, 1);
        ASSERT_NE(c, nullptr);
        c->rc_Flags |= flags;
        SetRubberCurveActive(&o, id);
        for (auto [at, v] : points)
            ASSERT_TRUE(SetRubberPoint(&o, id, at, v)) << at;
    }
    // The rectangle of the older geometry at a position, unrounded.
    DRECT Compat(int32_t at) {
        return GetObjectDestRectAt(&o, &arrangement, at, kPal, kAspect, POSRECT_KEEP_FRACTIONS);
    }
    SampleInfo sample{};
    ProjektInfo source{};
    ProjektInfo arrangement{};
    PlayListEntry o{};
};

} // namespace geometrytest
