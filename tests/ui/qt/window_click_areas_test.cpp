// A click anywhere on a button or box reaches it: no label or frame lies over
// it (on Windows, labels are drawn beneath the controls and the frame behind
// the buttons it holds). Controls whose places overlap by a twip or so in the
// layout tables may cover each other's edges.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "search/qt/FormEmWindow.h"
#include "ui/qt/Form1Window.h"
#include "ui/qt/FormHelpWindow.h"
#include "ui/qt/QtTestApp.h"

namespace k738::test {
namespace {

// The buttons and boxes of the window with a point that a label or a frame
// takes instead.
std::vector<std::string> CoveredButtons(QWidget& window) {
    std::vector<std::string> covered;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        const QRect area(button->mapTo(&window, QPoint(0, 0)), button->size());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                QWidget* hit = window.childAt(x, y);
                if (qobject_cast<QLabel*>(hit) || qobject_cast<QGroupBox*>(hit)) {
                    covered.push_back(button->objectName().toStdString() + " at " + std::to_string(x) + "," +
                                      std::to_string(y));
                    y = area.bottom() + 1;
                    break;
                }
            }
        }
    }
    return covered;
}

TEST(WindowClickAreas, NoButtonIsCoveredInAnyWindow) {
    QtApp app;
    app.windows.SetHandlers(SearchWiring(app.ctx));
    EXPECT_EQ(CoveredButtons(app.form1()), std::vector<std::string>{});

    app.windows.Show(WindowId::Form_help);
    ASSERT_NE(app.windows.formHelp(), nullptr);
    EXPECT_EQ(CoveredButtons(*app.windows.formHelp()), std::vector<std::string>{});

    qt::FormEmWindow em([] {});
    EXPECT_EQ(CoveredButtons(em), std::vector<std::string>{});
}

// Every control that takes a click (buttons, boxes, the search box, the
// list, the help window's link) with a point inside its edge that another
// control takes instead, whatever that control is.
std::vector<std::string> ClickAreasTakenByOthers(QWidget& window) {
    std::vector<std::string> taken;
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool clickable = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                               qobject_cast<QAbstractItemView*>(control) || qobject_cast<qt::ClickLabel*>(control);
        if (!clickable || !control->isVisibleTo(&window)) continue;
        // The outermost pixel is the seam where neighbours of the tables meet.
        const QRect inside = control->geometry().adjusted(1, 1, -1, -1);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                QWidget* hit = window.childAt(x, y);
                if (hit && hit != control && !control->isAncestorOf(hit)) {
                    taken.push_back(control->objectName().toStdString() + " at " + std::to_string(x) + "," +
                                    std::to_string(y) + " by " + hit->objectName().toStdString());
                    y = inside.bottom() + 1;
                    break;
                }
            }
        }
    }
    return taken;
}

TEST(WindowClickAreas, NoControlTakesTheClickAreaOfAnother) {
    QtApp app;
    app.windows.SetHandlers(SearchWiring(app.ctx));
    app.windows.Show(WindowId::Form1);
    EXPECT_EQ(ClickAreasTakenByOthers(app.form1()), std::vector<std::string>{});

    app.windows.Show(WindowId::Form_help);
    ASSERT_NE(app.windows.formHelp(), nullptr);
    EXPECT_EQ(ClickAreasTakenByOthers(*app.windows.formHelp()), std::vector<std::string>{});

    qt::FormEmWindow em([] {});
    em.show();
    EXPECT_EQ(ClickAreasTakenByOthers(em), std::vector<std::string>{});
}

// The help window's label beside "とじる" ends where the button begins, so the
// button is clear of it whatever the order the controls are drawn in.
TEST(WindowClickAreas, TheHelpWindowsCloseButtonLiesBesideTheNoteLabel) {
    QtApp app;
    app.windows.SetHandlers(SearchWiring(app.ctx));
    app.windows.Show(WindowId::Form_help);
    qt::FormHelpWindow* help = app.windows.formHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->label("Label2")->geometry().intersects(help->command1()->geometry()));
}

}  // namespace
}  // namespace k738::test
