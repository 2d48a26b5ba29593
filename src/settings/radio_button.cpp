/*
 * Paints a radio button in two parts: the style draws the label and focus mark, then the indicator
 * is drawn by hand in colours derived from the palette. Each repaint derives the colours afresh,
 * so nothing is cached that a palette change could leave stale.
 */
#include "settings/radio_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

#include "menubar/popup_menu.h"
#include "settings/form_style.h"

namespace dawnlet {

RadioButton::IndicatorColours RadioButton::indicatorColours() const {
    const QPalette& colours = palette();
    IndicatorColours result;
    result.background = formBackground(colours);
    QColor ring = colours.color(QPalette::WindowText);
    ring.setAlphaF(0.55F);
    result.ring = withContrast(ring, result.background, kIndicatorContrast);
    result.fill = listBackground(colours);
    result.disc = withContrast(colours.color(QPalette::Highlight), result.background, kIndicatorContrast);
    // Measured against the disc it sits on, not the form, so the disc has to be settled first.
    result.dot = withContrast(Qt::white, result.disc, kIndicatorContrast);
    return result;
}

void RadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // A copy, because the untouched option is still needed for the style's other rectangles.
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    painter.drawControl(QStyle::CE_RadioButtonLabel, label);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

    // Whole pixels: the ring's one-pixel line then falls on whole pixels
    // where it is straightest instead of on two half-covered ones, which
    // would halve its contrast.
    const QRect box = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // The largest even number below the box's shorter side: 16 gives 15 / 2 * 2 = 14. Half of it
    // is then whole too.
    const int diameter = (std::min(box.width(), box.height()) - 1) / 2 * 2;
    const QRectF circle(box.center().x() - diameter / 2 + 1, box.center().y() - diameter / 2 + 1, diameter, diameter);
    const IndicatorColours colours = indicatorColours();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Set after the label is drawn, so it dims the indicator alone.
        painter.setOpacity(0.5);
    }
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.disc);
        painter.drawEllipse(circle);
        const double dot = diameter * 0.4;
        painter.setBrush(colours.dot);
        painter.drawEllipse(QRectF(circle.center().x() - dot / 2, circle.center().y() - dot / 2, dot, dot));
    } else {
        painter.setPen(QPen(colours.ring, 1));
        painter.setBrush(isDown() ? fieldTint(palette()) : colours.fill);
        // The pen straddles its path; half a pixel inwards keeps the line inside the circle.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace dawnlet
