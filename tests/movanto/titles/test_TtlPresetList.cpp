// The title editor's template list: a folder tree written by Python (RIFF "KVOR" templates with
// their "ISBJ" subjects, "translation.ini") with ImageMagick's JPEG thumbnails, read into groups,
// rows and 48 x 36 thumbnails on the GUI library's tree-list.
#include "TestSupport.h"

#include "titles/TtlPresetList.h"

#include "WOXTreeListBase.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Writes the templates: name, subject (None: no ISBJ chunk), and whether the chunk lies about its
// size.
const char kWriter[] = R"PY(
import struct, sys, os
root = sys.argv[1]
def template(path, subject=None, overlong=False):
    body = b''
    if subject is not None:
        data = subject.encode('latin-1') + b'\0'
        if len(data) % 2: data += b'\0'
        size = len(data) + (1000 if overlong else 0)
        body += b'ISBJ' + struct.pack('<I', size) + data
    body += b'INFO' + struct.pack('<I', 4) + b'\0\0\0\0'
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'KVOR' + body)
template(root + '/groups/one.tfx', 'A:B')
template(root + '/groups/two.tfx', 'A: C')
template(root + '/groups/notes.txt', 'ignored')
template(root + '/colon/first.cfx', ':whole subject')
template(root + '/named/x.tfx', 'Ignored:Subject')
template(root + '/named/y.tfx')
template(root + '/broken/bad.tfx', 'Z:Y', overlong=True)
template(root + '/only/deeper/inner.tfx', 'Deep:Row')
with open(root + '/named/translation.ini', 'w') as f:
    f.write('[category]\nname=Nommé\n[x]\nname=Un - deux - trois\n')
)PY";

// Fixture that builds a fresh template tree per test in its own temporary folder. The tests lean
// on exact names and subjects from the Python writer, so a template added there changes the group
// lists and the row count of 12 expected further down.
class PresetListTest : public ::testing::Test {
protected:
    void SetUp() override {
        python = testsupport::SystemPython();
        // A skip raised in SetUp also keeps the test body from running, so no test meets a
        // half-built tree when a tool is absent.
        if (python.empty() || !testsupport::HaveTool("convert"))
            GTEST_SKIP() << "needs python3 and ImageMagick";
        testsupport::WriteFileText(folder.file("writer.py"), kWriter);
        ASSERT_EQ(testsupport::RunCommand(python + " " + folder.file("writer.py") + " " + root()), 0);
        const std::string icons = root() + "/groups/Icons/";
        // A thumbnail sits in an Icons folder beside its template and carries the template's stem:
        // one.jpg belongs to one.tfx. The first picture fills 48 x 36 exactly, the second is
        // smaller at 30 x 20, which brings the centring into play.
        std::filesystem::create_directories(icons);
        ASSERT_EQ(testsupport::RunCommand("convert -size 48x36 xc:'rgb(40,200,40)' " + icons + "one.jpg"), 0);
        ASSERT_EQ(testsupport::RunCommand("convert -size 30x20 xc:'rgb(200,40,40)' " + icons + "two.jpg"), 0);
        // Plain text under a .jpg name, so that decoding fails for a picture file that does exist.
        testsupport::WriteFileText(root() + "/named/Icons/x.jpg", "no picture at all");
    }
    std::string root() const { return folder.str() + "/Titles"; }

    testsupport::ScopedTempDir folder;
    std::string python;
};

// JPEG is lossy, so a flat colour may come back slightly shifted; 12 steps per channel are allowed
// for that.
bool Near(COLORREF c, int r, int g, int b) {
    return std::abs(GetRValue(c) - r) <= 12 && std::abs(GetGValue(c) - g) <= 12 && std::abs(GetBValue(c) - b) <= 12;
}

} // namespace

