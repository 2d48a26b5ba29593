#include "platform/tray/dbus/status_notifier_item.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCursor>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QMenu>
#include <QPoint>
#include <QTimer>

#include "platform/readers/process_name.h"
#include "platform/tray/dbus/dbus_menu.h"
#include "platform/tray/menu_position.h"
#include "platform/tray/tray_logging.h"
#include "status_notifier_item_adaptor.h"
#include "status_notifier_watcher_proxy.h"

namespace dawnlet {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

int nextItemNumber() {
    static int number = 0;
    return ++number;
}

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A watcher that keeps the item this long has taken it for good; a later
// drop is news, not the same fault again.
constexpr int kSettledMs = 60 * 1000;
constexpr int kRetries = 4;
constexpr std::chrono::milliseconds kFirstRetry{250};
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColourScheme = QStringLiteral("color-scheme");
// A portal started on demand may take a moment; nothing waits for it.
constexpr int kPortalTimeoutMs = 3000;

// The name a process goes by, on one line (see processName).
QString processName(quint32 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QByteArray commText = comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    const QByteArray exe = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)));
    return QString::fromStdString(
        dawnlet::processName(std::string_view(commText.constData(), static_cast<std::size_t>(commText.size())),
                             std::string_view(exe.constData(), static_cast<std::size_t>(exe.size()))));
}

// The portal's Read wraps the value in one variant more than ReadOne.
TrayContext::Scheme schemeOf(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) {
        return TrayContext::Scheme::unknown;
    }
    // 1 prefers dark, 2 prefers light, 0 says nothing.
    return scheme == 1 ? TrayContext::Scheme::dark
                       : scheme == 2 ? TrayContext::Scheme::light : TrayContext::Scheme::unknown;
}

DBusImageList dbusImages(const QList<QImage>& images) {
    DBusImageList list;
    for (const QImage& image : images) {
        if (!image.isNull()) {
            list.append(toDBusImage(image));
        }
    }
    return list;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, StatusNotifierIdentity identity,
                                       std::optional<Registration> registration)
    : bus_(std::move(bus)),
      identity_(std::move(identity)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(nextItemNumber())),
      registration_(registration) {
    registerDBusTrayTypes();
    // Owned by the item as its child; it is what the bus sees at kItemPath.
    new StatusNotifierItemAdaptor(this);
    watcher_ = std::make_unique<StatusNotifierWatcherProxy>(QString::fromLatin1(kStatusNotifierWatcherService),
                                                            kWatcherPath, bus_);
    // Listening before the first registration: GNOME's extension may drop
    // the item before it even answers the call.
    connect(watcher_.get(), &StatusNotifierWatcherProxy::StatusNotifierItemUnregistered, this,
            &StatusNotifierItem::watcherDropped);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &StatusNotifierItem::registerWithWatcher);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettledMs);
    connect(settle_, &QTimer::timeout, this, [this] { retries_ = 0; });
    menu_ = std::make_unique<DBusMenuExporter>(bus_, kMenuPath);
    const bool exported = bus_.isConnected() && menu_->isExported() &&
                          bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    // After the constructor, so that the owner can connect and set its state
    // before anyone hears of the item.
    QTimer::singleShot(0, this, [this, exported] {
        if (!exported) {
            qCDebug(trayLog) << "Plain tray icon:" << (bus_.isConnected() ? "the item could not be exported"
                                                                           : "no session bus");
            emit unavailable();
        } else {
            exported_ = true;
            if (visible_ && registration_) {
                announce();
            }
        }
    });
}

void StatusNotifierItem::registerAs(Registration registration) {
    const bool first = !registration_;
    registration_ = registration;
    if (first && exported_ && visible_) {
        announce();
    }
}

StatusNotifierItem::~StatusNotifierItem() {
    if (announced_ && registration_ == Registration::objectPath) {
        emit NewStatus(QStringLiteral("Passive"));
    }
    withdraw();
    bus_.unregisterObject(kItemPath);
}

