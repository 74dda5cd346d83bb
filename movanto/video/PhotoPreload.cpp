// The adoption of pictures prepared by the cache reader thread.
#include "video/PhotoPreload.h"

#include "frames/AviCache.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <new>
#include <strings.h>

CBMProjectHolder::CBMProjectHolder(BMPObject* copy) : m_copy(copy) {}

CBMProjectHolder::~CBMProjectHolder() {
    FreeBMPObject(m_copy);
}

STDMETHODIMP CBMProjectHolder::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IPreparedBMPObject || riid == IID_IUnknown) {
        *object = static_cast<IPreparedBMPObject*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP CBMProjectHolder::GetPreparedObject(BMPObject** object, const char** fileName) {
    if (!object)
        return E_POINTER;
    *object = m_copy;
    if (fileName)
        *fileName = m_copy ? m_copy->FileName().c_str() : nullptr;
    return m_copy ? S_OK : E_FAIL;
}

CBMProjectHolder* CreateBMProjectHolder(BMPObject* object) {
    if (!object)
        return nullptr;
    BMPObject* copy = object->Duplicate();
    if (!copy)
        return nullptr;
    // A preloaded mark would keep the copy from caching what the worker prepares.
    copy->ClearFlags(BMPOBJ_PRELOADED);
    auto* holder = new (std::nothrow) CBMProjectHolder(copy);
    if (!holder)
        FreeBMPObject(copy);
    return holder;
}

CPreloadBMPCB::CPreloadBMPCB(CVideoEngine* context, bool addRef)
    : m_context(context), m_refs(addRef ? 1 : 0) {
    if (m_context)
        m_context->AddRef();
}

CPreloadBMPCB::~CPreloadBMPCB() {
    if (m_context)
        m_context->Release();
}

STDMETHODIMP CPreloadBMPCB::QueryInterface(REFIID, void** object) {
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP_(ULONG) CPreloadBMPCB::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CPreloadBMPCB::Release() {
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

STDMETHODIMP CPreloadBMPCB::OnFrameReady(IWOXVideoFrame*, IUnknown* result, DWORD, DWORD) {
    if (!m_context)
        return E_UNEXPECTED;
    if (!result)
        return E_POINTER;
    ProjektInfo* arrangement = m_context->Arrangement();
    if (!arrangement || (!IsValidProjekt(arrangement) && arrangement != GetCurrentArrangement()))
        return E_INVALIDARG;
    IPreparedBMPObject* prepared = nullptr;
    const HRESULT hr = result->QueryInterface(IID_IPreparedBMPObject, reinterpret_cast<void**>(&prepared));
    if (FAILED(hr) || !prepared)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    BMPObject* object = nullptr;
    const char* fileName = nullptr;
    const CVideoListEntry* first = m_context->Head();
    if (SUCCEEDED(prepared->GetPreparedObject(&object, &fileName)) && object && fileName && first &&
        first->m_pTrack) {
        for (auto* o = CountedListFirst<PlayListEntry>(first->m_pTrack->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            if (!o->ple_Sample || !(o->ple_Sample->si_Flags & SI_PICTURE) || !o->ple_PI)
                continue;
            // The picture file's path as the requests spell it.
            FrameRequestKey key;
            MakeFrameRequestKey(&key, o->ple_PI, 0, 2);
            BMPObject* own = FindBMPObject(o->ple_PI);
            if (own && own != object && strcasecmp(key.frk_Path, fileName) == 0 &&
                own->AdoptPreloaded(object))
                own->SetFlags(BMPOBJ_PRELOADED);
        }
    }
    prepared->Release();
    return hr;
}
