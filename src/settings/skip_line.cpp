/*
 * Turns each tick handed to setTick into the text and visibility of the line. A click on the
 * button only changes the store and emits skipCleared; the line goes when a later tick comes
 * without a skip.
 */
#include "settings/skip_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "menubar/status_menu.h"

namespace dawnlet {

SkipLine::SkipLine(SettingsStore& store, QWidget* parent)
    : QWidget(parent),
      store_(store),
      label_(new QLabel(this)),
      button_(new QPushButton(QStringLiteral("Don't Skip"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    connect(button_, &QPushButton::clicked, this, [this] {
        // A failed write keeps the skip, and the line with it: the store
        // reports the failure.
        if (storeSkippedWakeUp(store_, std::nullopt)) emit skipCleared();
    });
    setVisible(false);
}

void SkipLine::setTick(const TickView& tick, const Calendar& calendar) {
    if (tick.skipped) {
        const QString text = skippingText(*tick.skipped, calendar);
        label_->setText(text);
        // The button's own text names no wake-up, so assistive technologies get the line's text
        // with it.
        button_->setAccessibleDescription(text);
    }
    setVisible(tick.skipped.has_value());
}

}  // namespace dawnlet
