// The side-data cache over the plain and the shared write-through file: the stored layout byte
// for byte, objects that grow, shrink and move, removal, compaction, enumeration, long paths and
// damaged files.
#include "test_FileRelatedCacheSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

using namespace frctest;

namespace {

// The two ways of opening the cache file that the whole suite runs against; SetUp turns the value
// into a factory.
enum class Access { Simple, Locked };

// Holds one temporary folder, one factory and one cache per test. Object calls work on the entry
// chosen by the last SelectFile, so a test selects a media file first, and again when it goes on
// with objects after Disk().
class FileRelatedCacheTest : public ::testing::TestWithParam<Access> {
protected:
    void SetUp() override {
        if (GetParam() == Access::Simple)
            factory = std::make_unique<CFileRelatedCacheObject_SimpleFileAccess>();
        else
            factory = std::make_unique<CLockedWriteThroughCacheFileFactory>();
        // The cache gets a bare pointer to the factory, so the factory must live as long as any
        // cache made from it.
        cache = std::make_unique<CFileRelatedCacheObject>(factory.get());
    }
    void TearDown() override { cache.reset(); }

    // Creates the media file only when it is missing and returns its path in the case given.
    // Entries are looked up in lower case, so Media("Clip.MPG") and Media("clip.mpg") lead to the
    // same entry even where they are two files on disk.
    std::string Media(const std::string& name) {
        const std::string path = dir.file(name);
        if (!std::filesystem::exists(path))
            testsupport::WriteFileText(path, "media");
        return path;
    }
    // Closes the cache file so that the disk holds everything.
    Bytes Disk() {
        // The new cache starts with nothing selected; calls that take a path, such as RemoveFile
        // and CleanFolder, can follow at once.
        cache.reset();
        Bytes b = ReadBytes(CacheFileOf(dir));
        cache = std::make_unique<CFileRelatedCacheObject>(factory.get());
        return b;
    }
    // Returns the whole object as a string, zero bytes included. An unknown id has size 0 and
    // gives an empty string, without a ReadObject call that would fail.
    std::string Read(int id) {
        const int size = cache->GetObjectSize(id);
        std::string s(size_t(size), '\0');
        if (size > 0) {
            EXPECT_TRUE(cache->ReadObject(id, s.data(), unsigned(size), 0));
        }
        return s;
    }

    testsupport::ScopedTempDir dir;
    std::unique_ptr<IFileRelatedCacheObjectFileAccessFactory> factory;
    std::unique_ptr<CFileRelatedCacheObject> cache;
};

// Fixes the format by absolute offsets: a 16-byte header, records of 268 bytes (next link,
// first-object link, 260 bytes of name) and blocks of 12 bytes (next link, id, size) followed by
// their data. Links count from the end of the record or block header that holds them, and -1 ends
// a chain.
TEST_P(FileRelatedCacheTest, NewFileAndFirstObjectAreLaidOutByteForByte) {
    ASSERT_TRUE(cache->SelectFile(Media("Clip.MPG").c_str(), nullptr));
    EXPECT_TRUE(cache->IsNewEntry());
    EXPECT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->GetCacheFilePath(), CacheFileOf(dir).c_str());
    EXPECT_EQ(ReadBytes(CacheFileOf(dir)), Header(0, -1)); // selecting writes nothing more

    ASSERT_TRUE(cache->SelectFile(Media("Clip.MPG").c_str(), nullptr));
    // The arguments are id, data, length, offset and total size. Three bytes go into an object of
    // size 5, and the two bytes not supplied are stored as zeros.
    ASSERT_TRUE(cache->WriteObject(7, "abc", 3, 0, 5));
    EXPECT_TRUE(cache->IsNewEntry()); // stays as the selection set it
    Bytes b = Disk();
    // The sum is 301, which is also where the next record will start.
    ASSERT_EQ(b.size(), 16u + 268 + 12 + 5);
    EXPECT_EQ(At(b, 0), 16);
    EXPECT_EQ(At(b, 4), 1);
    EXPECT_EQ(At(b, 8), 0);
    EXPECT_EQ(At(b, 12), 16);
    EXPECT_EQ(At(b, 16), -1);
    EXPECT_EQ(At(b, 20), 0); // block right behind the record
    // Names are stored in lower case and end at a zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 24), "clip.mpg");
    EXPECT_EQ(At(b, 284), -1);
    EXPECT_EQ(At(b, 288), 7);
    EXPECT_EQ(At(b, 292), 5);
    EXPECT_EQ(std::string(b.begin() + 296, b.end()), std::string("abc\0\0", 5));

