// The program as it assembles itself: every service seam a module declares is either connected
// by the program's own start-up or listed as waiting in the seams table of docs/ARCHITECTURE.md,
// and the table says which.
#include "core/ServiceSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

int MovantoProgramMain(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line and block comments blanked, so that a seam named in a comment is not taken for one.
std::string WithoutComments(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '"') { // a string literal stays as it is
            for (++i; i < out.size() && out[i] != '"' && out[i] != '\n'; ++i)
                if (out[i] == '\\')
                    ++i;
        } else if (out[i] == '/' && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (out[i] == '/' && out[i + 1] == '*') {
            for (; i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/'); ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            if (i + 1 < out.size())
                out[i] = out[i + 1] = ' ';
        }
    }
    return out;
}

// A seam is a function of the program's modules named Set…Services, Set…Hooks, Register…Services
// (or the singular forms) that takes what a higher layer provides. The Register… functions
// without parameters are the providers that fill seams, not seams.
std::map<std::string, std::string> DeclaredSeams(const fs::path& sourceRoot) {
    static const std::regex declaration(
        R"(\b((?:Set|Register)\w+(?:Services?|Hooks?|Queries|Sources?))\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*;)");
    std::map<std::string, std::string> seams;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(sourceRoot / "movanto")) {
        if (!e.is_regular_file() || e.path().extension() != ".h")
            continue;
        const std::string text = WithoutComments(ReadText(e.path()));
        for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m) {
            std::string params = (*m)[2];
            params.erase(std::remove_if(params.begin(), params.end(), ::isspace), params.end());
            if (params.empty() || params == "void")
                continue;
            seams.emplace((*m)[1], fs::relative(e.path(), sourceRoot).string());
        }
    }
    return seams;
}

// The seams whose setters note their filling.
std::set<std::string> NotingSeams(const fs::path& sourceRoot) {
    static const std::regex note(R"re(NoteServiceSeam\(\s*"(\w+)")re");
    std::set<std::string> noting;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(sourceRoot / "movanto")) {
        if (!e.is_regular_file() || e.path().extension() != ".cpp")
            continue;
        const std::string text = ReadText(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), note), end; m != end; ++m)
            noting.insert((*m)[1]);
    }
    return noting;
}

struct TableRow {
    std::string state; // "connected" or "waiting"
    int line;
};

// The rows of the page's seams table: | `SetXServices` | connected or waiting | … |
std::map<std::string, TableRow> TableOfSeams(const fs::path& page, std::vector<std::string>* problems) {
    std::map<std::string, TableRow> rows;
    std::istringstream in(ReadText(page));
    static const std::regex row(R"(^\|\s*`(\w+)`\s*\|\s*(\w+)\s*\|)");
    bool inSection = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## Service seams";
        std::smatch m;
        if (!inSection || !std::regex_search(line, m, row))
            continue;
        const std::string state = m[2];
        if (state != "connected" && state != "waiting")
            problems->push_back("docs/ARCHITECTURE.md:" + std::to_string(number) + ": the state of " +
                                m[1].str() + " is \"" + state + "\", not connected or waiting");
        if (!rows.emplace(m[1], TableRow{state, number}).second)
            problems->push_back("docs/ARCHITECTURE.md:" + std::to_string(number) + ": " + m[1].str() +
                                " has a second row");
    }
    return rows;
}

} // namespace

TEST(ServiceSeams, TheAssembledProgramConnectsEverySeamTheTableDoesNotListAsWaiting) {
    const fs::path root = MOVANTO_SOURCE_DIR;
    const std::map<std::string, std::string> declared = DeclaredSeams(root);
    ASSERT_FALSE(declared.empty());
    const std::set<std::string> noting = NotingSeams(root);

    // The program's start-up and assembly as it runs them; it starts and ends by itself.
    // Without the single-instance check: another movanto of the machine may be running.
    char name[] = "movanto", check[] = "-nocheck";
    char* argv[] = {name, check, nullptr};
    ASSERT_EQ(MovantoProgramMain(2, argv), 0);
    const std::vector<std::string> list = ConnectedServiceSeams();
    const std::set<std::string> connected(list.begin(), list.end());

    std::vector<std::string> problems;
    const std::map<std::string, TableRow> table = TableOfSeams(root / "docs/ARCHITECTURE.md", &problems);
    for (const auto& [seam, header] : declared) {
        const auto row = table.find(seam);
        const bool isConnected = connected.count(seam) != 0;
        if (!noting.count(seam))
            problems.push_back(
                seam + " (" + header +
                "): its setter does not call NoteServiceSeam, so no one can tell it was filled");
        if (row == table.end()) {
            problems.push_back(seam + " (" + header + "): " +
                               (isConnected ? "connected, but has no row in the seams table"
                                            : "neither connected by the program nor listed as waiting in the "
                                              "seams table"));
            continue;
        }
        const std::string where = "docs/ARCHITECTURE.md:" + std::to_string(row->second.line) + ": " + seam;
        if (row->second.state == "connected" && !isConnected)
            problems.push_back(where + " is listed as connected, but the program's start-up leaves it empty");
        if (row->second.state == "waiting" && isConnected)
            problems.push_back(where +
                               " is listed as waiting, but the program connects it: mark it connected");
    }
    for (const auto& [seam, row] : table)
        if (!declared.count(seam))
            problems.push_back("docs/ARCHITECTURE.md:" + std::to_string(row.line) + ": " + seam +
                               " is no seam of the sources");
    for (const std::string& seam : connected)
        if (!declared.count(seam))
            problems.push_back(seam + " was noted as filled, but no header declares such a seam");
    std::string report;
    for (const std::string& p : problems)
        report += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " seam problems:\n" << report;
}
