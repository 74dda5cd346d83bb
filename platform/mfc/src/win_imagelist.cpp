// CImageList over the common controls' image lists.
#include "win_internal.h"

#include <afxcmn.h>

// Wraps common-control image lists in objects that own them, with one permanent map for all
// threads and temporaries kept per thread. Create and Attach record the owner, and FromHandle
// finds it or makes a temporary in the thread's tempOther list. Destruction destroys the image
// list unless Detach gave it away or the object was a temporary, which ReleaseTemp empties first.
// The remaining methods forward to the ImageList functions with the held handle.
IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

afx::HandleMap<HIMAGELIST, CImageList>& ImageListMap() {
    // Built at the first call, so it does not depend on the order in which other static objects
    // are set up.
    static afx::HandleMap<HIMAGELIST, CImageList> map;
    return map;
}

void ReleaseTemp(CObject* object) {
    auto* list = static_cast<CImageList*>(object);
    // Nulled first, so the destructor's DeleteImageList finds nothing to destroy and the image
    // list stays with its real owner.
    list->m_hImageList = nullptr;
    delete list;
}

// Lets callers leave out a bitmap, such as the mask in Add, by passing null.
HBITMAP B(CBitmap* pBitmap) {
    return pBitmap ? static_cast<HBITMAP>(*pBitmap) : nullptr;
}

} // namespace

CImageList::~CImageList() {
    DeleteImageList();
}

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList) {
    if (!hImageList)
        return nullptr;
    if (CImageList* permanent = ImageListMap().LookupPermanent(hImageList))
        return permanent;
    afx::ThreadState& st = afx::State();
    // tempOther can hold objects of several kinds, so the key alone is not enough. The release
    // function marks the kind and makes the cast below valid.
    for (const afx::TempObject& t : st.tempOther)
        if (t.key == hImageList && t.release == &ReleaseTemp)
            return static_cast<CImageList*>(t.object);
    auto* temp = new CImageList;
    temp->m_hImageList = hImageList;
    st.tempOther.push_back({hImageList, temp, &ReleaseTemp});
    return temp;
}

// Unlike FromHandle this makes no temporary: null means that no object has attached the handle.
CImageList* PASCAL CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
    return hImageList ? ImageListMap().LookupPermanent(hImageList) : nullptr;
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    // The Create overloads come through here too, so a failed creation or bitmap load also ends
    // with this error code.
    if (!hImageList) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m_hImageList = hImageList;
    ImageListMap().SetPermanent(hImageList, this);
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST hImageList = m_hImageList;
    if (hImageList)
        ImageListMap().RemovePermanent(hImageList, this);
    m_hImageList = nullptr;
    return hImageList;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    // Packs the number into a string pointer, as resource functions expect, which also selects the
    // overload below.
    return Create(MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    // cx is the width of one image, and the bitmap's width decides how many there are: 64 pixels
    // with a cx of 16 give four.
    return Attach(::ImageList_LoadBitmap(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask));
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList)
        return FALSE;
    // Detach takes the entry out of the map before the handle dies, so a lookup cannot find this
    // object under a reused handle value.
    return ::ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const {
    return ::ImageList_GetImageCount(m_hImageList);
}
BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    return ::ImageList_GetIconSize(m_hImageList, cx, cy);
}
COLORREF CImageList::SetBkColor(COLORREF cr) {
    return ::ImageList_SetBkColor(m_hImageList, cr);
}
COLORREF CImageList::GetBkColor() const {
    return ::ImageList_GetBkColor(m_hImageList);
}
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ::ImageList_Add(m_hImageList, B(pbmImage), B(pbmMask));
}
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    return ::ImageList_AddMasked(m_hImageList, B(pbmImage), crMask);
}
// Images after the removed one move down by one index, so indices kept elsewhere must be adjusted.
BOOL CImageList::Remove(int nImage) {
    return ::ImageList_Remove(m_hImageList, nImage);
}
BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ::ImageList_Replace(m_hImageList, nImage, B(pbmImage), B(pbmMask));
}
BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ::ImageList_Draw(m_hImageList, nImage, afx::Hdc(pDC), pt.x, pt.y, nStyle);
}
BOOL CImageList::DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg,
                        UINT nStyle) {
    return ::ImageList_DrawEx(m_hImageList, nImage, afx::Hdc(pDC), pt.x, pt.y, sz.cx, sz.cy, clrBk, clrFg,
                              nStyle);
}
