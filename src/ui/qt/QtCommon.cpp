/*
 * Holds what the windows share: fonts, the conversion from twips to pixels, the always-on-top
 * switch and the program icon. The layouts of both windows go through Twips and TwipsRect, so
 * their scale is decided here alone.
 */
#include "ui/qt/QtCommon.h"

#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "ui/qt/TitleBar.h"

#ifdef _WIN32
#include "platform/WindowTop.h"
#endif

namespace k738::qt {
namespace {

// The families are in order of preference, and Qt falls back to the next one when a font is
// missing. The list must not be empty, since front() is read.
QFont Gothic(const QStringList& families, double points, bool bold) {
    QFont font(families.front());
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

// Turns CR LF into the single LF that Qt breaks lines at; a CR by itself stays.
QString DisplayText(const std::u16string& text) {
    QString s = Q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QFont ProportionalGothic(double points, bool bold) {
    return Gothic({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")},
                  points, bold);
}

QFont FixedGothic(double points, bool bold) {
    return Gothic({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                   QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP")},
                  points, bold);
}

// A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel: 855 gives 57. At 120 dpi it is 71.25,
// rounded to 71. Without a widget 96 dpi is assumed.
int Twips(int twips, const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

// Each value is rounded by itself, so a right or bottom edge can lie one pixel off the rounded
// sum.
QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget) {
    return QRect(Twips(left, widget), Twips(top, widget), Twips(width, widget), Twips(height, widget));
}

// Switches always-on-top and, if asked, shows a hidden window; show = false leaves it hidden.
void ApplyTopMost(QWidget* window, bool topMost, bool show) {
#ifdef _WIN32
    if (show && !window->isVisible()) window->show();
    SetWindowTopMost(reinterpret_cast<void*>(window->winId()), topMost, show);
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
    // Only records the flag in the widget, which is where IsTopMost reads it.
    window->overrideWindowFlags(flags);
#else
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
    if (flags != window->windowFlags()) {
        // Changing the flags through QWidget would hide the window; tell the
        // widget and its native window separately.
        window->overrideWindowFlags(flags);
        if (QWindow* handle = window->windowHandle()) handle->setFlags(flags);
        ReapplyTitleBar(window);  // Qt has just rewritten the title-bar hints
    }
    if (show && !window->isVisible()) window->show();
#endif
}

bool IsTopMost(const QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// Draws the icon anew for each size on a grid of 16 units, so lines stay sharp: at 32 pixels u is
// 2 and the 1.6 pen is 3.2 pixels wide.
QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double u = size / 16.0;
        // Folder.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 180, 60));
        p.drawRoundedRect(QRectF(0.5 * u, 3 * u, 6 * u, 3 * u), u, u);
        p.drawRoundedRect(QRectF(0.5 * u, 4.5 * u, 13 * u, 9 * u), u, u);
        // Magnifying glass.
        p.setBrush(QColor(255, 255, 255, 200));
        p.setPen(QPen(QColor(30, 60, 160), 1.6 * u));
        p.drawEllipse(QRectF(6 * u, 5 * u, 6.5 * u, 6.5 * u));
        p.setPen(QPen(QColor(30, 60, 160), 2.2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11.6 * u, 10.6 * u), QPointF(15 * u, 14 * u));
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace k738::qt
