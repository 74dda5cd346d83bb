// The explorer's way into the media database: log the calling thread in and build the tree.
#pragma once

#include "explorer/database/DBTree.h"

#include <memory>

namespace dbtree {
// The tree after a successful login of the calling thread (traced at the level into the file
// when the level is not 0); null, with the login's result code in *result, when the database
// cannot be reached.
std::unique_ptr<CDBTSWholeTree> OpenDatabaseTree(int32_t* result, int traceLevel = 0,
                                                 const char* traceFile = nullptr);
// Ends the calling thread's connection to the database; true when it had one.
bool LogoutDatabaseThread();
// Below this many media files the explorer hints that the database holds few entries.
constexpr int kFewDatabaseFiles = 100;
// The number of media files the tree's root shows, counted up to upTo (a larger database answers
// upTo: the engine reads no more rows than that); -1 on any failure.
int CountVisibleDatabaseFiles(int upTo = kFewDatabaseFiles);
} // namespace dbtree
