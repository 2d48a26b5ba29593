// The tray item as a panel sees it: a watcher of our own on a private
// session bus records the registration and reads the item and its menu over
// D-Bus, while a MenuBarItem drives the item with a test clock.
#include "platform/tray/dbus/status_notifier_item.h"
#include "platform/tray/tray_logging.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/app_delegate.h"
#include "menubar/badge.h"
#include "menubar/menu_bar_item.h"
#include "support/fake_status_item.h"
#include "support/memory_settings_store.h"
#include "support/qt_test_application.h"
#include "support/recording_log.h"

namespace dawnlet {
namespace {

using ::testing::ElementsAre;
using ::testing::Contains;

[[maybe_unused]] const auto* const testApplication = ::testing::AddGlobalTestEnvironment(
    new dawnlet::testing::QtTestApplication<QApplication>("test-status-notifier"));

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kWatcher = QString::fromLatin1(kStatusNotifierWatcherService);

// A session bus of our own: nothing reaches the user's, and the test can
// take the watcher's name away and back.
class PrivateBus {
public:
    PrivateBus() {
        QFile config(folder_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                    "<allow own=\"*\"/>"
                                    "</policy></busconfig>\n")
                         .arg(folder_.path())
                         .toUtf8());
        config.close();
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                      QStringLiteral("--print-address=1"),
                                                      QStringLiteral("--config-file=") + config.fileName()});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] const QString& address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// A panel's StatusNotifierWatcher, reduced to what the item relies on.
class PeerWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList registrations;  // service names, in order
    QStringList senders;        // unique names of the callers
    QStringList listed;         // what RegisteredStatusNotifierItems says
    bool refuse = false;
    // Registrations still to be lost silently: answered, yet never listed.
    int dropsLeft = 0;

    [[nodiscard]] QStringList registeredItems() const { return listed; }
    [[nodiscard]] bool hostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        if (refuse) {
            // Answered by the test, from outside this call.
            message.setDelayedReply(true);
            refusals.append(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no")));
            return;
        }
        registrations.append(service);
        senders.append(message.service());
        if (dropsLeft > 0) {
            --dropsLeft;
        } else if (service.startsWith(u'/')) {
            // Given a path, the caller is the item; listed as GNOME's extension lists it.
            listed.append(message.service() + u'@' + service);
        } else {
            listed.append(service);
        }
    }
    void RegisterStatusNotifierHost(const QString& /*service*/) {}

public:
    QList<QDBusMessage> refusals;
};

// The desktop portal's settings, reduced to the colour scheme; Read wraps
// the value in a second variant, as the portal's own does.
class PeerPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such setting"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

// Counts the item's signals as the peer receives them.
class SignalCounter final : public QObject {
    Q_OBJECT
public:
    QStringList names;
    QList<QVariantList> arguments;

    [[nodiscard]] int count(const QString& name) const { return static_cast<int>(names.count(name)); }

public slots:
    void received(const QDBusMessage& message) {
        names.append(message.member());
        arguments.append(message.arguments());
    }
};

constexpr auto kWakeUp = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{20};
constexpr const char* kDailyAtEight =
    R"([{"selectedFrequency":"Daily","time":{"hour":20,"minute":0},"isChecked":true}])";

class StatusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start";
        static int connections = 0;
        ++connections;
        itemBus_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("item-%1").arg(connections));
        peer_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("peer-%1").arg(connections));
        ASSERT_TRUE(itemBus_.isConnected());
        ASSERT_TRUE(peer_.isConnected());
        ASSERT_TRUE(peer_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(peer_.connect(QString(), QString(), kItemInterface, QString(), &counter_,
                                  SLOT(received(QDBusMessage))));
        store_.setBytes("schedules", kDailyAtEight);
    }

    void TearDown() override {
        item_.reset();
        QDBusConnection::disconnectFromBus(itemBus_.name());
        QDBusConnection::disconnectFromBus(peer_.name());
    }

    void startWatcher() { ASSERT_TRUE(peer_.registerService(kWatcher)); }
    void stopWatcher() { ASSERT_TRUE(peer_.unregisterService(kWatcher)); }

    void secondsToWakeUp(std::int64_t seconds) { now_ = kWakeUp - std::chrono::seconds{seconds}; }

    void start() {
        item_ = std::make_unique<MenuBarItem>(
            switchingStatusItemFactory(itemBus_, {QStringLiteral("Dawnlet"), QStringLiteral("Dawnlet")},
                                       fakes_.factory()),
            store_, log_, TimeSource{[this] { return now_; }, [] { return Calendar::utc(); }});
    }

    [[nodiscard]] SwitchingStatusItem& switching() const {
        return *dynamic_cast<SwitchingStatusItem*>(item_->statusItem());
    }

    [[nodiscard]] bool waitForRegistrations(qsizetype count) {
        return QTest::qWaitFor([&] { return watcher_.registrations.size() >= count; }, 10000);
    }

    [[nodiscard]] bool onBus(const QString& service) const {
        return peer_.interface()->isServiceRegistered(service);
    }

    // Calls without blocking the thread that also serves the item.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = peer_.asyncCall(message);
        QDBusPendingCallWatcher waiting(pending);
        EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.isFinished(); }, 10000)) << method.toStdString();
        return waiting.reply();
    }

    QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name) {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << " "
                                                            << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QVariant itemProperty(const QString& name) {
        return property(watcher_.registrations.value(watcher_.registrations.size() - 1),
                        QStringLiteral("/StatusNotifierItem"), kItemInterface, name);
    }

    template <typename T>
    T itemValue(const QString& name) {
        return qdbus_cast<T>(itemProperty(name));
    }

    // Everything the item sent before this returns has reached the peer:
    // the bus keeps one sender's messages in order.
    void drain() {
        (void)itemProperty(QStringLiteral("Status"));
        QTest::qWait(20);
    }

    PrivateBus bus_;
    QDBusConnection itemBus_{QString()};
    QDBusConnection peer_{QString()};
    PeerWatcher watcher_;
    SignalCounter counter_;
    testing::FakeStatusItemFactory fakes_;
    testing::MemorySettingsStore store_;
    testing::RecordingLog log_;
    Instant now_ = kWakeUp - std::chrono::hours{12};
    std::unique_ptr<MenuBarItem> item_;
};

TEST_F(StatusNotifierTest, RegistersAndExportsTheCountdown) {
    startWatcher();
    secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
    start();
    ASSERT_TRUE(waitForRegistrations(1));

    const QString service = watcher_.registrations.front();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-\\d+$")
                                       .arg(QCoreApplication::applicationPid()))
                    .match(service)
                    .hasMatch())
        << service.toStdString();
    EXPECT_EQ(peer_.interface()->serviceOwner(service).value(), watcher_.senders.front());
    EXPECT_EQ(fakes_.created(), 0);

    EXPECT_EQ(itemProperty(QStringLiteral("Category")).toString(), "ApplicationStatus");
    EXPECT_EQ(itemProperty(QStringLiteral("Id")).toString(), "Dawnlet");
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), "Dawnlet");
    EXPECT_EQ(itemProperty(QStringLiteral("Status")).toString(), "Active");
    // The menu is all the item offers: hosts that honour this open it themselves.
    EXPECT_TRUE(itemProperty(QStringLiteral("ItemIsMenu")).toBool());
    EXPECT_EQ(itemValue<QDBusObjectPath>(QStringLiteral("Menu")).path(), "/MenuBar");
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), "05:02");
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabelGuide")).toString(), "00:00");
    EXPECT_EQ(itemValue<DBusToolTip>(QStringLiteral("ToolTip")).title, "05:02 until wake up");
    EXPECT_EQ(itemProperty(QStringLiteral("IconAccessibleDesc")).toString(), "05:02 until wake up");
    EXPECT_EQ(itemProperty(QStringLiteral("AttentionAccessibleDesc")).toString(), "05:02 until wake up");
    // Counting down, the images alone: no themed icon to draw instead.
    EXPECT_EQ(itemProperty(QStringLiteral("IconName")).toString(), "");

    // The watcher here is this very test program, found through the bus and
    // /proc; not a panel of the table, so it gets the square.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log_.countStartingWith("Tray host: ") == 1; }, 10000));
    EXPECT_THAT(log_.lines(), Contains("Tray host: test-status-notifier over StatusNotifierItem, badge: square"));

    // Progress 0.58: opaque squares at every size a cell may have, filled to
    // their edges but for the rounded corners.
    const DBusImageList pixmaps = itemValue<DBusImageList>(QStringLiteral("IconPixmap"));
    std::vector<int> sizes;
    for (const DBusImage& pixmap : pixmaps) {
        sizes.push_back(pixmap.height);
        const QImage image = fromDBusImage(pixmap);
        ASSERT_FALSE(image.isNull()) << pixmap.height;
        EXPECT_EQ(image.width(), image.height());
        const int mid = image.height() / 2;
        // Alpha comes first on the wire; read the other way, the corner would
        // not be clear and the edges not opaque.
        EXPECT_EQ(static_cast<uchar>(pixmap.pixels.at(4 * mid)), 0xFF) << pixmap.height;
        EXPECT_EQ(qAlpha(image.pixel(mid, 0)), 255) << pixmap.height;
        EXPECT_EQ(qAlpha(image.pixel(0, mid)), 255) << pixmap.height;
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 64) << pixmap.height;
    }
    EXPECT_THAT(sizes, ElementsAre(16, 18, 22, 24, 32, 44, 48));
}

