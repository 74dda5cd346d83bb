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

// The folders of the program's own code, where seams are declared and filled.
const char* const kProgramFolders[] = {"movanto", "components", "platform"};
// Code that is not the program: what it sets does not count as connected.
const char* const kOutsideFolders[] = {"tests", "tools", "bench"};

bool IsSource(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".h" || e == ".hpp" || e == ".cpp" || e == ".cc" || e == ".inl";
}

template <class Visit> void ForEachSource(const fs::path& folder, Visit&& visit) {
    if (!fs::exists(folder))
        return;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && IsSource(e.path()))
            visit(e.path());
}

// A seam is a function of the program's modules named Set…Services, Set…Hooks, Register…Services
// (or the singular forms) that takes what a higher layer provides, declared alone or defined in
// place (in a class too). The Register… functions without parameters are the providers that fill
// seams, not seams. The value is where it is declared and the text of its parameters.
struct Declaration {
    std::string header;
    std::string params;
};

std::map<std::string, Declaration> DeclaredSeams(const fs::path& sourceRoot) {
    static const std::regex declaration(
        R"(\b((?:Set|Register)\w+(?:Services?|Hooks?|Queries|Sources?))\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*(?:const\s*)?(?:;|\{))");
    std::map<std::string, Declaration> seams;
    for (const char* folder : {"movanto", "components"})
        ForEachSource(sourceRoot / folder, [&](const fs::path& path) {
            if (path.extension() != ".h")
                return;
            const std::string text = WithoutComments(ReadText(path));
            for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m) {
                std::string params = (*m)[2];
                std::string bare = params;
                bare.erase(std::remove_if(bare.begin(), bare.end(), ::isspace), bare.end());
                if (bare.empty() || bare == "void")
                    continue;
                seams.emplace((*m)[1], Declaration{fs::relative(path, sourceRoot).string(), params});
            }
        });
    return seams;
}

// The seams whose setters note their filling, wherever they are: the name a setter notes and
// the file that notes it.
std::map<std::string, std::string> NotingSeams(const fs::path& sourceRoot) {
    static const std::regex note(R"re(NoteServiceSeam\(\s*"(\w+)")re");
    std::map<std::string, std::string> noting;
    for (const char* folder : kProgramFolders)
        ForEachSource(sourceRoot / folder, [&](const fs::path& path) {
            const std::string text = WithoutComments(ReadText(path));
            for (std::sregex_iterator m(text.begin(), text.end(), note), end; m != end; ++m)
                noting.emplace((*m)[1], fs::relative(path, sourceRoot).string());
        });
    return noting;
}

// Where code outside the program (tests, tools, benchmarks) hands a seam something: a call of the
// setter whose argument is not empty. The first such place per seam.
std::map<std::string, std::string> SetOutsideTheProgram(const fs::path& sourceRoot,
                                                        const std::set<std::string>& seams) {
    static const std::regex call(R"(\b((?:Set|Register)\w+)\s*\(\s*([^;]*)\)\s*;)");
    static const std::regex empty(R"(^\s*(nullptr|NULL|0|\{\s*\}|\w+\s*\{\s*\})\s*$)");
    std::map<std::string, std::string> outside;
    for (const char* folder : kOutsideFolders)
        ForEachSource(sourceRoot / folder, [&](const fs::path& path) {
            const std::string text = WithoutComments(ReadText(path));
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
                const std::string name = (*m)[1];
                if (!seams.count(name) || outside.count(name) || std::regex_match((*m)[2].str(), empty))
                    continue;
                const size_t line = std::count(text.begin(), text.begin() + m->position(), '\n') + 1;
                outside.emplace(name, fs::relative(path, sourceRoot).string() + ":" + std::to_string(line));
            }
        });
    return outside;
}

// The body of `struct Name {…}` (the last part of a qualified name), comments blanked; the
// candidates in every file of the program, as several namespaces may use one name.
std::vector<std::string> StructBodies(const fs::path& sourceRoot, const std::string& qualifiedName) {
    const size_t colon = qualifiedName.rfind("::");
    const std::string name = colon == std::string::npos ? qualifiedName : qualifiedName.substr(colon + 2);
    const std::regex opening("\\bstruct\\s+" + name + "\\s*(?:final\\s*)?\\{");
    std::vector<std::string> bodies;
    for (const char* folder : kProgramFolders)
        ForEachSource(sourceRoot / folder, [&](const fs::path& path) {
            const std::string raw = ReadText(path);
            if (raw.find(name) == std::string::npos)
                return;
            const std::string text = WithoutComments(raw);
            for (std::sregex_iterator m(text.begin(), text.end(), opening), end; m != end; ++m) {
                size_t i = m->position() + m->length();
                int depth = 1;
                const size_t from = i;
                for (; i < text.size() && depth > 0; ++i)
                    depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
                bodies.push_back(text.substr(from, i - from - 1));
            }
        });
    return bodies;
}

