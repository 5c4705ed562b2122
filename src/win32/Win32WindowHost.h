// The program's Win32 windows: loading, showing, hiding and unloading them,
// the activation of the main window, and the message loop.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/WindowHost.h"
#include "windows/WindowHandlers.h"
#include "win32/Form1Window.h"
#include "win32/Win32Ui.h"

namespace k738::win32 {

// Builds the windows that live in the rooms of their logic (the update
// window, the not-found window); the program's entry fills it.
struct WindowFactory {
    std::function<std::unique_ptr<TopWindow>(const Form3Handlers&, std::function<void()> keepPainted)> form3;
    std::function<std::unique_ptr<TopWindow>(std::function<void()> closed)> formEm;
    // Sets the not-found message of a window built by formEm.
    std::function<void(TopWindow&, const std::u16string&)> setNotFoundText;
};

class Win32WindowHost : public WindowHost {
public:
    explicit Win32WindowHost(WindowFactory factory);
    ~Win32WindowHost() override;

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
    TopWindow* Window(WindowId window) const;
    Form1Window* form1Window() const { return form1_.get(); }

    // Runs the message loop until the last window is unloaded.
    int Run();
    // Hands one message to its window, with the dialog keys (Tab, arrows) of
    // the window it belongs to.
    static void Dispatch(MSG& message);

    // The host's own window (deferred clean-up); internal.
    LRESULT HostMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    Form1Window& LoadForm1();
    void Form1Activated(HWND previous);
    bool IsOtherWindowOfOurs(HWND window) const;
    void Released(std::unique_ptr<TopWindow> window);
    void AfterThisEvent();
    void QuitWhenNothingLoaded();

    WindowFactory factory_;
    WindowHandlers handlers_;
    std::function<void()> endProgram_;
    std::unique_ptr<Form1Window> form1_;
    std::unique_ptr<TopWindow> form3_, formEm_, formHelp_;
    std::vector<std::unique_ptr<TopWindow>> released_;  // deleted once the current event is done
    HWND hostWindow_ = nullptr;
    bool activationDue_ = false;
    bool checkPosted_ = false;
};

}  // namespace k738::win32
