// The description-file reader: syntax, lookups, include lines, edits and saving.
#include "core/IniFileReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Keeps the returned length beside the text because the two can disagree: a value in quotes comes
// back without them but with a length one above that of the text.
struct Lookup {
    std::string text;
    int length;
};

Lookup Get(CWOXIniFileReader& r, const char* section, const char* key, const char* def = "<def>") {
    char buffer[256];
    // The buffer holds 256 bytes, so tests with longer values call GetString themselves.
    int n = r.GetString(section, key, def, buffer, sizeof buffer);
    return {buffer, n};
}

std::vector<std::string> SectionNames(CWOXIniFileReader& r) {
    char buffer[1024];
    int n = r.GetSectionNames(buffer, sizeof buffer);
    std::vector<std::string> names;
    // The names lie one after another, each closed by a zero byte. The loop stops at the returned
    // length or at an empty name, whichever comes first.
    for (const char* p = buffer; p < buffer + n && *p; p += std::strlen(p) + 1)
        names.push_back(p);
    return names;
}

CWOXIniFileReader* Parse(const char* text) {
    // The caller owns the returned object; the tests put it into a unique_ptr. A failed parse is
    // only recorded, since an ASSERT cannot be used in a function that returns a value.
    auto* r = new CWOXIniFileReader;
    EXPECT_TRUE(r->LoadFromBuffer(text, static_cast<int>(std::strlen(text))));
    return r;
}

} // namespace

TEST(IniFileReader, LineSyntax) {
    std::unique_ptr<CWOXIniFileReader> r(Parse("orphan=1\n"
                                               "[Main]\n"
                                               "  name  =  value with = sign  \n"
                                               " ;blank before marker\n"
                                               ";comment\n"
                                               "#comment\n"
                                               "//comment\n"
                                               " [NotSection]\n"
                                               "[open\n"
                                               "word\n"
                                               "empty=\n"
                                               "quoted=\"\"\n"
                                               "three=\"abc\"\n"
                                               "number=42x\n"
                                               "=no name\n"
                                               "[Second]trailing text\n"
                                               "a=1\n"
                                               "last"));
    // One lookup in the text above with the text and length it must give. A length of 5 beside
    // "<def>" means the default was returned.
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        int length;
    };
    const Case cases[] = {
        {"Main", "orphan", "<def>", 5}, // keys before the first section are not found
        {"MAIN", "NAME", "value with = sign", 17},
        {"Main", ";blank before marker", ";blank before marker", 20},
        {"Main", "[NotSection]", "[NotSection]", 12},
        {"Main", "[open", "[open", 5},
        {"Main", "word", "word", 4},
        {"Main", "empty", "", 0},
        {"Main", "quoted", "", 1},
        {"Main", "three", "abc", 4},
        {"Main", "", "<def>", 5},
        {"Second", "a", "1", 1},
        {"Second", "last", "last", 4},
        {"Missing", "a", "<def>", 5},
    };
    for (const Case& c : cases) {
        Lookup got = Get(*r, c.section, c.key);
        EXPECT_EQ(got.text, c.text) << c.section << "/" << c.key;
        EXPECT_EQ(got.length, c.length) << c.section << "/" << c.key;
    }
    // Reading stops at the first character that is not a digit, so "42x" gives 42.
    EXPECT_EQ(r->GetInt("Main", "number", 7), 42);
    EXPECT_EQ(r->GetInt("Main", "empty", 7), 7);
    // The two empty texts differ: "empty=" has length 0 and gives the default, while the quoted
    // one has length 1, counts as present and converts to 0.
    EXPECT_EQ(r->GetInt("Main", "quoted", 7), 0);
    EXPECT_EQ(r->GetInt("Main", "missing", 7), 7);
    // A null default is accepted when the key exists.
    EXPECT_EQ(Get(*r, "Main", "name", nullptr).text, "value with = sign");
}

