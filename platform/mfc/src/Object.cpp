/*
 * Answers questions about an object's class at run time and creates objects by class.
 * GetRuntimeClass yields a CRuntimeClass record, and IsDerivedFrom follows m_pBaseClass from
 * record to record until it meets the wanted one. CObject's own record has no base and so ends the
 * chain.
 */
#include "afxobject.h"

#include <new>

const CRuntimeClass CObject::classCObject = {
    "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
    const CRuntimeClass* own = GetRuntimeClass();
    return own && own->IsDerivedFrom(runtimeClass);
}

BOOL CObject::IsSerializable() const {
    // The schema number 0xFFFF marks a class that can't be serialized, as in CObject's own record.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

CObject* CRuntimeClass::CreateObject() const {
    if (!m_pfnCreateObject) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Only a lack of memory becomes a null result; other exceptions from a constructor pass
    // through to the caller.
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    if (!base)
        return FALSE;
    // Starts with the class itself, so a class counts as derived from itself. Records are compared
    // by address, not by name.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}
