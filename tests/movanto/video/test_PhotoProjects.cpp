// Bitmap projects of photos on the timeline: made from picture files, copied, freed with their
// project; the size, source and rotation of photo objects; JPEG files for the disc host.
#include "video/PhotoProjects.h"

#include "frames/PhotoFrames.h"
#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"
#include "video/PhotoObjectServices.h"

#include "../model/ArrangementFixture.h"
#include "model/VipTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

// The frame's memory counts under PICTURE_MEMORY_TYPE, so a frame that a test forgets to release
// shows up in the fixture's check at the end. The caller holds one reference and must release it.
IWOXVideoFrame* SmallFrame(LONG w, LONG h) {
    BITMAPINFOHEADER* dib = AllocFilledDIB(w, h, 24, PICTURE_MEMORY_TYPE, RGB(1, 2, 3));
    return NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
}

// The frame's rows top-down as RGB bytes, as ImageMagick's "rgb:-" writes them.
std::string TopDownRGB(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    // Rows of a 24-bit DIB are padded to a multiple of four bytes: 33 pixels take 99 bytes and a
    // stride of 100, while 48 pixels take 144 with no padding.
    const int w = h->biWidth, rows = std::abs(h->biHeight), stride = (3 * w + 3) & ~3;
    std::string out;
    // The bottom row comes first in memory, so walking from the last row down to row 0 gives the
    // picture from top to bottom. The padding is left out.
    for (int y = rows - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const BYTE* p = bits + y * stride + 3 * x;
            // Pixels are stored as blue, green, red; pushing byte 2 first turns them into RGB.
            out.push_back(char(p[2]));
            out.push_back(char(p[1]));
            out.push_back(char(p[0]));
        }
    return out;
}

// Keeps the objects a test makes on no track and compares the bitmap memory before and after. A
// reference leaked by a project, a cache or the test itself fails the test here, even when its own
// checks pass.
class PhotoProjectsTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterPhotoObjectServices();
        bitmapBytes = GetMemoryTypeBytes(PICTURE_MEMORY_TYPE);
    }
    void TearDown() override {
        // TearDown runs after the test body has returned, so ple_Sample may point to a SampleInfo
        // that was local to the test and ple_PI to a deleted project. Both are cleared before the
        // entry is freed, so that freeing cannot follow them.
        for (PlayListEntry* o : objects) {
            o->ple_Sample = nullptr;
            o->ple_PI = nullptr;
            FreePlayListEntry(o);
        }
        objects.clear();
        // The photo length and the disc marker are global settings and would otherwise carry over
        // into the next test.
        SetDefaultPhotoLengthSetting(0);
        SetBMPProjectDiscMarker(nullptr);
        ArrangementTest::TearDown();
        // Compared after the base class has cleaned up, because some tests leave their projects,
        // and with them the cached bitmaps, to that step.
        EXPECT_EQ(GetMemoryTypeBytes(PICTURE_MEMORY_TYPE), bitmapBytes) << "bitmap memory";
    }
    // The arguments go to the shell unquoted so that they can hold several options; the path is
    // quoted. A format prefix such as "BMP3:" may stand in front of the path.
    bool Convert(const std::string& args, const std::string& path) {
        return testsupport::RunCommand("convert " + args + " '" + path + "'") == 0;
    }
    // An object on no track that plays the project's picture track.
    PlayListEntry* ObjectOf(ProjektInfo* project) {
        // The object is recorded for TearDown, so the caller must not free it. Its sample is the
        // first one in the project's list, or null without a project; tests that need another kind
        // of sample replace it afterwards.
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        o->ple_PI = project;
        o->ple_Sample = project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
        objects.push_back(o);
        return o;
    }
    static int ProjectCount() { return SampleBase->sb_ProjektList.count; }

    std::vector<PlayListEntry*> objects;
    int64_t bitmapBytes = 0;
};

} // namespace

