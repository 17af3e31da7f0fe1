// Root may write anywhere. For tests of files and folders the user may not write to: while an
// OhneRootRechte lives, a process running as root acts as user nobody, so that file modes deny
// access as they do to the shop's own user. POSIX only; a test that needs the switch skips when
// wirksam() is false.
#pragma once

#ifndef _WIN32

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace kelvaro::test {

class OhneRootRechte {
  public:
    OhneRootRechte() {
        if (geteuid() != 0) return;
        gewechselt_ = setegid(NOBODY) == 0 && seteuid(NOBODY) == 0;
        if (!gewechselt_ && setegid(0) != 0) std::abort();
    }
    ~OhneRootRechte() {
        if (gewechselt_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
    }
    OhneRootRechte(const OhneRootRechte&) = delete;
    OhneRootRechte& operator=(const OhneRootRechte&) = delete;
    // False when running as root and the switch was refused.
    bool wirksam() const { return geteuid() != 0; }

  private:
    static constexpr uid_t NOBODY = 65534;
    bool gewechselt_ = false;
};

}  // namespace kelvaro::test

#endif  // _WIN32
