#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

namespace dawnlet {

// Whether the program opens at login.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    [[nodiscard]] virtual bool isEnabled() const = 0;
};

// Answers what it is told; for tests.
class FakeLoginItemService final : public LoginItemService {
public:
    explicit FakeLoginItemService(bool enabled = false) : enabled_(enabled) {}
    [[nodiscard]] bool isEnabled() const override { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    bool enabled_;
};

// $XDG_CONFIG_HOME/autostart/org.dawnlet.Dawnlet.desktop, or
// $HOME/.config/autostart/... when XDG_CONFIG_HOME is unset, empty or
// relative; empty when no home can be found.
[[nodiscard]] std::filesystem::path autostartEntryPath();

// The XDG autostart entry: on when the file exists and its [Desktop Entry]
// group does not say Hidden=true. Read anew on every call.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    explicit XdgAutostartLoginItem(std::filesystem::path entry = autostartEntryPath()) : entry_(std::move(entry)) {}
    [[nodiscard]] bool isEnabled() const override;
    [[nodiscard]] const std::filesystem::path& entry() const { return entry_; }

private:
    std::filesystem::path entry_;
};

// Whether an autostart entry's text leaves it active: false when its
// [Desktop Entry] group holds Hidden=true.
[[nodiscard]] bool autostartEntryIsActive(std::string_view desktopFileText);

}  // namespace dawnlet
