#pragma once
// Boxes for tests: every box is recorded instead of shown, and answered from a queue.
//
//   testing_support::ScriptedBoxes boxes;        // installed until it goes out of scope
//   boxes.Answers.push_back({mrNo});             // the next question is answered No
//   boxes.Answers.push_back({mrOk, "12.5"});     // the next input box gets OK with "12.5"
//   boxes.Answers.push_back({mrOk, "/tmp/out"}); // the next save chooser picks /tmp/out
//   ... boxes.Shown[0].Text, boxes.Texts(BoxKind::Message) ...
//
// Plain messages and error reports have only OK and take no answer. With the queue empty, a
// question gets its default button (Enter), an input box its default text and the save
// chooser a cancel.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form/Boxes.h"
#include "platform/NumberText.h"

namespace testing_support {

enum class BoxKind { Message, Question, Input, SaveFile, Error };

struct ShownBox {
  BoxKind Kind = BoxKind::Message;
  // Input boxes: their caption. Plain messages and error reports take the application's title,
  // which only the real boxes put on them, so it is left empty here.
  std::string Caption;
  // The message, the question, the input box's prompt, or the error report's text as the user
  // reads it (with its full stop).
  std::string Text;
  // Input boxes: the text the field starts with; the save chooser: the file name it offers.
  std::string Default;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
  int HelpContext = 0;
};

struct BoxAnswer {
  BoxAnswer(TModalResult result, std::string text = {}) : Result(result), Text(std::move(text)) {}

  // The button that closes the box. Input boxes and the save chooser: mrOk or anything else
  // for Cancel.
  TModalResult Result;
  std::string Text;  // input boxes: the field's text at OK; save chooser: the chosen name
};

class ScriptedBoxes : public Boxes {
 public:
  ScriptedBoxes();
  ~ScriptedBoxes() override;
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  std::deque<BoxAnswer> Answers;
  std::vector<ShownBox> Shown;
  // Called with each box as it opens, before it is answered: to look at the window meanwhile.
  std::function<void(const ShownBox&)> OnShow;

  // The texts of the boxes of one kind, in the order shown.
  std::vector<std::string> Texts(BoxKind kind) const;

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          int helpContext) override {
    Record({BoxKind::Question, "", text, "", type, buttons, helpContext});
    const std::optional<BoxAnswer> answer = NextAnswer();
    return answer ? answer->Result : ResultOf(DefaultButton(buttons));
  }

  void ShowMessage(const std::string& text) override {
    Record({BoxKind::Message, "", text, "", mtCustom, {mbOK}, 0});
  }

  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& defaultText) override {
    Record({BoxKind::Input, caption, prompt, defaultText, mtCustom, {mbOK, mbCancel}, 0});
    const std::optional<BoxAnswer> answer = NextAnswer();
    return answer && answer->Result == mrOk ? answer->Text : defaultText;
  }

  std::optional<std::string> ChooseSaveFile(const std::string& initialName) override {
    Record({BoxKind::SaveFile, "", "", initialName, mtCustom, {mbOK, mbCancel}, 0});
    const std::optional<BoxAnswer> answer = NextAnswer();
    if (answer && answer->Result == mrOk) {
      return answer->Text;
    }
    return std::nullopt;
  }

  void ShowError(const std::string& message) override {
    Record({BoxKind::Error, "", platform::ErrorReportText(message), "", mtError, {mbOK}, 0});
  }

 private:
  void Record(ShownBox box);
  // The next answer, or nothing when the queue is empty.
  std::optional<BoxAnswer> NextAnswer();

  Boxes* previous_;
};

}  // namespace testing_support
