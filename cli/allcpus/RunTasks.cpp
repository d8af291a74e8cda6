/*
 * Runs a batch of tasks either on a thread apiece or in sequence on the caller's thread. The
 * threaded way keeps each task's exception in a slot of its own and rethrows the first in task
 * order, not in time. The sequential way lets an exception through at once, which skips the tasks
 * after it.
 */
#include "cli/allcpus/RunTasks.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace cli {

namespace {

// Runs task, keeping what it throws for the caller.
void RunKeepingFailure(const Task& task, std::exception_ptr& failure) {
  try {
    task();
  } catch (...) {
    failure = std::current_exception();
  }
}

void ThrowFirst(const std::vector<std::exception_ptr>& failures) {
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
}

}  // namespace

void RunAtOnce(const std::vector<Task>& tasks, const Tick& tick) {
  std::vector<std::exception_ptr> failures(tasks.size());
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t endedCount = 0;
  std::vector<std::thread> threads;
  threads.reserve(tasks.size());
  std::vector<std::size_t> notStarted;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    try {
      threads.emplace_back([&, i] {
        RunKeepingFailure(tasks[i], failures[i]);
        const std::lock_guard lock(mutex);
        ++endedCount;
        ended.notify_one();
      });
    } catch (const std::system_error&) {
      notStarted.push_back(i);
    }
  }
  {
    std::unique_lock lock(mutex);
    // The count is compared with the threads that did start, so a task left in notStarted cannot
    // keep this wait from ending.
    while (!ended.wait_for(lock, kTickInterval, [&] { return endedCount == threads.size(); })) {
      if (tick) {
        // Unlocked during the tick, so that tasks ending meanwhile can count themselves.
        lock.unlock();
        tick();
        lock.lock();
      }
    }
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const std::size_t i : notStarted) {
    RunKeepingFailure(tasks[i], failures[i]);
  }
  ThrowFirst(failures);
}

void RunInTurn(const std::vector<Task>& tasks, const Tick& tick) {
  for (const Task& task : tasks) {
    task();
    if (tick) {
      tick();
    }
  }
}

}  // namespace cli
