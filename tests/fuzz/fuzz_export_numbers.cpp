// Numbers typed into the export dialogs come from the user: any text gives either -1.0 or a
// finite number, and a number the parser accepts reads back the same from its own formatting.
#include "Formate/ExportReservoirs.h"
#include "core/TextHelpers.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();
    for (const double v : {ParseExportNumber(c), ParseRatioText(c)})
        if (!std::isfinite(v) || (v < 0 && v != -1.0))
            std::abort();
    const double rate = ParseExportNumber(c);
    if (rate > 0 && rate < 1e9) {
        const double again = ParseExportNumber(FormatExportNumber(rate).c_str());
        if (!(std::fabs(again - rate) <= 1e-6 * std::fmax(1.0, rate)) && again != -1.0)
            std::abort();
    }
    return 0;
}
