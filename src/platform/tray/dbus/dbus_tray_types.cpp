/*
 * Converts tray images to and from the pixel layout sent over D-Bus, and marshals the structures
 * of a tray item and its menu. The stream operators come in pairs that write and read the same
 * fields in the same order, and that order is the wire format. Lists of these structures go
 * through Qt's own list templates, which call the operators here for each element. Registration
 * hands the operators to QtDBus, so it has to run before a value of these types is sent or read.
 */
#include "platform/tray/dbus/dbus_tray_types.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace dawnlet {

// A QRgb is one 32-bit number with alpha in its top byte, so writing it big-endian gives A, R, G,
// B on any host: 0x80FF0000 becomes the bytes 80 FF 00 00. The conversion first also undoes
// premultiplied alpha. A null image yields size 0 by 0 and no pixels.
DBusImage toDBusImage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    DBusImage result;
    result.width = argb.width();
    result.height = argb.height();
    // Widened before multiplying, so that the product is not computed in int.
    result.pixels.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(result.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            qToBigEndian<quint32>(line[x], out);
            out += 4;
        }
    }
    return result;
}

QImage fromDBusImage(const DBusImage& image) {
    // The signs are checked first because two negative sides would multiply to a plausible size:
    // -1 by -1 asks for 4 bytes. A 2 by 2 image needs exactly 16.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<qsizetype>(image.width) * image.height * 4) {
        return {};
    }
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const uchar*>(image.pixels.constData());
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            line[x] = qFromBigEndian<quint32>(in);
            in += 4;
        }
    }
    return result;
}

void registerDBusTrayTypes() {
    // The static's initialiser runs once, on the first call; later calls find it done.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusImage>();
        qDBusRegisterMetaType<DBusImageList>();
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        // Nested lists of strings, which Qt can stream without operators of our own.
        qDBusRegisterMetaType<DBusMenuShortcut>();
        // The lists are registered as "QList<dawnlet::...>", while moc names
        // the adaptors' slot and signal arguments as the annotations spell
        // them; a method or signal whose argument's name is unknown is left
        // off the bus (a host's EventGroup then meets UnknownMethod), so the
        // spellings become aliases of the same types.
        qRegisterMetaType<DBusImageList>("dawnlet::DBusImageList");
        qRegisterMetaType<DBusMenuItemPropertiesList>("dawnlet::DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuItemKeysList>("dawnlet::DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("dawnlet::DBusMenuEventList");
        qRegisterMetaType<DBusMenuShortcut>("dawnlet::DBusMenuShortcut");
        return true;
    }();
    (void)registered;
}

// QtDBus also derives the type's signature from what this writes, so adding or reordering a field
// changes "(iiay)" itself.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // Children travel as variants, which is what lets the layout nest.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // A leaf still sends an empty array; its element type then comes from beginArray alone.
    for (const DBusMenuLayoutItem& child : item.children) {
        // Marshalling the variant calls this operator again for the child, and so on down the
        // tree.
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // The target may be reused, and the loop below only appends.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant variant;
        argument >> variant;
        const QVariant value = variant.variant();
        DBusMenuLayoutItem child;
        // A structure off the bus arrives in its variant as a still unread QDBusArgument, and
        // reading it recurses here. A variant filled in-process holds the entry itself; anything
        // else gives a default entry with id 0.
        if (value.canConvert<QDBusArgument>()) {
            value.value<QDBusArgument>() >> child;
        } else {
            child = value.value<DBusMenuLayoutItem>();
        }
        item.children.append(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

// The data stays a QDBusVariant, so it travels as "v" whatever type it holds.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

}  // namespace dawnlet
