/*
 * Lists the frames held in picture caches and allocator pools as leaves of a tree, and draws the
 * selected one with its alpha plane. FillTree empties the tree, walks the caches and then the
 * pools, and hands each frame with one reference to AddLeaf; OnDeleteItem gives that reference
 * back when the leaf goes. A selection passes the frame to the monitor, which composes it on its
 * own canvas under a mutex and then copies the canvas to the window. The frame shown last is kept
 * in a global shared by the monitors, so showing it again costs nothing. The window is a single
 * object that deletes itself once its window is destroyed.
 */
#include "video/VideoAllocatorDebugDlg.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "frames/PhotoCache.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ObjectSearch.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include <windows.h>

#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <afxres.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr TMemoryType kBitmapMemory = static_cast<TMemoryType>(52);
constexpr TMemoryType kBitmapCacheMemory = static_cast<TMemoryType>(17);

CVideoAllocatorDebugDlg* g_dialog = nullptr;
// The frame the monitors showed last (one reference; at first use the canvas itself).
IWOXVideoFrame* g_lastShown = nullptr;

// The new frame gains its reference before the old one loses its own. Because the global holds a
// reference, the address in it cannot be taken by another frame, which is what makes the pointer
// comparisons in ShowFrame meaningful.
void SetLastShown(IWOXVideoFrame* frame) {
    if (frame == g_lastShown)
        return;
    if (frame)
        frame->AddRef();
    if (g_lastShown)
        g_lastShown->Release();
    g_lastShown = frame;
}

// The largest rectangle of the aspect inside the bounds: mode 1 at the bounds' top-left corner,
// otherwise centred.
RECT FitAspect(const RECT& bounds, double aspect, bool anchored) {
    LONG w = bounds.right - bounds.left;
    LONG h = bounds.bottom - bounds.top;
    // Empty bounds or an unknown aspect give the bounds back unchanged, so callers still have to
    // check for an empty result.
    if (w <= 0 || h <= 0 || aspect <= 0.0)
        return bounds;
    // The full width is tried first and the height follows from it. Bounds of 320x240 with aspect
    // 16/9 give 320x180, placed 30 down when centred. Bounds of 400x100 with aspect 2 would need a
    // height of 200, so the height becomes 100 and the width 200, placed 100 in from the left.
    LONG fw = w, fh = static_cast<LONG>(w / aspect + 0.5);
    if (fh > h) {
        fh = h;
        fw = static_cast<LONG>(h * aspect + 0.5);
    }
    // An extreme aspect can round a side to 0; one pixel is the least that is returned for bounds
    // that are not empty.
    fw = std::max<LONG>(1, fw);
    fh = std::max<LONG>(1, fh);
    LONG x = anchored ? bounds.left : bounds.left + (w - fw) / 2;
    LONG y = anchored ? bounds.top : bounds.top + (h - fh) / 2;
    return RECT{x, y, x + fw, y + fh};
}

// Stretches a picture into the rectangle of the 24-bit canvas: a 24-bit BI_RGB picture directly,
// any other through a 24-bit copy drawn by DrawDib (8-bit pictures with a grey table).
bool StretchInto(BITMAPINFOHEADER* canvas, BYTE* canvasBits, const RECT& rect, BITMAPINFOHEADER* header,
                 BYTE* bits) {
    if (!header || !bits || header->biWidth <= 0 || header->biHeight == 0)
        return false;
    const LONG width = header->biWidth;
    // A negative height marks a top-down DIB, so only its size counts for the source rectangle and
    // the copy.
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    RECT source{0, 0, width, height};
    if (header->biBitCount == 24 && header->biCompression == BI_RGB)
        return StretchCopyBitmap(canvas, canvasBits, &rect, header, bits, &source);
    BITMAPINFOHEADER* temp = AllocDIB(width, height, 24, kBitmapMemory);
    if (!temp)
        return false;
    // A 24-bit DIB has no colour table here, so the pixels start straight after the header.
    BYTE* tempBits = reinterpret_cast<BYTE*>(temp) + sizeof(BITMAPINFOHEADER);
    bool ok;
    if (header->biBitCount == 8 && header->biCompression == BI_RGB) {
        // The substitute header keeps the signed height, so the rows are read in the same order as
        // in the picture. The pixels themselves are not copied; only the header with its table is
        // made anew.
        BITMAPINFOHEADER* grey = AllocBitmapInfo(width, header->biHeight, 8);
        ok = grey && SUCCEEDED(RenderWholeDIBThroughDrawDib(temp, tempBits, grey, bits));
        FreeBitmapInfo(grey);
    } else {
        ok = SUCCEEDED(RenderWholeDIBThroughDrawDib(temp, tempBits, header, bits));
    }
    if (ok)
        ok = StretchCopyBitmap(canvas, canvasBits, &rect, temp, tempBits, &source);
    FreeDIB(temp, kBitmapMemory);
    return ok;
}

} // namespace

