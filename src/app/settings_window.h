#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/settings_store.h"

#include <QMainWindow>
class QMenuBar;
class QTimer;
class QWidget;

namespace dawnlet {

// The window's title.
inline constexpr std::string_view kSettingsWindowTitle = "Dawnlet";
// Under this name the window's frame is kept between runs: the key is
// "windowFrame Settings" and its value "x y width height" of the frame, in a
// state store of its own (never the settings file, which the user edits).
inline constexpr std::string_view kSettingsFrameAutosaveName = "Settings";
inline constexpr std::string_view kSettingsFrameKey = "windowFrame Settings";
// The settings form is this wide; until the form itself exists the window
// hosts an empty one of this width.
inline constexpr int kSettingsFormWidth = 520;

// Where a window whose bottom edge sank below the usable area goes, in Qt's
// coordinates (y grows downwards, `bottom` edges exclusive): its new top y,
// or nothing when it stays. A window that fits is lifted until its bottom
// lies on the area's bottom; a taller one gets its top on the area's top.
// It is never moved down or for any other edge.
// Area y 80..1000, frame top 340 height 700 (bottom 1040) → top 300.
// Area y 80..1000, frame top 100 height 1100 → top 80.
[[nodiscard]] std::optional<int> keptOnScreenTop(const QRect& usableArea, const QRect& frame);

// "12 34 560 300" → that frame; nothing for anything else, an empty size or
// numbers beyond any screen.
[[nodiscard]] std::optional<QRect> parseSavedFrame(std::string_view text);
[[nodiscard]] std::string savedFrameText(const QRect& frame);

// Whether a saved frame may be used: its title strip must lie partly on one
// of the usable areas, so that a frame saved on a screen since unplugged does
// not open the window out of reach. The window is shown at the saved place
// with its own size, so the caller passes that size, not the saved one.
[[nodiscard]] bool frameIsReachable(const QRect& frame, const std::vector<QRect>& usableAreas);

// How tall the form may be shown on a screen whose usable area is
// `usableArea`, below `chromeHeight` of title bar, frame and menu bar; a
// taller form scrolls. Usable 0..600, chrome 60 → 540.
[[nodiscard]] int formHeightLimit(const QRect& usableArea, int chromeHeight);

class FormScroller;

// The empty form of the right width that the window hosts until the real one
// comes.
[[nodiscard]] std::unique_ptr<QWidget> makeEmptySettingsForm();

// The one owner of the settings window for the whole run.
//
// `showSettingsWindow` creates the window when there is none (a new form
// from `makeForm`, title "Dawnlet", close and minimise buttons only, its size
// fixed to the form's size hint once the form has read its content, its
// frame centred on the primary screen and then put where the frame saved
// under "Settings" was when that is reachable), shows it, never minimised,
// and brings it to the front. Only a newly created window has its focus
// reset, at once and again on the next turn of the event loop, so that no
// field starts out focused; a second show keeps what the user focused.
// Closing destroys the window and its form; the frame is saved on close and
// after each move; a frame saved so opens at the same place. Once the window
// is on screen, and whenever its size changes, its frame's bottom edge is
// kept on the screen's usable area (keptOnScreenTop). A form taller than the
// usable area leaves room for (formHeightLimit) scrolls inside the window,
// so that its last rows stay within reach on a small screen.
class SettingsWindowController final : public QObject {
    Q_OBJECT
public:
    using FormFactory = std::function<std::unique_ptr<QWidget>()>;
    // Fills the new window's menu bar (the main menu).
    using MenuInstaller = std::function<void(QMenuBar& bar, QMainWindow& window)>;

    // `windowState` keeps the frame; it is written on close and after moves.
    SettingsWindowController(SettingsStore& windowState, FormFactory makeForm, MenuInstaller installMenu = {},
                             QObject* parent = nullptr);
    ~SettingsWindowController() override;
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    void showSettingsWindow();

    // The open window; nullptr before the first show and after each close.
    [[nodiscard]] QMainWindow* window() const { return window_.data(); }

signals:
    void windowCreated();
    void windowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    void resetFocus();
    void saveFrame();
    void keepOnScreen();
    void windowClosing();

    SettingsStore& windowState_;
    FormFactory makeForm_;
    MenuInstaller installMenu_;
    QPointer<QMainWindow> window_;
    QPointer<FormScroller> scroller_;
    // Where the new window's frame was asked to go, until the window has
    // heard where it went.
    std::optional<QPoint> requestedFrame_;
    QTimer* saveTimer_;
};

}  // namespace dawnlet
