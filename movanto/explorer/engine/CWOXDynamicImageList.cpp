// Keyed image lists.
#include "explorer/engine/CWOXDynamicImageList.h"

#include "WOXBlitOperation.h"
#include "WOXDIB.h"
#include "WOXMemoryLayer.h"

#include <afxgdi.h>

CWOXDynamicImageList::~CWOXDynamicImageList() {
    Clear();
}

BOOL CWOXDynamicImageList::Create(HWND owner, SIZE size, COLORREF keyColour) {
    m_owner = owner;
    m_size = size;
    m_keyColour = keyColour;
    m_imageList.DeleteImageList();
    return m_imageList.Create(size.cx, size.cy, ILC_COLOR24 | ILC_MASK, 0, 1);
}

// A strip as wide as several pictures adds them all, its key colour left out.
static BOOL AddStrip(CImageList& list, const CWOX_DIB& picture, COLORREF keyColour) {
    if (picture.IsEmpty())
        return FALSE;
    const int height = picture.GetHeight() < 0 ? -picture.GetHeight() : picture.GetHeight();
    CBitmap strip;
    if (!picture.WriteToHBITMAP(&strip, picture.GetWidth(), height, keyColour))
        return FALSE;
    return list.Add(&strip, keyColour) >= 0 ? TRUE : FALSE;
}

BOOL CWOXDynamicImageList::CreateFromResource(HWND owner, UINT resourceId, SIZE size, COLORREF keyColour) {
    Create(owner, size, keyColour);
    CWOX_DIB picture;
    if (resourceId != 0 && picture.LoadFromResource(resourceId))
        AddStrip(m_imageList, picture, keyColour);
    return TRUE;
}

BOOL CWOXDynamicImageList::CreateFromFile(HWND owner, const std::string& fileName, SIZE size,
                                          COLORREF keyColour) {
    if (!Create(owner, size, keyColour) || fileName.empty())
        return FALSE;
    CWOX_DIB picture;
    if (!picture.LoadFile(fileName.c_str()))
        return FALSE;
    return AddStrip(m_imageList, picture, keyColour);
}

int CWOXDynamicImageList::GetFixedCount() const {
    return m_imageList.GetSafeHandle() ? m_imageList.GetImageCount() : 0;
}

int CWOXDynamicImageList::GetImageIndex(const std::string& key) const {
    auto it = m_keys.find(key);
    if (it == m_keys.end() || !it->second)
        return -1;
    const CWOXDynamicItem& item = *it->second;
    if (!item.image)
        return item.fixedIndex;
    for (size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i].get() == item.image)
            return GetFixedCount() + static_cast<int>(i);
    return -1;
}

BOOL CWOXDynamicImageList::SetKeyIndex(const std::string& key, int index) {
    unsigned uses = 0;
    if (auto it = m_keys.find(key); it != m_keys.end()) {
        uses = it->second ? it->second->GetCount() : 0;
        m_keys.erase(it); // its image keeps its own count
    }
    if (index < 0)
        return FALSE;
    auto item = std::make_unique<CWOXDynamicItem>();
    const int fixed = GetFixedCount();
    if (index < fixed) {
        item->fixedIndex = index;
    } else {
        const size_t position = static_cast<size_t>(index - fixed);
        if (position >= m_images.size())
            return FALSE;
        item->image = m_images[position].get();
        item->image->ChangeCount(TRUE, 1);
    }
    item->ChangeCount(TRUE, uses + 1);
    m_keys[key] = std::move(item);
    return TRUE;
}

HBITMAP CWOXDynamicImageList::CopyBitmap(HBITMAP bitmap) const {
    BITMAP format{};
    if (!bitmap || !GetObject(bitmap, sizeof format, &format))
        return nullptr;
    format.bmBits = nullptr;
    HBITMAP copy = CreateBitmapIndirect(&format);
    if (!copy)
        return nullptr;
    HDC screen = GetDC(m_owner);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, bitmap);
    HGDIOBJ oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, m_size.cx, m_size.cy, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(m_owner, screen);
    return copy;
}

BOOL CWOXDynamicImageList::AddImage(const std::string& key, HBITMAP bitmap, BOOL copy) {
    auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        HBITMAP kept = copy ? CopyBitmap(bitmap) : bitmap;
        if (!kept)
            return FALSE;
        m_images.push_back(std::make_unique<CWOXDynamicImage>(kept));
        auto item = std::make_unique<CWOXDynamicItem>();
        item->image = m_images.back().get();
        it = m_keys.emplace(key, std::move(item)).first;
    } else if (!copy && bitmap) {
        DeleteObject(bitmap);
    }
    it->second->ChangeCount(TRUE, 1);
    if (it->second->image)
        it->second->image->ChangeCount(TRUE, 1);
    return TRUE;
}

BOOL CWOXDynamicImageList::RemoveKey(const std::string& key) {
    auto it = m_keys.find(key);
    if (it == m_keys.end() || !it->second)
        return FALSE;
    CWOXDynamicItem& item = *it->second;
    item.ChangeCount(FALSE, 1);
    if (CWOXDynamicImage* image = item.image) {
        if (image->ChangeCount(FALSE, 1) == 0) {
            for (auto i = m_images.begin(); i != m_images.end(); ++i)
                if (i->get() == image) {
                    m_images.erase(i);
                    break;
                }
            item.image = nullptr;
        }
    }
    if (item.GetCount() == 0)
        m_keys.erase(it);
    return TRUE;
}

