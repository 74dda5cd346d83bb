// The model's picture thumbnails and bitmap-cache invalidation reach the bitmap layer.
#include "video/PhotoObjectServices.h"

#include "frames/PhotoCache.h"
#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"

#include "model/EffectPointsServices.h"
#include "model/MediaThumbnails.h"
#include "model/PlayListEntry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The caller holds a reference to the returned frame and has to release it.
IWOXVideoFrame* Frame() {
    BITMAPINFOHEADER* dib = AllocFilledDIB(8, 8, 24, PICTURE_MEMORY_TYPE, RGB(1, 2, 3));
    return NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
}

} // namespace

TEST(PhotoObjectServices, InvalidationReachesTheObjectsCache) {
    RegisterPhotoObjectServices();
    ProjektInfo* project = reinterpret_cast<ProjektInfo*>(uintptr_t(0x1000)); // a key only
    BMPObject cache("p.jpg", 0);
    AttachBMPObject(project, &cache);
    IWOXVideoFrame* a = Frame();
    IWOXVideoFrame* b = Frame();
    // The flags of the two entries differ in bit 0x4. Invalidation with 2 removes one entry and
    // marks the object as changed; invalidation with 1 removes the other and leaves the mark
    // alone.
    cache.AddEntry(a, 0x1, BMPEntryParams());
    cache.AddEntry(b, 0x5, BMPEntryParams());
    // The test gives up its references here, so from now on the frames live through the cache.
    a->Release();
    b->Release();
    PlayListEntry object{};
    object.ple_PI = project;
    InvalidatePLEBitmapCache(&object, 2); // the corrections changed
    EXPECT_EQ(cache.EntryCount(), 1);
    EXPECT_TRUE(object.ple_Flags & PLE_CHANGED);
    // Cleared so that the later check sees just what the second call does.
    object.ple_Flags = 0;
    InvalidatePLEBitmapCache(&object, 1);
    EXPECT_EQ(cache.EntryCount(), 0);
    EXPECT_EQ(object.ple_Flags & PLE_CHANGED, 0u);
    // The cache is a local object and must be detached before it goes out of scope.
    AttachBMPObject(project, nullptr);
    PlayListEntry other{};
    // This object has no project, so no cache is found: the result is false and the flags stay
    // untouched.
    EXPECT_FALSE(InvalidatePhotoObjectCache(&other, 2));
    EXPECT_EQ(other.ple_Flags, 0u);
}

// A camera JPEG's thumbnail through the model: the full picture, or with fast its Exif preview.
TEST(PhotoObjectServices, ThumbnailLoaderReadsPictureFiles) {
    if (!testsupport::HaveTool("convert") || !testsupport::HaveTool("exiftool"))
        GTEST_SKIP() << "ImageMagick or exiftool is not installed";
    RegisterPhotoObjectServices();
    testsupport::ScopedTempDir dir;
    const std::string photo = dir.file("photo.jpg"), thumb = dir.file("thumb.jpg");
    ASSERT_EQ(testsupport::RunCommand("convert -size 320x240 gradient:red-blue 'jpg:" + photo + "'"), 0);
    // The preview is 64 wide and the picture 320, so the width alone tells which of them was read.
    ASSERT_EQ(testsupport::RunCommand("convert -size 64x48 gradient:red-blue 'jpg:" + thumb + "'"), 0);
    ASSERT_EQ(testsupport::RunCommand("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' '" + photo + "'"), 0);
    // The fast load gets a path of its own, so its result cannot come from anything kept for
    // photo.jpg.
    ASSERT_EQ(testsupport::RunCommand("cp '" + photo + "' '" + dir.file("fast.jpg") + "'"), 0);
    int32_t length = 0;
    BITMAPINFOHEADER* full = LoadImageThumbnail(photo.c_str(), &length, FALSE);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->biWidth, 320);
    // The length covers the whole DIB, and FreeThumbnailDIB is given it back with the pointer.
    EXPECT_EQ(length, PictureDIBTotalSize(full));
    FreeThumbnailDIB(full, length);
    BITMAPINFOHEADER* fast = LoadImageThumbnail(dir.file("fast.jpg").c_str(), &length, TRUE);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->biWidth, 64);
    FreeThumbnailDIB(fast, length);
    EXPECT_EQ(LoadImageThumbnail(dir.file("missing.jpg").c_str(), &length, FALSE), nullptr);
    // The loader is shared by the process, so it is taken away again for later tests.
    SetImageFileLoader(nullptr);
}
