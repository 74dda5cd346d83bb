// Web addresses and download folders of the online services: escaping and extending addresses,
// opening one in the user's browser, the album product path, the download folders.
#pragma once

#include <afx.h>

#include <string>

// Bytes 32..126 stay, except the 24 reserved characters; every other byte becomes "%xx" with
// lower-case hex digits. UTF-8 texts are escaped byte by byte ("ä" gives "%c3%a4"). Null gives "".
CString EscapeUrlText(const char* text);
// The address, "&" when it holds a "?" (else "?"), the escaped name, "=", the escaped value.
CString AppendUrlParameter(const char* address, const char* name, const char* value);

// The address as it is handed to the browser: an absolute http or https address with a host,
// written again from its parts (scheme and host lower case, bytes outside the address set
// escaped). False for anything else (other schemes, no host, a user part, control bytes).
bool NormaliseWebAddress(const char* address, std::string* out);
// The browser command of a ".htm" open-command template: the command up to the quoted "%1" (or
// the bare one, else its whole text), then a space and the address. Kept for the registry
// fallback; the fallback starts only the program part, with the address as its one argument.
CString BrowserCommandFromTemplate(const char* commandTemplate, const char* address);
// The program part of a command text: the first quoted or blank-ended token.
std::string CommandProgram(const char* command);
// Opens an http or https address in the user's browser: the shell's "open", else the program
// of the ".htm" class's open command with the address as its one argument. False (nothing
// started) for any other address or when neither way starts.
bool OpenUrlInBrowser(const char* address);
// The default value of root\key (up to 260 characters); the open error or 0.
LONG ReadRegistryDefault(HKEY root, const char* key, CString& out);

// "/video/lurek/std", then "*" and "oxu_mandant", then "#" and "oxu_partner" (section "web" of
// the installation data) when set.
CString BuildAlbumProductPath();

// 1 when the folder exists or was made; 0 otherwise (null gives 0).
int EnsureDirectory(const char* path);
// base + name + separator, both made when missing; empty on any failure.
CString MakeSubFolder(const char* base, const char* name);
// The documents folder's "Téléchargements ORVEL" as the download directory when it can be made.
void EnsureDownloadRoot();
enum class DownloadKind { PicturesAndVideos, Backups, Stories, Music, Texts, OnlineAlbum };
CString GetDownloadSubfolder(DownloadKind kind);