// Asked for by the setting, the pill: as tall as each image and far wider.
TEST_F(StatusNotifierTest, ThePillWhereTheSettingAsksForIt) {
    store_.setText("badgeForm", "pill");
    startWatcher();
    secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log_.countStartingWith("Tray host: ") == 1; }, 10000));
    EXPECT_THAT(log_.lines(),
                Contains("Tray host: test-status-notifier over StatusNotifierItem, badge: pill (set by badgeForm)"));

    const DBusImageList pixmaps = itemValue<DBusImageList>(QStringLiteral("IconPixmap"));
    std::vector<int> heights;
    for (const DBusImage& pixmap : pixmaps) {
        heights.push_back(pixmap.height);
        const QImage image = fromDBusImage(pixmap);
        ASSERT_FALSE(image.isNull()) << pixmap.height;
        EXPECT_GT(image.width(), 2 * image.height());
        const int midX = image.width() / 2;
        const int midY = image.height() / 2;
        EXPECT_EQ(qAlpha(image.pixel(midX, 0)), 255) << pixmap.height;
        EXPECT_EQ(qAlpha(image.pixel(midX, image.height() - 1)), 255) << pixmap.height;
        EXPECT_GT(qAlpha(image.pixel(0, midY)), 128) << pixmap.height;
        EXPECT_GT(qAlpha(image.pixel(image.width() - 1, midY)), 128) << pixmap.height;
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 64) << pixmap.height;
    }
    EXPECT_THAT(heights, ElementsAre(22, 44));
}

TEST_F(StatusNotifierTest, SignalsOnlyWhatChanged) {
    startWatcher();
    secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    drain();
    counter_.names.clear();
    counter_.arguments.clear();

    for (int second = 29; second >= 1; --second) {
        secondsToWakeUp(5 * 3600 + 2 * 60 + second);
        item_->update();
    }
    drain();
    EXPECT_TRUE(counter_.names.isEmpty()) << counter_.names.join(u' ').toStdString();

    secondsToWakeUp(5 * 3600 + 60 + 59);
    item_->update();
    drain();
    EXPECT_THAT(counter_.names, ::testing::UnorderedElementsAre("NewIcon", "XAyatanaNewLabel", "NewToolTip"));
    const qsizetype label = counter_.names.indexOf(QStringLiteral("XAyatanaNewLabel"));
    ASSERT_GE(label, 0);
    EXPECT_THAT(counter_.arguments[label], ElementsAre(QVariant(QStringLiteral("05:01")),
                                                       QVariant(QStringLiteral("00:00"))));
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), "05:01");
    EXPECT_EQ(itemValue<DBusToolTip>(QStringLiteral("ToolTip")).title, "05:01 until wake up");

    // The countdown ends: the symbol, square, and no label; by name for
    // hosts that look icons up, in the theme folder beside the program.
    counter_.names.clear();
    secondsToWakeUp(3 * 3600 - 1);
    item_->update();
    drain();
    EXPECT_EQ(counter_.count(QStringLiteral("NewIcon")), 1);
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), "");
    const std::optional<ThemedIcon> themed = symbolicIcon();
    ASSERT_TRUE(themed);
    EXPECT_EQ(itemProperty(QStringLiteral("IconName")).toString(), themed->name);
    EXPECT_EQ(itemProperty(QStringLiteral("IconThemePath")).toString(), themed->themePath);
    EXPECT_TRUE(QFile::exists(themed->themePath + QStringLiteral("/hicolor/symbolic/apps/") + themed->name +
                              QStringLiteral(".svg")));
    EXPECT_EQ(itemValue<DBusToolTip>(QStringLiteral("ToolTip")).title, "Dawnlet");
    for (const DBusImage& pixmap : itemValue<DBusImageList>(QStringLiteral("IconPixmap"))) {
        EXPECT_EQ(pixmap.width, pixmap.height);
    }
}

// Ten minutes of counting down, a tick a second: the figure of the traffic
// a panel sees, and a guard against a signal per tick.
TEST_F(StatusNotifierTest, TenMinutesOfCountingDownSendAFewSignalsAMinute) {
    startWatcher();
    const std::int64_t first = 5 * 3600 + 30;
    secondsToWakeUp(first);
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    drain();
    counter_.names.clear();

    for (std::int64_t tick = 1; tick <= 600; ++tick) {
        secondsToWakeUp(first - tick);
        item_->update();
        // Back to the event loop after each tick, as the timer's are: the
        // item sends one NewIcon per turn of it.
        QCoreApplication::processEvents();
    }
    drain();
    // A new text every minute, and twice a step of 2 % in the progress
    // (one every six minutes of the five-hour window) that moves the colour
    // alone: 3.2 messages a minute.
    EXPECT_EQ(counter_.count(QStringLiteral("NewToolTip")), 10);
    EXPECT_EQ(counter_.count(QStringLiteral("XAyatanaNewLabel")), 10);
    EXPECT_EQ(counter_.count(QStringLiteral("NewIcon")), 12);
    EXPECT_EQ(counter_.names.size(), 32);
}

