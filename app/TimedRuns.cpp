#include "app/kalvex.h"

void TForm1::Button11Click(QObject* /*Sender*/) {}

void TForm1::Button12Click(QObject* /*Sender*/) {}

void TForm1::Button13Click(QObject* /*Sender*/) {}

void TForm1::Timer2Timer(QObject* /*Sender*/) {}