// A subject is split at its colon: "A:B" gives group A and row B, and "A: C" loses the blank
// before C. With nothing before the colon the whole subject stays as the row and the group is
// shown as "...". In the folder with a translation.ini, the names there win over the subject, and
// the first "- " of a name is dropped.
TEST_F(PresetListTest, FoldersBecomeGroupsNamedBySubjectsAndTranslations) {
    const std::vector<ttl::PresetGroup> groups = ttl::ScanTitleTemplates(root() + "/");
    std::vector<std::string> got;
    for (const ttl::PresetGroup& g : groups) {
        // One string per group, "group: row row", lets a single comparison check the order of
        // groups, the order of rows and the texts together.
        std::string line = g.text + ":";
        for (const ttl::PresetItem& i : g.items)
            line += " " + i.text;
        got.push_back(line);
    }
    // Sorted by group text; "only" forms no group of its own, its sub-folder does; the template
    // whose chunk runs past its form shows its file name.
    EXPECT_EQ(got, (std::vector<std::string>{"...: bad.tfx", "...: :whole subject", "A: B C", "Deep: Row",
                                             "Nommé: Un deux - trois y.tfx"}));
}

// A template folder someone else made: a folder linked into itself and into its parent is
// scanned once (before, the scan went round the links until the stack ran out), and a skin whose
// numbers are negative, beyond 32 bits or far beyond any screen keeps the list's own look.
TEST_F(PresetListTest, HostileFoldersAndSkinNumbersKeepTheListSound) {
    // The first link makes a loop of one folder, the second leads from two levels down back to the
    // root, so both a direct and an indirect cycle are met.
    std::filesystem::create_symlink(root() + "/groups", root() + "/groups/again");
    std::filesystem::create_symlink(root(), root() + "/only/deeper/up");
    const std::vector<ttl::PresetGroup> groups = ttl::ScanTitleTemplates(root() + "/");
    std::vector<std::string> texts;
    for (const ttl::PresetGroup& g : groups)
        texts.push_back(g.text);
    // The same five groups as without links. The two "..." entries come from the folders broken
    // and colon: equal texts do not merge folders.
    EXPECT_EQ(texts, (std::vector<std::string>{"...", "...", "A", "Deep", "Nommé"}));

    // 4294967340 is 2^32 + 44, so a reader that wrapped to 32 bits would arrive at a believable
    // height of 44. The background colour is the one good value in the file; it shows that the
    // file was read and that a bad entry spoils just itself.
    const std::string ini = folder.file("look.ini");
    testsupport::WriteFileText(ini,
                               "[initialization]\nwoxtlc_preset_heightgroup=-26\n"
                               "woxtlc_preset_heighttitle=4294967340\nwoxtlc_preset_vfaderwidth=99999999\n"
                               "woxtlc_preset_textcolorgroup=300,-1,2\nwoxtlc_preset_bkgcolor=1,2,3\n"
                               "woxtlc_preset_iconmargins=8,2,8,99999999999\n"
                               "woxtlc_preset_iconsize=0,0,-48,36\n");
    const ttl::PresetListLook look = ttl::ReadPresetListLook(ini.c_str());
    const ttl::PresetListLook plain;
    EXPECT_EQ(look.groupHeight, plain.groupHeight);
    EXPECT_EQ(look.titleHeight, plain.titleHeight);
    EXPECT_EQ(look.faderWidth, plain.faderWidth);
    EXPECT_EQ(look.groupText, plain.groupText);
    EXPECT_EQ(look.background, RGB(1, 2, 3));
    EXPECT_EQ(look.iconMargins.bottom, plain.iconMargins.bottom);
    // The entry has four numbers, and the size is taken from the third and fourth; the refused
    // width is the third, -48.
    EXPECT_EQ(look.iconSize.cx, plain.iconSize.cx);
    EXPECT_EQ(look.iconSize.cy, plain.iconSize.cy);
}

