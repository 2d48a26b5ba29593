#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QString>

#include "platform/tray/dbus/dbus_tray_types.h"
#include "platform/tray/status_item.h"

namespace dawnlet {

class DBusMenuExporter;
class NotifierObject;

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
// label is the tooltip's title. Signals go out only for a real change.
//
// Hidden, the item gives up its service name, so that no host shows it, not
// even in an overflow of passive items; shown again, it registers anew.
// A new item announces itself from the event loop, so that what its owner
// sets right after making it is there when the first host asks.
//
// The item has no geometry: hosts do not tell where they draw it. Main
// thread only; needs a QApplication for the menu.
class StatusNotifierItem final : public StatusItem {
    Q_OBJECT
public:
    StatusNotifierItem(QDBusConnection bus, StatusNotifierIdentity identity);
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
    // Opens the menu at a screen position, as a host asks on a click, or at
    // the pointer when the position is far from it (menuPosition).
    void popUpMenu(int x, int y);

signals:
    // The item could not be announced: no watcher answered, the watcher
    // refused it, or the service name was taken.
    void unavailable();

private:
    void announce();
    void withdraw();
    void iconChanged();

    QDBusConnection bus_;
    StatusNotifierIdentity identity_;
    QString serviceName_;
    std::unique_ptr<NotifierObject> object_;
    std::unique_ptr<DBusMenuExporter> menu_;
    QPointer<QMenu> qmenu_;
    bool visible_ = true;
    // The service name is ours: hosts may know us, and hear our signals.
    bool announced_ = false;
    bool iconChangePending_ = false;
    QImage image_;
    DBusImageList panelImages_;
    QString label_;
    QString guide_;
    QString iconName_;
    QString iconThemePath_;
    QString toolTipTitle_;
};

// The item a desktop shows best: a StatusNotifierItem while the bus has a
// watcher, and the item made by `fallback` (the system tray icon, which
// reaches XEmbed trays) while there is none or the watcher refuses ours.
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
    void useFallback();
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
