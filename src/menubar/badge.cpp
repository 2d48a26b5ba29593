#include "menubar/badge.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>

namespace dawnlet {
namespace {

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double x) {
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

Lab oklabFromSrgb(Rgb c) {
    const double r = toLinear(c.r);
    const double g = toLinear(c.g);
    const double b = toLinear(c.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Out-of-gamut components are clamped rather than mapped: the red end of
// the ramp leaves the sRGB gamut only slightly.
Rgb srgbFromOklab(Lab c) {
    const double l = std::pow(c.l + 0.3963377774 * c.a + 0.2158037573 * c.b, 3);
    const double m = std::pow(c.l - 0.1055613458 * c.a - 0.0638541728 * c.b, 3);
    const double s = std::pow(c.l - 0.0894841775 * c.a - 1.2914855480 * c.b, 3);
    const auto channel = [](double linear) {
        const double value = fromLinear(linear);
        // NaN, from a negative base, must not reach the colour.
        return value > 0 ? std::min(value, 1.0) : 0.0;
    };
    return {channel(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            channel(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            channel(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

double hueOf(Lab c) {
    return std::atan2(c.b, c.a);
}

double chromaOf(Lab c) {
    return std::sqrt(c.a * c.a + c.b * c.b);
}

// Computed once; thread-safe statics, though only the main thread asks.
const Lab& startHueColour() {
    static const Lab colour = oklabFromSrgb({1.0, 0.8, 0.0});
    return colour;
}
const Lab& endColour() {
    static const Lab colour = oklabFromSrgb({1.0, 0.23, 0.19});
    return colour;
}
const Lab& lightBase() {
    static const Lab colour = oklabFromSrgb({0.851, 0.851, 0.851});
    return colour;
}
const Lab& darkBase() {
    static const Lab colour = oklabFromSrgb({0.2764, 0.2764, 0.2764});
    return colour;
}

double clampedProgress(double progress) {
    if (!(progress > 0)) {
        return 0;
    }
    return std::min(progress, 1.0);
}

QFont badgeFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Digits of every script measure as "0", so the pill keeps its width while
// the countdown runs.
QString measuringText(const QString& text) {
    QList<uint> codePoints = text.toUcs4();
    for (uint& codePoint : codePoints) {
        if (QChar::isDigit(codePoint) || QChar::isNumber(codePoint)) {
            codePoint = '0';
        }
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                             codePoints.size());
}

// The glyph box of the measuring text. Outlining glyphs is the costliest
// part of a redraw, and the measuring text is the same "00:00" for a whole
// countdown, so the last answer is kept for as long as font and text stay.
QRectF measuringBounds(const QFont& font, const QString& measuring) {
    struct Last {
        QString fontKey;
        QString text;
        QRectF bounds;
    };
    static Last last;
    const QString fontKey = font.key();
    if (last.text.isNull() || last.fontKey != fontKey || last.text != measuring) {
        QPainterPath path;
        path.addText(QPointF(0, 0), font, measuring);
        last = Last{fontKey, measuring, path.boundingRect()};
    }
    return last.bounds;
}

int nearestPixels(double size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

}  // namespace

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::dark
                                                                                : Appearance::light;
}

double smallestScreenScale() {
    double scale = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const double ratio = screen->devicePixelRatio();
        if (ratio > 0 && (scale == 0 || ratio < scale)) {
            scale = ratio;
        }
    }
    return scale > 0 ? scale : 1.0;
}

BadgeColours badgeColours(double progress, bool fullOpacity, Appearance appearance,
                          const QColor& label) {
    const double p = clampedProgress(progress);
    const double alpha = fullOpacity ? 1.0 : std::min(2 * p, 1.0);
    const bool dark = appearance == Appearance::dark;
    const double chromaFactor = dark ? p * p : std::sqrt(p);
    const Lab& base = dark ? darkBase() : lightBase();
    const Lab& end = endColour();

    const double lightness = base.l + (end.l - base.l) * p;
    const double chroma = chromaFactor * chromaOf(end);
    const double startHue = hueOf(startHueColour());
    const double hue = startHue + (hueOf(end) - startHue) * p;
    const Rgb rgb = srgbFromOklab({lightness, chroma * std::cos(hue), chroma * std::sin(hue)});

    BadgeColours colours;
    colours.fill = QColor::fromRgbF(static_cast<float>(rgb.r), static_cast<float>(rgb.g),
                                    static_cast<float>(rgb.b), static_cast<float>(alpha));
    if (alpha < 1) {
        colours.text = label;
        colours.text.setAlphaF(1);
    } else {
        // Deliberately the plain power, not the sRGB transfer: the threshold
        // was tuned on this measure.
        const double luminance = 0.2126729 * std::pow(rgb.r, 2.4) + 0.7151522 * std::pow(rgb.g, 2.4) +
                                 0.072175 * std::pow(rgb.b, 2.4);
        colours.text = luminance < 0.34 ? QColor(Qt::white) : QColor(Qt::black);
    }
    return colours;
}

BadgeEnvironment currentBadgeEnvironment() {
    const QPalette palette = QGuiApplication::palette();
    return BadgeEnvironment{
        .appearance = appearanceOf(palette),
        .label = palette.color(QPalette::Active, QPalette::WindowText),
        .scale = smallestScreenScale(),
    };
}

namespace {

// The pill at `scale` device pixels per logical pixel, `heightPixels` high
// when given, else as high as the text asks at that scale.
QImage drawBadge(std::string_view text, double progress, bool fullOpacity, const BadgeEnvironment& environment,
                 double scale, std::optional<int> heightPixels) {
    const QFont font = badgeFont();
    const QString shown = QString::fromUtf8(text);
    const QRectF bounds = measuringBounds(font, measuringText(shown));

    if (heightPixels) {
        scale = *heightPixels / (bounds.height() * 1.83);
    }
    const int widthPixels =
        nearestPixels(((bounds.height() + bounds.height()) * 0.7 + bounds.width()) * scale);
    const int height = heightPixels ? *heightPixels : nearestPixels(bounds.height() * 1.83 * scale);

    QImage image(widthPixels, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);

    const BadgeColours colours =
        badgeColours(progress, fullOpacity, environment.appearance, environment.label);
    const QRectF pill(0, 0, widthPixels / scale, height / scale);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.fill);
    painter.drawRoundedRect(pill, pill.height() * 0.5, pill.height() * 0.5);

    // The glyph box of the measuring text is what gets centred, so the real
    // digits sit where their zeros would.
    const QPointF origin((pill.width() - bounds.width()) * 0.5 - bounds.left(),
                         (pill.height() - bounds.height()) * 0.5 - bounds.top());
    // Drawn as text, not as an outline path: the glyph cache makes a redraw
    // a fraction of the cost, with the same glyphs in the same place.
    painter.setFont(font);
    painter.setPen(colours.text);
    painter.drawText(origin, shown);
    return image;
}

}  // namespace

QImage badgeImage(std::string_view text, double progress, bool fullOpacity,
                  const BadgeEnvironment& environment) {
    const double scale = environment.scale > 0 ? environment.scale : 1.0;
    return drawBadge(text, progress, fullOpacity, environment, scale, std::nullopt);
}

QImage panelBadgeImage(std::string_view text, double progress, bool fullOpacity,
                       const BadgeEnvironment& environment, int heightPixels) {
    QImage image = drawBadge(text, progress, fullOpacity, environment, 1.0, std::max(1, heightPixels));
    image.setDevicePixelRatio(1.0);
    return image;
}

QString labelGuide(std::string_view text) {
    return measuringText(QString::fromUtf8(text));
}

QImage badgeImage(std::string_view text, double progress, bool fullOpacity) {
    return badgeImage(text, progress, fullOpacity, currentBadgeEnvironment());
}

QImage symbolImage(const QColor& colour, double scale) {
    // Drawn on a 22-unit grid, the usual panel icon size; trays scale it.
    constexpr double kGrid = 22;
    const double safeScale = scale > 0 ? scale : 1.0;
    const int pixels = nearestPixels(kGrid * safeScale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(safeScale);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / safeScale / kGrid, pixels / safeScale / kGrid);

    QPen ring(colour, 1.6);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(11, 11), 9.6, 9.6);

    QPainterPath moon;
    moon.addEllipse(QPointF(9.6, 11.8), 5.4, 5.4);
    QPainterPath bite;
    bite.addEllipse(QPointF(12.4, 9.0), 4.5, 4.5);
    moon = moon.subtracted(bite);

    const auto sparkle = [](QPointF centre, double radius) {
        QPainterPath star;
        star.moveTo(centre.x(), centre.y() - radius);
        star.quadTo(centre, QPointF(centre.x() + radius, centre.y()));
        star.quadTo(centre, QPointF(centre.x(), centre.y() + radius));
        star.quadTo(centre, QPointF(centre.x() - radius, centre.y()));
        star.quadTo(centre, QPointF(centre.x(), centre.y() - radius));
        return star;
    };

    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(moon);
    painter.drawPath(sparkle(QPointF(14.2, 7.4), 2.4));
    painter.drawPath(sparkle(QPointF(16.0, 12.6), 1.5));
    return image;
}

QImage panelSymbolImage(const QColor& colour, int heightPixels) {
    QImage image = symbolImage(colour, std::max(1, heightPixels) / 22.0);
    image.setDevicePixelRatio(1.0);
    return image;
}

}  // namespace dawnlet
