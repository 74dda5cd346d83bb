/*
 * Builds ready-to-use exporters for picture, DV and MPEG outputs, and runs a complete multiplexing
 * job of its own. The three Make functions test the output's extension first, so a null result can
 * simply mean that the name belongs to another writer. Each then creates the exporter, hands it
 * its settings through IWOXStatus and passes its one reference to the caller, who runs the export
 * and releases it. RunMux instead loads both elementary streams into memory, feeds them
 * alternately to the multiplexer, and returns 0 or 1 after releasing it.
 */
#include "FormatOutputs.h"

#include "Formate/DVExport.h"
#include "Formate/ExportModules.h"
#include "Formate/MPEGMuxExport.h"
#include "Formate/PictureExport.h"
#include "model/records/ProjektInfo.h"
#include "woxmcmpeg/McMpegStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>
#include <strings.h>

namespace {

// Compares without regard to case, so "A.BMP" matches ".bmp". The path must be longer than the
// extension: a bare ".bmp" has no name before it and does not match.
bool EndsWith(const std::string& path, const char* ext) {
    const size_t e = std::strlen(ext);
    return path.size() > e && strcasecmp(path.c_str() + path.size() - e, ext) == 0;
}

} // namespace

// An unsupported extension returns before the job or the arrangement is touched, so the caller can
// go on to try another exporter with both unchanged.
IWOXVideoExport* MakePictureExporter(const std::string& output, ProjektInfo* arrangement, int64_t cursor,
                                     ExportJobParams* job) {
    uint32_t code = 0;
    if (EndsWith(output, ".bmp"))
        code = PICTURE_CODE_BMP;
    else if (EndsWith(output, ".jpg") || EndsWith(output, ".jpeg"))
        code = PICTURE_CODE_JPEG;
    else
        return nullptr;
    IWOXVideoExport* exporter = CreatePictureExport();
    if (!exporter)
        return nullptr;
    IWOXStatus* status = nullptr;
    // QueryInterface adds a reference of its own, which the Release below gives back; the one from
    // creation goes to the caller.
    if (SUCCEEDED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
        status->SetStatus(nullptr, 0, code);
        status->Release();
    }
    job->ejp_ExporterFlags = code;
    // The picture is the frame at the play cursor.
    arrangement->RangeInfo.ri_Left = static_cast<int32_t>(cursor);
    return exporter;
}

