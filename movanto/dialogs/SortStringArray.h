// A string array with sorted insertion, a case-insensitive stable sort, a search, and a sort of
// file names by type that keeps a parallel array of file-search records in step.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

class CSortStringArray : public CStringArray {
public:
    CString GetAtCopy(INT_PTR index) const { return GetAt(index); }
    // Behind every element that compares equal: the index the text went to.
    INT_PTR AddSorted(LPCTSTR text);
    INT_PTR InsertSorted(LPCTSTR text) { return AddSorted(text); }
    INT_PTR InsertSorted(const CString& text) { return AddSorted(text); }
    // Ascending, case-insensitive; equal elements keep their order.
    void Sort();
    bool SwapIfGreater(INT_PTR index);
    void Swap(INT_PTR i, INT_PTR j);
    // The first element from start on that equals (exact) or contains the text, in lower case;
    // -1 when none.
    INT_PTR FindText(LPCTSTR text, INT_PTR start, bool exact) const;
    // Directories (and "." and "..") first, then the files by type, the last type of the list first,
    // each type in name order. With patterns ("*.wav"), files of no pattern are removed. The
    // find-data pointers (WIN32_FIND_DATAA*, may be null) move with their names.
    void SortByFileTypeTooWithWFD(const CStringArray* patterns, CPtrArray* findData);
};
