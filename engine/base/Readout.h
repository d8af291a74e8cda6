#pragma once
// A value read from the machine, or the one-line reason it could not be read here.

#include <optional>
#include <string>
#include <utility>

namespace engine {

template <typename T>
struct Readout {
  std::optional<T> Value;
  std::string Reason;  // set when Value is empty: why the machine did not give it

  static Readout Of(T value) { return Readout{std::move(value), {}}; }
  static Readout Missing(std::string reason) { return Readout{std::nullopt, std::move(reason)}; }
};

}  // namespace engine