    // A second media file is linked from the tail record.
    ASSERT_TRUE(cache->SelectFile(Media("b.jpg").c_str(), nullptr));
    EXPECT_TRUE(cache->IsNewEntry());
    ASSERT_TRUE(cache->WriteObject(1, "xy", 2, 0, 2));
    b = Disk();
    // The first record ends at 16 + 268 = 284 and the new one starts at 301, so the link holds 17:
    // the 12 bytes of block header and 5 of data between them.
    EXPECT_EQ(At(b, 16), int32_t(301 - 16 - 268));
    ASSERT_TRUE(cache->SelectFile(Media("clip.mpg").c_str(), nullptr));
    EXPECT_FALSE(cache->IsNewEntry());
    EXPECT_EQ(Read(7), std::string("abc\0\0", 5));
}

// Only the part of a write that falls inside the object's total size is stored. Clipping is no
// error: WriteObject returns true even when nothing is left to write.
TEST_P(FileRelatedCacheTest, WritesAndReadsAreClippedToTheObject) {
    ASSERT_TRUE(cache->SelectFile(Media("a.avi").c_str(), nullptr));
    ASSERT_TRUE(cache->WriteObject(1, "0123456789", 10, 0, 10));
    // Four bytes at offset 8 keep 10 - 8 = 2 of them, "ab". Offset 10 is the first one outside,
    // and 4000000000 would turn negative if it were held in a signed 32-bit int.
    struct Case {
        const char* data;
        unsigned length, offset;
        const char* expected;
    } cases[] = {
        {"ab", 2, 8, "01234567ab"},           {"abcd", 4, 8, "01234567ab"},  {"zz", 2, 10, "0123456789"},
        {"zz", 2, 4000000000u, "0123456789"}, {nullptr, 5, 0, "0123456789"},
    };
    for (const Case& c : cases) {
        // Restores the ten digits, so that no case sees what the previous one wrote.
        ASSERT_TRUE(cache->WriteObject(1, "0123456789", 10, 0, 10));
        ASSERT_TRUE(cache->WriteObject(1, c.data, c.length, c.offset, 10));
        EXPECT_EQ(Read(1), c.expected) << c.offset;
    }
    char buffer[8] = "-------";
    // Offset 6 of 10 leaves 4 bytes for a request of 7: the call succeeds and the last 3 bytes of
    // the buffer stay as they were.
    EXPECT_TRUE(cache->ReadObject(1, buffer, 7, 6));
    EXPECT_EQ(std::string(buffer, 7), "6789---");
    EXPECT_FALSE(cache->ReadObject(99, buffer, 1, 0));
    EXPECT_EQ(cache->GetObjectSize(99), 0);
    // Null data only sizes the object.
    ASSERT_TRUE(cache->WriteObject(2, nullptr, 0, 0, 3));
    EXPECT_EQ(cache->GetObjectSize(2), 3);
}

