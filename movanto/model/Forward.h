// Declarations of the model's records and list entries, with those of the layers below it.
#pragma once

#include "audio/samples/Forward.h"

struct MarkerListEntry;
struct PlaceholderInfo;
struct PlayListEntry;
struct RangeListEntry;
struct RubberCurve;
struct RubberPoint;
