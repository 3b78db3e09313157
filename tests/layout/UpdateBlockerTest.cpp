#include "layout/UpdateBlocker.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A refill that runs inside another refill of the same list must not end the outer one's block early.
TEST(UpdateBlocker, PendingUntilTheOutermostBlockEnds) {
    UpdateBlocker blocker;
    EXPECT_FALSE(blocker.pending());
    {
        const auto outer = blocker.block();
        {
            const auto inner = blocker.block();
            EXPECT_TRUE(blocker.pending());
        }
        EXPECT_TRUE(blocker.pending());
    }
    EXPECT_FALSE(blocker.pending());
}

TEST(UpdateBlocker, AnExceptionEndsTheBlock) {
    UpdateBlocker blocker;
    try {
        const auto block = blocker.block();
        throw std::runtime_error("refill failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(blocker.pending());
}

} // namespace