// Object 2 stands right behind object 1, so object 1 cannot grow in place. Its new block goes to
// the end of the file and the old one is counted as dead.
TEST_P(FileRelatedCacheTest, GrowingMovesTheObjectAndShrinkingKeepsIt) {
    ASSERT_TRUE(cache->SelectFile(Media("a.avi").c_str(), nullptr));
    ASSERT_TRUE(cache->WriteObject(1, "first", 5, 0, 5));
    ASSERT_TRUE(cache->WriteObject(2, "second", 6, 0, 6));
    // Bytes 0 to 4 come from the old block and the write fills 5 to 10, which makes 11 bytes.
    ASSERT_TRUE(cache->WriteObject(1, "FIRST!", 6, 5, 11)); // grows: old bytes kept
    Bytes b = Disk();
    EXPECT_EQ(At(b, 8), 5 + 4); // dead bytes: old size + 4
    bool ok = false;
    auto entries = Walk(b, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(entries["a.avi"][1], "firstFIRST!");
    EXPECT_EQ(entries["a.avi"][2], "second");
    // Works out to 319 - 284 = 35: the moved block starts at 319, behind object 2, and the link
    // counts from the record's end at 284.
    EXPECT_EQ(At(b, 20), int32_t(16 + 268 + 12 + 5 + 12 + 6 - 16 - 268)); // record points at the moved block
    const size_t length = b.size();

    ASSERT_TRUE(cache->SelectFile(Media("a.avi").c_str(), nullptr));
    // Four bytes fit into the block of 11, which is reused where it stands. The file keeps its
    // length, and the 7 bytes left over are not added to the dead count.
    ASSERT_TRUE(cache->WriteObject(1, "tiny", 4, 0, 4));
    b = Disk();
    EXPECT_EQ(b.size(), length);
    EXPECT_EQ(At(b, 8), 9);
    ASSERT_TRUE(cache->SelectFile(Media("a.avi").c_str(), nullptr));
    EXPECT_EQ(Read(1), "tiny");
    EXPECT_EQ(Read(2), "second");
}

// Takes records from the tail, from the middle and then until none is left, as each position needs
// a different link changed.
TEST_P(FileRelatedCacheTest, RemovingRecordsRelinksTheChain) {
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(cache->SelectFile(Media(name).c_str(), nullptr));
        ASSERT_TRUE(cache->WriteObject(1, name, 1, 0, 1));
    }
    cache->RemoveFile(Media("c").c_str(), nullptr); // the tail: b becomes the tail
    // The new record has to be linked from b, the tail since c went; a link still leading to c's
    // old place would lose d.
    ASSERT_TRUE(cache->SelectFile(Media("d").c_str(), nullptr));
    ASSERT_TRUE(cache->WriteObject(1, "d", 1, 0, 1));
    cache->RemoveFile(Media("b").c_str(), nullptr); // in the middle
    bool ok = false;
    auto entries = Walk(Disk(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["a"][1], "a");
    EXPECT_EQ(entries["d"][1], "d");

    cache->RemoveFile(Media("a").c_str(), nullptr);
    cache->RemoveFile(Media("d").c_str(), nullptr);
    Bytes b = Disk();
    // With the last record gone the header's first link is -1 again, as in a new file.
    EXPECT_EQ(At(b, 12), -1);
}

TEST_P(FileRelatedCacheTest, CleaningKeepsPresentFilesWithObjectsOnly) {
    // The first four letters of the name serve as data, hence "keep" in the check below.
    for (const char* name : {"keep.jpg", "gone.jpg", "empty.jpg"}) {
        ASSERT_TRUE(cache->SelectFile(Media(name).c_str(), nullptr));
        if (std::string(name) != "empty.jpg")
            ASSERT_TRUE(cache->WriteObject(3, name, 4, 0, 4));
        else
            ASSERT_TRUE(cache->WriteObject(3, nullptr, 0, 0, 0) && cache->GetObjectSize(3) == 0);
    }
    const Bytes before = Disk();
    cache->CleanFolder(dir.str().c_str()); // every media file present: untouched
    // Comparing the whole contents shows that cleaning with nothing to drop leaves every byte as
    // it was.
    EXPECT_EQ(Disk(), before);

    std::filesystem::remove(dir.file("gone.jpg"));
    cache->CleanFolder(dir.str().c_str());
    bool ok = false;
    const Bytes b = Disk();
    auto entries = Walk(b, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["keep.jpg"][3], "keep");
    EXPECT_EQ(entries.count("empty.jpg"), 1u); // an object of size 0 is still an object
    EXPECT_EQ(At(b, 8), 0);
}

// Replacing 400 bytes by 401 moves the object and leaves 400 + 4 dead bytes in a file of 696 + 413
// = 1109, about 36 percent. In the growing test 9 of 342 stay far below a quarter, and that file
// is not compacted.
TEST_P(FileRelatedCacheTest, WasteBeyondAQuarterCompactsTheFile) {
    ASSERT_TRUE(cache->SelectFile(Media("a").c_str(), nullptr));
    std::string big(400, 'x');
    ASSERT_TRUE(cache->WriteObject(1, big.data(), 400, 0, 400));
    big += "y";
    ASSERT_TRUE(cache->WriteObject(1, big.data(), 401, 0, 401)); // 404 dead of ~1100: compacted
    const Bytes b = Disk();
    EXPECT_EQ(At(b, 8), 0);
    // Header, one record and one block make 697 bytes: the old block is really cut out, not just
    // uncounted.
    EXPECT_EQ(b.size(), 16u + 268 + 12 + 401);
    bool ok = false;
    EXPECT_EQ(Walk(b, &ok)["a"][1], big);
}

// Builds a file by hand in which "dup" has two records with different data, then checks that
// selection uses the later one.
TEST_P(FileRelatedCacheTest, EnumerationListsEveryEntryAndLaterDuplicatesWin) {
    Bytes b = Header(0, 16);
    const size_t first = AddRecord(b, "dup", 0, 0);
    AddBlock(b, -1, 1, "old");
    const size_t second = AddRecord(b, "other", 0, -1);
    // The link can only be set once the place of the next record is known. "dup" is at 16 and its
    // block ends at 299, so the link is 299 - 16 - 268 = 15.
    Put(b, first, int32_t(second - first - 268));
    const size_t third = AddRecord(b, "dup", -1, 0);
    // "other" has no block, so the third record follows directly and the link is 0. That is a real
    // link; only -1 ends the chain.
    Put(b, second, int32_t(third - second - 268));
    AddBlock(b, -1, 1, "new");
    WriteBytes(CacheFileOf(dir), b);

    CString name;
    std::set<std::string> seen;
    for (BOOL more = cache->GetFirstFile(dir.str().c_str(), nullptr, &name); more;
         more = cache->GetNextFile(&name))
        seen.insert(name.GetString());
    EXPECT_EQ(seen, (std::set<std::string>{"dup", "other"}));
    ASSERT_TRUE(cache->SelectFile(dir.file("DUP").c_str(), nullptr));
    EXPECT_EQ(Read(1), "new");
}

// A file whose header or record chain cannot be followed is replaced on selection, not refused:
// SelectFile succeeds, the entry is new and the disk holds a bare header.
TEST_P(FileRelatedCacheTest, DamagedFilesStartOverEmpty) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        // For the record at 16, a link of -268 gives 16 + 268 - 268 = 16 again.
        Bytes b = Header(0, 16);
        AddRecord(b, "a", -268, -1); // points at itself
        cases.push_back({"record cycle", b});
    }
    {
        Bytes b = Header(0, 16);
        AddRecord(b, "a", 0, -1);
        // The second record stands at 284 and its link is -536: 284 + 268 - 536 = 16.
        AddRecord(b, "b", 16 - 284 - 268, -1); // back to a
        cases.push_back({"two-record cycle", b});
    }
    cases.push_back({"first record past the end", Header(0, 5000)});
    cases.push_back({"negative first record", Header(0, -7)});
    // Six bytes end inside the second field, so the dead count and the first-record link are
    // absent.
    cases.push_back({"short header", Bytes{16, 0, 0, 0, 1, 0}});
    {
        Bytes b = Header(0, 16);
        // 16 + 268 + 0x7FFFFFF0 exceeds the largest signed 32-bit value, so the sum needs a wider
        // type or a check beforehand.
        AddRecord(b, "a", 0x7FFFFFF0, -1);
        cases.push_back({"next overflows", b});
    }
    for (const Case& c : cases) {
        WriteBytes(CacheFileOf(dir), c.bytes);
        cache = std::make_unique<CFileRelatedCacheObject>(factory.get());
        EXPECT_TRUE(cache->SelectFile(Media("a").c_str(), nullptr)) << c.what;
        EXPECT_TRUE(cache->IsNewEntry()) << c.what;
        EXPECT_EQ(Disk(), Header(0, -1)) << c.what;
    }
}

