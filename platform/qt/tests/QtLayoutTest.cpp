// A window built from its layout: controls by kind, where the dialog units
// put them, fonts, colours, texts and images.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTabWidget>
#include <QTreeView>
#include <map>

#include "QtFixture.h"
#include "QtTextFit.h"

namespace sample {
namespace {

// Pixels of a layout rectangle in the window's font, measured here the way
// the layouts were: a quarter of the 52 letters' average width across, an
// eighth of the height down, each edge rounded on its own.
QRect expectedRect(const QFont& font, int x, int y, int w, int h) {
    const QFontMetrics m(font);
    // Whole pixels, as the backend works the average width out.
    const int averageWidth = (m.horizontalAdvance(QStringLiteral(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                  26 +
                              1) /
                             2;
    const double cx = averageWidth;
    const double cy = m.height();
    auto px = [](double units, double base) { return static_cast<int>(std::lround(units * base)); };
    const int left = px(x, cx / 4), top = px(y, cy / 8);
    return QRect(left, top, px(x + w, cx / 4) - left, px(y + h, cy / 8) - top);
}

QRect inClient(QWidget* client, QWidget* w) {
    return QRect(w->mapTo(client, QPoint(0, 0)), w->size());
}

class QtLayoutTest : public QtFixture {
  protected:
    void SetUp() override { open(); }
};

TEST_F(QtLayoutTest, ControlsSitWhereTheDialogUnitsOfTheWindowFontPutThem) {
    const QFont font = client()->font();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));  // for MS Sans Serif
    EXPECT_EQ(client()->size(), expectedRect(font, 0, 0, 199, 324).size());

    struct Case {
        int control, x, y, w, h;
    };
    // Controls on the tab are placed in the window's coordinates too.
    for (const Case& c : {Case{LIST1, 4, 73, 192, 247}, Case{SHEET1, 4, 4, 192, 55},
                          Case{LIST2, 21, 19, 153, 10}, Case{LOC_FIND, 7, 19, 10, 10},
                          Case{BUTTON7, 73, 36, 53, 17}, Case{BUTTON8, 6, 33, 53, 17},
                          Case{BUTTON3, 140, 36, 53, 17}, Case{BUTTON4, 3, 60, 193, 14}}) {
        SCOPED_TRACE(c.control);
        QWidget* w = backend.control(window->id(), c.control);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(inClient(client(), w), expectedRect(font, c.x, c.y, c.w, c.h));
    }
    // A default size is the control's own.
    auto* exactBox = control<QCheckBox>(LOC_EXACT);
    EXPECT_EQ(inClient(client(), exactBox).topLeft(), expectedRect(font, 178, 19, 0, 0).topLeft());
    EXPECT_EQ(exactBox->size(), exactBox->sizeHint());
}

TEST_F(QtLayoutTest, WindowShowsItsTitleBackgroundAndFonts) {
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Politicas"));
    EXPECT_TRUE(frame()->isWindow());
    EXPECT_EQ(client()->palette().color(QPalette::Window), QColor(200, 222, 227));
    EXPECT_TRUE(client()->autoFillBackground());

    auto* tree = control<QTreeView>(LIST1);
    EXPECT_EQ(QFontInfo(tree->font()).family(), QStringLiteral("Liberation Sans"));  // for Arial
    EXPECT_TRUE(tree->font().bold());
    EXPECT_EQ(tree->font().pointSize(), 8);
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(control<QLineEdit>(LOC_FIND)->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
}

TEST_F(QtLayoutTest, ControlsCarryTheirTextsTipsAndLimits) {
    auto* sheet = control<QTabWidget>(SHEET1);
    ASSERT_EQ(sheet->count(), 1);
    EXPECT_EQ(sheet->tabText(0), QString());
    EXPECT_EQ(sheet->widget(0), backend.control(window->id(), TAB1));

    auto* drop = control<QComboBox>(LIST2);
    EXPECT_EQ(drop->maxVisibleItems(), 35);
    EXPECT_EQ(drop->count(), 15);  // every row, though the tree shows one

    auto* findEntry = control<QLineEdit>(LOC_FIND);
    EXPECT_EQ(findEntry->maxLength(), 255);
    EXPECT_EQ(findEntry->toolTip(), QStringLiteral("Buscar"));
    EXPECT_EQ(findEntry->statusTip(), QStringLiteral("Buscar"));

    // The icon alone says what it does only with a tip; buttons with words
    // need none.
    EXPECT_EQ(control<QPushButton>(BUTTON3)->toolTip(), QStringLiteral("Ocultar menú"));
    EXPECT_EQ(control<QPushButton>(BUTTON7)->toolTip(), QString());

    auto* exactBox = control<QCheckBox>(LOC_EXACT);
    EXPECT_EQ(exactBox->text(), QStringLiteral("Exactamente"));
    EXPECT_EQ(exactBox->toolTip(), QStringLiteral("Buscar Exactamente"));

    auto* tree = control<QTreeView>(LIST1);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Nombre del Procedimiento"));
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("Politicas"));
}

// The search entry is the layout's small square at rest; while the person
// types it spans the search row up to the check box, over the drop-down
// list, so the whole text shows.
TEST_F(QtLayoutTest, SearchEntryGrowsOverItsRowWhileFocused) {
    const QFont font = client()->font();
    auto* findEntry = control<QLineEdit>(LOC_FIND);
    const QRect resting = expectedRect(font, 7, 19, 10, 10);
    ASSERT_EQ(inClient(client(), findEntry), resting);
    EXPECT_EQ(findEntry->placeholderText(), QString());  // no room for it

    findEntry->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findEntry->hasFocus(); }));
    EXPECT_EQ(findEntry->placeholderText(), QStringLiteral("Buscar"));  // its message text
    const QRect editing = inClient(client(), findEntry);
    EXPECT_EQ(editing.topLeft(), resting.topLeft());
    EXPECT_EQ(editing.height(), resting.height());
    EXPECT_GE(editing.right(), inClient(client(), control<QComboBox>(LIST2)).right());
    EXPECT_LT(editing.right(), inClient(client(), control<QCheckBox>(LOC_EXACT)).left());
    // On top of the drop-down list, where a click would land.
    const QPoint overList = inClient(client(), control<QComboBox>(LIST2)).center();
    EXPECT_EQ(client()->childAt(overList), findEntry);

    const QString text = QStringLiteral("Grabación de Tablas");
    type(findEntry, text);
    EXPECT_EQ(findEntry->text(), text);
    EXPECT_LT(QFontMetrics(findEntry->font()).horizontalAdvance(text),
              findEntry->contentsRect().width());

    control<QTreeView>(LIST1)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findEntry->hasFocus(); }));
    EXPECT_EQ(inClient(client(), findEntry), resting);
    EXPECT_EQ(findEntry->text(), text);  // typed, not confirmed, still there
    EXPECT_EQ(findEntry->placeholderText(), QString());
}