TEST_F(StatusNotifierTest, ExportsTheMenuAndRunsItsItems) {
    startWatcher();
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    const QString service = watcher_.registrations.front();
    const QString path = QStringLiteral("/MenuBar");

    EXPECT_EQ(property(service, path, kMenuInterface, QStringLiteral("Version")).toUInt(), 3U);
    EXPECT_EQ(property(service, path, kMenuInterface, QStringLiteral("Status")).toString(), "normal");
    EXPECT_EQ(property(service, path, kMenuInterface, QStringLiteral("TextDirection")).toString(), "ltr");

    // A narrow filter still gets every property.
    const QDBusMessage reply = call(service, path, kMenuInterface, QStringLiteral("GetLayout"),
                                    {0, 1, QStringList{QStringLiteral("type")}});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature(), "u(ia{sv}av)");
    const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1));
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(), "submenu");

    QStringList rows;
    for (const DBusMenuLayoutItem& child : root.children) {
        const QVariantMap& p = child.properties;
        QString row = p.value(QStringLiteral("type")).toString() + u'|' + p.value(QStringLiteral("label")).toString();
        const auto shortcut = qdbus_cast<DBusMenuShortcut>(p.value(QStringLiteral("shortcut")));
        for (const QStringList& keys : shortcut) row += u'|' + keys.join(u'+');
        rows << row;
    }
    EXPECT_THAT(rows, ElementsAre("standard|About Dawnlet", "standard|Skip Wake-Up on Wed 20:00",
                                  QString::fromUtf8("standard|Settings\u2026|Control+,"), "separator|",
                                  "standard|Quit Dawnlet|Control+Q"));

    QSignalSpy about(item_.get(), &MenuBarItem::aboutRequested);
    QSignalSpy settings(item_.get(), &MenuBarItem::settingsRequested);
    QSignalSpy quit(item_.get(), &MenuBarItem::quitRequested);
    // The skip entry has a test of its own.
    const QList<QSignalSpy*> spies{&about, nullptr, &settings, nullptr, &quit};
    ASSERT_EQ(root.children.size(), spies.size());
    for (qsizetype i = 0; i < spies.size(); ++i) {
        if (spies[i] == nullptr) continue;
        const QDBusMessage clicked =
            call(service, path, kMenuInterface, QStringLiteral("Event"),
                 {root.children[i].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
        EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return spies[i]->count() == 1; }, 5000)) << i;
    }
    EXPECT_EQ(about.count() + settings.count() + quit.count(), 3);

    const QDBusMessage unknown = call(service, path, kMenuInterface, QStringLiteral("Event"),
                                      {4242, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);

    // Hosts that ask the item to open its menu get it too.
    call(service, QStringLiteral("/StatusNotifierItem"), kItemInterface, QStringLiteral("Activate"), {20, 20});
    EXPECT_TRUE(QTest::qWaitFor([&] { return item_->menu()->isVisible(); }, 5000));
    item_->menu()->hide();
}

// A panel sees the skip entry name the wake-up it skips and its check, and
// choosing it ends the countdown to that wake-up; chosen again, the
// countdown is back.
TEST_F(StatusNotifierTest, TheSkipEntryOverTheBus) {
    startWatcher();
    secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    const QString service = watcher_.registrations.front();
    const QString path = QStringLiteral("/MenuBar");
    const auto skipRow = [&]() -> std::optional<DBusMenuLayoutItem> {
        const QDBusMessage reply =
            call(service, path, kMenuInterface, QStringLiteral("GetLayout"), {0, 1, QStringList{}});
        for (const DBusMenuLayoutItem& child : qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1)).children) {
            if (child.properties.value(QStringLiteral("label")).toString().startsWith(QStringLiteral("Skip"))) {
                return child;
            }
        }
        return std::nullopt;
    };
    const auto state = [&] {
        const auto row = skipRow();
        if (!row) return QString();
        const QVariantMap& p = row->properties;
        return p.value(QStringLiteral("label")).toString() + u'|' + p.value(QStringLiteral("toggle-type")).toString() +
               u'|' + QString::number(p.value(QStringLiteral("toggle-state")).toInt()) + u'|' +
               itemProperty(QStringLiteral("XAyatanaLabel")).toString();
    };
    const auto click = [&] {
        const auto row = skipRow();
        ASSERT_TRUE(row);
        call(service, path, kMenuInterface, QStringLiteral("Event"),
             {row->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
    };

    EXPECT_EQ(state(), "Skip Wake-Up on Wed 20:00|checkmark|0|05:02");
    click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store_.text("skippedWakeUp").has_value(); }, 5000));
    EXPECT_EQ(store_.text("skippedWakeUp"), "2026-12-16T20:00:00Z");
    EXPECT_TRUE(QTest::qWaitFor([&] { return state() == "Skip Wake-Up on Wed 20:00|checkmark|1|"; }, 5000))
        << state().toStdString();
    click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return state() == "Skip Wake-Up on Wed 20:00|checkmark|0|05:02"; }, 5000))
        << state().toStdString();
    EXPECT_FALSE(store_.text("skippedWakeUp"));
}

