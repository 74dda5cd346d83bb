// Play lists and internet shortcuts of web streams: the one stream address a ".asx", ".xml" or
// ".url" file points at, and the small play list the program writes for a direct Windows Media
// address. XML is read through libxml2 without DTDs, without entity substitution and without any
// network access beyond the play list's own address.
#pragma once

#include <windows.h>

#include <string>

// The address a web-stream file names: S_OK with the address (possibly empty when the document
// names none), E_FAIL for another extension, or the document's load error (E_FAIL) when the
// play list cannot be read or parsed; the address is then empty.
HRESULT ResolveWebStreamAddress(const char* path, std::string* address);

// Where a web-stream file's play list is: the file itself for ".asx" and ".xml", the shortcut's
// "URL" (or, when empty, [DEFAULT] "baseurl") for ".url"; E_FAIL for another extension.
HRESULT ResolveWebStreamSource(const char* path, std::string* source);

// The address of an XML play list held in memory (the resolver's second half): the href value of
// the last node that has one; empty when none. False when the text is no well-formed XML.
bool FindPlayListAddress(const char* text, size_t length, const char* sourceName, std::string* address);

// Writes the play list "ruvi" / "entry" / "href" with the address as the "href" attribute of the
// innermost element into a new file of its own; true when written.
bool WriteWebPlayList(const std::string& path, const std::string& address);