// Watches a widget's repaints of a small part (a cursor's blink) and keeps
// what the screen shows of the widget after each.
class BlinkWatch : public QObject {
  public:
    explicit BlinkWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int blinks() const { return blinks_; }
    QImage screen() const {
        const QPoint at = widget_->mapTo(widget_->window(), QPoint(0, 0));
        return widget_->screen()
            ->grabWindow(widget_->window()->winId(), at.x(), at.y(), widget_->width(),
                         widget_->height())
            .toImage();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->rect().width() < widget_->width() / 2)
            ++blinks_;
        return false;
    }

  private:
    QWidget* widget_;
    int blinks_ = 0;
};

// Between blinks only the cursor changes, so the entry copies the two blinks
// Qt drew: each later blink must show on screen what Qt drew for it, message
// text and the frame of the grown entry included.
TEST_F(QtLayoutTest, TheFocusedEntrysBlinksShowWhatQtDraws) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flash = hints->cursorFlashTime();
    hints->setCursorFlashTime(80);  // a blink every 40 ms
    auto* findEntry = control<QLineEdit>(LOC_FIND);
    findEntry->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findEntry->hasFocus(); }));
    QTest::qWait(100);
    BlinkWatch watch(findEntry);
    findEntry->update();          // drawn whole: the next two blinks are Qt's own
    std::map<int, QImage> shown;  // by blink
    while (shown.size() < 6 && watch.blinks() < 12) {
        const int before = watch.blinks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.blinks() > before; }, 2000));
        shown[watch.blinks()] = watch.screen();
    }
    hints->setCursorFlashTime(flash);
    ASSERT_TRUE(shown.count(1) && shown.count(2)) << "Qt's own two blinks were missed";
    EXPECT_NE(shown[1], shown[2]);  // the cursor shows in one of them
    int later = 0;
    for (const auto& [blink, image] : shown) {
        if (blink <= 2) continue;
        ++later;
        EXPECT_EQ(image, shown[2 - blink % 2]) << "blink " << blink;
    }
    EXPECT_GE(later, 2);
}

// The room a button leaves its text, measured from the style as QtButton
// draws it: the margins at both ends and the icon with its gap at the left.
int buttonTextRoom(const QPushButton& b) {
    const int gap = b.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &b) / 2;
    return b.width() - 2 * gap - (b.icon().isNull() ? 0 : b.iconSize().width() + gap);
}

int plainWidth(const QWidget& w, QString text) {
    return QFontMetrics(w.font()).horizontalAdvance(text.remove(u'&'));
}

// The width a control's text is drawn at: its natural width in its own font
// times the scale the control narrows it by.
qreal drawnWidth(const QAbstractButton& control) {
    const auto* fit = dynamic_cast<const rt::QtTextScale*>(&control);
    EXPECT_NE(fit, nullptr) << control.text().toStdString();
    return plainWidth(control, control.text()) * (fit ? fit->textScale() : 1);
}