TEST(PhotoRotation, QuarterTurnsAnglesAndPortrait) {
    // The upper bound of each quarter belongs to the lower turn: 45 still gives 0 and 45.5 gives
    // 1, 315 gives 3 and 316 is back at 0. A small negative angle also counts as no turn.
    struct AngleCase {
        double degrees;
        int turns;
    } const angles[] = {{-10, 0}, {0, 0},   {45, 0},  {45.5, 1}, {135, 1}, {136, 2},
                        {225, 2}, {226, 3}, {315, 3}, {316, 0},  {360, 0}};
    for (const AngleCase& c : angles)
        EXPECT_EQ(AngleToQuarterTurns(c.degrees), c.turns) << c.degrees;
    // Turns wrap after four: 4 gives 0 degrees and 5 gives 90.
    const int degrees[] = {0, 90, 180, 270, 0, 90};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(QuarterTurnsToDegrees(t), degrees[t]);
        EXPECT_EQ(IsQuarterTurnOdd(t), t % 2 == 1);
    }
    SampleInfo photo{};
    photo.si_Flags = SI_PICTURE;
    PlayListEntry object{};
    object.ple_Sample = &photo;
    // An odd turn swaps the sides before they are compared. The limit lies a little above square:
    // 800x913 turned is 913x800, a ratio of 1.14125, and still portrait, while 914x800 with 1.1425
    // is not.
    struct PortraitCase {
        LONG w, h;
        int turns;
        bool portrait;
    } const portraits[] = {{700, 800, 0, true}, {700, 800, 1, false}, {800, 600, 0, false},
                           {800, 600, 1, true}, {800, 913, 3, true},  {800, 914, 3, false}};
    for (const PortraitCase& c : portraits) {
        object.ple_FXFlags = uint32_t(c.turns);
        EXPECT_EQ(IsPortraitAfterRotation(c.w, c.h, &object), c.portrait)
            << c.w << "x" << c.h << " " << c.turns;
    }
    // Without an object the answer is false, even for a size that is portrait when unturned. The
    // cast picks the overload that takes an object.
    EXPECT_FALSE(IsPortraitAfterRotation(700, 800, static_cast<const PlayListEntry*>(nullptr)));
    // Only the low two bits are the rotation; the extra bit 0x1000 must not disturb reading it.
    object.ple_FXFlags = 0x1000u | 3u;
    EXPECT_TRUE(IsRotatedPhotoObject(&object));
    EXPECT_EQ(GetPhotoRotation(&object), 3);
    EXPECT_DOUBLE_EQ(GetPhotoRotationAngle(&object), 270.0);
    // A video object is no photo: no rotation whatever its bits.
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    object.ple_Sample = &video;
    EXPECT_FALSE(IsPhotoObject(&object));
    EXPECT_EQ(GetPhotoRotation(&object), 0);
    // The refused call must leave the flags as they were, bit 0x1000 and the old low bits
    // included.
    EXPECT_FALSE(SetPhotoRotation(&object, 1));
    EXPECT_EQ(object.ple_FXFlags, 0x1003u);
    EXPECT_FALSE(IsPhotoObject(nullptr));
}

