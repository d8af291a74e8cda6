#pragma once
// Drives a real modal box from inside its own event loop, as a user would.
//
//   WhenModalBoxOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
//   const TModalResult result = DesktopBoxes().MessageDlg(...);   // returns once Escape closed it
//
// The action runs once the box is the active modal widget. A box still open two seconds after
// the action fails the test and is closed, so a wrong key never hangs the suite; so does a
// box that has not opened within `waitMs`.

#include <functional>

class QWidget;

namespace testing_support {

constexpr int kBoxOpensWithinMs = 3000;

void WhenModalBoxOpens(std::function<void(QWidget* box)> action, int waitMs = kBoxOpensWithinMs);

}  // namespace testing_support
