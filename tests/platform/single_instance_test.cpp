/*
 * Runs several copies of the single-instance guard against one folder and checks which becomes the
 * primary and what reaches it. A copy calls claim() first; the primary then listens on a local
 * socket, and a later copy's claim sends it a request that comes out as reopenRequested. Both
 * copies mostly live in one process and thread, so the test has to let the event loop run, through
 * a spy's wait or qWait, before the primary can answer. Other tests put raw sockets, odd files in
 * the folder or a child under another uid in the second copy's place.
 */
#include "platform/session/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "support/recording_log.h"

namespace dawnlet {
namespace {

const QString kName = QStringLiteral("org.dawnlet.Test");

class SingleInstanceTest : public ::testing::Test {
protected:
    // The mode is set explicitly because mkdir's result depends on the umask, and claim() refuses
    // a folder that others can enter.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path() + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkdir(folder_));
        ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0700), 0);
    }

    // Declared in the fixture, so it outlives the instances a test creates in its body and is
    // deleted only after they are gone.
    QTemporaryDir dir_;
    QString folder_;
    testing::RecordingLog log_;
};

TEST_F(SingleInstanceTest, ASecondLaunchReachesTheFirst) {
    LocalSocketInstance first(folder_, kName, log_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    LocalSocketInstance second(folder_, kName, log_);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::forwarded);
    // wait() runs the event loop in which the first copy takes the connection, and counts only a
    // signal that arrives while it waits. The second's claim therefore has to return without the
    // first having emitted yet.
    ASSERT_TRUE(reopened.wait(10000));
    EXPECT_EQ(reopened.count(), 1);
}

TEST_F(SingleInstanceTest, JunkChangesNothingAndIsCutOff) {
    LocalSocketInstance first(folder_, kName, log_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    const QByteArray junk[] = {
        QByteArrayLiteral("hello"),                         // not the request
        QByteArrayLiteral("reopen\nreopen\n"),              // more than the request
        QByteArrayLiteral("REOPEN\n"),                      // not exactly it
        QByteArray(4096, 'x'),                              // a flood
    };
    for (const QByteArray& bytes : junk) {
        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        ASSERT_TRUE(peer.waitForConnected(10000));
        peer.write(bytes);
        peer.flush();
        QSignalSpy cutOff(&peer, &QLocalSocket::disconnected);
        // The primary hangs up on junk at once; only then is it certain
        // that the bytes were looked at.
        EXPECT_TRUE(cutOff.wait(10000)) << bytes.left(20).toStdString();
    }
    // Counted over all the peers together, so a single piece of junk taken for a request would
    // show here.
    EXPECT_EQ(reopened.count(), 0);

    // Still listening, and a real request after the junk counts once.
    LocalSocketInstance second(folder_, kName, log_);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::forwarded);
    ASSERT_TRUE(reopened.wait(10000));
    EXPECT_EQ(reopened.count(), 1);
}

