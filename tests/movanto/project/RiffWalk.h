// The outside check of a project-family file: riff_walk.py, a walker written from the formats'
// tables, reads the file and prints its chunk tree and any faults.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace riffwalk {

// Fails the test with the walker's faults; the tree in *tree. False when python is missing (the
// caller skips).
inline bool Walk(const std::string& path, std::string* tree) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        return false;
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/riff_walk.py";
    EXPECT_EQ(testsupport::RunCommand(python + " " + script + " '" + path + "'", tree), 0) << *tree;
    return true;
}

} // namespace riffwalk
