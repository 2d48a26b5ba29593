/*
 * Checks the badge's drawing functions both by the values they compute and by the pixels they
 * produce. Table tests run progress and appearance through badgeColours and badgeImage, and texts
 * and square sizes through squareBadgeLayout; the other tests cover image sizes, device scale, the
 * application palette and the symbols. Rendered colours are read back from the QImage with wider
 * tolerances than computed ones, since drawing blends and rounds. Fonts and palettes belong to the
 * application object, so a QApplication must exist before the tests run.
 */
#include "menubar/badge.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <gtest/gtest.h>

#include "menubar/popup_menu.h"

namespace dawnlet {
namespace {

struct Rgb {
    double r;
    double g;
    double b;
};

// Compares the three colour channels and leaves alpha out, so callers check alpha themselves where
// it matters. The text in what tells apart failures of the computed and the rendered colour.
void expectColour(const QColor& actual, Rgb expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.redF(), expected.r, tolerance) << what;
    EXPECT_NEAR(actual.greenF(), expected.g, tolerance) << what;
    EXPECT_NEAR(actual.blueF(), expected.b, tolerance) << what;
}

Rgb rgbOf(const QColor& colour) {
    return {colour.redF(), colour.greenF(), colour.blueF()};
}

// Differs clearly from white, black and each fill in the table below, so text drawn in the label
// colour can't be mistaken for one of them.
const QColor kLabel(10, 120, 200);
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kBlack{0, 0, 0};

struct ColourCase {
    double progress;
    Appearance appearance;
    Rgb fill;
    double alpha;
    // Kept empty rather than filled with kLabel, so the table shows which rows take the label
    // colour; value_or(rgbOf(kLabel)) puts it in when the row is checked.
    std::optional<Rgb> text;  // nothing: the label colour
};

// GoogleTest finds this overload by argument lookup and names the row with it in failure messages,
// as in "dark at 0.25".
void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << (c.appearance == Appearance::dark ? "dark" : "light") << " at " << c.progress;
}

class BadgeColourTable : public ::testing::TestWithParam<ColourCase> {};

// Reads the pill at its left end, clear of the text, and the text as the
// pixel that differs most from the pill.
TEST_P(BadgeColourTable, RenderedFillAndText) {
    const ColourCase& c = GetParam();
    const BadgeColours colours = badgeColours(c.progress, false, c.appearance, kLabel);
    // The table gives the fills to three or four decimals, so the tolerance has to cover their
    // rounding; the text colours are exact and get 1e-6.
    expectColour(colours.fill, c.fill, 0.0006, "computed fill");
    EXPECT_NEAR(colours.fill.alphaF(), c.alpha, 1e-4);  // 16 bits a channel
    expectColour(colours.text, c.text.value_or(rgbOf(kLabel)), 1e-6, "computed text");
    EXPECT_EQ(colours.text.alphaF(), 1.0F);

    const QImage image = badgeImage("05:03", c.progress, false, {c.appearance, kLabel, 1.0});
    ASSERT_FALSE(image.isNull());
    const int middle = image.height() / 2;
    const QColor fill = image.pixelColor(image.height() / 4, middle);
    EXPECT_NEAR(fill.alphaF(), c.alpha, 0.01);
    // With alpha 0 there is no visible fill whose colour could be read back, so the rows at
    // progress 0 check only the alpha here.
    if (c.alpha > 0) {
        expectColour(fill, c.fill, 0.012, "rendered fill");
    }

    QColor text;
    // Below any possible distance, so the first pixel is taken even if it equals the fill and text
    // is never left an invalid colour.
    double farthest = -1;
    // Half the height is skipped at each end, which keeps the pill's rounded ends and the
    // transparent corners out of the search. They could differ from the fill more than the text
    // does.
    for (int x = image.height() / 2; x < image.width() - image.height() / 2; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Alpha counts as much as the colour channels. At progress 0 the fill is transparent,
            // and it is mainly alpha that sets the text apart from it.
            const double distance = std::abs(pixel.redF() - fill.redF()) +
                                    std::abs(pixel.greenF() - fill.greenF()) +
                                    std::abs(pixel.blueF() - fill.blueF()) +
                                    std::abs(pixel.alphaF() - fill.alphaF());
            if (distance > farthest) {
                farthest = distance;
                text = pixel;
            }
        }
    }
    // The farthest pixel must be nearly opaque, so the search has landed inside a stroke and not
    // on its blended edge. The colour check after it still allows 0.1 for blending.
    EXPECT_GT(text.alphaF(), 0.9);
    expectColour(text, c.text.value_or(rgbOf(kLabel)), 0.1, "rendered text");
}