void StatusNotifierItem::setVisible(bool visible) {
    if (visible == visible_) {
        return;
    }
    visible_ = visible;
    // A watcher that knows the item by its connection rather than its name
    // (registered by path) does not see it go with the name; this it hears.
    if (announced_) {
        emit NewStatus(status());
    }
    if (!visible) {
        withdraw();
    } else if (exported_ && registration_) {
        announce();
    }
}

void StatusNotifierItem::setImage(const QImage& image) {
    // Converted only when asked for: with panel images set, it is never sent.
    if (image == image_) {
        return;
    }
    image_ = image;
    if (panelImages_.isEmpty()) {
        iconChanged();
    }
}

void StatusNotifierItem::iconChanged() {
    // Images and name change together; hosts fetch everything on each
    // signal, so one signal per turn of the event loop does.
    if (!announced_ || iconChangePending_) {
        return;
    }
    iconChangePending_ = true;
    QTimer::singleShot(0, this, [this] {
        iconChangePending_ = false;
        if (announced_) {
            emit NewIcon();
        }
    });
}

void StatusNotifierItem::setPanelImages(const QList<QImage>& images) {
    DBusImageList list = dbusImages(images);
    if (list == panelImages_) {
        return;
    }
    panelImages_ = std::move(list);
    iconChanged();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == guide_) {
        return;
    }
    label_ = label;
    guide_ = guide;
    if (announced_) {
        emit XAyatanaNewLabel(label_, guide_);
    }
}

void StatusNotifierItem::setIconName(const QString& name, const QString& themePath) {
    if (name == iconName_ && themePath == iconThemePath_) {
        return;
    }
    iconName_ = name;
    iconThemePath_ = themePath;
    iconChanged();
}

void StatusNotifierItem::setAccessibilityLabel(const QString& label) {
    if (label == toolTipTitle_) {
        return;
    }
    toolTipTitle_ = label;
    if (announced_) {
        emit NewToolTip();
    }
}

void StatusNotifierItem::setMenu(QMenu* menu) {
    qmenu_ = menu;
    menu_->setMenu(menu);
}

DBusImageList StatusNotifierItem::iconPixmaps() const {
    return panelImages_.isEmpty() ? dbusImages({image_}) : panelImages_;
}

DBusToolTip StatusNotifierItem::toolTip() const {
    return DBusToolTip{{}, {}, toolTipTitle_, {}};
}

QString StatusNotifierItem::status() const {
    return visible_ ? QStringLiteral("Active") : QStringLiteral("Passive");
}

QDBusObjectPath StatusNotifierItem::menuPath() {
    return QDBusObjectPath(kMenuPath);
}

void StatusNotifierItem::popUpMenu(int x, int y) {
    if (!qmenu_) {
        return;
    }
    // Wayland keeps the pointer from programs; there QCursor answers with
    // a stale point of our own windows.
    std::optional<QPoint> pointer;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        pointer = QCursor::pos();
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
    }
    const QPoint at = menuPosition(QPoint(x, y), pointer, screens);
    // From the event loop: the host is waiting for our reply.
    QTimer::singleShot(0, qmenu_.data(), [menu = qmenu_, at] {
        if (menu && !menu->isVisible()) {
            menu->popup(at);
        }
    });
}

void StatusNotifierItem::announce() {
    if (!announced_) {
        if (!bus_.registerService(serviceName_)) {
            qCDebug(trayLog) << "Plain tray icon: the bus refused the name" << serviceName_;
            emit unavailable();
            return;
        }
        announced_ = true;
    }
    registerWithWatcher();
}

void StatusNotifierItem::withdraw() {
    // Watchers forget an item whose name goes; there is no call to leave.
    if (announced_) {
        announced_ = false;
        retry_->stop();
        settle_->stop();
        bus_.unregisterService(serviceName_);
    }
}

