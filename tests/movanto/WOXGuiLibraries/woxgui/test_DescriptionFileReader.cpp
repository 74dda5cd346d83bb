// Description files of a skin folder read, edited and saved through the reader, checked from
// outside: a save reads back as the same records, and Python's configparser reads the plain-ini
// part of the format as we do.
#include "WOXStringAndIntTable.h"
#include "core/IniFileReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// section -> raw entries "name=value" (quotes kept) in the reader's key order; sections in file order.
using Records = std::vector<std::pair<std::string, std::vector<std::string>>>;

Records Dump(CWOXIniFileReader& reader) {
    std::vector<char> names(65536);
    int n = reader.GetSectionNames(names.data(), static_cast<int>(names.size()));
    Records records;
    char key[10240], value[10240];
    for (const char* p = names.data(); p < names.data() + n; p += std::strlen(p) + 1) {
        std::vector<std::string> entries;
        for (bool more = reader.GetFirstKey(p, key, value, sizeof key); more;
             more = reader.GetNextKey(p, key, value, sizeof key))
            entries.push_back(std::string(key) + "=" + value);
        records.emplace_back(p, entries);
    }
    return records;
}

std::string Text(CWOXIniFileReader& reader, const char* section, const char* key) {
    char buffer[512];
    reader.GetString(section, key, "<none>", buffer, sizeof buffer);
    return buffer;
}

} // namespace

TEST(DescriptionFileReader, SkinFolderSavesAndReadsBackTheSameRecords) {
    testsupport::ScopedTempDir dir;
    std::filesystem::path skin = dir.path() / "Bitmaps" / "woxgui.4.0";
    std::filesystem::create_directories(skin / "templates");
    testsupport::WriteFileText(skin / "CTestDialog.ini",
                               "; dialog description\r\n"
                               "[dialog]\r\n"
                               "controlTemplateFile = templates\\buttons.ini\r\n"
                               "$include<templates\\common.ini>\r\n"
                               "\r\n"
                               "[IDC_OK]\r\n"
                               "style=WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON\r\n"
                               "flags=WOXB_GETTEXT|WOXB_3DTEXT\r\n"
                               "rect=10,20,80,24\r\n"
                               "text=\"Lecture vidéo\"\r\n"
                               "[IDC_CANCEL]\r\n"
                               "style=WS_CHILD\r\n"
                               "[dialog]\r\n"
                               "flags=WOXBDLG_FLG_CLOSE_BUTTON | WOXBDLG_FLG_CUSTOMBKGND\r\n");
    testsupport::WriteFileText(skin / "templates" / "common.ini",
                               "caption=Essai\r\nfont=Liberation Sans\r\n");

    std::string path = (skin / "CTestDialog.ini").string();
    CWOXIniFileReader reader;
    ASSERT_TRUE(reader.Load(path.c_str()));
    EXPECT_EQ(Dump(reader),
              (Records{{"dialog",
                        {"caption=Essai", "controlTemplateFile=templates\\buttons.ini",
                         "flags=WOXBDLG_FLG_CLOSE_BUTTON | WOXBDLG_FLG_CUSTOMBKGND", "font=Liberation Sans"}},
                       {"IDC_OK",
                        {"flags=WOXB_GETTEXT|WOXB_3DTEXT", "rect=10,20,80,24",
                         "style=WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON", "text=\"Lecture vidéo\""}},
                       {"IDC_CANCEL", {"style=WS_CHILD"}}}));
    EXPECT_EQ(Text(reader, "IDC_OK", "TEXT"), "Lecture vidéo");

    // The designer's round: flags read through the name table, styles written back as names.
    ASSERT_NE(g_pWOXStringAndIntTable, nullptr);
    int flags = 0;
    ASSERT_TRUE(g_pWOXStringAndIntTable->ParseFlags(Text(reader, "dialog", "flags").c_str(), &flags));
    EXPECT_EQ(flags, 0x82);
    int style = 0;
    ASSERT_TRUE(g_pWOXStringAndIntTable->ParseFlags(Text(reader, "IDC_CANCEL", "style").c_str(), &style));
    std::string written;
    ASSERT_TRUE(
        g_pWOXStringAndIntTable->StyleToString(static_cast<DWORD>(style) | WS_VISIBLE, &written, nullptr));
    EXPECT_TRUE(reader.WriteString("IDC_CANCEL", "style", written.c_str()));
    EXPECT_TRUE(reader.WriteString("IDC_CANCEL", "rect", "100,20,80,24"));
    EXPECT_TRUE(reader.WriteString("IDC_HELP", "style", "WS_CHILD"));
    Records edited = Dump(reader);
    ASSERT_TRUE(reader.SaveIfModified());

    CWOXIniFileReader back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(Dump(back), edited); // the included keys are now in the file itself
    EXPECT_EQ(Text(back, "IDC_CANCEL", "style"), "WS_CHILD | WS_VISIBLE");
    EXPECT_EQ(testsupport::ReadFileText(skin / "templates" / "common.ini"),
              "caption=Essai\r\nfont=Liberation Sans\r\n"); // included files are not touched
}

