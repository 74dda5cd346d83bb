// The template cache read from small skin files, with a test record class standing in for the
// control classes' own readers and a test bitmap list that hands out one object per path.
#include "WOXTemplateCache.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Stands in for the bitmap; handed to the cache as an opaque CWOX_DIB pointer.
struct FakeDib {
    std::string path;
};

// Valid only for pointers that LoadDib handed out, and null must not be passed, since the pointer
// is cast back and read at once.
std::string PathOf(CWOX_DIB* dib) {
    return reinterpret_cast<FakeDib*>(dib)->path;
}

struct TestRecord {
    // The unusual default shows when neither a base nor the section's own key has set the value:
    // the orphan template ends with 7.
    int value = 7;
    int other = 0;
    CWOX_DIB* dib = nullptr;
};

// Owns the fakes, keyed by full path. Asking twice for one path gives the same pointer, so tests
// can compare bitmaps by address.
std::map<std::string, std::unique_ptr<FakeDib>> g_loaded;
// Not reset by the fixture, so a test that checks the count sets it to 0 first.
int g_releases = 0;

// Never looks at the disk. A path containing "missing" plays the file that cannot be loaded, and
// any other path succeeds, whether or not the file exists.
CWOX_DIB* LoadDib(const char* path) {
    if (std::string(path).find("missing") != std::string::npos)
        return nullptr;
    auto& slot = g_loaded[path];
    if (!slot)
        slot = std::make_unique<FakeDib>(FakeDib{path});
    return reinterpret_cast<CWOX_DIB*>(slot.get());
}
// Counts and frees nothing. The objects stay in g_loaded until TearDown clears it.
void ReleaseDib(CWOX_DIB*) {
    ++g_releases;
}

// The read operation is a plain function pointer and cannot carry a class name, so the name is a
// template argument and each class gets its own instantiation.
template <const char* Class>
bool ReadTestRecord(CWOXIniFileReader* reader, const char* section, void* record,
                    CWOXControlTemplateCacheEntry* entry) {
    auto* r = static_cast<TestRecord*>(record);
    // Read before the base on purpose. Applying the base copies the whole record, bitmap included,
    // over this one, so a derived template ends with its base's bitmap.
    r->dib = entry->GetTemplateDIB(section, "bitmap", "dibStandard");
    // Must come before the two reads below, which use the record's current values as defaults. For
    // "derived" the copy brings value 42, the section has no value key, so 42 stays, while its own
    // other=5 replaces the copied 0.
    bool ok = entry->ApplyBaseTemplate(section, Class, record);
    r->value = reader->GetInt(section, "value", r->value);
    r->other = reader->GetInt(section, "other", r->other);
    return ok;
}

// Named arrays are needed because a string literal cannot be a template argument.
constexpr char kStatic[] = "CWOX_Static";
constexpr char kEdit[] = "CWOX_Edit";

// The lambdas capture nothing, so they can serve as plain function pointers. Records travel as
// void pointers, so create, destroy, copy and read must all agree on TestRecord.
WOXControlTemplateClassOps TestOps(bool (*read)(CWOXIniFileReader*, const char*, void*,
                                                CWOXControlTemplateCacheEntry*)) {
    WOXControlTemplateClassOps ops;
    ops.create = [] { return static_cast<void*>(new TestRecord); };
    ops.destroy = [](void* r) { delete static_cast<TestRecord*>(r); };
    ops.copy = [](void* t, const void* s) {
        *static_cast<TestRecord*>(t) = *static_cast<const TestRecord*>(s);
    };
    ops.read = read;
    return ops;
}

class TemplateCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration outlives a single test, so TearDown replaces both entries with empty
        // operations.
        ASSERT_TRUE(RegisterControlTemplateClass(kStatic, TestOps(&ReadTestRecord<kStatic>)));
        ASSERT_TRUE(RegisterControlTemplateClass(kEdit, TestOps(&ReadTestRecord<kEdit>)));
        SetTemplateDIBList(&LoadDib, &ReleaseDib);
        // The state bitmaps must exist on disk for a skin to load, though their content is never
        // read here. The numbered ones, such as seven.bmp, are not created and still resolve
        // through LoadDib.
        testsupport::WriteFileText(dir.path() / "std.bmp", "x");
        testsupport::WriteFileText(dir.path() / "press.bmp", "x");
        // The cache joins folder and file name as they are, so the slash has to be part of the
        // folder.
        folder = dir.str() + "/";
    }
    void TearDown() override {
        RegisterControlTemplateClass(kStatic, {});
        RegisterControlTemplateClass(kEdit, {});
        // Cache entries are locals of the test bodies and are gone by now, so their releases have
        // already reached ReleaseDib, and the fakes can be freed next.
        SetTemplateDIBList(nullptr, nullptr);
        g_loaded.clear();
    }
    bool LoadText(CWOXControlTemplateCacheEntry& entry, const std::string& text) {
        testsupport::WriteFileText(dir.path() / "t.ini", text);
        return entry.Load(folder.c_str(), "t.ini");
    }
    // An unknown name gives index -1, and GetEntryAt(-1) has a null record, so the result is then
    // null.
    const TestRecord* Record(CWOXControlTemplateCacheEntry& entry, const char* name) {
        return static_cast<const TestRecord*>(entry.GetEntryAt(entry.FindTemplateIndex(name)).record);
    }

    testsupport::ScopedTempDir dir;
    std::string folder;
};

