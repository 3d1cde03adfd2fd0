// A fixture for table tests whose rows each need the fixture's first state.
// gtest makes one fixture object per test, so instead of calling SetUp by
// hand a row asks for the next one: the row is torn down, the host replaced
// by a new one (default settings, no messages, its own folder), and the
// fixture set up again.
#pragma once
#include <gtest/gtest.h>

#include <optional>

#include "harness.h"

namespace corvid::test {

class RowFixture : public ::testing::Test {
protected:
    std::optional<Host> host{std::in_place};

    void NextRow()
    {
        TearDown();
        host.emplace();
        SetUp();
    }
};

}  // namespace corvid::test
