// The MPEG-2 demultiplexer (CLSID_MPEG2Demultiplexer, transport streams) and the sections filter
// (CLSID_Mpeg2SectionsAndTables), registered with the graph classes.
#pragma once

#include "dshow/streams.h"

namespace dshow {
CUnknown* MakeMpeg2Demultiplexer(IUnknown* outer, const void* context, HRESULT* result);
CUnknown* MakeSectionsFilter(IUnknown* outer, const void* context, HRESULT* result);
} // namespace dshow
