#pragma once
// What the run is doing, on the progress line of the terminal its errors go to (ProgressLine.h):
// each step drawn in place, with the time it has left where that is known, and the line cleared
// once the step is done. When errors do not go to a terminal, the object shows nothing at all, so
// a run tells it every step either way.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "cli/allcpus/AllCpus.h"
#include "cli/allcpus/AllCpusProgressLine.h"
#include "cli/base/ProgressLine.h"

namespace cli {

class Progress {
 public:
  // On errors when toTerminal says that they go to a terminal, the time read from now. With a
  // redrawEvery above zero (the program's, not its tests'), a thread of the object redraws a
  // timed step that often, so that its time left counts down through a long wait.
  Progress(std::ostream& errors, bool toTerminal, SteadyNow now,
           std::chrono::milliseconds redrawEvery = std::chrono::milliseconds::zero());
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // "Test 2 of 5 (1 s each), about 4 s left": this test's wait and those after it; index counts
  // from 0.
  void TestStarting(int index, int tests, long double seconds);
  // "Waiting for the clocks' verdict, about 1 s left, at most 5 s": a step that usually takes
  // typical and never more than longest.
  void Timed(const std::string& what, std::chrono::duration<double> typical,
             std::chrono::duration<double> longest);
  // "Estimating the core clock...": what is under way, its length unknown.
  void Show(const std::string& what);
  // "Measuring every CPU...", and the event that redraws the line at each of MeasureAllCpus'
  // steps (AllCpusProgressLine.h); no event when nothing shows.
  AllCpusProgressEvent EveryCpu();
  void Clear();

  // Draws the timed step again with its time left now: what the thread does.
  void Redraw();

 private:
  // A step whose end is known: its text before the time left, and after.
  struct TimedStep {
    std::string Before;
    std::string After;
    std::chrono::steady_clock::time_point Start;
    std::chrono::duration<double> Length;
  };
  void DrawLocked(const std::string& what);
  void DrawTimedLocked();

  std::ostream* terminal_;  // null when nothing shows
  SteadyNow now_;
  std::optional<AllCpusProgressLine> cpus_;
  std::mutex mutex_;  // the line, between the run and the thread
  std::optional<TimedStep> timed_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread redraws_;
};

}  // namespace cli
