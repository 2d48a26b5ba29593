#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "platform/tray/dbus/dbus_tray_types.h"
#include "platform/tray/status_item.h"

class StatusNotifierWatcherProxy;

namespace dawnlet {

class DBusMenuExporter;

// The name a panel's StatusNotifierWatcher takes on the session bus.
inline constexpr const char* kStatusNotifierWatcherService = "org.kde.StatusNotifierWatcher";

// How the item names itself to hosts: `id` lasts across runs ("Dawnlet"),
// `title` is what a host shows for it ("Dawnlet").
struct StatusNotifierIdentity {
    QString id;
    QString title;
};

// The item as a StatusNotifierItem on `bus`, for panels that draw items
// themselves (a watcher on the bus keeps the list of items for them).
//
// It owns the service "org.kde.StatusNotifierItem-<pid>-<n>" (n counts the
// items of the process) with the item at "/StatusNotifierItem" and its menu,
// over dbusmenu, at "/MenuBar", and registers the service with the watcher.
// Hosts pick among the panel images (`setPanelImages`; the screen image when
// none were given), each sent at its own size; the label is exported as the
// "XAyatanaLabel" that some hosts show beside the image; the accessibility
// label is the tooltip's title, and "IconAccessibleDesc" and
// "AttentionAccessibleDesc" too. Signals go out only for a real change.
//
// Hidden, the item gives up its service name, so that no host shows it, not
// even in an overflow of passive items, and turns "Passive" for a watcher
// that knows it by its connection; shown again, it registers anew.
// A new item announces itself from the event loop, so that what its owner
// sets right after making it is there when the first host asks.
//
// Registered, it stays so: when the watcher signals that it dropped the
// item, or its "RegisteredStatusNotifierItems" lacks the item once the
// registration was answered, the item registers again after
// registrationRetryDelay (a few tries, the first well within 2 s). A watcher
// that drops it every time gets no more tries, and the item reports itself
// unavailable; tries are counted afresh once the item has stayed listed for
// a minute. The first drop per item goes to `logLine`.
//
// The item has no geometry: hosts do not tell where they draw it. Main
// thread only; needs a QApplication for the menu.
//
// On the bus, the adaptor generated from org.kde.StatusNotifierItem.xml
// stands for the item: it reads the properties below by their interface
// names, calls the methods spelled as the interface spells them, and relays
// the signals of the same signature. Properties the item never sets (the
// overlay and attention icons, the window id) are left out here: the
// adaptor reads them as empty, or 0.
class StatusNotifierItem final : public StatusItem {
    Q_OBJECT
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(dawnlet::DBusImageList IconPixmap READ iconPixmaps)
    Q_PROPERTY(dawnlet::DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath)
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // How the item names itself to the watcher: by its service name, or by
    // its object path ("/StatusNotifierItem"), leaving the watcher to take
    // our connection's unique name.
    enum class Registration { serviceName, objectPath };

    // Without a `registration` the item is exported but waits for
    // registerAs before it takes its name and registers.
    StatusNotifierItem(QDBusConnection bus, StatusNotifierIdentity identity,
                       std::optional<Registration> registration = Registration::serviceName);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void setVisible(bool visible) override;
    [[nodiscard]] bool isVisible() const override { return visible_; }
    void setImage(const QImage& image) override;
    void setPanelImages(const QList<QImage>& images) override;
    void setLabel(const QString& label, const QString& guide) override;
    void setIconName(const QString& name, const QString& themePath) override;
    void setAccessibilityLabel(const QString& label) override;
    void setMenu(QMenu* menu) override;
    [[nodiscard]] std::optional<QRect> geometry() const override { return std::nullopt; }

    // Registers this way from now on; the first call lets a waiting item
    // announce itself.
    void registerAs(Registration registration);

    // Registers with the watcher again, as a new watcher knows nothing of us.
    void registerWithWatcher();

    // What is exported; for the D-Bus object and for tests.
    [[nodiscard]] const StatusNotifierIdentity& identity() const { return identity_; }
    [[nodiscard]] DBusImageList iconPixmaps() const;
    [[nodiscard]] DBusToolTip toolTip() const;
    [[nodiscard]] const QString& label() const { return label_; }
    [[nodiscard]] const QString& labelGuide() const { return guide_; }
    [[nodiscard]] const QString& iconName() const { return iconName_; }
    [[nodiscard]] const QString& iconThemePath() const { return iconThemePath_; }
    [[nodiscard]] const QString& accessibleDescription() const { return toolTipTitle_; }

    // What hosts call. A click opens the menu, as everywhere else, at the
    // screen position given or at the pointer when that is far from it
    // (menuPosition). ItemIsMenu stays true: the menu is all the item
    // offers, and hosts that honour it open the menu themselves, next to the
    // icon, which no point we are told beats.
    void Activate(int x, int y) { popUpMenu(x, y); }
    void ContextMenu(int x, int y) { popUpMenu(x, y); }
    void SecondaryActivate(int /*x*/, int /*y*/) {}
    void Scroll(int /*delta*/, const QString& /*orientation*/) {}
    void ProvideXdgActivationToken(const QString& /*token*/) {}

signals:
    // The item could not be announced: no watcher answered, the watcher
    // refused it, the service name was taken, or the watcher kept dropping
    // it.
    void unavailable();

    // What hosts hear; each only for a real change while announced.
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Whether the watcher's name for an item, as it lists or drops it, is
    // ours: the service name or our unique name, alone or followed by the
    // object path (":1.42/StatusNotifierItem", as GNOME's extension has it).
    [[nodiscard]] bool isOurs(const QString& entry) const;
    void watcherDropped(const QString& entry);
    void checkListed();
    void registerAgain();

