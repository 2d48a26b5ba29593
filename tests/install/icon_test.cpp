// The installed icon and the tray's symbol are one shape: the icon without
// its night-sky disc, rendered from the SVG, covers the same pixels as the
// symbol to within anti-aliasing.

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

#include "menubar/badge.h"
#include "menubar/menu_bar_item.h"
#include "support/qt_test_application.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new dawnlet::testing::QtTestApplication<QGuiApplication>("test-icon"));

constexpr double kScale = 4;  // the symbol's 22-unit grid at 88 px

TEST(Icon, DrawsTheTraySymbolsShape) {
    QFile file(QStringLiteral(DAWNLET_ICON_SVG));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray svg = file.readAll();
    const QByteArray sky = "fill=\"url(#sky)\"";
    ASSERT_TRUE(svg.contains(sky));
    svg.replace(sky, "fill=\"none\"");

    const QImage symbol = dawnlet::symbolImage(Qt::black, kScale).convertToFormat(QImage::Format_ARGB32);
    QImage icon(symbol.size(), QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(symbol.size())));
    painter.end();

    long covered = 0;
    long differing = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            covered += qAlpha(symbol.pixel(x, y));
            differing += std::abs(qAlpha(symbol.pixel(x, y)) - qAlpha(icon.pixel(x, y)));
        }
    }
    ASSERT_GT(covered, 1000 * 255);
    // The two draw the crescent's arcs a few hundredths of a unit apart, some
    // 40 pixels' worth; a star moved by half a unit, a ring a tenth of a unit
    // thinner or a bite a third of a unit wider each differ by over 60.
    EXPECT_LT(differing, covered / 50) << differing / 255 << " of " << covered / 255 << " pixels differ";
}

// The symbolic moon as panels find it: by name, in the theme folder the
// item names (the build tree's here; <prefix>/share/icons once installed),
// through the hicolor theme's own index. Drawn, it is the symbol's shape.
TEST(Icon, TheSymbolicMoonIsFoundByName) {
    const std::optional<dawnlet::ThemedIcon> themed = dawnlet::symbolicIcon();
    ASSERT_TRUE(themed);
    QIcon::setThemeSearchPaths({themed->themePath, QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(themed->name);
    ASSERT_FALSE(icon.isNull()) << themed->name.toStdString() << " in " << themed->themePath.toStdString();

    const QImage symbol = dawnlet::symbolImage(Qt::black, kScale).convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = icon.pixmap(symbol.size()).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), symbol.size());
    long covered = 0;
    long differing = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            covered += qAlpha(symbol.pixel(x, y));
            differing += std::abs(qAlpha(symbol.pixel(x, y)) - qAlpha(drawn.pixel(x, y)));
        }
    }
    ASSERT_GT(covered, 1000 * 255);
    // The icon's arcs are exact where the symbol's are curves fitted to
    // them: some 100 pixels' worth of fringe. A missing star or ring, or a
    // crescent drawn the wrong way round, costs several hundred.
    EXPECT_LT(differing, covered / 16) << differing / 255 << " of " << covered / 255 << " pixels differ";
}

}  // namespace
