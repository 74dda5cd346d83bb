// The batch configuration files (".bcf", ini syntax) of the batch export and their output
// patterns.
#include "Formate/BatchExporter.h"

#include "core/Base64.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <glob.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Room for 300 characters and the terminator. The profile call cuts longer values off, which is
// why preset blocks are not read through Read.
constexpr size_t kValueSize = 301;

// A missing section, a missing key and an empty value all come back as an empty string, so callers
// treat the three alike, as not given.
std::string Read(const char* section, const char* key, const char* path) {
    char value[kValueSize] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path);
    return value;
}

// Gives back missing when the value is absent or does not begin with a number. Text after the
// digits is ignored: "12 fps" gives 12, "abc" gives missing.
int32_t ReadInt(const char* section, const char* key, int32_t missing, const char* path) {
    const std::string v = Read(section, key, path);
    if (v.empty())
        return missing;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return end == v.c_str() ? missing : static_cast<int32_t>(n);
}

// Key("filename", 2) gives "filename2", which serves both as a key in [input] and as the name of
// that input's own section.
std::string Key(const char* base, int32_t index) {
    return std::string(base) + std::to_string(index);
}

// A format with a single %s simply ignores b. Text beyond 1023 characters is cut off.
void Say(const char* format, const std::string& a, const std::string& b = std::string()) {
    char text[1024];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    reqdlg::ShowMessage(text, MB_ICONEXCLAMATION);
}