// Here the record is sound and its object list is damaged. Selection therefore finds an existing
// entry, and the damage shows only when a call walks the list; that call fails and the file is
// reset.
TEST_P(FileRelatedCacheTest, DamagedObjectListsFailAndResetWithoutHugeReads) {
    struct Case {
        const char* what;
        int32_t next, size;
    } cases[] = {
        {"object cycle", -12 - 3, 3},
        {"huge size", -1, 0x7FFFFF00},
        {"negative size", -1, -5},
        {"next past the end", 100000, 3},
    };
    for (const Case& c : cases) {
        Bytes b = Header(0, 16);
        AddRecord(b, "a", -1, 0);
        // The block carries id 9 while the read below asks for id 1, so the search finds no match
        // and has to deal with the damaged fields.
        const size_t blk = AddBlock(b, c.next, 9, "abc");
        // AddBlock stores the true length of 3, and the size of the case is written over it. The
        // file stays at 299 bytes even when the field claims nearly 2 GB.
        Put(b, blk + 8, c.size);
        WriteBytes(CacheFileOf(dir), b);
        cache = std::make_unique<CFileRelatedCacheObject>(factory.get());
        ASSERT_TRUE(cache->SelectFile(Media("a").c_str(), nullptr)) << c.what;
        EXPECT_FALSE(cache->IsNewEntry()) << c.what;
        char buffer[4];
        EXPECT_FALSE(cache->ReadObject(1, buffer, sizeof buffer, 0)) << c.what; // walks the whole list
        EXPECT_EQ(Disk(), Header(0, -1)) << c.what;
        // The cache goes on working.
        ASSERT_TRUE(cache->SelectFile(Media("a").c_str(), nullptr));
        EXPECT_TRUE(cache->WriteObject(1, "ok", 2, 0, 2)) << c.what;
        EXPECT_EQ(Read(1), "ok");
    }
}