// In both appearances alpha is twice the progress until it reaches 1: 0 gives 0, 0.25 gives 0.5,
// and from 0.5 on it stays at 1. The text keeps the label colour while the fill is translucent and
// turns black or white once it is opaque. Light and dark start from different greys and end in the
// same colour.
INSTANTIATE_TEST_SUITE_P(
    , BadgeColourTable,
    ::testing::Values(
        ColourCase{0, Appearance::light, {0.851, 0.851, 0.851}, 0, std::nullopt},
        ColourCase{0.25, Appearance::light, {0.9520, 0.7350, 0.4239}, 0.5, std::nullopt},
        ColourCase{0.5, Appearance::light, {0.9992, 0.5914, 0.1929}, 1, kBlack},
        ColourCase{0.75, Appearance::light, {1.0, 0.4276, 0.0790}, 1, kWhite},
        ColourCase{1, Appearance::light, {1.0, 0.23, 0.19}, 1, kWhite},
        ColourCase{0, Appearance::dark, {0.2764, 0.2764, 0.2764}, 0, std::nullopt},
        ColourCase{0.25, Appearance::dark, {0.3649, 0.3418, 0.3113}, 0.5, std::nullopt},
        ColourCase{0.5, Appearance::dark, {0.5165, 0.3860, 0.2827}, 1, kWhite},
        ColourCase{0.75, Appearance::dark, {0.7347, 0.3756, 0.2104}, 1, kWhite},
        ColourCase{1, Appearance::dark, {1.0, 0.23, 0.19}, 1, kWhite}),
    [](const ::testing::TestParamInfo<ColourCase>& testInfo) {
        // GoogleTest allows only letters, digits and underscores in these names, so progress
        // becomes a whole percentage: light at 0.25 gives "light_at_25". Two rows with the same
        // appearance and percentage would clash.
        return std::string(testInfo.param.appearance == Appearance::dark ? "dark" : "light") + "_at_" +
               std::to_string(static_cast<int>(testInfo.param.progress * 100));
    });

TEST(BadgeColours, FullOpacityAndOutOfRangeProgress) {
    // The second argument asks for full opacity: at progress 0 the fill has alpha 1 instead of the
    // table's 0, and the text turns black or white instead of taking the label colour.
    const BadgeColours light = badgeColours(0, true, Appearance::light, kLabel);
    EXPECT_EQ(light.fill.alphaF(), 1.0F);
    EXPECT_EQ(light.text, QColor(Qt::black));
    EXPECT_EQ(badgeColours(0, true, Appearance::dark, kLabel).text, QColor(Qt::white));

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        EXPECT_EQ(badgeColours(-0.3, false, appearance, kLabel), badgeColours(0, false, appearance, kLabel));
        EXPECT_EQ(badgeColours(1.7, false, appearance, kLabel), badgeColours(1, false, appearance, kLabel));
        // NaN compares false with every number, so a plain range check can let it through. It has
        // to count as no progress.
        EXPECT_EQ(badgeColours(std::nan(""), false, appearance, kLabel),
                  badgeColours(0, false, appearance, kLabel));
    }
}

// The badge must not change its width as the countdown runs, so "08:00" and "11:11" give the same
// size although a 1 is often narrower than a 0. A third hour digit adds width but no height.
TEST(BadgeImage, SizeDoesNotFollowTheDigits) {
    const BadgeEnvironment environment{Appearance::light, kLabel, 1.0};
    const QImage eight = badgeImage("08:00", 0.5, false, environment);
    const QImage elevens = badgeImage("11:11", 0.5, false, environment);
    EXPECT_EQ(eight.size(), elevens.size());
    EXPECT_GT(eight.width(), eight.height());
    EXPECT_EQ(badgeImage("100:05", 0.5, false, environment).height(), eight.height());
    EXPECT_GT(badgeImage("100:05", 0.5, false, environment).width(), eight.width());
}

