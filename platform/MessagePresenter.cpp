#include "MessagePresenter.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<MessagePresenter> installed{nullptr};
}

void setMessagePresenter(MessagePresenter presenter) { installed = presenter; }

void presentMessage(const char* text) {
    if (MessagePresenter presenter = installed.load()) {
        presenter(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

} // namespace platform
