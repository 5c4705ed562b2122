/*
 * Shows the help window: fixed lines of text from a table, a close button and a site address that
 * can be clicked. The window does not close itself. The button runs the close_ callback and the
 * address runs link_, while closeEvent turns down other close requests; CloseByHost is what
 * finally hides and deletes the window.
 */
#include "ui/qt/FormHelpWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>

#include "ui/Form1Logic.h"
#include "ui/qt/QtCommon.h"
#include "ui/qt/TitleBar.h"

#ifdef _WIN32
#include "platform/WindowTop.h"
#endif

namespace k738::qt {
namespace {

// One line of text, placed in twips like the main window's controls.
struct LabelSpec {
    const char* name;
    const char* caption;  // null: the build's copyright or site address
    int left, top, width, height;
};

const LabelSpec kLabels[] = {
    {"Label2", " 注意）", 0, 240, 7080, 255},  // ends where "とじる" begins
    {"Label1", "●　ファイル名､フォルダ名は同レベルで検索されます｡", 600, 720, 9015, 255},
    {"Label12", "機能）", 120, 2040, 9015, 255},
    {"Label5", "●　ネットワーク共有されているフォルダ、ファイルを検索する。", 600, 2400, 9015, 255},
    {"Label6", "●　検索結果からWindowsで関連付けされたアプリで開く。", 600, 2760, 9015, 255},
    {"Label7", "●　検索されたファイルの存在するフォルダを開く。", 600, 3120, 9015, 255},
    {"Label8", "●　検索されたファイルを、一次フォルダへコピーする。", 600, 3480, 9015, 255},
    {"Label9", "●　検索結果をパスを含めてリスト出力する。", 600, 3840, 9015, 255},
    {"Label10", "●　ヒットした物が一件なら即座にファイルを開く。", 600, 4200, 9015, 255},
    {"Label11", nullptr, 120, 5040, 7335, 255},
};

}  // namespace

// Counts as a click only if the left button is released inside the label. Qt sends the release to
// the widget that was pressed even when the pointer has left it, so moving away first cancels the
// click.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// Takes over both callbacks; either may be empty, and its control then does nothing.
FormHelpWindow::FormHelpWindow(std::function<void()> close, std::function<void()> link, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      close_(std::move(close)),
      link_(std::move(link)) {
    setWindowTitle(QStringLiteral("Form4"));
    SetTitleBar(this, TitleBar::MenuWithoutClose);
    setFont(ProportionalGothic(9, true));
    setFixedSize(Twips(8370, this), Twips(5925, this));

    command1_ = new QPushButton(QStringLiteral("とじる"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setAutoDefault(false);
    command1_->setGeometry(TwipsRect(7080, 0, 975, 495, this));
    connect(command1_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });

    for (const LabelSpec& entry : kLabels) {
        // The name becomes the object name, by which label() finds the widget again.
        auto* label = new QLabel(entry.caption ? QString::fromUtf8(entry.caption) : Q(HelpCopyright()), this);
        label->setObjectName(QString::fromUtf8(entry.name));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(TwipsRect(entry.left, entry.top, entry.width, entry.height, this));
    }

    label13_ = new ClickLabel(Q(HelpSiteAddress()), this);
    label13_->setObjectName(QStringLiteral("Label13"));
    label13_->setTextFormat(Qt::PlainText);
    label13_->setGeometry(TwipsRect(4920, 5400, 2775, 255, this));
    label13_->setCursor(Qt::PointingHandCursor);
    QPalette palette = label13_->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    label13_->setPalette(palette);
    connect(label13_, &ClickLabel::clicked, this, [this] {
        if (link_) link_();
    });
    // The button lies above the labels that overlap it (Label2 covers its
    // lower half), so that a click anywhere on it reaches it.
    command1_->raise();
}

// Searches by object name and returns null for an unknown one. It finds Label13 as well, since
// ClickLabel is a QLabel.
QLabel* FormHelpWindow::label(const QString& name) const { return findChild<QLabel*>(name); }

// Deletion waits for the event loop, because this may be called from within the button's own
// clicked signal, where deleting at once would destroy the sender in mid-call. The window must
// have been created with new.
void FormHelpWindow::CloseByHost() {
    hide();
    deleteLater();
}

void FormHelpWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
#ifdef _WIN32
    // Done on each show, after the base class; winId() creates the native window if there is none
    // yet.
    DisableSystemMenuClose(reinterpret_cast<void*>(winId()));
#endif
}

void FormHelpWindow::closeEvent(QCloseEvent* event) {
    // The title-bar close does nothing; "とじる" closes through the host.
    event->ignore();
}

}  // namespace k738::qt
