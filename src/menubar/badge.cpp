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

namespace {

QFont squareBadgeFont(int pixels) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    // Hinted to whole pixels: at 22 pixels each digit has eight or nine rows.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QRectF glyphBox(const QFont& font, const QString& text) {
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    return path.boundingRect();
}

// Hours over minutes: split at the first colon; the colon itself goes, as
// two lines say what it said.
QStringList squareLines(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        return {text};
    }
    return {text.left(colon), text.mid(colon + 1)};
}

struct SquareMetrics {
    int fontPixels = 0;
    double digitHeight = 0;
    QList<QRectF> boxes;  // glyph boxes of the measuring lines, at the origin
};

// The largest font whose lines fit the square with a margin around them and
// a gap between them. Kept per measuring text and size, as each badge draws
// the same few squares all countdown long.
SquareMetrics squareMetrics(const QStringList& measuring, int size) {
    struct Entry {
        QString fontKey;
        QStringList measuring;
        int size = 0;
        SquareMetrics metrics;
    };
    static std::vector<Entry> cache;
    const QString fontKey = QGuiApplication::font().key();
    for (const Entry& entry : cache) {
        if (entry.size == size && entry.measuring == measuring && entry.fontKey == fontKey) {
            return entry.metrics;
        }
    }
    const double margin = std::max(1.0, std::round(size * 0.05));
    const double gap = std::max(1.0, std::round(size * 0.1));
    const double room = size - 2 * margin;
    const double gaps = gap * static_cast<double>(measuring.size() - 1);
    struct Trial {
        QList<QRectF> boxes;
        double width = 0;
        double height = 0;
        [[nodiscard]] bool fits(double room) const { return width <= room && height <= room; }
    };
    const auto measure = [&measuring, gaps](int pixels) {
        const QFont font = squareBadgeFont(pixels);
        Trial trial{{}, 0, gaps};
        for (const QString& line : measuring) {
            const QRectF box = glyphBox(font, line);
            trial.boxes.append(box);
            trial.height += std::ceil(box.height());
            trial.width = std::max(trial.width, box.width());
        }
        return trial;
    };
    // Every size measured is a font engine that Qt's font cache keeps. Tried
    // one by one down from the square's own, the squares of a redraw would
    // load some eighty: enough for the cache to clean itself every ten
    // seconds, waking the program, until it has shrunk again. Glyphs grow in
    // proportion to the font, give or take hinting, so the first measure
    // says about where the fit lies and only the sizes beside that are tried.
    // Squares too small for the smallest font get no text.
    SquareMetrics metrics;
    int pixels = size;
    Trial trial = size >= 4 ? measure(pixels) : Trial{};
    if (size >= 4 && !trial.fits(room)) {
        const double scale = std::min(trial.width > 0 ? room / trial.width : 1.0,
                                      trial.height > gaps ? (room - gaps) / (trial.height - gaps) : 1.0);
        pixels = std::clamp(static_cast<int>(std::floor(size * scale)), 4, std::max(4, size - 1));
        trial = measure(pixels);
        if (trial.fits(room)) {
            while (pixels + 1 < size) {
                Trial larger = measure(pixels + 1);
                if (!larger.fits(room)) break;
                ++pixels;
                trial = std::move(larger);
            }
        } else {
            while (pixels > 4) {
                --pixels;
                trial = measure(pixels);
                if (trial.fits(room)) break;
            }
        }
    }
    if (size >= 4) {
        metrics = SquareMetrics{pixels, glyphBox(squareBadgeFont(pixels), QStringLiteral("0")).height(),
                                std::move(trial.boxes)};
    }
    if (cache.size() > 16) {
        cache.clear();
    }
    cache.push_back(Entry{fontKey, measuring, size, metrics});
    return metrics;
}

}  // namespace

SquareBadgeLayout squareBadgeLayout(std::string_view text, int sizePixels) {
    const int size = std::max(1, sizePixels);
    const QStringList lines = squareLines(QString::fromUtf8(text));
    QStringList measuring;
    for (const QString& line : lines) {
        measuring.append(measuringText(line));
    }
    const SquareMetrics metrics = squareMetrics(measuring, size);
    const double gap = std::max(1.0, std::round(size * 0.1));

    double blockHeight = gap * static_cast<double>(lines.size() - 1);
    for (const QRectF& box : metrics.boxes) {
        blockHeight += std::ceil(box.height());
    }
    // Whole pixels for every line's top, so that each digit starts on a row.
    double top = std::floor((size - blockHeight) * 0.5);
    SquareBadgeLayout layout{metrics.fontPixels, metrics.digitHeight, {}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF box = metrics.boxes.value(i);
        const double left = std::round((size - box.width()) * 0.5);
        layout.lines.push_back(SquareBadgeLine{lines[i], QRectF(left, top, box.width(), box.height())});
        top += std::ceil(box.height()) + gap;
    }
    return layout;
}