void StatusNotifierItem::registerWithWatcher() {
    if (!announced_) {
        return;
    }
    // Never wait on a panel: it may be busy, or be us in a test.
    auto* pending = new QDBusPendingCallWatcher(
        watcher_->RegisterStatusNotifierItem(registration_ == Registration::objectPath ? kItemPath : serviceName_),
        this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError()) {
            qCDebug(trayLog) << "Plain tray icon: the watcher refused the item:" << finished->error().message();
            emit unavailable();
        } else {
            // Such a watcher keeps what it last heard of our connection's
            // item, a "Passive" from before we were hidden included.
            if (registration_ == Registration::objectPath) {
                emit NewStatus(status());
            }
            checkListed();
        }
    });
}

bool StatusNotifierItem::isOurs(const QString& entry) const {
    for (const QString& name : {serviceName_, bus_.baseService()}) {
        if (!name.isEmpty() && entry.startsWith(name) &&
            (entry.size() == name.size() || entry.at(name.size()) == u'/' || entry.at(name.size()) == u'@')) {
            return true;
        }
    }
    return false;
}

void StatusNotifierItem::checkListed() {
    // A watcher may answer the call and still have lost the item: GNOME's
    // extension fails to read it now and then, and says so only in its log.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kStatusNotifierWatcherService),
                                                       kWatcherPath, kPropertiesInterface, QStringLiteral("Get"));
    call << QString::fromLatin1(kStatusNotifierWatcherService) << QStringLiteral("RegisteredStatusNotifierItems");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        // Without an answer nothing is known; a retry would be a guess.
        if (!announced_ || reply.type() != QDBusMessage::ReplyMessage) {
            return;
        }
        const QStringList items =
            qdbus_cast<QStringList>(reply.arguments().value(0).value<QDBusVariant>().variant());
        if (std::any_of(items.begin(), items.end(), [this](const QString& entry) { return isOurs(entry); })) {
            if (!retry_->isActive()) {
                settle_->start();
            }
        } else {
            qCDebug(trayLog) << "The watcher does not list the item";
            registerAgain();
        }
    });
}

void StatusNotifierItem::watcherDropped(const QString& entry) {
    if (announced_ && isOurs(entry)) {
        qCDebug(trayLog) << "The watcher dropped the item";
        registerAgain();
    }
}

void StatusNotifierItem::registerAgain() {
    settle_->stop();
    if (retry_->isActive()) {
        return;
    }
    const std::optional<std::chrono::milliseconds> delay = registrationRetryDelay(retries_);
    if (!delay) {
        qCDebug(trayLog) << "Plain tray icon: the watcher keeps dropping the item";
        emit logLine(QStringLiteral("The panel kept dropping the tray item; showing the plain tray icon instead"));
        emit unavailable();
        return;
    }
    if (!dropLogged_) {
        dropLogged_ = true;
        emit logLine(QStringLiteral("The panel dropped the tray item; registering it again"));
    }
    ++retries_;
    retry_->start(*delay);
}

std::optional<std::chrono::milliseconds> registrationRetryDelay(int retry) {
    if (retry < 0 || retry >= kRetries) {
        return std::nullopt;
    }
    return kFirstRetry * (1 << retry);
}

StatusNotifierItem::Registration registrationFor(const QString& processName) {
    // Given a name, GNOME's extension asks the bus for its owner while it
    // reads the item, and when our answers come back first it drops the
    // item (8 launches in 20); given the path, it takes the caller as the
    // owner and asks nothing (none in 20).
    return processName == QLatin1String("gnome-shell") ? StatusNotifierItem::Registration::objectPath
                                                       : StatusNotifierItem::Registration::serviceName;
}

bool drawsNoItemIcon(const QString& processName) {
    return processName == QLatin1String("mate-panel") || processName == QLatin1String("notification-area-applet");
}

