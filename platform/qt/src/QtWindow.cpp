#include "QtWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "QtAccessibleNames.h"
#include "QtButton.h"
#include "QtCheckBox.h"
#include "QtConvert.h"
#include "QtDockFrame.h"
#include "QtDropList.h"
#include "QtEntry.h"
#include "QtImageStore.h"
#include "QtListStyle.h"
#include "QtPanelStyle.h"
#include "QtSheet.h"
#include "QtTextFit.h"
#include "QtTreeList.h"
#include "QtWindowWidget.h"
#include "qt/QtBackend.h"

namespace rt {
namespace {

// The property that marks a window's top widgets with its id, so that an
// event's receiver can be traced back to its window.
constexpr const char* kWindowProperty = "tzqtWindow";

// The n of an entry picture "sn" ("s255"); 0 when it has none.
int pictureWidth(const std::string& picture) {
    int n = 0;
    std::size_t i = picture.find_first_of("sS");
    if (i == std::string::npos) return 0;
    for (++i;
         i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i])) && n < 100000;
         ++i)
        n = n * 10 + (picture[i] - '0');
    return n;
}

Qt::DockWidgetAreas dockAreas(unsigned edges) {
    Qt::DockWidgetAreas areas;
    if (edges & kDockLeft) areas |= Qt::LeftDockWidgetArea;
    if (edges & kDockTop) areas |= Qt::TopDockWidgetArea;
    if (edges & kDockRight) areas |= Qt::RightDockWidgetArea;
    if (edges & kDockBottom) areas |= Qt::BottomDockWidgetArea;
    return areas;
}

Qt::DockWidgetArea dockArea(DockPosition position) {
    switch (position) {
        case DockPosition::Left:
            return Qt::LeftDockWidgetArea;
        case DockPosition::Top:
            return Qt::TopDockWidgetArea;
        case DockPosition::Right:
            return Qt::RightDockWidgetArea;
        case DockPosition::Bottom:
            return Qt::BottomDockWidgetArea;
        default:
            return Qt::NoDockWidgetArea;
    }
}

void setColour(QWidget* w, QPalette::ColorRole role, Colour colour) {
    if (const auto c = qtColour(colour)) {
        QPalette p = w->palette();
        p.setColor(role, *c);
        w->setPalette(p);
    }
}

}  // namespace

QtWindow::QtWindow(QtBackend& backend, WindowId id, WindowLayout layout)
    : backend_(backend),
      id_(id),
      layout_(std::move(layout)),
      font_(qtFont(layout_.font, QApplication::font(),
                   [&backend](const QString& m) { backend.warn(m); })),
      units_(font_) {
    client_ = new QtWindowWidget([this] { post(Event::close()); }, [this] { personResized(); },
                                 backend_.hostFrame());
    client_->setClosesOnEscape(layout_.closesOnEscape);
    client_->setProperty(kWindowProperty, QVariant::fromValue<qulonglong>(id_));
    client_->setFont(font_);
    if (layout_.background != kNoColour) {
        setColour(client_, QPalette::Window, layout_.background);
        client_->setAutoFillBackground(true);
    }
    setColour(client_, QPalette::WindowText, layout_.font.colour);
    const QSize size(units_.x(layout_.width), units_.y(layout_.height));
    if (layout_.resizable) {
        client_->setMinimumSize(size);
        client_->resizeQuietly(size);
    } else {
        client_->setFixedSize(size);
    }
    client_->setWindowTitle(qtText(layout_.title));
    if (!layout_.icon.empty()) {
        const QIcon icon = backend_.images().icon(qtText(layout_.icon));
        if (!icon.isNull()) client_->setWindowIcon(icon);
    }
    build();
}

QtWindow::~QtWindow() {
    if (dock_)
        delete dock_.data();  // the client area goes with it
    else
        delete client_.data();
}

QWidget* QtWindow::clientArea() const {
    return client_;
}

QWidget* QtWindow::frame() const {
    if (dock_) return dock_;
    return client_;
}

QWidget* QtWindow::control(int number) const {
    for (const Control& c : controls_)
        if (c.layout->number == number) return c.widget;
    return nullptr;
}

bool QtWindow::post(Event event) {
    if (applying_) return false;
    backend_.postFromPerson(id_, std::move(event));
    return true;
}

void QtWindow::build() {
    controls_.resize(layout_.controls.size());
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        c.layout = &layout_.controls[i];
        c.x = c.layout->x;
        c.y = c.layout->y;
        c.width = c.layout->width;
        c.height = c.layout->height;
        create(c);
    }
    // A prompt names the control that follows it, as a screen reader's
    // label does (a drop-down list reads its choice as its name).
    for (std::size_t i = 0; i + 1 < controls_.size(); ++i)
        if (auto* label = qobject_cast<QLabel*>(controls_[i].widget);
            label && !qobject_cast<QLabel*>(controls_[i + 1].widget))
            label->setBuddy(controls_[i + 1].widget);
    placeAll();  // an entry's place while edited depends on the controls after it
}

