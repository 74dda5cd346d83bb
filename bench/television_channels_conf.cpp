// The import of a 5,000-line channels.conf (VDR lines into transponders, programmes, streams,
// the device's bouquets and channels in the channel store) beside dvb-format-convert reading
// the same channels in their DVBV5 form and writing them as VDR lines.
#include "television/ChannelStore.h"
#include "television/TransponderLists.h"

#include "SideBySide.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Measures our import of a channel list against an external converter that handles the same
// services. WriteChannels makes the DVBV5 source, Convert turns it into VDR lines through a shell
// command, and a copy of that result becomes the input of Import. Convert therefore has to succeed
// once before anything can be imported. The files live in one temporary folder, removed after a
// full run.
constexpr int kLines = 5000;

const std::string& Folder() {
    // Made on the first call only; the process id in the name keeps runs at the same time apart.
    static const std::string folder = [] {
        const auto f =
            std::filesystem::temp_directory_path() / ("bench_channels_conf_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f.string();
    }();
    return folder;
}

// 5,000 terrestrial services on 250 transponders, 20 on each, in five bouquets.
void WriteChannels() {
    // The stream is flushed and closed when the function returns, before Convert reads the file.
    std::ofstream v5(Folder() + "/channels.dvbv5");
    // For i = 45 this gives service 46 on the third transponder (45 / 20 = 2), video PID 256 + 5 *
    // 16 = 336, audio PIDs 337 and 338, and Bouquet 0. PIDs repeat from one transponder to the
    // next, while service ids stay unique.
    for (int i = 0; i < kLines; ++i) {
        v5 << "[Programme " << i << "]\n\tSERVICE_ID = " << (i + 1)
           << "\n\tVIDEO_PID = " << (256 + i % 20 * 16) << "\n\tAUDIO_PID = " << (257 + i % 20 * 16) << " "
           << (258 + i % 20 * 16) << "\n\tPROVIDER = Bouquet " << (i % 5)
           << "\n\tDELIVERY_SYSTEM = DVBT\n\tFREQUENCY = " << (474000000 + (i / 20) * 8000000)
           << "\n\tBANDWIDTH_HZ = 8000000\n\tCODE_RATE_HP = 2/3\n\tCODE_RATE_LP = NONE\n\tMODULATION = "
              "QAM/16\n"
              "\tTRANSMISSION_MODE = 8K\n\tGUARD_INTERVAL = 1/4\n\tHIERARCHY = NONE\n\tINVERSION = AUTO\n\n";
    }
}

int Convert() {
    // The time of this side includes starting a shell and the tool, as well as reading and writing
    // the files.
    const std::string command = "dvb-format-convert -I DVBV5 -O VDR '" + Folder() + "/channels.dvbv5' '" +
                                Folder() + "/peer.conf' >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Builds a new store and device for each call and returns the programmes summed over all
// transponders, which main checks against kLines.
size_t Import() {
    ChannelStore store((Folder() + "/devicemanager.dat").c_str());
    auto* device = new CHANNEL_LIST_ENTRY;
    device->kind = kEntryDevice;
    std::snprintf(device->name, sizeof device->name, "Tuner DVB-T");
    device = store.AddEntry(device, nullptr, 0);
    DvbChannelData data;
    ImportChannelList((Folder() + "/channels.conf").c_str(), kDvbNetTerrestrial, nullptr, &data, &store,
                      device);
    size_t programs = 0;
    for (const auto& t : data.transponders)
        programs += t->programs.size();
    return programs;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    WriteChannels();
    if (Convert() != 0) {
        std::printf("dvb-format-convert is missing (dvb-tools)\n");
        return 1;
    }
    // The import reads its own copy, because each timed Convert writes peer.conf again.
    std::filesystem::copy_file(Folder() + "/peer.conf", Folder() + "/channels.conf",
                               std::filesystem::copy_options::overwrite_existing);
    // An import that loses or doubles channels would do a different amount of work, so the count
    // is checked before any timing.
    if (Import() != static_cast<size_t>(kLines)) {
        std::printf("the import took %zu of %d channels\n", Import(), kLines);
        return 1;
    }
    std::vector<double> o, p;
    for (int round = 0; round < 7; ++round) {
        double a = 0, b = 0;
        InterleavedRound(Import, Convert, 1, round, a, b);
        o.push_back(a);
        p.push_back(b);
    }
    std::printf("channels.conf import of %d lines (transponders, streams, bouquets and channels) / "
                "dvb-format-convert reading them as DVBV5: %.2fx (goal 2x)\n",
                kLines, Median(o) / Median(p));
    std::filesystem::remove_all(Folder());
    return 0;
}
