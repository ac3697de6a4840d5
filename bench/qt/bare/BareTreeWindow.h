#pragma once

// The tree menu window written as a plain Qt program would write it: the
// same widgets, geometry, texts, fonts, colours and images, built directly,
// with no runtime, snapshots or threads behind them. It is what the menu's
// speed is compared with. GUI thread only.

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QTreeWidget;

class BareTreeWindow : public QWidget {
  public:
    // The image files are read from `imageFolder`. The window is a window of
    // its own that stays above `frame` (null for none).
    BareTreeWindow(const QString& imageFolder, QWidget* frame);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildTree(QSize rowSize);
    // Controls on the sheet's page are placed by window coordinates, which
    // are known once the sheet has laid its page out.
    void placeOnPage();

    QTreeWidget* tree_;
    QComboBox* drop_;
    QLineEdit* find_;
    QWidget* page_;
    std::vector<std::pair<QWidget*, QRect>> onPage_;  // window coordinates
};