TEST(BadgeImage, WholeDevicePixelsAtTheGivenScale) {
    const QImage single = badgeImage("05:03", 1, false, {Appearance::light, kLabel, 1.0});
    for (const double scale : {1.5, 2.0}) {
        const QImage image = badgeImage("05:03", 1, false, {Appearance::light, kLabel, scale});
        // The image carries its scale, so Qt draws it at the intended logical size and not
        // enlarged by the scale.
        EXPECT_EQ(image.devicePixelRatio(), scale);
        // Rounded once, from the exact size: within a pixel of the scaled one.
        EXPECT_NEAR(image.width(), single.width() * scale, scale + 0.5);
        // The image at scale 1 is already rounded, and scaling multiplies that error. An exact
        // width of 46.4 gives 46 at scale 1 and 93 at scale 2, one pixel off 46 * 2 = 92 and
        // within the 2.5 allowed.
        EXPECT_NEAR(image.height(), single.height() * scale, scale + 0.5);
    }
}

// On a panel the pill is as high as asked: 1.83 text heights, with 0.7 of
// them on each side of the text, measured as the zeros of "00:00".
TEST(BadgeImage, APanelPillLeavesSevenTenthsOfTheTextHeightBesideTheText) {
    // Pixel size and weight have to agree with the font the pill is drawn in, because the expected
    // width follows from the proportions of these outlines. The size itself cancels out in the
    // scale, apart from rounding.
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    QPainterPath zeros;
    zeros.addText(QPointF(0, 0), font, QStringLiteral("00:00"));
    const QRectF text = zeros.boundingRect();
    for (const int height : {22, 44}) {
        // If the zeros were 9 high and 30 wide, a height of 22 would give a scale of 22 / 16.47 =
        // 1.336 and a width of (12.6 + 30) * 1.336 = 56.9, rounded to 57.
        const double scale = height / (text.height() * 1.83);
        const QImage image = panelBadgeImage("05:03", 1, false, {Appearance::light, kLabel, 1.0}, height);
        EXPECT_EQ(image.height(), height);
        EXPECT_EQ(image.width(), std::lround((text.height() * 0.7 * 2 + text.width()) * scale)) << height;
    }
}

TEST(BadgeEnvironment, FollowsTheApplicationPalette) {
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    // Window greys of 126 here and 129 below lie close on either side of the point where the
    // appearance changes, so a small shift of that point fails the test.
    dark.setColor(QPalette::Window, QColor(0x7e, 0x7e, 0x7e));
    dark.setColor(QPalette::WindowText, QColor(250, 250, 250));
    QApplication::setPalette(dark);
    EXPECT_EQ(currentBadgeEnvironment().appearance, Appearance::dark);
    EXPECT_EQ(currentBadgeEnvironment().label, QColor(250, 250, 250));

    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0x81, 0x81, 0x81));
    QApplication::setPalette(light);
    EXPECT_EQ(currentBadgeEnvironment().appearance, Appearance::light);
    // The palette belongs to the whole application and would leak into later tests. The checks
    // above are EXPECTs, which don't return early, so this line is reached even when one fails.
    QApplication::setPalette(original);
}

TEST(SymbolImage, DrawnInTheGivenColour) {
    const QImage symbol = symbolImage(kLabel, 2.0);
    EXPECT_EQ(symbol.devicePixelRatio(), 2.0);
    EXPECT_EQ(symbol.width(), symbol.height());
    int opaque = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            const QColor pixel = symbol.pixelColor(x, y);
            // Edge pixels are partly transparent and may have lost colour precision, so only fully
            // opaque ones must match exactly.
            if (pixel.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(pixel.rgb(), kLabel.rgb());
            }
        }
    }
    // Without a minimum, an empty image would pass, since the colour check in the loop would never
    // run. The bound is more than two full rows of pixels.
    EXPECT_GT(opaque, symbol.width() * 2);
}

struct SquareCase {
    const char* text;
    int size;
    // Expected split at the colon, which isn't drawn; a text without one, such as "12", stays on
    // one line.
    std::vector<QString> lines;
    double minDigitHeight;  // pixels
};

void PrintTo(const SquareCase& c, std::ostream* out) {
    *out << c.text << " at " << c.size;
}

class SquareLayoutTable : public ::testing::TestWithParam<SquareCase> {};

