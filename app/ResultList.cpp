#include "app/kalvex.h"

void TForm1::Button5Click(QObject* /*Sender*/) {}

void TForm1::Button6Click(QObject* /*Sender*/) {}

void TForm1::Button10Click(QObject* /*Sender*/) {}

void TForm1::Button9Click(QObject* /*Sender*/) {}
