// Walks over every object of an arrangement's tracks, for the readers that number objects anew.
#pragma once

#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstdint>

// The largest value(object) over the objects of all tracks, in list order; 0 when none is larger.
template <typename Value> int32_t HighestObjectValue(const ProjektInfo* p, Value&& value) {
    int32_t highest = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o))
            highest = std::max(highest, value(o));
    return highest;
}