// Each line inside the square with a pixel to spare, centred across it,
// below the one before it, and its digits at least as high as a reader at
// arm's length needs on that size (the pill gave 3 pixels at 22).
TEST_P(SquareLayoutTable, LinesFillTheSquare) {
    const SquareCase& c = GetParam();
    const SquareBadgeLayout layout = squareBadgeLayout(c.text, c.size);
    std::vector<QString> texts;
    for (const SquareBadgeLine& line : layout.lines) texts.push_back(line.text);
    EXPECT_EQ(texts, c.lines);
    EXPECT_GE(layout.digitHeight, c.minDigitHeight);
    // Starting at 0 makes the first line keep the same one pixel from the top edge that later
    // lines keep from the line above. In a square of 22, boxes lie between 1 and 21 and centre
    // between 10 and 12.
    double previousBottom = 0;
    for (const SquareBadgeLine& line : layout.lines) {
        const QRectF& box = line.glyphBox;
        EXPECT_GE(box.left(), 1) << line.text.toStdString();
        EXPECT_LE(box.right(), c.size - 1) << line.text.toStdString();
        EXPECT_GE(box.top(), previousBottom + 1) << line.text.toStdString();
        EXPECT_LE(box.bottom(), c.size - 1) << line.text.toStdString();
        EXPECT_NEAR(box.center().x(), c.size / 2.0, 1.0) << line.text.toStdString();
        previousBottom = box.bottom();
    }
}

INSTANTIATE_TEST_SUITE_P(, SquareLayoutTable,
                         ::testing::Values(SquareCase{"05:03", 22, {"05", "03"}, 8},
                                           SquareCase{"05:03", 44, {"05", "03"}, 16},
                                           SquareCase{"18:47", 24, {"18", "47"}, 8},
                                           SquareCase{"05:03", 16, {"05", "03"}, 5},
                                           SquareCase{"05:03", 18, {"05", "03"}, 6.5},
                                           SquareCase{"100:05", 22, {"100", "05"}, 6},
                                           SquareCase{"12", 22, {"12"}, 8}));

// As large as the square allows: one pixel more of font and the lines, with
// their margin of 5 % and gap of 10 % (each at least a pixel), would not fit.
TEST(SquareBadgeLayout, TheFontIsTheLargestThatFits) {
    for (const char* text : {"05:03", "100:05", "12", "23:59"}) {
        for (int size = 8; size <= 96; size += 2) {
            const SquareBadgeLayout layout = squareBadgeLayout(text, size);
            ASSERT_GE(layout.fontPixels, 4) << text << " at " << size;
            // The search for a larger font stops at the side of the square, so no bigger size is
            // tried here.
            if (layout.fontPixels >= size) continue;
            QFont font = QGuiApplication::font();
            font.setPixelSize(layout.fontPixels + 1);
            font.setWeight(QFont::Bold);
            font.setHintingPreference(QFont::PreferFullHinting);
            // At 44 the margin is round(2.2) = 2, which leaves 40, and the gap is round(4.4) = 4.
            // At 8 both would round to 0 or 1, and the minimum of one pixel takes over for the
            // margin.
            const double room = size - 2 * std::max(1.0, std::round(size * 0.05));
            const double gap = std::max(1.0, std::round(size * 0.1));
            double height = gap * static_cast<double>(layout.lines.size() - 1);
            double width = 0;
            for (const SquareBadgeLine& line : layout.lines) {
                QString measuring = line.text;
                // Digits are measured as zeros, so the font size depends on the number of digits
                // and not on their values; "23:59" fits like "00:00".
                for (QChar& c : measuring) {
                    if (c.isDigit()) c = u'0';
                }
                QPainterPath path;
                path.addText(QPointF(0, 0), font, measuring);
                height += std::ceil(path.boundingRect().height());
                width = std::max(width, path.boundingRect().width());
            }
            // One direction that overflows is enough: "100" may run out of width while there is
            // still height to spare.
            EXPECT_TRUE(width > room || height > room)
                << text << " at " << size << ": " << layout.fontPixels + 1 << " px would fit too";
        }
    }
}

