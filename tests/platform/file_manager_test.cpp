/*
 * Runs revealInFileManager on a message bus started for the suite and looks at which of two
 * recorders it reaches. FakeFileManager keeps the calls that arrive over the bus, while UrlCatcher
 * keeps the file URLs that would otherwise open in a desktop program. The bus, the temporary
 * folder and the application are shared by the whole suite, so a test that claims a bus name has
 * to give it back. Results that arrive through the event loop are awaited with processEventsUntil.
 */
#include "platform/desktop/file_manager.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>

namespace dawnlet {
namespace {

namespace fs = std::filesystem;

// A bus of our own with no activatable services, so that no real file
// manager is ever started.
class PrivateBus {
public:
    // With --fork the daemon goes on in the background while the started command prints two lines
    // and ends, the address first and then the process id. On failure address_ stays empty, which
    // SetUpTestSuite checks.
    explicit PrivateBus(const fs::path& folder) {
        const fs::path config = folder / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder.string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        const std::string command =
            "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file='" + config.string() + "'";
        FILE* out = ::popen(command.c_str(), "r");
        if (out == nullptr) return;
        char line[1024];
        // fgets keeps the newline, which is not part of the address, so the last character is cut
        // off.
        if (std::fgets(line, sizeof line, out) != nullptr) address_ = std::string(line).substr(0, std::strlen(line) - 1);
        if (std::fgets(line, sizeof line, out) != nullptr) pid_ = static_cast<pid_t>(std::atol(line));
        ::pclose(out);
    }
    ~PrivateBus() {
        // A pid_ still at 0 means no daemon is known, and kill with 0 would signal the test's own
        // process group.
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    [[nodiscard]] const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t pid_ = 0;
};

// Stands in for the file manager on the bus and records what it is asked.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        calls.push_back(message);
        // send is not const, so it goes through a copy, which refers to the same connection. The
        // empty reply tells the caller that its call succeeded.
        QDBusConnection(connection).send(message.createReply());
        return true;
    }
    std::vector<QDBusMessage> calls;
};

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // Found by its name, "open", as given to setUrlHandler, so it has to stay a slot with this
    // signature.
    void open(const QUrl& url) { urls.push_back(url); }

public:
    std::vector<QUrl> urls;
};

template <typename Done>
void processEventsUntil(Done done) {
    // After ten seconds the wait gives up without an error, and the assertion that follows it
    // reports what is missing.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

class FileManagerTest : public ::testing::Test {
protected:
    // The environment has to be complete before the application is made and before anything asks
    // for the session bus, because Qt reads these variables then. Otherwise the tests could reach
    // the user's real bus and files.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "dawnlet-bus-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = new fs::path(pattern);
        bus_ = new PrivateBus(*folder_);
        ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", folder_->c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*folder_ / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (*folder_ / "state").c_str(), 1);
        fs::create_directories(*folder_ / "runtime");
        // Qt expects the runtime folder to be accessible to its owner alone.
        fs::permissions(*folder_ / "runtime", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (*folder_ / "runtime").c_str(), 1);
        // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
        // locals would be gone when this function returns.
        static int argc = 1;
        static char name[] = "test-file-manager";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        // The application goes before the bus it may still be connected to, and the folder with
        // the socket goes last.
        delete app_;
        delete bus_;
        std::error_code ignored;
        fs::remove_all(*folder_, ignored);
        delete folder_;
    }
    void SetUp() override {
        QDesktopServices::setUrlHandler("file", &catcher_, "open");
        log_ = *folder_ / "state" / "Dawnlet" / "Dawnlet.log";
        fs::create_directories(log_.parent_path());
        std::ofstream(log_) << "entry\n";
    }
    // catcher_ belongs to a single test, so the handler must not outlive it.
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    static fs::path* folder_;
    static PrivateBus* bus_;
    static QGuiApplication* app_;
    UrlCatcher catcher_;
    fs::path log_;
};

fs::path* FileManagerTest::folder_ = nullptr;
PrivateBus* FileManagerTest::bus_ = nullptr;
QGuiApplication* FileManagerTest::app_ = nullptr;

TEST_F(FileManagerTest, AsksTheFileManagerToSelectTheFile) {
    // A second connection in the same process plays the other program, and events have to run for
    // it to be served.
    QDBusConnection fileManagerSide = QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "fake");
    FakeFileManager fake;
    // The object is in place before the name is claimed, so whoever sees the name also finds the
    // object.
    ASSERT_TRUE(fileManagerSide.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
    ASSERT_TRUE(fileManagerSide.registerService("org.freedesktop.FileManager1"));

    EXPECT_TRUE(revealInFileManager(log_));
    processEventsUntil([&] { return !fake.calls.empty(); });

    ASSERT_EQ(fake.calls.size(), 1U);
    const QDBusMessage& call = fake.calls[0];
    EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toStringList(), QStringList{QUrl::fromLocalFile(QString::fromStdString(log_.string())).toString()});
    EXPECT_EQ(call.arguments()[1].toString(), QString());
    EXPECT_TRUE(catcher_.urls.empty());

    // The bus outlives this test, and the fallback test needs this name to have no owner.
    fileManagerSide.unregisterService("org.freedesktop.FileManager1");
    fileManagerSide.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("fake");
}

TEST_F(FileManagerTest, OpensTheFolderWhenNoFileManagerAnswers) {
    EXPECT_TRUE(revealInFileManager(log_));
    // That nobody owns the name is learned from the bus, so the folder may open only once events
    // have run.
    processEventsUntil([&] { return !catcher_.urls.empty(); });
    ASSERT_EQ(catcher_.urls.size(), 1U);
    EXPECT_EQ(catcher_.urls[0], QUrl::fromLocalFile(QString::fromStdString(log_.parent_path().string())));
}

TEST_F(FileManagerTest, OpensTheFolderOfAMissingFileAtOnce) {
    const fs::path missing = log_.parent_path() / "missing.log";
    EXPECT_TRUE(revealInFileManager(missing));
    // No events are run before this check: for a missing file the folder must have been opened
    // within the call itself.
    ASSERT_EQ(catcher_.urls.size(), 1U);
    EXPECT_EQ(catcher_.urls[0], QUrl::fromLocalFile(QString::fromStdString(log_.parent_path().string())));
}

}  // namespace
}  // namespace dawnlet

#include "file_manager_test.moc"
