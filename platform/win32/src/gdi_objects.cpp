// The GDI handle table, stock objects, and the calls common to all objects.
#include "gdi_internal.h"

#include <atomic>
#include <cstring>
#include <unordered_map>

namespace win32::gdi {

namespace {

// The mutex guards both the map and the next handle. The map holds strong references, so a
// registered object lives at least until Unregister removes it.
struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, ObjectPtr> objects;
    // Handles are never reused, so a stale handle cannot reach a newer object.
    uintptr_t next = 0x10000;
};

// The handles a thread looked up or made last, so that repeated look-ups of the same DCs and
// objects (every drawing call makes one or two) take neither the table's lock nor its hash.
// Entries hold weak references: a cached handle never keeps its object alive, and an object
// whose handle left the table is no longer answered from here (its mark is set under the
// table's lock before the removal). A handle is never reused, so a registration cannot make an
// entry wrong.
struct HandleCache {
    static constexpr int kSlots = 16;
    int next = 0; // the slot a new entry takes (round robin)
    uintptr_t handles[kSlots] = {};
    std::weak_ptr<Object> objects[kSlots];
    // Unfilled slots hold handle 0, so a search for 0 would hit one of them; Lookup turns null
    // away before it gets here.
    int Find(uintptr_t h) const {
        for (int i = 0; i < kSlots; ++i)
            if (handles[i] == h)
                return i;
        return -1;
    }
    // Does not look for an existing entry. Lookup refreshes a slot it already found instead of
    // adding, so a handle does not take up two slots.
    void Add(uintptr_t h, const ObjectPtr& o) {
        handles[next] = h;
        objects[next] = o;
        next = (next + 1) % kSlots;
    }
};

// The cache lives on the heap, reached through plain thread-local words, so that calls made
// while the thread's (or, at exit, the program's) destructors run still work: once the
// cache is gone they go to the table.
thread_local HandleCache* t_handleCache = nullptr;
// Tells "not made yet" from "already destroyed". Without it, a call late in thread exit would make
// a new cache that nothing frees.
thread_local bool t_handleCacheGone = false;

struct HandleCacheOwner {
    ~HandleCacheOwner() {
        delete t_handleCache;
        t_handleCache = nullptr;
        t_handleCacheGone = true;
    }
};

HandleCache* ThreadHandleCache() {
    if (t_handleCache || t_handleCacheGone)
        return t_handleCache;
    // Reaching this declaration for the first time in a thread constructs the owner, which books
    // its destructor for thread exit. Later calls return above, so the cache is made once per
    // thread.
    thread_local HandleCacheOwner owner;
    (void)owner;
    t_handleCache = new HandleCache;
    return t_handleCache;
}

Table& TheTable() {
    static Table* t = new Table; // outlives static destructors of callers
    return *t;
}

struct Stock {
    // Indexed by the stock constants. Number 9 is unused and stays null, so loops over the array
    // must allow for it.
    ObjectPtr objects[DC_PEN + 1];
    // Kept apart because the default bitmap has no stock index to be asked for by.
    std::shared_ptr<Bitmap> defaultBitmap;
};

std::shared_ptr<Pen> NewPen(UINT style, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->color = color;
    return p;
}

std::shared_ptr<Brush> NewBrush(UINT style, COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->style = style;
    b->color = color;
    return b;
}

// A positive height means the cell height, a negative one the character height, as LOGFONT defines
// it. strncpy fills the rest of the copied range with zeros, so the short names used here end up
// terminated.
std::shared_ptr<Font> NewFont(int height, int weight, const char* face, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = ANSI_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

Stock& TheStock() {
    // A static initialiser runs once, and other threads wait for it. It takes the table's lock
    // itself, so the first call to TheStock() must not come from code that already holds that
    // lock.
    static Stock* s = [] {
        auto* st = new Stock;
        st->objects[WHITE_BRUSH] = NewBrush(BS_SOLID, RGB(255, 255, 255));
        st->objects[LTGRAY_BRUSH] = NewBrush(BS_SOLID, RGB(192, 192, 192));
        st->objects[GRAY_BRUSH] = NewBrush(BS_SOLID, RGB(128, 128, 128));
        st->objects[DKGRAY_BRUSH] = NewBrush(BS_SOLID, RGB(64, 64, 64));
        st->objects[BLACK_BRUSH] = NewBrush(BS_SOLID, RGB(0, 0, 0));
        st->objects[NULL_BRUSH] = NewBrush(BS_NULL, 0);
        st->objects[WHITE_PEN] = NewPen(PS_SOLID, RGB(255, 255, 255));
        st->objects[BLACK_PEN] = NewPen(PS_SOLID, RGB(0, 0, 0));
        st->objects[NULL_PEN] = NewPen(PS_NULL, 0);
        st->objects[OEM_FIXED_FONT] = NewFont(12, FW_NORMAL, "Terminal", FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_FIXED_FONT] = NewFont(12, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_VAR_FONT] = NewFont(12, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FONT] = NewFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS);
        st->objects[DEVICE_DEFAULT_FONT] = NewFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS);
        st->objects[DEFAULT_PALETTE] = std::make_shared<Palette>();
        st->objects[SYSTEM_FIXED_FONT] = NewFont(16, FW_NORMAL, "Fixedsys", FIXED_PITCH | FF_MODERN);
        st->objects[DEFAULT_GUI_FONT] = NewFont(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS);
        auto dcBrush = NewBrush(BS_SOLID, RGB(255, 255, 255));
        dcBrush->dcBrush = true;
        st->objects[DC_BRUSH] = dcBrush;
        auto dcPen = NewPen(PS_SOLID, 0);
        // The flag makes DrawPolyline use the DC's own pen colour in place of the black given
        // here.
        dcPen->dcPen = true;
        st->objects[DC_PEN] = dcPen;

        // The default palette: the twenty static colours.
        static const BYTE sys[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                        {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        // A raw pointer is enough: the array keeps the palette alive.
        auto* pal = static_cast<Palette*>(st->objects[DEFAULT_PALETTE].get());
        for (auto& c : sys)
            pal->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});

        Table& t = TheTable();
        std::lock_guard<std::mutex> g(t.mutex);
        // Handles go out in index order, 0x10 apart. If nothing was registered earlier,
        // WHITE_BRUSH gets 0x10000 and LTGRAY_BRUSH 0x10010.
        for (auto& o : st->objects) {
            if (!o)
                continue;
            // Set before the object enters the table, so DeleteObject cannot find a stock object
            // without its mark.
            o->stock = true;
            uintptr_t h = t.next;
            t.next += 0x10;
            o->handle = reinterpret_cast<HGDIOBJ>(h);
            t.objects[h] = o;
        }
        // The table's lock is still held and is not recursive, so MakeDDB must neither register
        // nor look up anything. That is why the bitmap gets its handle by hand below.
        st->defaultBitmap = MakeDDB(1, 1, 1);
        st->defaultBitmap->stock = true;
        uintptr_t h = t.next;
        t.next += 0x10;
        st->defaultBitmap->handle = reinterpret_cast<HGDIOBJ>(h);
        t.objects[h] = st->defaultBitmap;
        return st;
    }();
    return *s;
}

} // namespace

