// The guide provider module "EPG.dll": its exports and the host's callbacks, all with the C
// calling convention. The host binds the module at the start of every update and frees it at the
// end; the provider delivers each programme through the data callback on the host's thread.
#pragma once

#include <cstdint>

extern "C" {

// The host's progress callback: percent done; 1, or -7 when the host no longer takes data.
typedef int (*EpgProgressCallback)(int percent);
// The host's data callback, one call per programme: channel name, (not read), description, short
// description, title, subtitle, category, genre, topic, start and end (seconds since 1970),
// age rating, episode number, rating, country, year, presenter, guest, director, actors, the
// path of a picture file (may be null), and three words of flag bytes (byte i of the first word
// gives flag 1 << i, of the second 0x10 << i, of the third 0x100 << i; the third word's fourth
// byte is not read). Null texts are empty. 1 when the programme was stored, -7 when not.
typedef int (*EpgDataCallback)(const char* channelName, const char* unused, const char* description,
                               const char* shortDescription, const char* title, const char* subtitle,
                               const char* category, const char* genre, const char* topic, int64_t start,
                               int64_t end, int ageRating, int episode, int rating, const char* country,
                               const char* year, const char* presenter, const char* guest,
                               const char* director, const char* actors, const char* picture, uint32_t flags1,
                               uint32_t flags2, uint32_t flags3);

// 1 when ready. `guideFolder` ends with a path separator.
typedef int (*EpgInitGistEPG)(const char* guideFolder, void* reserved, EpgDataCallback data,
                              EpgProgressCallback progress);
// > 0 connected; -12 no connection (no data source).
typedef int (*EpgInitDataOnline)();
// > 0 data read; -10 or -9 invalid data.
typedef int (*EpgLoadData)();
// Delivers day `day` (0 = the current broadcast day, up to 13) through the data callback.
typedef void (*EpgRequestData)(int day);
typedef void (*EpgDeleteData)();
typedef void (*EpgExitGistEPG)();

inline constexpr int kEpgNoConnection = -12;
inline constexpr int kEpgInvalidData = -10;
inline constexpr int kEpgInvalidDataToo = -9;
inline constexpr int kEpgRefused = -7;
}
