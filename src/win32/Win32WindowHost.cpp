/*
 * Owns the program's four top-level windows, reached by WindowId, and runs the message loops that
 * serve them. A message-only host window is the meeting point for deferred work: tasks are kept in
 * lists or under timer keys, and a posted message or a WM_TIMER brings control back to
 * HostMessage, which runs them from the message loop. Most of this state belongs to the window
 * thread; the list of posted tasks is guarded by a mutex because other threads may add to it. A
 * window being closed leaves its member at once, while its object waits in released_ for a later
 * host message.
 */
#include "win32/Win32WindowHost.h"

#include <cstdio>
#include <cwchar>
#include <utility>

#include "win32/Form3Window.h"
#include "win32/FormEmWindow.h"
#include "win32/FormHelpWindow.h"

namespace k738::win32 {
namespace {

constexpr wchar_t kHostClass[] = L"K738Host";
constexpr UINT kAfterEvent = WM_APP + 1;
constexpr UINT_PTR kBoxWaitTimer = 1;
constexpr UINT kPosted = WM_APP + 2;
constexpr UINT_PTR kFirstKeyTimer = 100;  // the timers of StartTimer: this plus the key
constexpr UINT kBoxWaitMs = 100;
// Bounds one round of pumping, so handlers that keep posting messages cannot hold the caller
// forever.
constexpr int kMaxMessagesPerRound = 10000;
constexpr WindowId kAllWindows[] = {WindowId::Form1, WindowId::Form3, WindowId::Form_em, WindowId::Form_help};

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data is null until the constructor stores the object, so messages sent during
    // CreateWindowExW take the default path.
    if (auto* host = reinterpret_cast<Win32Windows*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        return host->HostMessage(message, wParam, lParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

Win32Windows::Win32Windows() {
    endProgram = [] {
        // ExitProcess does not unwind the stack, so buffered stream output is written first.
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

Win32Windows::~Win32Windows() {
    form1_.reset();
    form3_.reset();
    formEm_.reset();
    formHelp_.reset();
    released_.clear();
    // Destroying the host still sends messages to HostMessage, which needs this object's members;
    // they exist until the destructor's body ends.
    if (hostWindow_) DestroyWindow(hostWindow_);
}

TopWindow* Win32Windows::Window(WindowId window) const {
    switch (window) {
        case WindowId::Form1: return form1_.get();
        case WindowId::Form3: return form3_.get();
        case WindowId::Form_em: return formEm_.get();
        case WindowId::Form_help: return formHelp_.get();
    }
    return nullptr;
}

// Gives no id for a window that DestroyLater has already moved out of its member.
std::optional<WindowId> Win32Windows::IdOf(const TopWindow* window) const {
    if (!window) return std::nullopt;
    for (const WindowId id : kAllWindows) {
        if (Window(id) == window) return id;
    }
    return std::nullopt;
}

void Win32Windows::Create(WindowId window, const WindowHandlers& handlers, WindowHostCore& core) {
    TopWindow* created = nullptr;
    switch (window) {
        case WindowId::Form1:
            form1_ = std::make_unique<Form1Window>(handlers.form1, &core);
            created = form1_.get();
            break;
        case WindowId::Form3:
            form3_ = std::make_unique<Form3Window>(handlers.form3);
            created = form3_.get();
            break;
        case WindowId::Form_em:
            formEm_ = std::make_unique<FormEmWindow>(handlers.formEmClosed);
            created = formEm_.get();
            break;
        case WindowId::Form_help:
            formHelp_ = std::make_unique<FormHelpWindow>(handlers.formHelpClose, handlers.httpE);
            created = formHelp_.get();
            break;
    }
    created->ReportActivation([this](TopWindow* active) {
        if (core_) core_->ActiveWindowChanged(IdOf(active));
    });
}

void Win32Windows::Rebind(const WindowHandlers& handlers) {
    if (form1_) form1_->SetHandlers(handlers.form1);
}

void Win32Windows::DestroyLater(WindowId window) {
    std::unique_ptr<TopWindow> gone;
    // The pointer leaves its member before the window is destroyed, so lookups by id find nothing
    // while DestroyWindow sends its messages.
    if (window == WindowId::Form1) {
        gone = std::move(form1_);
    } else {
        gone = std::move(window == WindowId::Form3 ? form3_ : window == WindowId::Form_em ? formEm_ : formHelp_);
    }
    if (!gone) return;
    // The window goes at once; the object may still be running a handler.
    gone->ReportActivation({});
    if (gone->hwnd()) DestroyWindow(gone->hwnd());
    released_.push_back(std::move(gone));
    // The empty task is there for its message: handling kAfterEvent is what clears released_.
    AfterThisEvent([] {});
}

void Win32Windows::Show(WindowId window) {
    if (TopWindow* w = Window(window)) w->Show();
}

void Win32Windows::Hide(WindowId window) {
    if (TopWindow* w = Window(window)) w->Hide();
}

bool Win32Windows::IsVisible(WindowId window) const {
    const TopWindow* w = Window(window);
    return w && w->IsVisible();
}

void Win32Windows::BringToFront(WindowId window) {
    if (TopWindow* w = Window(window)) SetForegroundWindow(w->hwnd());
}

void Win32Windows::SetTopMost(WindowId window, bool topMost) {
    if (TopWindow* w = Window(window)) {
        if (topMost) {
            w->SetWindowTop();
        } else {
            w->CancelWindowTop();
        }
    }
}

// GetActiveWindow sees the calling thread's windows only, so there is no id while another program
// is active.
std::optional<WindowId> Win32Windows::ActiveWindow() const { return IdOf(TopWindow::Of(GetActiveWindow())); }

void Win32Windows::SetNotFoundText(const std::u16string& text) {
    if (formEm_) static_cast<FormEmWindow&>(*formEm_).SetMessage(text);
}

void Win32Windows::AfterThisEvent(std::function<void()> task) {
    afterEvent_.push_back(std::move(task));
    // One message serves every task queued before it arrives. If posting fails the flag stays
    // false, and the next call tries again.
    if (afterEventPosted_ || !hostWindow_) return;
    afterEventPosted_ = PostMessageW(hostWindow_, kAfterEvent, 0, 0) != 0;
}

bool Win32Windows::AMessageBoxIsOpen() const {
    // A message box of the program that is open now (MessageBoxW's dialog class).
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

void Win32Windows::WhenMessageBoxesClosed(std::function<void()> task) {
    afterBoxes_.push_back(std::move(task));
    // Setting the same timer id again restarts the wait, so a new task also delays those already
    // waiting. Even with no box open, tasks wait for the first tick.
    SetTimer(hostWindow_, kBoxWaitTimer, kBoxWaitMs, nullptr);
}

LRESULT Win32Windows::HostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAfterEvent) {
        // The flag is reset and the list taken before the tasks run, so a task that calls
        // AfterThisEvent gets a new message instead of changing the list being walked.
        afterEventPosted_ = false;
        released_.clear();
        auto tasks = std::exchange(afterEvent_, {});
        for (auto& task : tasks) task();
        return 0;
    }
    if (message == kPosted) {
        std::vector<std::function<void()>> tasks;
        {
            // The lock covers just the swap, so a running task can itself post. After three quick
            // posts the first message may run all three tasks, and the other two find an empty
            // list.
            std::lock_guard lock(postedMutex_);
            tasks.swap(posted_);
        }
        for (auto& task : tasks) task();
        return 0;
    }
    if (message == WM_TIMER && wParam >= kFirstKeyTimer) {
        // A Windows timer repeats until killed; this makes it run once. Id 103 leads back to key
        // 3.
        KillTimer(hostWindow_, wParam);
        const auto it = timers_.find(static_cast<int>(wParam - kFirstKeyTimer));
        // A WM_TIMER already queued can arrive after StopTimer, and then finds no entry.
        if (it == timers_.end()) return 0;
        auto task = std::move(it->second);
        // Erased before the call, so the task can start the same key again without losing its new
        // entry.
        timers_.erase(it);
        if (task) task();
        return 0;
    }
    if (message == WM_TIMER && wParam == kBoxWaitTimer) {
        if (AMessageBoxIsOpen()) return 0;  // asked again at the next tick
        KillTimer(hostWindow_, kBoxWaitTimer);
        auto tasks = std::exchange(afterBoxes_, {});
        for (auto& task : tasks) task();
        return 0;
    }
    return DefWindowProcW(hostWindow_, message, wParam, lParam);
}

void Win32Windows::ProcessPendingEvents() {
    MSG message;
    for (int i = 0; i < kMaxMessagesPerRound && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            // The quit message was removed from the queue here; posting it again lets the outer
            // loop end with the same exit code.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Win32WindowHost::Dispatch(message);
    }
}

void Win32Windows::ProcessEventsExceptInput() {
    MSG message;
    // Mouse and keyboard input stays queued, while timers, counted among posted messages, still
    // run.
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

void Win32Windows::StartTimer(int key, int ms, std::function<void()> task) {
    // Reusing a key replaces its task and restarts its time. Keys must not be negative: -99 would
    // give id 1, the message box timer's.
    timers_[key] = std::move(task);
    SetTimer(hostWindow_, kFirstKeyTimer + static_cast<UINT_PTR>(key), static_cast<UINT>(ms), nullptr);
}

void Win32Windows::StopTimer(int key) {
    KillTimer(hostWindow_, kFirstKeyTimer + static_cast<UINT_PTR>(key));
    timers_.erase(key);
}

void Win32Windows::PostToWindowThread(std::function<void()> task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    // Posted after the task is in the list, so the message cannot arrive ahead of it.
    PostMessageW(hostWindow_, kPosted, 0, 0);
}

void Win32Windows::EndProgram() {
    if (endProgram) endProgram();
}

void Win32WindowHost::Dispatch(MSG& message) {
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // Dialog navigation (Tab, arrows, Esc) applies to the program's own windows alone. A message
    // it handled must not be dispatched a second time.
    if (root && TopWindow::Of(root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
int Win32WindowHost::Run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
    return static_cast<int>(message.wParam);
}

}  // namespace k738::win32
