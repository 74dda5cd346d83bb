#include "explorer/database/DBExplorerAccess.h"

#include "DBAccess.h"

#include <new>

namespace dbtree {

std::unique_ptr<CDBTSWholeTree> OpenDatabaseTree(int32_t* result) {
    const int32_t login = CDBAccess::Login(0, nullptr, 0);
    if (result)
        *result = login;
    if (login != 0)
        return nullptr;
    return std::unique_ptr<CDBTSWholeTree>(new (std::nothrow) CDBTSWholeTree);
}

} // namespace dbtree