// Whether the introspection gives `method` an argument of that name, type
// and direction, in whatever order the attributes are written.
bool declaresArgument(const QString& xml, QStringView method, QStringView name, QStringView type,
                      QStringView direction) {
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto attribute = [&](const char* key) { return reader.attributes().value(QLatin1String(key)); };
        if (reader.isEndElement() && reader.name() == u"method") {
            current.clear();
        } else if (reader.isStartElement() && reader.name() == u"method") {
            current = attribute("name").toString();
        } else if (reader.isStartElement() && reader.name() == u"arg" && current == method &&
                   attribute("name") == name && attribute("type") == type && attribute("direction") == direction) {
            return true;
        }
    }
    return false;
}

// Hosts that batch their clicks call EventGroup, and hosts that cache
// properties listen for ItemsPropertiesUpdated: both must be on the bus,
// under the very signatures of the interface.
TEST_F(StatusNotifierTest, ExportsEventGroupAndItemsPropertiesUpdated) {
    startWatcher();
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    const QString service = watcher_.registrations.front();
    const QString path = QStringLiteral("/MenuBar");

    const QDBusMessage introspection =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString xml = introspection.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"EventGroup\">"))) << xml.toStdString();
    EXPECT_TRUE(declaresArgument(xml, u"EventGroup", u"events", u"a(isvu)", u"in")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<signal name=\"ItemsPropertiesUpdated\">"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("type=\"a(ia{sv})\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("type=\"a(ias)\""))) << xml.toStdString();

    const QDBusMessage layout = call(service, path, kMenuInterface, QStringLiteral("GetLayout"), {0, 1, QStringList{}});
    const auto root = qdbus_cast<DBusMenuLayoutItem>(layout.arguments().value(1));
    ASSERT_FALSE(root.children.isEmpty());
    QSignalSpy about(item_.get(), &MenuBarItem::aboutRequested);
    const DBusMenuEventList events{{root.children.front().id, QStringLiteral("clicked"), QDBusVariant(0), 0U},
                                   {4242, QStringLiteral("clicked"), QDBusVariant(0), 0U}};
    QDBusMessage group = QDBusMessage::createMethodCall(service, path, kMenuInterface, QStringLiteral("EventGroup"));
    QDBusArgument marshalled;
    marshalled << events;
    group.setArguments({QVariant::fromValue(marshalled)});
    QDBusPendingCallWatcher waiting(peer_.asyncCall(group));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.isFinished(); }, 10000));
    const QDBusMessage reply = waiting.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{4242}) << "the ids not found";
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.count() == 1; }, 5000));
}

