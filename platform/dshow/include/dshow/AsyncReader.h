// The file source filter of the graph (CLSID_AsyncReader), registered with the graph classes.
#pragma once

#include "dshow/streams.h"

namespace dshow {
// The maker of CLSID_AsyncReader's instances, for a class factory.
CClassFactory::Make AsyncReaderMaker();
} // namespace dshow
