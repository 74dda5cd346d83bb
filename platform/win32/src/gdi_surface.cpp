// Pixel surfaces and the screen's surface.
#include "gdi_internal.h"
#include "gdi_pixel_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace win32 {

// The memory starts zeroed. At least one byte is requested, so a null result can be taken as a
// failed allocation.
Surface::Block::Block(size_t bytes) : memory(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1))) {
    if (!memory)
        throw std::bad_alloc();
}

Surface::Block::~Block() {
    std::free(memory);
}

// Sizes below one are raised to one. Rows are four bytes per pixel with no padding between them.
Surface::Surface(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
    stride_ = width_ * 4;
    block_ = std::make_shared<Block>(static_cast<size_t>(stride_) * static_cast<size_t>(height_));
    top_ = block_->memory;
}

// Shows another surface's pixels by holding the same block instead of copying. Both need a block
// of their own kind, so surfaces laid over outside memory are refused, as are pinned ones and
// those of another size or stride.
bool Surface::sharePixelsOf(Surface& from) {
    if (&from == this || !block_ || !from.block_ || pinned_ || from.pinned_ || from.width_ != width_ ||
        from.height_ != height_ || from.stride_ != stride_)
        return false;
    if (from.block_ == block_)
        return true; // showing those pixels already
    std::shared_ptr<Block> mine = std::move(block_);
    block_ = from.block_;
    top_ = block_->memory;
    // The block given up serves whichever of the two next needs one of its own.
    if (mine.use_count() == 1) {
        // Reached when no other surface holds the old block. It is kept as a spare for a later
        // own(), with from first in line; if both have a spare it is freed.
        if (!from.spare_)
            from.spare_ = std::move(mine);
        else if (!spare_)
            spare_ = std::move(mine);
    }
    return true;
}

// Gives this surface a block that no other one uses. Without copy the block may still hold old
// pixels from its time as a spare, so that form suits a caller that overwrites the whole surface.
void Surface::own(bool copy) {
    const size_t bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height_);
    std::shared_ptr<Block> fresh;
    if (spare_ && spare_.use_count() == 1)
        fresh = std::move(spare_);
    else
        fresh = std::make_shared<Block>(bytes);
    spare_.reset();
    // The copy has to come before block_ is replaced, which may release the old pixels.
    if (copy)
        std::memcpy(fresh->memory, block_->memory, bytes);
    block_ = std::move(fresh);
    top_ = block_->memory;
}

// Lays a surface over memory supplied by the caller. No block is made, and sharePixelsOf() refuses
// it for that reason.
Surface::Surface(int width, int height, void* top, int strideBytes)
    : width_(std::max(1, width)), height_(std::max(1, height)), stride_(strideBytes),
      top_(static_cast<uint8_t*>(top)) {}

Surface::~Surface() {
    std::free(owned_);
}

void Surface::fill(uint32_t bgra) {
    // Comes before the first row pointer is taken: own() replaces top_, and pointers taken earlier
    // would still lead to the old block.
    aboutToOverwrite();
    for (int y = 0; y < height_; ++y)
        gdi::FillPixels(row(y), static_cast<size_t>(width_), bgra);
    touch();
}

namespace {
// Guards the size and the surface together, so that the surface is created with a matching width
// and height.
std::mutex g_screenMutex;
int g_screenW = 1920;
int g_screenH = 1080;
SurfacePtr g_screen;
} // namespace

int ScreenWidth() {
    std::lock_guard<std::mutex> g(g_screenMutex);
    return g_screenW;
}

int ScreenHeight() {
    std::lock_guard<std::mutex> g(g_screenMutex);
    return g_screenH;
}

void SetScreenSize(int width, int height) {
    std::lock_guard<std::mutex> g(g_screenMutex);
    if (width < 1 || height < 1)
        return;
    g_screenW = width;
    g_screenH = height;
    // Holders of the old surface keep it alive through their own pointers; the next
    // ScreenSurface() creates a blank one in the new size.
    if (g_screen && (g_screen->width() != width || g_screen->height() != height))
        g_screen.reset();
}

SurfacePtr ScreenSurface() {
    std::lock_guard<std::mutex> g(g_screenMutex);
    if (!g_screen) {
        g_screen = std::make_shared<Surface>(g_screenW, g_screenH);
        g_screen->guardPixels(); // screen DCs of any thread draw into it
    }
    return g_screen;
}

} // namespace win32

namespace win32::gdi {
SurfacePtr ScreenSurfaceInternal() {
    return win32::ScreenSurface();
}
} // namespace win32::gdi