// The data members of a struct's body in declaration order: the name a function pointer takes in
// "(*name)", else the last name before an initialiser or array bounds. Member functions, types,
// static members and access labels are no members.
std::vector<std::string> MemberNames(const std::string& body) {
    // Statements at the body's own level; a brace block that no ";", "," or "=" follows ends a
    // member function's body, and what came before it is no member.
    std::vector<std::string> statements;
    std::string current;
    int depth = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '{' || c == '(' || c == '[')
            ++depth;
        if (c == '}' || c == ')' || c == ']')
            --depth;
        if (c == ';' && depth == 0) {
            statements.push_back(current);
            current.clear();
            continue;
        }
        current += c;
        if (c == '}' && depth == 0) {
            const size_t next = body.find_first_not_of(" \t\r\n", i + 1);
            if (next == std::string::npos || (body[next] != ';' && body[next] != ',' && body[next] != '='))
                current.clear();
        }
    }
    static const std::regex label(R"(^\s*(public|private|protected)\s*:)");
    static const std::regex functionPointer(R"(\(\s*(?:\w+\s*)*\*\s*(\w+)\s*\)\s*\()");
    static const std::regex skipped(
        R"(^\s*(using|typedef|static|enum|struct|class|union|friend|template)\b)");
    static const std::regex lastName(R"((\w+)\s*$)");
    std::vector<std::string> names;
    for (std::string st : statements) {
        st = std::regex_replace(st, label, "");
        if (std::regex_search(st, skipped) || st.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        std::smatch m;
        if (std::regex_search(st, m, functionPointer)) {
            names.push_back(m[1]);
            continue;
        }
        // The declarators, split at the commas of the statement's own level; in each, the
        // initialiser and the bounds say nothing of the name.
        std::vector<std::string> declarators(1);
        int level = 0;
        for (char c : st) {
            if (c == '<' || c == '(' || c == '{' || c == '[')
                ++level;
            if (c == '>' || c == ')' || c == '}' || c == ']')
                --level;
            if (c == ',' && level == 0)
                declarators.emplace_back();
            else
                declarators.back() += c;
        }
        for (std::string d : declarators) {
            d = d.substr(0, std::min({d.find('='), d.find('{'), d.find('[')}));
            const size_t angle = d.rfind('>');
            if (angle != std::string::npos)
                d = d.substr(angle + 1);
            if (d.find('(') != std::string::npos)
                break; // a member function
            std::smatch n;
            if (std::regex_search(d, n, lastName))
                names.push_back(n[1]);
        }
    }
    return names;
}

struct TableRow {
    std::string state; // "connected" or "waiting"
    int line;
    std::string text; // the whole row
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
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)
            inSection = line == "## Service seams";
        std::smatch m;
        if (!inSection || !std::regex_search(line, m, row))
            continue;
        const std::string state = m[2];
        if (state != "connected" && state != "waiting")
            problems->push_back("docs/ARCHITECTURE.md:" + std::to_string(number) + ": the state of " +
                                m[1].str() + " is \"" + state + "\", not connected or waiting");
        if (!rows.emplace(m[1], TableRow{state, number, line}).second)
            problems->push_back("docs/ARCHITECTURE.md:" + std::to_string(number) + ": " + m[1].str() +
                                " has a second row");
    }
    return rows;
}

// The rows of the page's table of entries that wait: | `SetXServices` | `entry` | what it waits
// for | its answer meanwhile |, under "### Entries that wait" of the seams section.
std::map<std::pair<std::string, std::string>, int> WaitingEntries(const fs::path& page,
                                                                  std::vector<std::string>* problems) {
    std::map<std::pair<std::string, std::string>, int> rows;
    std::istringstream in(ReadText(page));
    static const std::regex row(R"(^\|\s*`(\w+)`\s*\|\s*`(\w+)`\s*\|([^|]*)\|([^|]*)\|)");
    bool inSection = false, inSeams = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("## ", 0) == 0)
            inSeams = line == "## Service seams";
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)
            inSection = inSeams && line == "### Entries that wait";
        std::smatch m;
        if (!inSection || !std::regex_search(line, m, row))
            continue;
        const std::string where =
            "docs/ARCHITECTURE.md:" + std::to_string(number) + ": " + m[1].str() + "." + m[2].str();
        auto blank = [](const std::string& cell) {
            return cell.find_first_not_of(" \t") == std::string::npos;
        };
        if (blank(m[3]) || blank(m[4]))
            problems->push_back(where + " must say what it waits for and what it answers meanwhile");
        if (!rows.emplace(std::make_pair(m[1].str(), m[2].str()), number).second)
            problems->push_back(where + " has a second row");
    }
    return rows;
}

