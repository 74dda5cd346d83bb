// The online media catalogue's rules without a window: the suggestion keys of the content
// kinds, the start address, the status line, the progress bar, the zoom steps, the address
// history, the type folders and names of downloads, the room check and the origin of packages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace catalogue {

// Dialog ids: the catalogue and the extended catalogue.
inline constexpr unsigned kCatalogueDialog = 7515;
inline constexpr unsigned kExtendedCatalogueDialog = 7710;
// Records of the catalogue's callers and of the client.
inline constexpr uint32_t kOpenRequestSize = 308;
inline constexpr uint32_t kDownloadRequestSize = 1428;

// The suggestion key of a content kind 1..19; "" for 0 and every other kind.
const char* SuggestionKeyOfKind(int32_t kind);

// What the start address is built from.
struct TStartAddressParts {
    std::string stored;    // the start address of the installation or the settings
    bool extended = false; // the extended catalogue never asks the service
    // The service's answer (not asked or failed: serviceAnswered false).
    bool serviceAnswered = false;
    std::string serviceAddress;                                         // replaces stored when not empty
    bool hasSettingAddress = false;                                     // ("zarkel"/"zarkel_ex", "url")
    std::string settingAddress;                                         // overrides the service's
    std::vector<std::pair<std::string, std::string>> serviceParameters; // appended in order
    std::string productPath;                                            // "prodid" without the service
    std::string version;                                                // "version" without the service
    std::string suggestion;                                             // "suggestion" when not empty
    // The current arrangement's recording date as "dd.mm.yyyy" ("" for none), time text and file
    // title.
    std::string absoluteTime;
    std::string customTime;
    std::string episode;
};
std::string BuildStartUrl(const TStartAddressParts& parts);

// The status text cut to the line's width in characters (pixel width / 6): a text of at least
// W characters becomes its first W/2-1, "..." and its last W-W/2-2 characters; shorter texts and
// all texts when W is below 3 stay whole.
std::string ShortenStatusText(const std::string& text, int widthPixels);
// The progress bar's position for (current, maximum) on a bar of 0..upper; false (the bar is
// hidden) when maximum is below 1, current negative or above maximum.
bool ProgressPosition(int64_t current, int64_t maximum, int32_t upper, int32_t* position);
// One zoom step in or out of the browser's range (maximum in the high 16 bits, minimum in the
// low ones), compared unsigned.
uint32_t ZoomStep(uint32_t value, uint32_t range, bool in);
// The zoom list: entry 0 zooms in (-1), entry 1 out (0), entries 2..8 the values 75..225.
int32_t ZoomListValue(int index);

// The address history "url_0", "url_1", ... of section "BrowserHistory": read up to the first
// missing or empty entry.
std::vector<std::string> LoadAddressHistory(const std::function<std::string(const std::string& key)>& read);
std::string AddressHistoryKey(int index);
// The entries left after "supprimer chemin" with the box's text: those that do not begin with it
// (without case).
std::vector<std::string> RemoveHistoryPrefix(const std::vector<std::string>& entries,
                                             const std::string& text);

// The type folder of a downloaded file's name.
enum class TypeFolder { Backups, Stories, Music, PicturesAndVideos, Texts, LastDownload };
TypeFolder TypeFolderOfName(const std::string& name);
// The file name of an address: the last component of its path, before any "?" or "#", cleaned to
// one path component ("" when nothing is left, for "." and ".." too).
std::string LocalNameFromUrl(const std::string& url);
// A name the browser gives for a streamed download, reduced the same way to its last component.
std::string CleanDownloadName(const std::string& name);
// True when the drive of the path has at least size free bytes; false for an empty path or 0.
bool HasRoomFor(const std::string& path, uint64_t size);
// "scheme://host:port" of an http(s) address, lower case, the port always written; "" otherwise.
std::string OriginOfAddress(const std::string& address);
// True when both addresses are http(s) addresses of the same origin.
bool IsSameOrigin(const std::string& address, const std::string& catalogue);

// The download folder line: the "&" that would be taken as a mnemonic doubled.
std::string EscapeMnemonic(const std::string& text);

} // namespace catalogue
