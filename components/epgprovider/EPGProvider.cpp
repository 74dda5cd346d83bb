// "EPG.dll": the guide provider over XMLTV files. Its data source is the folder named by the
// environment's MOVANTO_EPG_XMLTV, else by the setting "ProviderFolder" of section "EPG"; every
// "*.xml" file there is read with libxml2 (no DTD, no entities, no network). Each programme is
// handed to the host on the day its start falls in (broadcast days from 05:00 local time).
#include "epgprovider.h"

#include "core/AppServices.h"

#include "win32/wallclock.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One guide entry, copied out of the XML so it outlives the document. Zero numbers and empty texts
// mean the file gave none; an end equal to the start means no usable stop time.
struct Programme {
    std::string channel; // the channel's display name
    int64_t start = 0, end = 0;
    std::string title, subtitle, description, shortDescription, category, genre, topic;
    std::string country, year, presenter, guest, director, actors, picture;
    int ageRating = 0, episode = 0, rating = 0;
    uint32_t flags = 0; // 0x2 black and white, 0x100 16:9, 0x200 premiere, 0x400 top rated
};

// The state between the exports: InitGistEPG makes it with the callbacks, InitDataOnline sets the
// source, LoadData fills the programmes sorted by start, and RequestData reads them.
struct Provider {
    std::string guideFolder;
    EpgDataCallback data = nullptr;
    EpgProgressCallback progress = nullptr;
    std::filesystem::path source;
    std::vector<Programme> programmes;
};

std::mutex g_lock;              // guards g_provider
Provider* g_provider = nullptr; // guarded by g_lock

// The content includes the text of nested elements and comes as an allocated copy that must be
// freed here. The loop works on bytes, which leaves UTF-8 intact, as bytes of longer sequences
// never equal these four characters.
std::string Text(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    // Runs of white space become one blank, as the guide shows one line.
    std::string clean;
    bool blank = false;
    for (char c : out) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            // The blank is only noted here and written before the next visible character, so none
            // leads or trails: "  A \n B " becomes "A B".
            blank = !clean.empty();
            continue;
        }
        if (blank)
            clean += ' ';
        blank = false;
        clean += c;
    }
    return clean;
}

// A missing attribute and an empty one both give an empty string; callers do not tell them apart.
std::string Attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

bool Is(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

void Append(std::string& list, const std::string& item) {
    if (item.empty())
        return;
    if (!list.empty())
        list += ", ";
    list += item;
}

// "YYYYMMDDhhmmss +hhmm" (seconds, zone optional; without a zone the time is local).
bool ParseTime(const std::string& text, int64_t* out) {
    // Twelve digits reach to the minute, the least that is accepted. On false, *out is left
    // untouched.
    if (text.size() < 12)
        return false;
    for (size_t i = 0; i < 12; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    auto num = [&](size_t at, size_t n) { return std::atoi(text.substr(at, n).c_str()); };
    tm t{};
    t.tm_year = num(0, 4) - 1900;
    t.tm_mon = num(4, 2) - 1;
    t.tm_mday = num(6, 2);
    t.tm_hour = num(8, 2);
    t.tm_min = num(10, 2);
    size_t at = 12;
    // Seconds count only when both digits are there; otherwise position 12 is already the zone.
    if (text.size() >= 14 && text[12] >= '0' && text[12] <= '9' && text[13] >= '0' && text[13] <= '9') {
        t.tm_sec = num(12, 2);
        at = 14;
    }
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 60)
        return false;
    // The zone may follow with or without blanks.
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at + 5 <= text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        // The offset is subtracted to reach UTC: "20240115200000 +0100" is 20:00 less 3600
        // seconds, 19:00 UTC. timegm reads the fields as UTC, so the machine's own zone plays no
        // part.
        const int offset = sign * (num(at + 1, 2) * 3600 + num(at + 3, 2) * 60);
        *out = static_cast<int64_t>(timegm(&t)) - offset;
        return true;
    }
    // -1 lets mktime find out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    *out = static_cast<int64_t>(mktime(&t));
    return true;
}