TEST_P(FileRelatedCacheTest, FoldersTooLongForTheCacheFileGetNone) {
    // The folder with "WOXFileRelatedCache" and "WOXC2" must stay below 260 characters.
    std::string folder = dir.str() + "/";
    // The target of 259 - 24 = 235 includes the closing slash. Each pass adds up to 40 letters and
    // a slash, so the last one may overshoot by one character.
    while (folder.size() < 259 - 24)
        folder += std::string(std::min<size_t>(40, 259 - 24 - folder.size()), 'd') + "/";
    // Takes out the character before the closing slash, so the path still ends as a folder.
    while (folder.size() > 259 - 24)
        folder.erase(folder.size() - 2, 1);
    // The 24 is 19 characters of name and 5 of extension; the dot is not counted in it.
    ASSERT_EQ(folder.size() + 24, 259u);
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(cache->SelectFile((folder + "a.jpg").c_str(), nullptr));
    // One letter more makes 236, and 236 + 24 = 260 is refused.
    std::string longer = folder.substr(0, folder.size() - 1) + "e/";
    std::filesystem::create_directories(longer);
    EXPECT_FALSE(cache->SelectFile((longer + "a.jpg").c_str(), nullptr));
    // The refusal must come before a cache file is created.
    EXPECT_FALSE(std::filesystem::exists(longer + "woxfilerelatedcache.woxc2"));
    EXPECT_FALSE(cache->SelectFile("", nullptr));
}

