// A click anywhere on a button or box reaches it: no label or frame lies over
// it (on Windows, labels are drawn beneath the controls and the frame behind
// the buttons it holds). Controls whose places overlap by a twip or so in the
// layout tables may cover each other's edges.
#include <QAbstractButton>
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

}  // namespace
}  // namespace k738::test
