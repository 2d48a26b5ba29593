/*
 * Draws a slim vertical scroll bar that stands in for another one and stays in step with it. The
 * constructor copies the other bar's range, steps and value, then connects the two so that moving
 * either moves the other. Painting shows the handle alone, and the hover state kept by the enter
 * and leave events makes it more opaque.
 */
#include "settings/list_scroll_bar.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include "menubar/popup_menu.h"
#include "settings/form_style.h"

namespace dawnlet {

ListScrollBar::ListScrollBar(QScrollBar* scrolled, QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setFocusPolicy(Qt::NoFocus);
    setRange(scrolled->minimum(), scrolled->maximum());
    setPageStep(scrolled->pageStep());
    setSingleStep(scrolled->singleStep());
    setValue(scrolled->value());
    connect(scrolled, &QScrollBar::rangeChanged, this, [this, scrolled](int minimum, int maximum) {
        setRange(minimum, maximum);
        setPageStep(scrolled->pageStep());
    });
    connect(scrolled, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    // The two connections do not chase each other: setValue with the value a bar already has emits
    // nothing, so the echo ends there.
    connect(this, &QScrollBar::valueChanged, scrolled, &QScrollBar::setValue);
}

void ListScrollBar::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style places the handle, so it is drawn where the base class, which handles the mouse,
    // expects to find it.
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (handle.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(hovered_ || isSliderDown() ? 0.55F : 0.4F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withContrast(colour, listBackground(palette()), kIndicatorContrast));
    const QRectF bar = QRectF(handle).adjusted(1.5, 1, -1.5, -1);
    // A radius of half the width rounds the ends into half circles.
    painter.drawRoundedRect(bar, bar.width() / 2, bar.width() / 2);
}

void ListScrollBar::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QScrollBar::enterEvent(event);
}

void ListScrollBar::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QScrollBar::leaveEvent(event);
}

}  // namespace dawnlet
