#include "app/Application.h"
#include "app/kalvex.h"

int main(int argc, char* argv[]) {
  Application application(argc, argv);
  return RunProgram(application);
}