TEST(IniFileReader, SectionsMergeByExactName) {
    std::unique_ptr<CWOXIniFileReader> r(Parse("[B]\nx=1\n[a]\ny=2\n[B]\nz=3\n[b]\nw=4\n"));
    EXPECT_EQ(Get(*r, "B", "x").text, "1");
    EXPECT_EQ(Get(*r, "B", "z").text, "3");
    // The two [B] blocks form one entry at the place of the first, while "b" stays apart because
    // the list compares names exactly.
    EXPECT_EQ(SectionNames(*r), (std::vector<std::string>{"B", "a", "b"})); // file order
    char key[64], value[64];
    EXPECT_FALSE(r->GetFirstKey("A", key, value, sizeof key)); // exact case for the cursor
    // Brackets around the name are accepted, and the cursor moves on with the bare name. It goes
    // from x in the first [B] block to z in the second, skipping the section between them.
    ASSERT_TRUE(r->GetFirstKey("[B]", key, value, sizeof key));
    EXPECT_STREQ(key, "x");
    ASSERT_TRUE(r->GetNextKey("B", key, value, sizeof key));
    EXPECT_STREQ(key, "z");
    EXPECT_FALSE(r->GetNextKey("B", key, value, sizeof key));
}

TEST(IniFileReader, ListBuffersKeepTheirLimits) {
    std::unique_ptr<CWOXIniFileReader> r(Parse("[S]\nab=cd\nq=\"x\"\n[T]\n"));
    char buffer[64];
    // Filled with a visible character, so the zero bytes checked below must have been written by
    // the call.
    std::memset(buffer, 'X', sizeof buffer);
    // ab=cd and q="x": 2+2+2 + 1+3+2 = 12 bytes needed.
    EXPECT_EQ(r->GetSection("S", buffer, 13), 12);
    // The quotes are counted but not stored: 5 + 1 bytes for "ab=cd", 3 + 1 for "q=x" and the
    // closing zero make 11.
    EXPECT_EQ(std::string(buffer, 11), std::string("ab=cd\0q=x\0\0", 11));
    // One byte is needed beyond the 12 for the zero that ends the list. When the list does not
    // fit, the result is the buffer size less 2.
    EXPECT_EQ(r->GetSection("S", buffer, 12), 10); // exactly the needed size: too small
    EXPECT_EQ(r->GetSection("Nope", buffer, 64), 0);
    // Both names would take 2 + 2 bytes and the closing zero, 5 in all, so 4 bytes hold just the
    // first.
    EXPECT_EQ(r->GetSectionNames(buffer, 4), 2); // "S\0" fits, "T" does not
    EXPECT_STREQ(buffer, "S");
}

TEST(IniFileReader, IncludeLinesFollowTheTopFolder) {
    testsupport::ScopedTempDir dir;
    // The include line is indented, has blanks inside the brackets and text behind them, and must
    // still be recognised.
    testsupport::WriteFileText(dir.file("top.ini"), "[S]\ntop=1\n $ include < sub/a1.ini >  ignored\n");
    std::filesystem::create_directories(dir.path() / "sub");
    // A1 .. A6: each includes the next; names are relative to the top file's folder.
    for (int i = 1; i <= 6; ++i) {
        std::string text = "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        if (i < 6)
            text += "$include<sub/a" + std::to_string(i + 1) + ".ini>\nafter" + std::to_string(i) + "=1\n";
        // The included files have no section line, so their keys belong to [S], the section open
        // at the include line. Their include lines say "sub/" although they already lie in that
        // folder, because names start from the folder of the top file.
        testsupport::WriteFileText(dir.path() / "sub" / ("a" + std::to_string(i) + ".ini"), text);
    }
    CWOXIniFileReader r;
    ASSERT_TRUE(r.Load(dir.file("top.ini").c_str()));
    EXPECT_STREQ(r.GetFileName(), dir.file("top.ini").c_str());
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Get(r, "S", ("k" + std::to_string(i)).c_str()).text, std::to_string(i)) << i;
    // Includes nest five deep: a5.ini is still read, a6.ini is not.
    EXPECT_EQ(Get(r, "S", "k6").text, "<def>");
    EXPECT_EQ(Get(r, "S", "after4").text, "1");
    EXPECT_EQ(Get(r, "S", "after5").text, "1"); // the failing include stops includes, not lines

    CWOXIniFileReader missing;
    EXPECT_FALSE(missing.Load(dir.file("none.ini").c_str()));
    EXPECT_FALSE(missing.IsLoaded());
    // A failed load leaves no file name behind, whereas an empty file loads and simply has no
    // keys.
    EXPECT_EQ(missing.GetFileName(), nullptr);
    testsupport::WriteFileText(dir.file("empty.ini"), "");
    CWOXIniFileReader empty;
    EXPECT_TRUE(empty.Load(dir.file("empty.ini").c_str()));
    EXPECT_EQ(Get(empty, "S", "k").text, "<def>");
}

