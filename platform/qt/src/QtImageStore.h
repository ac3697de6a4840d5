#pragma once

// The images and cursors that layouts name by file, looked up in one folder.
// Each file is read once. Icons are drawn from copies at whole multiples of
// their size, enlarged pixel by pixel, so that a scaled screen draws them
// sharp instead of smoothed (see QtSharpIconEngine). A file that is missing or unreadable is
// reported once through the warning function and gives no image. GUI thread only.

#include <QCursor>
#include <QIcon>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace rt {

class QtImageStore {
  public:
    using Warn = std::function<void(const QString&)>;

    explicit QtImageStore(Warn warn) : warn_(std::move(warn)) {}

    void setFolder(const QString& folder);

    // Null icon when the file cannot be read.
    QIcon icon(const QString& file);
    // The image's own size in pixels; empty when it cannot be read.
    QSize size(const QString& file);
    // A cursor with the file's hot spot (for a .cur file, the one its header
    // gives); none when the file cannot be read.
    std::optional<QCursor> cursor(const QString& file);

  private:
    struct Entry {
        QImage image;
        QPoint hotSpot;
        QIcon icon;
    };
    const Entry* load(const QString& file);

    Warn warn_;
    QString folder_;
    std::map<QString, std::optional<Entry>> cache_;
};

}  // namespace rt
