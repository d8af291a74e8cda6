// The real boxes, answered by keys as a user answers them: a watcher thread finds the box the
// test opens and posts the key to it.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "form/Boxes.h"
#include "form/DesktopBoxes.h"
#include "win32/InputBox.h"

namespace {

constexpr auto kBoxWait = std::chrono::seconds(20);
// A box takes its focus and default button as it shows; a key before that may find neither.
constexpr auto kBoxSettle = std::chrono::milliseconds(200);

struct BoxSearch {
  const wchar_t* Caption;
  HWND Found = nullptr;
};

// The shown dialog of this process captioned `caption`: other test programs run beside this one.
HWND ShownBox(const std::wstring& caption) {
  BoxSearch search{caption.c_str()};
  EnumWindows(
      [](HWND window, LPARAM l) -> BOOL {
        auto* wanted = reinterpret_cast<BoxSearch*>(l);
        wchar_t name[64] = {};
        wchar_t className[16] = {};
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        GetWindowTextW(window, name, 64);
        GetClassNameW(window, className, 16);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
            std::wstring(className) == L"#32770" && name == std::wstring(wanted->Caption)) {
          wanted->Found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Waits for the dialog captioned `caption` of this process, optionally puts `fieldText` into
// its input field, and posts the key `key` to it.
std::thread Answer(std::wstring caption, WPARAM key, std::wstring fieldText = {}) {
  return std::thread([caption = std::move(caption), key, fieldText = std::move(fieldText)] {
    const auto end = std::chrono::steady_clock::now() + kBoxWait;
    HWND box = nullptr;
    while (box == nullptr && std::chrono::steady_clock::now() < end) {
      box = ShownBox(caption);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(kBoxSettle);
    if (box == nullptr) {
      return;  // the test fails on its own: the box stays open until the ctest timeout
    }
    HWND target = box;
    if (!fieldText.empty()) {
      target = GetDlgItem(box, INPUT_BOX_FIELD);
      SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fieldText.c_str()));
    }
    PostMessageW(target, WM_KEYDOWN, key, 0);
    PostMessageW(target, WM_KEYUP, key, 0);
  });
}

TEST(Win32BoxesTest, TheQuestionTakesYesOnEnterAndNoOnEscape) {
  struct Row {
    WPARAM key;
    TModalResult result;
  };
  DesktopBoxes boxes;
  for (const Row& row : {Row{VK_RETURN, mrYes}, Row{VK_ESCAPE, mrNo}}) {
    std::thread answer = Answer(L"Confirm", row.key);
    EXPECT_EQ(boxes.MessageDlg("Has this computer a processor ?", mtConfirmation, {mbYes, mbNo}, 0),
              row.result);
    answer.join();
  }
}

TEST(Win32BoxesTest, TheInputBoxGivesItsFieldOnOkAndItsDefaultOnEscape) {
  DesktopBoxes boxes;
  std::thread ok = Answer(L"  Frequency of the CPU", VK_RETURN, L"12.5");
  EXPECT_EQ(boxes.InputBox("  Frequency of the CPU", " mean ", "10.0000"), "12.5");
  ok.join();
  std::thread cancel = Answer(L"  Frequency of the CPU", VK_ESCAPE, L"99");
  EXPECT_EQ(boxes.InputBox("  Frequency of the CPU", " mean ", "10.0000"), "10.0000");
  cancel.join();
}

}  // namespace
