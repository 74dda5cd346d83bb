// Task packages the catalogue hands over, made by python3's zipfile, run through the program's
// interpreter: only from the catalogue's origin and after the person agreed, their script never
// placed in the program's folders, hostile entries (unzip -l shows them) written nowhere.
#include "online/catalogue/TaskPackages.h"

#include "ConfigurationFixture.h"
#include "TestSupport.h"

#include "core/AppServices.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds small task packages and checks what RunTaskPackage, ExtractPackagePreview and the two
// name checks make of them. A test calls Package, which has python3 write the archive, then runs
// it and looks at the install folder on disk. Message boxes are answered by a hook that logs the
// question's text in asked and replies with answer, so a test sets both before the call it
// measures. This address is also stored as the catalogue's setting, and origins count as the
// catalogue's by scheme, host and port.
constexpr const char* kCatalogue = "https://127.0.0.1:8443/zarkel/";

// Unpacks the package into the content folder, then asks the catalogue to close.
const char kScript[] = "[start]\ncount=1\nitem1=p\n[p]\ncount=2\ntask1=unpack\ntask2=close\n"
                       "[unpack]\ntask=deflate\nsource=*\ntarget=#installdir#\\Media\n"
                       "[close]\ntask=CloseOcl\n";

// The hook installed in SetUp captures this object and uses asked and answer, so it must not
// outlive the fixture; previous keeps the earlier hook for TearDown to put back.
class CatalogueTaskPackages : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // The final 1 replaces a value already in the environment, so the tests use the components
        // of this build.
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
        CAppServices::WriteSettingString("zarkel", "url", kCatalogue);
        // The script's unpack task names the same variable in its target, so the checks look where
        // the script is told to write.
        install = static_cast<const char*>(CTaskIniParser().ExpandVariables("#installdir#"));
        // answer is read when a question appears, not when the hook is set, so a test can change
        // the reply between two calls.
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            return answer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(previous);
        unsetenv("MOVANTO_COMPONENT_DIR");
        ConfigurationTest::TearDown();
    }
    // A package written by python3's zipfile with the entries as named (hostile ones too).
    std::string Package(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string package = P(name);
        std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
        // Names travel as quoted Python literals and contents as hex, so backslashes and binary
        // bytes survive the generated source. The entry fx/a.txt with the text "fx" becomes
        // z.writestr(zipfile.ZipInfo('fx/a.txt'), bytes.fromhex('6678')).
        for (const auto& [entry, text] : entries)
            script +=
                "z.writestr(zipfile.ZipInfo(" + Quoted(entry) + "), bytes.fromhex('" + Hex(text) + "'))\n";
        script += "z.close()\n";
        testsupport::WriteFileText(P("make.py"), script);
        // An EXPECT, because ASSERT returns without a value and this method has to return the
        // path.
        EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + P("make.py") + "' '" + package + "'"), 0);
        return package;
    }
    // Two digits a byte, the high half first: a line break gives "0a". The loop reads unsigned
    // bytes, since a negative char shifted right would index before the table.
    static std::string Hex(const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (const unsigned char c : bytes)
            out += std::string{digits[c >> 4], digits[c & 15]};
        return out;
    }
    // Escapes backslash, quote and line break for a Python literal. Without the doubled backslash,
    // Python would take the \x in C:\x.txt for the start of a hex escape.
    static std::string Quoted(const std::string& text) {
        std::string out = "'";
        for (const char c : text)
            out += c == '\\'   ? std::string("\\\\")
                   : c == '\'' ? std::string("\\'")
                   : c == '\n' ? std::string("\\n")
                               : std::string(1, c);
        return out + "'";
    }
    std::string install;
    std::vector<std::string> asked;
    int answer = IDOK;
    win32::AnswerHook previous;
};

TEST_F(CatalogueTaskPackages, OnlyTheCataloguesPackagesRunAndOnlyAfterTheQuestion) {
    const std::string package = Package("effects.MTP", {{"task.ini", kScript}, {"fx/a.txt", "fx"}});
    // The first three origins differ from the catalogue in host, port or scheme and must be
    // refused without a question, though the answer waiting is OK. The fourth differs only in its
    // path, so the question comes once and Cancel refuses the package.
    const struct {
        const char* origin;
        int answer;
        int result;
        size_t questions;
    } cases[] = {
        {"https://evil.example/zarkel/effects.MTP", IDOK, kTaskPackageRefused, 0},
        {"https://127.0.0.1:9443/zarkel/effects.MTP", IDOK, kTaskPackageRefused, 0},
        {"http://127.0.0.1:8443/zarkel/effects.MTP", IDOK, kTaskPackageRefused, 0},
        {"https://127.0.0.1:8443/files/effects.MTP", IDCANCEL, kTaskPackageRefused, 1},
    };
    for (const auto& c : cases) {
        asked.clear();
        answer = c.answer;
        bool close = false;
        EXPECT_EQ(RunTaskPackage(package, c.origin, &close), c.result) << c.origin;
        EXPECT_EQ(asked.size(), c.questions) << c.origin;
        EXPECT_FALSE(close);
    }
    // Checked before the accepted run, because that run creates Media.
    EXPECT_FALSE(fs::exists(install + "/Media"));
    EXPECT_FALSE(fs::exists(install + "/task.ini"));

    // The cancelled case left its text in asked; without this the count below would be 2.
    asked.clear();
    answer = IDOK;
    bool close = false;
    EXPECT_EQ(RunTaskPackage(package, "https://127.0.0.1:8443/files/effects.MTP", &close), kTaskPackageRan);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("effects.MTP"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("https://127.0.0.1:8443"), std::string::npos) << asked[0];
    EXPECT_TRUE(close); // task "CloseOcl", any case
    // The script's source * takes the entry with its subfolder, so fx/a.txt arrives below Media as
    // fx/a.txt.
    EXPECT_EQ(testsupport::ReadFileText(install + "/Media/fx/a.txt"), "fx");
    // The script was read from a folder of its own, not left among the program's files.
    EXPECT_FALSE(fs::exists(install + "/task.ini"));
}

