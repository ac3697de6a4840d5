#pragma once

// The style of the entries and the sheets: the application's style, except
// that their panels (an entry's background and frame, a sheet's frame round
// its pages) are drawn once for each size, state and palette and kept as
// pictures. The style draws a whole panel for each paint however little of
// it is repainted, and a focused entry repaints a sliver, through the sheet
// it sits on, each time its cursor blinks: an entry grown over its row would
// pay for its whole outline, and the sheet for its own, twice a second. Only
// entries and sheets use it. One per backend; GUI thread only.

#include <QPixmap>
#include <QProxyStyle>
#include <array>
#include <optional>
#include <vector>

namespace rt {

class QtPanelStyle : public QProxyStyle {
  public:
    QtPanelStyle() : QProxyStyle(nullptr) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

  private:
    // Everything a panel's look depends on.
    struct Look {
        PrimitiveElement element;
        QSize size;
        int state;
        qint64 palette;
        int colourGroup;
        int direction;
        qreal ratio;
        std::array<int, 17> details;  // the option's own fields
        bool operator==(const Look&) const = default;
    };
    struct Panel {
        Look look;
        QPixmap picture;
    };

    static std::optional<Look> lookOf(PrimitiveElement element, const QStyleOption& option,
                                      qreal ratio);
    const QPixmap& pictureOf(const Look& look, const QStyleOption& option,
                             const QWidget* widget) const;

    // The newest first. A few looks cover each entry and sheet at rest,
    // focused and disabled; a palette that changes leaves old ones to fall
    // off the end.
    mutable std::vector<Panel> panels_;
};

}  // namespace rt
