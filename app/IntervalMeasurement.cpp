#include "app/kalvex.h"

void TForm1::Button7Click(QObject* /*Sender*/) {}

void TForm1::Button8Click(QObject* /*Sender*/) {}
