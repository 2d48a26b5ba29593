#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/schedule.h"
#include "platform/store/settings_store.h"
#include "time/time_source.h"

class QGridLayout;
class QLabel;
class QRadioButton;
class QTimer;

namespace dawnlet {

class ScheduleListBox;
class SkipLine;
class TimeField;
class ToggleSwitch;

struct SchedulerOptions {
    // Makes the control of the "Open at Login" row; without it the row is
    // left out.
    std::function<QWidget*(QWidget* parent)> makeLoginControl = {};
    // Called right before the form first writes the list over stored bytes
    // that were there, non-empty, and did not decode (at load, or after a
    // hand edit while the form is open), with those bytes, so
    // that they can be kept somewhere before they are replaced. It answers
    // whether they were kept: while it answers false the list is not written
    // (the edits stay in the form) and it is asked again at the next change,
    // so a full disk never costs the user's hand-written list.
    std::function<bool(const std::string& undecodableBytes)> keepUndecodable = {};
};

// The settings form, the whole content of the settings window, exactly 520
// pixels wide and as tall as its content: the schedule list box, the line
// of a skipped wake-up (SkipLine, only while one is skipped), then a
// two-column grid:
//   Next Wake Up in   [05:30]          (only while a wake-up lies ahead)
//   Show Countdown    [08:00] and Stop [03:00] Before Wake Up
//   Show Menu Item    (•) Always
//                     ( ) When Counting Down (Re-launch for Settings)
//   Open at Login     [switch]         (only with makeLoginControl)
//   Remind Me When    [switch]
//   Counting Starts
//
// The list is read from the store once, when the form is first polished
// (shown, or sized by a window about to show it), and written after every
// change from then on; a list read in the older stored form is written back
// once at that first reading, an empty one is not.
// The other settings are read at every refresh (each change, and once a
// second, so another writer's change shows within a second) and written
// when the user changes their control; a stored bound that does not parse
// shows its default and stays as it is until edited. A write that would
// store what is stored already is left out, so the settings file keeps its
// bytes, the user's comments among them, until something really changes.
class SchedulerView final : public QWidget {
    Q_OBJECT
public:
    SchedulerView(SettingsStore& store, TimeSource clock, SchedulerOptions options = {}, QWidget* parent = nullptr);
    ~SchedulerView() override;

    [[nodiscard]] bool hasLoaded() const { return hasLoaded_; }
    [[nodiscard]] ScheduleListBox* list() const { return list_; }
    [[nodiscard]] TimeField* countdownStartField() const { return start_; }
    [[nodiscard]] TimeField* countdownEndField() const { return end_; }
    [[nodiscard]] QRadioButton* alwaysButton() const { return always_; }
    [[nodiscard]] QRadioButton* countingButton() const { return counting_; }
    [[nodiscard]] QWidget* menuItemGroup() const { return menuItemGroup_; }
    [[nodiscard]] QLabel* nextWakeUpLabel() const { return nextLabel_; }
    [[nodiscard]] QLabel* preview() const { return preview_; }
    [[nodiscard]] QWidget* loginControl() const { return login_; }
    [[nodiscard]] ToggleSwitch* reminderSwitch() const { return reminder_; }
    [[nodiscard]] SkipLine* skipLine() const { return skipLine_; }
    [[nodiscard]] QLabel* reminderLabel() const { return reminderLabel_; }

    // Reads the settings and shows them, as every change and the
    // once-a-second check do.
    void refresh();
    // What the minute timer runs at the start of every minute: the preview
    // counted from that minute's start.
    void minuteStarted();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void saveSchedules();
    void storeText(std::string_view key, const std::string& value);
    void schedulesChanged();
    void storeBound(bool start, TimeOfDay value);
    void storeVisibility(bool always);
    void storeReminder(bool on);
    void updatePreview(Instant minuteStart, bool force);
    void armMinuteTimer();
    void fitReminderLabel();
    // Every control Tab stops at, in reading order.
    [[nodiscard]] std::vector<QWidget*> tabStops() const;

    SettingsStore& store_;
    TimeSource clock_;
    SchedulerOptions options_;
    bool hasLoaded_ = false;
    std::optional<std::string> undecodable_;
    // The stored list as the form last saw it: loaded, or written by itself.
    std::optional<std::string> lastSeenList_;

    ScheduleListBox* list_;
    QGridLayout* grid_;
    QLabel* nextLabel_;
    QLabel* preview_;
    TimeField* start_;
    TimeField* end_;
    QWidget* menuItemGroup_;
    QRadioButton* always_;
    QRadioButton* counting_;
    QWidget* login_ = nullptr;
    // The window the form was last shown in, whose Tab the form takes.
    QPointer<QWidget> host_;
    // The labels of the first column that set its width.
    std::vector<QLabel*> firstColumn_;
    QLabel* reminderLabel_;
    ToggleSwitch* reminder_;
    SkipLine* skipLine_;
    QTimer* minuteTimer_;
    QTimer* pollTimer_;

    // What the preview shows, so that it is drawn again only on a change.
    std::optional<std::pair<std::string, double>> previewShown_;
    double previewScale_ = 0;
};

}  // namespace dawnlet