// A local picture: a plain path or a file:// address of an existing file.
std::string LocalPicture(const std::string& src, const std::filesystem::path& folder) {
    std::string path = src;
    if (path.rfind("file://", 0) == 0)
        path = path.substr(7);
    else if (path.find("://") != std::string::npos)
        return std::string(); // no network
    if (path.empty())
        return path;
    std::filesystem::path p(path);
    // Relative names count from the folder of the guide file, not from the process's working
    // folder.
    if (p.is_relative())
        p = folder / p;
    // With an error code the test does not throw; a picture that cannot be reached just gives an
    // empty path, which RequestData hands on as null.
    std::error_code error;
    return std::filesystem::is_regular_file(p, error) ? p.string() : std::string();
}

// Turns one programme element into an entry of out. Without a channel name or a readable start it
// adds nothing, since such an entry could not be placed in any day.
void ReadProgramme(xmlNodePtr node, const std::map<std::string, std::string>& channels,
                   const std::filesystem::path& folder, std::vector<Programme>& out) {
    Programme p;
    const std::string id = Attribute(node, "channel");
    auto named = channels.find(id);
    // A channel the file does not declare is shown under its id.
    p.channel = named != channels.end() ? named->second : id;
    if (p.channel.empty() || !ParseTime(Attribute(node, "start"), &p.start))
        return;
    if (!ParseTime(Attribute(node, "stop"), &p.end))
        p.end = p.start;
    // Categories fill by position: the first is the category, the second the genre, and later ones
    // the topic, each replacing the one before.
    int categories = 0;
    for (xmlNodePtr c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // The first title with text wins, so further ones, such as translations, are passed over.
        if (Is(c, "title") && p.title.empty())
            p.title = Text(c);
        else if (Is(c, "sub-title") && p.subtitle.empty())
            p.subtitle = Text(c);
        else if (Is(c, "desc")) {
            // The first description is the long text, a second one the short text.
            (p.description.empty() ? p.description : p.shortDescription) = Text(c);
        } else if (Is(c, "category")) {
            (categories == 0 ? p.category : categories == 1 ? p.genre : p.topic) = Text(c);
            ++categories;
        } else if (Is(c, "keyword") && p.topic.empty())
            p.topic = Text(c);
        else if (Is(c, "country") && p.country.empty())
            p.country = Text(c);
        else if (Is(c, "date") && p.year.empty())
            p.year = Text(c).substr(0, 4);
        else if (Is(c, "credits")) {
            // Several people of one role are joined by Append, as in "A, B"; other roles are
            // ignored.
            for (xmlNodePtr who = c->children; who; who = who->next) {
                if (Is(who, "director"))
                    Append(p.director, Text(who));
                else if (Is(who, "actor"))
                    Append(p.actors, Text(who));
                else if (Is(who, "presenter"))
                    Append(p.presenter, Text(who));
                else if (Is(who, "guest"))
                    Append(p.guest, Text(who));
            }
        } else if (Is(c, "episode-num")) {
            const std::string system = Attribute(c, "system");
            const std::string value = Text(c);
            // This system is "season.episode.part" counted from 0, each with an optional "/total":
            // "1.4/10.0" gives the part "4/10", atoi stops at the slash, and episode 5 results. It
            // replaces a number found earlier under another system.
            if (system == "xmltv_ns") {
                const size_t dot = value.find('.');
                if (dot != std::string::npos) {
                    // Without a second dot the length wraps to a huge value, and substr then stops
                    // at the end of the text.
                    const std::string e = value.substr(dot + 1, value.find('.', dot + 1) - dot - 1);
                    const int n = std::atoi(e.c_str());
                    // An episode part left empty, as in "2..", changes nothing.
                    if (!e.empty() && e.find_first_not_of(" 0123456789/") == std::string::npos)
                        p.episode = n + 1;
                }
            } else if (!p.episode) {
                // Other systems have free text, so the first run of digits is taken: "Ep. 12"
                // gives 12. This happens only while no episode is known.
                const size_t digit = value.find_first_of("0123456789");
                p.episode = digit == std::string::npos ? 0 : std::atoi(value.c_str() + digit);
            }
        } else if (Is(c, "video")) {
            for (xmlNodePtr v = c->children; v; v = v->next) {
                if (Is(v, "colour") && Text(v) == "no")
                    p.flags |= 0x2;
                else if (Is(v, "aspect") && Text(v) == "16:9")
                    p.flags |= 0x100;
            }
        } else if (Is(c, "premiere"))
            p.flags |= 0x200;
        else if (Is(c, "rating")) {
            for (xmlNodePtr v = c->children; v; v = v->next)
                if (Is(v, "value")) {
                    const std::string value = Text(v);
                    // The first number in the text counts, so "from 12" gives 12. A later rating
                    // with digits replaces it.
                    const size_t digit = value.find_first_of("0123456789");
                    if (digit != std::string::npos)
                        p.ageRating = std::atoi(value.c_str() + digit);
                }
        } else if (Is(c, "star-rating")) {
            for (xmlNodePtr v = c->children; v; v = v->next)
                if (Is(v, "value")) {
                    int got = 0, of = 0;
                    // "4/5" and "4 / 5" both match and store 4; the scale itself is not kept. Only
                    // a full score such as "5/5" also sets the top rated flag.
                    if (std::sscanf(Text(v).c_str(), "%d / %d", &got, &of) == 2 && of > 0 && got >= 0) {
                        p.rating = got;
                        if (got >= of)
                            p.flags |= 0x400;
                    }
                }
        } else if (Is(c, "icon") && p.picture.empty())
            p.picture = LocalPicture(Attribute(c, "src"), folder);
    }
    out.push_back(std::move(p));
}

