#include "qt/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "qt/Form1Window.h"
#include "qt/QtCommon.h"

namespace k738::qt {

namespace {

// The active window, else the visible main window: while it takes no input
// (a long operation) it does not become active again once a box closes, and
// a box without an owner could open behind it when it stays on top.
QWidget* BoxParent() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<Form1Window*>(widget)) return widget;
    }
    return nullptr;
}

}  // namespace

Answer QtDialogs::Show(const Message& message) {
    QWidget* parent = BoxParent();
    QMessageBox box(message.icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon, Q(message.title),
                    DisplayText(message.text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);

    std::vector<std::pair<QPushButton*, Answer>> buttons;
    auto add = [&](const char* text, QMessageBox::ButtonRole role, Answer answer) {
        buttons.emplace_back(box.addButton(QString::fromUtf8(text), role), answer);
    };
    Answer closed = Answer::Cancel;
    switch (message.buttons) {
        case Buttons::OK:
            add("OK", QMessageBox::AcceptRole, Answer::OK);
            closed = Answer::OK;
            break;
        case Buttons::OKCancel:
            add("OK", QMessageBox::AcceptRole, Answer::OK);
            add("キャンセル", QMessageBox::RejectRole, Answer::Cancel);
            break;
        case Buttons::YesNoCancel:
            add("はい", QMessageBox::YesRole, Answer::Yes);
            add("いいえ", QMessageBox::NoRole, Answer::No);
            add("キャンセル", QMessageBox::RejectRole, Answer::Cancel);
            break;
    }
    const std::size_t index = message.defaultButton >= 0 ? static_cast<std::size_t>(message.defaultButton) : 0;
    box.setDefaultButton(buttons[index < buttons.size() ? index : 0].first);
    // Closing the box (Escape or the title-bar close) is Cancel, or OK for an OK-only box.
    box.setEscapeButton(message.buttons == Buttons::OK ? buttons.front().first : buttons.back().first);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, answer] : buttons) {
        if (button == clicked) return answer;
    }
    return closed;
}

}  // namespace k738::qt
