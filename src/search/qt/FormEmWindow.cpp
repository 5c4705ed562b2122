/*
 * Shows a fixed-size message window that ends as soon as the pointer touches its OK button.
 * PointerButton turns enter and move events into pointerMoved, which leads to Closed, as does the
 * title-bar close. Closed only tells the host through its callback; the host then takes the window
 * down with CloseByHost.
 */
#include "search/qt/FormEmWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "ui/qt/QtCommon.h"

namespace k738::qt {

void PointerButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    emit pointerMoved();
}

void PointerButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    emit pointerMoved();
}

FormEmWindow::FormEmWindow(std::function<void()> closed, QWidget* parent)
    : QWidget(parent, Qt::Window), closed_(std::move(closed)) {
    setWindowTitle(QStringLiteral("検索終了"));
    setFixedSize(Twips(5025, this), Twips(3450, this));

    label1_ = new QLabel(QStringLiteral("Label1"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setWordWrap(true);
    label1_->setFont(ProportionalGothic(9, true));
    label1_->setGeometry(TwipsRect(120, 120, 4815, 2535, this));

    command1_ = new PointerButton(QStringLiteral("OK"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setAutoDefault(false);
    // Without tracking, Qt sends move events only while a mouse button is held.
    command1_->setMouseTracking(true);
    command1_->setGeometry(TwipsRect(3720, 2760, 1095, 495, this));
    // No click handler: Enter, Space and clicks do nothing.
    connect(command1_, &PointerButton::pointerMoved, this, &FormEmWindow::Closed);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void FormEmWindow::SetMessage(const std::u16string& text) { label1_->setText(DisplayText(text)); }

void FormEmWindow::Closed() {
    if (closing_) return;
    // Set before the callback, so that further pointer moves, even during the call, do not tell
    // the host again.
    closing_ = true;
    if (closed_) closed_();
}

void FormEmWindow::CloseByHost() {
    closing_ = true;
    hide();
    // Deferred deletion lets the host call this from the callback, while an event of this window
    // is still being handled.
    deleteLater();
}

void FormEmWindow::closeEvent(QCloseEvent* event) {
    // The title-bar close ends like the pointer over OK; the host unloads.
    event->ignore();
    Closed();
}

}  // namespace k738::qt