// False when libxml2 refuses the file.
bool ReadFile(const std::filesystem::path& file, std::vector<Programme>& out) {
    // CDATA arrives as plain text and nodes of white space alone are dropped. Loading a DTD or
    // replacing entities would each need a further option.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS;
    xmlDocPtr doc = xmlReadFile(file.string().c_str(), nullptr, options);
    if (!doc)
        return false;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // Well-formed XML with another root is refused as well, which makes LoadData fail as a whole.
    if (!root || !Is(root, "tv")) {
        xmlFreeDoc(doc);
        return false;
    }
    // Channels are collected in a pass of their own, so a programme may stand before its channel.
    // The map belongs to this file: ids are not shared between files.
    std::map<std::string, std::string> channels;
    for (xmlNodePtr c = root->children; c; c = c->next)
        if (Is(c, "channel")) {
            const std::string id = Attribute(c, "id");
            // The first display name of an id stays, even when the id is declared twice.
            for (xmlNodePtr n = c->children; n; n = n->next)
                if (Is(n, "display-name") && !channels.count(id))
                    channels[id] = Text(n);
        }
    for (xmlNodePtr c = root->children; c; c = c->next)
        if (Is(c, "programme"))
            ReadProgramme(c, channels, file.parent_path(), out);
    xmlFreeDoc(doc);
    return true;
}

// The environment wins over the setting. When neither names a folder the path is empty, and
// InitDataOnline reports no connection.
std::filesystem::path SourceFolder() {
    if (const char* env = std::getenv("MOVANTO_EPG_XMLTV"); env && *env)
        return env;
    return static_cast<const char*>(CAppServices::ReadSettingString("EPG", "ProviderFolder", ""));
}

// The start of broadcast day `day`: 05:00 local time of the date `day` days after the latest
// 05:00 not after now.
int64_t DayStart(int64_t now, int day) {
    const time_t t = static_cast<time_t>(now);
    tm local{};
    localtime_r(&t, &local);
    // Before 05:00 the current broadcast day is still yesterday's: Tuesday 03:00 gives Monday
    // 05:00 for day 0.
    if (local.tm_hour < 5)
        local.tm_mday -= 1;
    // The day may fall outside the month, such as 0 or 32; mktime carries it into the neighbouring
    // month.
    local.tm_mday += day;
    local.tm_hour = 5;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Daylight saving is worked out anew for the target date. A day can last 23 or 25 hours, so
    // adding 86400 seconds per day would miss 05:00.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

// Spreads four flag bits over the four bytes of a word, lowest bit in the lowest byte. Flags 0x500
// from bit 8 have bits 0 and 2 set and give 0x00010001.
uint32_t FlagBytes(uint32_t flags, int firstBit) {
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b)
        if (flags & (1u << (firstBit + b)))
            word |= 1u << (8 * b);
    return word;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int InitGistEPG(const char* guideFolder, void*, EpgDataCallback data,
                                                       EpgProgressCallback progress) {
    // The data callback is required, as RequestData calls it unchecked; progress may be null. A
    // refused call leaves an existing provider as it was.
    if (!data)
        return 0;
    xmlInitParser();
    std::lock_guard<std::mutex> lock(g_lock);
    // A repeated call starts over: source and programmes are gone, and InitDataOnline and LoadData
    // have to run again.
    delete g_provider;
    g_provider = new Provider;
    g_provider->guideFolder = guideFolder ? guideFolder : "";
    g_provider->data = data;
    g_provider->progress = progress;
    return 1;
}

// Must succeed before LoadData, which returns 0 while no source is set. Only the folder's
// existence is tested; no guide file is opened yet.
__attribute__((visibility("default"))) int InitDataOnline() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_provider)
        return 0;
    const std::filesystem::path folder = SourceFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return kEpgNoConnection;
    g_provider->source = folder;
    return 1;
}

