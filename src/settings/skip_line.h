#pragma once

#include <QWidget>

#include "clock/tick.h"
#include "platform/store/settings_store.h"
#include "time/calendar.h"

class QLabel;
class QPushButton;

namespace dawnlet {

// The line under the schedule list while a wake-up is skipped:
//   Skipping Fri 19 Dec at 06:45   [Don't Skip]
// hidden otherwise. The button removes the skip from `store` (which must
// outlive the line) and emits `skipCleared`, so that the form shows the
// countdown again at once.
class SkipLine final : public QWidget {
    Q_OBJECT
public:
    explicit SkipLine(SettingsStore& store, QWidget* parent = nullptr);

    // Shows the tick's skip, or hides the line when it has none.
    void setTick(const TickView& tick, const Calendar& calendar);

    [[nodiscard]] QLabel* label() const { return label_; }
    [[nodiscard]] QPushButton* button() const { return button_; }

signals:
    void skipCleared();

private:
    SettingsStore& store_;
    QLabel* label_;
    QPushButton* button_;
};

}  // namespace dawnlet