void CWOXDynamicImageList::DrawPicture(HDC dc, int x, int y, const CWOXDynamicItem& item) {
    if (!dc)
        return;
    if (!item.image) {
        if (item.fixedIndex >= 0)
            m_imageList.Draw(CDC::FromHandle(dc), item.fixedIndex, POINT{x, y}, ILD_NORMAL);
        return;
    }
    HBITMAP bitmap = item.image->GetBitmap();
    BITMAP format{};
    if (!bitmap || !GetObject(bitmap, sizeof format, &format))
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    TransparentBltEmulation(dc, x, y, source, format.bmWidth, format.bmHeight, m_keyColour);
    SelectObject(source, old);
    DeleteDC(source);
}

void CWOXDynamicImageList::Draw(HDC dc, int x, int y, const std::string& key) {
    auto it = m_keys.find(key);
    if (it != m_keys.end() && it->second)
        DrawPicture(dc, x, y, *it->second);
}

void CWOXDynamicImageList::DrawInRect(HDC target, const RECT& destination, const RECT& source,
                                      const std::string& key) {
    auto it = m_keys.find(key);
    if (!target || it == m_keys.end() || !it->second)
        return;
    const CWOXDynamicItem& item = *it->second;
    RECT part = source;
    if (part.left == 0 && part.top == 0 && part.right == 0 && part.bottom == 0) {
        BITMAP format{};
        if (item.image && GetObject(item.image->GetBitmap(), sizeof format, &format))
            part = RECT{0, 0, format.bmWidth, format.bmHeight};
        else
            part = RECT{0, 0, m_size.cx, m_size.cy};
    }
    const RECT layerRect{0, 0, part.right > 0 ? part.right : 1, part.bottom > 0 ? part.bottom : 1};
    CWOXDCLayer layer(target, layerRect, false);
    HDC layerDC = layer.GetLayerDC();
    if (!layerDC)
        return;
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(layerDC, &layerRect, magenta);
    DeleteObject(magenta);
    DrawPicture(layerDC, 0, 0, item);
    TransparentCopy(target, destination, layerDC, part, RGB(255, 0, 255));
}

void CWOXDynamicImageList::Clear() {
    m_keys.clear();
    m_images.clear();
}

// ---- the manager -----------------------------------------------------------------------------

BOOL CWOXExplorerImageListManager::AddListFromResource(HWND owner, UINT resourceId, int width, int height,
                                                       COLORREF keyColour) {
    auto list = std::make_unique<CWOXDynamicImageList>();
    list->CreateFromResource(owner, resourceId, SIZE{width, height}, keyColour);
    m_lists.push_back(std::move(list));
    return TRUE;
}

BOOL CWOXExplorerImageListManager::AddListFromFile(HWND owner, const std::string& fileName, int width,
                                                   int height, COLORREF keyColour) {
    auto list = std::make_unique<CWOXDynamicImageList>();
    const BOOL loaded = list->CreateFromFile(owner, fileName, SIZE{width, height}, keyColour);
    m_lists.push_back(std::move(list));
    return loaded;
}

CWOXDynamicImageList* CWOXExplorerImageListManager::GetList(int list) const {
    if (list < 0 || list >= GetListCount())
        return nullptr;
    return m_lists[static_cast<size_t>(list)].get();
}

int CWOXExplorerImageListManager::GetImageIndex(int list, const std::string& key) const {
    CWOXDynamicImageList* l = GetList(list);
    return l ? l->GetImageIndex(key) : -1;
}

int CWOXExplorerImageListManager::SetKeyIndex(int list, const std::string& key, int index) {
    CWOXDynamicImageList* l = GetList(list);
    if (!l)
        return -1;
    l->SetKeyIndex(key, index);
    return l->GetImageIndex(key);
}

int CWOXExplorerImageListManager::AddImage(int list, const std::string& key, HBITMAP bitmap, BOOL copy) {
    CWOXDynamicImageList* l = GetList(list);
    if (!l)
        return -1;
    l->AddImage(key, bitmap, copy);
    return l->GetImageIndex(key);
}

BOOL CWOXExplorerImageListManager::RemoveKey(int list, const std::string& key) {
    CWOXDynamicImageList* l = GetList(list);
    return l ? l->RemoveKey(key) : FALSE;
}

BOOL CWOXExplorerImageListManager::Draw(int list, HDC dc, const std::string& key, int x, int y) {
    CWOXDynamicImageList* l = GetList(list);
    if (!l)
        return FALSE;
    l->Draw(dc, x, y, key);
    return TRUE;
}

BOOL CWOXExplorerImageListManager::DrawInRect(int list, HDC target, const std::string& key,
                                              const RECT& destination, const RECT& source) {
    CWOXDynamicImageList* l = GetList(list);
    if (!l)
        return FALSE;
    l->DrawInRect(target, destination, source, key);
    return TRUE;
}

BOOL CWOXExplorerImageListManager::Clear(int list) {
    CWOXDynamicImageList* l = GetList(list);
    if (!l)
        return FALSE;
    l->Clear();
    return TRUE;
}
