// Value fields take whatever the user types, and their number formats come from description
// files: any text and any format must give a text of bounded length or leave the text alone, and
// a refused format falls back to "%g". The effect pages' angle fields read any text as a whole
// number that reads back as itself.
#include "ValueTextFormat.h"
#include "easyfx/ZezaFx_Rotation.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First line: the number format; second: the template; the rest: the typed text.
    std::string input(reinterpret_cast<const char*>(data), size);
    input.erase(std::remove(input.begin(), input.end(), '\0'), input.end());
    size_t a = input.find('\n');
    size_t b = a == std::string::npos ? std::string::npos : input.find('\n', a + 1);
    std::string format = input.substr(0, a);
    std::string shown = a == std::string::npos ? "<STR> <VAL>" : input.substr(a + 1, b - a - 1);
    std::string typed = b == std::string::npos ? input : input.substr(b + 1);

    ValueTextFormat vtf;
    vtf.AddEntry(0.0, "Off");
    vtf.AddEntry(100.0, "Max");
    vtf.AddEntry(-1e300, "Tiny");
    const bool taken = vtf.SetNumberFormat(format.c_str());
    if (taken != ValueTextFormat::IsFloatingFormat(format.c_str()))
        std::abort();
    if (!taken && std::strcmp(vtf.GetNumberFormat().GetString(), "%g") != 0)
        std::abort();
    vtf.SetTemplate(shown.c_str());

    CString text(typed.c_str());
    const CString before = text;
    if (!vtf.ParseValueText(text) && text != before)
        std::abort();
    CString formatted(typed.c_str());
    if (!vtf.FormatValueText(formatted) && formatted != before)
        std::abort();
    // A typed angle reads back as itself once written.
    const int32_t angle = easyfx::ParseSignedInteger(typed.c_str());
    if (easyfx::ParseSignedInteger(std::to_string(angle).c_str()) != angle)
        std::abort();
    // A written number never outgrows three-digit widths and precisions plus the format's text.
    if (vtf.FormatNumber(-1e300).GetLength() > 2400 + static_cast<int>(format.size()))
        std::abort();
    return 0;
}
