// The render of an arrangement for a service: the export module of the request's type, its
// settings block set from the request, and one run of the export engine into the target.
#include "online/WebExport.h"

#include "online/OrvelOxu.h"

#include "Formate/ExportEngine.h"
#include "Formate/ExportInterfaces.h"
#include "Formate/ExportJob.h"
#include "Formate/ExportModules.h"
#include "core/AppServices.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"
#include "vfx/GlobalUserInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The export kit's settings block (the modules' IWOXStatus), 48 bytes.
struct ModuleStatus {
    uint32_t size, formatCode;
    int32_t width, height;
    uint32_t rateNumerator, rateDenominator, wide, videoBitrate, audioBitrate, sampleRate, channels, quality;
};
static_assert(sizeof(ModuleStatus) == 48);

IWOXVideoExport* ExporterOfType(int32_t type) {
    switch (type) {
    case 2:
        return CreateWoxMp3sExporter();
    case 3:
    case 4:
        return CreateWoxExpExporterWmv();
    case 11:
        return CreateWoxMpeg4Exporter();
    default:
        return nullptr;
    }
}

const char* ExtensionOfType(int32_t type) {
    switch (type) {
    case 2:
        return ".mp3";
    case 3:
        return ".wma";
    case 4:
        return ".wmv";
    case 11:
        return ".mp4";
    default:
        return "";
    }
}

// The request's size, rate, bit rates and sound into the module's block; false when the module
// refuses it.
bool ApplyRequest(IWOXVideoExport* exporter, TOXUExportRequest request, int32_t sampleRate) {
    IWOXStatus* status = nullptr;
    if (FAILED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) || !status)
        return false;
    ModuleStatus block{};
    int64_t size = sizeof block;
    bool ok = SUCCEEDED(status->GetStatus(&block, &size, 0));
    if (ok && request.type == 3) {
        ok = SUCCEEDED(status->SetStatus(nullptr, 0, 20));
    } else if (ok) {
        if (request.type == 11) {
            // The WebDVD levels end at 768 pixels: a wider request is told and takes the level below.
            CString preset;
            int32_t used = 0;
            const double aspect = request.width > 0 && request.height > 0
                                      ? static_cast<double>(request.width) / request.height
                                      : 4.0 / 3.0;
            if (ChooseWebDvdPreset(request.width > 0 ? request.width : 720, request.frameRate, aspect,
                                   &preset, &used) == E_INVALIDARG) {
                CString text;
                text.Format(LoadResString(9083), static_cast<const char*>(GetProductNameString()));
                RequesterMessageBoxEx(text, MB_OK | MB_ICONINFORMATION, 0);
            }
            if (request.width > used) {
                request.height = static_cast<int32_t>(std::lround(used / aspect / 2.0)) * 2;
                request.width = used;
            }
        }
        if (request.width >= 16 && request.height >= 16) {
            block.width = request.width & ~1;
            block.height = request.height & ~1;
            block.wide =
                std::fabs(static_cast<double>(request.width) / request.height - 16.0 / 9.0) < 0.01 ? 1 : 0;
        }
        if (request.frameRate > 0) {
            const bool ntsc = request.frameRate == 29 || request.frameRate == 30;
            block.rateNumerator = ntsc ? 30000 : static_cast<uint32_t>(request.frameRate) * 1000;
            block.rateDenominator = ntsc ? 1001 : 1000;
        }
        if (request.videoBitRate > 0) {
            block.videoBitrate = static_cast<uint32_t>(request.videoBitRate);
            block.quality = 0;
        } else if (request.type == 4 || request.type == 11) {
            block.quality = static_cast<uint32_t>(request.quality > 0 ? std::min(request.quality, 100) : 75);
        }
        if (request.channels == 1 || request.channels == 2)
            block.channels = static_cast<uint32_t>(request.channels);
        if (sampleRate >= 8000 && sampleRate <= 96000)
            block.sampleRate = static_cast<uint32_t>(sampleRate);
        ok = SUCCEEDED(status->SetStatus(&block, sizeof block, 0));
    }
    status->Release();
    return ok;
}

bool RenderForService(ProjektInfo* project, const char* file, const TOXUExportRequest& request, char* target,
                      int32_t targetSize) {
    // Single files reach the services as their own files; only arrangements are rendered here.
    if (!project || file == nullptr)
        return false;
    IWOXVideoExport* exporter = ExporterOfType(request.type);
    if (!exporter)
        return false;
    const int32_t sampleRate = request.sampleRate > 0 ? request.sampleRate : 48000;
    bool ok = ApplyRequest(exporter, request, sampleRate);
    std::string path(target);
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    path += ExtensionOfType(request.type);
    if (ok && static_cast<int32_t>(path.size()) + 1 > targetSize)
        ok = false;
    if (ok) {
        ExportJobParams job;
        InitExportJobParams(&job);
        job.ejp_pProject = project;
        job.ejp_pExporter = exporter;
        job.ejp_pUserInterface = GetGlobalUserInterface();
        job.SetTargetFile(path.c_str());
        job.ejp_PrepareMode = 1;
        job.ejp_ModeFlags = 0x8000080u;
        job.ejp_OutputFlags = EJO_NO_SPLIT_SIZE | EJO_OVERWRITE;
        job.ejp_RangeMode = EJR_WHOLE;
        CExportEngine engine;
        const HRESULT hr = engine.Run(job);
        ok = SUCCEEDED(hr);
        if (ok) {
            std::snprintf(target, static_cast<size_t>(targetSize), "%s", path.c_str());
        } else {
            // Nothing partial is left for the service (a full folder, a cancel): the file goes, and
            // the reason is told in the user's words where the engine did not tell it.
            std::remove(path.c_str());
            if (!CExportEngine::ResultMessageShown(hr) && !engine.ResultText().empty()) {
                ShowMessage(engine.ResultText().c_str(), MB_OK | MB_ICONEXCLAMATION);
                NoteWebExportFailureTold();
            }
        }
    }
    exporter->Release();
    return ok;
}

} // namespace

void RegisterWebExport() {
    SetWebExportFunction(&RenderForService);
}
