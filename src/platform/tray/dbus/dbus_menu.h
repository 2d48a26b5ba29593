#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "platform/tray/dbus/dbus_tray_types.h"

class QAction;
class QMenu;

namespace dawnlet {

// A QMenu exported over the session bus as "com.canonical.dbusmenu", for
// panels that draw an item's menu themselves. The menu (not owned, watched
// weakly) may be set, replaced or unset at any time; without one the export
// is an empty root, never a missing object.
//
// Entry 0 is the root (children-display "submenu"); every action gets a
// lasting id of its own. Each entry carries all its properties whatever a
// caller filters for: "label" (mnemonic as "_"), "enabled", "visible",
// "type" ("standard" or "separator"), "shortcut" ([["Control", "Q"]]) when
// it has one, "children-display" "submenu" for submenus, "toggle-type" and
// "toggle-state" for checkable actions. An Event "clicked" triggers the
// action from the event loop, after the reply has gone out.
//
// On the bus, the adaptor generated from com.canonical.dbusmenu.xml stands
// for the exporter: it reads the properties below by their interface names,
// calls the methods spelled as the interface spells them, and relays the
// signals of the same signature. Main thread only.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // Exports at once at `path`; see isExported().
    DBusMenuExporter(QDBusConnection bus, QString path, QObject* parent = nullptr);
    ~DBusMenuExporter() override;
    DBusMenuExporter(const DBusMenuExporter&) = delete;
    DBusMenuExporter& operator=(const DBusMenuExporter&) = delete;

    // False when the path was taken or the bus is not connected.
    [[nodiscard]] bool isExported() const { return exported_; }

    void setMenu(QMenu* menu);

    [[nodiscard]] uint version() const { return 3; }
    [[nodiscard]] QString textDirection() const;
    [[nodiscard]] QString status() const { return QStringLiteral("normal"); }
    [[nodiscard]] QStringList iconThemePath() const { return {}; }

    // What hosts call; an unknown id answers the caller with
    // "com.canonical.dbusmenu.UnknownId".
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   dawnlet::DBusMenuLayoutItem& layout);
    dawnlet::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                          const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const dawnlet::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const dawnlet::DBusMenuItemPropertiesList& updated,
                                const dawnlet::DBusMenuItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] int idOf(QAction* action);
    [[nodiscard]] QAction* actionOf(int id) const;
    [[nodiscard]] QMenu* menuOf(int id) const;
    [[nodiscard]] QVariantMap propertiesOf(int id) const;
    // The layout under `id` with every entry and every property.
    [[nodiscard]] DBusMenuLayoutItem layoutOf(int id);
    [[nodiscard]] bool knows(int id) const;
    void watch(QMenu* menu);
    void layoutChanged();
    [[nodiscard]] bool activate(int id, const QString& eventId);
    void replyUnknown(int id);

    QDBusConnection bus_;
    QString path_;
    bool exported_ = false;
    QPointer<QMenu> menu_;
    uint revision_ = 1;
    bool updatePending_ = false;
    // Ids stay with their action for the exporter's life, as hosts cache them.
    QHash<QAction*, int> ids_;
    QHash<int, QPointer<QAction>> actions_;
    int nextId_ = 1;
    QSet<QMenu*> watched_;
};

}  // namespace dawnlet
