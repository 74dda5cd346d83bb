// Parameter values of filter modules by id, with their types and sizes checked.
#include "dshow/AvFilters.h"
#include "dshow/ModuleParameters.h"

#include <cstring>

namespace dshow {

namespace {

// Keeps a fixed list of typed parameters, each with a pending and a committed value. SetValue
// writes the pending one, Commit moves it over, and Committed reads what was last committed, so a
// change has no effect there until Commit. The three and GetValue share one mutex.
DWORD SizeOfType(DWORD type) {
    switch (type) {
    case MODPARAM_I2:
        return 2;
    case MODPARAM_I4:
    case MODPARAM_UI4:
        return 4;
    }
    return 0;
}

} // namespace

// Ids are copied out of the table, and a null table gives an empty set.
CModuleParameterSet::CModuleParameterSet(const ModuleParameterInfo* table, int count) {
    for (int i = 0; table && i < count; ++i)
        m_entries.push_back({*table[i].id, table[i].type});
}

const CModuleParameterSet::Entry* CModuleParameterSet::Find(const GUID* id) const {
    for (const Entry& e : m_entries)
        if (e.id == *id)
            return &e;
    return nullptr;
}

// Needs no lock, since the methods here change values but not ids or the list itself.
HRESULT CModuleParameterSet::IsSupported(const GUID* id) const {
    if (!id)
        return E_POINTER;
    return Find(id) ? S_OK : S_FALSE;
}

HRESULT CModuleParameterSet::SetValue(const GUID* id, DWORD type, const void* value, DWORD size) {
    if (!id || !value)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    auto* e = const_cast<Entry*>(Find(id));
    if (!e)
        return E_NOTIMPL;
    // The caller must name the exact type and its size: an MODPARAM_I2 entry set with size 4 is
    // refused.
    if (type != e->type || size != SizeOfType(type))
        return E_INVALIDARG;
    if (type == MODPARAM_I2) {
        int16_t v;
        std::memcpy(&v, value, 2);
        e->pending = v;
    } else if (type == MODPARAM_I4) {
        int32_t v;
        std::memcpy(&v, value, 4);
        e->pending = v;
    } else {
        uint32_t v;
        std::memcpy(&v, value, 4);
        e->pending = v;
    }
    e->pendingSet = true;
    return S_OK;
}

HRESULT CModuleParameterSet::GetValue(const GUID* id, DWORD type, void* value, DWORD size) const {
    if (!id || !value)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    const Entry* e = Find(id);
    if (!e)
        return E_NOTIMPL;
    if (type != e->type || size != SizeOfType(type))
        return E_INVALIDARG;
    if (!e->pendingSet && !e->committedSet)
        return S_FALSE; // never set: nothing to tell
    // A pending value hides the committed one: with 3 committed and 7 set, this reads 7 while
    // Committed still gives 3.
    const int64_t v = e->pendingSet ? e->pending : e->committed;
    if (type == MODPARAM_I2) {
        const int16_t x = int16_t(v);
        std::memcpy(value, &x, 2);
    } else {
        // Serves signed values too: -5 becomes 0xFFFFFFFB, the same four bytes as an int32_t of
        // -5.
        const uint32_t x = uint32_t(v);
        std::memcpy(value, &x, 4);
    }
    return S_OK;
}

HRESULT CModuleParameterSet::Commit() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (Entry& e : m_entries)
        if (e.pendingSet) {
            e.committed = e.pending;
            e.committedSet = true;
            e.pendingSet = false;
        }
    return S_OK;
}

int64_t CModuleParameterSet::Committed(const GUID& id, int64_t fallback) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const Entry* e = Find(&id);
    return e && e->committedSet ? e->committed : fallback;
}

} // namespace dshow
