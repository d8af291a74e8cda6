#include "engine/machine/Host.h"

namespace engine {

CpuDeclarations ReadCpuDeclarations(Host& host) {
  return DeclarationsFrom([&host](std::uint32_t leaf) { return host.Cpuid(leaf); });
}

}  // namespace engine
