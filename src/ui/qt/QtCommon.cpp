#include "ui/qt/QtCommon.h"

#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cmath>

#ifdef _WIN32
#include "platform/WindowTop.h"
#endif

namespace k738::qt {
namespace {

QFont Gothic(const QStringList& families, double points, bool bold) {
    QFont font(families.front());
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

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

int Twips(int twips, const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget) {
    return QRect(Twips(left, widget), Twips(top, widget), Twips(width, widget), Twips(height, widget));
}

void ApplyTopMost(QWidget* window, bool topMost, bool show) {
#ifdef _WIN32
    if (show && !window->isVisible()) window->show();
    SetWindowTopMost(reinterpret_cast<void*>(window->winId()), topMost, show);
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
    window->overrideWindowFlags(flags);
#else
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topMost);
    if (flags != window->windowFlags()) {
        // Changing the flags through QWidget would hide the window; tell the
        // widget and its native window separately.
        window->overrideWindowFlags(flags);
        if (QWindow* handle = window->windowHandle()) handle->setFlags(flags);
    }
    if (show && !window->isVisible()) window->show();
#endif
}

bool IsTopMost(const QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

}  // namespace k738::qt