// ---- texts -----------------------------------------------------------------------------------

std::string FrameFormatCode(IWOXVideoFrame* frame) {
    BITMAPINFOHEADER* header = frame ? frame->GetBitmapInfo() : nullptr;
    if (!header)
        return "EROR";
    switch (header->biCompression) {
    case BI_RGB:
        // Only 8 bits is told apart by depth; every other uncompressed depth is reported as RGB or
        // RGBA, and a hidden alpha plane still counts as alpha.
        if (header->biBitCount == 8)
            return "RGB8";
        if (frame->GetAlphaBitmapInfo() || (frame->GetFlags() & VFF_ALPHA_HIDDEN))
            return "RGBA";
        return "RGB ";
    case 1:
        return "RLE8";
    case 2:
        return "RLE4";
    case 3:
        return "BFLD";
    default: {
        std::string code(4, ' ');
        // The code is read lowest byte first: 0x32595559 gives 59, 55, 59, 32, which is "YUY2".
        for (int i = 0; i < 4; ++i)
            code[static_cast<size_t>(i)] = static_cast<char>((header->biCompression >> (8 * i)) & 0xFF);
        return code;
    }
    }
}

std::string FrameListText(const char* prefix, IWOXVideoFrame* frame) {
    std::string code = FrameFormatCode(frame);
    // These defaults stand for a null frame, which is listed with address 0, the code "EROR", no
    // size and 0 bytes.
    char size[64] = "";
    long bytes = 0;
    bool hidden = false;
    if (frame) {
        SIZE dims{0, 0};
        frame->GetDimensions(&dims);
        const long bufferWidth = frame->GetBufferWidth();
        // A buffer wider than the picture shows both widths: a 704x576 picture in a 720 wide
        // buffer reads "720(704)x576".
        if (dims.cx < bufferWidth)
            snprintf(size, sizeof(size), "%ld(%ld)x%ld", bufferWidth, static_cast<long>(dims.cx),
                     static_cast<long>(dims.cy));
        else
            snprintf(size, sizeof(size), "%ldx%ld", static_cast<long>(dims.cx), static_cast<long>(dims.cy));
        bytes = static_cast<long>(frame->GetSize());
        hidden = (frame->GetFlags() & VFF_ALPHA_HIDDEN) != 0;
    }
    char text[512];
    snprintf(text, sizeof(text), "%s(0x%08lx) %.4s%s %s(%ld)", prefix ? prefix : "",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(frame)), code.c_str(),
             hidden ? "(alpha hidden)" : "", size, bytes);
    return text;
}

// ---- the monitor -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSimpleVideoMonitor, CStatic)
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSimpleVideoMonitor::~CSimpleVideoMonitor() {
    ReleaseCanvas();
}

void CSimpleVideoMonitor::ReleaseCanvas() {
    CSingleLock lock(&m_paintLock, TRUE);
    // The global may hold a reference to this very canvas, so it is let go together with the
    // canvas; otherwise the canvas would outlive the control.
    SetLastShown(nullptr);
    if (m_canvas) {
        m_canvas->Release();
        m_canvas = nullptr;
    }
}

// Without a window or with an empty client area nothing is made and the next paint or show tries
// again. Once made, the canvas keeps its size; PaintMonitor draws all of it into whatever the
// client rectangle is by then.
bool CSimpleVideoMonitor::EnsureCanvas() {
    if (m_canvas)
        return true;
    if (!GetSafeHwnd())
        return false;
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    if (client.right <= 0 || client.bottom <= 0)
        return false;
    VideoFrameRequest request{};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{client.right, client.bottom}, -1.0, 0);
    m_canvas = CreateVideoFrameForFormat(&request, 0, kBitmapMemory, __FILE__, __LINE__);
    if (!m_canvas)
        return false;
    FillVideoFrame(m_canvas, GetSysColor(COLOR_BTNFACE));
    // Registering the blank canvas as the thing shown last lets ShowFrame(nullptr) return at once
    // while nothing has been drawn on it.
    if (!g_lastShown)
        SetLastShown(m_canvas);
    return true;
}

