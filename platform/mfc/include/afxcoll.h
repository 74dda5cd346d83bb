// The framework's typed collections, on the templates of afxtempl.h.
#pragma once

#include "afxtempl.h"

class CStringArray : public CArray<CString, const CString&> {
public:
    INT_PTR Add(const CString& text) { return CArray::Add(text); }
    INT_PTR Add(LPCTSTR text) { return CArray::Add(CString(text)); }
    void SetAt(INT_PTR index, LPCTSTR text) { CArray::SetAt(index, CString(text)); }
    void SetAt(INT_PTR index, const CString& text) { CArray::SetAt(index, text); }
    void SetAtGrow(INT_PTR index, LPCTSTR text) { CArray::SetAtGrow(index, CString(text)); }
    void SetAtGrow(INT_PTR index, const CString& text) { CArray::SetAtGrow(index, text); }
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
    explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
    POSITION AddHead(const CString& text) { return CList::AddHead(text); }
    POSITION AddHead(LPCTSTR text) { return CList::AddHead(CString(text)); }
    void AddHead(const CStringList* other) { CList::AddHead(other); }
    POSITION AddTail(const CString& text) { return CList::AddTail(text); }
    POSITION AddTail(LPCTSTR text) { return CList::AddTail(CString(text)); }
    void AddTail(const CStringList* other) { CList::AddTail(other); }
    POSITION Find(LPCTSTR text, POSITION startAfter = nullptr) const {
        return CList::Find(CString(text), startAfter);
    }
};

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
typedef CMap<CString, LPCTSTR, void*, void*> CMapStringToPtr;
typedef CMap<CString, LPCTSTR, CObject*, CObject*> CMapStringToOb;
typedef CMap<CString, LPCTSTR, CString, LPCTSTR> CMapStringToString;
