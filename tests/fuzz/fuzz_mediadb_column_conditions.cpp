// The numeric column factories with generated arguments: never a fault; a refusal leaves no
// condition; a condition's statement form holds one "?" per bound value.
#include "Conditions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three selector bytes and the eight value bytes copied from offset 3 make 11.
    if (size < 11)
        return 0;
    const int form = data[0] % 4;
    // Remainders 0 to 67 become column numbers; 68 and 69 give the default value instead.
    const CWOXDBCol column = data[1] % 70 < 68 ? CWOXDBCol(data[1] % 70) : CWOXDBCol();
    // Read as signed, so negative comparators occur: 0xFF becomes -1.
    const int comparator = static_cast<int8_t>(data[2]);
    const bool null = data[3] & 1;
    int64_t wide = 0;
    std::memcpy(&wide, data + 3, sizeof wide);
    const int narrow = static_cast<int>(wide);
    // Raw bits, so NaN and infinities reach the float factory too.
    float real = 0;
    std::memcpy(&real, data + 3, sizeof real);
    // Starts as a non-null marker, so a factory that refuses without clearing the pointer is
    // caught below.
    IWOXDBCondition* condition = reinterpret_cast<IWOXDBCondition*>(0x1);
    int32_t rc = 0;
    switch (form) {
    case 0:
        rc = CreateIntColumnCondition(&condition, &column, null ? nullptr : &narrow, comparator);
        break;
    case 1:
        rc = CreateIntValueColumnCondition(&condition, &column, narrow, comparator);
        break;
    case 2:
        rc = CreateInt64ColumnCondition(&condition, &column, null ? nullptr : &wide, comparator);
        break;
    default:
        rc = CreateFloatColumnCondition(&condition, &column, real, comparator);
        break;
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
    // The cast relies on each factory handing out an object derived from CBaseCondition.
    static_cast<woxdba::CBaseCondition*>(condition)->GetFromWhereString(text, nullptr, values);
    const std::string s = text.str();
    if (static_cast<size_t>(std::count(s.begin(), s.end(), '?')) != values.size())
        std::abort();
    std::string trace;
    condition->GetConditionString(trace);
    // The caller must hold the only reference, so one release has to bring the count to 0.
    if (condition->Release() != 0)
        std::abort();
    return 0;
}