SwitchingStatusItem::SwitchingStatusItem(QDBusConnection bus, StatusNotifierIdentity identity,
                                         StatusItemFactory fallback)
    : bus_(std::move(bus)), identity_(std::move(identity)), fallback_(std::move(fallback)) {
    bool watcherPresent = false;
    if (bus_.isConnected()) {
        watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kStatusNotifierWatcherService), bus_,
                                                         QDBusServiceWatcher::WatchForOwnerChange);
        connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                &SwitchingStatusItem::watcherChanged);
        if (const QDBusConnectionInterface* daemon = bus_.interface()) {
            watcherPresent = daemon->isServiceRegistered(QString::fromLatin1(kStatusNotifierWatcherService));
        }
    }
    if (watcherPresent) {
        useNotifier();
        identifyWatcher({});
    } else {
        useFallback();
    }
    if (bus_.isConnected()) {
        // The bus finds the slot's argument types by name, and QDBusVariant
        // has none until registered: the connect would fail, and with it
        // every later change of the scheme.
        qRegisterMetaType<QDBusVariant>();
        if (!bus_.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)))) {
            qCDebug(trayLog) << "The desktop's colour scheme is read once, not followed: the bus refused to pass on"
                             << "the portal's SettingChanged";
        }
        readColourScheme();
    }
}

SwitchingStatusItem::~SwitchingStatusItem() {
    if (current_) {
        current_->setMenu(nullptr);
    }
}

void SwitchingStatusItem::setVisible(bool visible) {
    visible_ = visible;
    current_->setVisible(visible);
}

void SwitchingStatusItem::setImage(const QImage& image) {
    image_ = image;
    current_->setImage(image);
}

void SwitchingStatusItem::setPanelImages(const QList<QImage>& images) {
    panelImages_ = images;
    current_->setPanelImages(images);
}

void SwitchingStatusItem::setLabel(const QString& label, const QString& guide) {
    label_ = label;
    guide_ = guide;
    current_->setLabel(label, guide);
}

void SwitchingStatusItem::setIconName(const QString& name, const QString& themePath) {
    iconName_ = name;
    iconThemePath_ = themePath;
    current_->setIconName(name, themePath);
}

void SwitchingStatusItem::setAccessibilityLabel(const QString& label) {
    accessibilityLabel_ = label;
    current_->setAccessibilityLabel(label);
}

void SwitchingStatusItem::setMenu(QMenu* menu) {
    menu_ = menu;
    current_->setMenu(menu);
}

std::optional<QRect> SwitchingStatusItem::geometry() const {
    return current_->geometry();
}

TrayContext SwitchingStatusItem::context() const {
    TrayContext context = notifier_ ? watcherContext_ : current_->context();
    if (!notifier_ && watcherContext_.process) {
        // The plain icon stands in on a panel that has a watcher; the owner
        // hears which.
        context.kind = TrayContext::Kind::systemTray;
        context.watcher = watcherContext_.watcher;
        context.process = watcherContext_.process;
    }
    context.scheme = scheme_;
    return context;
}

void SwitchingStatusItem::identifyWatcher(const QString& owner) {
    watcherContext_ = TrayContext{.kind = TrayContext::Kind::statusNotifier, .watcher = owner, .process = {}, .scheme = {}};
    QDBusMessage call = QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/freedesktop/DBus"),
                                                       kBusService, owner.isEmpty()
                                                                        ? QStringLiteral("GetNameOwner")
                                                                        : QStringLiteral("GetConnectionUnixProcessID"));
    call << (owner.isEmpty() ? QString::fromLatin1(kStatusNotifierWatcherService) : owner);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, owner](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // A newer watcher has come meanwhile, or the notifier has gone.
        if (!notifier_ || watcherContext_.watcher != owner || watcherContext_.process) {
            return;
        }
        const QDBusMessage reply = finished->reply();
        const QVariant answer = reply.arguments().value(0);
        if (owner.isEmpty() && reply.type() == QDBusMessage::ReplyMessage && !answer.toString().isEmpty()) {
            identifyWatcher(answer.toString());
            return;
        }
        watcherContext_.process =
            reply.type() == QDBusMessage::ReplyMessage && !owner.isEmpty() ? processName(answer.toUInt()) : QString();
        qCDebug(trayLog) << "The watcher" << owner << "belongs to"
                         << (watcherContext_.process->isEmpty() ? QStringLiteral("an unknown process")
                                                                : *watcherContext_.process);
        if (drawsNoItemIcon(*watcherContext_.process)) {
            qCDebug(trayLog) << "Plain tray icon: this panel draws no icon for a StatusNotifierItem";
            useFallback(watcherContext_);
            return;
        }
        notifier_->registerAs(registrationFor(*watcherContext_.process));
        emit contextChanged();
    });
}

