#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include <QObject>

#include "clock/tick.h"
#include "log/log_sink.h"
#include "menubar/badge.h"
#include "menubar/tray_form.h"
#include "model/stored_schedules.h"
#include "platform/scheduling/update_scheduler.h"
#include "platform/store/settings_store.h"
#include "platform/tray/status_item.h"
#include "time/calendar.h"
#include "time/time_source.h"

class QMenu;

namespace dawnlet {

// What one tick worked with, for what else follows the countdown (the
// wind-down reminder), so that it needs no clock or timer of its own. The
// references hold for the call only.
struct Tick {
    const StoredSettings& settings;
    const TickView& view;  // its wake-ups and moment
    const Calendar& calendar;
};
using TickObserver = std::function<void(const Tick&)>;

// Fixed name under which the tray item's position and visibility keys live.
inline constexpr std::string_view kStatusItemAutosaveName = "DawnletCountdown";
// The store keys of the item's position: the one a tray keeps, and our copy
// that survives while the item is hidden.
inline constexpr std::string_view kPreferredPositionKey =
    "NSStatusItem Preferred Position DawnletCountdown";
inline constexpr std::string_view kSavedPositionKey = "menuItemSavedPosition DawnletCountdown";

// "NSStatusItem Visible " + name, then "NSStatusItem VisibleCC " + name.
[[nodiscard]] std::array<std::string, 2> visibilityKeys(std::string_view name);

// Copies the preferred position to the saved copy, unchanged; nothing when
// there is no preferred position.
void savePosition(SettingsStore& store);

// "shown at x 1520, width 46" from the item's tray geometry (truncated to
// whole pixels); "shown, without a window" when the tray reports none.
[[nodiscard]] std::string positionDescription(const StatusItem& item);

// The moon as a themed symbolic icon: its name and the folder of icon
// themes that holds it, <prefix>/share/icons beside the program's bin
// folder (the build tree has one too); nothing when it is not there.
struct ThemedIcon {
    QString name;       // "org.dawnlet.Dawnlet-symbolic"
    QString themePath;  // "/usr/share/icons"
};
[[nodiscard]] std::optional<ThemedIcon> symbolicIcon();

// The badge form for a panel: the "badgeForm" setting when it names one,
// else the square for the system tray and for a watcher not yet or not
// identified, else the host table's choice.
[[nodiscard]] BadgeForm chooseBadgeForm(const TrayContext& context, const std::optional<std::string>& setting);

// The one owner of the tray item for the whole run.
//
// Construction tidies the position and visibility keys in the store, creates
// the item with its menu, updates it at once and then whenever `scheduler`
// says (without one, once a second), telling it after each tick when what
// is shown can next change. Each tick reads the settings anew, works out
// the countdown, shows or hides the item and redraws it only when the badge
// (text and progress in steps of 1/50), the switch between symbol and
// badge, or the badge's form (chooseBadgeForm) changed. Every change of
// what is shown goes to the log, and so does the panel with the form chosen
// for it, once for each panel: "Tray host: waybar over StatusNotifierItem,
// badge: pill", or "Tray host: mate-panel over the system tray icon, badge:
// square" where the plain icon stands in on a panel with a watcher; what
// the item itself has to say (StatusItem::logLine) goes there too. A change
// of the application palette (light and dark), or news of the panel or the
// desktop's colour scheme, redraws at once. Destruction removes the item
// from the tray.
//
// `makeItem` must return an item every time; `store` and `log` must outlive
// this object. Main thread only; needs a QApplication.
//
// The menu's About, Settings... and Quit items only emit the signals below;
// the application connects them. The skip entry is this object's own: each
// tick names it after skipTarget (the skipped wake-up, checked, while a
// skip holds; else the nearest, unchecked) and shows it while a wake-up
// lies ahead, and a stored skip that no longer holds is removed from the
// store once, with a line in the log:
//   Forgetting skippedWakeUp = 2025-12-19T05:45:00Z, no schedule wakes you then
class MenuBarItem final : public QObject {
    Q_OBJECT
public:
    MenuBarItem(StatusItemFactory makeItem, SettingsStore& store, LogSink& log, TimeSource time,
                std::unique_ptr<UpdateScheduler> scheduler = nullptr, QObject* parent = nullptr);
    ~MenuBarItem() override;
    MenuBarItem(const MenuBarItem&) = delete;
    MenuBarItem& operator=(const MenuBarItem&) = delete;

