/*
 * Builds the parts of a sample tree menu: the window's layout, the queue of rows and the image
 * files. The layout refers to images by bare file name and writeImages creates them under the same
 * names, so the two must change together. The tree is a flat list of rows in which depth gives the
 * parents, and the sign of a folder's level says whether it is open. Filling the queue ends by
 * closing the folders, which can only be done once the rows are all in.
 */
#include "SampleWindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <array>
#include <cstdlib>
#include <cstring>

namespace sample {

rt::WindowLayout treeWindow() {
    rt::WindowLayout w;
    w.width = 199;
    w.height = 324;
    w.font = {"MS Sans Serif", 8, false, rt::kNoColour};
    w.background = 0xE3DEC8;
    w.resizable = true;
    w.closesOnEscape = false;
    // The reference returned points into w.controls. Each one is finished with before the next
    // add, which matters if that container moves its elements as it grows.
    auto add = [&](int number, const char* name, rt::ControlKind kind, int parent, int x, int y,
                   int width, int height) -> rt::ControlLayout& {
        return w.controls.emplace_back(
            rt::control(number, name, kind, parent, x, y, width, height));
    };
    using K = rt::ControlKind;
    auto& list1 = add(LIST1, "?LIST1", K::TreeList, 0, 4, 73, 192, 247);
    list1.format = "88L(2)*ITQ'Nombre del Procedimiento'";
    list1.font = {"Arial", 8, true, rt::kNoColour};
    list1.background = 0xFFFFFF;
    list1.cursor = "mano.cur";
    list1.growsWithWindow = true;
    // These names hold accented letters and so go through fromUtf8; the texts assigned directly in
    // this function are plain ASCII.
    auto named = [](rt::ControlLayout& c, const char* name, const char* description) {
        c.accessibleName = rt::fromUtf8(name);
        c.accessibleDescription = rt::fromUtf8(description);
    };
    named(add(SHEET1, "?SHEET1", K::Sheet, 0, 4, 4, 192, 55), "Búsqueda",
          "Búsqueda y botones del árbol");
    named(add(TAB1, "?TAB1", K::Tab, SHEET1, 0, 0, rt::kDefaultSize, rt::kDefaultSize), "Buscar",
          "Buscar en el árbol y abrirlo o cerrarlo");
    auto& list2 = add(LIST2, "?LIST2", K::DropList, TAB1, 21, 19, 153, 10);
    list2.format = "400L(2)|M@s100@";
    list2.dropRows = 35;
    list2.background = 0xFFFFFF;
    named(list2, "Lista de procedimientos",
          "Elige cualquier fila del menú y la muestra en el árbol");
    auto& exact = add(LOC_EXACT, "?LOC:EXACT", K::CheckBox, TAB1, 178, 19, rt::kDefaultSize,
                      rt::kDefaultSize);
    exact.text = "Exactamente";
    exact.tip = "Buscar Exactamente";
    auto& find = add(LOC_FIND, "?LOC:FIND", K::Entry, TAB1, 7, 19, 10, 10);
    find.picture = "s255";
    find.tip = "Buscar";
    find.message = "Buscar";
    find.background = 0xFFFFFF;
    auto& b7 = add(BUTTON7, "?BUTTON7", K::Button, TAB1, 73, 36, 53, 17);
    b7.text = "&Expandir Todo";
    b7.icon = "expandir.ico";
    b7.iconPlacement = rt::IconPlacement::BesideText;
    auto& b8 = add(BUTTON8, "?BUTTON8", K::Button, TAB1, 6, 33, 53, 17);
    b8.text = "Contraer Todo";
    b8.icon = "contraer.ico";
    b8.iconPlacement = rt::IconPlacement::BesideText;
    auto& b3 = add(BUTTON3, "?BUTTON3", K::Button, TAB1, 140, 36, 53, 17);
    b3.icon = "subir1.ico";
    b3.iconPlacement = rt::IconPlacement::Alone;
    // The button shows an icon and no text, so its purpose is put into words only here.
    named(b3, "Ocultar menú", "Oculta la ventana del menú y avisa a la aplicación");
    auto& b4 = add(BUTTON4, "?BUTTON4", K::Button, 0, 3, 60, 193, 14);
    b4.text = "&Definidos Por Usuario";
    return w;
}

void fillRows(rt::Queue<Row>& rows) {
    struct Entry {
        const char* text;  // UTF-8 here; stored as Windows-1252
        int depth;
    };
    // Order matters: a row belongs to the nearest shallower row above it. Captions do not identify
    // a row, as "Registro" is both row 7 at depth 2 and row 13 at depth 3.
    static constexpr std::array kRows{
        Entry{"Politicas", 1},
        Entry{"Transacciones", 2},
        Entry{"Definicion de Politicas", 3},
        Entry{"Grabación de Tablas Genéricas", 3},
        Entry{"Informes", 2},
        Entry{"Estructuras de Archivos", 3},
        Entry{"Registro", 2},
        Entry{"De Archivos del Sistema", 3},
        Entry{"Base del Conocimiento", 3},
        Entry{"De Variables de Usuario", 3},
        Entry{"Compañias de Acceso", 3},
        Entry{"Ayuda", 2},
        Entry{"Registro", 3},
        Entry{"Buscar Ayuda sobre...", 3},
        Entry{"Generar Ayuda sobre...", 3},
    };
    rows.empty();
    for (const Entry& e : kRows) {
        // Each field is set on every pass, so no value of the previous row can carry over.
        Row& r = rows.buffer();
        r.TEXTO.set(rt::fromUtf8(e.text));
        r.NORMALFG = 0;
        r.NORMALBG = rt::kNoColour;
        r.SELECTEDFG = 0xFFFFFF;
        r.SELECTEDBG = kAmber;
        r.ICONO = 0;
        r.LEVEL = e.depth;
        rows.append();
    }
    setAllExpanded(rows, false);
}

// A folder is a row whose next row is deeper. Closing turns row 2 (depth 2, followed by depth 3)
// into -2, while row 4 (depth 3, followed by depth 2) stays 3. Signs are dropped before comparing,
// so the call can be repeated in either direction.
void setAllExpanded(rt::Queue<Row>& rows, bool expanded) {
    const int n = rows.count();
    for (int i = 1; i <= n; ++i) {
        Row r = rows.row(i);
        const int depth = r.LEVEL < 0 ? -r.LEVEL : r.LEVEL;
        // The last row has no successor; 0 is below its depth, so it never counts as a folder, and
        // no row past the end is read.
        const int next = i < n ? std::abs(rows.row(i + 1).LEVEL) : 0;
        r.LEVEL = depth < next && !expanded ? -depth : depth;
        std::memcpy(rows.rowBytesForUpdate(i), &r, sizeof r);
    }
}

namespace {

// The same colour as kAmber, which holds the bytes the other way round, with red lowest; change
// both together.
const QColor amber(251, 170, 47);

bool save(const QImage& image, const QString& path, const char* format) {
    return image.save(path, format);
}

// Draws an amber square with a one-pixel clear border and a minus or plus cut out of it.
// setPixelColor replaces a pixel instead of blending, so writing transparent makes a hole. The
// bars are two pixels thick, at 9 and 10, which centres them in 20.
QImage square(bool plus) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 19; ++x) image.setPixelColor(x, y, amber);
    for (int i = 5; i < 15; ++i) {
        image.setPixelColor(i, 9, Qt::transparent);
        image.setPixelColor(i, 10, Qt::transparent);
        if (plus) {
            image.setPixelColor(9, i, Qt::transparent);
            image.setPixelColor(10, i, Qt::transparent);
        }
    }
    return image;
}

