// The explorer's way into the media database: log the calling thread in and build the tree.
#pragma once

#include "explorer/database/DBTree.h"

#include <memory>

namespace dbtree {
// The tree after a successful login of the calling thread; null, with the login's result code
// in *result, when the database cannot be reached.
std::unique_ptr<CDBTSWholeTree> OpenDatabaseTree(int32_t* result);
} // namespace dbtree