TEST(IniFileReader, SaveKeepsFileOrderAndPlacesAdditions) {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("edit.ini");
    testsupport::WriteFileText(path,
                               "\n; header\n[A]\nx=1\ny=2\n\n; about B\n\n[B]\nz=3\n[Empty]\n[C]\nc=1\n");
    CWOXIniFileReader r;
    ASSERT_TRUE(r.Load(path.c_str()));
    // False here means that there was nothing to write, not that writing failed.
    EXPECT_FALSE(r.SaveIfModified()); // nothing changed: nothing written
    EXPECT_TRUE(r.WriteString("A", "new", "4"));
    EXPECT_TRUE(r.WriteString("Empty", "first", "5"));
    EXPECT_TRUE(r.WriteString("D", "d", "6"));
    EXPECT_TRUE(r.WriteString("C", nullptr, nullptr)); // deletes the section
    // An empty text keeps the key as "z="; only a null value removes it.
    EXPECT_TRUE(r.WriteString("B", "z", ""));
    // Deleting a section or a key that does not exist reports failure.
    EXPECT_FALSE(r.WriteString("Nope", nullptr, nullptr));
    EXPECT_FALSE(r.WriteString("A", "nothing", nullptr));
    EXPECT_EQ(Get(r, "C", "c").text, "<def>");
    // Set after loading, so the save has to take over the rights the file has at that moment.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(r.SaveIfModified());
    // The text shows the rules of a save: lines end in CR LF, comments are not written back, a new
    // key goes to the end of its section and a new section to the end of the file.
    EXPECT_EQ(testsupport::ReadFileText(path),
              "[A]\r\nx=1\r\ny=2\r\nnew=4\r\n\r\n[B]\r\nz=\r\n[Empty]\r\nfirst=5\r\n\r\n[D]\r\nd=6\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the saved file keeps its rights
    // Counts the entries of the folder; the ini file must be the only one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
}

TEST(IniFileReader, NewSectionGoesAtTheEnd) {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("new.ini");
    testsupport::WriteFileText(path, "[A]\nx=1\n");
    CWOXIniFileReader r;
    ASSERT_TRUE(r.Load(path.c_str()));
    EXPECT_TRUE(r.WriteString("Z", "k", "v"));
    // The only key of [A] is removed before another is added, and the section must keep its place
    // in front of [Z] all the same.
    EXPECT_TRUE(r.WriteString("A", "x", nullptr));
    EXPECT_TRUE(r.WriteString("A", "y", "2"));
    ASSERT_TRUE(r.SaveIfModified());
    EXPECT_EQ(testsupport::ReadFileText(path), "[A]\r\ny=2\r\n\r\n[Z]\r\nk=v\r\n");

    CWOXIniFileReader source;
    // The length is 20 because the text has five lines of 4 characters, line breaks included.
    ASSERT_TRUE(source.LoadFromBuffer("[q]\nb=2\na=1\n[p]\nc=3\n", 20));
    testsupport::WriteFileText(dir.file("m.ini"), "");
    CWOXIniFileReader target;
    // Loaded from an empty file and not from memory, because SaveIfModified needs a file to write
    // to.
    ASSERT_TRUE(target.Load(dir.file("m.ini").c_str()));
    EXPECT_TRUE(target.MergeFrom(&source));
    ASSERT_TRUE(target.SaveIfModified());
    // Merged additions appear in name order and not in the order of the source: p before q, and a
    // before b.
    EXPECT_EQ(testsupport::ReadFileText(dir.file("m.ini")), "[p]\r\nc=3\r\n\r\n[q]\r\na=1\r\nb=2\r\n");
}

TEST(IniFileReader, WriteSectionStopsAtTheFirstFailure) {
    CWOXIniFileReader r;
    ASSERT_TRUE(r.LoadFromBuffer("[S]\n", 4));
    // A list of entries, each closed by a zero byte, with an empty one as the end.
    char entries[] = "a=1\0b=x=y\0\0";
    EXPECT_TRUE(r.WriteSection("S", entries));
    // The entry is split at its first "=", so the value may contain more of them.
    EXPECT_EQ(Get(r, "S", "b").text, "x=y");
    EXPECT_STREQ(entries, "a=1"); // the caller's buffer is left as it was
    char none[] = "\0";
    // An empty list is no failure.
    EXPECT_TRUE(r.WriteSection("S", none));
    EXPECT_FALSE(r.SaveIfModified()); // loaded from memory: no file to write
}

namespace {

// Every key of one section as "name=value" (quotes removed), in name order.
std::vector<std::string> Entries(CWOXIniFileReader& r, const char* section) {
    std::vector<char> buffer(65536);
    // The length returned by GetSection bounds the walk over the zero-separated entries below.
    int n = r.GetSection(section, buffer.data(), static_cast<int>(buffer.size()));
    std::vector<std::string> items;
    for (const char* p = buffer.data(); p < buffer.data() + n && *p; p += std::strlen(p) + 1)
        items.push_back(p);
    return items;
}

} // namespace

TEST(IniFileReader, IncludeCyclesAndUnreadableFilesAreSkipped) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("top.ini"), "[S]\n$include<a.ini>\n$include<b.ini>\n$include<b.ini>\n"
                                                    "$include<missing.ini>\n$include<folder>\nend=1\n");
    // a.ini includes itself and the top file: both include lines are dropped.
    testsupport::WriteFileText(dir.file("a.ini"), "x=1\n$include<a.ini>\ny=2\n$include<./top.ini>\n");
    // Not a cycle: the first reading of b.ini is finished when the second include line comes,
    // while a.ini and top.ini are still being read when they are named again.
    testsupport::WriteFileText(dir.file("b.ini"), "shared=1\n"); // included twice: read twice
    std::filesystem::create_directories(dir.path() / "folder");
    CWOXIniFileReader r;
    ASSERT_TRUE(r.Load(dir.file("top.ini").c_str()));
    // Since y=2 and end=1 are present, reading went on after the dropped, missing and folder
    // includes. The repeated shared=1 shows the two readings of b.ini.
    EXPECT_EQ(Entries(r, "S"), (std::vector<std::string>{"end=1", "shared=1", "shared=1", "x=1", "y=2"}));

    CWOXIniFileReader folder;
    EXPECT_FALSE(folder.Load(dir.path().c_str())); // a folder is no description file
    EXPECT_FALSE(folder.IsLoaded());
}