void CSimpleVideoMonitor::ShowFrame(IWOXVideoFrame* frame) {
    if (frame && frame == g_lastShown)
        return;
    if (!frame && g_lastShown == m_canvas && m_canvas)
        return;
    {
        // The lock covers the composing only. Painting follows after this block, where
        // PaintMonitor takes the lock again for itself.
        CSingleLock lock(&m_paintLock, TRUE);
        if (!EnsureCanvas())
            return;
        // The background wipes the former picture, since the new one may cover a smaller area or
        // have no alpha plane.
        FillVideoFrame(m_canvas, GetSysColor(COLOR_BTNFACE));
        BITMAPINFOHEADER* canvas = m_canvas->GetBitmapInfo();
        BYTE* canvasBits = m_canvas->GetBits();
        if (frame && canvas && canvas->biBitCount == 24 && canvas->biCompression == BI_RGB) {
            const LONG half = canvas->biWidth / 2;
            const LONG height = std::abs(canvas->biHeight);
            SIZE dims{0, 0};
            frame->GetDimensions(&dims);
            double aspect = frame->GetAspectRatio();
            // A frame that states no aspect falls back to its pixel dimensions: 720x576 gives
            // 1.25.
            if (aspect <= 0.0 && dims.cy > 0)
                aspect = static_cast<double>(dims.cx) / dims.cy;
            const RECT leftHalf{0, 0, half, height};
            RECT place = FitAspect(RECT{0, 0, dims.cx, dims.cy}, aspect, true);
            // A frame that fits the left half stays at its own size in the top-left corner; a
            // larger one is scaled down and centred. On a 400x200 canvas a 160x120 frame with
            // aspect 4/3 stays 160x120, while 720x576 with aspect 1.25 becomes 200x160, placed 20
            // down.
            if (place.right > half || place.bottom > height || place.right <= 0 || place.bottom <= 0)
                place = FitAspect(leftHalf, aspect, false);
            StretchInto(canvas, canvasBits, place, frame->GetBitmapInfo(), frame->GetBits());
            // The alpha plane, looked at even while hidden.
            CAlphaLook look(frame);
            BITMAPINFOHEADER* alpha = frame->GetAlphaBitmapInfo();
            if (alpha) {
                // The alpha plane gets the same rectangle shifted by half the canvas, so matching
                // points of picture and alpha lie exactly that far apart.
                RECT right = place;
                OffsetRect(&right, half, 0);
                StretchInto(canvas, canvasBits, right, alpha, frame->GetAlphaBits());
            }
        }
    }
    SetLastShown(frame ? frame : m_canvas);
    if (HDC dc = ::GetDC(GetSafeHwnd())) {
        PaintMonitor(dc);
        ::ReleaseDC(GetSafeHwnd(), dc);
    }
}

void CSimpleVideoMonitor::PaintMonitor(HDC dc) {
    CSingleLock lock(&m_paintLock, TRUE);
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    if (IsRectEmpty(&client) || !EnsureCanvas())
        return;
    BITMAPINFOHEADER* header = m_canvas->GetBitmapInfo();
    RECT source{0, 0, header->biWidth, std::abs(header->biHeight)};
    DrawDIBToDC(dc, &client, header, m_canvas->GetBits(), &source);
}

// BeginPaint and EndPaint run even when the drawing is skipped, because they validate the update
// region; without them Windows would keep sending WM_PAINT. The zero timeout only tests the lock,
// and a mutex lets its own thread in again, so only an update on another thread causes a skip.
void CSimpleVideoMonitor::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    // A canvas update in progress: this paint is skipped, the update paints itself.
    if (m_paintLock.Lock(0)) {
        m_paintLock.Unlock();
        if (dc)
            PaintMonitor(dc);
    }
    ::EndPaint(GetSafeHwnd(), &ps);
}

void CSimpleVideoMonitor::OnDestroy() {
    ReleaseCanvas();
    CStatic::OnDestroy();
}

// ---- the dialog ------------------------------------------------------------------------------

