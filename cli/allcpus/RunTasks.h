#pragma once
// How --all-cpus runs the measurements of one round: every task at once, each on a thread of its
// own (the command), or one after another on the calling thread (a scripted machine, which is a
// single thread's script, and a comparison of the two schedules).

#include <chrono>
#include <functional>
#include <vector>

namespace cli {

using Task = std::function<void()>;
// Told on the calling thread while the tasks run, so that it can show how far they have got.
using Tick = std::function<void()>;
using RunTasks = std::function<void(const std::vector<Task>& tasks, const Tick& tick)>;

// How often RunAtOnce ticks while it waits.
inline constexpr std::chrono::milliseconds kTickInterval{250};

// Starts a thread for each task and waits for them all, ticking every kTickInterval meanwhile.
// A task whose thread cannot be made (the system's limit on threads) runs after the others have
// ended, so that none is left out. When tasks throw, the first one's exception is thrown once all
// have ended.
void RunAtOnce(const std::vector<Task>& tasks, const Tick& tick);

// Runs the tasks in order on the calling thread, ticking after each.
void RunInTurn(const std::vector<Task>& tasks, const Tick& tick);

}  // namespace cli
