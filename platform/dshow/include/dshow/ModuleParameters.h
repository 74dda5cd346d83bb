// The parameter interface of filter modules: values by parameter id, set one by one and taken
// over together by CommitSettings. A filter reports which ids it knows; a value of another type
// or size than the parameter's is refused.
#pragma once

#include "dshow.h"

DEFINE_GUID(IID_IModuleParameters, 0x3F0B5C1E, 0x8D47, 0x4A26, 0xB1, 0x9E, 0x62, 0xC4, 0x0D, 0x7A, 0x55,
            0x13);

// Value types.
#define MODPARAM_I2 2u   // 16-bit signed
#define MODPARAM_I4 3u   // 32-bit signed
#define MODPARAM_UI4 19u // 32-bit unsigned

struct IModuleParameters : public IUnknown {
    // S_OK when the filter knows the parameter, S_FALSE when it does not.
    STDMETHOD(IsSupported)(const GUID* id) PURE;
    STDMETHOD(SetValue)(const GUID* id, DWORD type, const void* value, DWORD size) PURE;
    // The committed value; the pending one when asked before CommitSettings.
    STDMETHOD(GetValue)(const GUID* id, DWORD type, void* value, DWORD size) PURE;
    STDMETHOD(CommitSettings)() PURE;

protected:
    ~IModuleParameters() = default;
};

#include <cstdint>
#include <mutex>
#include <vector>

namespace dshow {

struct ModuleParameterInfo;

// The values behind IModuleParameters for a fixed table of parameters.
class CModuleParameterSet {
public:
    CModuleParameterSet(const ModuleParameterInfo* table, int count);
    HRESULT IsSupported(const GUID* id) const;
    HRESULT SetValue(const GUID* id, DWORD type, const void* value, DWORD size);
    HRESULT GetValue(const GUID* id, DWORD type, void* value, DWORD size) const;
    HRESULT Commit();
    // The committed value of a parameter, or fallback when none was committed.
    int64_t Committed(const GUID& id, int64_t fallback) const;
    bool Empty() const { return m_entries.empty(); }

private:
    struct Entry {
        GUID id;
        DWORD type;
        int64_t pending = 0;
        int64_t committed = 0;
        bool pendingSet = false;
        bool committedSet = false;
    };
    const Entry* Find(const GUID* id) const;
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace dshow
