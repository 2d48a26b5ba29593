#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "files/owned_fd.h"
#include "log/log_sink.h"
#include "platform/readers/reopen_request.h"

class QSocketNotifier;

namespace dawnlet {

// One running copy per user. The first copy to claim becomes the primary and
// hears reopen requests; a later copy forwards a reopen request to it and
// should then exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,      // we are the one copy; `reopenRequested` may follow
        forwarded,    // another copy runs and was asked to reopen
        unreachable,  // another copy runs but could not be asked; exit all the same
        unavailable,  // no copy can be told apart from another; run alone without the guard
    };

    using QObject::QObject;
    ~SingleInstance() override = default;

    [[nodiscard]] virtual Claim claim() = 0;

signals:
    // A later launch asked the primary to show itself.
    void reopenRequested();
};

// SingleInstance over a Unix local socket named after the application id in
// the private runtime folder, e.g. $XDG_RUNTIME_DIR/org.dawnlet.Dawnlet.socket.
// The primary holds an exclusive lock on the file beside it
// (org.dawnlet.Dawnlet.lock; the folder itself when that file cannot be
// opened, e.g. when a directory sits there) for as long as it lives, so a
// second copy never runs beside it whatever the socket's fate: a later copy
// that finds the lock held forwards the request, or gives `unreachable`.
// A socket path longer than a socket address holds (a runtime folder of 200
// characters) is reached through /proc/self/fd instead.
// The primary accepts a connection only from a peer of the same uid and acts
// only on exactly `kReopenRequest`; longer or other input, or a connection
// that stays silent, is dropped. Whatever sits at the socket's path while
// nobody holds the lock is what a crashed copy (or someone else) left: a
// socket, regular file or FIFO is removed, the last two with a log entry.
// Every reason for running without the guard or without hearing requests is
// logged.
class LocalSocketInstance final : public SingleInstance {
    Q_OBJECT
public:
    // `folder` must be a private folder (see isPrivateFolder); `name` is the
    // application id.
    LocalSocketInstance(QString folder, QString name, LogSink& log, QObject* parent = nullptr);
    ~LocalSocketInstance() override;

    [[nodiscard]] Claim claim() override;

    // The socket's path in the folder, however long.
    [[nodiscard]] QString socketPath() const;

private:
    enum class Forwarding { delivered, nobodyListening, unanswered };

    [[nodiscard]] bool takeLock();
    [[nodiscard]] std::optional<QString> addressablePath();
    void clearSocketPlace(const QString& path);
    void listen(const QString& path);
    void acceptConnections();
    [[nodiscard]] Forwarding forwardReopen(const QString& path) const;

    QString folder_;
    QString name_;
    LogSink& log_;
    OwnedFd lock_;
    bool primary_ = false;
    // Keeps a long folder reachable as /proc/self/fd/N for the server's life.
    OwnedFd folderFd_;
    OwnedFd listener_;
    QSocketNotifier* listenerNotifier_ = nullptr;
};

}  // namespace dawnlet
