#include "tests/form/ScriptedBoxes.h"

#include <utility>

namespace testing_support {

ScriptedBoxes::ScriptedBoxes() : previous_(InstallBoxes(this)) {}

ScriptedBoxes::~ScriptedBoxes() {
  InstallBoxes(previous_);
}

std::vector<std::string> ScriptedBoxes::Texts(BoxKind kind) const {
  std::vector<std::string> texts;
  for (const ShownBox& box : Shown) {
    if (box.Kind == kind) {
      texts.push_back(box.Text);
    }
  }
  return texts;
}

void ScriptedBoxes::Record(ShownBox box) {
  Shown.push_back(std::move(box));
  if (OnShow) {
    OnShow(Shown.back());
  }
}

std::optional<BoxAnswer> ScriptedBoxes::NextAnswer() {
  if (Answers.empty()) {
    return std::nullopt;
  }
  BoxAnswer answer = std::move(Answers.front());
  Answers.pop_front();
  return answer;
}

}  // namespace testing_support
