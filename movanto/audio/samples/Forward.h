// Declarations of the sample memory's records, with the model records it works on.
#pragma once

#include "model/records/Forward.h"

struct PageEntry;
struct SbGlobals;
struct VPointer;
