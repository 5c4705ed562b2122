// The not-found window Form_em.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace k738::qt {

// "OK" of Form_em: the pointer over it is what closes the window.
class PointerButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

signals:
    void pointerMoved();

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class FormEmWindow : public QWidget {
    Q_OBJECT
public:
    // closed runs when the pointer moves over OK or the title-bar close is used.
    explicit FormEmWindow(std::function<void()> closed, QWidget* parent = nullptr);

    void SetMessage(const std::u16string& text);
    QLabel* label1() const { return label1_; }
    PointerButton* command1() const { return command1_; }
    // Closing by the window host: no handler runs.
    void CloseByHost();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Esc: as the pointer over OK

private:
    void Closed();

    std::function<void()> closed_;
    QLabel* label1_;
    PointerButton* command1_;
    bool closing_ = false;
};

}  // namespace k738::qt