    [[nodiscard]] static QString category() { return QStringLiteral("ApplicationStatus"); }
    [[nodiscard]] QString id() const { return identity_.id; }
    [[nodiscard]] QString title() const { return identity_.title; }
    [[nodiscard]] QString status() const;
    [[nodiscard]] static bool itemIsMenu() { return true; }
    [[nodiscard]] static QDBusObjectPath menuPath();

    void popUpMenu(int x, int y);
    void announce();
    void withdraw();
    void iconChanged();

    QDBusConnection bus_;
    StatusNotifierIdentity identity_;
    QString serviceName_;
    std::optional<Registration> registration_;
    // On the bus, and past the constructor's turn of the event loop.
    bool exported_ = false;
    std::unique_ptr<StatusNotifierWatcherProxy> watcher_;
    std::unique_ptr<DBusMenuExporter> menu_;
    QPointer<QMenu> qmenu_;
    bool visible_ = true;
    // The service name is ours: hosts may know us, and hear our signals.
    bool announced_ = false;
    bool iconChangePending_ = false;
    // Registrations since the item last stayed listed; the retry timer runs
    // while one is due, the settle timer while the item stays listed.
    int retries_ = 0;
    bool dropLogged_ = false;
    QTimer* retry_ = nullptr;
    QTimer* settle_ = nullptr;
    QImage image_;
    DBusImageList panelImages_;
    QString label_;
    QString guide_;
    QString iconName_;
    QString iconThemePath_;
    QString toolTipTitle_;
};

// How long the item waits before registering again after the watcher
// dropped it for the `retry`th time in a row (0 first); nothing once the
// tries are spent. 250 ms, then twice as long each time, four tries.
[[nodiscard]] std::optional<std::chrono::milliseconds> registrationRetryDelay(int retry);

// How to register with the watcher that runs in this process: by object
// path with GNOME's extension ("gnome-shell"), which reads an item
// registered by name through a second lookup that our quick answers can
// overtake, so that it drops the item; by service name elsewhere.
[[nodiscard]] StatusNotifierItem::Registration registrationFor(const QString& processName);

// Whether the panel whose watcher runs in this process draws nothing of a
// StatusNotifierItem but its label, so that the plain tray icon must stand
// in: "mate-panel" and MATE's "notification-area-applet".
[[nodiscard]] bool drawsNoItemIcon(const QString& processName);

// The item a desktop shows best: a StatusNotifierItem while the bus has a
// watcher (registered once the watcher's process is known, as
// registrationFor says), and the item made by `fallback` (the system tray icon, which
// reaches XEmbed trays) while there is none, the watcher refuses ours or
// keeps dropping it, or the watcher's panel draws no icon for it
// (drawsNoItemIcon); the context then still names that watcher's process.
// It switches at run time, as panels restart, keeping everything its owner
// set (image, panel images, label, accessibility label, menu, visibility);
// its owner sees one item throughout. Without a connected bus it is the
// fallback for good.
//
// Its context names the watcher's process (asked of the bus, then read from
// /proc) and follows the desktop portal's "color-scheme" where a portal
// runs; both answers come from the event loop, never waited for.
class SwitchingStatusItem final : public StatusItem {
    Q_OBJECT
public:
    SwitchingStatusItem(QDBusConnection bus, StatusNotifierIdentity identity, StatusItemFactory fallback);
    ~SwitchingStatusItem() override;
    SwitchingStatusItem(const SwitchingStatusItem&) = delete;
    SwitchingStatusItem& operator=(const SwitchingStatusItem&) = delete;

    void setVisible(bool visible) override;
    [[nodiscard]] bool isVisible() const override { return visible_; }
    void setImage(const QImage& image) override;
    void setPanelImages(const QList<QImage>& images) override;
    void setLabel(const QString& label, const QString& guide) override;
    void setIconName(const QString& name, const QString& themePath) override;
    void setAccessibilityLabel(const QString& label) override;
    void setMenu(QMenu* menu) override;
    [[nodiscard]] std::optional<QRect> geometry() const override;
    [[nodiscard]] TrayContext context() const override;

    // For tests: the item in use, and whether it is the StatusNotifierItem.
    [[nodiscard]] bool usesStatusNotifier() const { return notifier_ != nullptr; }

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void watcherChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
    // Finds out who owns the watcher name (`owner`, or asks when empty).
    void identifyWatcher(const QString& owner);
    void readColourScheme();
    void setScheme(TrayContext::Scheme scheme);
    void useNotifier();
    // `host` is the watcher the plain icon stands in for, where there is one.
    void useFallback(const TrayContext& host = {});
    void install(std::unique_ptr<StatusItem> item);

    QDBusConnection bus_;
    StatusNotifierIdentity identity_;
    StatusItemFactory fallback_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<StatusItem> current_;
    QPointer<StatusNotifierItem> notifier_;

    bool visible_ = true;
    QImage image_;
    QList<QImage> panelImages_;
    QString label_;
    QString guide_;
    QString iconName_;
    QString iconThemePath_;
    QString accessibilityLabel_;
    QPointer<QMenu> menu_;
    // The watcher as identified; kind statusNotifier while notifier_ is set.
    TrayContext watcherContext_;
    TrayContext::Scheme scheme_ = TrayContext::Scheme::unknown;
};

// Makes SwitchingStatusItems.
[[nodiscard]] StatusItemFactory switchingStatusItemFactory(QDBusConnection bus, StatusNotifierIdentity identity,
                                                           StatusItemFactory fallback);

// The item for the desktop the program runs in: a SwitchingStatusItem on the
// session bus between our StatusNotifierItem, named after the application
// ("Dawnlet"), and the system tray icon.
[[nodiscard]] StatusItemFactory desktopStatusItemFactory();

}  // namespace dawnlet
