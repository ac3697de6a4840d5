// Entries and sheets drawn through the panel style's pictures look exactly
// as the application's style draws them: whole or a sliver at a time (as a
// cursor's blink repaints), at rest, focused, disabled and after their
// colours change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "QtPanelStyle.h"

namespace {

class QtPanelStyleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QPalette p = window_.palette();
        p.setColor(QPalette::Window, QColor(200, 222, 227));
        window_.setPalette(p);
        window_.setAutoFillBackground(true);
        window_.resize(300, 110);
        sheet_ = new QTabWidget(&window_);
        sheet_->setGeometry(6, 6, 288, 98);
        page_ = new QWidget;
        sheet_->addTab(page_, QString());
        // Over the page, as the search entry sits on its sheet.
        entry_ = new QLineEdit(page_);
        entry_->setGeometry(4, 8, 230, 17);
        entry_->setPlaceholderText(QStringLiteral("Buscar"));
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // The window, or a part of it, with `style` drawing the entry and the sheet.
    QImage drawnWith(QStyle* style, const QRect& part) {
        entry_->setStyle(style);
        sheet_->setStyle(style);
        return window_.grab(part).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    void expectSameAsTheApplicationsStyle() {
        const QRect whole = window_.rect();
        // The cursor's blink repaints a few pixels at the entry's left edge.
        const QRect sliver(entry_->mapTo(&window_, QPoint(0, 2)), QSize(8, 13));
        for (const QRect& part : {whole, sliver}) {
            SCOPED_TRACE(part.width());
            const QImage theirs = drawnWith(nullptr, part);
            const QImage ours = drawnWith(&panels_, part);
            EXPECT_EQ(ours, theirs);
        }
    }

    rt::QtPanelStyle panels_;
    QWidget window_;
    QTabWidget* sheet_ = nullptr;
    QWidget* page_ = nullptr;
    QLineEdit* entry_ = nullptr;
};

TEST_F(QtPanelStyleTest, DrawsAsTheApplicationsStyleInEachState) {
    struct Step {
        const char* state;
        std::function<void()> make;
    };
    const Step steps[] = {
        {"at rest", [] {}},
        {"focused",
         [&] {
             window_.activateWindow();
             entry_->setFocus();
             ASSERT_TRUE(QTest::qWaitFor([&] { return entry_->hasFocus(); }));
         }},
        {"recoloured",
         [&] {
             QPalette p = entry_->palette();
             p.setColor(QPalette::Base, QColor(255, 250, 205));
             entry_->setPalette(p);
             QPalette s = sheet_->palette();
             s.setColor(QPalette::Window, QColor(230, 230, 250));
             sheet_->setPalette(s);
         }},
        {"disabled", [&] { window_.setEnabled(false); }},
    };
    // Each step keeps the ones before, so the pictures already made for the
    // earlier looks are there to be wrongly taken.
    QImage before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        step.make();
        expectSameAsTheApplicationsStyle();
        const QImage now = drawnWith(&panels_, window_.rect());
        EXPECT_NE(now, before);  // each step changes how the panels look
        before = now;
    }
}

}  // namespace
