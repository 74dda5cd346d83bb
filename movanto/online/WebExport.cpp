#include "online/WebExport.h"

#include "online/OrvelOxu.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "online/OnlineUrl.h"
#include "core/TextHelpers.h"
#include "model/ProjektConstruction.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The render of an upload, set at start-up; the failure told once on the GUI thread, which runs
// the uploads: GUI thread only.
WebExportFunction g_webExport = nullptr;
bool g_failureTold = false;

template <typename T> void Put(std::vector<uint8_t>& record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

double AspectOf(const TOXUExportRequest& request) {
    return request.width > 0 && request.height > 0 ? static_cast<double>(request.width) / request.height
                                                   : 4.0 / 3.0;
}

} // namespace

double WmvBufferWindowSeconds(int32_t videoBitRate) {
    if (videoBitRate < 1)
        return 2.0;
    double ms;
    if (videoBitRate <= 22000) {
        ms = 8000;
    } else if (videoBitRate >= 2000000) {
        ms = 3000;
    } else {
        static const double rates[] = {22000, 300000, 600000, 2000000};
        static const double windows[] = {8000, 7000, 5000, 3000};
        size_t i = 0;
        while (videoBitRate > rates[i + 1])
            ++i;
        const double t = (videoBitRate - rates[i]) / (rates[i + 1] - rates[i]);
        const double value = windows[i] + t * (windows[i + 1] - windows[i]);
        ms = std::fabs(std::trunc(value / 100 + 0.5)) * 100;
    }
    return ms * 0.001;
}

HRESULT ChooseWebDvdPreset(int32_t width, double frameRate, double aspect, CString* name,
                           int32_t* usedWidth) {
    const int32_t used = std::min(width, 768);
    if (usedWidth)
        *usedWidth = used;
    if (name)
        name->Format("WebDVD_%s_%s_%s.prs", used <= 640 ? "LD" : "SD",
                     std::fabs(aspect - 16.0 / 9.0) < 1e-6 ? "16to9" : "4to3",
                     std::fabs(frameRate - 30.0) < 0.033 ? "30FPS" : "25FPS");
    return width > 768 ? E_INVALIDARG : S_OK;
}

std::vector<uint8_t> MakeMp3ModuleRecord(int32_t sampleRate, const TOXUExportRequest& request) {
    std::vector<uint8_t> record(20, 0);
    Put<int32_t>(record, 0, 20);
    Put<int32_t>(record, 4, sampleRate);
    Put<int32_t>(record, 8, request.audioBitRate);
    Put<int32_t>(record, 12, request.channels);
    Put<int32_t>(record, 16, 1);
    return record;
}

std::vector<uint8_t> MakeWmModuleRecord(int32_t sampleRate, const TOXUExportRequest& request) {
    std::vector<uint8_t> record(1472, 0);
    Put<int32_t>(record, 0, 1472);
    const bool video = request.type == 4;
    Put<int32_t>(record, 20, video ? 0 : 2);
    Put<int32_t>(record, 24, sampleRate);
    Put<int32_t>(record, 28, request.channels);
    Put<int32_t>(record, 32, 16);
    Put<int32_t>(record, 64, request.audioBitRate);
    if (video) {
        const bool qualityBased = request.videoBitRate < 1;
        Put<int32_t>(record, 80, request.width);
        Put<int32_t>(record, 84, request.height);
        Put<double>(record, 88, static_cast<double>(request.frameRate));
        Put<double>(record, 120, AspectOf(request));
        Put<double>(record, 132, WmvBufferWindowSeconds(request.videoBitRate));
        Put<int32_t>(record, 144, qualityBased ? 1 : 0);
        record[148] = static_cast<uint8_t>(request.quality > 0 ? request.quality : 75);
        Put<int32_t>(record, 152, request.videoBitRate);
    }
    return record;
}

std::vector<uint8_t> MakeMp4PresetRecord(int32_t sampleRate, const TOXUExportRequest& request) {
    std::vector<uint8_t> record(64, 0);
    Put<int32_t>(record, 0, 64);
    Put<int32_t>(record, 4, request.width);
    Put<int32_t>(record, 8, request.height);
    Put<double>(record, 16, AspectOf(request));
    Put<double>(record, 24, static_cast<double>(request.frameRate));
    Put<int32_t>(record, 40, sampleRate);
    return record;
}

void NoteWebExportFailureTold() {
    g_failureTold = true;
}

bool TakeWebExportFailureTold() {
    const bool told = g_failureTold;
    g_failureTold = false;
    return told;
}

void SetWebExportFunction(WebExportFunction function) {
    g_webExport = function;
}

bool ExportForService(ProjektInfo* project, const char* file, const TOXUExportRequest& request, char* target,
                      int32_t targetSize) {
    if ((!project && (!file || !*file)) || !target || targetSize <= 0)
        return false;
    if (request.size != static_cast<int32_t>(sizeof(TOXUExportRequest)))
        return false;
    if (!project) {
        bool flag = false;
        if (ClassifyFile(file, &flag, true) == kOxuTypeFlv)
            return false;
        struct stat st {};
        if (stat(file, &st) != 0)
            return false;
    }
    return g_webExport && g_webExport(project, file, request, target, targetSize);
}

HRESULT COrvelOxu::ExportItemMedia(const _TExtPicInfo& item, const TOXUExportRequest* request,
                                   const char* second, const char* name, TOXUExportResult* result,
                                   bool readData) {
    if (!request || request->type == 0 || !name || !*name || !second || !*second || !result)
        return E_INVALIDARG;
    CString folder;
    GetConfiguredDirectoryStr(7, GetCurrentArrangement(), folder, 0);
    if (folder.IsEmpty() || !EnsureDirectory(folder))
        return E_INVALIDARG;
    char target[260] = {};
    std::snprintf(target, sizeof target, "%s", static_cast<const char*>(CombinePathString(folder, name)));
    if (!ExportForService(item.pProject, item.strFile, *request, target, sizeof target))
        return E_FAIL;
    if (item.pProject && target[0]) {
        CAppServices::WriteSettingString("oxu", "LastExportedProject", item.strFile);
        CAppServices::WriteSettingString("oxu", "LastExportedFile", target);
    }
    result->part.nWidth = request->width;
    result->part.nHeight = request->height;
    if (readData)
        return ReadWholeFile(target, &result->part.pData, &result->part.nDataSize) ? S_OK : E_FAIL;
    std::snprintf(result->szPath, 260, "%s", target);
    return S_OK;
}
