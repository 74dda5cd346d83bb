// The burner program the disc host starts for data discs. It reads its switches, the disc label
// and the files to burn (inline after the label, or one path a line from the exchange file of
// "/loadfilesfrom=", which "/deletetextfile" removes once read), builds an ISO 9660 image with
// Joliet and Rock Ridge names through xorriso, burns it to the first writer "xorriso -devices"
// lists, else leaves "<label>.iso" in the folder of "/tempdir=" and prints its path.
// "/startshrinker" starts the shrinker beside it (or beside its folder) instead. Started under
// the name "shrinker*" it is that shrinker: it only records its start.
//
// MOVANTO_WOXCDR_LOG names a file that gets one JSON line per start: the arguments, the lines the
// exchange file held, the files of the disc and the image written.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// The version block the program reads before it hands the shrinker start to the burner.
__attribute__((used, section(".movanto_version"))) const char kVersionBlock[] =
    "[Fixed]\nFileType=1\n[Translation]\nLanguage=0x040C\nCodePage=0x04B0\n"
    "[Strings]\nCompanyName=Orvel\nFileDescription=woxcdr\nFileVersion=5.0.0.0\n"
    "ProductName=woxcdr\nProductVersion=5.0.0.0\n";

namespace {

std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + JsonText(items[i]);
    return out + "]";
}

void Log(const std::string& line) {
    const char* file = std::getenv("MOVANTO_WOXCDR_LOG");
    if (!file || !*file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Base(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the program with the arguments; its exit code, or -1 when it did not start. With output
// its standard output is collected.
int Run(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (::pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        // Our own output is the image's path alone.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeFds[1]);
        if (rc == 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
                output->append(buffer, static_cast<size_t>(n));
        }
        ::close(pipeFds[0]);
    }
    if (rc != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The writers "xorriso -devices" lists ("0  -dev '/dev/sr0' rwrw-- :  ...").
std::vector<std::string> Writers() {
    std::string out;
    if (Run({"xorriso", "-devices"}, &out) != 0)
        return {};
    std::vector<std::string> writers;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t dev = line.find("-dev '");
        if (dev == std::string::npos)
            continue;
        const size_t end = line.find('\'', dev + 6);
        if (end != std::string::npos)
            writers.push_back(line.substr(dev + 6, end - dev - 6));
    }
    return writers;
}

// The exchange file's paths, one a line (CR LF or LF).
bool ReadExchange(const std::string& file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return true;
}

// The inline list after the label: "\"a\",\"b\"" arrives as a,b once the quotes are gone.
std::vector<std::string> SplitInline(const std::string& text) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ','))
        if (!part.empty())
            out.push_back(part);
    return out;
}

int Shrinker(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Log("{\"program\":\"shrinker\",\"args\":" + JsonList(args) + "}");
    return 0;
}

int StartShrinker(const std::string& self) {
    for (const std::string& folder : {Folder(self), Folder(Folder(self))}) {
        for (const char* name : {"shrinker_f.exe", "shrinker_e.exe", "shrinker.exe"}) {
            const std::string path = folder + "/" + name;
            if (::access(path.c_str(), X_OK) != 0)
                continue;
            pid_t pid = 0;
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0) {
                int status = 0;
                ::waitpid(pid, &status, 0);
                return 0;
            }
        }
    }
    std::fprintf(stderr, "woxcdr: no shrinker found\n");
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    const std::string self = argc > 0 ? argv[0] : "woxcdr";
    if (Base(self).rfind("shrinker", 0) == 0)
        return Shrinker(argc, argv);

    std::vector<std::string> args(argv + 1, argv + argc);
    std::map<std::string, std::string> switches;
    std::string words; // the label and an inline list
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '/') {
            const size_t eq = a.find('=');
            switches[a.substr(1, eq == std::string::npos ? std::string::npos : eq - 1)] =
                eq == std::string::npos ? std::string() : a.substr(eq + 1);
        } else {
            if (!words.empty())
                words += ' ';
            words += a;
        }
    }
    std::string label = "Trovix CD";
    for (const char* known : {"Backup CD", "Trovix CD"})
        if (words.rfind(known, 0) == 0) {
            label = known;
            words = words.substr(std::strlen(known));
        }

    std::vector<std::string> exchangeLines, files;
    bool exchangeRead = false;
    if (switches.count("loadfilesfrom")) {
        const std::string& exchange = switches["loadfilesfrom"];
        exchangeRead = ReadExchange(exchange, exchangeLines);
        if (exchangeRead && switches.count("deletetextfile"))
            std::remove(exchange.c_str());
        files = exchangeLines;
    } else {
        files = SplitInline(words);
    }

    std::string record = "{\"program\":\"woxcdr\",\"args\":" + JsonList(args) +
                         ",\"label\":" + JsonText(label) +
                         ",\"exchangeRead\":" + (exchangeRead ? "true" : "false") +
                         ",\"exchange\":" + JsonList(exchangeLines) + ",\"files\":" + JsonList(files);

    if (switches.count("startshrinker")) {
        Log(record + "}");
        return StartShrinker(self);
    }
    if (files.empty()) {
        Log(record + ",\"result\":\"nothing to burn\"}");
        std::fprintf(stderr, "woxcdr: nothing to burn\n");
        return 2;
    }

    std::string folder = switches.count("tempdir") ? switches["tempdir"] : std::string("/tmp");
    if (folder.empty())
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    const std::string image = folder + label + ".iso";
    std::vector<std::string> command = {"xorriso",           "-as", "mkisofs", "-J",           "-R", "-V",
                                        label.substr(0, 32), "-o",  image,     "-graft-points"};
    std::set<std::string> names;
    for (const std::string& file : files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            std::fprintf(stderr, "woxcdr: %s is missing\n", file.c_str());
            continue;
        }
        std::string name = Base(file);
        for (int n = 2; names.count(name); ++n)
            name = Base(file) + "_" + std::to_string(n);
        names.insert(name);
        std::string escaped; // '=' and '\' are special in graft points
        for (const char c : name) {
            if (c == '=' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        std::string source;
        for (const char c : file) {
            if (c == '=' || c == '\\')
                source += '\\';
            source += c;
        }
        command.push_back("/" + escaped + "=" + source);
    }
    if (names.empty() || Run(command) != 0) {
        Log(record + ",\"result\":\"image failed\"}");
        std::fprintf(stderr, "woxcdr: the image could not be made\n");
        return 1;
    }
    const std::vector<std::string> writers = Writers();
    if (!writers.empty() && !std::getenv("MOVANTO_WOXCDR_IMAGE_ONLY")) {
        const int burnt = Run({"xorriso", "-as", "cdrecord", "dev=" + writers[0], image});
        Log(record + ",\"image\":" + JsonText(image) + ",\"writer\":" + JsonText(writers[0]) +
            ",\"result\":" + JsonText(burnt == 0 ? "burnt" : "burn failed") + "}");
        if (burnt == 0)
            std::remove(image.c_str());
        return burnt == 0 ? 0 : 1;
    }
    Log(record + ",\"image\":" + JsonText(image) + ",\"result\":\"image\"}");
    std::printf("%s\n", image.c_str());
    return 0;
}
