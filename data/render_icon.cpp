// Renders the scalable icon into square PNGs, one per size, so that every
// size comes from the one drawing. Run by the build:
//   dawnlet-render-icon org.dawnlet.Dawnlet.svg OUT_DIR 16 32 48
// writes OUT_DIR/16.png, OUT_DIR/32.png and OUT_DIR/48.png.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

// Loads the drawing once, then paints it anew at each requested size and saves each result as a
// PNG. Sizes are handled in the order given, and the first failure ends the run, leaving the
// images already written in place. The exit code is 2 for bad arguments and 1 when the drawing,
// the folder or an image fails.
int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: dawnlet-render-icon ICON.svg OUT_DIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "dawnlet-render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // The path "." makes the output folder itself with any missing parents, and succeeds if it
    // already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "dawnlet-render-icon: cannot make %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "dawnlet-render-icon: bad size '%s'\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so whatever the drawing leaves uncovered must
        // be cleared first.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString file = out.filePath(QStringLiteral("%1.png").arg(size));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "dawnlet-render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
