#pragma once
// The program's own exception family. Every failure that reaches the user is one of these, and
// its what() is the message the error box shows.

#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}

  // The whole message. what() ends at the first NUL character, and a message that quotes the
  // user's text may hold one.
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Arithmetic faults: the operation ends instead of producing an infinity or a NaN.
class FloatError : public Error {
 public:
  using Error::Error;
};

class DivisionByZero : public FloatError {
 public:
  DivisionByZero() : FloatError("Floating point division by zero") {}
};

class InvalidOperation : public FloatError {
 public:
  InvalidOperation() : FloatError("Invalid floating point operation") {}
};

class Overflow : public FloatError {
 public:
  Overflow() : FloatError("Floating point overflow") {}
};

// A text that is not the number it should be.
class ConversionError : public Error {
 public:
  using Error::Error;
};

}  // namespace platform
