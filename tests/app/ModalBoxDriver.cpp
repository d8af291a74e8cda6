/*
 * Polls from a timer, because the test's own thread sits in the modal box's nested event loop
 * until the box closes. The timer finds the active modal widget, runs the action on it once and
 * arms a single later check that the box has gone.
 */
#include "tests/app/ModalBoxDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace testing_support {

namespace {
constexpr int kPollMs = 10;
constexpr int kCloseDeadlineMs = 2000;

void CloseIfStillOpen(const QPointer<QWidget>& box) {
  if (box && box->isVisible()) {
    ADD_FAILURE() << "the box is still open after the test's action";
    if (auto* dialog = qobject_cast<QDialog*>(box.data())) {
      dialog->reject();
    } else {
      box->close();
    }
  }
}
}  // namespace

void WhenModalBoxOpens(std::function<void(QWidget* box)> action, int waitMs) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(kPollMs);
  auto pollsLeft = std::make_shared<int>(waitMs / kPollMs);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, pollsLeft, action = std::move(action)] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      if (--*pollsLeft == 0) {
        ADD_FAILURE() << "no modal box opened";
        poll->deleteLater();
        poll->stop();
      }
      return;
    }
    // Stopped before the action, which may itself start a nested event loop, where another tick
    // would run it again.
    poll->stop();
    poll->deleteLater();
    const QPointer<QWidget> guard(box);
    action(box);
    QTimer::singleShot(kCloseDeadlineMs, qApp, [guard] { CloseIfStillOpen(guard); });
  });
  poll->start();
}

}  // namespace testing_support
