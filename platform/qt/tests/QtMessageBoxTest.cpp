// Message boxes: shown as asked, modal to their window, answered by the
// person, from the GUI thread or from the window's own thread.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "QtFixture.h"
#include "runtime/MessageBox.h"

namespace sample {
namespace {

QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

QStringList buttonTexts(QMessageBox* box) {
    QStringList out;
    for (QAbstractButton* b : box->buttons()) out.push_back(b->text());
    out.sort();
    return out;
}

// Lets `person` act on the next box once it shows, as soon as the box's own
// loop runs. A box still up after five seconds is closed, so that a person
// who failed to answer fails the test instead of hanging it.
void whenShown(std::function<void(QMessageBox*)> person) {
    QTimer::singleShot(0, [person = std::move(person)] {
        QPointer<QMessageBox> box = shownBox();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        QTimer::singleShot(5000, box, [box] { box->done(-1); });
        person(box);
    });
}

class QtMessageBoxTest : public QtFixture {
  protected:
    void SetUp() override { open(); }
};

// The search's question, asked on the GUI thread: the box runs its own loop,
// which a timer drives.
TEST_F(QtMessageBoxTest, ShowsWhatIsAskedAndAnswersTheDefaultOnEnter) {
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    whenShown([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = buttonTexts(box);
        parent = box->parentWidget();
        modality = box->windowModality();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const rt::Button answer = rt::messageBox(
        window.get(), rt::fromUtf8("'Compañia' not found.\r\n\r\nContinue search from beginning?"),
        "Search results", rt::Icon::Question, rt::kButtonYes | rt::kButtonNo, rt::kButtonNo);
    EXPECT_EQ(answer, rt::kButtonNo);
    EXPECT_EQ(title, QStringLiteral("Search results"));
    EXPECT_EQ(text, QStringLiteral("'Compañia' not found.\n\nContinue search from beginning?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&No"), QStringLiteral("&Sí")}));
    EXPECT_EQ(parent, frame());
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(QtMessageBoxTest, AnswersTheButtonClickedOrTheLeastOnEscape) {
    struct Case {
        const char* name;
        unsigned buttons;
        std::function<void(QMessageBox*)> person;
        rt::Button answer;
    };
    const std::vector<Case> cases{
        {"Yes clicked", rt::kButtonYes | rt::kButtonCancel,
         [](QMessageBox* b) { QTest::mouseClick(b->button(QMessageBox::Yes), Qt::LeftButton); },
         rt::kButtonYes},
        {"Escape", rt::kButtonYes | rt::kButtonCancel,
         [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, rt::kButtonCancel},
        {"closed", rt::kButtonOk, [](QMessageBox* b) { b->close(); }, rt::kButtonOk},
        {"Alt mnemonic", rt::kButtonYes | rt::kButtonNo,
         [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_S, Qt::AltModifier); }, rt::kButtonYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whenShown(c.person);
        EXPECT_EQ(rt::messageBox(window.get(), "Texto", "Titulo", rt::Icon::Exclamation, c.buttons),
                  c.answer);
    }
}

// The window's owner thread asks; the GUI thread shows the box and the asking
// thread waits for the person.
TEST_F(QtMessageBoxTest, BlocksTheAskingThreadUntilThePersonAnswers) {
    std::atomic<int> answer{-1};
    std::atomic<rt::WindowId> id{0};
    std::thread owner([&] {
        rt::Window mine(treeWindow());
        id = mine.id();
        mine.open();
        answer = rt::messageBox(&mine, "Linea uno|Linea dos", "Aviso", rt::Icon::Hand,
                                rt::kButtonYes | rt::kButtonNo, rt::kButtonYes);
        mine.close();
    });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownBox()) != nullptr; }));
    EXPECT_EQ(answer.load(), -1);
    EXPECT_EQ(box->text(), QStringLiteral("Linea uno\nLinea dos"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), backend.frameOf(id));
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.load() == static_cast<int>(rt::kButtonNo); }));
    owner.join();
}

// A backend that goes away answers the boxes still waiting, "not shown", so
// no thread waits for ever; the runtime then picks the answer.
TEST(QtMessageBoxEnd, ABackendThatGoesAwayLetsTheAskingThreadGoOn) {
    auto backend = std::make_unique<rt::QtBackend>();
    rt::setBackend(backend.get());
    std::atomic<int> answer{-1};
    std::thread asker([&] {
        answer = rt::messageBox(nullptr, "Sin ventana", "Aviso", rt::Icon::Information,
                                rt::kButtonYes | rt::kButtonNo);
    });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownBox()) != nullptr; }));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    rt::setBackend(nullptr);
    backend.reset();
    asker.join();
    EXPECT_EQ(answer.load(), static_cast<int>(rt::kButtonNo));
}

}  // namespace
}  // namespace sample
