// The entries a list view shows for a location: the location's scanner from the factory, each
// result made an entry with its location, file-system entries passed through the filter of
// their folder. What the file list fills its lines from.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CWOXExplorerConfig;
class CWOXExplorerFileEntry;
class CWOXFolderScannerFilter;
class IScanner;
class IScannerResult;

namespace explorer {

// A location in its complete form: "fs::" before a plain path; a file-system folder ends with
// '/', the drive list is "fs::\".
std::string CompleteLocation(const std::string& location);
// The key of a location in the configuration's filter map: its place without prefix, with a
// trailing separator ("\" for the drive list).
std::string FilterKeyOf(const std::string& location);

// The location a list goes to: "fs::" before a plain path; a file-system folder that is a link
// to a folder becomes the folder it resolves to (one level per request, so a loop ends).
std::string ResolveListLocation(const std::string& location);

// The shown entries of the location in scan order (empty for a place that cannot be read).
// With a scanner the scanner is listed unfiltered; without one the factory's scanner is, and
// the filter for the location (or the default filter) decides, except for the drive list.
std::vector<std::unique_ptr<CWOXExplorerFileEntry>>
ListLocation(CWOXExplorerConfig& config, const std::string& location, IScanner* scanner = nullptr);

// The entry made from one scan result (taking it over) with its location, as a list shows it:
// a file's location is its folder's, a container's its own.
// Results that are no file results become folder entries named by the result (which is deleted).
std::unique_ptr<CWOXExplorerFileEntry>
EntryForResult(CWOXExplorerConfig* config, const std::string& folderLocation, IScannerResult* result);

} // namespace explorer
