#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

class QPalette;

namespace dawnlet {

// What the tray shows while counting down. Compared by value: the tray
// redraws only when text or progress differ.
struct Badge {
    std::string text;     // "05:03"
    double progress = 0;  // in steps of 1/50, 0 ... 1
    friend bool operator==(const Badge&, const Badge&) = default;
};

enum class Appearance { light, dark };

// Dark when the palette's window colour is below mid-grey.
[[nodiscard]] Appearance appearanceOf(const QPalette& palette);

// The smallest device pixel ratio among the screens; 1 when there are none.
[[nodiscard]] double smallestScreenScale();

// The colours of one badge. Text drawn in `label` (the palette's text
// colour) while the pill is translucent, in white or black once opaque.
struct BadgeColours {
    QColor fill;  // with the pill's opacity as alpha
    QColor text;
    friend bool operator==(const BadgeColours&, const BadgeColours&) = default;
};

// The fill moves through OKLab from the appearance's grey towards red as
// progress (clamped to 0 ... 1) goes from 0 to 1; the pill fades in over the
// first half unless `fullOpacity`. At 0.5 in a light appearance: fill
// (0.9992, 0.5914, 0.1929), opaque, black text.
[[nodiscard]] BadgeColours badgeColours(double progress, bool fullOpacity, Appearance appearance,
                                        const QColor& label);

// Everything a badge depends on besides its own values.
struct BadgeEnvironment {
    Appearance appearance = Appearance::light;
    QColor label = Qt::black;
    double scale = 1;  // device pixels per logical pixel
};

// The environment of the running application: its palette and screens.
[[nodiscard]] BadgeEnvironment currentBadgeEnvironment();

// The pill with the text centred in it, sized from the text with every digit
// replaced by "0" (so 08:00 and 11:11 give the same size), in whole device
// pixels at `scale`, which the image carries as its device pixel ratio.
[[nodiscard]] QImage badgeImage(std::string_view text, double progress, bool fullOpacity,
                                const BadgeEnvironment& environment);
[[nodiscard]] QImage badgeImage(std::string_view text, double progress, bool fullOpacity);

// The moon-and-stars symbol shown while nothing is counted down, in `colour`.
[[nodiscard]] QImage symbolImage(const QColor& colour, double scale);

// The pill for a panel that scales images itself: exactly `heightPixels`
// high, as wide as the text asks at that height (about 63 by 22 pixels for
// "05:03"), filled edge to edge and drawn at that size, not scaled from
// another; device pixel ratio 1, whatever the screens' scale.
[[nodiscard]] QImage panelBadgeImage(std::string_view text, double progress, bool fullOpacity,
                                     const BadgeEnvironment& environment, int heightPixels);
// The symbol for such a panel: a square `heightPixels` on each side.
[[nodiscard]] QImage panelSymbolImage(const QColor& colour, int heightPixels);

// The countdown in a square, for panels that fit every icon into a square
// cell (most of them): the hours over the minutes, each line as large as the
// square allows, in the pill's colours. "05:03" at 22 pixels: "05" over "03",
// digits 8 pixels high; at 44 pixels, 17. A text without a colon is one line.
struct SquareBadgeLine {
    QString text;     // "05"
    QRectF glyphBox;  // where the line's measuring text ("00") is drawn, in pixels
};
struct SquareBadgeLayout {
    int fontPixels = 0;      // the font's pixel size
    double digitHeight = 0;  // the height of a "0" at that size, in pixels
    std::vector<SquareBadgeLine> lines;  // top to bottom
};
[[nodiscard]] SquareBadgeLayout squareBadgeLayout(std::string_view text, int sizePixels);

// The square badge, `sizePixels` on each side, device pixel ratio 1. While
// the fill is translucent the text gets a rim in the colour opposite to
// its own, as the panel behind it may be light or dark.
[[nodiscard]] QImage squareBadgeImage(std::string_view text, double progress, bool fullOpacity,
                                      const BadgeEnvironment& environment, int sizePixels);

// The symbol for panels whose colour is unknown: `glyph` inside a rim of
// `rim`, so that it stands out at 3:1 or more on black and on white panels
// alike when one of the two colours is light and the other dark. Square,
// `sizePixels` on each side, device pixel ratio 1.
[[nodiscard]] QImage rimmedSymbolImage(const QColor& glyph, const QColor& rim, int sizePixels);

// The widest text the badge takes while showing `text`, every digit a
// zero: "00:00" for "05:03". Panels size their label by it.
[[nodiscard]] QString labelGuide(std::string_view text);

}  // namespace dawnlet