TEST_F(PhotoProjectsTest, SettingRotationDropsTheCorrectedFramesOnce) {
    ProjektInfo* key = NewArrangement(1);
    // A plain arrangement serves as the key for the cache. No p.jpg is created: the frames are
    // added by hand and the size is set further down.
    BMPObject* cache = new BMPObject("p.jpg", 0);
    AttachBMPObject(key, cache);
    PlayListEntry* object = ObjectOf(key);
    SampleInfo photo{};
    photo.si_Flags = SI_PICTURE;
    object->ple_Sample = &photo;
    for (DWORD mask : {0x1u, 0x5u}) {
        IWOXVideoFrame* f = SmallFrame(8, 8);
        cache->AddEntry(f, mask, BMPEntryParams());
        // The test gives up its reference at once, so the cache has to keep its own for the entry
        // to stay usable.
        f->Release();
    }
    // 5 & 3 is 1. The turn changes from 0 to 1, which removes one of the two entries and marks the
    // object as changed.
    EXPECT_TRUE(SetPhotoRotation(object, 5)); // the low two bits: one turn
    EXPECT_EQ(GetPhotoRotation(object), 1);
    EXPECT_EQ(cache->EntryCount(), 1);
    EXPECT_TRUE(object->ple_Flags & PLE_CHANGED);
    IWOXVideoFrame* f = SmallFrame(8, 8);
    cache->AddEntry(f, 0x5, BMPEntryParams());
    f->Release();
    // Asking for the turn the object already has returns false. The entry added just before proves
    // that nothing was dropped: the count stays at 2.
    EXPECT_FALSE(SetPhotoRotation(object, 1)); // unchanged: the cache keeps its entries
    EXPECT_EQ(cache->EntryCount(), 2);
    SIZE size{};
    cache->SetSourceSize(300, 200);
    // The turn passed as an argument decides, again by its low two bits: 5 is one turn and swaps
    // 300x200 to 200x300. Without the argument the size comes back unturned, although the object
    // itself is turned by one.
    EXPECT_TRUE(GetPLEBitmapSize(&size, object, 5));
    EXPECT_EQ(size.cx, 200);
    EXPECT_EQ(size.cy, 300);
    EXPECT_TRUE(GetPLEBitmapSize(&size, object));
    EXPECT_EQ(size.cx, 300);
    FreeBMPObject(key);
    EXPECT_EQ(FindBMPObject(key), nullptr);
}

TEST_F(PhotoProjectsTest, DefaultPhotoDurationFollowsTheSetting) {
    ProjektInfo* slow = NewArrangement(1);
    slow->pi_Periods = 44100;
    // A positive setting is in seconds, a negative one in frames, and 0 means ten seconds. At
    // 44100 samples per second, 0 gives 441000 and 2 gives 88200; without a project 48000 applies,
    // so 3 gives 144000.
    struct Case {
        int32_t setting;
        ProjektInfo* project;
        int64_t samples;
    } const cases[] = {{0, nullptr, 480000},
                       {3, nullptr, 144000},
                       {0, slow, 441000},
                       {2, slow, 88200},
                       {-50, nullptr, VipFramesToSamples(nullptr, 50.0)},
                       {-50, slow, VipFramesToSamples(slow, 50.0)}};
    for (const Case& c : cases) {
        SetDefaultPhotoLengthSetting(c.setting);
        EXPECT_EQ(GetDefaultPhotoDuration(c.project), c.samples) << c.setting;
    }
    // Without a project the current arrangement's rate counts.
    SetCurrentArrangement(slow);
    SetDefaultPhotoLengthSetting(1);
    EXPECT_EQ(GetDefaultPhotoDuration(nullptr), 44100);
}