INSTANTIATE_TEST_SUITE_P(FileRelatedCacheAccess, FileRelatedCacheTest,
                         ::testing::Values(Access::Simple, Access::Locked),
                         [](const ::testing::TestParamInfo<Access>& info) {
                             // GoogleTest appends this text to the test name, so it must differ
                             // for each parameter and hold no spaces or punctuation.
                             return info.param == Access::Simple ? std::string("Simple")
                                                                 : std::string("Locked");
                         });

// The layout as Python's struct module reads it.
TEST(FileRelatedCacheLayout, PythonStructReadsWhatWeWrite) {
    // The script shares no code with the cache, so a mistake made alike in writing and reading
    // would still show.
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python3";
    testsupport::ScopedTempDir dir;
    {
        // The inner braces end the life of the cache before the script runs, so the file is closed
        // and complete by then. The factory is declared first and thus outlives the cache.
        CFileRelatedCacheObject_SimpleFileAccess factory;
        CFileRelatedCacheObject cache(&factory);
        for (int i = 0; i < 3; ++i) {
            const std::string media = dir.file("File" + std::to_string(i) + ".JPG");
            testsupport::WriteFileText(media, "x");
            ASSERT_TRUE(cache.SelectFile(media.c_str(), nullptr));
            const std::string data = "data" + std::to_string(i);
            ASSERT_TRUE(cache.WriteObject(1, data.data(), unsigned(data.size()), 0, unsigned(data.size())));
            // Two bytes go into an object of size 2 + i, so i zero bytes follow: for i = 2 the
            // script prints 7a7a0000.
            ASSERT_TRUE(cache.WriteObject(2, "zz", 2, 0, 2 + i));
        }
    }
    const std::string script = dir.file("walk.py");
    testsupport::WriteFileText(script, R"(import struct, sys
b = open(sys.argv[1], 'rb').read()
hl, ver, dead, rec = struct.unpack_from('<iiii', b, 0)
assert (hl, ver, dead) == (16, 1, 0)
while rec != -1:
    nxt, first = struct.unpack_from('<ii', b, rec)
    name = b[rec + 8:rec + 268].split(b'\0')[0].decode()
    out = []
    blk = rec + 268 + first if first != -1 else -1
    while blk != -1:
        bn, oid, size = struct.unpack_from('<iii', b, blk)
        out.append('%d=%s' % (oid, b[blk + 12:blk + 12 + size].hex()))
        blk = -1 if bn == -1 else blk + 12 + bn
    print(name, ' '.join(out))
    rec = -1 if nxt == -1 else rec + 268 + nxt
)");
    std::string out;
    // A failed assert in the script gives a nonzero exit code and so fails the test here.
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + CacheFileOf(dir), &out), 0);
    EXPECT_EQ(out, "file0.jpg 1=6461746130 2=7a7a\n"
                   "file1.jpg 1=6461746131 2=7a7a00\n"
                   "file2.jpg 1=6461746132 2=7a7a0000\n");
}

// Optical media: one cache file per volume in the folder the registry names.
class CDMediaCache : public CFileRelatedCacheObjectForCDMedia {
public:
    CDMediaCache(IFileRelatedCacheObjectFileAccessFactory* f, std::string disc)
        : CFileRelatedCacheObjectForCDMedia(f), m_disc(std::move(disc)) {}

protected:
    // Replaces the drive query: a path that begins with the disc folder counts as a CD-ROM, any
    // other as a fixed disk.
    UINT GetMediaDriveType(const char* folder) override {
        return std::string(folder).rfind(m_disc, 0) == 0 ? DRIVE_CDROM : DRIVE_FIXED;
    }
    // Reports the disc folder as the root and 1234 as the serial; the serial pointer may be null.
    BOOL GetMediaVolume(const char*, std::string* root, DWORD* serial) override {
        *root = m_disc;
        if (serial)
            *serial = 1234;
        return TRUE;
    }

private:
    std::string m_disc;
};

