// Linked into the test programs of the Windows build. Marlock shows its
// fatal messages in a message box there, which would wait for a click that
// no test run gives; the tests read them on standard error instead, as on
// other systems. Standard error is put in binary mode so that a line ends in
// "\n" alone, as the expected texts have it (a death test's child process
// starts the program anew and runs this again).
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "MessagePresenter.h"

namespace {
const bool consoleReady = [] {
    _setmode(_fileno(stderr), _O_BINARY);
    platform::setMessagePresenter(platform::writeToStandardError);
    return true;
}();
} // namespace
#endif
