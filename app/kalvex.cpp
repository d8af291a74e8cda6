#include "app/kalvex.h"

#include <QPushButton>
#include <QTimer>
#include <exception>

#include "app/Application.h"
#include "app/Dispatch.h"

TForm1* Form1 = nullptr;

TForm1::Registration::Registration(TForm1* form) : form_(form) {
  Form1 = form;
}

TForm1::Registration::~Registration() {
  if (Form1 == form_) {
    Form1 = nullptr;
  }
}

TForm1::TForm1(platform::Machine& machine)
    : registration_(this),
      components_(CreateComponents()),
      controls_(MakeQtControls(*this, widgets_, *Timer1, *Timer2)),
      Logic(*controls_, machine),
      connected_(ConnectHandlers()) {}

bool TForm1::ConnectHandlers() {
  for (const ClickRow& row : kClickHandlers) {
    ConnectHandler(qobject_cast<QPushButton*>(widgets_[static_cast<std::size_t>(row.Button)]),
                   &QPushButton::clicked, &Logic, row.Handler);
  }
  for (const TickRow& row : kTickHandlers) {
    ConnectHandler(row.Source == Timer::Timer1 ? Timer1 : Timer2, &QTimer::timeout, &Logic,
                   row.Handler);
  }
  return true;
}

int RunProgram(Application& application, platform::Machine& machine) {
  try {
    TForm1 form(machine);
    form.show();
    application.exec();
  } catch (const std::exception& error) {
    Application::ShowException(error);
  }
  return 0;
}