// A PNG made by ImageMagick becomes a bitmap project whose source frame holds the same pixels.
TEST_F(PhotoProjectsTest, BitmapProjectOfAPictureFileAndItsCopy) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("photo.png");
    ASSERT_TRUE(Convert("-size 48x36 gradient:red-blue -depth 8", png));
    std::string expected;
    // The expected pixels are read back from the finished PNG and not from a second gradient, so
    // rounding done while writing the file cannot cause a difference.
    ASSERT_EQ(testsupport::RunCommand("convert '" + png + "' -depth 8 rgb:-", &expected), 0);

    ProjektInfo* movie = NewArrangement(1);
    movie->pi_Periods = 44100;
    SetDefaultPhotoLengthSetting(4);
    const int before = ProjectCount();
    ProjektInfo* project = CreateBMPProject(png.c_str(), movie, 0);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(ProjectCount(), before + 1);
    EXPECT_STREQ(project->pi_FileName, "photo.png");
    EXPECT_EQ(std::string(project->pi_DirName), folder.path());
    EXPECT_EQ(project->pi_Periods, 44100);
    // The project takes its sample rate from the movie passed in, and its length is the default
    // photo duration at that rate: 4 seconds times 44100.
    EXPECT_EQ(project->pi_Size, 4 * 44100);
    EXPECT_STREQ(project->pi_Picture.pd_Path, png.c_str());
    BMPObject* cache = GetBMPObject(project);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Level(), 5);
    // Creating the project has already put the source picture in the cache.
    EXPECT_EQ(cache->EntryCount(), 1);

    PlayListEntry* object = ObjectOf(project);
    EXPECT_TRUE(IsPhotoObject(object));
    EXPECT_TRUE(IsBitmapObject(object));
    EXPECT_FALSE(HasPLEBitmapAlpha(object));
    SIZE size{};
    EXPECT_TRUE(GetPLEBitmapSize(&size, object));
    EXPECT_EQ(size.cx, 48);
    EXPECT_EQ(size.cy, 36);
    IWOXVideoFrame* source = GetBMPProjectSourceFrame(project);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(TopDownRGB(source), expected);
    source->Release();

    // The copy shares the derived frames, not the source picture.
    IWOXVideoFrame* derived = SmallFrame(16, 12);
    // The test keeps its own reference to this frame until the copy has been checked. The address
    // therefore cannot be reused, and comparing pointers really shows that the frame is shared.
    cache->AddEntry(derived, 0x8 | 0x800, BMPEntryParams());
    ProjektInfo* marked = nullptr;
    static ProjektInfo** s_marked = &marked;
    SetBMPProjectDiscMarker([](ProjektInfo* p) { *s_marked = p; });
    ProjektInfo* holder = nullptr;
    // The copy comes back both as the result and through the second argument, and the disc marker
    // is called with the copy, not with the original.
    ProjektInfo* copy = DuplicateBMPProject(project, &holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(holder, copy);
    EXPECT_EQ(marked, copy);
    EXPECT_STREQ(copy->pi_FileName, project->pi_FileName);
    EXPECT_STREQ(copy->pi_DirName, project->pi_DirName);
    EXPECT_EQ(copy->pi_Periods, 44100);
    EXPECT_EQ(copy->pi_Size, project->pi_Size);
    EXPECT_EQ(copy->pi_ChangeCount, 0);
    BMPObject* copied = GetBMPObject(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, cache);
    // The original's cache holds two entries by now, the source and the derived frame; the copy
    // has just the derived one.
    EXPECT_EQ(copied->EntryCount(), 1);
    IWOXVideoFrame* shared = copied->FindEntryFrame(0x8 | 0x800, 0);
    EXPECT_EQ(shared, derived);
    if (shared)
        shared->Release();
    derived->Release();
    EXPECT_EQ(copied->FindSourceFrame(), nullptr);
    EXPECT_EQ(DuplicateBMPProject(movie, &holder), nullptr); // no BMPObject
    // A failed copy returns null and leaves the caller's pointer as it was.
    EXPECT_EQ(holder, copy);

    // Deleting the projects frees their objects (the fixture checks the bitmap memory).
    DeleteProjekt(copy);
    EXPECT_EQ(FindBMPObject(copy), nullptr);
    DeleteProjekt(project);
    EXPECT_EQ(FindBMPObject(project), nullptr);
}

TEST_F(PhotoProjectsTest, UnreadablePicturesMakeNoProject) {
    // One file has the first bytes of a JPEG followed by text, the other is a PNG signature with
    // nothing after it. Both get past a look at the first bytes and have to fail on reading. The
    // temporary streams close, and so write out, at the end of each statement.
    const std::string junk = folder.file("junk.jpg");
    std::ofstream(junk) << "\xFF\xD8\xFF\xE0 not really a picture";
    const std::string truncated = folder.file("cut.png");
    std::ofstream(truncated) << "\x89PNG\r\n\x1a\n";
    const int before = ProjectCount();
    for (const std::string& path : {folder.file("missing.jpg"), junk, truncated, std::string()})
        EXPECT_EQ(CreateBMPProject(path.c_str(), nullptr, 0), nullptr) << path;
    EXPECT_EQ(CreateBMPProject(nullptr, nullptr, 0), nullptr);
    // The count shows that no half-made project stays in the global list after a failure.
    EXPECT_EQ(ProjectCount(), before);
    // A file that vanished after its object was made: no size, no frame, no crash.
    ProjektInfo* key = NewArrangement(1);
    AttachBMPObject(key, new BMPObject(folder.file("gone.png").c_str(), 0));
    PlayListEntry* object = ObjectOf(key);
    SampleInfo photo{};
    photo.si_Flags = SI_PICTURE;
    object->ple_Sample = &photo;
    // The size starts at 1x1 so that the check below proves it is set to zero on failure and not
    // just left alone.
    SIZE size{1, 1};
    EXPECT_FALSE(GetPLEBitmapSize(&size, object));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(GetBMPProjectSourceFrame(key), nullptr);
    EXPECT_FALSE(BitmapObjectToJPEG(object, folder.file("out.jpg").c_str(), 0, 720, 576, -1));
    EXPECT_FALSE(PrepareGeneratedBitmap(object, SIZE{720, 576}, 1.0)); // not a generated picture
    FreeBMPObject(key);
    SIZE none{};
    EXPECT_FALSE(GetPLEBitmapSize(&none, nullptr));
    EXPECT_FALSE(GetPLEBitmapSize(nullptr, object));
}