QWidget* QtWindow::parentFor(const ControlLayout& l) const {
    if (l.parent != 0)
        for (const Control& c : controls_)
            if (c.widget && c.layout->number == l.parent) return c.widget;
    return client_;
}

void QtWindow::create(Control& c) {
    const ControlLayout& l = *c.layout;
    QWidget* parent = parentFor(l);
    const auto warn = [this](const QString& m) { backend_.warn(m); };
    const auto post = [this](Event e) { return this->post(std::move(e)); };
    QWidget* w = nullptr;
    switch (l.kind) {
        case ControlKind::TreeList:
        case ControlKind::List: {
            ListFormat format = parseListFormat(l.format);
            if (!format.valid) format.tree = l.kind == ControlKind::TreeList;
            auto* list = new QtTreeList(
                l.number, format, units_.x(format.indent), units_.x(std::max(format.width, 0)),
                [this](int n) { return backend_.listIcon(n); }, post, parent);
            list->setStyle(&backend_.listStyle());
            setColour(list, QPalette::Base, l.background);
            if (!l.cursor.empty())
                if (auto cursor = backend_.images().cursor(qtText(l.cursor)))
                    list->viewport()->setCursor(*cursor);
            w = list;
            break;
        }
        case ControlKind::DropList:
            w = new QtDropList(l.number, l.dropRows, post, parent);
            setColour(w, QPalette::Base, l.background);
            break;
        case ControlKind::Sheet:
            w = new QtSheet([this] { placeAll(); }, parent);
            w->setStyle(&backend_.panelStyle());
            break;
        case ControlKind::Tab:
            w = new QWidget(parent);
            if ((c.sheet = qobject_cast<QTabWidget*>(parent))) c.sheet->addTab(w, qtText(l.text));
            break;
        case ControlKind::CheckBox:
            w = new QtCheckBox(l.number, qtText(l.text), post, parent);
            break;
        case ControlKind::Entry: {
            auto* entry = new QtEntry(l.number, pictureWidth(l.picture), post, parent);
            entry->setStyle(&backend_.panelStyle());
            entry->setMessage(qtText(l.message));
            setColour(entry, QPalette::Base, l.background);
            w = entry;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QtButton(l.number, qtText(l.text), post, parent);
            if (!l.icon.empty()) {
                const QString file = qtText(l.icon);
                const QIcon icon = backend_.images().icon(file);
                if (!icon.isNull()) {
                    button->setIcon(icon);
                    button->setIconSize(backend_.images().size(file));
                }
            }
            w = button;
            break;
        }
        case ControlKind::Prompt:
            w = new QLabel(qtText(l.text), parent);
            break;
    }
    c.widget = w;
    w->setObjectName(qtText(l.name));
    const QFont font = qtFont(l.font, font_, warn);
    if (font != font_) w->setFont(font);
    setColour(w, QPalette::Text, l.font.colour);
    setColour(w, QPalette::WindowText, l.font.colour);
    setColour(w, QPalette::ButtonText, l.font.colour);
    const QtAccessibleText a = accessibleText(l);
    if (!l.tip.empty())
        w->setToolTip(qtText(l.tip));
    else if (l.kind == ControlKind::Button && l.text.empty() && !l.accessibleName.empty())
        w->setToolTip(a.name);  // an icon alone says what it does only so
    if (!l.message.empty()) w->setStatusTip(qtText(l.message));
    // A prompt without a name of its own reads the words it shows now,
    // which the program may change.
    if (l.kind != ControlKind::Prompt || !l.accessibleName.empty()) w->setAccessibleName(a.name);
    w->setAccessibleDescription(a.description);
    // A tab is read from its sheet's tab bar, which has no names of its own.
    if (auto* bar = c.sheet ? c.sheet->findChild<QTabBar*>() : nullptr)
        bar->setAccessibleTabName(c.sheet->indexOf(w), a.name);
}

void QtWindow::place(const Control& c) {
    if (c.sheet || !c.widget) return;  // the sheet places its tabs
    QRect r = units_.rect(c.x, c.y, std::max(c.width, 0), std::max(c.height, 0));
    if (c.width == kDefaultSize || c.height == kDefaultSize) {
        const QSize hint = c.widget->sizeHint();
        if (c.width == kDefaultSize) r.setWidth(hint.width());
        if (c.height == kDefaultSize) r.setHeight(hint.height());
    }
    // Positions are in the window's client area whatever the control sits on.
    QWidget* parent = c.widget->parentWidget();
    const QPoint offset = parent == client_ ? QPoint() : parent->mapTo(client_, QPoint(0, 0));
    if (c.layout->kind == ControlKind::Entry)
        static_cast<QtEntry*>(c.widget)->setPlaces(r.translated(-offset),
                                                   editingPlace(c, r).translated(-offset));
    else
        c.widget->setGeometry(r.translated(-offset));
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) fitText(*button, client_->width());
}

