#pragma once

#include <filesystem>
#include <map>
#include <memory>

#include <QByteArray>
#include <QVariant>

#include "platform/settings_store.h"

class QSettings;

namespace dawnlet {

// The real store: QSettings' INI file, by default the settings file
// $XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf (settingsFilePath(), which falls back
// to the password database's home when HOME is unset, as every other file
// of ours does). Byte strings are kept as @ByteArray(...); writes are atomic
// (lock + rename), and nothing is written but what a setter asks for.
// Reads answer from the values found at construction, at the last write or
// at the last refresh that found the file changed.
// Needs a QCoreApplication only for nothing: it works without one.
class QSettingsStore final : public SettingsStore {
public:
    // The settings file.
    QSettingsStore();
    // Any INI file of ours, such as the window state. An empty path (no home
    // folder at all) leaves the choice to Qt.
    explicit QSettingsStore(const std::filesystem::path& file);
    ~QSettingsStore() override;
    QSettingsStore(const QSettingsStore&) = delete;
    QSettingsStore& operator=(const QSettingsStore&) = delete;

    void refresh() override;
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const override;
    [[nodiscard]] std::optional<std::string> bytes(std::string_view key) const override;
    [[nodiscard]] std::optional<double> number(std::string_view key) const override;
    void setText(std::string_view key, std::string_view value) override;
    void setBytes(std::string_view key, std::string_view value) override;
    void setNumber(std::string_view key, double value) override;
    void remove(std::string_view key) override;
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> entries() const override;

    // The file behind the store, for the README and tests.
    [[nodiscard]] std::string fileName() const;

private:
    // What identifies one version of the file: a writer that replaces it
    // atomically gives a new inode, any other a new time or size.
    struct FileStamp {
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };

    [[nodiscard]] std::optional<FileStamp> fileStamp() const;
    void reload();
    // Writes what the setters changed, `changedKey` among them.
    void commit(std::string_view changedKey);
    [[nodiscard]] QVariant value(std::string_view key) const;

    std::unique_ptr<QSettings> settings_;
    std::string path_;
    std::map<std::string, QVariant, std::less<>> values_;
    // Byte strings whose typed UTF-8 text QSettings misread, as read right
    // (platform/ini_byte_string.h).
    std::map<std::string, QByteArray, std::less<>> repaired_;
    std::optional<FileStamp> stamp_;  // as last read; nothing while the file is missing
};

}  // namespace dawnlet
