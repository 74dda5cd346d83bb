// The COM library: initialisation per thread, an in-process class registry behind
// CoCreateInstance, GUID text forms, CoCreateGuid and the task allocator.
#pragma once

#include "com/guid.h"
#include "unknwn.h"
#include "win32/errors.h"
#include "win32/types.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#ifndef CO_E_IIDSTRING
#define CO_E_IIDSTRING (static_cast<HRESULT>(0x800401F4L))
#endif
#ifndef CO_E_DLLNOTFOUND
#define CO_E_DLLNOTFOUND (static_cast<HRESULT>(0x800401F8L))
#endif
#ifndef CO_E_ERRORINDLL
#define CO_E_ERRORINDLL (static_cast<HRESULT>(0x800401F9L))
#endif
#ifndef CO_E_OBJNOTREG
#define CO_E_OBJNOTREG (static_cast<HRESULT>(0x800401FBL))
#endif

// CoInitializeEx modes.
#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

// Class contexts.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Class object registration flags.
#define REGCLS_SINGLEUSE 0u
#define REGCLS_MULTIPLEUSE 1u
#define REGCLS_MULTI_SEPARATE 2u
#define REGCLS_SUSPENDED 4u

// S_OK for the first call of a thread, S_FALSE when it is initialised already (each call counts
// and needs its CoUninitialize), RPC_E_CHANGED_MODE for another concurrency mode.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD mode);
void CoUninitialize();

// Class objects registered by the process itself, else the in-process server that
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names (a path, or a module of the component
// folder), loaded once and asked through its DllGetClassObject. Both need COM initialised on the thread.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                              LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid, LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);

// The class of a ProgID: HKEY_CLASSES_ROOT\<ProgID>\CLSID (its default value), else the ProgIDs
// of the servers that come installed with the program (compared without regard to case);
// CO_E_CLASSSTRING for an unknown ProgID, E_INVALIDARG for a null argument.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);

// A random (version 4) GUID.
HRESULT CoCreateGuid(GUID* guid);

// The text form "{...}" into a wide buffer of at least 39 characters; the number of characters
// written including the terminator, 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The text form in memory from CoTaskMemAlloc.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Strict parsing of the text form; a null text gives the null GUID.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);
