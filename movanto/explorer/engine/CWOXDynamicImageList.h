// Keyed pictures of the explorer's lines: a fixed image list loaded once from a strip, and
// bitmaps added later (thumbnails); both reached by text keys whose use counts share pictures.
// Picture indices: fixed pictures first, then the added ones in the order they were added.
#pragma once

#include <afxcmn.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CWOXDynamicReferenceCounter {
public:
    virtual ~CWOXDynamicReferenceCounter() = default;
    // Adds n, or takes n away when the count is at least n; answers the new count.
    unsigned ChangeCount(BOOL add, unsigned n) {
        if (add)
            m_count += n;
        else if (m_count >= n)
            m_count -= n;
        return m_count;
    }
    unsigned GetCount() const { return m_count; }

private:
    unsigned m_count = 0;
};

// An added bitmap, owned.
class CWOXDynamicImage : public CWOXDynamicReferenceCounter {
public:
    explicit CWOXDynamicImage(HBITMAP bitmap) : m_bitmap(bitmap) {}
    ~CWOXDynamicImage() override {
        if (m_bitmap)
            DeleteObject(m_bitmap);
    }
    CWOXDynamicImage(const CWOXDynamicImage&) = delete;
    CWOXDynamicImage& operator=(const CWOXDynamicImage&) = delete;
    HBITMAP GetBitmap() const { return m_bitmap; }

private:
    HBITMAP m_bitmap;
};

// What a key stands for: an added image (not owned) or a fixed index.
class CWOXDynamicItem : public CWOXDynamicReferenceCounter {
public:
    CWOXDynamicImage* image = nullptr;
    int fixedIndex = -1;
};

class CWOXDynamicImageList {
public:
    CWOXDynamicImageList() = default;
    CWOXDynamicImageList(const CWOXDynamicImageList&) = delete;
    CWOXDynamicImageList& operator=(const CWOXDynamicImageList&) = delete;
    virtual ~CWOXDynamicImageList();

    // The fixed pictures from a bitmap resource of the program (0: none); TRUE.
    BOOL CreateFromResource(HWND owner, UINT resourceId, SIZE size, COLORREF keyColour);
    // The fixed pictures from a bitmap file; FALSE (an empty list) when it cannot be read.
    BOOL CreateFromFile(HWND owner, const std::string& fileName, SIZE size, COLORREF keyColour);

    int GetFixedCount() const;
    // -1 for a key that is not set.
    int GetImageIndex(const std::string& key) const;
    // The key stands for the picture at the index: a fixed one, or an added one; FALSE for an
    // index past the added images.
    BOOL SetKeyIndex(const std::string& key, int index);
    // A new key takes the bitmap (a copy with copy set, else the bitmap itself); a key already
    // set counts one more use (and deletes a bitmap that is not copied).
    BOOL AddImage(const std::string& key, HBITMAP bitmap, BOOL copy);
    // One use less; the last use of a key removes it, the last use of an added image deletes
    // it (the later added images move down one index).
    BOOL RemoveKey(const std::string& key);
    // Draws the key's picture at (x, y), its key colour left out; nothing for an unknown key.
    void Draw(HDC dc, int x, int y, const std::string& key);
    // Draws the source part of the key's picture (all of it for an empty source) stretched into
    // the destination.
    void DrawInRect(HDC target, const RECT& destination, const RECT& source, const std::string& key);
    // Forgets every key and added image; the fixed pictures stay.
    void Clear();

    SIZE GetSize() const { return m_size; }
    COLORREF GetKeyColour() const { return m_keyColour; }

private:
    BOOL Create(HWND owner, SIZE size, COLORREF keyColour);
    HBITMAP CopyBitmap(HBITMAP bitmap) const;
    void DrawPicture(HDC dc, int x, int y, const CWOXDynamicItem& item);

    HWND m_owner = nullptr;
    SIZE m_size{0, 0};
    COLORREF m_keyColour = RGB(255, 0, 255);
    CImageList m_imageList;
    std::map<std::string, std::unique_ptr<CWOXDynamicItem>> m_keys;
    // Added images in the order they were added; an image whose last key was given another
    // picture stays (with its place) until Clear, so the other images keep their indices.
    std::vector<std::unique_ptr<CWOXDynamicImage>> m_images;
};

// The image lists of one configuration, by number.
class CWOXExplorerImageListManager {
public:
    virtual ~CWOXExplorerImageListManager() = default;
    BOOL AddListFromResource(HWND owner, UINT resourceId, int width, int height, COLORREF keyColour);
    BOOL AddListFromFile(HWND owner, const std::string& fileName, int width, int height, COLORREF keyColour);
    int GetListCount() const { return static_cast<int>(m_lists.size()); }
    CWOXDynamicImageList* GetList(int list) const;

    int GetImageIndex(int list, const std::string& key) const;
    int SetKeyIndex(int list, const std::string& key, int index);
    int AddImage(int list, const std::string& key, HBITMAP bitmap, BOOL copy);
    BOOL RemoveKey(int list, const std::string& key);
    BOOL Draw(int list, HDC dc, const std::string& key, int x, int y);
    BOOL DrawInRect(int list, HDC target, const std::string& key, const RECT& destination,
                    const RECT& source);
    BOOL Clear(int list);

private:
    std::vector<std::unique_ptr<CWOXDynamicImageList>> m_lists;
};
