/*
 * Carries out the window-host core's requests on Qt widgets and runs its tasks later through the
 * event loop. Widget turns a WindowId into its widget and IdOf leads back from a native window;
 * requests for a window that does not exist are mostly ignored. Attach must run before the core
 * hears of focus changes. Connections, timers and queued tasks are bound to this object, so Qt
 * drops them when it is destroyed.
 */
#include "qt/QtWindowHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "qt/QtCommon.h"

namespace k738::qt {

QtWindows::QtWindows() {
    // _Exit runs no destructors and flushes no streams, so buffered output has to be written out
    // first.
    endProgram = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
}

QtWindows::~QtWindows() {
    // Deleting null does nothing, so windows that are absent or already handed to DestroyLater are
    // skipped.
    for (const WindowId window : {WindowId::Form1, WindowId::Form3, WindowId::Form_em, WindowId::Form_help}) {
        delete Widget(window);
    }
}

// The core is held by reference and must outlive the connection. When focus goes to a window
// outside the four, or to none, the core is told nullopt.
void QtWindows::Attach(WindowHostCore& core) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this, &core](QWindow* window) { core.ActiveWindowChanged(IdOf(window)); });
}

QWidget* QtWindows::Widget(WindowId window) const {
    switch (window) {
        case WindowId::Form1: return form1_;
        case WindowId::Form3: return form3_;
        case WindowId::Form_em: return formEm_;
        case WindowId::Form_help: return formHelp_;
    }
    return nullptr;
}

std::optional<WindowId> QtWindows::IdOf(const QWindow* window) const {
    if (!window) return std::nullopt;
    for (const WindowId id : {WindowId::Form1, WindowId::Form3, WindowId::Form_em, WindowId::Form_help}) {
        const QWidget* widget = Widget(id);
        if (widget && widget->windowHandle() == window) return id;
    }
    return std::nullopt;
}

// An earlier window of the same id is not deleted here; DestroyLater has to release it first, or
// its pointer is lost.
void QtWindows::Create(WindowId window, const WindowHandlers& handlers, WindowHostCore& core) {
    switch (window) {
        case WindowId::Form1: form1_ = new Form1Window(handlers.form1, &core); break;
        case WindowId::Form3: form3_ = new Form3Window(handlers.form3); break;
        case WindowId::Form_em: formEm_ = new FormEmWindow(handlers.formEmClosed); break;
        case WindowId::Form_help: formHelp_ = new FormHelpWindow(handlers.formHelpClose, handlers.httpE); break;
    }
}

// Only Form1 takes new handlers; the other windows keep those they were created with.
void QtWindows::Rebind(const WindowHandlers& handlers) {
    if (form1_) form1_->SetHandlers(handlers.form1);
}

void QtWindows::DestroyLater(WindowId window) {
    QWidget* widget = Widget(window);
    if (!widget) return;
    // The pointer is cleared before the widget is gone, so Exists is false at once and a new
    // window of the same id can be created meanwhile.
    switch (window) {
        case WindowId::Form1: form1_ = nullptr; break;
        case WindowId::Form3: form3_ = nullptr; break;
        case WindowId::Form_em: formEm_ = nullptr; break;
        case WindowId::Form_help: formHelp_ = nullptr; break;
    }
    if (auto* notFound = qobject_cast<FormEmWindow*>(widget)) {
        notFound->CloseByHost();  // its pointer-over-OK handler runs no more
        return;
    }
    widget->hide();
    // The deletion waits for the event loop, so a handler of this very widget may ask for it and
    // still return into a live object.
    widget->deleteLater();
}

void QtWindows::Show(WindowId window) {
    if (QWidget* widget = Widget(window)) widget->show();
}

void QtWindows::Hide(WindowId window) {
    if (QWidget* widget = Widget(window)) widget->hide();
}

bool QtWindows::IsVisible(WindowId window) const {
    const QWidget* widget = Widget(window);
    return widget && widget->isVisible();
}

void QtWindows::BringToFront(WindowId window) {
    if (QWidget* widget = Widget(window)) {
        widget->raise();
        widget->activateWindow();
    }
}

void QtWindows::SetTopMost(WindowId window, bool topMost) {
    if (QWidget* widget = Widget(window)) ApplyTopMost(widget, topMost, false);
}

std::optional<WindowId> QtWindows::ActiveWindow() const {
    const QWidget* active = QApplication::activeWindow();
    return active ? IdOf(active->windowHandle()) : std::nullopt;
}

void QtWindows::SetNotFoundText(const std::u16string& text) {
    if (formEm_) formEm_->SetMessage(text);
}

// A delay of zero still goes through the event loop, so the task runs after the caller has
// returned.
void QtWindows::AfterThisEvent(std::function<void()> task) { QTimer::singleShot(0, this, std::move(task)); }

bool QtWindows::AMessageBoxIsOpen() const { return QApplication::activeModalWidget() != nullptr; }

void QtWindows::WhenMessageBoxesClosed(std::function<void()> task) {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) {
        AfterThisEvent(std::move(task));
        return;
    }
    // The destroyed signal is sent from inside the box's destructor, so the task is put off once
    // more to run when that has finished.
    connect(box, &QObject::destroyed, this, [this, task = std::move(task)] { AfterThisEvent(task); });
}

void QtWindows::Quit() { QCoreApplication::quit(); }

void QtWindows::ProcessPendingEvents() { QCoreApplication::processEvents(); }

// Held-back input is not lost; it stays queued until events are next processed in full.
void QtWindows::ProcessEventsExceptInput() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// There is one single-shot timer for each key. The reference is into the map, so a new timer is
// stored there by the assignment.
void QtWindows::StartTimer(int key, int ms, std::function<void()> task) {
    QTimer*& timer = timers_[key];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
    }
    // Without this the previous task would run too. Starting key 1 with 500 ms and, 100 ms later,
    // with 200 ms runs only the second task, 200 ms after the second call.
    timer->disconnect();
    connect(timer, &QTimer::timeout, this, std::move(task));
    timer->start(ms);
}

void QtWindows::StopTimer(int key) {
    // An unknown key is ignored, and a stopped timer stays in the map for the next start.
    if (const auto it = timers_.find(key); it != timers_.end()) it->second->stop();
}

void QtWindows::PostToWindowThread(std::function<void()> task) {
    // The queued connection makes this callable from another thread: the task runs in the thread
    // this object lives in, and the caller does not wait.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void QtWindows::EndProgram() {
    if (endProgram) endProgram();
}

}  // namespace k738::qt
