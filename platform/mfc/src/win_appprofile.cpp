// CWinApp's settings: in the registry under HKCU\Software\<key>\<application> once
// SetRegistryKey was called, else in the application's ini file.
#include "win_internal.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Switches the settings methods from the ini file to the registry, since they test
// m_pszRegistryKey. It has to come before the first setting is read or written, or the values end
// up in two places.
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : "";
    m_pszRegistryKey = m_registryKey;
    // The settings are named after the application from now on.
    m_profileName = AfxGetAppName();
    m_pszProfileName = m_profileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key = afx::LoadResString(nIDRegistryKey);
    SetRegistryKey(key);
}

// Opens the application's key and creates the missing levels on the way. With the key "Atelier"
// and the application "Editor" it is HKCU\\Software\\Atelier\\Editor. The caller must close the
// result; null means that no key was set or a level couldn't be opened.
HKEY CWinApp::GetAppRegistryKey() {
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    HKEY hSoftKey = nullptr, hCompanyKey = nullptr, hAppKey = nullptr;
    DWORD disposition = 0;
    // The conditions run in order and stop at the first failure, so a deeper level isn't tried
    // below a parent that didn't open.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &hSoftKey, &disposition) == ERROR_SUCCESS &&
        ::RegCreateKeyExA(hSoftKey, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &hCompanyKey, &disposition) == ERROR_SUCCESS)
        ::RegCreateKeyExA(hCompanyKey, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &hAppKey, &disposition);
    // The parent keys can be closed at once, because an open subkey doesn't depend on its parent's
    // handle.
    if (hSoftKey)
        ::RegCloseKey(hSoftKey);
    if (hCompanyKey)
        ::RegCloseKey(hCompanyKey);
    return hAppKey;
}

// Creates the section if it is missing, which happens on reading too: asking for a value in an
// unknown section leaves an empty key behind. The caller closes the result.
HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
    if (!lpszSection)
        return nullptr;
    HKEY hAppKey = GetAppRegistryKey();
    if (!hAppKey)
        return nullptr;
    HKEY hSectionKey = nullptr;
    DWORD disposition = 0;
    ::RegCreateKeyExA(hAppKey, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &hSectionKey, &disposition);
    ::RegCloseKey(hAppKey);
    return hSectionKey;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    if (!lpszSection || !lpszEntry)
        return static_cast<UINT>(nDefault);
    if (m_pszRegistryKey) {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return static_cast<UINT>(nDefault);
        DWORD value = 0, type = 0, size = sizeof(value);
        LONG result =
            ::RegQueryValueExA(hSecKey, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
        ::RegCloseKey(hSecKey);
        // The value counts only if it is a REG_DWORD of full size; one stored as text under the
        // same name yields the default.
        if (result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value))
            return value;
        return static_cast<UINT>(nDefault);
    }
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    CString fallback(lpszDefault ? lpszDefault : "");
    if (!lpszSection || !lpszEntry)
        return fallback;
    if (m_pszRegistryKey) {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return fallback;
        DWORD type = 0, size = 0;
        CString value = fallback;
        // The first query, without a buffer, just finds out type and size; the second fetches the
        // data.
        if (::RegQueryValueExA(hSecKey, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // One byte more than the stored size, already zero, ends the text even if the registry
            // value was saved without a terminator.
            std::vector<char> buffer(size + 1, '\0');
            DWORD got = size;
            if (::RegQueryValueExA(hSecKey, lpszEntry, nullptr, &type,
                                   reinterpret_cast<LPBYTE>(buffer.data()), &got) == ERROR_SUCCESS)
                value = buffer.data();
        }
        ::RegCloseKey(hSecKey);
        return value;
    }
    // Grows the buffer until the value fits.
    for (DWORD size = 4096; size <= (1u << 24); size *= 4) {
        std::vector<char> buffer(size, '\0');
        DWORD got = ::GetPrivateProfileStringA(lpszSection, lpszEntry, fallback, buffer.data(), size,
                                               m_pszProfileName);
        // A cut value fills the buffer to size - 1 characters, so a smaller count proves that it
        // is complete. At 4096 bytes a count of 4095 leads to another try with 16384, and so on up
        // to 16 MB; beyond that the default is returned.
        if (got < size - 1)
            return CString(buffer.data());
    }
    return fallback;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    if (!lpszSection || !lpszEntry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m_pszRegistryKey) {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return FALSE;
        // A negative number keeps its bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt returns
        // the same bits as a UINT, so the caller gets -1 back by converting to int.
        DWORD value = static_cast<DWORD>(nValue);
        LONG result = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&value), sizeof(value));
        ::RegCloseKey(hSecKey);
        return result == ERROR_SUCCESS;
    }
    // The longest number, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", nValue);
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
}

