#pragma once
// A table's tests named after their rows' words, so that a failing row reads as itself: the row
// "clock steps back" runs as Failures/Test.Name/clock_steps_back. For the rows with a `what`.

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

struct RowNames {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    std::string name = info.param.what;
    for (char& ch : name) {
      ch = ch == ' ' ? '_' : ch;
    }
    return name;
  }
};

}  // namespace testing_support
