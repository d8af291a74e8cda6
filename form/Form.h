#pragma once
// The form's logic: its own state, the time base, and the published event handlers, written
// against the controls seam (Controls.h) and the boxes (Boxes.h) so that any front end can show
// it. No toolkit is named here.

#include <cstdint>
#include <string>

#include "form/Controls.h"
#include "form/SaveDialog.h"
#include "platform/Machine.h"
#include "timebase/Timedateu.h"

// The Start/End measurement between two handlers, from one Start to every End after it. Times
// are in seconds, frequencies in Hz; all of it is zero (the text empty) before the first Start.
struct IntervalMeasurement {
  long double CalibratedFrequency = 0;  // Start's calibration; scale of every cycle time
  long double CounterFrequency = 0;     // performance-counter ticks per second, at Start
  std::int64_t StartCount = 0;          // performance counter at the start point
  long double StartCycleSeconds = 0;
  std::int64_t EndCount = 0;  // performance counter at the latest end point
  long double EndCycleSeconds = 0;
  long double StartCounterSeconds = 0;
  long double EndCounterSeconds = 0;
  long double ElapsedCycleSeconds = 0;
  long double MeasuredFrequency = 0;
  std::string ResultText;  // MeasuredFrequency as the result list shows it
};

class Form {
 public:
  // Asks the processor question (FormCreate) on `controls`, which the front end has built from
  // the control table, and only after a Yes constructs the time base on `machine`. Any other
  // answer closes the window and ends the process with status 0. Both must outlive the form.
  Form(FormControls& controls, platform::Machine& machine);

 private:
  FormControls& controls_;
  // The machine the time base was given: Start and End read its performance counter themselves.
  platform::Machine& machine_;

 public:
  SaveDialog SaveDialog1;
  std::int32_t Started = 0;
  std::int32_t TestCount = 0;
  long double LastResult = 0;  // Hz, of the latest End
  IntervalMeasurement Interval;

 private:
  // The creation event comes before the time base, which is built only once the question has
  // been answered with Yes.
  bool created_;

 public:
  TimeDate TimeBase;

  // Published event handlers, in the window's order.
  void Button1Click();
  void Button3Click();
  void Button2Click();
  void Button4Click();
  void FormCreate();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button10Click();
  void Button9Click();
  void Button11Click();
  void Button12Click();
  void Button13Click();
  void Timer2Timer();

 private:
  // Start's work. Without a performance counter it changes nothing, stops `runTimer` first (when
  // given) so that a timed run does not repeat the refusal at every tick, shows the refusal and
  // returns false.
  bool TakeStartPoint(const Timer* runTimer);
  // Edit2's seconds as a timer period in milliseconds (TimedRuns.cpp).
  int PeriodMilliseconds() const;
};

// Which handler each control's click and each timer's tick runs: the window's connections,
// written once for every front end.
using FormHandler = void (Form::*)();

struct ClickRow {
  Control Button;
  FormHandler Handler;
};
struct TickRow {
  Timer Source;
  FormHandler Handler;
};

extern const ClickRow kClickHandlers[13];
extern const TickRow kTickHandlers[2];
