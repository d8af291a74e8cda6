#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/allcpus/RunTasks.h"

namespace {

// Long enough never to pass on a working machine; it only keeps a broken schedule from hanging.
constexpr std::chrono::seconds kNever{60};

// A meeting point: each task arrives and waits for the others, so that all of them arriving
// shows that they ran at once.
struct Meeting {
  std::mutex Mutex;
  std::condition_variable Changed;
  int Arrived = 0;
  bool Ticked = false;

  bool ArriveAndWaitFor(int count) {
    std::unique_lock lock(Mutex);
    ++Arrived;
    Changed.notify_all();
    return Changed.wait_for(lock, kNever, [&] { return Arrived >= count; });
  }
};

TEST(RunTasksTest, AtOnceRunsEveryTaskOnAThreadOfItsOwnAtTheSameTime) {
  constexpr int kTasks = 16;
  Meeting meeting;
  std::vector<int> met(kTasks, 0);
  std::vector<cli::Task> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.emplace_back([&, i] { met[i] = meeting.ArriveAndWaitFor(kTasks) ? 1 : 0; });
  }
  cli::RunAtOnce(tasks, {});
  EXPECT_EQ(met, std::vector<int>(kTasks, 1));
}

TEST(RunTasksTest, AtOnceTicksOnTheCallingThreadWhileTheTasksRun) {
  Meeting meeting;
  const std::thread::id caller = std::this_thread::get_id();
  bool tickedOnCaller = true;
  bool sawTick = false;
  cli::RunAtOnce({[&] {
                   std::unique_lock lock(meeting.Mutex);
                   sawTick = meeting.Changed.wait_for(lock, kNever, [&] { return meeting.Ticked; });
                 }},
                 [&] {
                   tickedOnCaller = tickedOnCaller && std::this_thread::get_id() == caller;
                   const std::lock_guard lock(meeting.Mutex);
                   meeting.Ticked = true;
                   meeting.Changed.notify_all();
                 });
  EXPECT_TRUE(sawTick);
  EXPECT_TRUE(tickedOnCaller);
}

TEST(RunTasksTest, AFailingTaskLeavesTheOthersToEndAndItsFailureComesOut) {
  // At once, every task runs whatever another does; in turn, the failure ends the run there.
  const struct {
    const char* Case;
    cli::RunTasks Run;
    std::vector<int> Ran;
  } rows[] = {
      {"at once", cli::RunAtOnce, {1, 1, 1}},
      {"in turn", cli::RunInTurn, {1, 1, 0}},
  };
  for (const auto& row : rows) {
    std::vector<int> ran(3, 0);
    try {
      row.Run({[&] { ran[0] = 1; },
               [&] {
                 ran[1] = 1;
                 throw std::runtime_error("second");
               },
               [&] { ran[2] = 1; }},
              {});
      ADD_FAILURE() << row.Case << ": no failure came out";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "second") << row.Case;
    }
    EXPECT_EQ(ran, row.Ran) << row.Case;
  }
}

TEST(RunTasksTest, InTurnRunsInOrderOnTheCallingThreadTickingAfterEach) {
  std::string trace;
  cli::RunInTurn({[&] { trace += "a"; }, [&] { trace += "b"; }}, [&] { trace += "."; });
  EXPECT_EQ(trace, "a.b.");
}

}  // namespace
