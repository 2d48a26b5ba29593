#include "platform/session/single_instance.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "files/owned_fd.h"
#include "platform/folders/user_folders.h"

// Plain sockets rather than Qt's local ones: those come with Qt's network
// library and the Kerberos and proxy libraries it loads, some 1.7 MB
// resident for a few bytes a launch.

namespace dawnlet {
namespace {

constexpr std::size_t kRequestSize = kReopenRequest.size();
// A peer that connects and then says nothing must not hold a slot forever.
constexpr int kSilentPeerMs = 2000;
constexpr int kClientWaitMs = 2000;
// How long a later copy keeps asking a copy that holds the lock but does not
// listen yet, as when both were started at once.
constexpr std::chrono::milliseconds kClaimPatience{5000};

constexpr int kBacklog = 16;

[[nodiscard]] bool peerIsSameUser(int descriptor) {
    if (descriptor < 0) {
        return false;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::getuid();
}

// The socket's address, or nothing when the path is too long for one.
[[nodiscard]] std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return address;
}

// Waits for `events` on `fd` for up to `timeoutMs`; whether they came.
[[nodiscard]] bool waitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready > 0) return (entry.revents & (events | POLLERR | POLLHUP)) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

[[nodiscard]] std::string utf8(const QString& text) { return text.toStdString(); }

[[nodiscard]] std::string errorText(int error) { return std::strerror(error); }

[[nodiscard]] const char* kindOf(mode_t mode) {
    if (S_ISREG(mode)) return "regular file";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISLNK(mode)) return "symbolic link";
    return "file";
}

// One accepted peer, read as its bytes come, until it has said the request,
// said something else, hung up or kept silent too long; then it goes, and
// the connection with it.
class PeerReader final : public QObject {
public:
    PeerReader(OwnedFd fd, std::function<void()> requested, QObject* parent)
        : QObject(parent),
          fd_(std::move(fd)),
          requested_(std::move(requested)),
          notifier_(new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this)) {
        connect(notifier_, &QSocketNotifier::activated, this, &PeerReader::read);
        QTimer::singleShot(kSilentPeerMs, this, &PeerReader::finish);
    }

    void read() {
        // At most one byte past the request: enough to tell it from longer input.
        std::array<char, kRequestSize + 1> buffer{};
        bool hungUp = false;
        while (received_.size() <= kRequestSize) {
            const ssize_t count = ::recv(fd_.get(), buffer.data(), kRequestSize + 1 - received_.size(), 0);
            if (count > 0) {
                received_.append(buffer.data(), static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            hungUp = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        switch (readReopenRequest(received_)) {
        case RequestReading::complete:
            finish();
            if (requested_) requested_();
            return;
        case RequestReading::refused:
            finish();
            return;
        case RequestReading::incomplete:
            if (hungUp) finish();
            return;  // wait for the rest
        }
    }

private:
    void finish() {
        notifier_->setEnabled(false);
        static_cast<void>(fd_.close());
        deleteLater();
    }

    OwnedFd fd_;
    std::function<void()> requested_;
    QSocketNotifier* notifier_;
    std::string received_;
};

}  // namespace

LocalSocketInstance::LocalSocketInstance(QString folder, QString name, LogSink& log, QObject* parent)
    : SingleInstance(parent), folder_(std::move(folder)), name_(std::move(name)), log_(log) {}

LocalSocketInstance::~LocalSocketInstance() {
    // The next copy then finds no socket at all rather than a dead one.
    if (listener_.valid()) {
        listenerNotifier_->setEnabled(false);
        static_cast<void>(::unlink(QFile::encodeName(socketPath()).constData()));
    }
}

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
    const auto failed = [this](const char* step) {
        log_.log("A later launch can't reach this copy, can't " + std::string(step) + " at " + utf8(socketPath()) +
                 ": " + errorText(errno));
    };
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address) {
        errno = ENAMETOOLONG;
        failed("listen");
        return;
    }
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Linux gives the socket file the mode of the socket itself: closed to
    // others from the moment it exists.
    if (!fd.valid() || ::fchmod(fd.get(), 0600) != 0) {
        failed("make a socket");
        return;
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        failed("listen");
        return;
    }
    if (::listen(fd.get(), kBacklog) != 0) {
        failed("listen");
        static_cast<void>(::unlink(address->sun_path));
        return;
    }
    listener_ = std::move(fd);
    listenerNotifier_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    connect(listenerNotifier_, &QSocketNotifier::activated, this, &LocalSocketInstance::acceptConnections);
}

LocalSocketInstance::Forwarding LocalSocketInstance::forwardReopen(const QString& path) const {
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address) {
        return Forwarding::unanswered;
    }
    const OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return Forwarding::unanswered;
    }
    // A listener with its backlog full answers "try again": busy, not gone,
    // so it is given the same while as any other wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientWaitMs);
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED) {
            return Forwarding::nobodyListening;
        }
        if ((errno != EAGAIN && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            return Forwarding::unanswered;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!peerIsSameUser(fd.get())) {
        return Forwarding::unanswered;
    }
    std::size_t sent = 0;
    while (sent < kRequestSize) {
        const ssize_t count = ::send(fd.get(), kReopenRequest.data() + sent, kRequestSize - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd.get(), POLLOUT, kClientWaitMs)) {
            continue;
        } else {
            return Forwarding::unanswered;
        }
    }
    // What was sent stays for the primary to read after we have gone.
    return Forwarding::delivered;
}

void LocalSocketInstance::acceptConnections() {
    for (;;) {
        OwnedFd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!peer.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // The socket stays readable after any other failure (no
            // descriptors left, say), and would be reported again at once,
            // for good: the guard gives up rather than spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK) listenerNotifier_->setEnabled(false);
            return;
        }
        if (!peerIsSameUser(peer.get())) {
            continue;
        }
        auto* reader = new PeerReader(std::move(peer), [this] { emit reopenRequested(); }, this);
        // Whatever came with the connection is read at once.
        reader->read();
    }
}

}  // namespace dawnlet
