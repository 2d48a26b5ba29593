/*
 * Paints the switch and moves its knob. Painting reads one shared value, knob_, for both the
 * knob's place and the mix of the track's colours. A user's flip comes through nextCheckState and
 * lets the animation carry knob_ to the new side; a state set from code comes through
 * checkStateSet and puts it there directly. Either way update() asks for the repaint.
 */
#include "settings/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "menubar/popup_menu.h"
#include "settings/form_style.h"

namespace dawnlet {
namespace {

constexpr int kTrackWidth = 26;
constexpr int kTrackHeight = 15;
// Room around the track for the keyboard focus outline.
constexpr int kFocusMargin = 2;
constexpr int kSlideMs = 150;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toDouble();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const {
    return {kTrackWidth + 2 * kFocusMargin, kTrackHeight + 2 * kFocusMargin};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
    // The margin counts too: at the hinted size 30 × 19 pixels take a click, not just the 26 × 15
    // track.
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet() {
    // A state set from code (the stored value changed) shows at once; only
    // the user's own flip slides.
    slide_->stop();
    // The slide has to be stopped before this, or its next step would overwrite knob_.
    knob_ = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState() {
    // During a click Qt holds back checkStateSet, so knob_ still has its old place when the slide
    // starts.
    QAbstractButton::nextCheckState();
    slideKnob();
}

void ToggleSwitch::slideKnob() {
    slide_->stop();
    // Starting from where the knob is now lets a second flip in mid-slide turn back without a
    // jump.
    slide_->setStartValue(knob_);
    slide_->setEndValue(isChecked() ? 1.0 : 0.0);
    slide_->start();
}

QColor ToggleSwitch::trackColour(bool on) const {
    const QPalette& colours = palette();
    QColor track = colours.color(on ? QPalette::Highlight : QPalette::WindowText);
    if (!on) {
        track.setAlphaF(0.3F);
    }
    // A switch sits on the list box or on the form; either way its track
    // must stand out, or an off switch in a light theme is barely there.
    track = withContrast(track, listBackground(colours), kIndicatorContrast);
    return withContrast(track, formBackground(colours), kIndicatorContrast);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is 25 × 14, from 2.5 to 27.5 across; half its height, 7, as radius makes the ends
    // half circles.
    const QRectF track(kFocusMargin + 0.5, kFocusMargin + 0.5, kTrackWidth - 1, kTrackHeight - 1);
    const double radius = track.height() / 2;

    const QPalette& colours = palette();
    const QColor off = trackColour(false);
    const QColor on = trackColour(true);
    QColor fill;
    // Each channel is mixed by knob_, so 0.5 gives the mean of both colours. The easing curve does
    // not overshoot, which keeps the mix between them.
    fill.setRgbF(static_cast<float>(off.redF() + (on.redF() - off.redF()) * knob_),
                 static_cast<float>(off.greenF() + (on.greenF() - off.greenF()) * knob_),
                 static_cast<float>(off.blueF() + (on.blueF() - off.blueF()) * knob_),
                 static_cast<float>(off.alphaF() + (on.alphaF() - off.alphaF()) * knob_));
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.5F);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    // One pixel stays free around the knob: its diameter is 12 and its travel 25 - 2 - 12 = 11, so
    // its left edge runs from 3.5 to 14.5.
    const double knobDiameter = track.height() - 2;
    const double travel = track.width() - 2 - knobDiameter;
    const QRectF knob(track.x() + 1 + travel * knob_, track.y() + 1, knobDiameter, knobDiameter);
    QColor shade = Qt::black;
    shade.setAlphaF(0.15F);
    painter.setBrush(shade);
    painter.drawEllipse(knob.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);

    if (hasFocus()) {
        // The outline's rectangle runs from 1 to 29 across, inside the 30 pixels of the size hint;
        // the radius grows by the same 1.5 to stay parallel to the track.
        paintFocusRing(painter, colours, track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5);
    }
}

}  // namespace dawnlet