// The header of a photo is read for its size when the object does not know it yet.
TEST_F(PhotoProjectsTest, UnknownSizeIsReadFromTheFile) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        const char* name;
        LONG w, h;
    } const cases[] = {{"a.jpg", 90, 60}, {"b.png", 33, 44}, {"BMP3:c.bmp", 17, 5}};
    for (const Case& c : cases) {
        // Without a colon find returns npos, and npos + 1 wraps to 0: the whole name is the file
        // name and the prefix is empty. "BMP3:c.bmp" splits into the prefix "BMP3:" and the file
        // c.bmp.
        const std::string name = c.name, path = folder.file(name.substr(name.find(':') + 1));
        ASSERT_TRUE(Convert("-size " + std::to_string(c.w) + "x" + std::to_string(c.h) + " xc:orange",
                            name.substr(0, name.find(':') + 1) + path));
        ProjektInfo* key = NewArrangement(1);
        AttachBMPObject(key, new BMPObject(path.c_str(), 0));
        PlayListEntry* object = ObjectOf(key);
        object->ple_Sample = CountedListFirst<SampleInfo>(key->pi_SampleInfoList);
        object->ple_Sample->si_Flags |= SI_PICTURE;
        SIZE size{};
        // With false as the last argument the file is not read, so the size stays unknown. This
        // call has to come before the next one, which reads the size from the file.
        EXPECT_FALSE(GetPLEBitmapSize(&size, object, 0, false)) << c.name;
        EXPECT_TRUE(GetPLEBitmapSize(&size, object)) << c.name;
        EXPECT_EQ(size.cx, c.w) << c.name;
        EXPECT_EQ(size.cy, c.h) << c.name;
        // The sample belongs to the arrangement here, so the borrowed picture flag is taken off
        // again before the arrangement is cleaned up.
        object->ple_Sample->si_Flags &= ~SI_PICTURE;
        FreeBMPObject(key);
    }
}