void RegisterVideoAllocatorDebugTemplate() {
    // The static initialiser runs once per process, so repeated calls from the constructor and
    // elsewhere register the template a single time.
    static const bool once = [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
        t.cx = 616;
        t.cy = 170;
        t.caption = "Video Allocator Debug";
        t.fontFace = "Courier New";
        t.pointSize = 8;
        t.AddItem(WC_TREEVIEWA, "",
                  WS_BORDER | WS_TABSTOP | WS_VSCROLL | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                      TVS_SHOWSELALWAYS,
                  IDC_VAD_TREE, 7, 8, 230, 138);
        t.AddItem("Static", "", SS_LEFT | WS_BORDER, IDC_VAD_MONITOR, 242, 8, 367, 138);
        t.AddItem("Button", "Update", BS_PUSHBUTTON | WS_TABSTOP, IDC_VAD_UPDATE, 7, 150, 50, 14);
        for (win32::DialogItemTemplate& item : t.items)
            item.style |= WS_VISIBLE;
        win32::RegisterDialogTemplate(IDD_VIDEO_ALLOCATOR_DEBUG, t);
        return true;
    }();
    (void)once;
}

BEGIN_MESSAGE_MAP(CVideoAllocatorDebugDlg, CWOX_DebugDialog)
ON_BN_CLICKED(IDC_VAD_UPDATE, &CVideoAllocatorDebugDlg::OnUpdate)
ON_WM_SHOWWINDOW()
ON_NOTIFY(TVN_SELCHANGED, IDC_VAD_TREE, &CVideoAllocatorDebugDlg::OnSelChanged)
ON_NOTIFY(TVN_DELETEITEM, IDC_VAD_TREE, &CVideoAllocatorDebugDlg::OnDeleteItem)
END_MESSAGE_MAP()

CVideoAllocatorDebugDlg::CVideoAllocatorDebugDlg(CWnd* parent)
    : CWOX_DebugDialog(IDD_VIDEO_ALLOCATOR_DEBUG, parent, FALSE) {
    RegisterVideoAllocatorDebugTemplate();
}

CVideoAllocatorDebugDlg::~CVideoAllocatorDebugDlg() = default;

BOOL CVideoAllocatorDebugDlg::OnInitDialog() {
    CWOX_DebugDialog::OnInitDialog();
    // Both controls have to be attached before FillTree, which returns without doing anything
    // while the tree has no window.
    m_tree.SubclassDlgItem(IDC_VAD_TREE, this);
    m_monitor.SubclassDlgItem(IDC_VAD_MONITOR, this);
    FillTree();
    return TRUE;
}

void CVideoAllocatorDebugDlg::PostNcDestroy() {
    CWOX_DebugDialog::PostNcDestroy();
    if (g_dialog == this)
        g_dialog = nullptr;
    // The object must therefore come from new, and no member may be used after this call.
    delete this;
}

void CVideoAllocatorDebugDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CWOX_DebugDialog::OnShowWindow(bShow, nStatus);
    if (bShow)
        FillTree();
}

void CVideoAllocatorDebugDlg::OnUpdate() {
    FillTree();
}

// Takes over one reference to a frame that must not be null. If the insertion fails the reference
// is released here, so the caller has nothing to undo in either case.
HTREEITEM CVideoAllocatorDebugDlg::AddLeaf(HTREEITEM parent, const char* prefix, IWOXVideoFrame* frame) {
    std::string text = FrameListText(prefix, frame);
    // The leaf owns the reference it was given; its deletion releases it.
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, text.c_str(), 0, 0, 0, 0,
                                       reinterpret_cast<LPARAM>(frame), parent, TVI_LAST);
    if (!item)
        frame->Release();
    return item;
}

