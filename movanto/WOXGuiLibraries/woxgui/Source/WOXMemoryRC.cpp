// The control surface: its DIB section made on demand, the drawing bracket, the blits onto the
// screen and the visibility mask built from the alpha of a transparent surface.
#include "WOXMemoryRC.h"

#include <cstring>

namespace {
constexpr uint32_t kCreated = 0x1;  // the bitmap matches width and height
constexpr uint32_t kAttached = 0x2; // a target is attached
} // namespace

// Everything behind the surface. flags holds the WOXRC_SURFACE bits chosen by callers, stateBits
// the kCreated and kAttached bits kept by this code. Both words use 0x1 and 0x2 for different
// things, so a test must name the right one.
struct CWOXControlRC::State {
    SmartPointer<CDC> memoryDC;
    CDC* attached = nullptr;
    SmartPointer<CBitmap> bitmap;
    HGDIOBJ saved = nullptr; // non-null exactly while the surface bitmap is selected
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t stateBits = 0;
    Mask mask;
    uint8_t* bits = nullptr; // the DIB section's pixels

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // GDI does not delete a bitmap that is still selected into a DC, so the former object goes
    // back first, then the bitmap is deleted, and the memory DC goes last.
    ~State() {
        if (memoryDC && memoryDC->GetSafeHdc() && saved)
            ::SelectObject(memoryDC->GetSafeHdc(), saved);
        saved = nullptr;
        mask.Release();
        if (bitmap)
            bitmap->DeleteObject();
        bitmap.Release();
        if (memoryDC)
            memoryDC->DeleteDC();
        memoryDC.Release();
    }
};

CWOXControlRC::CWOXControlRC() : m_state(new State) {}

CWOXControlRC::CWOXControlRC(int width, int height) : CWOXControlRC() {
    SetSurfaceSize(width, height);
}

CWOXControlRC::~CWOXControlRC() = default;

// Keeps the object the DC held before, for DeselectBitmap to put back. Without the test on saved,
// a second call would store the surface bitmap itself as the object to restore.
void CWOXControlRC::SelectBitmap() {
    State* s = m_state.Get();
    if (s && s->memoryDC && s->memoryDC->GetSafeHdc() && s->bitmap && s->bitmap->GetSafeHandle() && !s->saved)
        s->saved = ::SelectObject(s->memoryDC->GetSafeHdc(), s->bitmap->GetSafeHandle());
}

void CWOXControlRC::DeselectBitmap() {
    State* s = m_state.Get();
    if (s && s->saved && s->memoryDC && s->memoryDC->GetSafeHdc()) {
        ::SelectObject(s->memoryDC->GetSafeHdc(), s->saved);
        s->saved = nullptr;
    }
}

void CWOXControlRC::AttachDC(CDC* target) {
    State* s = m_state.Get();
    if (!s)
        return;
    s->stateBits |= kAttached;
    s->attached = target;
    SelectBitmap();
}

void CWOXControlRC::DetachDC() {
    State* s = m_state.Get();
    if (!s)
        return;
    DeselectBitmap();
    s->attached = nullptr;
    s->stateBits &= ~kAttached;
    if (IsTransparent())
        UpdateVisibilityMask();
}

void CWOXControlRC::UpdateVisibilityMask() {
    State* s = m_state.Get();
    if (!s->mask)
        s->mask.Reset(new CVisibilityMask);
    if (!s->mask->IsEmpty())
        return; // built once per size
    // GDI batches its calls; the flush brings pending drawing into the section's memory before the
    // alpha is read.
    if (s->bitmap && s->bitmap->GetSafeHandle() && (s->stateBits & kCreated)) {
        ::GdiFlush();
        s->mask->CreateFromBitmap(s->bitmap.Get());
    }
}

