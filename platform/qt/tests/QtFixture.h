#pragma once

// A sample tree window shown by the Qt backend on the test's own thread (the
// GUI thread), with the person's events caught before they reach the runtime.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "SampleWindow.h"
#include "qt/QtBackend.h"
#include "runtime/Window.h"

namespace sample {

// "NewSelection 1 row=3", "Accepted 6 text=Reg", "KeyPress key=AltF12", ...
std::string describe(const rt::Event& event);

// Types the text into the widget a key at a time, letters beyond ASCII too.
void type(QWidget* widget, const QString& text);

// Its members are public so that tables of cases can reach them.
class QtFixture : public ::testing::Test {
  public:
    QtFixture();
    ~QtFixture() override;

    // Opens the window bound to the rows, the search text and the tick, and
    // shows its first snapshot.
    void open(rt::WindowLayout layout = treeWindow());
    // Publishes the window as it stands and waits until Qt has drawn it.
    void publish();
    std::vector<std::string> takeEvents();

    QWidget* client() const { return backend.clientArea(window->id()); }
    QWidget* frame() const { return backend.frameOf(window->id()); }
    template <class W>
    W* control(int number) const {
        return qobject_cast<W*>(backend.control(window->id(), number));
    }

    rt::QtBackend backend;
    QTemporaryDir images;
    rt::Queue<Row> rows;
    char find[255];
    std::uint8_t exact = 0;
    std::unique_ptr<rt::Window> window;
    std::vector<std::pair<rt::WindowId, rt::Event>> events;
    std::vector<QString> warnings;
};

}  // namespace sample
