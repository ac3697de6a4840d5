#pragma once

// The widgets of one runtime window, built from its layout when it opens and
// brought up to date by each snapshot. Nothing shows before the first
// snapshot. While a snapshot is applied the controls post nothing, so that
// changes the program made never come back as events. GUI thread only.

#include <QFont>
#include <QPointer>
#include <QRect>
#include <utility>
#include <vector>

#include "QtDialogUnits.h"
#include "QtEcho.h"
#include "runtime/Layout.h"
#include "runtime/Snapshot.h"

class QTabWidget;

namespace rt {

class QtBackend;
class QtDockFrame;
class QtWindowWidget;

class QtWindow {
  public:
    QtWindow(QtBackend& backend, WindowId id, WindowLayout layout);
    ~QtWindow();
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    WindowId id() const { return id_; }
    void apply(const SnapshotPtr& snapshot);

    // A nested window runs on the owner thread: the person cannot act here.
    bool blocked() const { return blocked_; }
    QWidget* clientArea() const;
    // The window the person sees: the client area, or its dock frame.
    QWidget* frame() const;
    QWidget* control(int number) const;

  private:
    struct Control {
        const ControlLayout* layout = nullptr;
        QWidget* widget = nullptr;                                      // for a tab, its page
        QTabWidget* sheet = nullptr;                                    // a tab's sheet
        int x = 0, y = 0, width = kDefaultSize, height = kDefaultSize;  // layout units
    };

    void build();
    void create(Control& c);
    QWidget* parentFor(const ControlLayout& c) const;
    QWidget* icon(QWidget* widget, const ControlLayout& c);
    void place(const Control& c);
    // Where an entry grows while the person edits it, in client pixels.
    QRect editingPlace(const Control& entry, const QRect& resting) const;
    void placeAll();
    void applyControl(Control& c, const ControlSnapshot& s);
    void applySize(const WindowSnapshot& s);
    void personResized();
    void arrange(const WindowSnapshot& s);
    void showFrame(const WindowSnapshot& s, bool first);
    bool post(Event event);

    QtBackend& backend_;
    WindowId id_;
    WindowLayout layout_;
    QFont font_;
    QtDialogUnits units_;
    QPointer<QtWindowWidget> client_;
    QPointer<QtDockFrame> dock_;
    std::vector<Control> controls_;
    SnapshotPtr last_;
    QtEcho<std::pair<int, int>> size_;  // width and height in layout units
    bool applying_ = false;
    bool blocked_ = false;
};

}  // namespace rt