TEST(IniFileReader, OverlongLinesAreCutNotSplit) {
    // The tail of a line beyond 10239 characters must not become a section or key of its own.
    std::string text = "[S]\nk=" + std::string(10237, 'v') + "[Evil]\ntail=x\nafter=1\n";
    // "k=" and 10237 letters fill the 10239 characters exactly, so "[Evil]" is the part that is
    // cut off. If it were taken as a new line, "tail" and "after" would end up in a section of
    // that name.
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("long.ini"), text);
    CWOXIniFileReader fromFile;
    ASSERT_TRUE(fromFile.Load(dir.file("long.ini").c_str()));
    std::unique_ptr<CWOXIniFileReader> fromBuffer(Parse(text.c_str()));
    // Loading from a file and parsing from memory must cut at the same place.
    for (CWOXIniFileReader* r : {&fromFile, fromBuffer.get()}) {
        EXPECT_FALSE(r->HasSection("Evil"));
        // The helper Get has room for 256 bytes only, too few to check the length of this value.
        std::vector<char> value(20000);
        EXPECT_EQ(r->GetString("S", "k", "", value.data(), static_cast<int>(value.size())), 10237);
        EXPECT_EQ(Get(*r, "S", "tail").text, "x");
        EXPECT_EQ(Get(*r, "S", "after").text, "1");
    }
}

