// k738-icon: writes the program's own icon as PNG files for the desktop's
// icon theme, one per size: FOLDER/<size>x<size>/apps/k738.png.
//   k738-icon FOLDER
// Run by the build; it needs no display.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "qt/QtCommon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: k738-icon FOLDER\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the session (no runtime folder and the like) are no
    // concern of a build step; failures are reported below.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "k738-icon: %s\n", qPrintable(text));
    });
    QGuiApplication app(argc, argv);
    const QIcon icon = k738::qt::ProgramIcon();
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString file = folder + QStringLiteral("/k738.png");
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        if (!QDir().mkpath(folder) || pixmap.size() != QSize(size, size) || !pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "k738-icon: cannot write %s\n", file.toLocal8Bit().constData());
            return 2;
        }
    }
    return 0;
}