// JPEG files for the disc host, checked by ImageMagick and PIL.
TEST_F(PhotoProjectsTest, ObjectPicturesAsJpegFiles) {
    if (!testsupport::HaveTool("convert") || !testsupport::HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string wide = folder.file("wide.png"), plain = folder.file("plain.jpg");
    ASSERT_TRUE(Convert("-size 1000x500 xc:white", wide));
    ASSERT_TRUE(Convert("-size 640x480 gradient:yellow-green -quality 90", plain));
    ProjektInfo* wideProject = CreateBMPProject(wide.c_str(), nullptr, 0);
    ProjektInfo* plainProject = CreateBMPProject(plain.c_str(), nullptr, 0);
    ASSERT_NE(wideProject, nullptr);
    ASSERT_NE(plainProject, nullptr);
    PlayListEntry* wideObject = ObjectOf(wideProject);
    PlayListEntry* plainObject = ObjectOf(plainProject);

    // A limit of -1 lets a file of any size pass, while 100 bytes is too small for this one. The
    // PNG fails because of its format.
    EXPECT_TRUE(IsObjectJpegPictureFile(plainObject, -1, true));
    EXPECT_FALSE(IsObjectJpegPictureFile(plainObject, 100, true)); // above the size limit
    EXPECT_FALSE(IsObjectJpegPictureFile(wideObject, -1, true));
    EXPECT_FALSE(IsObjectJpegPictureFile(nullptr, -1, false));

    // With a byte limit of 0 the picture keeps its 640x480; with 1000, a limit the picture files
    // exceed, it is drawn into the full 720x576. The quality comes out as 75 although plain.jpg
    // was written with 90, so the first file is encoded anew, not copied.
    struct Case {
        PlayListEntry* object;
        int64_t byteLimit;
        const char* size;
    } const cases[] = {
        {plainObject, 0, "640x480 75"}, {wideObject, 1000, "720x576 75"}, {plainObject, 1000, "720x576 75"}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = folder.file("out" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(BitmapObjectToJPEG(c.object, out.c_str(), c.byteLimit, 720, 576, -1)) << out;
        std::string reported;
        ASSERT_EQ(testsupport::RunCommand("identify -format '%wx%h %Q' '" + out + "'", &reported), 0);
        EXPECT_EQ(reported, c.size) << out;
    }
    // The 1000x500 picture fills 720x360 from row 108 to 467; the bars above and below are black.
    const std::string check =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('L'); "
        "w,h=im.size; px=im.load(); rows=[sum(px[x,y] for x in range(w))/w for y in range(h)]; "
        "ok=all(r<8 for r in rows[:104]) and all(r<8 for r in rows[472:]) and all(r>247 for r in "
        "rows[112:464]); "
        "sys.exit(0 if ok else 1)\" '" +
        folder.file("out1.jpg") + "'";
    // out1.jpg is the second case. 1000x500 scaled to a width of 720 is 360 high, leaving (576 -
    // 360) / 2 = 108 rows above. JPEG blurs edges within blocks of 8 rows, so the check leaves out
    // rows 104 to 111 and 464 to 471, the blocks that contain the two edges.
    EXPECT_EQ(testsupport::RunCommand(check), 0);
}

// A generated picture keeps the source made for the output it is asked for and drops the others.
TEST_F(PhotoProjectsTest, GeneratedPictureKeepsTheSourceOfItsOutput) {
    ProjektInfo* key = NewArrangement(1);
    // A generated picture has no file, hence the null path; its sources are matched by the size
    // and aspect stored with each entry.
    BMPObject* cache = new BMPObject(nullptr, BMPOBJ_GENERATED);
    AttachBMPObject(key, cache);
    PlayListEntry* object = ObjectOf(key);
    SampleInfo title{};
    title.si_Flags = SI_TITLE;
    object->ple_Sample = &title;
    auto add = [&](LONG w, LONG h, double aspect) {
        BMPEntryParams params;
        params.width = w;
        params.height = h;
        params.aspect = aspect;
        // The frame is a tenth of the stated size. This is enough because the values in params
        // decide the match, not the bitmap's own dimensions.
        IWOXVideoFrame* f = SmallFrame(w / 10, h / 10);
        cache->AddEntry(f, BMPCACHE_SOURCE, params);
        f->Release();
    };
    add(720, 576, 1.0);
    add(640, 480, 1.0);
    add(720, 576, 1.0 + 1e-3);
    // An aspect that is off by 1e-7 still fits, one that is off by 1e-3 does not. Of the three
    // sources the first stays, and the result is false because nothing new was made.
    EXPECT_FALSE(PrepareGeneratedBitmap(object, SIZE{720, 576}, 1.0 + 1e-7)); // one fits: nothing to do
    EXPECT_EQ(cache->EntryCount(), 1);
    // No source fits 1024x576; without a title renderer nothing new is made, and that is no success.
    EXPECT_FALSE(PrepareGeneratedBitmap(object, SIZE{1024, 576}, 1.0));
    EXPECT_EQ(cache->EntryCount(), 0);
    FreeBMPObject(key);
}
