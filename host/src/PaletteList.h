#pragma once

// The palette's list: the offered rows ranked against what the person typed,
// best first, as PaletteRank orders them, each with what a row shows (the
// caption and the letters matched in it, the folders above it, its key,
// whether it is a favourite). With nothing typed it holds the favourites,
// then the recent starts. GUI thread only.

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "PaletteRank.h"
#include "PaletteSource.h"

class PaletteList : public QAbstractListModel {
  public:
    // One listed row as it is drawn.
    struct Shown {
        QString caption;
        QString path;  // "Politicas › Transacciones"
        QString key;
        bool favourite = false;
        // Characters of the caption to draw in bold: (start, length).
        std::vector<std::pair<int, int>> bold;
    };

    // Takes a fresh offer and ranks it against `typed`.
    void setOffer(PaletteOffer offer, const QString& typed);
    // Lists nothing until the next offer.
    void clear();
    bool hasOffer() const { return rank_ != nullptr; }
    bool offersNothing() const { return rank_ && rows_.empty(); }

    void rank(const QString& typed);
    // Marks or unmarks the row with this key, keeping the list's order.
    void setFavourite(const std::string& key, bool favourite);

    // Made when asked, for the rows drawn only: a short text may match most
    // of a large catalogue.
    Shown shown(int row) const;
    const PaletteRow& offered(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    void rebuild();

    std::vector<PaletteRow> rows_;
    std::vector<std::string> favourites_;
    std::vector<std::string> recent_;
    std::unique_ptr<palette::PaletteRank> rank_;
    QString typed_;
    std::vector<palette::Ranked> ranked_;
};
