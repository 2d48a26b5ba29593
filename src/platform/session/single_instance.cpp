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
#include <functional>
#include <fcntl.h>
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
constexpr std::chrono::milliseconds kClaimLockWait{5000};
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

LocalSocketInstance::LocalSocketInstance(QString folder, QString name, QObject* parent)
    : SingleInstance(parent), folder_(std::move(folder)), name_(std::move(name)) {}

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
    if (listener_.valid()) {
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
    return listen() ? Claim::primary : Claim::unavailable;
}

bool LocalSocketInstance::listen() {
    const std::optional<sockaddr_un> address = socketAddress(socketPath());
    if (!address) {
        return false;
    }
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Linux gives the socket file the mode of the socket itself: closed to
    // others from the moment it exists.
    if (!fd.valid() || ::fchmod(fd.get(), 0600) != 0) {
        return false;
    }
    const auto bindTo = [&fd, &address] {
        return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    };
    if (!bindTo()) {
        if (errno != EADDRINUSE) {
            return false;
        }
        // Nobody answered on it just now, under the lock, so the file is
        // what a crashed copy left behind.
        if (::unlink(address->sun_path) != 0 || !bindTo()) {
            return false;
        }
    }
    if (::listen(fd.get(), kBacklog) != 0) {
        static_cast<void>(::unlink(address->sun_path));
        return false;
    }
    listener_ = std::move(fd);
    listenerNotifier_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
    connect(listenerNotifier_, &QSocketNotifier::activated, this, &LocalSocketInstance::acceptConnections);
    return true;
}

LocalSocketInstance::Forwarding LocalSocketInstance::forwardReopen() const {
    const std::optional<sockaddr_un> address = socketAddress(socketPath());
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