// Gives the object its handle and a strong reference in the table, so the caller may drop its own.
// The cache is filled after the lock is released, since it belongs to this thread alone.
HGDIOBJ Register(const ObjectPtr& object) {
    Table& t = TheTable();
    uintptr_t h;
    {
        std::lock_guard<std::mutex> g(t.mutex);
        h = t.next;
        t.next += 0x10;
        object->handle = reinterpret_cast<HGDIOBJ>(h);
        t.objects.emplace(h, object);
    }
    // What a thread makes it usually uses next.
    if (HandleCache* cache = ThreadHandleCache())
        cache->Add(h, object);
    return object->handle;
}

// An unknown handle, or one already removed, is ignored without an error.
void Unregister(HGDIOBJ handle) {
    Table& t = TheTable();
    // Locals are destroyed in reverse order, so declaring this before the guard drops the
    // reference after the unlock. An object's destructor can then use the table without a
    // deadlock.
    ObjectPtr doomed; // released outside the lock
    std::lock_guard<std::mutex> g(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.objects.end()) {
        doomed = std::move(it->second);
        // Other threads' caches are not cleared and may still reach the object while someone holds
        // it. This mark, read with acquire order in Lookup, makes them stop answering for the
        // handle.
        doomed->unregistered.store(true, std::memory_order_release);
        t.objects.erase(it);
    }
}

