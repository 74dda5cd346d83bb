// Small text helpers used all over the program: resource strings, the internal-error box and the
// message forwarders, path names, file-name sanitising, numbers and sizes, aspect ratios and a few
// string utilities.
//
// Path buffers without a size argument are MAX_PATH (260) characters; the helpers never write more
// than that into them. Paths use '/' and also accept '\\' (paths read from description files).
#pragma once

#include <windows.h>
#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Resource strings and messages ----------------------------------------------------------

// Loads the string resource into the shared holder (one per thread) and returns its characters;
// the next call on the same thread overwrites them. A missing id gives an empty text.
const char* LoadResString(UINT id);
// As LoadResString, but a missing id gives the default when one is given.
const char* LoadResStringDefault(UINT id, const char* defaultText);
// The string resource as a text of its own (empty for a missing id).
std::string LoadResText(UINT id);
// Loads into the caller's text; a missing id gives "RC String %i not found.". Never throws.
void LoadResourceText(CString& out, UINT id);

// Shows the internal-error box with the message, source file, line and local time.
void ShowInternalError(const char* message, const char* sourceFile, LONG line);

// Forwarders to the skinned message box; they return its result.
int RequesterMessageBox(const char* text, UINT type, UINT helpId);
int RequesterMessageBoxEx(const char* text, UINT type, UINT helpId);
// One OK button.
int RequesterMessage(const char* text);

// ---- Paths ------------------------------------------------------------------------------------

// Name and extension of the path.
void GetFileNameOfPath(const char* path, char* buffer);
CString GetFileNameString(const char* path);               // empty for a null or empty path
// What follows the last '/' or '\\' of the path; the whole path without one.
std::string FileNameOfPath(const std::string& path);
// The same inside the path itself (its end for a path that ends with a separator).
const char* FileNamePartOf(const char* path);
CString GetFileNameOnlyString(const char* path);           // through SplitPathFolderFile
bool FormatFileNameOfPath(char* buffer, const char* path); // false for a null buffer

// Drive and folder of the path (ends with the separator when there is a folder).
void GetFolderOfPath(const char* path, char* buffer);
CString GetFolderString(const char* path); // empty for null

// Folder (drive plus folder) and name (name plus extension); either buffer may be null.
// Returns the name buffer.
char* SplitPathFolderFile(const char* path, char* folder, char* name);
// The same; a null path does nothing.
void SplitPathFolderFileChecked(const char* path, char* folder, char* name);

// Folder, a separator unless the folder ends with one (an empty folder gives a leading one), name.
void CombinePath(char* buffer, const char* folder, const char* name);
void CombinePathInto(const char* folder, const char* name, char* buffer);
CString CombinePathString(const char* folder, const char* name); // empty when either is null
// The same join written into the caller's buffer, no heap used: false (buffer emptied) for null
// parts or when the joined path and its terminator would not fit size bytes.
bool CombinePathBuffer(char* buffer, size_t size, const char* folder, const char* name);
// Separator (as EnsureTrailingBackslash), the name, "." unless the extension has one, the extension.
// False (buffer unchanged) when the result would not fit MAX_PATH.
bool AppendNameAndExtension(char* buffer, const char* name, const char* extension);

// Both joined as by CombinePathInto and compared ignoring case (<0, 0, >0).
int ComparePathsNoCase(const char* folder1, const char* name1, const char* folder2, const char* name2);
// Removes one trailing separator from each (in place), then compares ignoring case.
int ComparePathsIgnoringBackslash(char* path1, char* path2);

// True when the text ends with a separator or one was appended; false for null or empty text, or
// when size is not -1 and length + 1 >= size.
bool EnsureTrailingBackslash(char* buffer, int size);
// The same rule for any character.
bool AppendCharIfMissing(char* buffer, int size, char c);
// Appends a separator unless the text ends with one (within MAX_PATH); null does nothing.
void AppendBackslash(char* buffer);
// Removes trailing separators in place; the last component, or null when none is left.
char* GetLastPathComponent(char* buffer);

// The folder `levels` steps up, ending with a separator. False when levels < 1, the path is null,
// or the root is reached.
bool GetParentFolder(const char* path, char* buffer, int levels);
// On the folder of a file path: levels > 0 as GetParentFolder, 0 the folder itself.
bool GetParentFolderOfFile(const char* path, char* buffer, int levels);
// Depth 0 the last component; a negative depth steps up first. False when nothing is left.
bool GetFolderNameAtDepth(const char* path, char* buffer, int depth);
bool GetFolderNameOfFile(const char* path, char* buffer, int depth);
// "Midi" for a ".mid" file, else the name of the file's folder.
bool GetMediaFolderName(const char* path, char* buffer);
// When the extension is digits only, the buffer receives the file name followed by those digits.
bool MergeNumericExtension(const char* path, char* buffer);
// The path's extension (with its dot) equals the given one ignoring case.
bool HasExtension(const char* path, const char* extension);
// The token equals one whole item of the "|"-separated list, ignoring case ("JPE" is not "JPEG",
// an empty token or item matches nothing).
bool IsWholeToken(const char* list, const char* token);
const char* GetExtensionOVQ();
// The path with the suffix appended to its folder and the extension replaced.
CString ReplaceFolderAndExtension(const char* path, const char* folderSuffix, const char* extension);
// Position of the separator text (-1 when absent or for null arguments). The buffers are cleared;
// the parts before and after are copied when they fit. Without the separator the whole text goes
// into the before buffer (when it fits).
int SplitAtSubstring(const char* text, const char* separator, char* before, char* after, int beforeSize,
                     int afterSize);
