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

QtWindowHost::QtWindowHost(WindowFactory factory) : factory_(std::move(factory)) {
    endProgram_ = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QtWindowHost::FocusWindowChanged);
}

QtWindowHost::~QtWindowHost() {
    delete form1_.data();
    delete formEm_.data();
    delete formHelp_.data();
    delete form3_.data();
}

void QtWindowHost::SetHandlers(WindowHandlers handlers) {
    handlers_ = std::move(handlers);
    if (form1_) form1_->SetHandlers(handlers_.form1);
}

Form1Window& QtWindowHost::LoadMainWindow() {
    if (!form1_) form1_ = new Form1Window(handlers_.form1);
    return *form1_;
}

MainView& QtWindowHost::MainWindow() { return LoadMainWindow(); }

QWidget* QtWindowHost::Widget(WindowId window) const {
    switch (window) {
        case WindowId::Form1: return form1_;
        case WindowId::Form3: return form3_;
        case WindowId::Form_em: return formEm_;
        case WindowId::Form_help: return formHelp_;
    }
    return nullptr;
}

void QtWindowHost::Show(WindowId window) {
    switch (window) {
        case WindowId::Form1: {
            Form1Window& form = LoadMainWindow();
            // Shown again while visible: it becomes the program's active
            // window again only when another window of the program came or
            // went since its last activation (the update window's end).
            if (form.isVisible() && !activationDue_) return;
            activationDue_ = false;
            form.show();
            form.raise();
            form.activateWindow();
            // The activation runs here; the focus change that follows the
            // show must not run it a second time.
            form.IgnoreNextFocusActivation(true);
            form.RunActivation();
            return;
        }
        case WindowId::Form_em:
            activationDue_ = true;
            if (!formEm_) {
                formEm_ = factory_.formEm(handlers_.formEmClosed);
                if (handlers_.formEmLoad) handlers_.formEmLoad();
                if (formEm_) ApplyTopMost(formEm_, true, false);
            }
            if (formEm_) formEm_->show();
            return;
        case WindowId::Form_help:
            activationDue_ = true;
            if (!formHelp_) {
                formHelp_ = new FormHelpWindow(handlers_.formHelpClose, handlers_.httpE);
                if (handlers_.formHelpLoad) handlers_.formHelpLoad();
            }
            if (formHelp_) formHelp_->show();
            return;
        case WindowId::Form3:
            activationDue_ = true;
            if (!form3_) {
                form3_ = factory_.form3(handlers_.form3);
            }
            if (form3_) form3_->show();
            return;
    }
}

void QtWindowHost::Hide(WindowId window) {
    if (QWidget* widget = Widget(window)) widget->hide();
}

void QtWindowHost::Unload(WindowId window) {
    if (window != WindowId::Form1 && IsLoaded(window)) activationDue_ = true;
    switch (window) {
        case WindowId::Form1:
            if (form1_) {
                Form1Window* form = form1_;
                form1_ = nullptr;
                form->timer1()->stop();
                form->hide();
                form->deleteLater();
            }
            break;
        case WindowId::Form_em:
            if (formEm_) {
                QWidget* form = formEm_;
                formEm_ = nullptr;
                factory_.closeNotFound(*form);
            }
            break;
        case WindowId::Form_help:
            if (formHelp_) {
                FormHelpWindow* form = formHelp_;
                formHelp_ = nullptr;
                form->CloseByHost();
            }
            break;
        case WindowId::Form3:
            if (form3_) {
                QWidget* form = form3_;
                form3_ = nullptr;
                form->hide();
                form->deleteLater();
            }
            break;
    }
    QuitWhenNothingLoaded();
}

bool QtWindowHost::IsLoaded(WindowId window) const { return Widget(window) != nullptr; }

bool QtWindowHost::AnyLoaded() const { return form1_ || form3_ || formEm_ || formHelp_; }

void QtWindowHost::QuitWhenNothingLoaded() {
    // Checked once the current event is done: a handler may unload one window
    // and show another right after.
    QTimer::singleShot(0, this, [this] {
        if (AnyLoaded()) return;
        // A message box that is still open (the history "Edit" shows one
        // after unloading the main window) is answered first: ending the
        // event loops now would close it unanswered.
        if (QWidget* box = QApplication::activeModalWidget()) {
            connect(box, &QObject::destroyed, this, [this] { QuitWhenNothingLoaded(); });
            return;
        }
        QCoreApplication::quit();
    });
}

void QtWindowHost::SetNotFoundText(const std::u16string& text) {
    if (formEm_) factory_.setNotFoundText(*formEm_, text);
}

void QtWindowHost::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void QtWindowHost::ProcessEventsExceptInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtWindowHost::EndProgram() {
    if (endProgram_) endProgram_();
}

bool QtWindowHost::IsOtherWindowOfOurs(QWindow* window) const {
    for (QWidget* widget : {static_cast<QWidget*>(form3_), static_cast<QWidget*>(formEm_),
                            static_cast<QWidget*>(formHelp_)}) {
        if (widget && widget->isVisible() && widget->windowHandle() == window) return true;
    }
    return false;
}

void QtWindowHost::FocusWindowChanged(QWindow* window) {
    // No focus window: the program lost the focus to another application.
    if (!window) return;
    const QWindow* main = form1_ ? form1_->windowHandle() : nullptr;
    if (main && window == main) {
        const bool ignore = form1_->TakeIgnoreFocusActivation();
        if (!ignore && lastFocus_ && lastFocus_ != window && IsOtherWindowOfOurs(lastFocus_)) {
            activationDue_ = false;
            form1_->RunActivation();
        }
    } else if (form1_) {
        form1_->IgnoreNextFocusActivation(false);
    }
    lastFocus_ = window;
}

}  // namespace k738::qt
