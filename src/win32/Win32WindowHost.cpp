#include "win32/Win32WindowHost.h"

#include <cstdio>
#include <cwchar>

#include "win32/FormHelpWindow.h"

namespace k738::win32 {
namespace {

constexpr wchar_t kHostClass[] = L"K738Host";
constexpr UINT kAfterEvent = WM_APP + 1;
constexpr UINT_PTR kBoxWaitTimer = 1;
constexpr int kMaxMessagesPerRound = 10000;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* host = reinterpret_cast<Win32WindowHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        return host->HostMessage(message, wParam, lParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

Win32WindowHost::Win32WindowHost(WindowFactory factory) : factory_(std::move(factory)) {
    endProgram_ = [] {
        std::fflush(nullptr);
        ExitProcess(0);
    };
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = HostProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kHostClass;
    RegisterClassExW(&cls);  // fails harmlessly when a second host registers it again
    hostWindow_ = CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    if (hostWindow_) SetWindowLongPtrW(hostWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32WindowHost::~Win32WindowHost() {
    form1_.reset();
    form3_.reset();
    formEm_.reset();
    formHelp_.reset();
    released_.clear();
    if (hostWindow_) DestroyWindow(hostWindow_);
}

void Win32WindowHost::SetHandlers(WindowHandlers handlers) {
    handlers_ = std::move(handlers);
    if (form1_) form1_->SetHandlers(handlers_.form1);
}

Form1Window& Win32WindowHost::LoadForm1() {
    if (!form1_) {
        form1_ = std::make_unique<Form1Window>(handlers_.form1, [this](HWND previous) { Form1Activated(previous); });
    }
    return *form1_;
}

MainView& Win32WindowHost::MainWindow() { return LoadForm1(); }

TopWindow* Win32WindowHost::Window(WindowId window) const {
    switch (window) {
        case WindowId::Form1: return form1_.get();
        case WindowId::Form3: return form3_.get();
        case WindowId::Form_em: return formEm_.get();
        case WindowId::Form_help: return formHelp_.get();
    }
    return nullptr;
}

void Win32WindowHost::Show(WindowId window) {
    switch (window) {
        case WindowId::Form1: {
            Form1Window& form = LoadForm1();
            // Shown again while visible: it becomes the program's active
            // window again only when another window of the program came or
            // went since its last activation (the update window's end).
            if (form.IsVisible() && !activationDue_) return;
            activationDue_ = false;
            form.AsProgram([&] {
                form.Show();
                SetForegroundWindow(form.hwnd());
            });
            form.RunActivation();
            return;
        }
        case WindowId::Form_em:
            activationDue_ = true;
            if (!formEm_ && factory_.formEm) {
                formEm_ = factory_.formEm(handlers_.formEmClosed);
                if (handlers_.formEmLoad) handlers_.formEmLoad();
                if (formEm_) formEm_->SetWindowTop();
            }
            if (formEm_) formEm_->Show();
            return;
        case WindowId::Form_help:
            activationDue_ = true;
            if (!formHelp_) {
                formHelp_ = std::make_unique<FormHelpWindow>(handlers_.formHelpClose, handlers_.httpE);
                if (handlers_.formHelpLoad) handlers_.formHelpLoad();
            }
            if (formHelp_) formHelp_->Show();
            return;
        case WindowId::Form3:
            activationDue_ = true;
            if (!form3_ && factory_.form3) {
                form3_ = factory_.form3(handlers_.form3, [this] { ProcessEventsExceptInput(); });
            }
            if (form3_) form3_->Show();
            return;
    }
}

void Win32WindowHost::Hide(WindowId window) {
    if (TopWindow* w = Window(window)) w->Hide();
}

void Win32WindowHost::Released(std::unique_ptr<TopWindow> window) {
    if (!window) return;
    // The window goes at once; the object may still be running a handler.
    if (window->hwnd()) DestroyWindow(window->hwnd());
    released_.push_back(std::move(window));
}

void Win32WindowHost::Unload(WindowId window) {
    if (window != WindowId::Form1 && IsLoaded(window)) activationDue_ = true;
    switch (window) {
        case WindowId::Form1:
            if (form1_) {
                form1_->SetTopMostTimerEnabled(false);
                Released(std::move(form1_));
            }
            break;
        case WindowId::Form3: Released(std::move(form3_)); break;
        case WindowId::Form_em: Released(std::move(formEm_)); break;
        case WindowId::Form_help: Released(std::move(formHelp_)); break;
    }
    AfterThisEvent();
}

bool Win32WindowHost::IsLoaded(WindowId window) const { return Window(window) != nullptr; }

bool Win32WindowHost::AnyLoaded() const { return form1_ || form3_ || formEm_ || formHelp_; }

void Win32WindowHost::AfterThisEvent() {
    // Checked once the current event is done: a handler may unload one window
    // and show another right after.
    if (checkPosted_ || !hostWindow_) return;
    checkPosted_ = PostMessageW(hostWindow_, kAfterEvent, 0, 0) != 0;
}

namespace {

// A message box of the program that is open now (MessageBoxW's dialog class).
bool AMessageBoxIsOpen() {
    bool open = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[16] = {};
            if (IsWindowVisible(window) && GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0) {
                *reinterpret_cast<bool*>(data) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&open));
    return open;
}

}  // namespace

void Win32WindowHost::QuitWhenNothingLoaded() {
    if (AnyLoaded()) return;
    // A box that is still open (the history "Edit" shows one after unloading
    // the main window) is answered first: the quit would close it unanswered.
    if (AMessageBoxIsOpen()) {
        SetTimer(hostWindow_, kBoxWaitTimer, 100, nullptr);
        return;
    }
    PostQuitMessage(0);
}

LRESULT Win32WindowHost::HostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAfterEvent) {
        checkPosted_ = false;
        released_.clear();
        QuitWhenNothingLoaded();
        return 0;
    }
    if (message == WM_TIMER && wParam == kBoxWaitTimer) {
        KillTimer(hostWindow_, kBoxWaitTimer);
        QuitWhenNothingLoaded();
        return 0;
    }
    return DefWindowProcW(hostWindow_, message, wParam, lParam);
}

void Win32WindowHost::SetNotFoundText(const std::u16string& text) {
    if (formEm_ && factory_.setNotFoundText) factory_.setNotFoundText(*formEm_, text);
}

void Win32WindowHost::Dispatch(MSG& message) {
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && TopWindow::Of(root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32WindowHost::ProcessPendingEvents() {
    MSG message;
    for (int i = 0; i < kMaxMessagesPerRound && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

void Win32WindowHost::ProcessEventsExceptInput() {
    MSG message;
    const UINT kinds = PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    for (int i = 0; i < kMaxMessagesPerRound && PeekMessageW(&message, nullptr, 0, 0, kinds); ++i) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32WindowHost::EndProgram() {
    if (endProgram_) endProgram_();
}

int Win32WindowHost::Run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
    return static_cast<int>(message.wParam);
}

bool Win32WindowHost::IsOtherWindowOfOurs(HWND window) const {
    for (const TopWindow* w : {form3_.get(), formEm_.get(), formHelp_.get()}) {
        if (w && w->hwnd() == window && w->IsVisible()) return true;
    }
    return false;
}

void Win32WindowHost::Form1Activated(HWND previous) {
    // The user moved to the main window from another window of the program.
    if (form1_ && previous && IsOtherWindowOfOurs(previous)) {
        activationDue_ = false;
        form1_->RunActivation();
    }
}

}  // namespace k738::win32
