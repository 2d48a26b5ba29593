#pragma once

#include <QObject>

#include <memory>

#include "files/owned_fd.h"

class QSocketNotifier;

namespace dawnlet {

// Requests to end the program that come from outside it: logout, Ctrl-C,
// `kill`. The application answers them the way it answers its Quit item.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QuitSignals() override = default;

signals:
    // Delivered on the thread that owns this object, never inside a signal
    // handler. `signalNumber` is e.g. SIGTERM.
    void quitRequested(int signalNumber);
};

// SIGTERM, SIGINT and SIGHUP turned into `quitRequested`, through a pipe
// written by the handler and watched by the event loop. Only one may exist at
// a time (the handlers are process-wide); `install` gives nothing when one
// already exists or the pipe cannot be made. The old dispositions come back
// when it is destroyed.
class UnixQuitSignals final : public QuitSignals {
    Q_OBJECT
public:
    [[nodiscard]] static std::unique_ptr<UnixQuitSignals> install(QObject* parent = nullptr);
    ~UnixQuitSignals() override;

private:
    UnixQuitSignals(OwnedFd readEnd, QObject* parent);
    void drain();

    OwnedFd readEnd_;
    QSocketNotifier* notifier_;
};

}  // namespace dawnlet
