// CObject and its run-time class information: RUNTIME_CLASS, IsKindOf, dynamic creation.
#pragma once

#include <windows.h>

class CObject;
class CArchive;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF for classes that are not serialised
    CObject* (*m_pfnCreateObject)();   // null for classes without dynamic creation
    const CRuntimeClass* m_pBaseClass; // null for CObject
    const CRuntimeClass* m_pNextClass; // unused; kept for the framework's layout

    // A new object of the class, or null when the class cannot be created dynamically (the
    // last error is then ERROR_NOT_SUPPORTED) or memory is short.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static const CRuntimeClass class##class_name;                                                            \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                                  \
    const CRuntimeClass class_name::class##class_name = {                                                    \
        #class_name, static_cast<int>(sizeof(class_name)), schema,                                           \
        create,      RUNTIME_CLASS(base_class_name),       nullptr};                                         \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                                     \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // The base class stores nothing.
    virtual void Serialize(CArchive& archive);
    virtual void AssertValid() const {}

    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
    BOOL IsSerializable() const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;

public:
    // Objects of the framework are not copied unless a class says so.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// The object as the class, or null when it is not of that class (or null itself).
#define DYNAMIC_DOWNCAST(class_name, object)                                                                 \
    (((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name)))                                  \
         ? static_cast<class_name*>(object)                                                                  \
         : nullptr)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