QImage hideBox() {
    QImage image(20, 17, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The box reaches the bottom row, 16, so it has a clear border at the top and sides only.
    for (int y = 4; y < 17; ++y)
        for (int x = 1; x < 19; ++x) image.setPixelColor(x, y, amber);
    for (int y = 1; y < 4; ++y)
        for (int x = 7; x < 13; ++x) image.setPixelColor(x, y, amber);  // the raised tab
    for (int x = 4; x < 16; ++x)
        for (int y = 9; y < 11; ++y) image.setPixelColor(x, y, Qt::transparent);  // the slot
    return image;
}

// A pointing hand, black outline and white fill, its fingertip at (13, 3).
QImage hand() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // A one-pixel outline makes drawRect cover one pixel more than the size given: the finger
    // spans columns 12 to 15 and rows 3 to 15. Later rectangles paint over earlier ones, so the
    // order shapes the outline.
    p.drawRect(12, 3, 3, 12);   // the finger
    p.drawRect(9, 14, 13, 12);  // the hand
    p.drawRect(15, 10, 3, 5);
    p.drawRect(18, 11, 3, 4);
    return image;
}

// Qt writes icon files only; a cursor file is the same file with type 2 and
// the hot spot where an icon keeps its planes and bit count.
bool saveCursor(const QImage& image, const QPoint& hotSpot, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saved to memory first, so that the header can be changed before anything reaches the disk.
    if (!image.save(&buffer, "ico")) return false;
    bytes[2] = 2;
    // The two fields are 16 bits wide, low byte first, and only the low byte is filled, so each
    // coordinate must stay below 256. The point (13, 3) gives the bytes 13, 0, 3, 0.
    bytes[10] = static_cast<char>(hotSpot.x());
    bytes[11] = 0;
    bytes[12] = static_cast<char>(hotSpot.y());
    bytes[13] = 0;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

bool writeImages(const QString& folder) {
    const QDir dir(folder);
    // The chain stops at the first failure, leaving the files already written in place. The folder
    // must exist, as nothing here creates it.
    return save(square(true), dir.filePath(QStringLiteral("expandir.ico")), "ico") &&
           save(square(false), dir.filePath(QStringLiteral("contraer.ico")), "ico") &&
           save(hideBox(), dir.filePath(QStringLiteral("subir1.ico")), "ico") &&
           saveCursor(hand(), QPoint(13, 3), dir.filePath(QStringLiteral("mano.cur")));
}

}  // namespace sample
