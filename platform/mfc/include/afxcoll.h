// The framework's typed collections, on the templates of afxtempl.h.
#pragma once

#include "afxtempl.h"

// An array of CString that also takes plain C strings. Declaring a name such as Add here hides the
// base's overloads, so the needed forms are repeated. The CArray:: prefix matters: without it the
// CString forms would call themselves endlessly.
class CStringArray : public CArray<CString, const CString&> {
public:
    INT_PTR Add(const CString& text) { return CArray::Add(text); }
    INT_PTR Add(LPCTSTR text) { return CArray::Add(CString(text)); }
    void SetAt(INT_PTR index, LPCTSTR text) { CArray::SetAt(index, CString(text)); }
    void SetAt(INT_PTR index, const CString& text) { CArray::SetAt(index, text); }
    // Unlike SetAt, which needs an existing index, this enlarges the array when the index lies
    // beyond the end.
    void SetAtGrow(INT_PTR index, LPCTSTR text) { CArray::SetAtGrow(index, CString(text)); }
    void SetAtGrow(INT_PTR index, const CString& text) { CArray::SetAtGrow(index, text); }
    // The text is converted once, and the one temporary CString then serves for all count copies.
    void InsertAt(INT_PTR index, LPCTSTR text, INT_PTR count = 1) {
        CArray::InsertAt(index, CString(text), count);
    }
    void InsertAt(INT_PTR index, const CString& text, INT_PTR count = 1) {
        CArray::InsertAt(index, text, count);
    }
    void InsertAt(INT_PTR startIndex, const CStringArray* other) { CArray::InsertAt(startIndex, other); }
};

class CStringList : public CList<CString, const CString&> {
public:
    // blockSize is the number of nodes the list allocates at a time; it does not limit its length.
    explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
    POSITION AddHead(const CString& text) { return CList::AddHead(text); }
    POSITION AddHead(LPCTSTR text) { return CList::AddHead(CString(text)); }
    // Takes a whole list, so there is no single new position to answer.
    void AddHead(const CStringList* other) { CList::AddHead(other); }
    POSITION AddTail(const CString& text) { return CList::AddTail(text); }
    POSITION AddTail(LPCTSTR text) { return CList::AddTail(CString(text)); }
    void AddTail(const CStringList* other) { CList::AddTail(other); }
    // With a null startAfter the search begins at the head; otherwise it begins with the element
    // behind that position. Passing the previous hit thus finds the next equal string.
    POSITION Find(LPCTSTR text, POSITION startAfter = nullptr) const {
        return CList::Find(CString(text), startAfter);
    }
};

// The pointer collections hold bare pointers. Removing an element or destroying the collection
// does not delete the object it points to; that stays with the code that owns it.
typedef CArray<void*, void*> CPtrArray;
typedef CArray<CObject*, CObject*> CObArray;
typedef CArray<BYTE, BYTE> CByteArray;
typedef CArray<WORD, WORD> CWordArray;
typedef CArray<DWORD, DWORD> CDWordArray;
typedef CArray<UINT, UINT> CUIntArray;
typedef CList<void*, void*> CPtrList;
typedef CList<CObject*, CObject*> CObList;
typedef CMap<void*, void*, void*, void*> CMapPtrToPtr;
typedef CMap<void*, void*, WORD, WORD> CMapPtrToWord;
typedef CMap<WORD, WORD, void*, void*> CMapWordToPtr;
typedef CMap<WORD, WORD, CObject*, CObject*> CMapWordToOb;
// The key is stored as a CString but passed as LPCTSTR, so a lookup takes a literal directly while
// the map keeps its own copy of the text.
typedef CMap<CString, LPCTSTR, void*, void*> CMapStringToPtr;
typedef CMap<CString, LPCTSTR, CObject*, CObject*> CMapStringToOb;
typedef CMap<CString, LPCTSTR, CString, LPCTSTR> CMapStringToString;

// Typed views over the pointer collections: the base's storage, walk and hashing, with the
// element and value types cast on the way in and out.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

    // Answers the stored slot itself seen as a TYPE, so assigning to the result changes the list.
    // This needs TYPE to be a pointer with the same representation as the base's element; over
    // CObList, CObject must be the first base of the pointed-to class.
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    // The const form answers a copy of the pointer. The cast is not checked at run time, so the
    // list must hold only objects of the expected type.
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE element) { return BASE_CLASS::AddHead(element); }
    POSITION AddTail(TYPE element) { return BASE_CLASS::AddTail(element); }
    // pos moves on to the following element before the return and becomes null after the last one.
    // Keep the old value if the element is to be removed.
    TYPE& GetNext(POSITION& pos) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(pos)); }
    TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetNext(pos)); }
    TYPE& GetPrev(POSITION& pos) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(pos)); }
    TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(pos)); }
    TYPE& GetAt(POSITION pos) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(pos)); }
    TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(BASE_CLASS::GetAt(pos)); }
    void SetAt(POSITION pos, TYPE element) { BASE_CLASS::SetAt(pos, element); }
    POSITION InsertBefore(POSITION pos, TYPE element) { return BASE_CLASS::InsertBefore(pos, element); }
    POSITION InsertAfter(POSITION pos, TYPE element) { return BASE_CLASS::InsertAfter(pos, element); }
};

template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

    // K is left open so that a key can be passed in whatever form the base accepts, such as a
    // literal for a CString key.
    template <class K> BOOL Lookup(const K& key, VALUE& value) const {
        // The base writes through a reference to void*, to which a VALUE cannot bind, hence the
        // detour. It also means that BASE_CLASS must be a map to void*.
        void* raw = nullptr;
        BOOL found = BASE_CLASS::Lookup(key, raw);
        // On a miss the caller's value stays as it was, so test the answer before using it.
        if (found)
            value = static_cast<VALUE>(raw);
        return found;
    }
    // A missing key is added to the map by this access. Use Lookup to ask without changing
    // anything.
    template <class K> VALUE& operator[](const K& key) {
        return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key));
    }
    template <class K> void SetAt(const K& key, VALUE value) { BASE_CLASS::SetAt(key, value); }
    template <class K> BOOL RemoveKey(const K& key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        void* raw = nullptr;
        BASE_CLASS::GetNextAssoc(pos, key, raw);
        // No test is needed as in Lookup: with a valid, non-null pos there is an entry to deliver.
        value = static_cast<VALUE>(raw);
    }
};
