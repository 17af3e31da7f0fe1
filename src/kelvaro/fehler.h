// The error kinds of the domain rules. Every error carries its German message in what().
#pragma once

#include <stdexcept>
#include <string>

namespace kelvaro {

// A value that cannot be read or does not fit: an amount, a percentage, a date, a bonus scale.
// Entry fields and dialogs catch this kind and show the message.
class UngueltigerWert : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kelvaro