// Whether a parameter list hands over a table: a struct of the program with entries (function
// pointers or std::function members).
bool TakesTable(const fs::path& root, const std::string& params, std::map<std::string, bool>* known) {
    static const std::regex type(R"((?:const\s+)?(\w+)\s*[*&])");
    std::smatch m;
    if (!std::regex_search(params, m, type))
        return false;
    const std::string name = m[1];
    if (!known->count(name)) {
        bool entries = false;
        for (const std::string& body : StructBodies(root, name))
            entries = entries || body.find("(*") != std::string::npos ||
                      body.find("std::function") != std::string::npos;
        (*known)[name] = entries;
    }
    return (*known)[name];
}

} // namespace

TEST(ServiceSeams, TheAssembledProgramConnectsEverySeamTheTableDoesNotListAsWaiting) {
    const fs::path root = MOVANTO_SOURCE_DIR;
    const std::map<std::string, Declaration> declared = DeclaredSeams(root);
    ASSERT_FALSE(declared.empty());
    const std::map<std::string, std::string> noting = NotingSeams(root);
    // Every seam: declared in a header of the modules or noted by a setter anywhere in the program.
    std::map<std::string, std::string> seams;
    for (const auto& [seam, d] : declared)
        seams.emplace(seam, d.header);
    for (const auto& [seam, file] : noting)
        seams.emplace(seam, file);

    // The program's start-up and assembly as it runs them; it starts and ends by itself.
    // Without the single-instance check: another movanto of the machine may be running.
    char name[] = "movanto", check[] = "-nocheck";
    char* argv[] = {name, check, nullptr};
    ASSERT_EQ(MovantoProgramMain(2, argv), 0);
    const std::vector<std::string> list = ConnectedServiceSeams();
    const std::set<std::string> connected(list.begin(), list.end());
    std::map<std::string, ServiceTableState> tables;
    for (const ServiceTableState& t : ServiceTableSnapshot())
        tables.emplace(t.seam, t);
    ASSERT_FALSE(tables.empty())
        << "the program took no snapshot of its service tables at the end of its main loop";

    std::vector<std::string> problems;
    const fs::path page = root / "docs/ARCHITECTURE.md";
    const std::map<std::string, TableRow> table = TableOfSeams(page, &problems);
    std::set<std::string> names;
    for (const auto& [seam, where] : seams)
        names.insert(seam);
    const std::map<std::string, std::string> outside = SetOutsideTheProgram(root, names);
    std::map<std::string, bool> tableTypes;
    for (const auto& [seam, header] : seams) {
        const auto row = table.find(seam);
        const bool isConnected = connected.count(seam) != 0;
        if (!noting.count(seam))
            problems.push_back(
                seam + " (" + header +
                "): its setter does not call NoteServiceSeam, so no one can tell it was filled");
        const auto d = declared.find(seam);
        if (isConnected && d != declared.end() && !tables.count(seam) &&
            TakesTable(root, d->second.params, &tableTypes))
            problems.push_back(seam + " (" + header +
                               "): takes a table, but its setter does not show it (NoteServiceTable), so no "
                               "one can tell which entries are filled");
        // A seam whose provider is a later capability may be stood in for by tests, when its row
        // says so ("tests stand in").
        const bool standIn = row != table.end() && row->second.state == "waiting" &&
                             row->second.text.find("tests stand in") != std::string::npos;
        if (!isConnected && outside.count(seam) && !standIn)
            problems.push_back(seam + " (" + header + "): set only outside the program, at " +
                               outside.at(seam) + ": the program's start-up must connect it");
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
        if (!seams.count(seam))
            problems.push_back("docs/ARCHITECTURE.md:" + std::to_string(row.line) + ": " + seam +
                               " is no seam of the sources");

    // Entry by entry, as the main loop leaves them: an empty one is listed as waiting, and a
    // listed one is empty.
    const auto waiting = WaitingEntries(page, &problems);
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& [seam, t] : tables) {
        if (!seams.count(seam)) {
            problems.push_back(seam + " shows its table, but is no seam of the sources");
            continue;
        }
        std::vector<std::string> members;
        size_t declaredCount = 0;
        for (const std::string& body : StructBodies(root, t.type)) {
            const std::vector<std::string> found = MemberNames(body);
            declaredCount = found.size();
            if (found.size() == t.members.size()) {
                members = found;
                break;
            }
        }
        if (!t.present) {
            problems.push_back(seam + ": the program has no table there at the end of its main loop");
            continue;
        }
        if (members.size() != t.members.size() || members.empty()) {
            problems.push_back(seam + ": the members of " + t.type + " cannot be named (" +
                               std::to_string(t.members.size()) + " in the table, " +
                               std::to_string(declaredCount) + " read from its declaration)");
            continue;
        }
        for (size_t i = 0; i < members.size(); ++i) {
            const auto key = std::make_pair(seam, members[i]);
            const auto listed = waiting.find(key);
            if (listed != waiting.end())
                seen.insert(key);
            if (t.members[i] == 0 && listed == waiting.end())
                problems.push_back(seam + "." + members[i] +
                                   " is empty at the end of the main loop, and the seams table does not list "
                                   "it as waiting");
            if (t.members[i] == 1 && listed != waiting.end())
                problems.push_back("docs/ARCHITECTURE.md:" + std::to_string(listed->second) + ": " + seam +
                                   "." + members[i] +
                                   " is listed as waiting, but the program fills it: drop the row");
            if (t.members[i] < 0 && listed != waiting.end())
                problems.push_back("docs/ARCHITECTURE.md:" + std::to_string(listed->second) + ": " + seam +
                                   "." + members[i] + " is no entry (a value, not a function)");
        }
    }
    for (const auto& [key, line] : waiting)
        if (!seen.count(key))
            problems.push_back("docs/ARCHITECTURE.md:" + std::to_string(line) + ": " + key.first + "." +
                               key.second + " is no entry of a table the program shows");
    std::string report;
    for (const std::string& p : problems)
        report += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " seam problems:\n" << report;
}

