// Small helpers shared by the program's Qt windows.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <string>

#include "core/WindowLayout.h"

class QWidget;

namespace k738::qt {

inline QString Q(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string U(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}
// Message texts use CR LF; Qt breaks lines at LF.
QString DisplayText(const std::u16string& text);

// "ＭＳ Ｐゴシック" with Japanese fall-backs of the same kind.
QFont ProportionalGothic(double points, bool bold);
// "ＭＳ ゴシック" with fixed-pitch Japanese fall-backs.
QFont FixedGothic(double points, bool bold);

// The font a layout table gives a control (System: the application's default font).
QFont LayoutFont(const FontSpec& font);

// Twips to pixels at the screen's logical dpi (15 twips = 1 pixel at 96 dpi).
int Twips(int twips, const QWidget* widget);
QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget);
QRect TwipsRect(const TwipsPlace& place, const QWidget* widget);

// The program's icon (a magnifying glass over a folder), drawn at each size.
QIcon ProgramIcon();

// Top-most state of a top-level window; show also shows a hidden window.
void ApplyTopMost(QWidget* window, bool topMost, bool show);
// Places a window as its layout says (the system's default place, or the
// middle of the screen), once it has its size.
void ApplyPlacement(QWidget* window, const WindowLayout& layout);
// The flag of a window that is top-most from the moment it is shown.
inline Qt::WindowFlags TopMostFlag(const WindowLayout& layout) {
    return layout.topMost ? Qt::WindowStaysOnTopHint : Qt::WindowFlags{};
}
bool IsTopMost(const QWidget* window);

}  // namespace k738::qt