QRect QtWindow::editingPlace(const Control& entry, const QRect& resting) const {
    // Over the lists to its right on its row, up to the next other control
    // there, or else as far from the right edge of what it sits on as from
    // its left.
    QWidget* parent = entry.widget->parentWidget();
    const QRect on(parent->mapTo(client_, QPoint(0, 0)), parent->size());
    int right = on.right() - (resting.left() - on.left());
    for (const Control& c : controls_) {
        const ControlLayout& l = *c.layout;
        const int height = c.height == kDefaultSize ? entry.height : c.height;
        const bool sameRow = c.y < entry.y + entry.height && entry.y < c.y + height;
        if (l.parent != entry.layout->parent || !sameRow || c.x <= entry.x) continue;
        if (l.kind == ControlKind::DropList || l.kind == ControlKind::List) continue;
        right = std::min(right, units_.rect(c.x - 1, c.y, 0, 0).left() - 1);
    }
    return QRect(resting.topLeft(), QPoint(std::max(right, resting.right()), resting.bottom()));
}

void QtWindow::placeAll() {
    for (const Control& c : controls_) place(c);
}

void QtWindow::applyControl(Control& c, const ControlSnapshot& s) {
    QWidget* w = c.widget;
    if (s.x != c.x || s.y != c.y || s.width != c.width || s.height != c.height) {
        c.x = s.x;
        c.y = s.y;
        c.width = s.width;
        c.height = s.height;
        place(c);
    }
    if (c.sheet) {
        const int tab = c.sheet->indexOf(w);
        // Each call lays out and repaints the whole sheet: only on a change.
        if (c.sheet->isTabVisible(tab) != !s.hidden) c.sheet->setTabVisible(tab, !s.hidden);
        if (c.sheet->isTabEnabled(tab) != !s.disabled) c.sheet->setTabEnabled(tab, !s.disabled);
        if (qtText(s.text) != c.sheet->tabText(tab)) c.sheet->setTabText(tab, qtText(s.text));
        return;
    }
    // Hidden and disabled are the program's alone: a person cannot change them.
    if (w->isHidden() != s.hidden || !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        w->setHidden(s.hidden);
    if (w->isEnabled() != !s.disabled) w->setEnabled(!s.disabled);

    switch (c.layout->kind) {
        case ControlKind::TreeList:
        case ControlKind::List:
            static_cast<QtTreeList*>(w)->applySnapshot(s,
                                                       s.rowHeight > 0 ? units_.y(s.rowHeight) : 0);
            break;
        case ControlKind::DropList:
            static_cast<QtDropList*>(w)->applySnapshot(s);
            break;
        case ControlKind::Entry:
            static_cast<QtEntry*>(w)->applySnapshot(s);
            break;
        case ControlKind::CheckBox: {
            auto* box = static_cast<QtCheckBox*>(w);
            if (qtText(s.text) != box->text()) box->setText(qtText(s.text));
            box->applySnapshot(s);
            break;
        }
        case ControlKind::Button: {
            auto* button = static_cast<QPushButton*>(w);
            if (qtText(s.text) != button->text()) button->setText(qtText(s.text));
            break;
        }
        case ControlKind::Prompt: {
            auto* label = static_cast<QLabel*>(w);
            if (qtText(s.text) != label->text()) label->setText(qtText(s.text));
            break;
        }
        case ControlKind::Sheet:
        case ControlKind::Tab:
            break;
    }
}

void QtWindow::apply(const SnapshotPtr& snapshot) {
    if (!client_ || (last_ && snapshot->serial <= last_->serial)) return;
    const WindowSnapshot& s = *snapshot;
    const bool first = !last_;
    applying_ = true;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const ControlSnapshot& cs = s.controls[i];
        // Snapshots list the controls in layout order, so the index is
        // nearly always the control's own.
        Control* c = i < controls_.size() && controls_[i].layout->number == cs.number
                         ? &controls_[i]
                         : nullptr;
        for (std::size_t k = 0; !c && k < controls_.size(); ++k)
            if (controls_[k].layout->number == cs.number) c = &controls_[k];
        if (c) applyControl(*c, cs);
    }
    applySize(s);
    if (first || s.dockable != last_->dockable || s.docked != last_->docked) arrange(s);
    const QString title = qtText(s.title);
    if (frame()->windowTitle() != title) {
        frame()->setWindowTitle(title);
        client_->setWindowTitle(title);
    }
    blocked_ = s.blocked;
    showFrame(s, first);
    // The program's each giving of the focus moves it, wherever the person
    // had taken it since.
    if (s.focus != 0 &&
        (first || s.focus != last_->focus || s.focusRequests != last_->focusRequests))
        if (QWidget* w = control(s.focus)) w->setFocus(Qt::OtherFocusReason);
    applying_ = false;
    last_ = snapshot;
}

