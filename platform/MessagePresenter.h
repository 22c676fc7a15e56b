// Shows a message to the user and waits until it is acknowledged. A program
// with windows installs a presenter that opens a message box; until one is
// installed the message goes to the platform's default: on Windows a message
// box with an OK button, elsewhere standard error as one line.
#ifndef MARLOCK_MESSAGE_PRESENTER_H
#define MARLOCK_MESSAGE_PRESENTER_H

#if defined(_WIN32)
#  if defined(MARLOCK_PLATFORM_STATIC)
#    define MARLOCK_PLATFORM_EXPORT
#  elif defined(MARLOCK_PLATFORM_BUILDING)
#    define MARLOCK_PLATFORM_EXPORT __declspec(dllexport)
#  else
#    define MARLOCK_PLATFORM_EXPORT __declspec(dllimport)
#  endif
#else
#  define MARLOCK_PLATFORM_EXPORT __attribute__((visibility("default")))
#endif

namespace platform {

using MessagePresenter = void (*)(const char* text);

// Installs `presenter` for every later message; nullptr goes back to the
// platform's default.
MARLOCK_PLATFORM_EXPORT void setMessagePresenter(MessagePresenter presenter);

// Shows `text` with a single acknowledgement and returns once it is given.
MARLOCK_PLATFORM_EXPORT void presentMessage(const char* text);

// A presenter that writes `text` as one line to standard error: the default
// outside Windows, and what console programs and tests install on Windows,
// where the default is a message box.
MARLOCK_PLATFORM_EXPORT void writeToStandardError(const char* text);

} // namespace platform

#endif