// Template files and skins cut off while copied: a template cut inside its subject is refused
// with its name and its row shows the file name; a skin value cut before its last number keeps
// the list's own.
TEST_F(PresetListTest, CutTemplatesAndSkinsAreRefusedWhereTheyEnd) {
    const std::string whole = root() + "/groups/one.tfx";
    const std::string cut = root() + "/cut/one.tfx";
    std::filesystem::create_directories(root() + "/cut");
    // The lengths fall into three different places of one.tfx: 10 ends inside the form type at
    // bytes 8 to 11, 16 ends after the chunk name and before its size, and 22 ends after "A:", two
    // bytes into the four bytes of text.
    for (const uintmax_t size : {uintmax_t{10}, uintmax_t{16}, uintmax_t{22}}) {
        // A fresh copy is needed per length, because resize_file fills with zeros when it grows a
        // file: going from 10 to 16 bytes would not restore the header.
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, size);
        // The start value "before" shows that a refused read empties the subject and does not
        // leave the caller's old text in place.
        std::string subject = "before", error;
        EXPECT_FALSE(ttl::ReadTemplateSubject(cut, &subject, &error)) << size;
        EXPECT_NE(error.find("one.tfx"), std::string::npos) << size << ": " << error;
        EXPECT_EQ(subject, "") << size;
    }
    // The copy left by the last pass has 22 bytes. The scan must still list it, since a row
    // without a readable subject falls back to the file name.
    bool shown = false;
    for (const ttl::PresetGroup& g : ttl::ScanTitleTemplates(root() + "/"))
        for (const ttl::PresetItem& i : g.items)
            shown |= i.path == cut && i.text == "one.tfx";
    EXPECT_TRUE(shown) << "the cut template's row shows its file name";

    const std::string ini = folder.file("cut.ini");
    // The text ends right after "60,", so the fourth number is absent. The 60 that could be read
    // is not taken either; both sides stay at 48 x 36.
    testsupport::WriteFileText(
        ini, "[initialization]\nwoxtlc_preset_bkgcolor=1,2,3\nwoxtlc_preset_iconsize=0,0,60,");
    const ttl::PresetListLook look = ttl::ReadPresetListLook(ini.c_str());
    EXPECT_EQ(look.background, RGB(1, 2, 3));
    EXPECT_EQ(look.iconSize.cx, 48);
    EXPECT_EQ(look.iconSize.cy, 36);
}

// Four bytes with the wrong signature and a file that does not exist are both refused by the
// return value. The hyphen rule removes the first "- " and leaves a text without one as it was.
TEST(PresetListRules, SubjectsAreReadWithinTheirForm) {
    testsupport::ScopedTempDir folder;
    const std::string none = folder.file("none.tfx");
    testsupport::WriteFileText(none, "RIFX");
    std::string subject, error;
    EXPECT_FALSE(ttl::ReadTemplateSubject(none, &subject, &error));
    EXPECT_NE(error.find("none.tfx"), std::string::npos) << "the file is named: " << error;
    EXPECT_FALSE(ttl::ReadTemplateSubject(folder.file("missing.tfx"), &subject, &error));
    EXPECT_EQ(ttl::RemoveFirstHyphenBlank("Un - deux"), "Un deux");
    EXPECT_EQ(ttl::RemoveFirstHyphenBlank("sans"), "sans");
}

// A 30 x 20 picture leaves 18 columns free, 9 on either side, so it covers columns 9 to 38 and
// rows 0 to 19; the points checked lie just inside and just outside these edges.
TEST(PresetListRules, SmallThumbnailsSitCentredAtTheTopBigOnesAreStretched) {
    const COLORREF red = RGB(255, 0, 0), bg = RGB(1, 2, 3);
    const std::vector<COLORREF> small = ttl::ComposeThumbnail(30, 20, [&](int, int) { return red; }, bg);
    ASSERT_EQ(small.size(), 48u * 36u);
    const auto at = [&](const std::vector<COLORREF>& p, int x, int y) { return p[static_cast<size_t>(y * 48 + x)]; };
    EXPECT_EQ(at(small, 8, 0), bg);
    EXPECT_EQ(at(small, 9, 0), red);
    EXPECT_EQ(at(small, 38, 19), red);
    EXPECT_EQ(at(small, 39, 0), bg);
    EXPECT_EQ(at(small, 9, 20), bg);
    // 96 x 72: every second pixel of the picture.
    const std::vector<COLORREF> big =
        ttl::ComposeThumbnail(96, 72, [&](int x, int y) { return RGB(x, y, 0); }, bg);
    // The scale is 96 / 48 = 2 both ways, so the last target pixel (47, 35) reads source pixel
    // (94, 70).
    EXPECT_EQ(at(big, 47, 35), RGB(94, 70, 0));
    // An empty picture gives plain background; the scaling must not divide by its zero size.
    EXPECT_EQ(ttl::ComposeThumbnail(0, 0, [&](int, int) { return red; }, bg)[0], bg);
}