void SwitchingStatusItem::readColourScheme() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    call << kAppearance << kColourScheme;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kPortalTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            setScheme(schemeOf(reply.arguments().value(0)));
        }
    });
}

void SwitchingStatusItem::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == kAppearance && key == kColourScheme) {
        setScheme(schemeOf(value.variant()));
    }
}

void SwitchingStatusItem::setScheme(TrayContext::Scheme scheme) {
    if (scheme != scheme_) {
        qCDebug(trayLog) << "The desktop's colour scheme:" << static_cast<int>(scheme);
        scheme_ = scheme;
        emit contextChanged();
    }
}

void SwitchingStatusItem::watcherChanged(const QString& /*service*/, const QString& /*oldOwner*/,
                                         const QString& newOwner) {
    if (newOwner.isEmpty()) {
        if (notifier_) {
            qCDebug(trayLog) << "Plain tray icon: the watcher left the bus";
            useFallback();
        } else if (watcherContext_.process) {
            watcherContext_ = {};
            emit contextChanged();
        }
    } else if (notifier_) {
        // A new watcher in the same instant: it knows nothing of us yet.
        notifier_->registerWithWatcher();
        identifyWatcher(newOwner);
    } else {
        useNotifier();
        identifyWatcher(newOwner);
    }
}

void SwitchingStatusItem::useNotifier() {
    // Registered once the watcher is known: some panels are better served
    // by the plain icon, and GNOME's extension by a registration by path.
    auto item = std::make_unique<StatusNotifierItem>(bus_, identity_, std::nullopt);
    notifier_ = item.get();
    // Queued: the item reports from inside its own reply handling, and is
    // replaced here.
    connect(item.get(), &StatusNotifierItem::unavailable, this,
            [this, weak = QPointer<StatusNotifierItem>(item.get())] {
                if (weak && weak == notifier_) {
                    useFallback();
                }
            },
            Qt::QueuedConnection);
    install(std::move(item));
}

void SwitchingStatusItem::useFallback(const TrayContext& host) {
    notifier_ = nullptr;
    watcherContext_ = host;
    install(fallback_());
    emit contextChanged();
}

void SwitchingStatusItem::install(std::unique_ptr<StatusItem> item) {
    if (current_) {
        current_->setMenu(nullptr);
        // Two items at once would show twice; the old one goes first.
        current_.reset();
    }
    if (!image_.isNull()) {
        item->setImage(image_);
    }
    if (!panelImages_.isEmpty()) {
        item->setPanelImages(panelImages_);
    }
    item->setLabel(label_, guide_);
    item->setIconName(iconName_, iconThemePath_);
    if (!accessibilityLabel_.isNull()) {
        item->setAccessibilityLabel(accessibilityLabel_);
    }
    item->setMenu(menu_.data());
    connect(item.get(), &StatusItem::logLine, this, &StatusItem::logLine);
    if (item->isVisible() != visible_) {
        item->setVisible(visible_);
    }
    current_ = std::move(item);
}

StatusItemFactory switchingStatusItemFactory(QDBusConnection bus, StatusNotifierIdentity identity,
                                             StatusItemFactory fallback) {
    return [bus, identity, fallback] { return std::make_unique<SwitchingStatusItem>(bus, identity, fallback); };
}

StatusItemFactory desktopStatusItemFactory() {
    return [] {
        const StatusNotifierIdentity identity{QCoreApplication::applicationName(),
                                              QGuiApplication::applicationDisplayName()};
        return std::make_unique<SwitchingStatusItem>(QDBusConnection::sessionBus(), identity,
                                                     systemTrayItemFactory());
    };
}

}  // namespace dawnlet