// Does nothing while kCreated stands, so GetDC can call it each time. A failed attempt leaves
// kCreated clear and bits null, and the next GetDC tries again.
void CWOXControlRC::CreateBitmap() {
    State* s = m_state.Get();
    if ((s->stateBits & kCreated) || s->width <= 0 || s->height <= 0)
        return;
    // The attached DC is the model for the memory DC and the section. Without one the screen DC is
    // borrowed, and it is released right after CreateDIBSection, ahead of the failure return.
    HDC reference = s->attached ? s->attached->GetSafeHdc() : nullptr;
    HDC screen = reference ? nullptr : ::GetDC(nullptr);
    if (!reference)
        reference = screen;
    // The memory DC survives size changes. If Attach fails it stays null, and GetDC then answers
    // null.
    if (!s->memoryDC) {
        SmartPointer<CDC> dc(new CDC);
        if (dc->Attach(::CreateCompatibleDC(reference)))
            s->memoryDC = dc;
    }
    if (!s->bitmap)
        s->bitmap.Reset(new CBitmap);
    DeselectBitmap();
    if (s->bitmap->GetSafeHandle())
        s->bitmap->DeleteObject();
    s->bits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = s->width;
    // A negative height puts the top row first, so pixel (x, y) lies at byte (y * width + x) * 4:
    // with width 100, pixel (3, 2) starts at byte 812.
    info.bmiHeader.biHeight = -s->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (!section || !bits) {
        if (section)
            ::DeleteObject(section);
        return;
    }
    s->bitmap->Attach(section);
    s->bits = static_cast<uint8_t*>(bits);
    SelectBitmap();
    s->stateBits |= kCreated;
}

CDC* CWOXControlRC::GetDC() {
    State* s = m_state.Get();
    if (!s)
        return nullptr;
    // Direct mode hands out the caller's own DC, so after DetachDC the answer is null.
    if (s->flags & WOXRC_SURFACE_DIRECT)
        return s->attached;
    CreateBitmap();
    if (!s->memoryDC || !s->memoryDC->GetSafeHdc())
        return nullptr;
    SelectBitmap(); // a blit or DetachDC left it unselected
    return s->memoryDC.Get();
}

bool CWOXControlRC::IsBuffered() const {
    return m_state && !(m_state->flags & WOXRC_SURFACE_DIRECT);
}

void CWOXControlRC::SetTransparent(bool transparent) {
    if (!m_state)
        return;
    if (transparent)
        m_state->flags |= WOXRC_SURFACE_TRANSPARENT;
    else
        m_state->flags &= ~WOXRC_SURFACE_TRANSPARENT;
}

bool CWOXControlRC::IsTransparent() const {
    return !m_state || (m_state->flags & WOXRC_SURFACE_TRANSPARENT) != 0;
}

void CWOXControlRC::ClearSurface() {
    State* s = m_state.Get();
    if (!s)
        return;
    if (s->memoryDC && s->memoryDC->GetSafeHdc()) {
        // Writing to the memory needs a section of the current size. After a resize kCreated is
        // off and width and height no longer describe the old pixels, so the fill goes through
        // GDI, which clips it.
        if (s->bits && (s->stateBits & kCreated)) {
            ::GdiFlush();
            // Rows of 32-bit pixels have no padding, so one call covers them: 100 by 50 pixels are
            // 20000 bytes.
            std::memset(s->bits, 0, size_t(s->width) * size_t(s->height) * 4);
        } else {
            const RECT all{0, 0, s->width, s->height};
            s->memoryDC->FillSolidRect(&all, 0);
        }
    }
    SetTransparent(true);
}

// Replaces the whole word, the transparency bit included; SetTransparent changes just that bit.
void CWOXControlRC::SetSurfaceFlags(uint32_t flags) {
    if (m_state)
        m_state->flags = flags;
}

uint32_t CWOXControlRC::GetSurfaceFlags() const {
    return m_state ? m_state->flags : 0;
}

