// A stand-alone object answering one interface I (and IUnknown) with its own reference count:
// what a small object handed across an interface needs, with no aggregation. Made with one
// reference by NewReferencedObject (com/classfactory.h) or AddRef after new; the last Release
// deletes it.
#pragma once

#include "unknwn.h"

#include <atomic>

template <typename I, const GUID& Iid> class CSingleInterface : public I {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, Iid) || IsEqualIID(riid, IID_IUnknown)) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    CSingleInterface() = default;
    virtual ~CSingleInterface() = default;

private:
    std::atomic<ULONG> m_refs{0};
};
