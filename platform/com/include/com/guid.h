// GUIDs (class and interface ids), their comparison and their text form.
#pragma once

#include "win32/types.h"

#include <string>
#include <string_view>

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
    constexpr bool operator==(const _GUID&) const = default;
} GUID;
static_assert(sizeof(GUID) == 16);

typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline constexpr bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
inline constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

// DEFINE_GUID(IID_IFoo, 0x12345678, 0x1234, 0x1234, 0x12, ...) makes a named constant.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                         \
    inline constexpr GUID name = {static_cast<DWORD>(l),                                                     \
                                  static_cast<WORD>(w1),                                                     \
                                  static_cast<WORD>(w2),                                                     \
                                  {static_cast<BYTE>(b1), static_cast<BYTE>(b2), static_cast<BYTE>(b3),      \
                                   static_cast<BYTE>(b4), static_cast<BYTE>(b5), static_cast<BYTE>(b6),      \
                                   static_cast<BYTE>(b7), static_cast<BYTE>(b8)}}

DEFINE_GUID(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

namespace com {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
std::string GuidToString(REFGUID guid);
// Reads exactly that form (digits of either case); false and *out untouched on anything else.
bool GuidFromString(std::string_view text, GUID* out);

// A strict weak order, for maps keyed by GUID.
struct GuidLess {
    bool operator()(REFGUID a, REFGUID b) const;
};

} // namespace com
