#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The structures that a status notifier item and its exported menu put on
// the session bus, with their D-Bus signatures. Register them once with
// registerDBusTrayTypes() before exporting or reading them.

namespace dawnlet {

// One image of an item, "(iiay)": width, height and ARGB32 pixels in network
// byte order (alpha first), not premultiplied, row by row.
struct DBusImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    friend bool operator==(const DBusImage&, const DBusImage&) = default;
};
using DBusImageList = QList<DBusImage>;  // "a(iiay)"

// The image of `image` at its own pixel size, whatever its device pixel ratio.
[[nodiscard]] DBusImage toDBusImage(const QImage& image);
// The image back, for tests and checks; a null image when the pixels do not
// match the size.
[[nodiscard]] QImage fromDBusImage(const DBusImage& image);

// "(sa(iiay)ss)": icon name, images, title, description.
struct DBusToolTip {
    QString iconName;
    DBusImageList images;
    QString title;
    QString description;
    friend bool operator==(const DBusToolTip&, const DBusToolTip&) = default;
};

// A menu entry with its children, "(ia{sv}av)"; each child is a variant
// holding an entry.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// "(ia{sv})": an entry's properties without its children.
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// "(ias)": property names an entry no longer has.
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// "(isvu)": one event of a group: entry, event ("clicked", "hovered",
// "opened", "closed"), data, time stamp.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

// A key sequence as dbusmenu writes it, "aas": [["Control", "q"]].
using DBusMenuShortcut = QList<QStringList>;

// Registers every type above with D-Bus, the lists also under the names
// used here ("dawnlet::DBusMenuEventList"), as the interface files'
// QtTypeName annotations, and so the generated adaptors, spell them. Safe to
// call more than once.
void registerDBusTrayTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

}  // namespace dawnlet

Q_DECLARE_METATYPE(dawnlet::DBusImage)
Q_DECLARE_METATYPE(dawnlet::DBusToolTip)
Q_DECLARE_METATYPE(dawnlet::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(dawnlet::DBusMenuItemProperties)
Q_DECLARE_METATYPE(dawnlet::DBusMenuItemKeys)
Q_DECLARE_METATYPE(dawnlet::DBusMenuEvent)
