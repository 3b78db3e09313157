#pragma once

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace parlavox_test {

// A test with a new temporary folder of its own, removed with everything in it afterwards.
class TempFolderTest : public testing::Test {
protected:
    void TearDown() override { removeTree(folder); }

    std::string folder = makeTempFolder("parlavox-test-");
};

} // namespace parlavox_test