// configparser and this reader part ways on purpose where the format has its own rules, so the
// text below keeps to the common part: no include lines (configparser has none), no key twice
// and no section twice (configparser refuses them, or keeps the last where we keep the first), no
// quoted values (we return them without their quotes, configparser with), no lines without "=",
// no indented lines (continuation lines there, keys here), no "//" comments and no ":" delimiter.
TEST(DescriptionFileReader, PythonConfigParserReadsThePlainPartAlike) {
    std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    std::string original = dir.file("plain.ini");
    testsupport::WriteFileText(original, "# skin colours\n"
                                         "[Colors]\n"
                                         "background = 20, 24, 28\n"
                                         "Text=240,240,240\n"
                                         "\n"
                                         "; buttons\n"
                                         "[IDC_PLAY]\n"
                                         "caption  =  Lire la vidéo  \n"
                                         "formula=a=b;c\n"
                                         "empty=\n"
                                         "[Section With Blanks]\n"
                                         "key.alternative=DejaVu Sans\n");
    CWOXIniFileReader reader;
    ASSERT_TRUE(reader.Load(original.c_str()));
    ASSERT_TRUE(reader.WriteString("Added", "k", "v"));
    std::string saved = dir.file("saved.ini");
    std::filesystem::copy_file(original, saved);
    CWOXIniFileReader copy;
    ASSERT_TRUE(copy.Load(saved.c_str()));
    ASSERT_TRUE(copy.MergeFrom(&reader));
    ASSERT_TRUE(copy.SaveIfModified()); // our own writer's output (CR LF) must read alike too

    // Each line: section, key, value, sorted, as both readers see them.
    auto ours = [](const std::string& file) {
        CWOXIniFileReader mine;
        EXPECT_TRUE(mine.Load(file.c_str()));
        std::vector<std::string> lines;
        for (const auto& [section, entries] : Dump(mine))
            for (const std::string& e : entries) {
                size_t eq = e.find('=');
                lines.push_back(section + "\t" + e.substr(0, eq) + "\t" + e.substr(eq + 1));
            }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    };

    std::string script = dir.file("dump.py");
    testsupport::WriteFileText(script, R"(import configparser, sys
for name in sys.argv[1:]:
    c = configparser.ConfigParser(strict=True, interpolation=None, delimiters=('=',),
                                  comment_prefixes=('#', ';'), inline_comment_prefixes=None)
    c.optionxform = str
    with open(name, encoding='utf-8') as f:
        c.read_file(f)
    lines = sorted('%s\t%s\t%s' % (s, k, v) for s in c.sections() for k, v in c[s].items())
    sys.stdout.write(''.join(l + '\n' for l in lines))
    sys.stdout.write('--\n')
)");
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + original + " " + saved, &out), 0) << out;
    size_t split = out.find("--\n");
    ASSERT_NE(split, std::string::npos) << out;
    std::string fromOriginal = out.substr(0, split);
    std::string fromSaved = out.substr(split + 3, out.size() - split - 6);
    EXPECT_EQ(fromOriginal, ours(original));
    EXPECT_EQ(fromSaved, ours(saved));
    EXPECT_NE(fromSaved.find("Added\tk\tv\n"), std::string::npos);
}
