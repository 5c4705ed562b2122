#include "index/qt/Form3Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QPaintEvent>
#include <QStringList>

namespace k738::qt {

namespace {

// Twips to pixels of this widget's logical resolution (15 twips a pixel at 96 dpi).
int Px(const QWidget& w, int twips) { return qRound(twips / 15.0 * w.logicalDpiY() / 96.0); }

QFont Form3Font() {
    QFont font;
    font.setFamilies(QStringList{QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

constexpr int kRaiseIntervalMs = 250;  // a raise may cause a paint: never loop on it
constexpr int kEventsIntervalMs = 50;

}  // namespace

Form3Window::Form3Window(k738::Context& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ctx_(ctx) {
    setWindowTitle(QStringLiteral("KibrelRuduza(K738.EXE)"));
    setFont(Form3Font());
    setFixedSize(Px(*this, 4155), Px(*this, 495));

    label1_ = new QLabel(QStringLiteral(u"検索用データベース更新中"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(Px(*this, 480), Px(*this, 120), Px(*this, 3015), Px(*this, 255));

    // Share of the index copied so far, right of Label1.
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setGeometry(Px(*this, 3540), Px(*this, 120), Px(*this, 600), Px(*this, 255));

    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &Form3Window::OnTimer1);
    timer1_.start();
}

void Form3Window::SetWindowTop() {
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing flags re-creates the window: not from within a paint.
        QTimer::singleShot(0, this, [this] {
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            show();
        });
        return;
    }
    if (sinceRaise_.isValid() && sinceRaise_.elapsed() < kRaiseIntervalMs) return;
    sinceRaise_.start();
    raise();
}

void Form3Window::StopTimer1() { timer1_.stop(); }

void Form3Window::SetProgress(std::uint64_t done, std::uint64_t total) {
    const int percent = total == 0 ? 100 : static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (percent != shownPercent_) {
        shownPercent_ = percent;
        progress_->setText(QString::number(percent) + QLatin1Char('%'));
    }
    // Keep the program's windows painted; no user input is taken meanwhile.
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= kEventsIntervalMs || percent == 100) {
        sinceEvents_.start();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void Form3Window::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    k738::Form3_Paint(ctx_, *this);
}

void Form3Window::OnTimer1() {
    // The host unloads (deletes) this window inside the tick: touch nothing after it.
    k738::Form3_Timer1(ctx_, *this);
}

}  // namespace k738::qt