// The peer connects and sends nothing, so no content can cause the hang-up. The primary has to end
// the connection by itself within the ten seconds waited here.
TEST_F(SingleInstanceTest, ASilentPeerIsCutOff) {
    LocalSocketInstance first(folder_, kName, log_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QLocalSocket peer;
    peer.connectToServer(first.socketPath());
    ASSERT_TRUE(peer.waitForConnected(10000));
    QSignalSpy cutOff(&peer, &QLocalSocket::disconnected);
    EXPECT_TRUE(cutOff.wait(10000));
}

TEST_F(SingleInstanceTest, ARequestInPiecesStillCounts) {
    LocalSocketInstance first(folder_, kName, log_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    QLocalSocket peer;
    peer.connectToServer(first.socketPath());
    ASSERT_TRUE(peer.waitForConnected(10000));
    peer.write("reo");
    peer.flush();
    // Gives the primary a turn to read "reo" on its own before the rest is sent. Without it both
    // parts could arrive in one read and the joining of "reo" and "pen\n" would go untested.
    QCoreApplication::processEvents();
    peer.write("pen\n");
    peer.flush();
    ASSERT_TRUE(reopened.wait(10000));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashIsTakenOver) {
    // A bound socket file that nobody listens on, as a killed copy leaves it.
    const QByteArray path = QFile::encodeName(folder_ + QLatin1Char('/') + kName + QStringLiteral(".socket"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the copied path is followed by a terminator; the strict comparison below leaves
    // room for at least that one byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // Binding creates the file, and closing the descriptor does not remove it. With no listen() in
    // between, a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));

    LocalSocketInstance first(folder_, kName, log_);
    EXPECT_EQ(first.claim(), SingleInstance::Claim::primary);
    LocalSocketInstance second(folder_, kName, log_);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::forwarded);
}

// Whatever the runtime folder holds, a second copy never runs beside the
// first, and what stands in the way is logged.
TEST_F(SingleInstanceTest, OneCopyWhateverTheFolderHolds) {
    using Claim = SingleInstance::Claim;
    // Builds the path the instance itself will use, so that an obstacle can be put there before
    // any copy has claimed.
    const auto socketAt = [](const QString& folder) { return folder + QLatin1Char('/') + kName + QStringLiteral(".socket"); };
    struct Case {
        const char* name;
        // Sets the folder up and gives the one to claim in.
        std::function<QString(const QString&)> prepare;
        // Runs after the first copy has claimed and before the second tries, for trouble that only
        // arises while a copy is running.
        std::function<void(const QString&)> whileFirstRuns;
        // "forwarded" means the request must arrive at the first copy. "unreachable" means the
        // second knows of the first but can't hand anything over, and has to log that.
        Claim second;
        std::string logged;  // the start of the first copy's log entry, if any
    };
    const auto same = [](const QString& folder) { return folder; };
    const auto nothing = [](const QString&) {};
    const Case cases[] = {
        {"a runtime folder too long for a socket address",
         [](const QString& folder) {
             // Adds 202 characters to the base, more than the 108 bytes Linux allows for a socket
             // path, while each folder name stays under the usual limit of 255.
             const QString longFolder = folder + QLatin1Char('/') + QString(100, QLatin1Char('a')) + QLatin1Char('/') +
                                        QString(100, QLatin1Char('b'));
             EXPECT_TRUE(QDir().mkpath(longFolder));
             EXPECT_EQ(::chmod(QFile::encodeName(longFolder).constData(), 0700), 0);
             return longFolder;
         },
         nothing, Claim::forwarded, ""},
        {"a directory at the socket's path",
         [&](const QString& folder) {
             // The first copy still becomes primary, only without a socket to be reached by. The
             // second must notice it all the same and give way, instead of becoming a second
             // primary.
             EXPECT_TRUE(QDir().mkdir(socketAt(folder)));
             return folder;
         },
         nothing, Claim::unreachable, "A later launch can't reach this copy"},
        {"a directory at the lock's path",
         [](const QString& folder) {
             // With no lock to be had, the first copy logs that and still claims, and the second
             // still finds it and hands over its request.
             EXPECT_TRUE(QDir().mkdir(folder + QLatin1Char('/') + kName + QStringLiteral(".lock")));
             return folder;
         },
         nothing, Claim::forwarded, "Can't open the lock"},
        {"a regular file at the socket's path",
         [&](const QString& folder) {
             // Opening for writing is enough to create the file. Unlike the directory, it is
             // expected to be removed, so the second copy can get through.
             QFile file(socketAt(folder));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return folder;
         },
         nothing, Claim::forwarded, "Removed a regular file in the socket's place"},
        {"a FIFO at the socket's path",
         [&](const QString& folder) {
             EXPECT_EQ(::mkfifo(QFile::encodeName(socketAt(folder)).constData(), 0600), 0);
             return folder;
         },
         nothing, Claim::forwarded, "Removed a FIFO in the socket's place"},
        {"the socket removed while the first runs", same,
         [&](const QString& folder) { EXPECT_TRUE(QFile::remove(socketAt(folder))); }, Claim::unreachable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString base = dir.path() + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkdir(base));
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0700), 0);
        // The folder to claim in may differ from the base: the first case returns a deeper one.
        const QString folder = c.prepare(base);

        // Each copy gets a log of its own, so the counts below can't mix what the two of them
        // wrote.
        testing::RecordingLog firstLog;
        LocalSocketInstance first(folder, kName, firstLog);
        ASSERT_EQ(first.claim(), Claim::primary);
        QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
        c.whileFirstRuns(folder);
        if (c.logged.empty()) {
            // The message after << is evaluated only when the check fails, and so only when there
            // is a first line to show.
            EXPECT_TRUE(firstLog.entries.empty()) << firstLog.lines().front();
        } else {
            EXPECT_EQ(firstLog.countStartingWith(c.logged), 1);
        }

        testing::RecordingLog secondLog;
        LocalSocketInstance second(folder, kName, secondLog);
        EXPECT_EQ(second.claim(), c.second);
        // In the unreachable cases no signal can come, so waiting would only use up the ten
        // seconds; the second copy's log is checked instead.
        if (c.second == Claim::forwarded) {
            EXPECT_TRUE(reopened.wait(10000));
        } else {
            EXPECT_EQ(secondLog.countStartingWith("Another copy runs"), 1);
        }
    }
}

TEST_F(SingleInstanceTest, TheSocketIsClosedToOthers) {
    LocalSocketInstance first(folder_, kName, log_);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Masks out all but the bits for group and others. A mode of 0600 gives 0, while 0660 would
    // give 060 and fail.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, AFolderOpenToOthersIsRefused) {
    // Group and others may now read and enter the folder. The claim must end as unavailable, not
    // as primary with a warning.
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0755), 0);
    LocalSocketInstance first(folder_, kName, log_);
    EXPECT_EQ(first.claim(), SingleInstance::Claim::unavailable);
}

