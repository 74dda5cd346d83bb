// The IUnknown of an exporter object a module hands out: born with one reference, deleted at the
// last release, answering QueryInterface from a table of the interfaces it has.
#pragma once

#include "unknwn.h"

#include <atomic>
#include <initializer_list>
#include <utility>

namespace exportkit {

class CExporterRefs {
public:
    ULONG Add() { return m_refs.fetch_add(1) + 1; }
    // The count left; the object is deleted by its owner at 0.
    ULONG Drop() { return m_refs.fetch_sub(1) - 1; }

private:
    std::atomic<ULONG> m_refs{1};
};

// An interface of the object: its id and the object seen through it (null: not answered now).
using InterfaceEntry = std::pair<const IID*, IUnknown*>;

// IUnknown is answered with the first entry's interface, an id of the table with its own.
inline HRESULT AnswerInterface(REFIID iid, void** out, std::initializer_list<InterfaceEntry> table) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (const InterfaceEntry& entry : table) {
        if (entry.second &&
            (IsEqualGUID(iid, *entry.first) || (IsEqualGUID(iid, IID_IUnknown) && &entry == table.begin()))) {
            entry.second->AddRef();
            *out = entry.second;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

} // namespace exportkit

// The reference counting methods of a class holding a CExporterRefs named m_refs.
#define EXPORTKIT_REFCOUNTING                                                                                \
    STDMETHODIMP_(ULONG) AddRef() override {                                                                 \
        return m_refs.Add();                                                                                 \
    }                                                                                                        \
    STDMETHODIMP_(ULONG) Release() override {                                                                \
        const ULONG n = m_refs.Drop();                                                                       \
        if (n == 0)                                                                                          \
            delete this;                                                                                     \
        return n;                                                                                            \
    }
