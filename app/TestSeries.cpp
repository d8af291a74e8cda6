#include "app/kalvex.h"

void TForm1::Button1Click(QObject* /*Sender*/) {}
