// The program's windows: loading, showing, hiding and unloading them, and
// the activation of the main window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

#include "core/WindowHost.h"
#include "qt/Form1Window.h"
#include "qt/FormHelpWindow.h"
#include "windows/WindowHandlers.h"

namespace k738::qt {

// The windows of the other rooms, built for the host by the program
// (qt/WindowFactory) so that the host includes none of them.
struct WindowFactory {
    std::function<QWidget*(const Form3Handlers&)> form3;
    std::function<QWidget*(std::function<void()> closed)> formEm;
    // Sets the not-found message of a window built by formEm.
    std::function<void(QWidget&, const std::u16string&)> setNotFoundText;
    // Closes a window built by formEm without running its handler.
    std::function<void(QWidget&)> closeNotFound;
};

class QtWindowHost : public QObject, public WindowHost {
    Q_OBJECT
public:
    explicit QtWindowHost(WindowFactory factory);
    ~QtWindowHost() override;

    void SetHandlers(WindowHandlers handlers);
    // What EndProgram does (tests replace it); by default the process ends.
    void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    void Show(WindowId window) override;
    void Hide(WindowId window) override;
    void Unload(WindowId window) override;
    bool IsLoaded(WindowId window) const override;
    MainView& MainWindow() override;
    void SetNotFoundText(const std::u16string& text) override;
    void ProcessPendingEvents() override;
    void ProcessEventsExceptInput() override;
    void EndProgram() override;

    bool AnyLoaded() const;
    Form1Window* form1Window() const { return form1_; }
    QWidget* formEm() const { return formEm_; }
    FormHelpWindow* formHelp() const { return formHelp_; }
    QWidget* form3() const { return form3_; }

private:
    Form1Window& LoadMainWindow();
    QWidget* Widget(WindowId window) const;
    void FocusWindowChanged(QWindow* window);
    bool IsOtherWindowOfOurs(QWindow* window) const;
    void QuitWhenNothingLoaded();

    WindowFactory factory_;
    WindowHandlers handlers_;
    std::function<void()> endProgram_;
    QPointer<Form1Window> form1_;
    QPointer<QWidget> formEm_;
    QPointer<FormHelpWindow> formHelp_;
    QPointer<QWidget> form3_;
    QPointer<QWindow> lastFocus_;
    bool activationDue_ = false;
};

}  // namespace k738::qt