// Asks the thread's cache first, then the table. The result is a strong reference, so the object
// stays valid for the caller even if another thread deletes its handle meanwhile.
ObjectPtr Lookup(HGDIOBJ handle) {
    if (!handle)
        return nullptr;
    const auto h = reinterpret_cast<uintptr_t>(handle);
    Table& t = TheTable();
    HandleCache* cache = ThreadHandleCache();
    int slot = -1;
    if (cache) {
        slot = cache->Find(h);
        if (slot >= 0) {
            // lock() gives null when the object has died. A dead or marked entry falls through to
            // the table, which decides.
            ObjectPtr o = cache->objects[slot].lock();
            if (o && !o->unregistered.load(std::memory_order_acquire))
                return o;
        }
    }
    // Puts the stock objects in the table before the search. It has to come before the lock below,
    // because its first run takes the same mutex.
    TheStock();
    std::lock_guard<std::mutex> g(t.mutex);
    auto it = t.objects.find(h);
    if (it == t.objects.end())
        return nullptr;
    if (cache) {
        // The handle already has a slot, so that one is renewed and no other entry is pushed out.
        if (slot >= 0)
            cache->objects[slot] = it->second;
        else
            cache->Add(h, it->second);
    }
    // The reference is copied while the lock is held, so an Unregister in another thread cannot
    // free the object in between.
    return it->second;
}

// Neither the range nor the type is checked here or in the two functions after it: the index must
// name an object of the type returned.
std::shared_ptr<Pen> StockPen(int index) {
    return std::static_pointer_cast<Pen>(TheStock().objects[index]);
}
std::shared_ptr<Brush> StockBrush(int index) {
    return std::static_pointer_cast<Brush>(TheStock().objects[index]);
}
std::shared_ptr<Font> StockFont(int index) {
    return std::static_pointer_cast<Font>(TheStock().objects[index]);
}
std::shared_ptr<Palette> StockPalette() {
    return std::static_pointer_cast<Palette>(TheStock().objects[DEFAULT_PALETTE]);
}
std::shared_ptr<Bitmap> StockBitmap() {
    return TheStock().defaultBitmap;
}

std::shared_ptr<DC> DCFromHandle(HDC hdc) {
    ObjectPtr o = Lookup(reinterpret_cast<HGDIOBJ>(hdc));
    // The type test must come before the cast, since any kind of GDI handle can be passed in.
    if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC))
        return nullptr;
    return std::static_pointer_cast<DC>(std::move(o));
}

} // namespace win32::gdi

using namespace win32::gdi;

