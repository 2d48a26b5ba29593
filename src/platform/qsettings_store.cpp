#include "platform/qsettings_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/ini_byte_string.h"
#include "platform/user_folders.h"

namespace dawnlet {
namespace {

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

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

QSettingsStore::QSettingsStore() : QSettingsStore(settingsFilePath()) {}

QSettingsStore::QSettingsStore(const std::filesystem::path& file)
    : settings_(file.empty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                           QStringLiteral("Dawnlet"), QStringLiteral("Dawnlet"))
                             : std::make_unique<QSettings>(QFile::decodeName(file.c_str()), QSettings::IniFormat)),
      path_(utf8(settings_->fileName())),
      stamp_(fileStamp()) {
    reload();
}

QSettingsStore::~QSettingsStore() = default;

std::optional<QSettingsStore::FileStamp> QSettingsStore::fileStamp() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<unsigned long long>(info.st_ino), static_cast<long long>(info.st_size),
                     static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec)};
}

void QSettingsStore::refresh() {
    // sync() re-reads a file that another process changed, but costs more
    // than the rest of a tick even when nothing changed; one stat tells.
    const std::optional<FileStamp> stamp = fileStamp();
    if (stamp == stamp_) return;
    settings_->sync();
    stamp_ = stamp;
    reload();
}

void QSettingsStore::reload() {
    // Converting keys and values once per change, not on every read, keeps
    // the once-a-second reads to a map lookup.
    values_.clear();
    repaired_.clear();
    std::optional<std::string> fileText;
    for (const QString& key : settings_->allKeys()) {
        QVariant value = settings_->value(key);
        std::string name = utf8(key);
        if (isBytes(value)) {
            if (!fileText) fileText = readWholeFile(path_);
            const QByteArray qtBytes = value.toByteArray();
            if (const auto bytes = utf8ByteString(*fileText, name, std::string_view(qtBytes.constData(), static_cast<std::size_t>(qtBytes.size())))) {
                value = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
                repaired_.emplace(name, value.toByteArray());
            }
        }
        values_.emplace(std::move(name), std::move(value));
    }
}

QVariant QSettingsStore::value(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? QVariant() : found->second;
}

std::optional<std::string> QSettingsStore::text(std::string_view key) const {
    return textOf(value(key));
}

std::optional<std::string> QSettingsStore::bytes(std::string_view key) const {
    const QVariant stored = value(key);
    if (!isBytes(stored)) return std::nullopt;
    return stored.toByteArray().toStdString();
}

std::optional<double> QSettingsStore::number(std::string_view key) const {
    const QVariant value = this->value(key);
    if (!value.isValid() || isBytes(value)) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok) return number;
    return std::nullopt;
}

void QSettingsStore::setText(std::string_view key, std::string_view value) {
    settings_->setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    commit(key);
}

void QSettingsStore::setBytes(std::string_view key, std::string_view value) {
    settings_->setValue(QString::fromUtf8(key), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    commit(key);
}

void QSettingsStore::setNumber(std::string_view key, double value) {
    settings_->setValue(QString::fromUtf8(key), value);
    commit(key);
}

void QSettingsStore::remove(std::string_view key) {
    settings_->remove(QString::fromUtf8(key));
    commit(key);
}

void QSettingsStore::commit(std::string_view changedKey) {
    // QSettings writes the whole file back from what it read, and it read a
    // byte string with typed UTF-8 text as Latin-1 and '?'. Handing it the
    // repaired bytes first makes it write them as escapes, which both it and
    // a JSON reader read back unchanged.
    for (const auto& [key, bytes] : repaired_) {
        if (key != changedKey) settings_->setValue(QString::fromUtf8(key), bytes);
    }
    settings_->sync();
    // Our own write is no news to the next refresh.
    stamp_ = fileStamp();
    reload();
}

std::vector<std::pair<std::string, std::string>> QSettingsStore::entries() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& [key, value] : values_) {
        result.emplace_back(key, isBytes(value) ? value.toByteArray().toStdString() : textOf(value).value_or(""));
    }
    return result;
}

std::string QSettingsStore::fileName() const {
    return path_;
}

}  // namespace dawnlet
