/*
 * Drives a window through the Qt backend and records what the person's actions post. The
 * constructor registers the backend and routes its posted events into a list instead of the
 * runtime. open() then binds the rows, search text and tick to a window and publishes it;
 * takeEvents() lets Qt finish, renders the list as text and empties it. open() must come before
 * anything that uses the window, and publish() after a change the program makes.
 */
#include "QtFixture.h"

#include <cstring>

namespace sample {

std::string describe(const rt::Event& e) {
    static const char* const kinds[] = {"Accepted",     "NewSelection", "AlertKey",
                                        "CloseWindow",  "User",         "ControlData",
                                        "ExpandToggle", "KeyPress",     "Resized"};
    // Indexed by the enum's value, so the names must stay in the order of rt::EventKind.
    std::string s = kinds[static_cast<int>(e.kind)];
    if (e.control) s += " " + std::to_string(e.control);
    if (e.kind == rt::EventKind::User) s += " " + std::to_string(e.number);
    if (e.key) {
        std::string key;
        if (e.key & rt::keys::kCtrl) key += "Ctrl";
        if (e.key & rt::keys::kAlt) key += "Alt";
        if (e.key & rt::keys::kShift) key += "Shift";
        const int vk = e.key & 0xFFFF;
        // The low 16 bits hold the key: 0x7B gives 0x7B - 0x6F = 12, so "F12"; a code outside 0x70
        // to 0x87 prints as its number.
        key += vk >= 0x70 && vk <= 0x87 ? "F" + std::to_string(vk - 0x6F) : std::to_string(vk);
        s += " key=" + key;
    }
    if (e.row) s += " row=" + std::to_string(e.row);
    if (e.hasText) s += " text=" + rt::toUtf8(e.text);
    // Zero is a real value, an unticked box or a closed folder, so only negatives are left out.
    if (e.value >= 0) s += " value=" + std::to_string(e.value);
    if (e.width || e.height)
        s += " size=" + std::to_string(e.width) + "x" + std::to_string(e.height);
    return s;
}

void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const auto key =
            c.unicode() < 0x80 ? static_cast<Qt::Key>(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

QtFixture::QtFixture() {
    std::memset(find, ' ', sizeof find);
    EXPECT_TRUE(images.isValid());
    EXPECT_TRUE(writeImages(images.path()));
    backend.setImageFolder(images.path());
    backend.setWarningHandler([this](const QString& m) { warnings.push_back(m); });
    backend.setPostForTesting(
        [this](rt::WindowId id, const rt::Event& e) { events.emplace_back(id, e); });
    rt::setBackend(&backend);
    fillRows(rows);
}

QtFixture::~QtFixture() {
    // The window goes first, while the backend it was opened on is still registered.
    window.reset();
    rt::setBackend(nullptr);
}

void QtFixture::open(rt::WindowLayout layout) {
    window = std::make_unique<rt::Window>(std::move(layout));
    window->bindQueue(LIST1, rows, sizeof(Row::TEXTO));
    window->bindQueue(LIST2, rows, sizeof(Row::TEXTO));
    window->bindText(LOC_FIND, find, sizeof find);
    window->bindByte(LOC_EXACT, &exact);
    window->open();
    window->setTitle("Politicas");
    publish();
}

void QtFixture::publish() {
    window->publish();
    QWidget* f = frame();
    ASSERT_TRUE(f);
    if (f->isVisible()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f->window()));
    }
    QCoreApplication::processEvents();
}

std::vector<std::string> QtFixture::takeEvents() {
    QCoreApplication::processEvents();
    std::vector<std::string> out;
    for (const auto& [id, e] : events) {
        EXPECT_EQ(id, window->id());
        out.push_back(describe(e));
    }
    events.clear();
    return out;
}

}  // namespace sample