namespace {

// Appends to bytes, so the caller passes an empty vector. After a failed read the part already
// loaded stays in it.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    // fread returns 0 at the end of the file as well as on an error; ferror tells them apart and
    // has to be asked before the file is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

int RunMux(const std::string& video, const std::string& audio, const std::string& output, uint64_t splitSize,
           uint32_t block) {
    std::vector<uint8_t> v, a;
    // The pairs hold pointers, so the loop fills v and a themselves. An empty path is skipped and
    // leaves its vector empty, which later counts as a missing stream.
    for (const auto& [path, bytes] : {std::pair{&video, &v}, std::pair{&audio, &a}}) {
        if (!path->empty() && !ReadWhole(*path, bytes)) {
            std::fprintf(stderr, "movanto-export: %s: %s\n", path->c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (v.empty() && a.empty()) {
        std::fprintf(stderr, "movanto-export: --mux: no stream data\n");
        return 1;
    }
    CMPEGMuxExport* mux = CreateMPEGMuxExport();
    if (!mux || !mux->ModuleLoaded()) {
        std::fprintf(stderr, "movanto-export: --mux: the multiplexer module could not be loaded\n");
        if (mux)
            mux->Release();
        return 1;
    }
    mux->SetSplitSize(splitSize, 0);
    HRESULT hr = mux->PrepareSettings(nullptr, 0, 0, 0, nullptr);
    // Without video data the multiplexer is told to expect audio alone; missing audio has no flag
    // here.
    const uint32_t flags =
        MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER | (v.empty() ? MUX_FLAG_AUDIO_ONLY : 0);
    if (SUCCEEDED(hr))
        hr = mux->InitWriter(output.c_str(), nullptr, 0, nullptr, flags);
    size_t vi = 0, ai = 0;
    // Each pass sends one block of one stream until both are used up or a call fails. block must
    // be above 0, or the positions would never advance.
    while (SUCCEEDED(hr) && (vi < v.size() || ai < a.size())) {
        // The stream that is further behind in its file goes next.
        const bool videoNext = ai >= a.size() || (vi < v.size() && double(vi) * double(a.size()) <=
                                                                       double(ai) * double(v.size()));
        std::vector<uint8_t>& bytes = videoNext ? v : a;
        size_t& at = videoNext ? vi : ai;
        const uint32_t n = uint32_t(std::min<size_t>(block, bytes.size() - at));
        hr = mux->WriteProprietaryData(0, 0, bytes.data() + at, n,
                                       videoNext ? MUX_STREAM_VIDEO : MUX_STREAM_AUDIO);
        at += n;
    }
    // Finish runs even after a failed step, but its result counts only if nothing failed before,
    // so the message shows the first error.
    const HRESULT finished = mux->Finish();
    if (SUCCEEDED(hr))
        hr = finished;
    if (FAILED(hr)) {
        std::fprintf(stderr, "movanto-export: %s: the multiplexing failed (0x%08x)\n", output.c_str(),
                     static_cast<unsigned>(hr));
        mux->Release();
        return 1;
    }
    uint32_t count = 0;
    mux->GetFileCount(&count);
    for (uint32_t i = 0; i < count; ++i) {
        char name[MAX_PATH];
        // The length is passed by address, so it is set back to the buffer size for each file.
        uint32_t length = sizeof name;
        if (mux->GetFileInfo(int32_t(i), nullptr, name, &length) == S_OK)
            std::printf("%s\n", name);
    }
    mux->Release();
    return 0;
}

IWOXVideoExport* MakeDvExporter(const std::string& output, bool ntsc, bool wide, bool references) {
    if (!EndsWith(output, ".avi"))
        return nullptr;
    IWOXVideoExport* exporter = CreateC1394Export();
    if (!exporter)
        return nullptr;
    exporter->PrepareSettings(nullptr, EXPORT_PREPARE_NORMAL, 1, 0, nullptr);
    IWOXStatus* status = nullptr;
    if (SUCCEEDED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
        // The flags are joined into one word: smart copy is always on, the other three follow the
        // arguments.
        const DvExportStatus s{8, 12,
                               DVX_SMART_COPY | (ntsc ? DVX_NTSC : 0u) | (wide ? DVX_WIDE : 0u) |
                                   (references ? DVX_WHOLE_SEGMENTS : 0u)};
        status->SetStatus(&s, sizeof s, 0);
        status->Release();
    }
    return exporter;
}

IWOXVideoExport* MakeMpegExporter(const std::string& output, const std::string& subType, bool ntsc, bool wide,
                                  bool ac3, bool* missing, bool smart, bool* refused) {
    *missing = false;
    // refused may be null, but missing must not be: it is written even when the extension does not
    // match.
    if (refused)
        *refused = false;
    if (!EndsWith(output, ".mpg"))
        return nullptr;
    IWOXVideoExport* exporter = CreateWoxMcmpegExporter();
    if (!exporter) {
        *missing = true;
        return nullptr;
    }
    // The sub-types in the module's order; Blu-ray (4) is the disc path's.
    const char* const names[] = {"dvd", "vcd", "svcd", "minidvd", nullptr, "hd"};
    // The index in names is the number the module gets, so "svcd" gives 2 and "hd" gives 5. An
    // unknown sub-type leaves 0, the DVD. The null entry keeps the later index in place and is
    // skipped before the string comparison, which must not see a null pointer.
    uint32_t kind = 0;
    for (uint32_t i = 0; i < 6; ++i)
        if (names[i] && subType == names[i])
            kind = i;
    IWOXStatus* status = nullptr;
    if (SUCCEEDED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
        const McMpegStatus s{sizeof(McMpegStatus),
                             kind,
                             ntsc ? 1u : 0u,
                             wide ? 1u : 0u,
                             ac3 ? MCMPEG_AUDIO_AC3 : MCMPEG_AUDIO_MP2,
                             0};
        const HRESULT set = status->SetStatus(&s, sizeof s, 0);
        status->Release();
        // The exporter exists but rejects this combination. Its only reference is dropped here,
        // and *missing stays false so that the caller can tell this from an absent module.
        if (FAILED(set)) {
            if (refused)
                *refused = true;
            exporter->Release();
            return nullptr;
        }
    }
    IWOXParameter* parameters = nullptr;
    // An exporter without IWOXParameter is still returned, just without the smart setting.
    if (smart &&
        SUCCEEDED(exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)))) {
        const uint32_t on = 1;
        parameters->SetParameter(MCMPEG_PARAM_SMART, 4, &on, sizeof on, 0);
        parameters->Release();
    }
    return exporter;
}