// The folder keeps its slash and the extension its dot, so folder + base + ext gives the path
// again: "/a/clip.v2.avi" splits into "/a/", "clip.v2" and ".avi". The dot is searched in the name
// only, so that one in a folder name is not taken for the start of an extension.
void SplitPath(const std::string& path, std::string* folder, std::string* base, std::string* ext) {
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    *ext = dot == std::string::npos ? std::string() : name.substr(dot);
    *base = dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// Rewrites target in place; it must be a buffer of MAX_PATH characters. With target
// "/out/clip.mpg" the pattern "*_dv.avi" gives "/out/clip_dv.avi": the star takes the old base
// name, the folder stays because the pattern names none, and the extension comes from the pattern
// alone. When false is returned, target is unchanged.
bool ApplyOutputPattern(char* target, const char* pattern) {
    if (!target || !pattern)
        return false;
    std::string folder, base, ext;
    SplitPath(target, &folder, &base, &ext);
    std::string result = pattern;
    // The first star is the one replaced. A pattern without a star is a fixed name.
    if (const size_t star = result.find('*'); star != std::string::npos)
        result = result.substr(0, star) + base + result.substr(star + 1);
    if (result.find('/') == std::string::npos)
        result = folder + result;
    // A result of exactly MAX_PATH characters is refused too, since the terminator needs the last
    // place.
    if (result.size() >= MAX_PATH)
        return false;
    std::memcpy(target, result.c_str(), result.size() + 1);
    return true;
}

std::string MakeOutputPattern(const char* inputPath, const char* target) {
    if (!inputPath || !target)
        return {};
    std::string inFolder, inBase, inExt, folder, base, ext;
    SplitPath(inputPath, &inFolder, &inBase, &inExt);
    SplitPath(target, &folder, &base, &ext);
    // An empty base would be found at position 0 of every name and put a star there, so it counts
    // as not found.
    const size_t at = inBase.empty() ? std::string::npos : base.find(inBase);
    // A target that does not contain the input's name, or consists of nothing else, is kept as a
    // fixed path.
    if (at == std::string::npos || base.size() == inBase.size())
        return target;
    std::string pattern = folder + base.substr(0, at) + "*" + base.substr(at + inBase.size()) + ext;
    return pattern.size() < MAX_PATH ? pattern : std::string();
}

// Returns the number of items added as a success code: three items give 3, and S_OK means that
// none was added. Test the result with FAILED, not against S_OK. A faulty entry is reported to the
// user and skipped, and the remaining entries are still read.
HRESULT CBatchExporter::LoadBatchFile(const char* path) {
    if (!path)
        return E_POINTER;
    const int32_t inputs = ReadInt("input", "count", 0, path);
    int32_t added = 0;
    for (int32_t i = 1; i <= inputs; ++i) {
        const std::string key = Key("filename", i);
        std::string input = Read("input", key.c_str(), path);
        // Anything from the first comma on is dropped. Without a comma find gives npos, and substr
        // then keeps the whole value.
        input = input.substr(0, input.find(','));
        std::string movieName;
        // "a::Intro" names the movie Intro in the project file a, the form SaveBatchFile writes
        // for items with a project file.
        if (const size_t sep = input.find("::"); sep != std::string::npos) {
            movieName = input.substr(sep + 2);
            input.resize(sep);
        }
        const int32_t formats = ReadInt(key.c_str(), "count", 0, path);
        // Tested after the cuts above, so a value such as "::Intro" also counts as empty.
        if (input.empty()) {
            Say("Le nom du fichier source pour l'entrée « %s » est vide ou n'existe pas.", key);
            continue;
        }
        glob_t found{};
        // The path may hold wildcards; each file that matches then gets every format of this
        // section. The result has to be freed on the failing path as well.
        if (::glob(input.c_str(), 0, nullptr, &found) != 0 || found.gl_pathc == 0) {
            globfree(&found);
            Say("Impossible d'ouvrir le fichier %s.", input);
            continue;
        }
        for (size_t f = 0; f < found.gl_pathc; ++f) {
            const std::string file = found.gl_pathv[f];
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) {
                Say("Impossible d'ouvrir le fichier %s.", file);
                continue;
            }
            if (S_ISDIR(st.st_mode))
                continue;
            if (!movieName.empty() && FindMovieInProject(file.c_str(), movieName.c_str()) != S_OK) {
                Say("Impossible d'ouvrir le film %s du projet %s.", movieName, file);
                continue;
            }
            // Several formats failing in a row for one file give a single message; a format that
            // succeeds arms the message again.
            bool failedBefore = false;
            for (int32_t j = 1; j <= formats; ++j) {
                const int32_t encoderId = ReadInt(key.c_str(), Key("format", j).c_str(), -1, path);
                // -1 is the marker for a missing or unreadable encoder number. Only this format is
                // skipped.
                if (encoderId == -1) {
                    reqdlg::ShowMessage("Le fichier de configuration contient des erreurs. Une entrée nécessaire n'a "
                                        "pu être trouvée.",
                                        MB_ICONEXCLAMATION);
                    continue;
                }
                int32_t id = -1;
                // A project file adds its movies; the last one added takes what follows.
                if (FAILED(AddItem(BATCH_KIND_FILE, file.c_str(), nullptr, encoderId, nullptr, -1, &id,
                                   movieName.empty() ? nullptr : movieName.c_str())) ||
                    id < 0) {
                    if (!failedBefore)
                        Say("Le fichier %s ne contient aucune donnée convertible ou le format de ce dernier n'est "
                            "pas pris en charge.",
                            file);
                    failedBefore = true;
                    continue;
                }
                failedBefore = false;
                SBatchConfig* item = FindItem(id);
                if (!item)
                    continue;
                const std::string pattern = Read(key.c_str(), Key("filenameout", j).c_str(), path);
                if (!pattern.empty()) {
                    char target[MAX_PATH];
                    // The pattern works on a copy of the target file that the new item already
                    // has, so the job keeps its own target if the result is too long.
                    std::snprintf(target, sizeof target, "%s", item->job.ejp_szTargetFile);
                    if (ApplyOutputPattern(target, pattern.c_str()))
                        item->job.SetTargetFile(target);
                }
                const std::string mode = Read(key.c_str(), Key("force_inputinterlacemode", j).c_str(), path);
                // The low four bits hold the field order, the next four the treatment below.
                // SaveBatchFile separates them with the masks 0x0F and 0xF0.
                if (mode == "tff")
                    item->forcedInterlace |= 1;
                else if (mode == "bff")
                    item->forcedInterlace |= 2;
                const std::string method = Read(key.c_str(), Key("force_inputinterlacemethod", j).c_str(), path);
                if (method == "auto")
                    item->forcedInterlace |= 0x10;
                else if (method == "deinterlace")
                    item->forcedInterlace |= 0x20;
                else if (method == "split")
                    item->forcedInterlace |= 0x40;
                const std::string ar = Read(key.c_str(), Key("force_inputar", j).c_str(), path);
                // "16:9" sets 16 and 9. Unless both numbers are positive, the item's aspect is
                // left as it was.
                if (const size_t colon = ar.find(':'); colon != std::string::npos) {
                    const int32_t x = std::atoi(ar.substr(0, std::min<size_t>(colon, 12)).c_str());
                    const int32_t y = std::atoi(ar.substr(colon + 1, 12).c_str());
                    if (x > 0 && y > 0) {
                        item->forcedAspectX = x;
                        item->forcedAspectY = y;
                    }
                }
                int32_t w = 0, h = 0;
                const std::string size = Read(key.c_str(), Key("force_inputresolution", j).c_str(), path);
                if (std::sscanf(size.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
                    item->forcedWidth = w;
                    item->forcedHeight = h;
                }
                if (const int32_t rate = ReadInt(key.c_str(), Key("force_framerate", j).c_str(), 0, path); rate > 0)
                    item->forcedFrameRate = rate;
                // Comes after all force_ keys, so that the project receives the complete set in
                // one go.
                if (item->job.ejp_pProject)
                    ApplyForcedInput(*item, item->job.ejp_pProject);
                const int32_t length = ReadInt(key.c_str(), Key("presetlength", j).c_str(), 0, path);
                // presetlength counts the decoded bytes, while the text is Base64, four characters
                // for three bytes. 300 bytes need 400 characters and get a buffer of 416; the
                // extra 16 cover rounding, padding and the terminator.
                if (length > 0) {
                    // A block longer than a value holds is read whole.
                    std::vector<char> text(size_t(length) * 4 / 3 + 16, 0);
                    GetPrivateProfileStringA(key.c_str(), Key("preset", j).c_str(), "", text.data(),
                                             static_cast<DWORD>(text.size()), path);
                    std::vector<uint8_t> block;
                    // If the text does not decode to exactly the stated length, the block is
                    // dropped and the item keeps the encoder settings it was added with.
                    if (DecodeBase64(text.data(), std::strlen(text.data()), &block) &&
                        block.size() == static_cast<size_t>(length)) {
                        // Starts from a copy of the item's encoder, so that only the data block is
                        // replaced.
                        SEncoder encoder(item->encoder);
                        encoder.SetData(block.data(), static_cast<uint32_t>(block.size()));
                        ApplyEncoder(*item, encoder);
                    }
                }
                // Counts formats, not files: two matching files with three working formats each
                // give 6.
                ++added;
            }
        }
        globfree(&found);
    }
    return added;
}

HRESULT CBatchExporter::SaveBatchFile(const char* path) {
    if (!path)
        return E_POINTER;
    if (m_items.empty())
        return E_FAIL;
    bool leftOut = false;
    std::vector<std::string> inputs;
    // The lines of each input's section, written whole: the profile functions take the ";" of the
    // hint lines only within a section's lines.
    std::vector<std::vector<std::string>> sections;
    for (const SBatchConfig& item : m_items) {
        // Object items, and movies of the current project (which is not saved here), are left out.
        if (item.objectNumber != -1 || item.kind != BATCH_KIND_FILE) {
            leftOut = true;
            continue;
        }
        const std::string input =
            item.projectFile[0] ? std::string(item.projectFile) + "::" + item.path : std::string(item.path);
        // Items with the same input share one section and become its formats 1, 2 and so on.
        // Inputs are numbered in the order of their first item.
        size_t i = 0;
        while (i < inputs.size() && inputs[i] != input)
            ++i;
        if (i == inputs.size()) {
            inputs.push_back(input);
            sections.emplace_back();
        }
        std::vector<std::string>& lines = sections[i];
        // No lines yet gives format 1, six lines give format 2. This holds only while exactly six
        // lines are pushed per item, empty ones included.
        const int32_t j = static_cast<int32_t>(lines.size() / 6 + 1);
        const uint32_t order = item.forcedInterlace & 0x0F, method = item.forcedInterlace & 0xF0;
        const char* mode = order == 0 ? "progressive" : order == 1 ? "tff" : order == 2 ? "bff" : "";
        const char* treatment = method == 0x20 ? "deinterlace" : method == 0x40 ? "split" : "auto";
        const std::string pattern = MakeOutputPattern(item.path, item.job.ejp_szTargetFile);
        const bool block = item.encoder.data && item.encoder.size > 0;
        // Six lines per format (empty ones are dropped when written), so that j follows from them.
        lines.push_back(";" + Key("force_inputinterlacemode", j) + "=" + mode);
        // The leading semicolon turns this line and the one before into comments for the profile
        // functions, so LoadBatchFile finds the keys only after someone removes it.
        lines.push_back(";" + Key("force_inputinterlacemethod", j) + "=" + treatment);
        lines.push_back(Key("format", j) + "=" + std::to_string(item.encoder.id));
        lines.push_back(pattern.empty() ? std::string() : Key("filenameout", j) + "=" + pattern);
        lines.push_back(block ? Key("presetlength", j) + "=" + std::to_string(item.encoder.size) : std::string());
        lines.push_back(block ? Key("preset", j) + "=" + EncodeBase64(item.encoder.data, item.encoder.size)
                              : std::string());
    }
    auto writeSection = [path](const std::string& name, const std::vector<std::string>& lines) {
        // The section call expects each line to end with a NUL and the whole list with one more.
        std::string entries;
        for (const std::string& line : lines)
            if (!line.empty())
                entries += line + '\0';
        entries += '\0';
        return WritePrivateProfileSectionA(name.c_str(), entries.c_str(), path) != FALSE;
    };
    std::vector<std::string> inputLines = {"count=" + std::to_string(inputs.size())};
    for (size_t i = 0; i < inputs.size(); ++i)
        inputLines.push_back(Key("filename", static_cast<int32_t>(i + 1)) + "=" + inputs[i]);
    // When every item was left out there is no input, and the file is not touched.
    if (!inputs.empty() && !writeSection("input", inputLines))
        return E_FAIL;
    for (size_t i = 0; i < sections.size(); ++i) {
        // Dividing by six gives the number of formats, since the empty lines are still in the list
        // here.
        std::vector<std::string> lines = {"count=" + std::to_string(sections[i].size() / 6)};
        lines.insert(lines.end(), sections[i].begin(), sections[i].end());
        if (!writeSection(Key("filename", static_cast<int32_t>(i + 1)), lines))
            return E_FAIL;
    }
    return leftOut ? BATCH_FILE_ITEMS_LEFT_OUT : S_OK;
}