class FileRelatedCacheCD : public ::testing::Test {
protected:
    void SetUp() override {
        // Values set below this key by one test must not carry over to the next. The result is not
        // checked, since there may be nothing to delete.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvel");
        // The closing slash matters to the prefix check in GetMediaDriveType: without it, a
        // neighbouring folder whose name merely starts the same would pass for the disc.
        disc = std::filesystem::canonical(discDir.path()).string() + "/";
        std::filesystem::create_directories(disc + "video");
        testsupport::WriteFileText(disc + "video/Movie.VOB", "v");
    }
    // A failed ASSERT_EQ leaves this helper before the null key is used, but the calling test goes
    // on.
    void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    testsupport::ScopedTempDir discDir, cacheDir;
    std::string disc;
    CFileRelatedCacheObject_SimpleFileAccess factory;
};

TEST_F(FileRelatedCacheCD, VolumeFilesLiveInTheConfiguredFolder) {
    const std::string folder = cacheDir.str() + "/";
    SetValue("CD-Cache", REG_SZ, folder.c_str(), DWORD(folder.size()));
    CDMediaCache cache(&factory, disc);
    DWORD serial = 4096; // the caller's serial wins over the drive's
    ASSERT_TRUE(cache.SelectFile((disc + "video/Movie.VOB").c_str(), &serial));
    EXPECT_EQ(std::string(cache.GetCacheFilePath()), folder + "cd-4096.woxc2");
    ASSERT_TRUE(cache.WriteObject(1, "t", 1, 0, 1));
    ASSERT_TRUE(cache.SelectFile((disc + "video/Movie.VOB").c_str(), nullptr));
    // With no serial from the caller the volume is asked, which gives 1234 and so a second cache
    // file for the same media file.
    EXPECT_EQ(std::string(cache.GetCacheFilePath()), folder + "cd-1234.woxc2");

    CString entry, path;
    ASSERT_TRUE(cache.SplitMediaPath((disc + "video/Movie.VOB").c_str(), &serial, &path, &entry));
    // On a disc the entry is the lower-case path below the root, not just the file name, because
    // one cache file serves all folders of the volume.
    EXPECT_STREQ(entry.GetString(), "/video/movie.vob");

    const DWORD off = 0;
    SetValue("CD-Cache-enabled", REG_DWORD, &off, sizeof off);
    EXPECT_FALSE(cache.SelectFile((disc + "video/Movie.VOB").c_str(), &serial));
    // Hard-disk media keep their folder cache.
    testsupport::WriteFileText(cacheDir.file("a.jpg"), "a");
    EXPECT_TRUE(cache.SelectFile(cacheDir.file("a.jpg").c_str(), nullptr));
}

// Nothing is configured here, so the first selection has to choose the default folder, create it
// and write both the folder and the enabled flag to the registry.
TEST_F(FileRelatedCacheCD, MissingFolderValueIsMadeAndRemembered) {
    CDMediaCache cache(&factory, disc);
    DWORD serial = 7;
    ASSERT_TRUE(cache.SelectFile((disc + "video/Movie.VOB").c_str(), &serial));
    char common[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common)));
    std::string expected = common;
    // The slash is added only when missing, since a double one would make the text comparison
    // below fail.
    if (expected.back() != '/')
        expected += '/';
    expected += "Orvel/Common/CD-Cache/";
    EXPECT_EQ(GetCDCacheFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[MAX_PATH] = {};
    // The sizes go in as capacity and come back as the stored length, so each query has its own
    // variable.
    DWORD size = sizeof value, type = 0, enabled = 0, enabledSize = sizeof enabled;
    EXPECT_EQ(RegQueryValueExA(key, "CD-Cache", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(value), expected);
    EXPECT_EQ(RegQueryValueExA(key, "CD-Cache-enabled", nullptr, &type, reinterpret_cast<BYTE*>(&enabled),
                               &enabledSize),
              ERROR_SUCCESS);
    EXPECT_EQ(enabled, 1u);
    RegCloseKey(key);
}

} // namespace
