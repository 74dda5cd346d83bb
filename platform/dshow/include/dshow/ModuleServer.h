// What a filter module of the component folder needs to serve its classes: its class objects
// and its registration as an in-process server of the filter mapper (the modules' DllGetClassObject
// and DllRegisterServer).
#pragma once

#include "dshow/streams.h"

#include <string>

namespace dshow {

// The file of the module that holds the address, "" when unknown.
std::string ModuleFileOf(const void* address);

// One pin of a registered filter: its direction and the major type it takes (subtype any).
struct FilterServerPin {
    bool output;
    const GUID* majorType;
};

// HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32" = module (volatile: what is installed now),
// and the filter in the mapper's legacy category with its name, merit and pins. S_OK, or the
// first failing step's result.
HRESULT RegisterFilterServer(REFCLSID clsid, LPCWSTR name, const std::string& module, DWORD merit,
                             const FilterServerPin* pins, ULONG pinCount);
// The filter out of the mapper and its server key gone; S_OK also when it was not registered.
HRESULT UnregisterFilterServer(REFCLSID clsid);

// A module's DllGetClassObject for one class: a class factory of make for the served class,
// CLASS_E_CLASSNOTAVAILABLE for another, E_POINTER without out.
HRESULT GetFilterClassObject(REFCLSID asked, REFCLSID served, CClassFactory::Make make, REFIID riid,
                             void** object);

} // namespace dshow
