#include "index/qt/Form3Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPaintEvent>

#include "ui/qt/QtCommon.h"
#include "ui/qt/TitleBar.h"

namespace k738::qt {

namespace {
constexpr int kEventsIntervalMs = 50;
}  // namespace

Form3Window::Form3Window(k738::Context& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ctx_(ctx) {
    setWindowTitle(QStringLiteral("KibrelRuduza(K738.EXE)"));
    SetTitleBar(this, TitleBar::CaptionOnly);
    setFont(ProportionalGothic(9, true));
    setFixedSize(Twips(4155, this), Twips(495, this));

    label1_ = new QLabel(QStringLiteral(u"検索用データベース更新中"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(TwipsRect(480, 120, 3015, 255, this));

    // Share of the index copied so far, right of Label1.
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setGeometry(TwipsRect(3540, 120, 600, 255, this));

    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &Form3Window::OnFetchTimer);
    timer1_.start();
}

// Called from paintEvent: the top-most call changes no flags once they are
// set, so it causes no further paint.
void Form3Window::SetWindowTop() { ApplyTopMost(this, true, false); }

void Form3Window::StopFetchTimer() { timer1_.stop(); }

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

void Form3Window::OnFetchTimer() {
    // The tick unloads this window (the host deletes it later): nothing follows it here.
    k738::Form3_Timer1(ctx_, *this);
}

}  // namespace k738::qt
