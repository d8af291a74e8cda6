#include "form/Form.h"

#include <string>

#include "form/Boxes.h"
#include "form/ProcessEnd.h"

namespace {

constexpr const char* kProcessorQuestion =
    "This program will work only on a computer with a Pentium (or compartible) processor. \n"
    "Has this computer a Pentium (or compartible) processor ? \n";
constexpr const char* kClosingMessage = " Program will be closed. ";
constexpr int kNoHelpContext = 0;

constexpr const char* kHelpText =
    "Use this program only with a Pentium (or compatible) processor. \n"
    "This program will test the frequency of  the CPU.  \n"
    " Press the button at the top of the form and wait some time. \n"
    " This test can not be stopped, check the time and number of the tests. \n"
    "Then the frequency will be shown. \n"
    "(To copy, press the right  mouse button in the edit field) \n"
    " The result may be uncertain about +- 0.0002 % \n"
    "The frequency the CPU works at \n"
    " may vary form the frequency printed on the CPU. \n"
    "( in most cases about  +- 0.1-0.2 % ) \n"
    " you can fill in a time, the longer the time, the more exact should be the result \n"
    " you can fill in the number of tests, the program should do \n"
    " about 1 test and 8 sec should be exact enough \n"
    " you can test the frequency of the CPU over a long time, while \n"
    "   running this program in the background \n"
    " but first make one test with 8 sec , the tests in the background may be uncertain \n"
    " Press Start and after a while End \n"
    " or press Constant time to make many tests in the background \n"
    " pressing Increasing time, the time increases with every test \n"
    " after this, you have to calculate mean and deviation form the ListBox \n"
    " running DOS programs while making tests in the background you may get wrong results \n"
    " This program compares the values of the clock cycle counter \n"
    " and the PerformanceCounter to calculate the frequency of the CPU \n"
    "  \n"
    " no warranty \n";

constexpr const char* kInfoCaption = "This program is written by Vorlan";

}  // namespace

Form::Form(FormControls& controls, platform::Machine& machine)
    : controls_(controls), machine_(machine), created_((FormCreate(), true)), TimeBase(machine) {}

void Form::FormCreate() {
  if (MessageDlg(kProcessorQuestion, mtConfirmation, {mbYes, mbNo}, kNoHelpContext) != mrYes) {
    ShowMessage(kClosingMessage);
    controls_.CloseWindow();
    EndProcess(0);
  }
  Started = 0;
  TestCount = 0;
}

void Form::Button2Click() {
  controls_.CloseWindow();
}

void Form::Button3Click() {
  ShowMessage(kHelpText);
}

void Form::Button4Click() {
  // The home page stands in the field so that it can be copied; the answer is of no use.
  InputBox(kInfoCaption,
           std::string("eMail: ") + CPUFREQ_AUTHOR_EMAIL + "    Hompage: ", CPUFREQ_HOMEPAGE);
}
