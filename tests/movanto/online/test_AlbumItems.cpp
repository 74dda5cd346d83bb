// The album list: the item types of files, the albums by folder name with their category bits,
// the album interface's numbers and the size protocol; and the access-data dialog's text rules.
#include "TestSupport.h"

#include "online/OrvelOxu.h"
#include "online/album/AccessDataDialog.h"
#include "project/MediaTypeDetection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Pictures (".jpg", ".png") are import type 51 and ".wav" type 40, as the import filters say.
class Imports : public IFileImportController {
public:
    int32_t QueryType(const char* file, DWORD info[4], DWORD) override {
        if (info)
            info[0] = info[1] = info[2] = info[3] = 0;
        const std::string name(file ? file : "");
        auto ends = [&](const char* e) {
            return name.size() >= std::strlen(e) &&
                   name.compare(name.size() - std::strlen(e), std::strlen(e), e) == 0;
        };
        if (ends(".jpg") || ends(".png"))
            return 51;
        if (ends(".wav"))
            return 40;
        return 0;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

class AlbumItems : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", "/nonexistent", 1);
        SetFileImportController(&imports_);
        ForgetRememberedIFIType();
    }
    void TearDown() override {
        SetFileImportController(nullptr);
        unsetenv("MOVANTO_COMPONENT_DIR");
    }
    std::string File(const std::string& folder, const std::string& name) {
        std::filesystem::create_directories(dir_.path() / folder);
        const std::string path = (dir_.path() / folder / name).string();
        testsupport::WriteFileText(path, "data");
        return path;
    }
    testsupport::ScopedTempDir dir_;
    Imports imports_;
};

TEST_F(AlbumItems, TypesOfFiles) {
    struct Case {
        const char* name;
        bool video;
        int32_t type;
    } cases[] = {
        {"a.MP3", true, kOxuTypeMp3},           {"a.mp4", true, kOxuTypeMp4},
        {"a.wma", true, kOxuTypeWma},           {"a.WMV", true, kOxuTypeWmv},
        {"a.flv", true, kOxuTypeFlv},           {"a.dp4", true, kOxuTypeDp4},
        {"a.jpg", true, kOxuTypePicture},       {"a.wav", true, kOxuTypeAudio},
        {"a.txt", true, kOxuTypeNone},          {"a.mvd", true, kOxuTypeProjectVideo},
        {"a.mvd", false, kOxuTypeProjectAudio},
    };
    for (const Case& c : cases) {
        bool flag = true;
        EXPECT_EQ(ClassifyFile(File("t", c.name).c_str(), &flag, c.video), c.type) << c.name;
    }
    EXPECT_EQ(ClassifyFile(nullptr, nullptr, true), kOxuTypeNone);
}

TEST_F(AlbumItems, CategoriesCombine) {
    struct Case {
        int32_t bits, type, result;
    } cases[] = {{0, 1, 1},  {0, 2, 4}, {0, 6, 4}, {0, 3, 0},   {0, 7, 16},  {0, 4, 2},
                 {0, 12, 0}, {1, 1, 1}, {1, 4, 8}, {16, 1, 16}, {32, 2, 32}, {4, 10, 4}};
    for (const Case& c : cases) {
        int32_t bits = c.bits;
        EXPECT_EQ(CategoryOfType(c.type, &bits), c.result) << c.bits << " + " << c.type;
    }
}