TEST_F(PresetListTest, TheTreeListShowsTheRowsThumbnailsAndAppliesTheActivatedTemplate) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    ttl::CTitlePresetList list;
    ttl::PresetListLook look;
    look.background = RGB(0, 0, 0);
    look.selected = RGB(255, 214, 146);
    ASSERT_TRUE(list.Create(&host, RECT{0, 0, 300, 200}, look));
    // Written in capitals on purpose: the file on disk is two.tfx, and the list has to find its
    // row all the same.
    const std::string current = root() + "/groups/TWO.tfx";
    list.Fill(root() + "/", current);
    CWOXTreeListBase* c = list.Control();
    // Rows count as items just like groups: 5 + 7 = 12.
    ASSERT_EQ(c->GetCount(), 12) << "five groups, seven rows";
    ASSERT_NE(list.SelectedRow(), nullptr) << "the title's own template, found ignoring case";
    std::string text;
    c->GetItemText(&text, list.SelectedRow());
    EXPECT_EQ(text, "C");

    std::vector<COLORREF> normal, selected;
    // Pixels are indexed as y * 48 + x, so index 8 is the last background column and index 9 the
    // first picture column of the 30-pixel-wide thumbnail. The two images hold the same picture
    // over different backgrounds.
    ASSERT_TRUE(list.RowThumbnails(root() + "/groups/two.tfx", &normal, &selected));
    EXPECT_TRUE(Near(normal[9], 200, 40, 40));
    EXPECT_TRUE(Near(normal[8], 0, 0, 0)) << "the background left of the picture";
    EXPECT_TRUE(Near(selected[8], 255, 214, 146)) << "the selected colour left of it";
    EXPECT_TRUE(Near(normal[20 * 48 + 20], 0, 0, 0)) << "below the picture";
    ASSERT_TRUE(list.RowThumbnails(root() + "/groups/one.tfx", &normal, &selected));
    EXPECT_TRUE(Near(normal[0], 40, 200, 40));
    EXPECT_TRUE(Near(normal[47 + 35 * 48], 40, 200, 40));
    EXPECT_FALSE(list.RowThumbnails(root() + "/named/x.tfx", &normal, &selected)) << "a corrupt file: the default";

    // Measure: rows and groups get their heights.
    tagsTLCNMeasureData measure;
    // Notification 28 carries a measure record: the handler reads the element and writes back the
    // height. The root item is a group, the selected row a template.
    measure.element = list.SelectedRow();
    list.OnNotify(28, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.height, look.titleHeight);
    measure.element = c->GetRootItem();
    list.OnNotify(28, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.height, look.groupHeight);

    // Activation: a row applies its template, a group opens or closes.
    std::string applied;
    list.onApply = [&](const std::string& path) { applied = path; };
    TreeElement* items[1] = {list.SelectedRow()};
    tagsTLCNItemsData activation;
    activation.count = 1;
    activation.items = items;
    list.OnNotify(4, reinterpret_cast<LPARAM>(&activation));
    // The path handed over is the one found on disk, in small letters, and not the spelling given
    // to Fill.
    EXPECT_EQ(applied, root() + "/groups/two.tfx");
    items[0] = c->GetRootItem();
    // The test compares state bit 0x4 before and after, so it does not depend on whether the group
    // starts open.
    const UINT before = c->GetItemState(items[0]) & 0x4;
    applied.clear();
    list.OnNotify(4, reinterpret_cast<LPARAM>(&activation));
    EXPECT_NE(c->GetItemState(items[0]) & 0x4, before);
    EXPECT_TRUE(applied.empty());
    // The items pointer still holds the group while the count says zero; the handler has to go by
    // the count.
    activation.count = 0;
    list.OnNotify(4, reinterpret_cast<LPARAM>(&activation));

    // The list goes before the window that hosts it.
    list.Destroy();
    host.DestroyWindow();
}
