// A view layout for curve tests: an object's drawing rectangle is its whole row.
#pragma once

#include "model/ViewServices.h"
#include "model/records/SampleInfo.h"

inline int32_t CurveRowLayout(TrackViewLayout* layout, const TrackViewState* row, const PlayListEntry*,
                              SampleInfo*, ProjektInfo*, int32_t stage, int32_t, uint32_t) {
    if (!layout || !row || stage != 4)
        return 0;
    layout->tvl_Rect =
        RECT{row->tvs_X, row->tvs_Y, row->tvs_X + row->tvs_Width, row->tvs_Y + row->tvs_Height};
    layout->tvl_Stage = 4;
    return 1;
}
