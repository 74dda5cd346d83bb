// The user's locale id, read from the locale environment.
#include "win32/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Takes the first of three environment variables that is set and not empty, then returns the id of
// the first table entry whose prefix starts that value, so fr_CA.UTF-8 gives 0x0C0C while
// fr_FR.UTF-8 falls through to fr and gives 0x040C.
LCID GetUserDefaultLCID() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* name : names)
        if (const char* value = std::getenv(name); value && *value) {
            // This value is final: if it matches no entry, the later variables are still not
            // tried.
            locale = value;
            break;
        }
    struct Entry {
        const char* prefix;
        LCID id;
    };
    // Longest prefixes first: a territory picks its own id before the language's.
    static const Entry table[] = {
        {"fr_CA", 0x0C0C}, {"fr_BE", 0x080C}, {"fr_CH", 0x100C}, {"fr", 0x040C}, {"de_AT", 0x0C07},
        {"de_CH", 0x0807}, {"de", 0x0407},    {"en_GB", 0x0809}, {"en", 0x0409}, {"es", 0x0C0A},
        {"it", 0x0410},    {"nl", 0x0413},    {"pt_BR", 0x0416}, {"pt", 0x0816}, {"pl", 0x0415},
        {"ru", 0x0419},    {"sv", 0x041D},    {"da", 0x0406},    {"nb", 0x0414}, {"fi", 0x040B},
        {"ja", 0x0411},    {"zh", 0x0804},
    };
    for (const Entry& e : table)
        if (locale.compare(0, std::strlen(e.prefix), e.prefix) == 0)
            return e.id;
    // Reached when no variable is set or no prefix matches, as with C or POSIX; same id as en.
    return 0x0409;
}