// The entries are named by reading the table's declaration: the names come in the order the walk
// of the members finds them, for every form a table's member takes.
namespace {

// Declared once, read twice: as the compiler sees it and as the test reads a header.
#define MIXED_TABLE_MEMBERS                                                                                  \
    void (*first)(int a, int b) = nullptr;                                                                   \
    std::function<bool(const char*)> second;                                                                 \
    int32_t count = 0, other{1};                                                                             \
    bool (*third)();                                                                                         \
    const char* text;                                                                                        \
    void* context;
#define TEXT_OF(...) #__VA_ARGS__
#define TEXT_OF_EXPANDED(...) TEXT_OF(__VA_ARGS__)

struct MixedTable {
    MIXED_TABLE_MEMBERS
};

} // namespace

TEST(ServiceSeams, TheMembersOfATableAreNamedAndWalkedInDeclarationOrder) {
    const struct {
        const char* body;
        std::vector<std::string> names;
    } cases[] = {
        {"void (*a)(int); int (*b)(const char* x, int (*cb)(int));", {"a", "b"}},
        {"std::function<void(int, std::vector<int>)> f; std::map<int, int> m{};", {"f", "m"}},
        {"int x = 0, y{2}; char name[16]; static const int kZ = 3;", {"x", "y", "name"}},
        {"using F = void (*)(); struct Inner { int q; }; F g; void Method() const { int local; }", {"g"}},
        {"public: bool (__cdecl *h)(); private: HRESULT(STDMETHODCALLTYPE* i)(void);", {"h", "i"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemberNames(c.body), c.names) << c.body;

    // A table of every kind of member: the walk finds as many as the declaration names, entries
    // and values told apart.
    MixedTable table{};
    table.second = [](const char*) { return true; };
    std::vector<int> states;
    tablefields::ForEachField(table, [&](const auto& m) { states.push_back(seamdetail::EntryState(m)); });
    EXPECT_EQ(states, (std::vector<int>{0, 1, -1, -1, 0, -1, -1}));
    EXPECT_EQ(MemberNames(TEXT_OF_EXPANDED(MIXED_TABLE_MEMBERS)),
              (std::vector<std::string>{"first", "second", "count", "other", "third", "text", "context"}));
}