void CVideoAllocatorDebugDlg::FillTree() {
    if (!m_tree.GetSafeHwnd())
        return;
    // Deleting the items sends TVN_DELETEITEM for each, and OnDeleteItem releases the frames of
    // the former list.
    m_tree.DeleteAllItems();
    char text[256];

    // The bitmap caches of the picture projects.
    HTREEITEM cacheRoot = nullptr;
    HTREEITEM undoChild = nullptr;
    int64_t undoBytes = 0;
    if (SampleBase) {
        for (ProjektInfo* project = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); project;
             project = CountedListNext(project)) {
            BMPObject* cache = GetBMPObject(project);
            if (!cache || cache->EntryCount() == 0)
                continue;
            if (!cacheRoot) {
                snprintf(text, sizeof(text), "Bitmap Cache (%ld)",
                         static_cast<long>(GetMemoryTypeBytes(kBitmapCacheMemory)));
                cacheRoot = m_tree.InsertItem(text);
            }
            int32_t where = -1;
            FindProjektUse(project, &where);
            HTREEITEM parent = cacheRoot;
            if (where == PROJEKT_USE_UNDO) {
                // The provisional name sorts after ordinary file names, so this branch ends up
                // last under the root; the real text is set after the sorting.
                if (!undoChild)
                    undoChild = m_tree.InsertItem("ZZZZZZZ Undo Bitmap Cache", cacheRoot);
                parent = undoChild;
            }
            std::string name = cache->FileName();
            size_t slash = name.find_last_of("/\\");
            if (slash != std::string::npos)
                name = name.substr(slash + 1);
            cache->ForEachEntry([&](BMPCacheEntry* entry) {
                if (entry->frame) {
                    entry->frame->AddRef();
                    if (AddLeaf(parent, name.c_str(), entry->frame) && parent == undoChild)
                        undoBytes += entry->frame->GetSize();
                }
                return true;
            });
        }
    }
    if (undoChild) {
        // This text waits in the shared buffer until SetItemText below, so nothing in between may
        // write to the buffer.
        snprintf(text, sizeof(text), "Undo Bitmap Cache (%ld)", static_cast<long>(undoBytes));
        m_tree.SortChildren(undoChild);
    }
    if (cacheRoot)
        m_tree.SortChildren(cacheRoot); // the first name keeps the undo child last
    if (undoChild)
        m_tree.SetItemText(undoChild, text);

    // The frame pools, in registry order, each held meanwhile.
    struct Pool {
        CWOXVideoAllocator* allocator;
        std::string name;
    };
    std::vector<Pool> pools;
    // The walk only collects the allocators. The reference taken here keeps each alive until the
    // Release at the end of the second loop.
    ForEachVideoAllocator([&](CWOXVideoAllocator* allocator, const char* name) {
        allocator->AddRef();
        pools.push_back({allocator, name ? name : ""});
    });
    for (Pool& pool : pools) {
        // The frames go to AddLeaf without an AddRef here, so each one has to come out of the
        // snapshot with a reference of its own.
        std::vector<IWOXVideoFrame*> inUse = pool.allocator->SnapshotFrames(true);
        std::vector<IWOXVideoFrame*> free = pool.allocator->SnapshotFrames(false);
        if (!inUse.empty() || !free.empty()) {
            const int64_t usedBytes = pool.allocator->BytesInUse();
            const int64_t freeBytes = pool.allocator->BytesFree();
            snprintf(text, sizeof(text), "Video Allocator - %s (%ld)", pool.name.c_str(),
                     static_cast<long>(usedBytes + freeBytes));
            HTREEITEM root = m_tree.InsertItem(text);
            snprintf(text, sizeof(text), "Allocated (%ld)", static_cast<long>(usedBytes));
            HTREEITEM allocated = m_tree.InsertItem(text, root);
            for (IWOXVideoFrame* f : inUse)
                AddLeaf(allocated, "pvf", f);
            snprintf(text, sizeof(text), "Free (%ld)", static_cast<long>(freeBytes));
            HTREEITEM freeItem = m_tree.InsertItem(text, root);
            for (IWOXVideoFrame* f : free)
                AddLeaf(freeItem, "pvf", f);
        }
        pool.allocator->Release();
    }
    m_monitor.ShowFrame(nullptr);
}

void CVideoAllocatorDebugDlg::OnSelChanged(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
    // Branch items were inserted without a parameter and give null here, so selecting one leaves
    // the last picture standing.
    auto* frame = reinterpret_cast<IWOXVideoFrame*>(nm->itemNew.hItem ? nm->itemNew.lParam : 0);
    if (frame) {
        // The extra reference keeps the frame alive while it is drawn, whatever happens to its
        // leaf meanwhile.
        frame->AddRef();
        m_monitor.ShowFrame(frame);
        frame->Release();
    }
    if (result)
        *result = 0;
}

void CVideoAllocatorDebugDlg::OnDeleteItem(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
    if (auto* frame = reinterpret_cast<IWOXVideoFrame*>(nm->itemOld.lParam))
        frame->Release();
    if (result)
        *result = 0;
}

CVideoAllocatorDebugDlg* OpenVideoAllocatorDebugDialog(CWnd* parent) {
    if (!g_dialog) {
        auto* dlg = new CVideoAllocatorDebugDlg(parent);
        // Set before the window exists, so that GetVideoAllocatorDebugDialog already finds the
        // object during creation.
        g_dialog = dlg;
        if (!dlg->CreateDebugDialog()) {
            g_dialog = nullptr;
            delete dlg;
            return nullptr;
        }
    }
    g_dialog->ShowWindow(SW_SHOW);
    return g_dialog;
}

CVideoAllocatorDebugDlg* GetVideoAllocatorDebugDialog() {
    return g_dialog;
}
