// Names of the side files that belong to a media file (".H0", ".AVD", ".HDP", ".WAV"), the list
// of a file's side files, and a file's times.
#pragma once

#include <windows.h>
#include <afx.h>

// out holds 260 characters; a null media path gives the empty text. A name that would not fit
// gives the empty text too (never a cut path).
char* MakeCompanionFileName(char* out, const char* mediaPath, const char* companionExtension,
                            BOOL preferPlainName);
char* MakeH0FileName(char* out, const char* mediaPath, BOOL preferPlainName);
char* MakeH0FileNameOld(char* out, const char* mediaPath, BOOL preferPlainName);
char* MakeAvdFileName(char* out, const char* mediaPath, BOOL preferPlainName);
char* MakeWavCompanionFileName(char* out, const char* mediaPath, BOOL preferPlainName);
char* MakeWaveProjectFileName(char* out, const char* mediaPath, BOOL preferPlainName);

void ListCompanionFiles(const char* path, CStringArray& companions);

// Nonzero on success; 0 when the file cannot be opened for reading or its times not read.
int GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
