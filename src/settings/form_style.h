#pragma once

#include <QColor>
#include <QEasingCurve>

class QPainter;
class QPalette;
class QRectF;

namespace dawnlet {

// The form's colours for the appearance of `palette` (dark when its window
// colour is below mid-grey). Ask at paint time, so that a switch between
// light and dark recolours at once.
//   formBackground: grey 0.925 light, 0.196 dark: behind the whole form
//   listBackground: white light, grey 0.118 dark: the list box, a lifted
//                   row, the countdown fields
//   listBorder:     the text colour at 25 %: the list box outline
//   separatorFill:  the text colour at 4 %: the list's row separators
[[nodiscard]] QColor formBackground(const QPalette& palette);
[[nodiscard]] QColor listBackground(const QPalette& palette);
[[nodiscard]] QColor listBorder(const QPalette& palette);
[[nodiscard]] QColor separatorFill(const QPalette& palette);
// The text colour at 6 %: the tint behind day cells, dates and times.
[[nodiscard]] QColor fieldTint(const QPalette& palette);

// The keyboard focus ring: the highlight colour at 60 %, 2 pixels wide,
// around `area` with corners of `radius`.
void paintFocusRing(QPainter& painter, const QPalette& palette, const QRectF& area, double radius);

// Rows fading in or out: 0.2 s on the standard ease-out curve
// (cubic Bézier 0, 0, 0.58, 1).
inline constexpr int kFadeMs = 200;
// The handle appearing under the pointer.
inline constexpr int kHoverFadeMs = 150;
[[nodiscard]] QEasingCurve easeOutCurve();

// The one spring of every row move: response 0.25 s, damping fraction 0.9,
// starting at rest. springPosition(0) is 0; it overshoots 1 by under 0.2 %
// near 0.2 s and has settled within 1e-3 by kSpringMs.
[[nodiscard]] double springPosition(double seconds);
inline constexpr int kSpringMs = 400;
// The spring over kSpringMs as an easing curve: exactly 0 at 0 and 1 at 1.
[[nodiscard]] QEasingCurve springCurve();

}  // namespace dawnlet
