#include "FormatOutputs.h"

#include "Formate/PictureExport.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <strings.h>

namespace {

bool EndsWith(const std::string& path, const char* ext) {
    const size_t e = std::strlen(ext);
    return path.size() > e && strcasecmp(path.c_str() + path.size() - e, ext) == 0;
}

} // namespace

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
    if (SUCCEEDED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
        status->SetStatus(nullptr, 0, code);
        status->Release();
    }
    job->ejp_ExporterFlags = code;
    // The picture is the frame at the play cursor.
    arrangement->RangeInfo.ri_Left = static_cast<int32_t>(cursor);
    return exporter;
}
