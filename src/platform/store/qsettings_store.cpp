#include "platform/store/qsettings_store.h"

#include <sys/stat.h>

#include <algorithm>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/folders/user_folders.h"
#include "platform/readers/ini_byte_string.h"
#include "platform/store/ini_text.h"
#include "platform/store/ini_value.h"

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

}  // namespace

QSettingsStore::QSettingsStore() : QSettingsStore(settingsFilePath()) {}

QSettingsStore::QSettingsStore(const std::filesystem::path& file, StoreOptions options)
    : path_(file.empty() ? utf8(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dawnlet"),
                                          QStringLiteral("Dawnlet"))
                                    .fileName())
                         : file.string()),
      options_(std::move(options)),
      stamp_(fileStamp()) {
    reload();
}

QSettingsStore::~QSettingsStore() = default;

std::optional<QSettingsStore::FileStamp> QSettingsStore::fileStamp() const {
    struct stat info {};
    const int status = options_.links == LinkPolicy::refuse ? ::lstat(path_.c_str(), &info) : ::stat(path_.c_str(), &info);
    if (status != 0) return std::nullopt;
    return FileStamp{static_cast<unsigned long long>(info.st_ino), static_cast<long long>(info.st_size),
                     static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec)};
}

void QSettingsStore::refresh() {
    // Parsing costs more than the rest of a tick even when nothing changed;
    // one stat tells.
    const std::optional<FileStamp> stamp = fileStamp();
    // Being let read a file changes neither its time nor its size.
    if (stamp == stamp_ && readRefusal_.empty()) return;
    stamp_ = stamp;
    reload();
}

void QSettingsStore::reload() {
    // Converting keys and values once per change, not on every read, keeps
    // the once-a-second reads to a map lookup.
    values_.clear();
    json_.clear();
    document_ = IniDocument();
    // Never blocks on a FIFO, and refuses a link where links are refused.
    OwnFileContent content =
        readOwnFile(path_, options_.links, options_.maxBytes == kWholeFile ? kWholeFile : options_.maxBytes + 1);
    if (content.bytes && content.bytes->size() > options_.maxBytes) {
        content = {.bytes = std::nullopt,
                   .failure = path_ + ": larger than " + std::to_string(options_.maxBytes) + " bytes; left alone"};
    }
    if (!content.failure.empty()) {
        if (content.failure != readRefusal_ && options_.readRefused) options_.readRefused("Can't read " + content.failure);
        readRefusal_ = content.failure;
        return;
    }
    readRefusal_.clear();
    // The bytes just read are parsed once, in time linear in their size;
    // opening the file again by name (as QSettings would) could meet
    // another file put in its place meanwhile.
    document_ = IniDocument(std::move(content.bytes).value_or(std::string()));
    for (const std::string_view key : document_.keys()) {
        // A line "=x" sets nothing a caller could name.
        if (key.empty()) continue;
        const std::optional<std::string_view> raw = document_.rawValue(key);
        QVariant value = iniValue(*raw);
        std::string name(key);
        if (isBytes(value)) {
            // Read as QSettings reads it, a byte string with typed UTF-8
            // text comes out as Latin-1 and '?'; the text itself says what
            // was meant.
            const QByteArray qtBytes = value.toByteArray();
            if (const auto bytes = utf8ByteStringOfValue(
                    *raw, std::string_view(qtBytes.constData(), static_cast<std::size_t>(qtBytes.size())))) {
                value = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
            }
        }
        std::optional<std::string> stored;
        if (isBytes(value)) stored = value.toByteArray().toStdString();
        json_.emplace(name, jsonValueReadingOfValue(raw, stored).value_or(textOf(value).value_or("")));
        values_.emplace(std::move(name), std::move(value));
    }
}

std::optional<std::string> QSettingsStore::jsonBytes(std::string_view key) const {
    const auto found = json_.find(key);
    if (found == json_.end()) return std::nullopt;
    return found->second;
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
    commit(key, QString::fromUtf8(value));
}

void QSettingsStore::setBytes(std::string_view key, std::string_view value) {
    commit(key, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

void QSettingsStore::setNumber(std::string_view key, double value) {
    // Kept as the text it reads back as.
    commit(key, QVariant(value).toString());
}

void QSettingsStore::remove(std::string_view key) {
    commit(key, QVariant());
}

void QSettingsStore::commit(std::string_view key, const QVariant& value) {
    // A hand edit since the last read must not be written over with the
    // values from before it, and a file that has since become unreadable
    // looks unchanged to a stat: only reading it tells.
    stamp_ = fileStamp();
    reload();
    if (!readRefusal_.empty()) {
        // What we could not read we cannot carry over; writing would lose it.
        if (!writeFailing_ && options_.writeFailed) {
            options_.writeFailed("Can't save " + path_ + ", which keeps what it held: " + readRefusal_);
        }
        writeFailing_ = true;
        return;
    }
    Values next = values_;
    if (value.isValid()) {
        next.insert_or_assign(std::string(key), value);
    } else if (const auto found = next.find(key); found != next.end()) {
        next.erase(found);
    } else {
        return;
    }
    // Rewriting the file for nothing would still cost the user's comments.
    if (next == values_) return;
    std::string text;
    if (value.isValid()) {
        const IniLine line = iniLine(key, value);
        text = document_.withEntry(key, std::string_view(line.entry.constData(), static_cast<std::size_t>(line.entry.size())),
                                   std::string_view(line.groupHeader.constData(),
                                                    static_cast<std::size_t>(line.groupHeader.size())));
    } else {
        text = document_.withoutEntry(key);
    }
    if (const auto failure = replaceFileWhole(path_, text, options_.links)) {
        if (!writeFailing_ && options_.writeFailed) {
            options_.writeFailed("Can't save " + path_ + ", which keeps what it held: " + *failure);
        }
        writeFailing_ = true;
        return;
    }
    writeFailing_ = false;
    values_ = std::move(next);
    document_ = IniDocument(std::move(text));
    // What was written reads back as written.
    if (value.isValid()) {
        json_.insert_or_assign(std::string(key), isBytes(value) ? value.toByteArray().toStdString() : utf8(value.toString()));
    } else if (const auto found = json_.find(key); found != json_.end()) {
        json_.erase(found);
    }
    // Our own write is no news to the next refresh.
    stamp_ = fileStamp();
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
