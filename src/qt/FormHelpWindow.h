// The help window Form_help.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace k738::qt {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class FormHelpWindow : public QWidget {
    Q_OBJECT
public:
    // close runs on "とじる", link on a click on the site address.
    FormHelpWindow(std::function<void()> close, std::function<void()> link, QWidget* parent = nullptr);

    QPushButton* command1() const { return command1_; }
    ClickLabel* label13() const { return label13_; }
    QLabel* label(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Esc: as "とじる"

private:
    std::function<void()> close_;
    std::function<void()> link_;
    QPushButton* command1_ = nullptr;
    ClickLabel* label13_ = nullptr;
};

}  // namespace k738::qt