// "derived" stands before its base, class names vary in case, "orphan" names a base that does not
// exist, and "editOnStatic" names one of another class.
const char kSkin[] = "[general]\n"
                     "dibStandard=std.bmp\n"
                     "dibPressed=press.bmp\n"
                     "dib7=seven.bmp\n"
                     "dib07=zero.bmp\n"
                     "dib100=hundred.bmp\n"
                     "dib8=missing.bmp\n"
                     "[derived]\n"
                     "controlClass=cwox_static\n"
                     "baseTemplate=Base\n"
                     "bitmap=dib7\n"
                     "other=5\n"
                     "[Base]\n"
                     "controlClass=CWOX_STATIC\n"
                     "value=42\n"
                     "[alpha]\n"
                     "controlClass=CWOX_Static\n"
                     "value=1\n"
                     "[orphan]\n"
                     "controlClass=CWOX_Static\n"
                     "baseTemplate=nowhere\n"
                     "other=3\n"
                     "[editOnStatic]\n"
                     "controlClass=CWOX_Edit\n"
                     "baseTemplate=Base\n"
                     "other=9\n"
                     "[tree]\n"
                     "controlClass=MyTreeView\n"
                     "[unk]\n"
                     "controlClass=UNKNOWN\n"
                     "[noclass]\n"
                     "value=3\n";

