// Prints the decimal separator that the number texts take from the environment: started by the
// tests with an environment of their choosing, since the separator is read once per process.

#include <cstdio>

#include "platform/NumberText.h"

int main() {
  std::printf("%c\n", platform::DecimalSeparator());
  return 0;
}
