#include "platform/qsettings_store.h"

#include <algorithm>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dawnlet {
namespace {

QString qKey(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

bool isBytes(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray;
}

// The INI form keeps no types: numbers and flags come back as texts, and an
// unquoted value with commas in a hand-edited file comes back as a list.
std::optional<std::string> textOf(const QVariant& value) {
    if (!value.isValid() || isBytes(value)) return std::nullopt;
    if (value.typeId() == QMetaType::QStringList) return utf8(value.toStringList().join(QStringLiteral(", ")));
    if (!value.canConvert<QString>()) return std::nullopt;
    return utf8(value.toString());
}

}  // namespace

QSettingsStore::QSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Dawnlet"), QStringLiteral("Dawnlet"))) {}

QSettingsStore::~QSettingsStore() = default;

void QSettingsStore::refresh() {
    // Re-reads the file when another process changed it (and writes ours).
    settings_->sync();
}

std::optional<std::string> QSettingsStore::text(std::string_view key) const {
    return textOf(settings_->value(qKey(key)));
}

std::optional<std::string> QSettingsStore::bytes(std::string_view key) const {
    const QVariant value = settings_->value(qKey(key));
    if (!isBytes(value)) return std::nullopt;
    return value.toByteArray().toStdString();
}

std::optional<double> QSettingsStore::number(std::string_view key) const {
    const QVariant value = settings_->value(qKey(key));
    if (!value.isValid() || isBytes(value)) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok) return number;
    return std::nullopt;
}

void QSettingsStore::setText(std::string_view key, std::string_view value) {
    settings_->setValue(qKey(key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    settings_->sync();
}

void QSettingsStore::setBytes(std::string_view key, std::string_view value) {
    settings_->setValue(qKey(key), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    settings_->sync();
}

void QSettingsStore::setNumber(std::string_view key, double value) {
    settings_->setValue(qKey(key), value);
    settings_->sync();
}

void QSettingsStore::remove(std::string_view key) {
    settings_->remove(qKey(key));
    settings_->sync();
}

std::vector<std::pair<std::string, std::string>> QSettingsStore::entries() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const QString& key : settings_->allKeys()) {
        const QVariant value = settings_->value(key);
        result.emplace_back(utf8(key), isBytes(value) ? value.toByteArray().toStdString() : textOf(value).value_or(""));
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::string QSettingsStore::fileName() const {
    return utf8(settings_->fileName());
}

}  // namespace dawnlet
