#pragma once

// Layout units to pixels for one font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its character
// height. The average width is taken the way the layouts were measured: the
// width of the 52 letters, halved and rounded. A plain value; use it on the
// GUI thread, where its font was measured.

#include <QFont>
#include <QRect>

namespace rt {

class QtDialogUnits {
  public:
    explicit QtDialogUnits(const QFont& font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;

  private:
    int baseWidth_;
    int baseHeight_;
};

}  // namespace rt
