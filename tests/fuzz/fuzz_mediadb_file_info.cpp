// Location records from generated paths and the exact text and time condition forms with
// generated arguments: never a fault; a path is refused with 0x8000000B or gives a folder text with
// a separator at both ends of at most 252 characters; a condition holds one "?" per bound value.
#include "Conditions.h"
#include "Filesys.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 20)
        return 0;
    // A path: mostly separators, letters and quotes, so that the shapes of real paths come up.
    std::string path;
    static const char kAlphabet[] = "//ab.'~ \\x";
    for (size_t i = 18; i < size; ++i)
        path += data[i] < 0xC0 ? kAlphabet[data[i] % (sizeof kAlphabet - 1)] : static_cast<char>(data[i]);
    const auto kind = static_cast<woxdba::CDBFileInfo::Kind>(data[0] % 3);
    try {
        const woxdba::CDBFileInfo info(path.c_str(), kind, data[1] & 1);
        if (kind != woxdba::CDBFileInfo::LocationOnly &&
            (info.folder.empty() || info.folder.front() != '/' || info.folder.back() != '/' ||
             info.folder.size() > woxdba::kMaxFolderChars))
            std::abort();
    } catch (const IBPP::Exception& e) {
        if (e.EngineCode() != static_cast<int>(0x8000000Bu))
            std::abort();
    }
    const CWOXDBCol column = data[2] % 70 < 68 ? CWOXDBCol(data[2] % 70) : CWOXDBCol();
    const int comparator = static_cast<int8_t>(data[3]);
    IWOXDBCondition* condition = reinterpret_cast<IWOXDBCondition*>(0x1);
    int32_t rc = 0;
    if (data[4] & 1) {
        SYSTEMTIME t{};
        std::memcpy(&t, data + 5, std::min(sizeof t, static_cast<size_t>(13)));
        // The collation of the inexact forms is the database's: only the exact forms here.
        rc = CreateTimeColumnCondition(&condition, &column, (data[4] & 2) ? nullptr : &t, comparator, data[4] >> 2);
    } else {
        rc = CreateStringColumnCondition(&condition, &column, (data[4] & 2) ? nullptr : path.c_str(), comparator, 1);
    }
    if (rc != 0) {
        if (condition)
            std::abort();
        return 0;
    }
    if (!condition)
        std::abort();
    std::ostringstream text;
    CBoundValues values;
    static_cast<woxdba::CBaseCondition*>(condition)->GetFromWhereString(text, nullptr, values);
    const std::string s = text.str();
    if (static_cast<size_t>(std::count(s.begin(), s.end(), '?')) != values.size())
        std::abort();
    condition->Release();
    return 0;
}
