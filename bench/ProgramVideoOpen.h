// A video file opened as the program opens it: the program's import controller finds the first
// module that takes the file and, while that module's reader does not open it, the next one (as
// the import asks again), and hands out a reader delivering bottom-up BGR24 pictures.
#pragma once

#include "Formate/import/ImportController.h"
#include "Formate/import/ImportInterfaces.h"
#include "shell/ImportControllerSetup.h"

#include <uuids.h>

#include <string>

namespace benchsupport {

inline IWOXVideoStream* OpenAsTheProgram(const char* path, std::string* moduleName) {
    static CFileImportController* controller = [] {
        StartFileImportController(); // the program's own rows and module factories
        return GetImportController();
    }();
    GUID module = {};
    for (uint32_t mode = 0; controller->FindImportModule(path, &module, mode) > 0; mode = FIND_IMPORT_NEXT) {
        IWOXVideoImportPlugIn* plugIn = nullptr;
        if (FAILED(controller->GetReaderForModule(module, &plugIn, IMPORT_READER_OWN)) || !plugIn)
            continue;
        IWOXVideoStream* reader = nullptr;
        if (FAILED(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&reader))))
            reader = nullptr;
        plugIn->Release();
        if (reader && reader->InitVideoStream(path, MEDIASUBTYPE_RGB24, 0) == S_OK) {
            for (const ImportModule& m : controller->Modules())
                if (IsEqualGUID(m.im_Info.imi_ModuleId, module) && m.im_Info.imi_Name)
                    *moduleName = m.im_Info.imi_Name;
            return reader;
        }
        if (reader)
            reader->Release();
    }
    return nullptr;
}

} // namespace benchsupport