// The whole road from a panel's click to the program ending: Quit over
// dbusmenu reaches the delegate, which logs "Quit" as the program does when
// its event loop ends.
TEST_F(StatusNotifierTest, QuitChosenInThePanelLogsQuit) {
    startWatcher();
    testing::MemorySettingsStore windowState;
    std::unique_ptr<AppDelegate> delegate;
    int quits = 0;
    delegate = std::make_unique<AppDelegate>(AppServices{
        .store = store_,
        .log = log_,
        .launchReport = [] { return std::vector<std::string>{}; },
        .makeMenuBarItem =
            [this] {
                return std::make_unique<MenuBarItem>(
                    switchingStatusItemFactory(itemBus_, {QStringLiteral("Dawnlet"), QStringLiteral("Dawnlet")},
                                               fakes_.factory()),
                    store_, log_, TimeSource{[this] { return now_; }, [] { return Calendar::utc(); }});
            },
        .showLog = [](const std::optional<std::string>&) {},
        .quitApplication =
            [&] {
                ++quits;
                delegate->applicationWillTerminate();
            },
        .windowState = windowState,
    });
    delegate->applicationDidFinishLaunching({.atLogin = true, .keepWindowClosed = true});
    ASSERT_TRUE(waitForRegistrations(1));

    const QString service = watcher_.registrations.front();
    const QString path = QStringLiteral("/MenuBar");
    const QDBusMessage reply = call(service, path, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList{}});
    const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1));
    ASSERT_EQ(root.children.size(), 5);
    ASSERT_EQ(root.children[4].properties.value(QStringLiteral("label")).toString(), "Quit Dawnlet");
    call(service, path, kMenuInterface, QStringLiteral("Event"),
         {root.children[4].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
    EXPECT_EQ(log_.countStartingWith("Quit"), 1);
    delegate.reset();
}

TEST_F(StatusNotifierTest, FollowsTheWatcherAsPanelsComeAndGo) {
    secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
    start();
    // No watcher: the fallback item, with everything the owner set.
    ASSERT_EQ(fakes_.created(), 1);
    ASSERT_NE(fakes_.current(), nullptr);
    EXPECT_EQ(fakes_.current()->accessibilityLabel, "05:02 until wake up");
    EXPECT_EQ(fakes_.current()->labelText, "05:02");
    EXPECT_EQ(fakes_.current()->menu, item_->menu());
    EXPECT_FALSE(switching().usesStatusNotifier());

    startWatcher();
    ASSERT_TRUE(waitForRegistrations(1));
    EXPECT_EQ(fakes_.current(), nullptr);
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), "05:02");

    // A panel restart: the watcher goes, the fallback stands in, the watcher
    // comes back and hears of the item again.
    stopWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes_.current() != nullptr; }, 10000));
    EXPECT_EQ(fakes_.current()->accessibilityLabel, "05:02 until wake up");
    EXPECT_FALSE(onBus(watcher_.registrations.front()));
    startWatcher();
    ASSERT_TRUE(waitForRegistrations(2));
    EXPECT_TRUE(onBus(watcher_.registrations.back()));
    EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), "05:02");
    EXPECT_EQ(fakes_.current(), nullptr);

    EXPECT_EQ(item_->statusItem(), &switching());
    EXPECT_EQ(log_.countStartingWith("Created the item"), 1);
}

// The moon follows the colour scheme the desktop portal states: as read at
// the start, and as it changes while the tray runs.
TEST_F(StatusNotifierTest, TheMoonFollowsThePortalsColourScheme) {
    PeerPortal portal;
    portal.scheme = 2;  // prefers light
    const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    ASSERT_TRUE(peer_.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(peer_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    start();
    ASSERT_NE(fakes_.current(), nullptr);
    // The crescent's body on the largest picture (as the tray's own test
    // reads it): dark on a desktop that prefers light, light otherwise.
    const auto body = [&] {
        const QList<QImage>& images = fakes_.current()->panelImages;
        return images.isEmpty() ? -1 : images.back().pixelColor(16, 30).lightness();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return body() >= 0 && body() < 60; }, 10000))
        << "the light scheme read from the portal was not taken: " << body();

    QDBusMessage changed = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(1U));  // prefers dark
    ASSERT_TRUE(peer_.send(changed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return body() > 200; }, 10000))
        << "the change to the dark scheme was not followed: " << body();
}

// The tray's debug lines, while a test has them switched on.
QStringList trayDebugLines;
void recordTrayDebug(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg && qstrcmp(context.category, "dawnlet.tray") == 0) trayDebugLines << message;
}

TEST_F(StatusNotifierTest, FallsBackWhenTheWatcherRefuses) {
    EXPECT_FALSE(trayLog().isDebugEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("dawnlet.tray.debug=true"));
    trayDebugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordTrayDebug);
    watcher_.refuse = true;
    startWatcher();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_.refusals.isEmpty(); }, 10000));
    ASSERT_TRUE(peer_.send(watcher_.refusals.front()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes_.current() != nullptr; }, 10000));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(fakes_.current()->accessibilityLabel, "Dawnlet");
    EXPECT_TRUE(fakes_.current()->isVisible());
    // Why the plain icon stands in, for whoever switched the category on.
    EXPECT_TRUE(std::any_of(trayDebugLines.begin(), trayDebugLines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Plain tray icon: the watcher refused the item"));
    })) << trayDebugLines.join(QLatin1Char('\n')).toStdString();
}

