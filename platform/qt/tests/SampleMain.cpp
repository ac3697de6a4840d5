// tzqt-sample: shows the sample tree window through the Qt backend, driven by
// the runtime on the GUI thread, until it is closed; with --screenshot FILE
// it saves a PNG of the window's first frame instead and exits.
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>
#include <iostream>

#include "SampleWindow.h"
#include "qt/QtBackend.h"
#include "runtime/Window.h"

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    for (int i = 1; i < argc; ++i) {
        // The loop runs before QApplication takes its own options out of argv, so those, such as
        // -platform, are refused too, as is a last --screenshot with no name after it.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::cerr << "usage: tzqt-sample [--screenshot FILE]\n";
            return 2;
        }
    }
    QApplication app(argc, argv);
    QTemporaryDir images;
    if (!images.isValid() || !sample::writeImages(images.path())) {
        std::cerr << "tzqt-sample: cannot write the sample images\n";
        return 1;
    }
    rt::QtBackend backend;
    backend.setImageFolder(images.path());
    rt::setBackend(&backend);
    {
        // The queue, the text and the byte are declared before the window, so they outlive it, and
        // the block ends while the backend is still set.
        rt::Queue<sample::Row> rows;
        sample::fillRows(rows);
        sample::setAllExpanded(rows, true);
        char find[255];
        std::memset(find, ' ', sizeof find);
        // Copies the eight letters without a closing null: the text is 255 bytes padded with
        // blanks, not a C string.
        std::memcpy(find, "Registro", 8);
        std::uint8_t exact = 0;

        rt::Window window(sample::treeWindow());
        window.bindQueue(sample::LIST1, rows, sizeof(sample::Row::TEXTO));
        window.bindQueue(sample::LIST2, rows, sizeof(sample::Row::TEXTO));
        window.bindText(sample::LOC_FIND, find, sizeof find);
        window.bindByte(sample::LOC_EXACT, &exact);
        window.open();
        window.setTitle("Politicas");
        window.setRowHeight(sample::LIST1, 10);
        // Row 7, counted from one, is the "Registro" at depth 2; the folder above it was opened by
        // setAllExpanded.
        window.select(sample::LIST1, 7);
        window.select(sample::LIST2, 7);
        if (screenshot) {
            window.publish();
            QWidget* frame = backend.frameOf(window.id());
            QCoreApplication::processEvents();
            // No format is given, so Qt takes it from the suffix of the file name, and a name
            // without a known suffix fails here.
            if (!frame->grab().save(QString::fromLocal8Bit(screenshot))) {
                std::cerr << "tzqt-sample: cannot save " << screenshot << "\n";
                return 1;
            }
            std::cout << screenshot << "\n";
        } else {
            while (window.waitEvent().kind != rt::EventKind::CloseWindow) {
            }
        }
    }
    rt::setBackend(nullptr);
    return 0;
}
