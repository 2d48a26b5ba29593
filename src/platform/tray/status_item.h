#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QMenu;

namespace dawnlet {

// What an item knows of the panel that shows it and of the desktop around.
struct TrayContext {
    enum class Kind {
        unknown,
        statusNotifier,  // a StatusNotifierItem, drawn by the watcher's panel
        systemTray,      // the plain tray icon: an XEmbed cell, square
    };
    enum class Scheme { unknown, light, dark };

    Kind kind = Kind::unknown;
    // The watcher's unique name on the bus (":1.42"): one per panel run.
    QString watcher;
    // The watcher's process name ("kded5", "waybar"); nothing while it is
    // being asked, empty when it could not be found out.
    std::optional<QString> process;
    // The desktop's colour scheme, where the desktop says it.
    Scheme scheme = Scheme::unknown;
    friend bool operator==(const TrayContext&, const TrayContext&) = default;
};

// The program's item in the desktop's tray (system tray or status notifier
// area). Main thread only. Destroying the item removes it from the tray.
//
// A QObject so that delayed work can hold it weakly through QPointer.
class StatusItem : public QObject {
    Q_OBJECT
public:
    ~StatusItem() override = default;

    virtual void setVisible(bool visible) = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;

    // The image shown in the tray; its device pixel ratio tells the logical size.
    virtual void setImage(const QImage& image) = 0;
    // The same picture for panels that scale it themselves, each image at its
    // own pixel size (device pixel ratio 1), e.g. 22 and 44 pixels high at the
    // picture's own width. Items that hand images to such a panel prefer
    // these to `setImage`; others ignore them.
    virtual void setPanelImages(const QList<QImage>& images) { (void)images; }
    // Text that hosts able to show labels put beside the image, e.g. "05:02";
    // empty for none. `guide` is the widest text the label takes ("00:00"),
    // so that the host can keep its room steady.
    virtual void setLabel(const QString& label, const QString& guide) {
        (void)label;
        (void)guide;
    }
    // A themed icon that hosts able to look icons up draw instead of the
    // images (in the panel's own colours, for a symbolic one), with the folder
    // of icon themes that holds it; empty names the images alone.
    virtual void setIconName(const QString& name, const QString& themePath) {
        (void)name;
        (void)themePath;
    }
    // What screen readers say and the tooltip shows, e.g. "05:03 until wake up".
    virtual void setAccessibilityLabel(const QString& label) = 0;
    // The menu opened by clicking the item; not owned, must outlive the item
    // or be unset first. nullptr removes it.
    virtual void setMenu(QMenu* menu) = 0;

    // Where the tray shows the item, in screen coordinates; nothing when the
    // tray does not tell (no tray host, or a host that keeps it to itself).
    [[nodiscard]] virtual std::optional<QRect> geometry() const = 0;

    // What is known of the panel now; contextChanged tells of news.
    [[nodiscard]] virtual TrayContext context() const { return {}; }

signals:
    void contextChanged();
    // A line for the program's log about how the panel treats the item,
    // e.g. "The panel dropped the tray item; registering it again"; rare
    // by contract, never once a tick.
    void logLine(const QString& line);

protected:
    StatusItem() = default;
};

// Makes a new item. A new item is normally visible at once, as a tray icon
// is once added; one that is not gets shown by its owner.
using StatusItemFactory = std::function<std::unique_ptr<StatusItem>()>;

// The real item: a QSystemTrayIcon, which Qt registers as a
// StatusNotifierItem where the desktop runs a watcher and embeds through
// XEmbed otherwise. Needs a QApplication.
[[nodiscard]] StatusItemFactory systemTrayItemFactory();

}  // namespace dawnlet
