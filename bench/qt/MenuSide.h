#pragma once

// The menu's side: a host as the suite's demo host is one. It shows its
// frame, makes the Qt backend the runtime's backend, loads libtezra.so with
// dlopen and calls TEZRA_INIT; each open starts TEZRA_TREEAPP on a thread of
// its own, and a close posts the close event to that thread's window.
//
// KOBLIB reads its settings when it is loaded, so the constructor points the
// per-user folders at `dataFolder` first: KOBLIB then makes its default store
// there the first time, and uses the one it finds on later runs. Like the
// demo host, it then sets the application and user and asks KOBLIB for the
// user's group, which opens the store before the first menu.
//
// GUI thread only (the menu itself runs on its own threads).

#include <QMainWindow>
#include <QString>
#include <memory>

#include "Side.h"
#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "runtime/Thread.h"

class BenchApplication;

namespace rt {
class QtBackend;
}

class MenuSide : public Side {
  public:
    // Exits with a message when the library cannot be loaded or the frame
    // does not show.
    MenuSide(BenchApplication& app, const QString& library, const QString& imageFolder,
             const QString& dataFolder);
    ~MenuSide() override;

    QMainWindow& frame() override { return frame_; }
    void open() override;
    bool close(QWidget* window, std::chrono::milliseconds timeout) override;
    void selectRow(QTreeView& tree, const QModelIndex& index, int row) override;

  private:
    using Entry = void (*)();

    void setGlobals();

    BenchApplication& app_;
    QMainWindow frame_;
    std::unique_ptr<rt::QtBackend> backend_;
    ErrorClass errors_;
    INIClass ini_;
    void* library_ = nullptr;
    Entry treeApp_ = nullptr;
    Entry kill_ = nullptr;
    rt::ThreadNumber thread_ = 0;  // the menu's thread, 0 before the first open
};