// Reads all files into a list of its own and swaps it in at the end, so a failure leaves the
// earlier programmes in place. One refused file fails the whole load.
__attribute__((visibility("default"))) int LoadData() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_provider || g_provider->source.empty())
        return 0;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // Errors end the listing instead of throwing. The extension is compared by case, so
    // "guide.XML" is not picked up.
    for (std::filesystem::directory_iterator it(g_provider->source, error), end; !error && it != end;
         it.increment(error))
        if (it->path().extension() == ".xml")
            files.push_back(it->path());
    // Directory order is not fixed; sorted names make the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<Programme> programmes;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!ReadFile(files[i], programmes))
            return kEpgInvalidData;
        // Three files report 33, 66 and 100. The lock is held during this call and is not
        // recursive, so the callback must not enter any export that takes it.
        if (g_provider->progress)
            g_provider->progress(static_cast<int>(100 * (i + 1) / files.size()));
    }
    // Reached when the folder has no XML file or none of its programmes could be used.
    if (programmes.empty())
        return kEpgInvalidDataToo;
    // Stable, so programmes with equal starts keep the order of file names and then of the
    // document.
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const Programme& a, const Programme& b) { return a.start < b.start; });
    g_provider->programmes = std::move(programmes);
    // The count is capped to fit an int, because a negative result would read as an error code.
    return static_cast<int>(std::min<size_t>(g_provider->programmes.size(), 0x7FFFFFFF));
}

__attribute__((visibility("default"))) void RequestData(int day) {
    // Entries are copied under the lock, so the host may call DeleteData or ExitGistEPG from its
    // callback. The text pointers it receives last only for that call.
    std::vector<Programme> chosen;
    EpgDataCallback data = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_provider || day < 0 || day > 13)
            return;
        data = g_provider->data;
        // The clock is read once, so both bounds belong to the same day even if 05:00 passes
        // meanwhile.
        const int64_t now = win32::WallClockUnix();
        // The window is half open: a start at exactly 05:00 belongs to the new day only. A
        // programme running past 05:00 is delivered just on the day it starts.
        const int64_t from = DayStart(now, day), to = DayStart(now, day + 1);
        for (const Programme& p : g_provider->programmes)
            if (p.start >= from && p.start < to)
                chosen.push_back(p);
    }
    // The host is called without the provider's lock held.
    for (const Programme& p : chosen)
        data(p.channel.c_str(), nullptr, p.description.c_str(), p.shortDescription.c_str(), p.title.c_str(),
             p.subtitle.c_str(), p.category.c_str(), p.genre.c_str(), p.topic.c_str(), p.start, p.end,
             p.ageRating, p.episode, p.rating, p.country.c_str(), p.year.c_str(), p.presenter.c_str(),
             p.guest.c_str(), p.director.c_str(), p.actors.c_str(),
             p.picture.empty() ? nullptr : p.picture.c_str(), FlagBytes(p.flags, 0), FlagBytes(p.flags, 4),
             FlagBytes(p.flags, 8));
}

// The provider, its callbacks and its source stay, so LoadData can run again without a new start.
__attribute__((visibility("default"))) void DeleteData() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_provider)
        g_provider->programmes.clear();
}

// Afterwards the other exports return 0 or do nothing until InitGistEPG is called again. Calling
// it twice is harmless, since deleting null does nothing.
__attribute__((visibility("default"))) void ExitGistEPG() {
    std::lock_guard<std::mutex> lock(g_lock);
    delete g_provider;
    g_provider = nullptr;
}
}
