#include "platform/store/ini_value.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVariantList>

namespace dawnlet {
namespace {

// The blanks at the end of an unquoted value are not part of it; what an
// escape or a quote put there is.
void chopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype size = text.size();
    while (size > limit && (text.at(size - 1) == u' ' || text.at(size - 1) == u'\t')) --size;
    text.truncate(size);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value's text, or its items when a comma outside quotes cuts it into
// a list. Typed text is UTF-8, read by one decoder throughout, so that a
// character cut by a quote still reads as QSettings reads it.
struct Unescaped {
    QString text;
    QStringList items;
    bool isList = false;
};

Unescaped unescaped(QByteArrayView raw) {
    constexpr std::string_view kEscapes = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
    Unescaped result;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= raw.size()) {
                // A backslash that ends the value keeps the blanks before it.
                chopLimit = result.text.size();
                break;
            }
            const char code = raw[i++];
            if (const auto at = kEscapes.find(code); at != std::string_view::npos && at % 2 == 0) {
                result.text += QLatin1Char(kEscapes[at + 1]);
            } else if (code == 'x' || (code >= '0' && code <= '7')) {
                const bool hex = code == 'x';
                if (hex && (i >= raw.size() || hexValue(raw[i]) < 0)) {
                    chopLimit = result.text.size();
                    continue;
                }
                char16_t value = hex ? 0 : static_cast<char16_t>(code - '0');
                while (i < raw.size()) {
                    const int digit = hex ? hexValue(raw[i]) : (raw[i] >= '0' && raw[i] <= '7' ? raw[i] - '0' : -1);
                    if (digit < 0) break;
                    value = static_cast<char16_t>((value << (hex ? 4 : 3)) + digit);
                    ++i;
                }
                result.text += QChar(value);
            } else if (code == '\n' || code == '\r') {
                if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != code) ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = result.text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = result.text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted) chopTrailingBlanks(result.text, chopLimit);
            result.isList = true;
            result.items.append(result.text);
            result.text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            qsizetype end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',') ++end;
            result.text += fromUtf8(raw.sliced(i, end - i));
            i = end;
        }
    }
    if (!quoted) chopTrailingBlanks(result.text, chopLimit);
    if (result.isList) result.items.append(result.text);
    return result;
}

// The numbers of "@Rect(1 2 3 4)" and its kind, cut at each space.
QStringList arguments(const QString& text, qsizetype open) {
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u')') {
            result.append(item);
        } else if (c == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

QVariant typedValue(const QString& text) {
    if (text.startsWith(u'@')) {
        if (text.endsWith(u')')) {
            if (text.startsWith(QLatin1String("@ByteArray("))) return QVariant(text.mid(11).chopped(1).toLatin1());
            if (text.startsWith(QLatin1String("@String("))) return QVariant(text.mid(8).chopped(1));
            if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
                const bool dateTime = text.at(1) == u'D';
                QByteArray bytes = text.mid(dateTime ? 10 : 9).toLatin1();
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                QVariant value;
                stream >> value;
                return value;
            }
            if (text.startsWith(QLatin1String("@Rect("))) {
                const QStringList n = arguments(text, 5);
                if (n.size() == 4) return QVariant(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()));
            } else if (text.startsWith(QLatin1String("@Size("))) {
                const QStringList n = arguments(text, 5);
                if (n.size() == 2) return QVariant(QSize(n[0].toInt(), n[1].toInt()));
            } else if (text.startsWith(QLatin1String("@Point("))) {
                const QStringList n = arguments(text, 6);
                if (n.size() == 2) return QVariant(QPoint(n[0].toInt(), n[1].toInt()));
            } else if (text == QLatin1String("@Invalid()")) {
                return QVariant();
            }
        }
        if (text.startsWith(QLatin1String("@@"))) return QVariant(text.mid(1));
    }
    return QVariant(text);
}

}  // namespace

QVariant iniValue(std::string_view rawValue) {
    Unescaped value = unescaped(QByteArrayView(rawValue.data(), static_cast<qsizetype>(rawValue.size())));
    if (!value.isList) return typedValue(value.text);
    // A list of texts unless an item is one of the "@" forms.
    QStringList texts = value.items;
    for (QString& item : texts) {
        if (!item.startsWith(u'@')) continue;
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList values;
            for (const QString& each : value.items) values.append(typedValue(each));
            return values;
        }
        item.remove(0, 1);
    }
    return QVariant(texts);
}

}  // namespace dawnlet