TEST_F(CatalogueTaskPackages, HostileEntriesAreWrittenNowhere) {
    const std::string outside = P("outside");
    fs::create_directories(outside);
    const std::string package = Package("hostile.mtp", {{"task.ini", kScript},
                                                        {"../escaped.txt", "x"},
                                                        {"../../escaped2.txt", "x"},
                                                        {outside + "/abs.txt", "x"},
                                                        {"C:\\x.txt", "x"},
                                                        {"ok.txt", "ok"}});
    std::string listing;
    // unzip shows the names as stored, which proves that python3 kept them. Had they been changed
    // while writing, the checks below would pass without testing anything.
    ASSERT_EQ(testsupport::RunCommand("unzip -l '" + package + "'", &listing), 0);
    for (const char* entry : {"../escaped.txt", "/abs.txt", "C:\\x.txt"})
        EXPECT_NE(listing.find(entry), std::string::npos) << "the fixture lacks " << entry << "\n" << listing;
    // The result is left unchecked: the test holds whether the package is refused or runs without
    // the hostile entries, as only the files on disk count.
    RunTaskPackage(package, "", nullptr); // a backup the person chose: no question
    EXPECT_TRUE(asked.empty() || asked[0].find("hostile") == std::string::npos);
    // Where a climbing name lands depends on the folder it is unpacked in: ../escaped.txt reaches
    // install from Media, and the parent of install from install itself.
    EXPECT_FALSE(fs::exists(install + "/escaped.txt"));
    EXPECT_FALSE(fs::exists(fs::path(install).parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(fs::path(install).parent_path().parent_path() / "escaped2.txt"));
    EXPECT_FALSE(fs::exists(outside + "/abs.txt"));
    EXPECT_FALSE(fs::exists("C:\\x.txt"));
    // On Linux a colon and a backslash are ordinary characters in a file name, so the drive path
    // could also turn up as one oddly named file in these folders.
    EXPECT_FALSE(fs::exists(install + "/C:\\x.txt"));
    EXPECT_FALSE(fs::exists(install + "/Media/C:\\x.txt"));
}

TEST_F(CatalogueTaskPackages, PackagesWithoutScriptAndOtherFilesAreNotRun) {
    const std::string noScript = Package("plain.mis", {{"media/clip.txt", "media"}});
    const std::string archive = Package("x.zip", {{"task.ini", kScript}});
    // Begins with the signature of a zip entry but has no valid archive behind it, so looking at
    // the first bytes alone is not enough.
    testsupport::WriteFileText(P("broken.mtp"), "PK\x03\x04 broken");
    for (const std::string& path : {noScript, archive, P("broken.mtp"), P("gone.mtp"), std::string()})
        EXPECT_EQ(RunTaskPackage(path, "", nullptr), kTaskPackageNotRun) << path;
    EXPECT_FALSE(fs::exists(install + "/Media"));
    // Upper and lower case count alike, and a .zip is an archive but no task package. "mtp" has no
    // dot and "a.mtp/b" has it in a folder's name, so neither is a package.
    const struct {
        const char* path;
        int package, task;
    } kinds[] = {{"backup.mtp", 1, 1}, {"Story.MIS", 1, 1}, {"x.zip", 1, 0},  {"x.ZIP", 1, 0},
                 {"x.mp3", 0, 0},      {"mtp", 0, 0},       {"a.mtp/b", 0, 0}};
    for (const auto& k : kinds) {
        EXPECT_EQ(IsPackageOrArchive(k.path), k.package) << k.path;
        EXPECT_EQ(IsTaskPackage(k.path), k.task) << k.path;
    }
}

TEST_F(CatalogueTaskPackages, APackagesPreviewIsThePictureNamedAfterIt) {
    // The length is given explicitly: four marker bytes and the five of " jpeg" make 9.
    const std::string picture = std::string("\xff\xd8\xff\xe0 jpeg", 9);
    const std::string with = Package("Summer.mtp", {{"task.ini", kScript}, {"Summer.jpg", picture}});
    const std::string without = Package("Winter.mtp", {{"task.ini", kScript}, {"other.jpg", picture}});
    const std::string preview = ExtractPackagePreview(with);
    ASSERT_FALSE(preview.empty());
    EXPECT_EQ(fs::path(preview).filename(), "Summer.jpg");
    EXPECT_EQ(testsupport::ReadFileText(preview), picture);
    fs::remove(preview);
    // Winter.mtp does hold a picture, but under another name, which gives the same empty answer as
    // an archive that does not exist.
    EXPECT_EQ(ExtractPackagePreview(without), "");
    EXPECT_EQ(ExtractPackagePreview(P("none.mtp")), "");
}

} // namespace