HGDIOBJ GetStockObject(int index) {
    // 9 is the gap in the stock numbering; its array entry is null.
    if (index < 0 || index > DC_PEN || index == 9) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (index) {
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN:
        return StockPen(index)->handle;
    case DEFAULT_PALETTE:
        return StockPalette()->handle;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        return StockFont(index)->handle;
    // The cases above take out the pens, fonts and the palette, which leaves the brushes 0 to 5
    // and DC_BRUSH.
    default:
        return StockBrush(index)->handle;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    ObjectPtr o = Lookup(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Extended pens are stored as OBJ_PEN with a flag, so code inside can switch on one pen type
    // while callers see two.
    if (o->type == OBJ_PEN && static_cast<Pen*>(o.get())->extended)
        return OBJ_EXTPEN;
    return o->type;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = DCFromHandle(hdc);
    // The reference taken here keeps the object alive until the DC holds its own, even if its
    // handle is deleted in the meantime.
    ObjectPtr o = Lookup(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    switch (o->type) {
    case OBJ_PEN: {
        // Read before the assignment: if the old pen was deleted while selected, the DC holds its
        // last reference and the next line frees it.
        HGDIOBJ old = dc->st.pen->handle;
        dc->st.pen = std::static_pointer_cast<Pen>(std::move(o));
        return old;
    }
    case OBJ_BRUSH: {
        HGDIOBJ old = dc->st.brush->handle;
        dc->st.brush = std::static_pointer_cast<Brush>(std::move(o));
        return old;
    }
    case OBJ_FONT: {
        HGDIOBJ old = dc->st.font->handle;
        dc->st.font = std::static_pointer_cast<Font>(std::move(o));
        return old;
    }
    case OBJ_BITMAP: {
        if (dc->kind != DC::Kind::Memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto* bmp = static_cast<Bitmap*>(o.get());
        Bitmap* old = dc->st.bitmap.get();
        // Must come before the claim below. An ordinary bitmap already selected here has a count
        // of 1, so the exchange would refuse it.
        if (bmp == old)
            return old->handle;
        // A bitmap lives in one memory DC at a time (the default one is shared).
        if (bmp->stock) {
            bmp->selectedCount.fetch_add(1);
        } else {
            int none = 0;
            // Claims the bitmap by moving the count from 0 to 1 in one atomic step. The DC's lock
            // does not cover this, because two threads may offer the same bitmap to different DCs.
            if (!bmp->selectedCount.compare_exchange_strong(none, 1)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        }
        HGDIOBJ oldHandle = old ? old->handle : nullptr;
        // The old bitmap is released after the new one is claimed, so a refused selection leaves
        // the DC as it was.
        if (old)
            old->selectedCount.fetch_sub(1);
        dc->st.bitmap = std::static_pointer_cast<Bitmap>(std::move(o));
        // Saved states keep their own bitmap references; the visible area is the new bitmap.
        dc->invalidateClip();
        return oldHandle;
    }
    case OBJ_REGION: {
        // For a region the result is SelectClipRgn's status code cast to a handle, not an object
        // to select back later. The DC's lock is held during the call, which works with nested
        // locking because the mutex is recursive.
        int r = SelectClipRgn(hdc, reinterpret_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Deleting removes the handle and the table's reference. The object itself goes when its last
// holder lets go.
BOOL DeleteObject(HGDIOBJ object) {
    ObjectPtr o = Lookup(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reports success but keeps the object, so callers may delete whatever they selected without
    // asking if it is stock.
    if (o->stock)
        return TRUE;
    // A DC's handle is refused here and stays registered.
    if (o->type == OBJ_DC || o->type == OBJ_MEMDC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->type == OBJ_BITMAP) {
        if (static_cast<Bitmap*>(o.get())->selectedCount.load() > 0) {
            // Freeing the pixels a DC draws into would leave it dangling.
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
    }
    // Pens, brushes, fonts still selected stay alive in their DCs until deselected.
    Unregister(object);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    ObjectPtr o = Lookup(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed. A short buffer gets as much as fits: 10 bytes for a
    // 16-byte LOGPEN receive the first 10, and 10 is returned.
    auto give = [&](const void* data, int n) -> int {
        if (!buffer)
            return n;
        if (size <= 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        int c = size < n ? size : n;
        std::memcpy(buffer, data, static_cast<size_t>(c));
        return c;
    };
    switch (o->type) {
    case OBJ_PEN: {
        auto* p = static_cast<Pen*>(o.get());
        if (p->extended) {
            EXTLOGPEN e{};
            // Style, cap and join are held in separate fields and are joined again into the one
            // style word that callers expect.
            e.elpPenStyle = p->style | (p->geometric ? PS_GEOMETRIC : 0) | p->endcap | p->join;
            e.elpWidth = static_cast<DWORD>(p->width);
            e.elpBrushStyle = p->brushStyle;
            e.elpColor = p->color;
            e.elpHatch = p->hatch;
            e.elpNumEntries = static_cast<DWORD>(p->userStyle.size());
            e.elpStyleEntry[0] = p->userStyle.empty() ? 0 : p->userStyle[0];
            return give(&e, sizeof(e));
        }
        LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
        return give(&lp, sizeof(lp));
    }
    case OBJ_BRUSH: {
        auto* b = static_cast<Brush*>(o.get());
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        // A pattern brush has no colour of its own to report.
        if (b->style == BS_PATTERN)
            lb.lbColor = 0;
        return give(&lb, sizeof(lb));
    }
    case OBJ_FONT:
        return give(&static_cast<Font*>(o.get())->lf, sizeof(LOGFONTA));
    case OBJ_PAL: {
        // For a palette the answer is just the number of entries as a WORD, not the colours.
        WORD n = static_cast<WORD>(static_cast<Palette*>(o.get())->entries.size());
        return give(&n, sizeof(n));
    }
    case OBJ_BITMAP: {
        auto* b = static_cast<Bitmap*>(o.get());
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bpp);
        // A DIB section gives its stored stride and its pixel pointer. For other bitmaps the row
        // size is computed: 17 pixels at 1 bit need two words, so 4 bytes.
        if (b->dib) {
            bm.bmWidthBytes = b->dibStride;
            bm.bmBits = b->bits;
        } else {
            // Device bitmaps report word-aligned rows and no bits pointer.
            bm.bmWidthBytes = ((b->width * b->bpp + 15) / 16) * 2;
        }
        // The larger structure goes to callers with room for it; a smaller buffer gets the plain
        // BITMAP below.
        if (b->dib && (size >= static_cast<int>(sizeof(DIBSECTION)) || !buffer)) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->width;
            // In a bitmap header a positive height means rows stored from the bottom up, a
            // negative one from the top down.
            ds.dsBmih.biHeight = b->bottomUp ? b->height : -b->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(b->bpp);
            ds.dsBmih.biCompression = b->compression;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->dibStride) * static_cast<DWORD>(b->height);
            ds.dsBmih.biClrUsed = static_cast<DWORD>(b->colors.size());
            // The length comes from the destination, so b->masks must be at least as large as
            // dsBitfields.
            std::memcpy(ds.dsBitfields, b->masks, sizeof(ds.dsBitfields));
            // A size query names the smaller structure, so a caller that allocates by this answer
            // then receives a BITMAP. The DIBSECTION has to be asked for by its size.
            if (!buffer)
                return sizeof(BITMAP);
            return give(&ds, sizeof(ds));
        }
        return give(&bm, sizeof(bm));
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Held while the state is read, so a SelectObject in another thread cannot swap the object
    // between finding it and reading its handle.
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    switch (type) {
    case OBJ_PEN:
    // Both pen types share one slot in the DC, so asking for either returns the selected pen,
    // whichever type it is.
    case OBJ_EXTPEN:
        return dc->st.pen->handle;
    case OBJ_BRUSH:
        return dc->st.brush->handle;
    case OBJ_FONT:
        return dc->st.font->handle;
    case OBJ_PAL:
        return dc->st.palette->handle;
    case OBJ_BITMAP:
        // A DC without a bitmap returns null and sets no error, unlike an unknown type below.
        if (dc->st.bitmap)
            return dc->st.bitmap->handle;
        // Window DCs have no bitmap object of their own.
        return nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}
