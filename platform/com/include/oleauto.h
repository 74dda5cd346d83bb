// Automation values: BSTR (a length-prefixed UTF-16 string from the system allocator) and
// VARIANT with the conversions components exchange with the program. Only the value types below
// exist; arrays, records and interface values are not carried.
#pragma once

#include "unknwn.h"
#include "win32/errors.h"
#include "win32/types.h"

#include <cstdint>
#include <string>

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;
typedef double DATE;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005L))
#endif
#ifndef DISP_E_BADVARTYPE
#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008L))
#endif
#ifndef DISP_E_OVERFLOW
#define DISP_E_OVERFLOW (static_cast<HRESULT>(0x8002000AL))
#endif

// VariantChangeType flags (accepted, without effect here).
#define VARIANT_NOVALUEPROP 0x1u
#define VARIANT_ALPHABOOL 0x2u

typedef struct tagVARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int64_t llVal;
        uint64_t ullVal;
        int32_t lVal;
        uint32_t ulVal;
        int16_t iVal;
        uint16_t uiVal;
        int8_t cVal;
        uint8_t bVal;
        int32_t intVal;
        uint32_t uintVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        DATE date;
        BSTR bstrVal;
    };
} VARIANT, *LPVARIANT;
typedef VARIANT VARIANTARG;
static_assert(sizeof(VARIANT) == 16, "a VARIANT is 16 bytes on 64-bit systems");

extern "C" {

// A copy of the text (null for a null text); SysFreeString frees it, a null BSTR is the empty text.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

void VariantInit(VARIANTARG* value);
// Frees what the value owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANTARG* value);
HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);
// Converts source into target (they may be the same). To VT_BSTR: numbers in the C locale's
// shortest form, VT_BOOL as "True"/"False", VT_EMPTY as "", VT_DATE as day.month.year
// hours:minutes:seconds; from VT_BSTR: decimal numbers and "True"/"False". Other pairs answer
// DISP_E_TYPEMISMATCH (VT_NULL, VT_ERROR) or DISP_E_BADVARTYPE, with the target unchanged.
HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, uint16_t flags, VARTYPE type);

} // extern "C"

namespace com {
// UTF-8 of a BSTR and a BSTR of UTF-8 text (for components and tests).
std::string BstrToUtf8(BSTR text);
BSTR Utf8ToBstr(const char* text);
} // namespace com
