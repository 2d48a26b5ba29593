#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <QByteArray>
#include <QVariant>

#include "files/whole_file.h"
#include "platform/readers/ini_document.h"
#include "platform/store/settings_store.h"

namespace dawnlet {

struct StoreOptions {
    // A link in the file's place: followed for the settings file, refused
    // for the state files (files/whole_file.h).
    LinkPolicy links = LinkPolicy::follow;
    // Told when a write fails, once until a write succeeds again, with one
    // line for the log:
    //   Can't save /home/u/.config/Dawnlet/Dawnlet.conf, which keeps what it held: /home/u/.config/Dawnlet/Dawnlet.conf.Ab12Cd: No space left on device
    std::function<void(const std::string& line)> writeFailed = {};
    // Told when the file is there but is not read (a FIFO, a refused link,
    // no permission), once per reason:
    //   Can't read /home/u/.local/state/Dawnlet/windows.conf: a symbolic link, not ours; left alone
    std::function<void(const std::string& line)> readRefused = {};
    // The most a file may hold to be read at all; a longer one is refused as
    // unreadable (and so never written over). The state files hold a few
    // short keys, and a huge one must not stall the launch:
    //   Can't read /home/u/.local/state/Dawnlet/reminder.conf: larger than 65536 bytes; left alone
    std::size_t maxBytes = kWholeFile;
};

// What a state file of ours (the window's place, the last reminder) may hold.
inline constexpr std::size_t kStateFileMaxBytes = 64 * 1024;

// The real store: an INI file in QSettings' format, by default the settings
// file $XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf (settingsFilePath(), which falls
// back to the password database's home when HOME is unset, as every other
// file of ours does). Byte strings are kept as @ByteArray(...). The file is
// read once per change, its bytes parsed in time linear in their size
// (IniDocument), each value as QSettings reads it (iniValue), so that files
// QSettings wrote and files we write read the same in either.
// A write reads the file again, changes the one key's line in its text and
// replaces the file whole (replaceFileWhole); every other line stays as it
// was, comments, blank lines, other groups, unknown keys, a byte order mark
// and CRLF line ends included (IniDocument). A full disk or any
// other failure leaves the old file as it was, and the store then answers
// with the old values too, so that a caller comparing what it holds with the
// store tries again at its next change. Nothing is written but what a setter
// asks for, and no lock file is used, so a writer killed mid-write delays
// nobody.
// A file that is there but is not read (a FIFO, a folder, no permission to
// read it, larger than `maxBytes`) reads as empty and is never written over:
// every setter then fails as on a full disk, so the caller keeps its change
// for the next one, and a refresh reads the file again as soon as it can.
// Nothing ever blocks on such a file.
// Reads answer from the values found at construction, at the last write or
// at the last refresh that found the file changed.
// Needs a QCoreApplication only for nothing: it works without one.
class QSettingsStore final : public SettingsStore {
public:
    // The settings file.
    QSettingsStore();
    // Any INI file of ours, such as the window state. An empty path (no home
    // folder at all) leaves the choice to Qt.
    explicit QSettingsStore(const std::filesystem::path& file, StoreOptions options = {});
    ~QSettingsStore() override;
    QSettingsStore(const QSettingsStore&) = delete;
    QSettingsStore& operator=(const QSettingsStore&) = delete;

    void refresh() override;
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const override;
    [[nodiscard]] std::optional<std::string> bytes(std::string_view key) const override;
    [[nodiscard]] std::optional<double> number(std::string_view key) const override;
    [[nodiscard]] std::optional<std::string> jsonBytes(std::string_view key) const override;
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

    using Values = std::map<std::string, QVariant, std::less<>>;

    [[nodiscard]] std::optional<FileStamp> fileStamp() const;
    void reload();
    // Writes the values with `key` set to `value`, or removed when it is
    // invalid.
    void commit(std::string_view key, const QVariant& value);
    [[nodiscard]] QVariant value(std::string_view key) const;

    std::string path_;
    StoreOptions options_;
    Values values_;
    // For each key, what jsonBytes answers.
    std::map<std::string, std::string, std::less<>> json_;
    std::optional<FileStamp> stamp_;  // as last read; nothing while the file is missing
    IniDocument document_;            // the text as last read or written
    // Why the file was last not read, said once; "" once it reads again.
    std::string readRefusal_;
    bool writeFailing_ = false;
};

}  // namespace dawnlet
