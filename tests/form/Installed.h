#pragma once
// One of the program's replaceable parts (the boxes, the process's end) replaced for the life of
// the object, and what it replaced put back after. `install` installs its argument and returns
// what was installed before, as InstallBoxes and ReplaceProcessEnd do.

namespace testing_support {

template <class Part>
class Installed {
 public:
  Installed(Part (*install)(Part), Part part) : install_(install), previous_(install(part)) {}
  ~Installed() { install_(previous_); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  Part (*install_)(Part);
  Part previous_;
};

}  // namespace testing_support
