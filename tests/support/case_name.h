// Table cases shown by their `name` member: in GoogleTest's messages about a
// parameter, and as the names of the tests a table instantiates.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Beside a case's struct, in its namespace (gtest finds PrintTo there).
#define PRINTS_AS_ITS_NAME(Case) \
  inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The name generator of INSTANTIATE_TEST_SUITE_P: each test by its case.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
