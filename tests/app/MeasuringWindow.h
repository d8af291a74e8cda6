#pragma once
// A window on a scripted machine and scripted boxes, for the tests of the interval measurement and
// the timed runs.
//
// The machine's steady clock advances StepNanoseconds at every counter read; a start or end
// point is a cycle read, the performance-counter read and a cycle read, in that order.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMetaObject>
#include <QTimer>
#include <string>
#include <vector>

#include "app/kalvex.h"
#include "tests/form/ScriptedSession.h"

namespace testing_support {

struct MeasuringWindow : ScriptedSession {
  MeasuringWindow() { boxes.Shown.clear(); }  // the start-up question

  // A tick of the timer, delivered as the running program delivers it: through the window's
  // connection, which reports an exception in the error box.
  static void Tick(QTimer* timer) {
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
  }

  std::vector<std::string> List() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form.ListBox1->count(); ++i) {
      lines.push_back(form.ListBox1->item(i)->text().toStdString());
    }
    return lines;
  }

  int Reads() const { return machine.CycleReadCount + machine.CounterReadCount; }

  TForm1 form{machine};
};

}  // namespace testing_support
