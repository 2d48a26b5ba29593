#pragma once

#include <memory>

#include "platform/settings_store.h"

class QSettings;

namespace dawnlet {

// The real store: QSettings in its native form with organisation and
// application "Dawnlet", which on Linux is the INI file
// $XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf (default ~/.config/Dawnlet/Dawnlet.conf).
// Byte strings are kept as @ByteArray(...); writes are atomic (lock + rename).
// Needs a QCoreApplication only for nothing: it works without one.
class QSettingsStore final : public SettingsStore {
public:
    QSettingsStore();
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
    std::unique_ptr<QSettings> settings_;
};

}  // namespace dawnlet
