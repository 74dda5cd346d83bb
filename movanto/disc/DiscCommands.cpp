#include "disc/DiscCommands.h"

#include "core/Exceptions.h"
#include "disc/DiscBitrateFit.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"
#include "shell/UsageCounters.h"

#include "Formate/ExportInterfaces.h"
#include "discwright.h"

#include <cstring>
#include <string>

namespace {

bool g_encoding = false;

void Count(const char* group, const char* entry, int flags = 0) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(entry, group, flags, 1, 1);
}

std::string Bounded(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

int32_t CountUse(const TUsageReport* r) {
    if (!r)
        return 3;
    switch (r->kind) {
    case 0: {
        const std::string recorder =
            Bounded(r->name, sizeof r->name) + " Version: " + Bounded(r->version, sizeof r->version);
        Count("DISCWRIGHT_RECORDER_NAMES", recorder.c_str());
        static const char* const types[] = {"CDR",      "CDRW",      "DVDR",  "DVDRW",     "DVDROW",
                                            "DVDPLUSR", "DVDPLUSRW", nullptr, "DVDPLUSRDL"};
        for (int bit = 0; bit < 9; ++bit)
            if (types[bit] && (r->capabilities & (1u << bit)))
                Count("DISCWRIGHT_RECORDER_TYPES", types[bit]);
        Count("MODULES", "UseDiscWrightZULFeature");
        break;
    }
    case 1: {
        if (r->action.flagsValid) {
            if (r->action.mainMenuChanged)
                Count("DISCWRIGHT_KAV_ACTION", "MainMenuChanged");
            if (r->action.chapterMenuChanged)
                Count("DISCWRIGHT_KAV_ACTION", "ChptrMenuChanged");
            if (r->action.movieAdded)
                Count("DISCWRIGHT_KAV_ACTION", "MovieAdded");
        }
        static const char* const kinds[] = {"UNKNOWN", "VCD",        "SVCD",        "MINIDVD",
                                            "DVD",     "AUDIODVD",   "WMVHD",       nullptr,
                                            "BluRay",  "WMVHD_SHOW", "WMVHD_WEBDVD"};
        // The surround variant of the WMV HD disc needs the encoder's format, which the module
        // does not report here: the plain entry is counted.
        if (r->action.discKind <= 10 && kinds[r->action.discKind])
            Count("DISCWRIGHT_DISC_TYPES", kinds[r->action.discKind]);
        break;
    }
    case 2:
        Count("DISCWRIGHT_TEMPLATE_NAMES", Bounded(r->name, sizeof r->name).c_str(), USAGE_FILE_TITLE);
        break;
    case 3:
        Count("MODULES", "UseDiscWrightZULFeature");
        break;
    case 4:
        Count("DISCWRIGHT_KAV_ACTION", "IconMoved");
        break;
    case 5:
        if (r->action.doubleLayer)
            Count("DISCWRIGHT_DISC_TYPES", "DLDVD");
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

bool IsDiscEncodingRunning() {
    return g_encoding;
}

int32_t CBCallFuncNr(int32_t function, void* argument) {
    try {
        switch (function) {
        case DISC_FN_ENCODING_STARTS:
            g_encoding = true;
            SendVideoNormToDisc();
            return 0;
        case DISC_FN_ENCODING_ENDED:
            g_encoding = false;
            return 0;
        case DISC_FN_COUNT_USE:
            return CountUse(static_cast<const TUsageReport*>(argument));
        case DISC_FN_ADAPT_BITRATE:
        case DISC_FN_ADAPT_BITRATE_VARIANT:
            return CallFuncAdaptBitrate(function, argument);
        case DISC_FN_NOTHING:
            return 0;
        default:
            LogDiscMaker("%s CBCallFuncNr(0x%.8x) failed! ID not supported!", "",
                         static_cast<unsigned>(function));
            return 2;
        }
    } catch (const CInfoException& e) {
        LogDiscMakerException(e.GetResult(), e.GetInfo(), "CBCallFuncNr");
        return 1;
    } catch (...) {
        LogDiscMaker("CBCallFuncNr(%d) failed", function);
        return 1;
    }
}