TEST(IniFileReader, DuplicatesReadTheFirstAndDeleteTogether) {
    std::unique_ptr<CWOXIniFileReader> r(
        Parse("[S]\nk=first\nK=second\nother=1\n[s]\nk=lower\n[T]\nk=t\n[S]\nk=third\n"));
    EXPECT_EQ(Get(*r, "S", "k").text, "first"); // the first in file order wins
    // Lookups ignore the case of the section name, so "s" finds the [S] block that comes first and
    // not its own k=lower.
    EXPECT_EQ(Get(*r, "s", "k").text, "first");
    EXPECT_TRUE(r->WriteString("S", "k", "new"));
    EXPECT_EQ(Get(*r, "S", "k").text, "new");
    EXPECT_TRUE(r->WriteString("S", "k", nullptr)); // every copy of the key goes
    // Had one copy been left, for example k=lower under [s] or k=third in the last block, it would
    // now show up here.
    EXPECT_EQ(Get(*r, "S", "k").text, "<def>");
    EXPECT_EQ(Get(*r, "S", "other").text, "1");
    EXPECT_TRUE(r->WriteString("s", nullptr, nullptr)); // both spellings of the section go
    EXPECT_FALSE(r->HasSection("S"));
    EXPECT_EQ(Get(*r, "T", "k").text, "t");
}

TEST(IniFileReader, SavedFilesReadBackAsTheSameRecords) {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("round.ini");
    testsupport::WriteFileText(path, "[S]\n ;semi=1\n [br]\nword\n#c\n[T]\na=1\n[S]\nlater=2\n[E1]\n[E2]\n");
    CWOXIniFileReader r;
    ASSERT_TRUE(r.Load(path.c_str()));
    // Texts a save could not write back as they are are refused.
    EXPECT_FALSE(r.WriteString("S", "multi", "line\nbreak"));
    // This name would come back as key "a" with the value "b=1". In the same way the padded name
    // would lose its blank, the next would be taken for an include line, and a line break would
    // start a new line in the file.
    EXPECT_FALSE(r.WriteString("S", "a=b", "1"));
    EXPECT_FALSE(r.WriteString("S", " padded", "1"));
    EXPECT_FALSE(r.WriteString("S", "$include < x.ini >", "1"));
    EXPECT_FALSE(r.WriteString("S\r\n[X]", "k", "1"));
    // The refused writes left no trace, so a save at this point would have nothing to do.
    EXPECT_FALSE(r.IsModified());
    // Two additions whose line numbers meet after the edits: both keep their own sections.
    EXPECT_TRUE(r.WriteString("New", "n", "1"));
    EXPECT_TRUE(r.WriteString("E2", "e", "2"));
    // A name in brackets is allowed as a key but must not open a section when read back. An
    // indented bracket line counts as a key, as " [br]" in the loaded text does.
    EXPECT_TRUE(r.WriteString("S", "[x]", "3"));
    ASSERT_TRUE(r.SaveIfModified());

    CWOXIniFileReader back;
    ASSERT_TRUE(back.Load(path.c_str()));
    // Compares what was saved with what is still in memory, so a key that slipped into a
    // neighbouring section shows up on both sides.
    for (const char* section : {"S", "T", "New", "E2"})
        EXPECT_EQ(Entries(back, section), Entries(r, section)) << section;
    // A line without "=" has its own text as its value, so "word" comes back as word=word. The
    // entry later=2 comes from the second [S] block.
    EXPECT_EQ(Entries(back, "S"),
              (std::vector<std::string>{";semi=1", "[br]=[br]", "[x]=3", "later=2", "word=word"}));
    EXPECT_EQ(Entries(back, "E2"), (std::vector<std::string>{"e=2"}));
    EXPECT_EQ(Entries(back, "New"), (std::vector<std::string>{"n=1"}));
}
