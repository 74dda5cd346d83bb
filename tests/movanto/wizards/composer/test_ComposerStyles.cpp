// The style library over description files written by python3's configparser: names in the
// user's language or the base names, emotion gaps, limits, nested styles, capital file names,
// and the styles that are skipped.
#include "wizards/composer/ComposerStyles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Turns the styles that a scan finds under a generated folder into text lines, so that one vector
// comparison checks name, tempo, emotions, limits and file name together. Describe cuts the root
// off vipPath only when the path begins with it, which keeps the expected lines free of the
// temporary folder's name. ScanStyleFolder fills a vector of pointers that FreeStyles has to
// release and empty before the same vector serves the next scan.
std::string Describe(const SStyleInfo& s, const std::string& root) {
    std::string out = s.name;
    out += " " + std::to_string(static_cast<int>(s.tempo));
    for (int i = 0; i < s.EmotionCount(); ++i)
        out += std::string(" ") + s.emotions[i].base + "/" + s.emotions[i].local + "(" +
               std::to_string(s.limits[i].minBeats) + "," + std::to_string(s.limits[i].maxBeats) + ")";
    std::string vip = s.vipPath;
    if (vip.rfind(root, 0) == 0)
        vip = vip.substr(root.size());
    return out + " " + vip;
}

TEST(ComposerStyles, LibraryFromConfigparserFiles) {
    testsupport::ScopedTempDir dir;
    const std::string root = dir.file("styles");
    // All expected values come from the files this script writes, so a failing script ends the
    // test here.
    ASSERT_EQ(testsupport::RunCommand("python3 " MOVANTO_SOURCE_DIR
                                      "/tests/movanto/wizards/composer/make_style_inf.py '" +
                                      root + "'"),
              0);
    std::vector<SStyleInfo*> styles;
    ScanStyleFolder(root.c_str(), StyleLanguageIndexOf(1036), styles);
    std::vector<std::string> got;
    for (SStyleInfo* s : styles)
        got.push_back(Describe(*s, root));
    // The expected list is written in sorted order, so the order in which the scan meets the
    // folders does not matter.
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want = {
        "Alpha F 100 Calm/Calme(8,64) Joy/Joie(-1,-1) Storm/(-1,-1) /alpha/alpha.vip",
        "Beta 90 Slow/Slow(-1,-1) /beta/beta.vip",
        "Gamma F 128 A/Un(16,-1) B/Deux(-1,-1) /gamma/gamma.vip",
        "Un style au nom bien trop lon 60 X/(-1,-1) /gamma/inner/inner.vip",
    };
    EXPECT_EQ(got, want);
    for (SStyleInfo* s : styles)
        if (std::string(s->name) == "Alpha F") {
            // Preview slots run parallel to the emotions of Alpha F: 0 is Calm, 1 is Joy, 2 is
            // Storm.
            EXPECT_EQ(std::string(s->previews[0]), root + "/alpha/calm.wav");
            EXPECT_EQ(std::string(s->previews[1]), root + "/alpha/joy.wav");
            EXPECT_EQ(std::string(s->previews[2]), "");
            EXPECT_EQ(std::string(s->previews[3]), root + "/alpha/"); // beyond the emotions
        }
    FreeStyles(styles);
    EXPECT_TRUE(styles.empty());

    // In the base language the names come from "Names".
    ScanStyleFolder((root + "/alpha").c_str(), StyleLanguageIndexOf(2057), styles);
    // Scanning the alpha folder itself finds the style lying directly in it, and only that one.
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_STREQ(styles[0]->name, "Alpha");
    EXPECT_STREQ(styles[0]->emotions[1].local, "Joy");
    FreeStyles(styles);

    EXPECT_EQ(std::string(StyleLanguageSection(StyleLanguageIndexOf(3082))), "Names_ES");
    EXPECT_EQ(std::string(StyleLanguageSection(9)), "Names");
}

} // namespace
