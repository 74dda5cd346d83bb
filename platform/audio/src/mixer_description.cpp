// Reading the mixer description file (format in mixer_description.h).
#include "mixer_description.h"

#include "win32/mmsystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace win32::audio {
namespace {

// Carriage return counts as blank here, so a file with CRLF line ends parses like one with LF. An
// empty or all-blank view gives an empty view.
std::string_view Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits off the first word.
std::string_view Word(std::string_view& rest) {
    // Trims before and after the cut, so "volume  Line In" gives "volume" and leaves "Line In".
    // Callers rely on this: an empty rest means that nothing follows the word. With no word left,
    // the result is empty too.
    rest = Trim(rest);
    const size_t end = rest.find_first_of(" \t");
    std::string_view w = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : Trim(rest.substr(end));
    return w;
}

// Takes a whole word as an unsigned 32-bit number; out is written only on success.
bool Number(std::string_view w, DWORD* out) {
    if (w.empty() || w.size() > 12)
        return false;
    // strtoull needs a terminated string, which a view does not promise.
    const std::string s(w);
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    // A character left at end refuses "12x". The sign needs its own test because strtoull accepts
    // "-1" and wraps it to a huge value.
    if (errno || *end || s[0] == '-' || v > 0xFFFFFFFFull)
        return false;
    *out = static_cast<DWORD>(v);
    return true;
}

// One control kind: the word in the file, the type it stands for, and the name a control gets when
// its directive gives none.
struct Kind {
    const char* word;
    DWORD type;
    const char* name;
};
constexpr Kind kKinds[] = {
    {"volume", MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume"},
    {"fader", MIXERCONTROL_CONTROLTYPE_FADER, "Fader"},
    {"mute", MIXERCONTROL_CONTROLTYPE_MUTE, "Mute"},
    {"onoff", MIXERCONTROL_CONTROLTYPE_ONOFF, "On"},
    {"mux", MIXERCONTROL_CONTROLTYPE_MUX, "Mux"},
    {"select", MIXERCONTROL_CONTROLTYPE_SINGLESELECT, "Select"},
};

} // namespace

// Works line by line. Each faulty directive adds an error and is skipped before it changes the
// lines, so the result holds only complete entries.
MixerDescription ParseMixerDescription(std::string_view text) {
    MixerDescription d;
    // The next free destination number. The built-in lines take 0 and 1, so the first described
    // destination is 2, or 0 after "bare".
    DWORD destinations = 2;
    int number = 0;
    bool first = true;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view rest = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so that errors name the line an
        // editor shows.
        ++number;
        if (const size_t hash = rest.find('#'); hash != std::string_view::npos)
            rest = rest.substr(0, hash);
        rest = Trim(rest);
        if (rest.empty())
            continue;
        auto fail = [&](const char* what) {
            d.errors.push_back("line " + std::to_string(number) + ": " + what);
        };
        const std::string_view directive = Word(rest);
        const bool wasFirst = first;
        // Cleared by the first directive of whatever kind, even a faulty one. Comments and blank
        // lines do not reach this point and may stand before "bare".
        first = false;
        if (directive == "bare") {
            if (!wasFirst || !rest.empty()) {
                fail("\"bare\" stands alone on the first line");
                continue;
            }
            d.bare = true;
            destinations = 0;
        } else if (directive == "destination" || directive == "source") {
            DescribedLine line;
            line.source = directive == "source";
            // Number takes the destination's word off rest, so the component type is next.
            // Destinations are counted as they are accepted, which makes a reference to a later
            // one fail.
            if (line.source && (!Number(Word(rest), &line.destination) || line.destination >= destinations)) {
                fail("a source names a destination before it");
                continue;
            }
            // The SRC_FIRST bit tells source types from destination types and must agree with the
            // directive.
            if (!Number(Word(rest), &line.type) || line.type > 0xFFFF ||
                line.source != ((line.type & MIXERLINE_COMPONENTTYPE_SRC_FIRST) != 0)) {
                fail("no component type of that kind of line");
                continue;
            }
            // The limit leaves room for the terminator: 63 bytes and a zero fill
            // MIXER_LONG_NAME_CHARS.
            if (rest.empty() || rest.size() >= MIXER_LONG_NAME_CHARS) {
                fail("a line needs a name of 1 to 63 characters");
                continue;
            }
            line.name = std::string(rest);
            // Only an accepted destination uses up a number; a refused one does not shift those
            // after it by leaving a gap.
            if (!line.source)
                ++destinations;
            d.lines.push_back(std::move(line));
        } else if (directive == "control") {
            const std::string_view word = Word(rest);
            const Kind* kind = nullptr;
            for (const Kind& k : kKinds)
                if (word == k.word)
                    kind = &k;
            if (!kind || d.lines.empty() || rest.size() >= MIXER_LONG_NAME_CHARS) {
                fail("a control needs a known kind, a line above it and a name under 64 characters");
                continue;
            }
            d.lines.back().controls.push_back({kind->type, rest.empty() ? kind->name : std::string(rest)});
        } else if (directive == "device") {
            DWORD device = 0;
            // The tests run in order: back() needs a line to exist, and rest is checked for
            // surplus words only once Number has taken its own.
            if (d.lines.empty() || !d.lines.back().source || !Number(Word(rest), &device) || !rest.empty()) {
                fail("a device number belongs to a source line");
                continue;
            }
            d.lines.back().device = device;
        } else {
            fail("unknown directive");
        }
    }
    return d;
}

// Keeps the last parse together with the path and file state it came from, all under one mutex.
// Callers get a copy, so a later reread does not alter what they hold.
MixerDescription CurrentMixerDescription() {
    static std::mutex lock;
    static std::string path;
    static struct stat seen {};
    static MixerDescription cached;
    const char* env = std::getenv("MOVANTO_AUDIO_MIXER");
    std::lock_guard<std::mutex> g(lock);
    if (!env || !*env) {
        // Forgetting the path forces a fresh read if the variable is set again, even to the same
        // unchanged file.
        path.clear();
        return {};
    }
    struct stat now {};
    const bool exists = stat(env, &now) == 0;
    // The inode catches a file replaced by another of equal size and time. A failed stat leaves
    // now all zero, so a file that stays missing matches its earlier record and is not reported
    // again.
    if (path == env && now.st_mtim.tv_sec == seen.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec && now.st_size == seen.st_size &&
        now.st_ino == seen.st_ino)
        return cached;
    // Recorded before the read, so that a failure is remembered as well and the empty description
    // is served until the file's state changes.
    path = env;
    seen = now;
    cached = {};
    std::ifstream f(env, std::ios::binary);
    if (!exists || !f) {
        std::fprintf(stderr, "mixer description %s: cannot be read\n", env);
        return cached;
    }
    const std::string text(std::istreambuf_iterator<char>(f), {});
    cached = ParseMixerDescription(text);
    for (const std::string& e : cached.errors)
        std::fprintf(stderr, "mixer description %s %s (left out)\n", env, e.c_str());
    return cached;
}

} // namespace win32::audio
