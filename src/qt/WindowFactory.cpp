/*
 * Supplies the window host with functions that create Form3 and Form_em windows and act on the
 * latter.
 */
#include "qt/WindowFactory.h"

#include "qt/Form3Window.h"
#include "qt/FormEmWindow.h"

namespace k738::qt {

WindowFactory ProgramWindowFactory() {
    WindowFactory factory;
    factory.form3 = [](const Form3Handlers& handlers) -> QWidget* { return new Form3Window(handlers); };
    factory.formEm = [](std::function<void()> closed) -> QWidget* { return new FormEmWindow(std::move(closed)); };
    factory.setNotFoundText = [](QWidget& window, const std::u16string& text) {
        // The cast is unchecked: the window passed in must be one that formEm created.
        static_cast<FormEmWindow&>(window).SetMessage(text);
    };
    factory.closeNotFound = [](QWidget& window) { static_cast<FormEmWindow&>(window).CloseByHost(); };
    return factory;
}

}  // namespace k738::qt
