#include "platform/store/ini_text.h"

#include <utility>

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace dawnlet {
namespace {

bool isAsciiLetterOrDigit(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char upperHex(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

// A key or section name: letters, digits, '_', '-' and '.' stay, a slash
// becomes a backslash, anything else "%XX" or "%UXXXX".
void appendKey(const QString& key, QByteArray& out) {
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if (isAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += upperHex(c >> 4);
            out += upperHex(c);
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) out += upperHex(c >> shift);
        }
    }
}

void appendHexEscape(char16_t c, QByteArray& out) {
    out += "\\x";
    out += QByteArray::number(c, 16);
}

// One value's text. Byte strings (and the other "@" forms that carry bytes
// one per character) escape everything past ASCII; texts keep it as UTF-8.
// A hex escape runs on over following hex digits when read, so a digit right
// after one is escaped too.
void appendValue(const QString& text, QByteArray& out) {
    const bool bytesForm = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")) ||
                           text.startsWith(QLatin1String("@DateTime("));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeHexDigit && isHexDigit(c)) {
            appendHexEscape(c, out);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case 0:
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && bytesForm)) {
                appendHexEscape(c, out);
                escapeHexDigit = true;
            } else if (bytesForm || c < 0x80) {
                out += static_cast<char>(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(c)).toUtf8();
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString dataStreamForm(const QVariant& value) {
    const bool dateTime = value.userType() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(bytes.constData(), bytes.size()) +
           QLatin1Char(')');
}

QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString text = value.toString();
        // A text that reads as one of the "@" forms is told apart by a second '@'.
        if (text.contains(QChar(0))) return QLatin1String("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default:
        return dataStreamForm(value);
    }
}

void appendEntryValue(const QVariant& value, QByteArray& out) {
    const bool stringList = value.typeId() == QMetaType::QStringList;
    if (stringList || (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1)) {
        QStringList items;
        if (stringList) {
            items = value.toStringList();
        } else {
            for (const QVariant& item : value.toList()) items.append(valueText(item));
        }
        // An empty list is written as what reads back as one.
        if (items.isEmpty()) out += "@Invalid()";
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0) out += ", ";
            appendValue(stringList ? valueText(items.at(i)) : items.at(i), out);
        }
        return;
    }
    appendValue(valueText(value), out);
}

}  // namespace

namespace {

QByteArray groupHeader(const QString& group) {
    QByteArray header;
    appendKey(group, header);
    if (header.isEmpty()) return "[General]";
    if (header.compare("general", Qt::CaseInsensitive) == 0) return "[%General]";
    return '[' + header + ']';
}

void appendEntry(const QString& key, const QVariant& value, QByteArray& out) {
    appendKey(key, out);
    out += '=';
    appendEntryValue(value, out);
}

// The group a key goes to and its name within it.
std::pair<QString, QString> splitKey(const QString& key) {
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0) return {QString(), key};
    return {key.left(slash), key.mid(slash + 1)};
}

}  // namespace

QByteArray iniFileText(const std::map<std::string, QVariant, std::less<>>& values) {
    // Section, then key within it, both in QString order as QSettings sorts.
    std::map<QString, std::map<QString, const QVariant*>> sections;
    for (const auto& [key, value] : values) {
        auto [group, name] = splitKey(QString::fromStdString(key));
        sections[group][name] = &value;
    }
    QByteArray out;
    bool first = true;
    for (const auto& [section, entries] : sections) {
        if (!first) out += '\n';
        first = false;
        out += groupHeader(section);
        out += '\n';
        for (const auto& [key, value] : entries) {
            appendEntry(key, *value, out);
            out += '\n';
        }
    }
    return out;
}

IniLine iniLine(std::string_view key, const QVariant& value) {
    const auto [group, name] = splitKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    IniLine line{.groupHeader = groupHeader(group), .entry = {}};
    appendEntry(name, value, line.entry);
    return line;
}

}  // namespace dawnlet
