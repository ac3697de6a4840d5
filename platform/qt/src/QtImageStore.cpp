#include "QtImageStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "QtSharpIconEngine.h"

namespace rt {
namespace {

// The hot spot of the first image of an icon-directory file of type 2 (a
// cursor); (0, 0) for anything else.
QPoint cursorHotSpot(const QByteArray& bytes) {
    if (bytes.size() < 6 + 16) return {};
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint16>(p) != 0 || qFromLittleEndian<quint16>(p + 2) != 2) return {};
    return QPoint(qFromLittleEndian<quint16>(p + 6 + 4), qFromLittleEndian<quint16>(p + 6 + 6));
}

// The screen's scale, as a whole multiple.
int screenMultiple() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return std::clamp(static_cast<int>(std::ceil(ratio - 0.01)), 1,
                      QtSharpIconEngine::kLargestMultiple);
}

}  // namespace

void QtImageStore::setFolder(const QString& folder) {
    if (folder == folder_) return;
    folder_ = folder;
    cache_.clear();
}

const QtImageStore::Entry* QtImageStore::load(const QString& file) {
    if (file.isEmpty()) return nullptr;
    auto it = cache_.find(file);
    if (it == cache_.end()) {
        std::optional<Entry> entry;
        const QString path = QDir(folder_).filePath(file);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            warn_(QStringLiteral("image \"%1\" is missing").arg(path));
        } else {
            const QByteArray bytes = f.readAll();
            // The name's ending is tried first, which spares probing every
            // image format; the contents still decide when it is wrong.
            const QByteArray format = QFileInfo(file).suffix().toLatin1();
            QImage image = QImage::fromData(bytes, format.constData());
            if (image.isNull()) {
                warn_(QStringLiteral("image \"%1\" cannot be read").arg(path));
            } else {
                entry.emplace();
                entry->image = image.convertToFormat(QImage::Format_ARGB32);
                entry->hotSpot = cursorHotSpot(bytes);
                entry->icon = QIcon(new QtSharpIconEngine(entry->image));
            }
        }
        it = cache_.emplace(file, std::move(entry)).first;
    }
    return it->second ? &*it->second : nullptr;
}

QIcon QtImageStore::icon(const QString& file) {
    const Entry* e = load(file);
    return e ? e->icon : QIcon();
}

QSize QtImageStore::size(const QString& file) {
    const Entry* e = load(file);
    return e ? e->image.size() : QSize();
}

std::optional<QCursor> QtImageStore::cursor(const QString& file) {
    const Entry* e = load(file);
    if (!e) return std::nullopt;
    // The hot spot is in the image's own pixels, which stay the logical ones.
    return QCursor(enlargedPixmap(e->image, screenMultiple()), e->hotSpot.x(), e->hotSpot.y());
}

}  // namespace rt