TEST_F(QtLayoutTest, EveryButtonsTextReadsWholeInTheWindowsFont) {
    const auto buttons = client()->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QPushButton* b : buttons) {
        if (b->text().isEmpty()) continue;
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_EQ(b->font(), client()->font());  // no second font to load
        EXPECT_LE(drawnWidth(*b), buttonTextRoom(*b)) << b->width() << " px wide";
    }
    // The layout's two long labels are the ones that need narrowing.
    for (const int id : {BUTTON7, BUTTON8}) {
        auto* b = control<QPushButton>(id);
        EXPECT_GT(plainWidth(*b, b->text()), buttonTextRoom(*b)) << b->text().toStdString();
    }
}

TEST_F(QtLayoutTest, TheCheckBoxThatRunsPastTheWindowShowsWhatFitsAndTipsTheWholeText) {
    auto* box = control<QCheckBox>(LOC_EXACT);
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    const int room = client()->width() - inClient(client(), box).x() - indicator;
    EXPECT_EQ(box->font(), client()->font());
    // Narrower than its natural width, and still too wide for the room.
    EXPECT_LT(drawnWidth(*box), plainWidth(*box, box->text()));
    EXPECT_GT(drawnWidth(*box), room);
    EXPECT_EQ(box->text(), QStringLiteral("Exactamente"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Buscar Exactamente"));
}

TEST_F(QtLayoutTest, QtsOwnTextsAreSpanish) {
    // The entry's edit menu is Qt's, not the layout's.
    const std::unique_ptr<QMenu> menu(control<QLineEdit>(LOC_FIND)->createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text().section(u'\t', 0, 0), QStringLiteral("&Deshacer"));
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
}

TEST_F(QtLayoutTest, ButtonsShowTheirIconsAndMnemonics) {
    struct Case {
        int control;
        const char* text;
        QSize icon;
    };
    for (const Case& c :
         {Case{BUTTON7, "&Expandir Todo", {20, 20}}, Case{BUTTON8, "Contraer Todo", {20, 20}},
          Case{BUTTON3, "", {20, 17}}, Case{BUTTON4, "&Definidos Por Usuario", {}}}) {
        SCOPED_TRACE(c.text);
        auto* b = control<QPushButton>(c.control);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(b->icon().isNull(), c.icon.isEmpty());
        if (!c.icon.isEmpty()) {
            EXPECT_EQ(b->iconSize(), c.icon);
        }
    }
}

// At any scale the icons are their pixels enlarged by a whole multiple.
TEST_F(QtLayoutTest, IconsAreDrawnAtWholeMultiplesWithoutSmoothing) {
    auto* button = control<QPushButton>(BUTTON7);
    const qreal ratio = button->devicePixelRatioF();
    const int m = static_cast<int>(std::ceil(ratio - 0.01));
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2") {
        EXPECT_EQ(m, 2);
    }
    const QImage source = QImage(images.filePath(QStringLiteral("expandir.ico")))
                              .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(source.isNull());
    const QImage drawn = button->icon()
                             .pixmap(QSize(20, 20), ratio)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(drawn,
              source.scaled(source.size() * m, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    // On screen: exactly m * m amber pixels for each amber pixel of the file;
    // smoothing would blend the edges into other colours.
    const QColor amber(251, 170, 47);
    auto count = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == amber;
        return n;
    };
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(count(shown), count(source) * m * m);
}

TEST_F(QtLayoutTest, TreeListUsesTheHandCursorWithItsHotSpot) {
    const QCursor cursor = control<QTreeView>(LIST1)->viewport()->cursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(13, 3));
}

class QtMissingFilesTest : public QtFixture {};

TEST_F(QtMissingFilesTest, WindowOpensWithAWarningForEachMissingImageAndFont) {
    QTemporaryDir empty;
    backend.setImageFolder(empty.path());
    rt::WindowLayout layout = treeWindow();
    layout.controls[0].font.face = "Tipo Que No Existe";
    open(layout);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(control<QPushButton>(BUTTON7)->icon().isNull());
    EXPECT_EQ(control<QTreeView>(LIST1)->viewport()->cursor().shape(), Qt::ArrowCursor);

    std::vector<std::string> said;
    for (const QString& w : warnings) said.push_back(w.toStdString());
    const std::vector<std::string> files{"Tipo Que No Existe", "mano.cur", "expandir.ico",
                                         "contraer.ico", "subir1.ico"};
    EXPECT_EQ(said.size(), files.size());
    for (const std::string& f : files) {
        EXPECT_EQ(
            std::count_if(said.begin(), said.end(),
                          [&](const std::string& w) { return w.find(f) != std::string::npos; }),
            1)
            << f;
    }
}

}  // namespace
}  // namespace sample
