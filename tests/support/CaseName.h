#pragma once

#include <gtest/gtest.h>

#include <string>

// Names a parameterised test after its case's `name` field, so that a failure
// says which row of a table broke.
struct CaseName {
    template <class T>
    std::string operator()(const testing::TestParamInfo<T>& row) const {
        return row.param.name;
    }
};