// True for a path naming an existing file that is not a folder (false for null or empty).
bool IsExistingFile(const char* path);
// The path shortened for display to about maxLength characters; with cut the tail is dropped,
// otherwise middle folders become "...".
CString AbbreviatePath(const CString& path, int maxLength, bool cut);

// ---- File-name sanitising and extensions ------------------------------------------------------

// Control characters, " * / : < > ? \ | and DEL.
bool IsInvalidFileNameChar(char c);
void RemoveInvalidFileNameChars(char* text); // in place; null does nothing
// Cleans the name and sets the extension (always with force, else only when the path has none).
// False (buffer unchanged) for a null path or when the result would not fit MAX_PATH.
bool SetFileExtension(char* path, const char* extension, bool force);
CString SetFileExtensionString(const CString& path, const char* extension);
// Copies the source (when given), cleans the name and removes the extension.
void SanitizeFileNameCopy(char* buffer, const char* source);
bool SetExtensionHDP(char* path, bool force);
bool SetExtensionRAP(char* path, bool force);
bool SetExtensionWAV(char* path, bool force);
bool SetExtensionMID(char* path, bool force);
bool SetExtensionOVQ(char* path, bool force);
bool SetExtensionDIP(char* path, bool force);
bool SetExtensionMPG(char* path, bool force);
bool SetExtensionAVI(char* path, bool force);
bool SetExtensionJPG(char* path, bool force);
bool SetExtensionTAK(char* path, bool force);
bool SetExtensionWX(char* path, bool force);
bool SetExtensionVOB(char* path, bool force);
bool SetExtensionMFI(char* path, bool force);
// Appends n / 26 letters "Z" and the letter "A" + n % 26 to the file name (before its extension).
// False for n < 0, n / 26 >= 9, a result that would not fit the buffer, or a name of 260+ chars.
bool AppendLetterSuffix(char* path, int size, int n);

// ---- Numbers and sizes ------------------------------------------------------------------------

// The value of one hexadecimal digit (either case), -1 for any other character.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Groups of three digits separated by points ("1.234.567"; "-2.147.483.648"). The buffer holds at
// least 16 characters (32 for the 64-bit form).
void FormatGroupedNumber(int32_t value, char* buffer);
void FormatGroupedNumber64(int64_t value, char* buffer);
void FormatGroupedInt64(int64_t value, char* buffer);
// A byte count as "1.5 Ko", "3.0 Mo", "2.0 Go"; the length written, -1 for a null buffer or no room.
int FormatByteSize(int64_t value, int size, char* buffer, double limit, int decimals);
// Optional spaces, an optional "-", optional spaces, then one or more "0" and nothing else.
bool IsZeroText(const char* text);

// ---- Strings ----------------------------------------------------------------------------------

// Copies at most size - 1 characters and terminates; a null source gives ""; null buffer gives null.
char* SafeStrCopy(char* buffer, const char* source, int size);
// Copies at most n characters and always terminates at n - 1; null when either pointer is null.
char* CopyStringTerminated(char* buffer, const char* source, int n);
// Case-insensitive search; the position in the given text or null.
const char* FindStringNoCase(const char* text, const char* part);
// Latin-1 upper case of a character code: a..z and ä ö ü.
unsigned char ToUpperLatin1(unsigned char c);
// Replaces every occurrence left to right (never inside an inserted replacement); the count.
int ReplaceAllInText(CString& text, const char* find, const char* replacement);
// A wide copy of the text (allocated with new[]; the caller deletes it with delete[]).
// False for null or empty text or when the conversion fails.
bool ToWideString(const char* text, WCHAR** out, UINT codePage);
int CStringToInt(const CString& text); // 0 for an empty text
int CStringToIntBase(const CString& text, int base);
bool CStringStartsWith(const CString& text, const char* part); // false for an empty part
bool CStringEndsWith(const CString& text, const char* part);
bool CStringEquals(const CString& text, const char* other);

// ---- Aspect ratios ------------------------------------------------------------------------

// "16:9", "1,85", "1.333"...: the ratio, -1.0 for anything that is not a number or ratio.
double ParseRatioText(const char* text);
// "1:1", "4:3", "16:9", "16:10", "2.21:1", "i:j" for small whole ratios, else "%.6f"; "???" for <= 0.
void FormatAspectRatio(double ratio, CString& out, double tolerance);
CString FormatAspectRatio(double ratio, double tolerance);