void QtWindow::applySize(const WindowSnapshot& s) {
    const QSize size(units_.x(s.width), units_.y(s.height));
    if (!layout_.resizable) {
        if (client_->size() != size || client_->minimumSize() != size) client_->setFixedSize(size);
        return;
    }
    // Never smaller than the layout, or than the program made it.
    const QSize least(units_.x(std::min(s.width, layout_.width)),
                      units_.y(std::min(s.height, layout_.height)));
    if (client_->minimumSize() != least) client_->setMinimumSize(least);
    if (size_.take({s.width, s.height}) && client_->size() != size) client_->resizeQuietly(size);
}

namespace {

// The most layout units that fit in `pixels`, by the conversion given.
int unitsIn(int pixels, const std::function<int(int)>& toPixels) {
    int units =
        static_cast<int>(static_cast<long long>(pixels) * 1000 / std::max(toPixels(1000), 1));
    while (toPixels(units + 1) <= pixels) ++units;
    while (units > 0 && toPixels(units) > pixels) --units;
    return units;
}

}  // namespace

void QtWindow::personResized() {
    if (!layout_.resizable) return;
    Event e = Event::of(EventKind::Resized);
    e.width = unitsIn(client_->width(), [this](int u) { return units_.x(u); });
    e.height = unitsIn(client_->height(), [this](int u) { return units_.y(u); });
    const std::pair<int, int> size{e.width, e.height};
    if (post(std::move(e))) size_.personChanged(size);
}

void QtWindow::arrange(const WindowSnapshot& s) {
    QMainWindow* host = backend_.hostFrame();
    const bool docks = host && s.dockable != kDockNone && s.docked != DockPosition::NotDocked;
    if (!docks) {
        if (!dock_) return;
        // Back to a window of its own.
        client_->setParent(host, host ? kOwnWindow : Qt::WindowFlags());
        delete dock_.data();
        return;
    }
    // Where a window of its own stood, for the dock that replaces it.
    std::optional<QPoint> was;
    if (!dock_ && client_->isVisible()) was = client_->pos();
    if (!dock_) {
        dock_ = new QtDockFrame([this] { post(Event::close()); }, host);
        dock_->setProperty(kWindowProperty, QVariant::fromValue<qulonglong>(id_));
        dock_->setObjectName(QStringLiteral("dock%1").arg(id_));
        dock_->setWindowTitle(client_->windowTitle());
        dock_->setWidget(client_);
    }
    const Qt::DockWidgetAreas areas = dockAreas(s.dockable);
    dock_->setAllowedAreas(areas);
    QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetClosable;
    if (areas) features |= QDockWidget::DockWidgetMovable;
    if (s.dockable & kDockFloat) features |= QDockWidget::DockWidgetFloatable;
    dock_->setFeatures(features);
    if (s.docked == DockPosition::Floating) {
        const bool floated = dock_->isFloating() && dock_->isWindow();
        if (host->dockWidgetArea(dock_) == Qt::NoDockWidgetArea)
            host->addDockWidget(areas & Qt::TopDockWidgetArea && !(areas & Qt::LeftDockWidgetArea)
                                    ? Qt::TopDockWidgetArea
                                    : Qt::LeftDockWidgetArea,
                                dock_);
        dock_->setFloating(true);
        // Qt floats a dock where its edge was, often outside the frame: it
        // floats where the window was, or is placed anew.
        if (was)
            dock_->move(*was);
        else if (!floated)
            backend_.placeNew(dock_);
    } else {
        host->addDockWidget(dockArea(s.docked), dock_);
        dock_->setFloating(false);
    }
}

void QtWindow::showFrame(const WindowSnapshot& s, bool first) {
    QWidget* f = frame();
    if (s.hidden) {
        if (!f->isHidden()) f->hide();
        return;
    }
    const bool appears = f->isHidden();
    // Placed once, before the window system first shows it; after that it
    // stays where the person moves it.
    if (appears && f == client_ && f->isWindow() && !f->testAttribute(Qt::WA_Moved))
        backend_.placeNew(f);
    if (appears) f->show();
    if (first) placeAll();  // the sheet's pages have their place now
    // Each activation the program asked for since the last frame raises it.
    if (appears || s.activations > (last_ ? last_->activations : 0)) {
        if (!appears) f->raise();  // one that appears is on top already
        f->activateWindow();
    }
}

}  // namespace rt
