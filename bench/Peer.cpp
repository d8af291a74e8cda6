#include "bench/Peer.h"

#ifdef CPUFREQ_BENCH_ABSEIL
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "absl/base/internal/sysinfo.h"
#endif

namespace bench {

#ifdef CPUFREQ_BENCH_ABSEIL

std::string PeerName() {
  return "abseil";
}

std::optional<PeerEstimate> PeerEstimateHz() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    const auto start = std::chrono::steady_clock::now();
    const double figures[2] = {
        absl::base_internal::NominalCPUFrequency(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    const bool written =
        write(pipeEnds[1], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    _exit(written ? 0 : 1);
  }
  close(pipeEnds[1]);
  double figures[2] = {0, 0};
  const bool read =
      ::read(pipeEnds[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return PeerEstimate{figures[0], figures[1]};
}

#else

std::string PeerName() {
  return "";
}

std::optional<PeerEstimate> PeerEstimateHz() {
  return std::nullopt;
}

#endif

}  // namespace bench
