#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "files/owned_fd.h"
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
        unavailable,  // neither could be done; run alone without the guard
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
// The primary accepts a connection only from a peer of the same uid and acts
// only on exactly `kReopenRequest`; longer or other input, or a connection
// that stays silent, is dropped. A socket file that nobody listens on (left
// by a copy that crashed) is replaced; one whose owner is alive but does not
// answer is left alone and the claim is `unavailable`. Claims are serialised
// by a lock file beside the socket, so two copies started at once cannot
// both become primary.
class LocalSocketInstance final : public SingleInstance {
    Q_OBJECT
public:
    // `folder` must be a private folder (see isPrivateFolder); `name` is the
    // application id.
    LocalSocketInstance(QString folder, QString name, QObject* parent = nullptr);
    ~LocalSocketInstance() override;

    [[nodiscard]] Claim claim() override;

    [[nodiscard]] QString socketPath() const;

private:
    enum class Forwarding { delivered, nobodyListening, unanswered };

    [[nodiscard]] bool listen();
    void acceptConnections();
    [[nodiscard]] Forwarding forwardReopen() const;

    QString folder_;
    QString name_;
    OwnedFd listener_;
    QSocketNotifier* listenerNotifier_ = nullptr;
};

}  // namespace dawnlet
