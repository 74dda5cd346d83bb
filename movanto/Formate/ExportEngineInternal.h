// What the export engine's source files share: the log prefix, the failure helpers and the
// interface query.
#pragma once

#include "core/Exceptions.h"

#include <unknwn.h>

namespace exportengine {

inline constexpr const char* kEngine = "ExportEngine: ";

[[noreturn]] inline void Throw(HRESULT hr, const char* text = nullptr) {
    throw CInfoException(hr, text);
}

inline void Check(HRESULT hr, const char* text = nullptr) {
    if (FAILED(hr))
        Throw(hr, text);
}

template <typename T> T* Query(IUnknown* object, REFIID iid) {
    T* out = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out))))
        return nullptr;
    return out;
}

} // namespace exportengine