// Connects as `uid` from a child process and sends the real request. The
// child's exit status: 0 when the primary hung up on it, 1 when it could not
// connect at all, 2 when the primary kept it waiting.
pid_t requestReopenAs(uid_t uid, const QString& socketPath) {
    // Converted before the fork, which leaves the child with little more than plain system calls
    // to make.
    const QByteArray path = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    // The parent leaves here, and so does a failed fork with -1, which the caller tells apart by
    // checking for a positive pid.
    if (child != 0) return child;
    // The group goes first: once the uid is no longer root's, the process may not change its group
    // any more. A status of 3 means that the switch itself failed.
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min(sizeof address.sun_path - 1, std::size_t(path.size())));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
    // Limits the read below to ten seconds. When the time runs out, read fails with EAGAIN, which
    // becomes status 2.
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (::write(fd, kReopenRequest.data(), kReopenRequest.size()) < 0) ::_exit(0);
    // The primary sends nothing back, so the read serves only to see the connection end. End of
    // file gives 0 and another error, such as a reset, counts as a hang-up too.
    char byte = 0;
    ::_exit(::read(fd, &byte, 1) >= 0 ? 0 : (errno == EAGAIN ? 2 : 0));
}

// With the folder and socket opened up to everyone (as a careless setup might
// leave them), the uid check alone still keeps another user out.
TEST(SingleInstance, AnotherUserIsTurnedAway) {
    // Only root may take on another uid, so the test is skipped for an ordinary user.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kNobody = 65534;
    testing::RecordingLog log;
    // Straight under /tmp, so that the other user can reach it once opened.
    char pattern[] = "/tmp/dawnlet-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const QString folder = QFile::decodeName(pattern);
    const auto setMode = [](const QString& path, mode_t mode) {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };

    {
        LocalSocketInstance first(folder, kName, log);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::primary);
        QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
        // Opened up only after the claim, which would refuse such a folder. From here on the file
        // modes no longer stop the other user from connecting.
        ASSERT_TRUE(setMode(folder, 0777) && setMode(first.socketPath(), 0777));

        const pid_t child = requestReopenAs(kNobody, first.socketPath());
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t ended = 0;
        // The primary lives in this thread, so a blocking waitpid would keep it from ever
        // answering the child. Polling with qWait lets its events run; 2000 rounds of 10 ms make
        // at least 20 seconds, longer than the child's own ten.
        for (int i = 0; i < 2000 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i) QTest::qWait(10);
        ASSERT_EQ(ended, child) << "the other user's request never finished";
        ASSERT_TRUE(WIFEXITED(status));
        // Status 1 would mean that the connection never came about, and then the missing signal
        // would prove nothing about the uid check.
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user could not even try";
        EXPECT_EQ(reopened.count(), 0);

        // The same request from our own user still counts.
        ASSERT_TRUE(setMode(folder, 0700));
        LocalSocketInstance second(folder, kName, log);
        EXPECT_EQ(second.claim(), SingleInstance::Claim::forwarded);
        ASSERT_TRUE(reopened.wait(10000));
        EXPECT_EQ(reopened.count(), 1);
    }
    // mkdtemp leaves the removal to the caller. The block above has ended by now, so both
    // instances are gone before their folder is.
    QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace dawnlet