TEST_F(AlbumItems, AlbumsByFolderWithTheirCategories) {
    COrvelOxu host(0);
    ASSERT_TRUE(host.AddFile(File("Plage", "1.jpg").c_str(), true, 0));
    ASSERT_TRUE(host.AddFile(File("Plage", "2.jpg").c_str(), true, 0));
    ASSERT_TRUE(host.AddFile(File("Musique", "chant.mp3").c_str(), true, 0));
    EXPECT_FALSE(host.AddFile(File("Plage", "notes.txt").c_str(), true, 0));
    EXPECT_FALSE(host.AddFile("", true, 0));
    int32_t albums = 0;
    ASSERT_EQ(host.GetAlbumCount(&albums), S_OK);
    ASSERT_EQ(albums, 2);
    int32_t size = 0;
    ASSERT_EQ(host.GetAlbumName(0, nullptr, &size), S_OK);
    EXPECT_EQ(size, 6);
    char name[16];
    size = sizeof name;
    ASSERT_EQ(host.GetAlbumName(0, name, &size), S_OK);
    EXPECT_STREQ(name, "Plage");
    size = 3;
    EXPECT_EQ(host.GetAlbumName(1, name, &size), OXU_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(host.GetAlbumName(2, name, &size), E_INVALIDARG);
    int32_t items = 0;
    EXPECT_EQ(host.GetItemCount(0, &items), S_OK);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(host.GetItemCount(2, &items), E_INVALIDARG);
    int32_t category = 0;
    EXPECT_EQ(host.GetItemTag(0, 0, 2, &category, 4), S_OK);
    EXPECT_EQ(category, 1);
    EXPECT_EQ(host.GetItemTag(1, 0, 2, &category, 4), S_OK);
    EXPECT_EQ(category, 4);
    EXPECT_EQ(host.GetItemTag(0, 2, 2, &category, 4), E_INVALIDARG);
    EXPECT_EQ(host.GetItemTag(0, 0, 9, &category, 4), E_FAIL);
    // A WMV in the pictures' folder makes that album mixed.
    ASSERT_TRUE(host.AddFile(File("plage", "film.wmv").c_str(), true, 0));
    EXPECT_EQ(host.GetAlbumCount(&albums), S_OK);
    EXPECT_EQ(albums, 2);
    EXPECT_EQ(host.GetItemTag(0, 0, 2, &category, 4), S_OK);
    EXPECT_EQ(category, 8);
    // Item properties: the title, the size (64-bit), the type; others refused.
    char title[32];
    size = sizeof title;
    EXPECT_EQ(host.GetItemProperty(1, 0, 0, title, &size), S_OK);
    EXPECT_STREQ(title, "chant.mp3");
    uint64_t bytes = 0;
    size = 8;
    EXPECT_EQ(host.GetItemProperty(1, 0, 3, &bytes, &size), S_OK);
    EXPECT_EQ(bytes, 4u);
    int32_t type = 0;
    size = 4;
    EXPECT_EQ(host.GetItemProperty(1, 0, 8, &type, &size), S_OK);
    EXPECT_EQ(type, kOxuTypeMp3);
    EXPECT_EQ(host.GetItemProperty(1, 0, 42, &type, &size), E_FAIL);
    EXPECT_EQ(host.GetItemProperty(1, 1, 8, &type, &size), E_INVALIDARG);
}

TEST_F(AlbumItems, OwnFilesGoAsTheyAreAndRequestsOfAnotherSizeAreRefused) {
    COrvelOxu host(0);
    const std::string song = File("Musique", "chant.mp3");
    ASSERT_TRUE(host.AddFile(song.c_str(), true, 0));
    TOXUExportRequest request{};
    request.size = sizeof request;
    TOXUExportResult result{};
    ASSERT_EQ(host.ExportItemToFile(0, 0, &request, "x", "x", &result), S_OK);
    EXPECT_STREQ(result.szPath, song.c_str());
    EXPECT_EQ(result.part.pData, nullptr);
    TOXUShortResult part{};
    ASSERT_EQ(host.ExportItem(0, 0, &request, &part), S_OK);
    EXPECT_EQ(part.nDataSize, 4);
    host.FreeBuffer(part.pData);
    request.size = 68;
    EXPECT_EQ(host.ExportItem(0, 0, &request, &part), E_INVALIDARG);
    EXPECT_EQ(host.ExportItemToFile(0, 0, &request, "x", "x", &result), E_INVALIDARG);
    request.size = sizeof request;
    EXPECT_EQ(host.ExportItem(0, 1, &request, &part), E_INVALIDARG);
    EXPECT_EQ(host.ExportItemEx(0, 0, &request, &part, nullptr, "x"), E_INVALIDARG);
}

TEST(AccessDataTexts, NicknamesAmpersandsAndFields) {
    struct Nick {
        const char* email;
        const char* nick;
    } nicks[] = {{"ana@example.org", "ana"}, {"ana", "ana"}, {"@example.org", ""}, {"a@b@c", "a"}};
    for (const Nick& n : nicks)
        EXPECT_EQ(NicknameOfEmail(n.email), n.nick) << n.email;
    struct Amp {
        const char* in;
        const char* out;
    } amps[] = {{"Vidéos & films", "Vidéos && films"},
                {"A && B & C", "A && B && C"},
                {"plain", "plain"},
                {"&", "&&"}};
    for (const Amp& a : amps)
        EXPECT_EQ(DoubleFirstAmpersand(a.in), a.out) << a.in;
    EXPECT_EQ(TrimText("  ana@example.org \t\n"), "ana@example.org");

    char field[512];
    std::memset(field, 'x', sizeof field);
    CopyAccessText(field, std::string(600, 'a'));
    EXPECT_EQ(std::strlen(field), 511u);
    // A two-byte letter across the cut is left out whole.
    CopyAccessText(field, std::string(510, 'a') + "é");
    EXPECT_EQ(std::strlen(field), 510u);

    for (int id = 0; id <= 19; ++id)
        EXPECT_EQ(IsOfferedService(id), (id >= 2 && id <= 9) || (id >= 13 && id <= 17)) << id;

    std::vector<TListedService> list;
    TWoxServiceInfo info{};
    std::snprintf(info.name, sizeof info.name, "Album & photos");
    std::snprintf(info.registration, sizeof info.registration, "https://example.org/r");
    EXPECT_TRUE(AddListedService(list, 3, info));
    EXPECT_EQ(list.back().name, "Album && photos");
    std::snprintf(info.name, sizeof info.name, "album");
    EXPECT_FALSE(AddListedService(list, 4, info)); // the beginning of a listed name, any case
    std::snprintf(info.name, sizeof info.name, "Vidéo");
    info.registration[0] = 0;
    EXPECT_FALSE(AddListedService(list, 5, info)); // no address
    std::snprintf(info.forgotten, sizeof info.forgotten, "https://example.org/f");
    EXPECT_TRUE(AddListedService(list, 5, info));
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
