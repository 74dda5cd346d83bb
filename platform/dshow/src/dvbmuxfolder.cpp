// The multiplexes of a folder as the air a DVB tuner receives (dshow/DvbMuxFolder.h).
#include "dshow/DvbMuxFolder.h"

#include <windows.h>

#include <win32/profile.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dshow {

namespace {

// Presents a folder of recorded transport streams as DVB tuners, with file names standing for
// frequencies. ListDvbMuxTuners derives one tuner per delivery system from the files present and
// adds those named in devices.ini. TuneDvbMux turns a request into a file name through
// DvbMuxFileName and reports a lock if that file exists. Nothing is kept between calls; the folder
// is read afresh each time.
const char* SystemLetter(DvbDelivery system) {
    return system == DvbDelivery::Cable ? "C" : system == DvbDelivery::Satellite ? "S" : "T";
}

std::string TunerName(DvbDelivery system) {
    return std::string("Tuner DVB-") + SystemLetter(system) + " (fichiers TS)";
}

// A transport stream holds at least one packet.
bool IsMultiplex(const std::filesystem::path& path) {
    std::error_code ec;
    // The error check has to come last: when file_size fails it returns the largest possible
    // value, which would pass the comparison with 188, the length of one packet.
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) >= 188 && !ec;
}

} // namespace

std::string DvbMuxFolder() {
    const char* folder = std::getenv("MOVANTO_DVB_MUXES");
    return folder ? folder : "";
}

std::vector<DvbMuxTuner> ListDvbMuxTuners(const std::string& folder) {
    std::vector<DvbMuxTuner> out;
    if (folder.empty())
        return out;
    // Indexed by the numeric value of DvbDelivery, so the letters below rely on Cable being 1,
    // Satellite 2 and Terrestrial 3.
    bool found[4] = {};
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Six characters is the shortest possible name, as in T-1.ts; the length test also makes
        // the look at name[1] valid.
        if (name.size() < 6 || name[1] != '-' || entry.path().extension() != ".ts" ||
            !IsMultiplex(entry.path()))
            continue;
        if (name[0] == 'C')
            found[1] = true;
        else if (name[0] == 'S')
            found[2] = true;
        else if (name[0] == 'T')
            found[3] = true;
    }
    for (DvbDelivery system : {DvbDelivery::Terrestrial, DvbDelivery::Cable, DvbDelivery::Satellite})
        if (found[static_cast<int>(system)])
            out.push_back({system, TunerName(system), folder});
    const std::string ini = folder + "/devices.ini";
    const int count = static_cast<int>(GetPrivateProfileIntA("Devices", "Count", 0, ini.c_str()));
    // Entries are numbered from 1 and at most 16 are read, however large Count is.
    for (int i = 1; i <= count && i <= 16; ++i) {
        char key[16], value[512] = {};
        std::snprintf(key, sizeof key, "%d", i);
        GetPrivateProfileStringA("Devices", key, "", value, sizeof value, ini.c_str());
        // An entry is a system letter, a comma and a name that is not empty: "C,Salon" gives a
        // cable tuner called Salon. Others are skipped. No matching file is needed for these
        // tuners.
        if ((value[0] != 'T' && value[0] != 'C' && value[0] != 'S') || value[1] != ',' || !value[2])
            continue;
        const DvbDelivery system = value[0] == 'C'   ? DvbDelivery::Cable
                                   : value[0] == 'S' ? DvbDelivery::Satellite
                                                     : DvbDelivery::Terrestrial;
        out.push_back({system, value + 2, folder});
    }
    return out;
}

std::string DvbMuxFileName(const DvbTuneRequest& request) {
    if (request.frequencyKHz <= 0)
        return "";
    char name[96];
    if (request.system == DvbDelivery::Satellite) {
        // Polarisation 1 to 4 picks H, V, L or R; the question mark only fills position 0, which
        // is refused below.
        static const char kPolarisation[] = "?HVLR";
        if (request.polarisation < 1 || request.polarisation > 4)
            return "";
        // The input number is added only when positive: 10744000 with polarisation 1 gives
        // S-10744000-H.ts, and with input 2 S-10744000-H-2.ts.
        if (request.lnbInput > 0)
            std::snprintf(name, sizeof name, "S-%ld-%c-%d.ts", request.frequencyKHz,
                          kPolarisation[request.polarisation], request.lnbInput);
        else
            std::snprintf(name, sizeof name, "S-%ld-%c.ts", request.frequencyKHz,
                          kPolarisation[request.polarisation]);
    } else {
        std::snprintf(name, sizeof name, "%s-%ld.ts", SystemLetter(request.system), request.frequencyKHz);
    }
    return name;
}

// The frequency must match a file name exactly; there is no search for a near one. On any failure
// the signal goes back as constructed.
DvbSignal TuneDvbMux(const std::string& folder, const DvbTuneRequest& request) {
    DvbSignal signal;
    const std::string name = DvbMuxFileName(request);
    if (folder.empty() || name.empty())
        return signal;
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    if (!IsMultiplex(path))
        return signal;
    const std::string ini = folder + "/devices.ini";
    signal.locked = signal.present = true;
    // Strength and quality belong to the folder, not to a multiplex, and default to 80 and 90.
    signal.strength = static_cast<long>(GetPrivateProfileIntA("Signal", "Strength", 80, ini.c_str()));
    signal.quality = static_cast<long>(GetPrivateProfileIntA("Signal", "Quality", 90, ini.c_str()));
    signal.file = path.string();
    return signal;
}

} // namespace dshow
