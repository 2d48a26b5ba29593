#include "platform/session/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <string>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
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
// How long a later copy keeps asking a copy that holds the lock but does not
// listen yet, as when both were started at once.
constexpr std::chrono::milliseconds kClaimPatience{5000};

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

[[nodiscard]] std::string utf8(const QString& text) { return text.toStdString(); }

[[nodiscard]] std::string errorText(int error) { return std::strerror(error); }

[[nodiscard]] const char* kindOf(mode_t mode) {
    if (S_ISREG(mode)) return "regular file";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISLNK(mode)) return "symbolic link";
    return "file";
}

void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

}  // namespace

LocalSocketInstance::LocalSocketInstance(QString folder, QString name, LogSink& log, QObject* parent)
    : SingleInstance(parent), folder_(std::move(folder)), name_(std::move(name)), log_(log) {}

LocalSocketInstance::~LocalSocketInstance() = default;

QString LocalSocketInstance::socketPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket");
}

SingleInstance::Claim LocalSocketInstance::claim() {
    if (primary_) {
        return Claim::primary;
    }
    if (!isPrivateFolder(QFile::encodeName(folder_).toStdString())) {
        log_.log("Can't make sure only one copy runs: " + utf8(folder_) + " is not a private folder of ours");
        return Claim::unavailable;
    }
    if (!lock_.valid() && !takeLock()) {
        return Claim::unavailable;
    }
    const std::optional<QString> path = addressablePath();
    // The primary holds the lock for its whole life, so a held lock means a
    // copy runs even when its socket is gone or was never made.
    const auto deadline = std::chrono::steady_clock::now() + kClaimPatience;
    for (;;) {
        if (::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0) {
            primary_ = true;
            if (path) {
                clearSocketPlace(*path);
                listen(*path);
            }
            return Claim::primary;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            log_.log("Can't make sure only one copy runs: can't lock " + utf8(folder_) + ": " + errorText(errno));
            return Claim::unavailable;
        }
        if (path && forwardReopen(*path) == Forwarding::delivered) {
            return Claim::forwarded;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    log_.log("Another copy runs but did not take the request to show its window at " +
             utf8(path.value_or(socketPath())) + "; this one ends");
    return Claim::unreachable;
}

bool LocalSocketInstance::takeLock() {
    const QString lockPath = folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
    OwnedFd file(::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.valid()) {
        lock_ = std::move(file);
        return true;
    }
    // Whatever blocks the lock file blocks it for every copy alike, so they
    // all meet on the folder instead.
    const int error = errno;
    OwnedFd folder(::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!folder.valid()) {
        log_.log("Can't make sure only one copy runs: can't open " + utf8(lockPath) + " (" + errorText(error) +
                 ") nor its folder (" + errorText(errno) + ")");
        return false;
    }
    log_.log("Can't open the lock " + utf8(lockPath) + " (" + errorText(error) + "), locking its folder instead");
    lock_ = std::move(folder);
    return true;
}

std::optional<QString> LocalSocketInstance::addressablePath() {
    const QString path = socketPath();
    if (static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path)) {
        return path;
    }
    if (!folderFd_.valid()) {
        folderFd_ = OwnedFd(::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    }
    if (!folderFd_.valid()) {
        log_.log("Can't reach the socket " + utf8(path) + ", too long a path, nor its folder: " + errorText(errno));
        return std::nullopt;
    }
    return QStringLiteral("/proc/self/fd/%1/").arg(folderFd_.get()) + name_ + QStringLiteral(".socket");
}

void LocalSocketInstance::clearSocketPlace(const QString& path) {
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return;  // nothing there, or nothing we delete; listen() says why it fails
    }
    // Nobody holds the lock, so a socket there is what a crashed copy left.
    if (::unlink(encoded.constData()) != 0) {
        log_.log("Can't remove the " + std::string(S_ISSOCK(info.st_mode) ? "socket" : kindOf(info.st_mode)) +
                 " at " + utf8(socketPath()) + ": " + errorText(errno));
    } else if (!S_ISSOCK(info.st_mode)) {
        log_.log("Removed a " + std::string(kindOf(info.st_mode)) + " in the socket's place " + utf8(socketPath()));
    }
}

void LocalSocketInstance::listen(const QString& path) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        log_.log("A later launch can't reach this copy, can't listen at " + utf8(socketPath()) + ": " +
                 utf8(server->errorString()));
        return;
    }
    server_ = std::move(server);
    connect(server_.get(), &QLocalServer::newConnection, this, &LocalSocketInstance::acceptConnections);
}

LocalSocketInstance::Forwarding LocalSocketInstance::forwardReopen(const QString& path) const {
    QLocalSocket socket;
    socket.connectToServer(path);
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
