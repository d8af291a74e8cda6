#include "tests/form/ScriptedBoxes.h"

#include <utility>

#include "platform/NumberText.h"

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

TModalResult ScriptedBoxes::MessageDlg(const std::string& text, TMsgDlgType type,
                                       const TMsgDlgButtons& buttons, int helpContext) {
  Record({BoxKind::Question, "", text, "", type, buttons, helpContext});
  const std::optional<BoxAnswer> answer = NextAnswer();
  return answer ? answer->Result : ResultOf(DefaultButton(buttons));
}

void ScriptedBoxes::ShowMessage(const std::string& text) {
  Record({BoxKind::Message, "", text, "", mtCustom, {mbOK}, 0});
}

std::string ScriptedBoxes::InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& defaultText) {
  Record({BoxKind::Input, caption, prompt, defaultText, mtCustom, {mbOK, mbCancel}, 0});
  const std::optional<BoxAnswer> answer = NextAnswer();
  return answer && answer->Result == mrOk ? answer->Text : defaultText;
}

std::optional<std::string> ScriptedBoxes::ChooseSaveFile(const std::string& initialName) {
  Record({BoxKind::SaveFile, "", "", initialName, mtCustom, {mbOK, mbCancel}, 0});
  const std::optional<BoxAnswer> answer = NextAnswer();
  if (answer && answer->Result == mrOk) {
    return answer->Text;
  }
  return std::nullopt;
}

void ScriptedBoxes::ShowError(const std::string& message) {
  Record({BoxKind::Error, "", platform::ErrorReportText(message), "", mtError, {mbOK}, 0});
}

}  // namespace testing_support
