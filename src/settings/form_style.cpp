/*
 * Supplies the form's colours, its focus ring and the curves of its animations. Each colour is
 * chosen from the palette passed in: the backgrounds are one of two fixed shades, the others the
 * palette's text colour at a lower opacity. springCurve wraps springPosition as an easing curve by
 * scaling progress to kSpringMs.
 */
#include "settings/form_style.h"

#include <QPainter>
#include <QPalette>

#include <cmath>
#include <numbers>

#include "menubar/badge.h"

namespace dawnlet {
namespace {

QColor grey(double level) {
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level));
}

QColor textAt(const QPalette& palette, double opacity) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

bool isDark(const QPalette& palette) {
    return appearanceOf(palette) == Appearance::dark;
}

constexpr double kSpringResponse = 0.25;
constexpr double kSpringDamping = 0.9;

double springCurveValue(double progress) {
    // The spring is only close to 1 at kSpringMs, so the end is pinned to exactly 1 and a row
    // stops right on its slot. Progress 0.5 reads the spring at 0.2 s.
    if (progress >= 1.0) {
        return 1.0;
    }
    return springPosition(progress * kSpringMs / 1000.0);
}

}  // namespace

QColor formBackground(const QPalette& palette) {
    static const QColor light = grey(0.925);
    static const QColor dark = grey(0.196);
    return isDark(palette) ? dark : light;
}

QColor listBackground(const QPalette& palette) {
    static const QColor light = Qt::white;
    static const QColor dark = grey(0.118);
    return isDark(palette) ? dark : light;
}

QColor listBorder(const QPalette& palette) {
    return textAt(palette, 0.25);
}

QColor separatorFill(const QPalette& palette) {
    return textAt(palette, 0.04);
}

QColor fieldTint(const QPalette& palette) {
    return textAt(palette, 0.06);
}

void paintFocusRing(QPainter& painter, const QPalette& palette, const QRectF& area, double radius) {
    QColor ring = palette.color(QPalette::Highlight);
    ring.setAlphaF(0.6F);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, radius, radius);
}

QEasingCurve easeOutCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

double springPosition(double seconds) {
    // A damped harmonic oscillator released at rest one unit from its goal;
    // the response is the period it would have undamped.
    const double omega = 2 * std::numbers::pi / kSpringResponse;
    const double decay = kSpringDamping * omega;
    // The root needs a damping below 1: at 1 ringing would be 0 and the division by it below would
    // fail. With 0.9, omega is about 25.1, decay 22.6 and ringing 11.0 per second.
    const double ringing = omega * std::sqrt(1 - kSpringDamping * kSpringDamping);
    // Times before the start count as 0, where the exponential would otherwise grow.
    const double t = std::max(0.0, seconds);
    return 1 - std::exp(-decay * t) * (std::cos(ringing * t) + decay / ringing * std::sin(ringing * t));
}

QEasingCurve springCurve() {
    QEasingCurve curve;
    curve.setCustomType(&springCurveValue);
    return curve;
}

}  // namespace dawnlet