void CWOXControlRC::SetSurfaceSize(int32_t width, int32_t height) {
    State* s = m_state.Get();
    if (!s || (s->width == width && s->height == height))
        return;
    s->width = width;
    s->height = height;
    // The old bitmap stays until CreateBitmap replaces it, but HasSurface and GetBits treat it as
    // gone from here on.
    s->stateBits &= ~kCreated;
    if (s->mask)
        s->mask->Clear();
}

CSize CWOXControlRC::GetSurfaceSize() const {
    return m_state ? CSize(m_state->width, m_state->height) : CSize(0, 0);
}

CWOXControlRC::Mask CWOXControlRC::GetVisibilityMask() const {
    return m_state ? m_state->mask : Mask();
}

void CWOXControlRC::SetVisibilityMask(Mask mask) {
    if (m_state)
        m_state->mask = mask;
}

bool CWOXControlRC::IsPointVisible(int x, int y) const {
    if (!m_state || !m_state->mask || m_state->mask->IsEmpty())
        return true;
    return m_state->mask->IsVisible(uint32_t(x), uint32_t(y));
}

int CWOXControlRC::GetWidth() const {
    return m_state ? m_state->width : 0;
}

int CWOXControlRC::GetHeight() const {
    return m_state ? m_state->height : 0;
}

bool CWOXControlRC::HasSurface() const {
    return m_state && (m_state->stateBits & kCreated) && m_state->bits;
}

uint8_t* CWOXControlRC::GetBits() const {
    return HasSurface() ? m_state->bits : nullptr;
}

void CWOXControlRC::Release() {
    State* s = m_state.Get();
    if (!s)
        return;
    DeselectBitmap();
    s->mask.Release();
    if (s->bitmap)
        s->bitmap->DeleteObject();
    s->bitmap.Release();
    if (s->memoryDC)
        s->memoryDC->DeleteDC();
    s->memoryDC.Release();
    s->bits = nullptr;
    s->stateBits &= ~kCreated;
}

// Transfers what earlier drawing left and makes no bitmap itself, so without a prior GetDC the
// answer is false.
bool CWOXControlRC::Blit(CDC* target, const RECT& rect, const BlitParameters& params) {
    State* s = m_state.Get();
    if (!s || (s->flags & WOXRC_SURFACE_DIRECT))
        return false;
    SelectBitmap();
    bool result = false;
    HDC to = target ? target->GetSafeHdc() : nullptr;
    HDC from = s->memoryDC ? s->memoryDC->GetSafeHdc() : nullptr;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A non-null saved shows that the surface bitmap is really selected; otherwise the memory DC's
    // default bitmap would be the source.
    if (to && from && s->saved && params.mode != WOXRC_BLIT_NONE && width > 0 && height > 0) {
        ::GdiFlush();
        if (params.mode == WOXRC_BLIT_ALPHA) {
            BLENDFUNCTION blend{};
            blend.BlendOp = AC_SRC_OVER;
            blend.SourceConstantAlpha = params.alpha;
            blend.AlphaFormat = AC_SRC_ALPHA;
            // The whole surface is stretched to the rectangle: 100 by 50 pixels into 200 by 100
            // double in size. AC_SRC_ALPHA expects colours already multiplied by their alpha.
            result = ::AlphaBlend(to, rect.left, rect.top, width, height, from, 0, 0, s->width, s->height,
                                  blend) == 1;
        } else {
            // Nothing is scaled here: a 60 by 20 rectangle gets just the top-left 60 by 20 pixels
            // of a 100 by 50 surface.
            result = ::BitBlt(to, rect.left, rect.top, width, height, from, 0, 0, SRCCOPY) == 1;
        }
    }
    // Runs on the failing paths too; the next GetDC or Blit selects the bitmap again.
    DeselectBitmap();
    return result;
}

bool CWOXControlRC::BlitSimple(CDC* target, const RECT& rect, int32_t mode) {
    BlitParameters params;
    params.mode = mode;
    params.alpha = 255;
    return Blit(target, rect, params);
}
