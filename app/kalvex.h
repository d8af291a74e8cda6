#pragma once
// The main window: every control of the form under its own name, the time base, and the
// published event handlers. The handlers of the test series, the result list, the interval
// measurement and the timed runs live in files of their own.

#include <QWidget>
#include <cstdint>
#include <string>

#include "app/AppMachine.h"
#include "timebase/Timedateu.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class Application;
class SaveFileDialog;

class TForm1 : public QWidget {
 public:
  // Builds every control, then asks the processor question (FormCreate), and only after a Yes
  // constructs the time base on `machine`, which must outlive the window. Any other answer ends
  // the process with status 0. Form1 refers to the new window from the start.
  explicit TForm1(platform::Machine& machine = AppMachine::Instance());

 private:
  // Stores the window in Form1 before anything else is built, so FormCreate can use it, and
  // clears it again when the window goes, also when its construction fails.
  class Registration {
   public:
    explicit Registration(TForm1* form);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

   private:
    TForm1* form_;
  };
  Registration registration_;

 public:
  // The controls, created in CreateComponents with the window (or GroupBox1) as parent, which
  // owns and destroys them.
  QPushButton* Button1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QLabel* Label3 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QPushButton* Button5 = nullptr;
  SaveFileDialog* SaveDialog1 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button8 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* Button9 = nullptr;
  QPushButton* Button10 = nullptr;
  QLabel* Label9 = nullptr;
  QPushButton* Button11 = nullptr;
  QTimer* Timer1 = nullptr;
  QPushButton* Button12 = nullptr;
  QTimer* Timer2 = nullptr;
  QPushButton* Button13 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel* Label10 = nullptr;

 private:
  // The form's own construction: the controls, then the creation event. It comes before the
  // time base, which is built only once the question has been answered with Yes.
  bool created_;
  bool CreateForm();
  void CreateComponents();

 public:
  TimeDate TimeBase;
  // No initialisers: FormCreate sets both, and it runs before their place in the order.
  std::int32_t Started;
  std::int32_t TestCount;
  long double LastResult = 0;  // Hz, of the latest End

  // Published event handlers. Each ignores its sender.
  void Button1Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void FormCreate(QObject* Sender);
  void Button5Click(QObject* Sender);
  void Button6Click(QObject* Sender);
  void Button7Click(QObject* Sender);
  void Button8Click(QObject* Sender);
  void Button10Click(QObject* Sender);
  void Button9Click(QObject* Sender);
  void Button11Click(QObject* Sender);
  void Button12Click(QObject* Sender);
  void Button13Click(QObject* Sender);
  void Timer2Timer(QObject* Sender);

 private:
  // The machine the time base was given: Start and End read its performance counter themselves.
  platform::Machine& machine_;
  // Start's work. Without a performance counter it changes nothing, stops `runTimer` first (when
  // given) so that a timed run does not repeat the refusal at every tick, shows the refusal and
  // returns false.
  bool TakeStartPoint(QTimer* runTimer);
};

// The one main window, valid from the start of its construction until its destruction.
extern TForm1* Form1;

// The entry function's work: creates the window, shows it, runs the event loop until the
// window closes, and returns 0. An exception that leaves any of it is shown in the error report,
// and 0 is returned as well.
int RunProgram(Application& application, platform::Machine& machine = AppMachine::Instance());

// The Start/End measurement's state, kept between the handlers for the whole run of the program.
// Times are in seconds, frequencies in Hz.
extern long double CalibratedFrequency;  // Start's calibration; scale of every cycle time
extern long double CounterFrequency;     // performance-counter ticks per second, at Start
extern std::int64_t StartCount;          // performance counter at the start point
extern long double StartCycleSeconds;
extern std::int64_t EndCount;  // performance counter at the latest end point
extern long double EndCycleSeconds;
extern long double StartCounterSeconds;
extern long double EndCounterSeconds;
extern long double ElapsedCycleSeconds;
extern long double MeasuredFrequency;
extern std::string ResultText;  // MeasuredFrequency as the result list shows it
// Puts all of it back as at program start (zero, the text empty): for tests, which build many
// windows in one process.
void ResetIntervalMeasurement();
