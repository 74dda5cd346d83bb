// The catalogue's rules as tables: suggestion keys, the start address, the status line, the
// progress bar, zoom steps, the address history, type folders and the names of downloads.
#include "online/catalogue/CatalogueRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace catalogue;

// 19 and 20 lie on either side of the table's end, and -1 and 1000 would index far outside an
// array, so the range has to be checked before the lookup.
TEST(CatalogueRules, ContentKindsGiveTheirSuggestionKeysAndNothingOutsideTheTable) {
    const std::map<int, std::string> cases = {{0, ""},
                                              {1, "audio"},
                                              {6, "transition"},
                                              {9, "dvd_layout"},
                                              {13, "styles"},
                                              {17, "styles_soundtrack"},
                                              {19, "time_content"},
                                              {20, ""},
                                              {-1, ""},
                                              {1000, ""}};
    for (const auto& [kind, key] : cases)
        EXPECT_EQ(SuggestionKeyOfKind(kind), key) << kind;
}

TEST(CatalogueRules, TheStartAddressFollowsTheServiceTheSuggestionAndTheArrangementsDate) {
    // Each set of parts starts as a copy of an earlier one and changes a few fields, so a
    // difference between two expected addresses can be traced to those fields.
    TStartAddressParts plain;
    plain.stored = "https://cat.example/start";
    plain.productPath = "/video/lurek/std";
    plain.version = "6.0.1";

    // Once the service has answered, its address replaces the stored one and its parameters
    // replace prodid and version. The space in "a b" becomes %20.
    TStartAddressParts service = plain;
    service.serviceAnswered = true;
    service.serviceAddress = "https://svc.example/zarkel";
    service.serviceParameters = {{"sid", "a b"}, {"lang", "fr"}};

    // The address from the settings wins over the service's, but the service's parameters are
    // still added. As it already has a query, they are joined with "&" and not "?".
    TStartAddressParts setting = service;
    setting.hasSettingAddress = true;
    setting.settingAddress = "https://local.example/c?x=1";

    TStartAddressParts timeContent = plain;
    timeContent.suggestion = "time_content";
    timeContent.absoluteTime = "04.01.2027";
    timeContent.customTime = "soir";
    timeContent.episode = "Vacances";

    // The same dates as above, but with the suggestion "audio" none of them reaches the address:
    // they belong to time_content.
    TStartAddressParts audioDated = timeContent;
    audioDated.suggestion = "audio";

    // The extended form goes back to the stored address with prodid and version although the
    // service has answered, and it adds absoluteTime without any suggestion.
    TStartAddressParts extended = service;
    extended.extended = true;
    extended.absoluteTime = "31.12.1999";

    // customTime and episode are still set, yet they vanish together with the empty absoluteTime.
    TStartAddressParts undated = timeContent;
    undated.absoluteTime.clear();

    const struct {
        const char* name;
        TStartAddressParts parts;
        const char* expected;
    } cases[] = {
        {"no service", plain, "https://cat.example/start?prodid=%2fvideo%2flurek%2fstd&version=6.0.1"},
        {"service", service, "https://svc.example/zarkel?sid=a%20b&lang=fr"},
        {"setting", setting, "https://local.example/c?x=1&sid=a%20b&lang=fr"},
        {"time content", timeContent,
         "https://cat.example/start?prodid=%2fvideo%2flurek%2fstd&version=6.0.1&suggestion=time_content"
         "&absoluteTime=04.01.2027&customTime=soir&episode=Vacances"},
        {"audio", audioDated,
         "https://cat.example/start?prodid=%2fvideo%2flurek%2fstd&version=6.0.1&suggestion=audio"},
        {"extended", extended,
         "https://cat.example/start?prodid=%2fvideo%2flurek%2fstd&version=6.0.1&absoluteTime=31.12.1999"},
        {"undated", undated,
         "https://cat.example/start?prodid=%2fvideo%2flurek%2fstd&version=6.0.1&suggestion=time_content"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildStartUrl(c.parts), c.expected) << c.name;
}

// W is pixels / 6 in whole numbers. A cut text keeps the first W/2-1 characters, three dots and
// the last W-W/2-2. For 60 pixels W is 10, so 4 + 3 + 3 characters make "0123...789". A width of
// 17 pixels gives W 2, too small for the dots, and the text stays whole.
TEST(CatalogueRules, StatusTextsAreCutToTheLineInTheMiddle) {
    const struct {
        const char* text;
        int pixels;
        const char* expected;
    } cases[] = {
        {"0123456789", 60, "0123...789"},        // exactly W characters: cut, W in all
        {"012345678", 60, "012345678"},          // shorter: whole
        {"0123456789abcdef", 65, "0123...def"},  // 65 / 6 = 10
        {"0123456789abcdef", 66, "0123...cdef"}, // W 11: 11/2-1 = 4 first, 11-5-2 = 4 last
        {"abcdef", 17, "abcdef"},                // W below 3: whole
        {"", 60, ""},
    };
    for (const auto& c : cases) {
        const std::string shown = ShortenStatusText(c.text, c.pixels);
        EXPECT_EQ(shown, c.expected) << c.text << " " << c.pixels;
    }
}

// 50 of 200 is scaled to 25 of 100, but when the maximum is below the upper end the value is taken
// as it is: 7 of 50 stays 7. The values in the last row need 64 bits. A maximum of zero, a
// negative value or one above the maximum shows no bar.
TEST(CatalogueRules, ProgressIsShownOnlyForSensibleValues) {
    const struct {
        int64_t current, maximum;
        int32_t upper;
        bool shown;
        int32_t position;
    } cases[] = {
        {50, 200, 100, true, 25}, {200, 200, 100, true, 100},
        {0, 1, 100, true, 0},     {7, 50, 100, true, 7},
        {3, 0, 100, false, 0},    {-1, 10, 100, false, 0},
        {11, 10, 100, false, 0},  {int64_t(1) << 40, int64_t(1) << 41, 100, true, 50},
    };
    for (const auto& c : cases) {
        int32_t position = -1;
        EXPECT_EQ(ProgressPosition(c.current, c.maximum, c.upper, &position), c.shown)
            << c.current << "/" << c.maximum;
        // The position is checked only when the bar is shown; for a refused value its content is
        // left open.
        if (c.shown)
            EXPECT_EQ(position, c.position) << c.current << "/" << c.maximum;
    }
}

TEST(CatalogueRules, ZoomStepsByOneUnitInsideTheRange) {
    // The range packs both limits into one number, the largest value, 400, in the high 16 bits and
    // the smallest, 10, in the low ones.
    const uint32_t range = (400u << 16) | 10u;
    const struct {
        uint32_t value;
        bool in;
        // Values already outside the range are brought to its nearest limit: 500 stepped in gives
        // 400, 0 stepped out gives 10.
        uint32_t expected;
    } cases[] = {{100, true, 101}, {400, true, 400}, {500, true, 400},
                 {100, false, 99}, {10, false, 10},  {0, false, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(ZoomStep(c.value, range, c.in), c.expected) << c.value << (c.in ? " in" : " out");
    // The first two entries are special values; from index 2 on they rise by 25 from 75, so index
    // 8 is 75 + 6 * 25 = 225.
    const int32_t list[9] = {-1, 0, 75, 100, 125, 150, 175, 200, 225};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ZoomListValue(i), list[i]) << i;
}

TEST(CatalogueRules, TheHistoryEndsAtTheFirstMissingEntryAndLosesWhatBeginsWithTheText) {
    // url_2 is absent on purpose: url_3 exists but must not be loaded, because reading stops at
    // the first gap.
    const std::map<std::string, std::string> stored = {
        {"url_0", "https://a.example/x"}, {"url_1", "HTTPS://A.example/y"}, {"url_3", "https://c.example/"}};
    const auto history = LoadAddressHistory([&](const std::string& key) {
        // A missing key is answered with an empty string, which is what ends the loading.
        const auto found = stored.find(key);
        return found == stored.end() ? std::string() : found->second;
    });
    EXPECT_EQ(history, (std::vector<std::string>{"https://a.example/x", "HTTPS://A.example/y"}));
    // The comparison ignores case, so the entry in capitals goes as well.
    EXPECT_EQ(RemoveHistoryPrefix({"https://a.example/x", "HTTPS://A.example/y", "https://b.example/"},
                                  "https://a."),
              (std::vector<std::string>{"https://b.example/"}));
    // Every string begins with the empty one, so without a special case an empty text would clear
    // the whole history.
    EXPECT_EQ(RemoveHistoryPrefix({"x"}, ""), (std::vector<std::string>{"x"}));
}

// The extension decides, without regard to case. Archives go to Music, and so does .mpg, while
// .wmv counts as a video. In "dir.mp3/file" the dot belongs to the folder, so the name has no
// extension.
TEST(CatalogueRules, DownloadsGoToTheFolderOfTheirType) {
    const std::map<std::string, TypeFolder> cases = {
        {"save.mtp", TypeFolder::Backups},
        {"Story.MIS", TypeFolder::Stories},
        {"a.ogg", TypeFolder::Music},
        {"clip.mpg", TypeFolder::Music},
        {"Clip.MP3", TypeFolder::Music},
        {"pack.zip", TypeFolder::Music},
        {"m.wmv", TypeFolder::PicturesAndVideos},
        {"m.WoxV", TypeFolder::PicturesAndVideos},
        {"p.jpg", TypeFolder::PicturesAndVideos},
        {"p.BMP", TypeFolder::PicturesAndVideos},
        {"t.tak", TypeFolder::Texts},
        {"doc.pdf", TypeFolder::LastDownload},
        {"noextension", TypeFolder::LastDownload},
        {"dir.mp3/file", TypeFolder::LastDownload},
    };
    for (const auto& [name, folder] : cases)
        EXPECT_EQ(TypeFolderOfName(name), folder) << name;
}

// A name is used as a file name on disk, so it must not lead to another folder. Query and fragment
// are cut, backslashes separate like slashes, and reserved characters are replaced: "a:b<c>.mp3"
// becomes "a;b(c).mp3". An empty result means that there is no usable name, as for an address
// without a path, where the host must not be taken for one.
TEST(CatalogueRules, NamesOfDownloadsAreOneCleanComponent) {
    const struct {
        const char* url;
        const char* name;
    } fromUrl[] = {
        {"https://cat.example/files/Clip.MP3?x=1", "Clip.MP3"},
        {"https://cat.example/a/b/c.jpg#top", "c.jpg"},
        {"https://cat.example/dir/", ""},
        {"https://cat.example/..", ""},
        {"https://cat.example", ""},
        {"https://cat.example/x/C:\\evil\\..\\y.mp3", "y.mp3"},
        {"https://cat.example/a:b<c>.mp3", "a;b(c).mp3"},
        {"", ""},
    };
    for (const auto& c : fromUrl)
        EXPECT_EQ(LocalNameFromUrl(c.url), c.name) << c.url;
    // These names come without an address, so "?" does not start a query here: the .mp3 behind it
    // is kept and the three odd characters leave a single "-". Dots and spaces at the end are
    // dropped.
    const struct {
        const char* given;
        const char* name;
    } streamed[] = {
        {"../x.mp3", "x.mp3"},     {"/abs/y.mp3", "y.mp3"},    {"C:\\x\\z.mp3", "z.mp3"}, {"..", ""},
        {"a\x01?*.mp3", "a-.mp3"}, {"song.mp3. ", "song.mp3"},
    };
    for (const auto& c : streamed)
        EXPECT_EQ(CleanDownloadName(c.given), c.name) << c.given;
}

// Scheme, host and port must all agree. The host ignores case, and 443 equals the port that https
// implies. The host is compared whole: cat.example.evil begins with the right text but is another
// host. An address with a user name is refused even on the right host.
TEST(CatalogueRules, PackagesComeOnlyFromTheCataloguesOrigin) {
    const char* catalogue = "https://Cat.example/start?x=1";
    const struct {
        const char* address;
        bool same;
    } cases[] = {
        {"https://cat.example/p/a.mtp", true},
        {"https://cat.example:443/a.mtp", true},
        {"http://cat.example/a.mtp", false},
        {"https://cat.example:8443/a.mtp", false},
        {"https://cat.example.evil/a.mtp", false},
        {"https://evil.example/cat.example/a.mtp", false},
        {"https://user@cat.example/a.mtp", false},
        {"file:///tmp/a.mtp", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameOrigin(c.address, catalogue), c.same) << c.address;
    // Without a catalogue address nothing matches, so an unset start address does not let any
    // package through.
    EXPECT_FALSE(IsSameOrigin("https://cat.example/a", ""));
}

// A window text shows "&&" as one ampersand and takes a single one as the mark of a shortcut key.
// A pair that is already doubled and an ampersand at the very end stay as they are.
TEST(CatalogueRules, TheFolderLineDoublesItsFirstAmpersand) {
    EXPECT_EQ(EscapeMnemonic("/home/a&b/c&d"), "/home/a&&b/c&d");
    EXPECT_EQ(EscapeMnemonic("/x&&y"), "/x&&y");
    EXPECT_EQ(EscapeMnemonic("/x&"), "/x&");
}
