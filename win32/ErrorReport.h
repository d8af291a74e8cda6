#pragma once
// The error report for an exception that would otherwise leave an event handler of the window.

// Shows the message of the exception being handled in the error report; call only inside a
// catch block. Exceptions that are not std::exception get a general message. Never throws.
void ShowCurrentException() noexcept;