// Also deletes: a null entry removes the whole section and a null value removes the entry. The ini
// function follows the same convention, so the arguments pass through to it unchanged, and the
// registry branch reproduces it.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    if (!lpszSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m_pszRegistryKey) {
        LONG result;
        if (!lpszEntry) {
            // Deletes from the application's key, because GetSectionKey would open the section
            // itself and create it if it were missing.
            HKEY hAppKey = GetAppRegistryKey();
            if (!hAppKey)
                return FALSE;
            result = ::RegDeleteTreeA(hAppKey, lpszSection);
            ::RegCloseKey(hAppKey);
        } else {
            HKEY hSecKey = GetSectionKey(lpszSection);
            if (!hSecKey)
                return FALSE;
            if (!lpszValue)
                result = ::RegDeleteValueA(hSecKey, lpszEntry);
            else
                result =
                    ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                     static_cast<DWORD>(std::strlen(lpszValue) + 1));
            ::RegCloseKey(hSecKey);
        }
        return result == ERROR_SUCCESS;
    }
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

// On TRUE the caller owns the array in *ppData and must release it with delete[]. Both outputs are
// cleared before the other checks, so failures after that leave null and 0.
BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
    if (!ppData || !pBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *ppData = nullptr;
    *pBytes = 0;
    if (!lpszSection || !lpszEntry)
        return FALSE;
    if (m_pszRegistryKey) {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return FALSE;
        DWORD type = 0, size = 0;
        BOOL ok = FALSE;
        if (::RegQueryValueExA(hSecKey, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_BINARY) {
            // An empty value still gets an array of one byte, so success comes with a non-null
            // pointer and a size of 0. In the ini branch an empty text gives FALSE instead.
            LPBYTE data = new BYTE[size ? size : 1];
            if (::RegQueryValueExA(hSecKey, lpszEntry, nullptr, &type, data, &size) == ERROR_SUCCESS) {
                *ppData = data;
                *pBytes = size;
                ok = TRUE;
            } else {
                delete[] data;
            }
        }
        ::RegCloseKey(hSecKey);
        return ok;
    }
    // In an ini file each byte is two letters 'A'..'P', low half first.
    CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
    int length = text.GetLength();
    // Two letters make one byte, so an odd length can't come from WriteProfileBinary. A missing
    // entry arrives here as an empty text and fails as well.
    if (length == 0 || (length % 2) != 0)
        return FALSE;
    LPBYTE data = new BYTE[static_cast<size_t>(length / 2)];
    for (int i = 0; i < length; i += 2) {
        // "BE" gives low 1 and high 4, which makes 0x41. A letter outside 'A' to 'P' rejects the
        // whole value, and the array is released first.
        int low = text[i] - 'A', high = text[i + 1] - 'A';
        if (low < 0 || low > 15 || high < 0 || high > 15) {
            delete[] data;
            return FALSE;
        }
        data[i / 2] = static_cast<BYTE>((high << 4) | low);
    }
    *ppData = data;
    *pBytes = static_cast<UINT>(length / 2);
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
    // A null pointer is accepted as long as nBytes is 0, which stores an empty value.
    if (!lpszSection || !lpszEntry || (!pData && nBytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m_pszRegistryKey) {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return FALSE;
        LONG result = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
        ::RegCloseKey(hSecKey);
        return result == ERROR_SUCCESS;
    }
    CString text;
    for (UINT i = 0; i < nBytes; ++i) {
        // The reverse of the decoding in GetProfileBinary: 0x41 becomes "BE". The order of the two
        // halves must stay the same in both methods. Plain letters also survive the ini format,
        // where line breaks or zero bytes would not, at the price of double the length.
        text += static_cast<char>((pData[i] & 0x0F) + 'A');
        text += static_cast<char>(((pData[i] >> 4) & 0x0F) + 'A');
    }
    return WriteProfileString(lpszSection, lpszEntry, text);
}
