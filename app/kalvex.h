#pragma once
// The main window in Qt: every control of the form's table under its own name, the controls
// seam over them, and the form, whose handlers the controls' signals run.

#include <QWidget>
#include <memory>

#include "app/QtControls.h"
#include "form/AppMachine.h"
#include "form/Form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class Application;

class TForm1 : public QWidget {
 public:
  // Builds every control from the form's table, then builds the form, which asks the processor
  // question and only after a Yes constructs the time base on `machine`, which must outlive the
  // window. Any other answer ends the process with status 0. Form1 refers to the new window from
  // the start.
  explicit TForm1(platform::Machine& machine = AppMachine::Instance());

 private:
  // Stores the window in Form1 before anything else is built, so the creation event can use it,
  // and clears it again when the window goes, also when its construction fails.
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
  // Every control by its place in the table, for the seam.
  ControlWidgets widgets_{};
  bool components_;
  bool CreateComponents();
  std::unique_ptr<FormControls> controls_;

 public:
  // The form's state and handlers; its construction is the window's creation event.
  Form Logic;

 private:
  bool connected_;
  bool ConnectHandlers();
};

// The one main window, valid from the start of its construction until its destruction.
extern TForm1* Form1;

// The entry function's work: creates the window, shows it, runs the event loop until the
// window closes, and returns 0. An exception that leaves any of it is shown in the error report,
// and 0 is returned as well.
int RunProgram(Application& application, platform::Machine& machine = AppMachine::Instance());
