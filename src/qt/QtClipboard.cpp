/*
 * Puts a UTF-16 text on the window system's clipboard through Qt, and throws PlatformError when Qt
 * offers no clipboard.
 */
#include "qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "qt/QtCommon.h"

namespace k738::qt {

void QtClipboard::SetClipboardText(const std::u16string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw PlatformError("no clipboard");
    clipboard->setText(Q(text), QClipboard::Clipboard);
}

}  // namespace k738::qt