QImage squareBadgeImage(std::string_view text, double progress, bool fullOpacity,
                        const BadgeEnvironment& environment, int sizePixels) {
    const int size = std::max(1, sizePixels);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const BadgeColours colours =
        badgeColours(progress, fullOpacity, environment.appearance, environment.label);
    const SquareBadgeLayout layout = squareBadgeLayout(text, size);
    const QFont font = squareBadgeFont(layout.fontPixels);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.fill);
    const double radius = size * 0.22;
    painter.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);

    painter.setFont(font);
    // Where each line's text starts: the glyph box of its measuring text
    // is what was placed, as in the pill.
    QList<QPointF> origins;
    for (const SquareBadgeLine& line : layout.lines) {
        const QRectF measured = glyphBox(font, measuringText(line.text));
        origins.append(line.glyphBox.topLeft() - measured.topLeft());
    }
    if (colours.fill.alphaF() < 1) {
        QColor rim = colours.text.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
        rim.setAlphaF(0.85F);
        painter.setPen(rim);
        const int step = std::max(1, static_cast<int>(std::lround(size / 22.0)));
        for (qsizetype i = 0; i < origins.size(); ++i) {
            for (int dx = -step; dx <= step; dx += step) {
                for (int dy = -step; dy <= step; dy += step) {
                    if (dx != 0 || dy != 0) {
                        painter.drawText(origins[i] + QPointF(dx, dy), layout.lines[static_cast<std::size_t>(i)].text);
                    }
                }
            }
        }
    }
    painter.setPen(colours.text);
    for (qsizetype i = 0; i < origins.size(); ++i) {
        painter.drawText(origins[i], layout.lines[static_cast<std::size_t>(i)].text);
    }
    return image;
}

QString labelGuide(std::string_view text) {
    return measuringText(QString::fromUtf8(text));
}

QImage badgeImage(std::string_view text, double progress, bool fullOpacity) {
    return badgeImage(text, progress, fullOpacity, currentBadgeEnvironment());
}

namespace {

// The moon and stars on a 22-unit grid, the usual panel icon size: a ring,
// a crescent and two sparkles, all as one filled outline.
QPainterPath symbolShape() {
    QPainterPath ring;
    ring.addEllipse(QPointF(11, 11), 9.6, 9.6);
    QPainterPathStroker stroker;
    stroker.setWidth(1.6);
    QPainterPath shape = stroker.createStroke(ring);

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
    shape.setFillRule(Qt::WindingFill);
    shape.addPath(moon);
    shape.addPath(sparkle(QPointF(14.2, 7.4), 2.4));
    shape.addPath(sparkle(QPointF(16.0, 12.6), 1.5));
    return shape;
}

constexpr double kSymbolGrid = 22;

}  // namespace

QImage symbolImage(const QColor& colour, double scale) {
    const double safeScale = scale > 0 ? scale : 1.0;
    const int pixels = nearestPixels(kSymbolGrid * safeScale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(safeScale);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / safeScale / kSymbolGrid, pixels / safeScale / kSymbolGrid);
    painter.setPen(Qt::NoPen);
    painter.fillPath(symbolShape(), colour);
    return image;
}

QImage rimmedSymbolImage(const QColor& glyph, const QColor& rim, int sizePixels) {
    const int pixels = std::max(1, sizePixels);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // The rim is a pixel wide at 22 pixels, wider in proportion above, and
    // drawn outside the glyph; the symbol shrinks so the rim stays inside.
    const double unit = pixels / kSymbolGrid;
    const double rimUnits = std::max(1.0, std::round(unit)) / unit;
    const double shrink = (kSymbolGrid * 0.5 - rimUnits) / (kSymbolGrid * 0.5 - 0.2);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(unit, unit);
    painter.translate(kSymbolGrid * 0.5, kSymbolGrid * 0.5);
    painter.scale(shrink, shrink);
    painter.translate(-kSymbolGrid * 0.5, -kSymbolGrid * 0.5);
    const QPainterPath shape = symbolShape();
    QPen outline(rim, 2 * rimUnits / shrink);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(shape, outline);
    painter.fillPath(shape, rim);
    painter.fillPath(shape, glyph);
    return image;
}

QImage panelSymbolImage(const QColor& colour, int heightPixels) {
    QImage image = symbolImage(colour, std::max(1, heightPixels) / 22.0);
    image.setDevicePixelRatio(1.0);
    return image;
}

}  // namespace dawnlet