    // One tick; the scheduler calls it whenever what is shown may have
    // changed. Public for tests.
    void update();
    // Called at the end of every tick from now on, starting with one at
    // once; the update planner's instants include every wake-up's window
    // edges.
    void setTickObserver(TickObserver observer);
    // What choosing the skip entry does: skips the wake-up it names, or,
    // checked, counts it again; then ticks.
    void toggleSkip();

    // "DawnletCountdown".
    [[nodiscard]] std::string autosaveName() const;
    [[nodiscard]] bool isVisible() const;
    // positionDescription of the current item.
    [[nodiscard]] std::string positionText() const;
    // The last visibility summary written to the log, e.g. "Always, counting
    // down"; nothing before the first tick.
    [[nodiscard]] const std::optional<std::string>& loggedCountdown() const {
        return loggedCountdown_;
    }

    // For tests and the application: the current item and its menu.
    [[nodiscard]] StatusItem* statusItem() const { return item_.get(); }
    [[nodiscard]] QMenu* menu() const { return menu_.get(); }

signals:
    void aboutRequested();
    void settingsRequested();
    void quitRequested();

private:
    // Draws what is shown again, for a new palette or news of the panel.
    void redrawForPalette();
    struct Symbol {
        friend bool operator==(const Symbol&, const Symbol&) = default;
    };
    // What was last drawn: nothing yet, the symbol, or a badge.
    using Shown = std::variant<std::monostate, Symbol, Badge>;

    [[nodiscard]] std::unique_ptr<StatusItem> makeStatusItem();
    void recreateStatusItem();
    void draw(const std::variant<Symbol, Badge>& content, BadgeForm form);
    // Logs the panel and the form once for each watcher (or system tray).
    void logHost(const TrayContext& context, BadgeForm form, bool chosenBySetting);
    void reportUndecodable(const std::string& stored, const ScheduleDecodeFailure& failure);
    void showSkip(const StoredSettings& settings, const TickView& tick, const Calendar& calendar);

    StatusItemFactory makeItem_;
    SettingsStore& store_;
    LogSink& log_;
    // Asked once per tick for both, the calendar anew for a change of zone.
    TimeSource time_;
    TickObserver observer_;

    // The menu outlives the item that refers to it: declared first, destroyed last.
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<StatusItem> item_;
    // A child; it calls `update`.
    UpdateScheduler* scheduler_ = nullptr;
    // Every tick reads the store; the list is parsed again only when it changed.
    ScheduleDecoder decoder_;
    Shown shown_;
    BadgeForm shownForm_ = BadgeForm::square;
    // The "badgeForm" setting at the last tick; the item's news redraws with it.
    std::optional<std::string> formSetting_;
    // The watcher (or "system tray") the host line was written for.
    std::optional<QString> loggedHost_;
    std::optional<std::string> loggedCountdown_;
    // What the skip entry names and whether that is skipped, as the last
    // tick found: a click acts on what the user saw.
    std::optional<Instant> skipTarget_;
    bool skipHolds_ = false;
    // The stored skip last found stale, so that it is forgotten (and a
    // failing write tried) once, not at every tick.
    std::optional<std::string> forgottenSkip_;
    // The stored lists that did not decode and were logged, by SHA-256 (a
    // list of megabytes is not kept whole; two lists with one digest do not
    // occur in practice), and the last one seen, so that a lasting fault
    // costs a comparison per tick.
    std::unordered_set<std::string> reportedUndecodable_;
    std::string lastUndecodable_;
};

}  // namespace dawnlet
