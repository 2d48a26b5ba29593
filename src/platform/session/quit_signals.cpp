#include "platform/session/quit_signals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace dawnlet {
namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler may run on any thread at any moment; it touches only this.
std::atomic<int> writeEnd{-1};
std::array<struct sigaction, kQuitSignals.size()> previous{};

extern "C" void onQuitSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending quit; losing this byte is harmless.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

std::unique_ptr<UnixQuitSignals> UnixQuitSignals::install(QObject* parent) {
    if (writeEnd.load() >= 0) {
        return nullptr;
    }
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return nullptr;
    }
    writeEnd.store(ends[1]);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], &action, &previous[i]);
    }
    return std::unique_ptr<UnixQuitSignals>(new UnixQuitSignals(OwnedFd(ends[0]), parent));
}

UnixQuitSignals::UnixQuitSignals(OwnedFd readEnd, QObject* parent)
    : QuitSignals(parent),
      readEnd_(std::move(readEnd)),
      notifier_(new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &UnixQuitSignals::drain);
}

UnixQuitSignals::~UnixQuitSignals() {
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], &previous[i], nullptr);
    }
    // The handler holds the write end as a plain number; once it reads -1,
    // the end is ours alone to close.
    static_cast<void>(OwnedFd(writeEnd.exchange(-1)).close());
    notifier_->setEnabled(false);
    static_cast<void>(readEnd_.close());
}

void UnixQuitSignals::drain() {
    std::array<unsigned char, 16> bytes{};
    int last = 0;
    for (;;) {
        const auto count = ::read(readEnd_.get(), bytes.data(), bytes.size());
        if (count <= 0) {
            break;
        }
        last = bytes[static_cast<std::size_t>(count) - 1];
    }
    if (last != 0) {
        emit quitRequested(last);
    }
}

}  // namespace dawnlet