// GNOME's extension now and then loses an item while reading it, a moment
// after listing it, and says so with StatusNotifierItemUnregistered; other
// watchers may name the item by its unique name and path, or just not list
// it. Whichever, the item registers again, once, and says so in the log once.
TEST_F(StatusNotifierTest, RegistersAgainWhenTheWatcherDropsTheItem) {
    enum class Drop { silently, signalledByServiceName, signalledByUniqueNameAndPath };
    for (const Drop drop : {Drop::silently, Drop::signalledByServiceName, Drop::signalledByUniqueNameAndPath}) {
        SCOPED_TRACE(static_cast<int>(drop));
        watcher_.registrations.clear();
        watcher_.senders.clear();
        watcher_.listed.clear();
        watcher_.dropsLeft = drop == Drop::silently ? 1 : 0;
        log_.entries.clear();
        startWatcher();
        secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
        start();
        ASSERT_TRUE(waitForRegistrations(1));
        if (drop != Drop::silently) {
            drain();
            watcher_.listed.clear();
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                                             QStringLiteral("StatusNotifierItemUnregistered"));
            signal << (drop == Drop::signalledByServiceName
                           ? watcher_.registrations.front()
                           : watcher_.senders.front() + QStringLiteral("/StatusNotifierItem"));
            ASSERT_TRUE(peer_.send(signal));
        }
        ASSERT_TRUE(waitForRegistrations(2));
        EXPECT_EQ(watcher_.registrations[1], watcher_.registrations[0]);
        EXPECT_THAT(watcher_.listed, ElementsAre(watcher_.registrations[0]));
        EXPECT_TRUE(onBus(watcher_.registrations[0]));
        EXPECT_EQ(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), "05:02");
        // Listed now: no third registration, and the plain icon never came.
        QTest::qWait(1500);
        EXPECT_EQ(watcher_.registrations.size(), 2);
        EXPECT_EQ(fakes_.created(), 0);
        EXPECT_EQ(log_.count("The panel dropped the tray item; registering it again"), 1);
        item_.reset();
        stopWatcher();
    }
}

// A watcher that loses the item every time gets a few tries, not a loop,
// and then the plain tray icon stands in.
TEST_F(StatusNotifierTest, GivesUpOnAWatcherThatKeepsDroppingTheItem) {
    watcher_.dropsLeft = 1000;
    startWatcher();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes_.current() != nullptr; }, 20000));
    const qsizetype tries = watcher_.registrations.size();
    EXPECT_EQ(tries, 5);
    QTest::qWait(1500);
    EXPECT_EQ(watcher_.registrations.size(), tries);
    EXPECT_FALSE(onBus(watcher_.registrations.front()));
    EXPECT_EQ(log_.count("The panel dropped the tray item; registering it again"), 1);
    EXPECT_EQ(log_.count("The panel kept dropping the tray item; showing the plain tray icon instead"), 1);
    EXPECT_EQ(fakes_.current()->accessibilityLabel, "Dawnlet");
}

TEST(RegistrationRetryDelay, DoublesFromWellUnderTwoSecondsForAFewTries) {
    using std::chrono::milliseconds;
    EXPECT_EQ(registrationRetryDelay(0), milliseconds{250});
    EXPECT_EQ(registrationRetryDelay(1), milliseconds{500});
    EXPECT_EQ(registrationRetryDelay(3), milliseconds{2000});
    EXPECT_EQ(registrationRetryDelay(4), std::nullopt);
    EXPECT_EQ(registrationRetryDelay(-1), std::nullopt);
}

// For a test, this very program, which keeps the test's watcher, goes by a
// panel's name: the main thread's, which the bus's pid leads to.
class PanelName {
public:
    explicit PanelName(const char* name) {
        EXPECT_EQ(prctl(PR_GET_NAME, saved_), 0);
        EXPECT_EQ(prctl(PR_SET_NAME, name), 0);
    }
    ~PanelName() { prctl(PR_SET_NAME, saved_); }
    PanelName(const PanelName&) = delete;
    PanelName& operator=(const PanelName&) = delete;

private:
    char saved_[16] = {};
};

// MATE's notification area draws an item's label but none of its icons:
// there the plain tray icon stands in from the start, and the log names the
// panel.
TEST_F(StatusNotifierTest, ThePlainIconStandsInWhereThePanelDrawsNoItemIcon) {
    const PanelName panel("mate-panel");
    startWatcher();
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes_.current() != nullptr; }, 10000));
    QTest::qWait(100);
    EXPECT_TRUE(watcher_.registrations.isEmpty()) << "the panel would have shown an empty cell";
    EXPECT_FALSE(switching().usesStatusNotifier());
    EXPECT_EQ(switching().context().kind, TrayContext::Kind::systemTray);
    EXPECT_THAT(log_.lines(), Contains("Tray host: mate-panel over the system tray icon, badge: square"));

    // The panel goes: an XEmbed tray may be all there is now, as the plain
    // icon itself tells.
    fakes_.current()->trayContext =
        TrayContext{.kind = TrayContext::Kind::systemTray, .watcher = {}, .process = QString(), .scheme = {}};
    stopWatcher();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log_.countStartingWith("Tray host: the system tray (XEmbed), badge: square") == 1; }, 10000));
    EXPECT_EQ(fakes_.created(), 1);

    for (const char* host : {"mate-panel", "notification-area-applet"}) {
        EXPECT_TRUE(drawsNoItemIcon(QString::fromLatin1(host))) << host;
    }
    for (const char* host : {"gnome-shell", "kded5", "xfce4-panel", "wrapper-2.0", "waybar", ""}) {
        EXPECT_FALSE(drawsNoItemIcon(QString::fromLatin1(host))) << host;
    }
}

