// The least a Qt tray program can do: one icon, a one-item menu, and a pill
// redrawn once a minute. dawnlet's idle cost is measured against this.
// With --tick it wakes once a second, as a countdown that must be right to
// the second does, and still redraws once a minute: the floor of such a
// program, which tells the cost of our tick's work from that of waking.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

namespace {

QIcon pill(int minutes) {
    QImage image(40, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 80, 70));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 3, 38, 16), 8, 8);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter,
                     QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    QSystemTrayIcon icon;
    int minutes = 5 * 60;
    icon.setIcon(pill(minutes));
    icon.setContextMenu(&menu);
    icon.show();
    const bool everySecond = QCoreApplication::arguments().contains(QStringLiteral("--tick"));
    QTimer timer;
    timer.setInterval(everySecond ? 1000 : 60 * 1000);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, &icon, [&icon, &minutes, &ticks, everySecond] {
        if (everySecond && ++ticks % 60 != 0) return;
        minutes = minutes > 0 ? minutes - 1 : 5 * 60;
        icon.setIcon(pill(minutes));
    });
    timer.start();
    return QApplication::exec();
}