TEST(SquareBadgeImage, TheSquaresFillAndTextFollowThePillsRules) {
    for (const int size : {22, 44}) {
        // The scale of 2.0 must have no effect: a square's size is given in device pixels, so the
        // image stays size by size with a ratio of 1.0.
        const QImage image = squareBadgeImage("05:03", 1, false, {Appearance::light, kLabel, 2.0}, size);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(image.devicePixelRatio(), 1.0);
        // Rounded corners, filled edges, in the end colour.
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 64);
        expectColour(image.pixelColor(1, size / 2), {1.0, 0.23, 0.19}, 0.012, "fill");
        const SquareBadgeLayout layout = squareBadgeLayout("05:03", size);
        for (const SquareBadgeLine& line : layout.lines) {
            int white = 0;
            const QRect box = line.glyphBox.toAlignedRect();
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    white += image.pixelColor(x, y).lightness() > 230 ? 1 : 0;
                }
            }
            // More than a sixth of the box must be nearly white, which shows that the digits are
            // drawn where the layout says. A box of 14 by 8 needs more than 112 / 6 = 18 such
            // pixels.
            EXPECT_GT(white, box.width() * box.height() / 6) << size << " " << line.text.toStdString();
        }
    }
    // Translucent: the label colour, ringed by its opposite for any panel.
    const QImage faint = squareBadgeImage("05:03", 0, false, {Appearance::light, Qt::black, 1.0}, 22);
    int dark = 0;
    int light = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            const QColor pixel = faint.pixelColor(x, y);
            // Blended edge pixels would blur the count, so only nearly opaque ones are sorted, and
            // middle greys count for neither side. Digits and ring must each reach more than 20
            // pixels.
            if (pixel.alpha() < 200) continue;
            if (pixel.lightness() < 60) {
                ++dark;
            } else if (pixel.lightness() > 200) {
                ++light;
            }
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_GT(light, 20);
}

// The moon over a black and a white panel: the share of its outline's
// pixels that stand out from the panel at 3:1 or more. The rim is there so
// that each panel has such pixels all round the shape.
double standingOut(const QImage& symbol, const QColor& panel) {
    // The symbol is drawn over an opaque panel first, because contrast has to be measured on the
    // colours as they appear after blending.
    QImage shown(symbol.size(), QImage::Format_ARGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(0, 0, symbol);
    painter.end();
    int silhouette = 0;
    int contrasting = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            // The shape is taken from the symbol's own alpha, as the composed image is opaque
            // throughout. Pixels at least half opaque count, those inside the shape included.
            if (qAlpha(symbol.pixel(x, y)) < 128) continue;
            ++silhouette;
            contrasting += contrastRatio(shown.pixelColor(x, y), panel) >= 3.0 ? 1 : 0;
        }
    }
    // An empty symbol gives 0 instead of a division by zero, so it fails a test that asks for a
    // minimum share.
    return silhouette == 0 ? 0 : static_cast<double>(contrasting) / silhouette;
}

TEST(RimmedSymbol, StandsOutOnBlackAndOnWhitePanels) {
    const QColor light(0xF2, 0xF2, 0xF2);
    const QColor dark(0x1E, 0x1E, 0x1E);
    for (const int size : {16, 22, 44}) {
        // Both pairings are tried, so each panel meets a glyph close to its own colour once, and
        // then the rim alone has to provide the contrast.
        for (const auto& [glyph, rim] : {std::pair{light, dark}, std::pair{dark, light}}) {
            const QImage symbol = rimmedSymbolImage(glyph, rim, size);
            ASSERT_EQ(symbol.size(), QSize(size, size));
            for (const QColor panel : {QColor(Qt::black), QColor(Qt::white)}) {
                EXPECT_GE(standingOut(symbol, panel), 0.35)
                    << size << " glyph " << glyph.name().toStdString() << " on " << panel.name().toStdString();
            }
        }
    }
    // The plain symbol in one colour vanishes on a panel of that colour:
    // what the rim is for.
    EXPECT_LT(standingOut(symbolImage(Qt::black, 1.0).convertToFormat(QImage::Format_ARGB32), Qt::black), 0.05);
}

}  // namespace
}  // namespace dawnlet

namespace dawnlet {
namespace {

// Runs as its own test with two offscreen screens, scale 2 and scale 1.
TEST(TwoScreens, BadgeIsSizedForTheLeastDenseScreen) {
    // An ordinary run has one screen and skips this test; the sizes below mean something only with
    // screens of different scales.
    if (QGuiApplication::screens().size() < 2) {
        GTEST_SKIP() << "needs the two-screen offscreen configuration";
    }
    EXPECT_EQ(smallestScreenScale(), 1.0);
    // Without an environment argument the badge takes the current one, whose scale has to be the
    // smaller of 2 and 1. The size is therefore that of an explicit scale of 1.0.
    const QImage image = badgeImage("05:03", 0.5, false);
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(image.size(), badgeImage("05:03", 0.5, false, {Appearance::light, kLabel, 1.0}).size());
}

}  // namespace
}  // namespace dawnlet