TEST_F(TemplateCache, LoadsSortsAndResolvesTemplates) {
    CWOXControlTemplateCacheEntry entry;
    ASSERT_TRUE(LoadText(entry, kSkin));
    ASSERT_NE(entry.GetReader(), nullptr);

    // Sorted byte-wise: capitals first; the section without a class and [general] are left out.
    // (Sections differing only in case are one section to the reader, so none are used here.)
    const char* order[] = {"Base", "alpha", "derived", "editOnStatic", "orphan", "tree", "unk"};
    ASSERT_EQ(entry.GetTemplateCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(entry.GetEntryAt(i).sectionName, order[i]);
        EXPECT_EQ(entry.FindTemplateIndex(order[i]), i);
    }
    EXPECT_EQ(entry.FindTemplateIndex("noclass"), -1);
    // Template names are matched with exact case, unlike the class names in the file.
    EXPECT_EQ(entry.FindTemplateIndex("BASE"), -1);
    EXPECT_EQ(entry.FindTemplateIndex("zzz"), -1);

    struct Expect {
        const char* name;
        const char* cls;
        bool resolved;
        bool hasRecord;
        int value;
        int other;
    };
    // derived comes before its base in the file: the passes copy Base in, its own keys still win.
    // A base of another class is never copied over the record and leaves it unresolved.
    const Expect cases[] = {
        {"Base", "CWOX_Static", true, true, 42, 0},
        {"alpha", "CWOX_Static", true, true, 1, 0},
        {"derived", "CWOX_Static", true, true, 42, 5},
        {"orphan", "CWOX_Static", false, true, 7, 3},
        {"editOnStatic", "CWOX_Edit", false, true, 7, 9},
        {"tree", "MyTreeView", true, false, 0, 0},
        {"unk", "unknown", true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WOXControlTemplateEntry e = entry.GetEntryAt(entry.FindTemplateIndex(c.name));
        // A registered class is reported in its registered spelling, so cwox_static reads back as
        // CWOX_Static. The unregistered MyTreeView stays as written, and UNKNOWN comes back in
        // lower case.
        EXPECT_EQ(e.className, c.cls);
        EXPECT_EQ(e.resolved, c.resolved);
        // Classes without registered operations get no record yet count as resolved. ASSERT guards
        // the dereferences below.
        ASSERT_EQ(e.record != nullptr, c.hasRecord);
        if (!c.hasRecord)
            continue;
        EXPECT_EQ(static_cast<TestRecord*>(e.record)->value, c.value);
        EXPECT_EQ(static_cast<TestRecord*>(e.record)->other, c.other);
    }
    // A lookup with the wrong class gives null even though the template exists.
    EXPECT_EQ(entry.FindTemplateRecord("Base", kEdit), nullptr);
    EXPECT_EQ(entry.FindTemplateRecord("Base", kStatic), entry.GetEntryAt(0).record);

    // The derived template draws with its base's bitmap, not with its own "bitmap" key.
    EXPECT_EQ(Record(entry, "derived")->dib, entry.GetStateDIB(1));

    // Indexes outside 0 to 6 give an empty entry that counts as resolved, not an error.
    WOXControlTemplateEntry none = entry.GetEntryAt(-1);
    EXPECT_EQ(none.record, nullptr);
    EXPECT_TRUE(none.sectionName.empty() && none.className.empty() && none.resolved);
    EXPECT_EQ(entry.GetEntryAt(7).record, nullptr);
}

TEST_F(TemplateCache, NamedBitmaps) {
    // The inner block ends the cache entry's life before the count is checked at the bottom.
    g_releases = 0;
    {
        CWOXControlTemplateCacheEntry entry;
        ASSERT_TRUE(LoadText(entry, kSkin));
        CWOX_DIB* standard = entry.GetStateDIB(1);
        ASSERT_NE(standard, nullptr);
        EXPECT_EQ(PathOf(standard), folder + "std.bmp");
        EXPECT_EQ(PathOf(entry.GetStateDIB(2)), folder + "press.bmp");
        EXPECT_EQ(entry.GetStateDIB(3), nullptr);
        EXPECT_EQ(entry.GetStateDIB(4), nullptr); // not defined in [general]
        ASSERT_NE(entry.GetDIBByName("dib7"), nullptr);
        EXPECT_EQ(PathOf(entry.GetDIBByName("dib7")), folder + "seven.bmp");
        // The skin defines both dib07 and dib100, yet neither can be found: a leading zero and a
        // third digit are not accepted as bitmap names.
        EXPECT_EQ(entry.GetDIBByName("dib07"), nullptr);
        EXPECT_EQ(entry.GetDIBByName("dib100"), nullptr);
        EXPECT_EQ(entry.GetDIBByName("DIB7"), nullptr);
        EXPECT_EQ(entry.GetDIBByName("dib8"), nullptr); // file cannot be loaded
        // "derived" has a bitmap key, so the fallback name is ignored. "Base" has none and gets
        // dibPressed.
        EXPECT_EQ(entry.GetTemplateDIB("derived", "bitmap", "dibPressed"), entry.GetDIBByName("dib7"));
        EXPECT_EQ(entry.GetTemplateDIB("Base", "bitmap", "dibPressed"), entry.GetStateDIB(2));
    }
    // These are std.bmp, press.bmp and seven.bmp. Repeated lookups add no releases, and the failed
    // dib8 has nothing to release.
    EXPECT_EQ(g_releases, 3); // each loaded bitmap released once
}

TEST_F(TemplateCache, LoadFailures) {
    CWOXControlTemplateCacheEntry missingFile;
    EXPECT_FALSE(missingFile.Load(folder.c_str(), "absent.ini"));
    EXPECT_EQ(missingFile.GetTemplateCount(), 0);

    // A missing state bitmap fails the whole file; a missing numbered one does not.
    CWOXControlTemplateCacheEntry missingState;
    // LoadDib would hand out an object for gone.bmp, so the failure comes from the file being
    // absent on disk.
    EXPECT_FALSE(LoadText(missingState, "[general]\ndibHilite=gone.bmp\n[a]\ncontrolClass=CWOX_Static\n"));
    EXPECT_EQ(missingState.GetTemplateCount(), 0);

    // Templates that name each other in a circle end after the passes.
    CWOXControlTemplateCacheEntry circle;
    ASSERT_TRUE(LoadText(circle, "[b]\ncontrolClass=CWOX_Static\nbaseTemplate=a\nvalue=2\n"
                                 "[a]\ncontrolClass=CWOX_Static\nbaseTemplate=b\nvalue=1\n"
                                 "[self]\ncontrolClass=CWOX_Static\nbaseTemplate=self\n"));
    EXPECT_EQ(circle.GetTemplateCount(), 3);
    // Each template may receive the other's record, but its own value key is read after the copy
    // and wins.
    EXPECT_EQ(Record(circle, "a")->value, 1);
    EXPECT_EQ(Record(circle, "b")->value, 2);
    // A template naming itself as base counts as resolved, unlike one whose base does not exist.
    EXPECT_TRUE(circle.GetEntryAt(circle.FindTemplateIndex("self")).resolved);
}

} // namespace
