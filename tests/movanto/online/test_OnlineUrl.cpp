// The address helpers: escaping beside Python's urllib.parse.quote with the same safe set,
// parameters, what the browser is handed, and the browser command of the registry fallback.
#include "TestSupport.h"

#include "online/OnlineUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OnlineUrl, EscapingEqualsPythonQuoteWithTheSameSafeSet) {
    const std::vector<std::string> texts = {
        "a b/ä",     "Vacances 2026", "x&y=z?w#v",    "100%",     "~user[1]{2}|3^", "e-mail@site.fr",
        "tab\there", "Été à Noël",    "\x7f\x01 end", "!'()*-._", "path\\to\\file", "<b>\"q\"</b>"};
    // The unreserved printable bytes, minus the 24 reserved characters, are Python's safe set.
    std::string safe;
    // Letters, digits and "_.-~" are left out because Python's quote() keeps them anyway. What
    // remains is the exclamation mark, both quotation marks, the parentheses and the asterisk.
    for (int c = 32; c <= 126; ++c)
        if (std::string("$&+,/:;=?@ <>#%{|}\\^~[]`").find(static_cast<char>(c)) == std::string::npos &&
            !std::isalnum(c) && std::string("_.-~").find(static_cast<char>(c)) == std::string::npos)
            safe += static_cast<char>(c);
    // quote() writes upper-case hex digits and leaves the tilde alone, while EscapeUrlText() is
    // expected to give lower-case digits and %7e. The script therefore adapts Python's output
    // before printing one line per text.
    std::string script =
        "import sys,urllib.parse\nsafe=bytes.fromhex(sys.argv[1]).decode()\n"
        "for a in sys.argv[2:]:\n"
        "  q=urllib.parse.quote(bytes.fromhex(a),safe=safe)\n"
        "  import re\n  print(re.sub('%[0-9A-F]{2}',lambda m:m.group(0).lower(),q).replace('~','%7e'))\n";
    // As hex digits the texts reach the script unchanged: the shell sees none of their spaces,
    // quotation marks, backslashes or control bytes.
    auto hex = [](const std::string& s) {
        std::string out;
        char b[3];
        // With unsigned bytes a value above 0x7f prints as two digits; a negative char would be
        // widened and overflow the three-byte buffer's text.
        for (unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02x", c);
            out += b;
        }
        return out;
    };
    const std::string scriptPath = (testsupport::SandboxDir() / "quote.py").string();
    testsupport::WriteFileText(scriptPath, script);
    std::string command = "/usr/bin/python3 " + scriptPath + " " + hex(safe);
    for (const auto& t : texts)
        command += " " + hex(t);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(command, &out), 0);
    std::vector<std::string> lines;
    size_t start = 0;
    // Each piece ends at a line break and the next begins just after it. The escaped texts contain
    // no line breaks themselves, so the pieces match the texts one to one.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    // The loop below indexes lines by the position in texts, so unequal numbers must stop the test
    // here.
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::string(EscapeUrlText(texts[i].c_str())), lines[i]) << texts[i];
    // Escaping works byte by byte: the slash becomes %2f, and the one letter ä becomes two escapes
    // for its two UTF-8 bytes.
    EXPECT_STREQ(EscapeUrlText("a b/ä"), "a%20b%2f%c3%a4");
    EXPECT_STREQ(EscapeUrlText(nullptr), "");
}

// The first parameter is joined with a question mark, or with an ampersand if the address already
// has one. Name and value are both escaped, so the ampersand inside "v&w" becomes %26 and cannot
// start another parameter.
TEST(OnlineUrl, ParametersJoinWithQuestionMarkThenAmpersand) {
    struct Case {
        const char* address;
        const char* expected;
    } cases[] = {
        {"https://album.example/api", "https://album.example/api?n%20a=v%26w"},
        {"https://album.example/", "https://album.example/?n%20a=v%26w"},
        {"https://album.example/api?x=1", "https://album.example/api?x=1&n%20a=v%26w"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AppendUrlParameter(c.address, "n a", "v&w"), c.expected);
    // The inner call's result is the outer call's address, so the function has to accept its own
    // answer as input.
    EXPECT_STREQ(AppendUrlParameter(AppendUrlParameter("http://h/s", "a", "1"), "b", "2"),
                 "http://h/s?a=1&b=2");
}

TEST(OnlineUrl, BrowserGetsOnlyWebAddressesWrittenAgain) {
    // Scheme and host are put in lower case while the path keeps its case, and a bare host gains a
    // slash. Spaces and quotation marks in the path are escaped. Refused are other schemes, a user
    // part, a missing host, a space in the host and a line break anywhere, so that none of these
    // reaches a command line.
    struct Case {
        const char* address;
        const char* written; // null: refused
    } cases[] = {
        {"https://Album.Example/Page?x=1", "https://album.example/Page?x=1"},
        {"HTTP://example.org", "http://example.org/"},
        {"http://example.org/a b\"c", "http://example.org/a%20b%22c"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.org/", nullptr},
        {"https://user@example.org/", nullptr},
        {"https:///nohost", nullptr},
        {"http://exa mple.org/", nullptr},
        {"http://example.org/\nrm -rf", nullptr},
        {"--help", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = NormaliseWebAddress(c.address, &out);
        EXPECT_EQ(ok, c.written != nullptr) << c.address;
        if (ok && c.written)
            EXPECT_EQ(out, c.written) << c.address;
    }
    // Only addresses that must be refused are given here, so the test opens no browser.
    EXPECT_FALSE(OpenUrlInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenUrlInBrowser(nullptr));
}

TEST(OnlineUrl, BrowserCommandLosesItsPlaceholder) {
    // The placeholder is replaced together with the quotation marks around it, while those around
    // the program stay. A template without a placeholder gets the address appended after a space.
    // The program's name comes back without its quotation marks.
    struct Case {
        const char* templ;
        const char* expected;
        const char* program;
    } cases[] = {
        {"\"/usr/bin/firefox\" -osint -url \"%1\"", "\"/usr/bin/firefox\" -osint -url http://x/",
         "/usr/bin/firefox"},
        {"/usr/bin/browser %1", "/usr/bin/browser http://x/", "/usr/bin/browser"},
        {"/usr/bin/browser", "/usr/bin/browser http://x/", "/usr/bin/browser"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(BrowserCommandFromTemplate(c.templ, "http://x/"), c.expected);
        EXPECT_EQ(CommandProgram(c.templ), c.program);
    }
}

TEST(OnlineUrl, ProductPathWithoutInstallationValues) {
    EXPECT_STREQ(BuildAlbumProductPath(), "/video/lurek/std");
}

TEST(OnlineUrl, SubFoldersAreMadeOrEmpty) {
    testsupport::ScopedTempDir dir;
    const CString made = MakeSubFolder(dir.str().c_str(), "Musique");
    EXPECT_FALSE(made.IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Musique")));
    // No folder can be created below /proc, so this is a base that fails for any user, root
    // included. Failure is reported as an empty string, and a null base is treated alike.
    EXPECT_STREQ(MakeSubFolder("/proc/no/such/base", "Musique"), "");
    EXPECT_STREQ(MakeSubFolder(nullptr, "x"), "");
    EXPECT_EQ(EnsureDirectory(nullptr), 0);
}

} // namespace