// GNOME's extension gets the item's object path, and so reads it from our
// connection without looking the name up; it hears of hiding as a status
// (the name going tells it nothing), and names the item by connection and
// path when it drops it.
TEST_F(StatusNotifierTest, RegistersByPathWithGnomeShell) {
    const PanelName panel("gnome-shell");
    store_.setText("showMenu", "counting");
    startWatcher();
    secondsToWakeUp(5 * 3600 + 2 * 60 + 30);
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    EXPECT_EQ(watcher_.registrations.front(), "/StatusNotifierItem");
    const QString connection = watcher_.senders.front();
    const auto read = [&](const char* name) {
        return property(connection, QStringLiteral("/StatusNotifierItem"), kItemInterface, QString::fromLatin1(name));
    };
    EXPECT_EQ(read("IconAccessibleDesc").toString(), "05:02 until wake up");
    EXPECT_THAT(log_.lines(), Contains("Tray host: gnome-shell over StatusNotifierItem, badge: square with label"));

    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                                     QStringLiteral("StatusNotifierItemUnregistered"));
    signal << connection + QStringLiteral("@/StatusNotifierItem");
    ASSERT_TRUE(peer_.send(signal));
    ASSERT_TRUE(waitForRegistrations(2));
    EXPECT_EQ(watcher_.registrations.back(), "/StatusNotifierItem");

    const auto lastStatus = [&] {
        const qsizetype at = counter_.names.lastIndexOf(QStringLiteral("NewStatus"));
        return at < 0 ? QString() : counter_.arguments[at].value(0).toString();
    };
    secondsToWakeUp(3 * 3600 - 1);
    item_->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastStatus() == "Passive"; }, 10000));
    // Shown again, a new item on the same connection: the watcher still
    // holds the old one's "Passive" until told otherwise.
    secondsToWakeUp(5 * 3600);
    item_->update();
    ASSERT_TRUE(waitForRegistrations(3));
    EXPECT_EQ(watcher_.registrations.back(), "/StatusNotifierItem");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastStatus() == "Active"; }, 10000));
    EXPECT_EQ(read("Status").toString(), "Active");
    EXPECT_EQ(fakes_.created(), 0);
}

TEST_F(StatusNotifierTest, AHiddenItemLeavesTheBus) {
    startWatcher();
    store_.setText("showMenu", "counting");
    secondsToWakeUp(5 * 3600);
    start();
    ASSERT_TRUE(waitForRegistrations(1));
    const QString service = watcher_.registrations.front();
    ASSERT_TRUE(onBus(service));

    secondsToWakeUp(3 * 3600 - 1);
    item_->update();
    EXPECT_FALSE(item_->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !onBus(service); }, 10000));

    secondsToWakeUp(5 * 3600);
    item_->update();
    ASSERT_TRUE(waitForRegistrations(2));
    EXPECT_TRUE(onBus(watcher_.registrations.back()));
    EXPECT_EQ(fakes_.created(), 0);
}

// Panels pick among the heights; each is drawn at its own size whatever
// the screens' scale, and fills its image.
TEST(PanelImages, AreAsHighAsAskedAtTheirOwnWidth) {
    for (const double scale : {1.0, 2.0}) {
        const BadgeEnvironment environment{.appearance = Appearance::light, .label = Qt::black, .scale = scale};
        const QImage small = panelBadgeImage("05:03", 1.0, false, environment, 22);
        const QImage large = panelBadgeImage("05:03", 1.0, false, environment, 44);
        EXPECT_EQ(small.height(), 22);
        EXPECT_EQ(large.height(), 44);
        EXPECT_EQ(small.devicePixelRatio(), 1.0);
        EXPECT_NEAR(large.width(), 2 * small.width(), 1);
        EXPECT_GT(small.width(), 2 * small.height());
        EXPECT_EQ(qAlpha(small.pixel(small.width() / 2, 0)), 255);
        EXPECT_EQ(qAlpha(large.pixel(large.width() / 2, large.height() - 1)), 255);
        const QImage symbol = panelSymbolImage(Qt::black, 44);
        EXPECT_EQ(symbol.size(), QSize(44, 44));
    }
    EXPECT_EQ(labelGuide("18:47"), "00:00");
}

}  // namespace
}  // namespace dawnlet

#include "status_notifier_item_test.moc"
