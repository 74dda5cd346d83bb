// The filter graph manager and the filter mapper as COM classes of this process.
#pragma once

#include "dshow.h"

namespace dshow {

// Registers CLSID_FilterGraph, CLSID_FilterMapper and CLSID_FilterMapper2 with COM for the
// whole process, once; later calls answer S_FALSE. COM must be initialised on the calling thread.
HRESULT RegisterGraphClasses();

// The folder filter modules ("*.ax") are looked for in: the component folder. The mapper loads
// each there once per process and has it register its filters (DllRegisterServer) before it
// answers its first enumeration.
void RegisterInstalledFilterModules();

} // namespace dshow
