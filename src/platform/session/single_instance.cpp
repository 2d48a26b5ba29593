#include "platform/session/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "files/owned_fd.h"
#include "platform/folders/user_folders.h"

namespace dawnlet {
namespace {

constexpr qint64 kRequestSize = static_cast<qint64>(kReopenRequest.size());
// A peer that connects and then says nothing must not hold a slot forever.
constexpr int kSilentPeerMs = 2000;
constexpr int kClientWaitMs = 2000;
constexpr std::chrono::milliseconds kClaimLockWait{5000};

[[nodiscard]] bool peerIsSameUser(qintptr descriptor) {
    if (descriptor < 0) {
        return false;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::getuid();
}

// An exclusive flock on a file beside the socket, held while claiming. The
// kernel drops it when its holder dies, so a crash never leaves it stale,
// and unlike a lock file it needs no sync to disk.
class ClaimLock {
public:
    explicit ClaimLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {}

    [[nodiscard]] bool acquire(std::chrono::milliseconds patience) const {
        if (!fd_.valid()) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    OwnedFd fd_;
};

void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

}  // namespace

LocalSocketInstance::LocalSocketInstance(QString folder, QString name, QObject* parent)
    : SingleInstance(parent), folder_(std::move(folder)), name_(std::move(name)) {}

LocalSocketInstance::~LocalSocketInstance() = default;

QString LocalSocketInstance::socketPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket");
}

SingleInstance::Claim LocalSocketInstance::claim() {
    if (server_) {
        return Claim::primary;
    }
    if (!isPrivateFolder(QFile::encodeName(folder_).toStdString())) {
        return Claim::unavailable;
    }
    const ClaimLock lock(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    if (!lock.acquire(kClaimLockWait)) {
        return Claim::unavailable;
    }
    switch (forwardReopen()) {
    case Forwarding::delivered:
        return Claim::forwarded;
    case Forwarding::unanswered:
        // Somebody holds the socket but does not take calls: leave it be.
        return Claim::unavailable;
    case Forwarding::nobodyListening:
        break;
    }

    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    if (!server->listen(path)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError) {
            return Claim::unavailable;
        }
        // Nobody answered on it just now, under the lock, so the file is
        // what a crashed copy left behind.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            return Claim::unavailable;
        }
    }
    server_ = std::move(server);
    connect(server_.get(), &QLocalServer::newConnection, this, &LocalSocketInstance::acceptConnections);
    return Claim::primary;
}

LocalSocketInstance::Forwarding LocalSocketInstance::forwardReopen() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kClientWaitMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
                   ? Forwarding::nobodyListening
                   : Forwarding::unanswered;
    }
    if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return Forwarding::unanswered;
    }
    socket.write(kReopenRequest.data(), kRequestSize);
    if (!socket.waitForBytesWritten(kClientWaitMs)) {
        socket.abort();
        return Forwarding::unanswered;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kClientWaitMs);
    }
    return Forwarding::delivered;
}

void LocalSocketInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            drop(socket);
            continue;
        }
        // Bounds what a talkative peer can make us buffer.
        socket->setReadBufferSize(kRequestSize + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSilentPeerMs, socket, [socket] { drop(socket); });
        if (socket->bytesAvailable() > 0) {
            readRequest(socket);
        }
    }
}

void LocalSocketInstance::readRequest(QLocalSocket* socket) {
    const QByteArray seen = socket->peek(kRequestSize + 1);
    switch (readReopenRequest(std::string_view(seen.constData(), static_cast<std::size_t>(seen.size())))) {
    case RequestReading::complete:
        socket->readAll();
        socket->disconnectFromServer();
        socket->deleteLater();
        emit reopenRequested();
        return;
    case RequestReading::refused:
        drop(socket);
        return;
    case RequestReading::incomplete:
        return;  // wait for the rest
    }
}

}  // namespace dawnlet
