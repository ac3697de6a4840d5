#pragma once

// "Ir a procedimiento": a box with an entry and a list over the rows a
// person may start, from every module that offers them. Each key typed ranks
// the list; the arrows move its highlight without leaving the entry, Enter
// chooses the highlighted row, Escape closes, and Ctrl+Shift+F makes the
// highlighted row a favourite or no longer one. With nothing typed it lists
// the favourites, then the recent starts.
//
// Every opening asks the source afresh, since the rights may have changed
// since the last; until the answer comes the box lists nothing and says it
// is loading. GUI thread only.

#include <QDialog>
#include <functional>
#include <string>

#include "PaletteSource.h"

class PaletteList;
class QLabel;
class QLineEdit;
class QListView;

class PaletteBox : public QDialog {
  public:
    // The row a person chose: its key, and its caption in words they know.
    using Chosen = std::function<void(const std::string& key, const QString& caption)>;

    PaletteBox(PaletteSource& source, Chosen chosen, QWidget* frame);

    // Shows the box, empty and loading, and asks for the rows.
    void openAfresh();

    // For tests that work the box as a person would.
    QLineEdit* entryForTesting() const { return entry_; }
    QListView* listForTesting() const { return list_; }
    const PaletteList& rowsForTesting() const { return *rows_; }
    QString messageForTesting() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void offered(PaletteOffer offer);
    void typed();
    void highlight(int row);
    void step(int by);
    void choose();
    void toggleFavourite();
    void say(const QString& text);
    // What the list shows, or why it shows nothing.
    void explainList();

    PaletteSource& source_;
    Chosen chosen_;
    PaletteList* rows_;
    QLineEdit* entry_;
    QListView* list_;
    QLabel* message_;
    int asked_ = 0;  // the openings so far; an answer to an older one is dropped
    bool listsRead_ = true;
};
