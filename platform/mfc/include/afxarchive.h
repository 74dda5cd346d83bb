// CArchive: values and objects stored to and loaded from a CFile in the framework's binary form
// (integers little-endian, doubles IEEE, strings with their length prefixes, objects with their
// class names and schema numbers), and the CArchiveException its failures throw.
#pragma once

#include <windows.h>

#include "afxexcept.h"
#include "afxfile.h"
#include "afxobject.h"
#include "afxstr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A schema number with this bit lets a class load the older schemas it knows itself
// (CArchive::GetObjectSchema); without it a different schema in a file is refused.
#define VERSIONABLE_SCHEMA 0x80000000u

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
    };
    explicit CArchiveException(int cause = none, LPCTSTR fileName = nullptr);
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

// Throws a new CArchiveException of the cause.
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR fileName = nullptr);

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // The file stays the caller's; a storing archive writes what it buffered at Close (or at
    // its end, unless bNoFlushOnDelete).
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    void Flush();
    void Close();
    // Ends the archive without writing what is buffered.
    void Abort();

    // Up to count bytes (fewer at the end of the file); Write writes all or throws.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    CArchive& operator<<(BYTE v) { return put(v); }
    CArchive& operator<<(char v) { return put(v); }
    CArchive& operator<<(bool v) { return put(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(WORD v) { return put(v); }
    CArchive& operator<<(short v) { return put(v); }
    // int and UINT are also LONG and DWORD: four bytes.
    CArchive& operator<<(int v) { return put(static_cast<int32_t>(v)); }
    CArchive& operator<<(UINT v) { return put(static_cast<uint32_t>(v)); }
    CArchive& operator<<(LONGLONG v) { return put(v); }
    CArchive& operator<<(ULONGLONG v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const CObject* object) {
        WriteObject(object);
        return *this;
    }

    // Each throws CArchiveException(endOfFile) when the file ends inside the value.
    CArchive& operator>>(BYTE& v) { return get(v); }
    CArchive& operator>>(char& v) { return get(v); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v) { return get(v); }
    CArchive& operator>>(short& v) { return get(v); }
    CArchive& operator>>(int& v) { return getAs<int32_t>(v); }
    CArchive& operator>>(UINT& v) { return getAs<uint32_t>(v); }
    CArchive& operator>>(LONGLONG& v) { return get(v); }
    CArchive& operator>>(ULONGLONG& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CObject*& object) {
        object = ReadObject(nullptr);
        return *this;
    }

    // Text lines: WriteString writes the text as it is; ReadString reads up to a line end
    // ("\n", "\r\n"), FALSE at the end of the file.
    void WriteString(LPCTSTR text);
    BOOL ReadString(CString& line);

    // An object with its class (written once per archive, then referred to) and the objects it
    // stores; an object stored twice loads as one. ReadObject creates the object from its class
    // name and schema; a class that is not known or not derived from `required`, or a schema the
    // class does not take, throws badClass or badSchema.
    void WriteObject(const CObject* object);
    CObject* ReadObject(const CRuntimeClass* required);
    // The schema of the object being loaded (for classes with VERSIONABLE_SCHEMA); (UINT)-1
    // when read once or outside loading.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

    CString m_strFileName;

private:
    template <class T> CArchive& put(T v) {
        Write(&v, sizeof v); // the platform is little-endian, as the form is
        return *this;
    }
    template <class T> CArchive& get(T& v) {
        readExactly(&v, sizeof v);
        return *this;
    }
    template <class Stored, class T> CArchive& getAs(T& v) {
        Stored s{};
        readExactly(&s, sizeof s);
        v = static_cast<T>(s);
        return *this;
    }
    void readExactly(void* buffer, UINT count);
    void checkLoading() const;
    void checkStoring() const;
    [[noreturn]] void fail(int cause) const;
    void writeCount(ULONGLONG n);
    ULONGLONG readStringLength(bool* wide);

    CFile* m_pFile;
    UINT m_nMode;
    bool m_bClosed = false;
    std::vector<BYTE> m_out;
    std::vector<BYTE> m_in;
    size_t m_inPos = 0;
    bool m_inEnd = false;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    // Classes and objects met so far, numbered in the order they appeared (from 1).
    std::map<const void*, UINT> m_storeMap;
    std::vector<const CRuntimeClass*> m_loadClasses; // by number; null for an object's number
    std::vector<CObject*> m_loadObjects;             // by number; null for a class's number
};

// The classes an archive can create by name: every IMPLEMENT_SERIAL class.
void AfxRegisterSerialClass(const CRuntimeClass* runtimeClass);
const CRuntimeClass* AfxFindSerialClass(const char* className);

// A class whose objects are stored in archives with a schema number and created from them.
#define DECLARE_SERIAL(class_name)                                                                           \
    DECLARE_DYNCREATE(class_name)                                                                            \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                                \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject)                    \
    [[maybe_unused]] static const bool afxSerial##class_name =                                               \
        (AfxRegisterSerialClass(RUNTIME_CLASS(class_name)), true);                                           \
    CArchive& operator>>(CArchive& ar, class_name*& object) {                                                \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                         \
        return ar;                                                                                           \
    }
