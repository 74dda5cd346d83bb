#include "explorer/database/DBExplorerAccess.h"

#include "DBAccess.h"
#include "DBAccessMap.h"
#include "Read.h"

#include <new>

namespace dbtree {

std::unique_ptr<CDBTSWholeTree> OpenDatabaseTree(int32_t* result, int traceLevel, const char* traceFile) {
    const int32_t login = CDBAccess::Login(traceLevel, traceLevel != 0 ? traceFile : nullptr, 1);
    if (result)
        *result = login;
    if (login != 0)
        return nullptr;
    return std::unique_ptr<CDBTSWholeTree>(new (std::nothrow) CDBTSWholeTree);
}

bool LogoutDatabaseThread() {
    return WOXDBLogout() == 0;
}

int CountVisibleDatabaseFiles(int upTo) {
    IWOXDBCondition* visible = nullptr;
    if (MakeVisibleFilesCondition(&visible) != 0 || !visible)
        return -1;
    IWOXDBRead* reader = nullptr;
    int32_t rows = -1;
    const bool counted = CreateRead(visible, &reader) == 0 && reader && reader->CountUpTo(upTo, &rows) == 0;
    if (reader)
        reader->Release();
    visible->Release();
    return counted && rows >= 0 ? rows : -1;
}

} // namespace dbtree
