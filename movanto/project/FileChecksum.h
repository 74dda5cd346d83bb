// The 16-byte identity of a media file kept in project and video-description files.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

class CFileChecksum {
public:
    CFileChecksum();
    virtual ~CFileChecksum();

    // 0 (S_OK) with the value filled, or E_FAIL. project: the open project of the file, or null.
    HRESULT Compute(const char* path, const ProjektInfo* project);
    BOOL Equals(const CFileChecksum& other) const;
    // A value read from a file matches this file: the value, or (for files of 2 GiB and more)
    // the value that older versions stored, made from the sign-widened 32-bit size.
    BOOL MatchesStored(const CFileChecksum& stored) const;

    // The 16 bytes as stored in the "mcso" and "mcao" chunks.
    void ToBytes(BYTE out[16]) const;
    void FromBytes(const BYTE in[16]);

    DWORD m_Words[4];

private:
    DWORD m_LegacyWords[4]; // the older value; equal to m_Words below 2 GiB
};
