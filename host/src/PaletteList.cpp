#include "PaletteList.h"

#include <algorithm>

#include "runtime/Text.h"

namespace {

// One character of the text per Windows-1252 byte, so that the ranking's
// byte spans are the string's character spans.
QString fromSuite(const std::string& text) {
    return QString::fromStdString(rt::toUtf8(text));
}

bool listed(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

void PaletteList::setOffer(PaletteOffer offer, const QString& typed) {
    rows_ = std::move(offer.rows);
    favourites_ = std::move(offer.favourites);
    recent_ = std::move(offer.recent);
    typed_ = typed;
    rebuild();
}

void PaletteList::clear() {
    beginResetModel();
    rows_.clear();
    favourites_.clear();
    recent_.clear();
    rank_.reset();
    ranked_.clear();
    endResetModel();
}

void PaletteList::rebuild() {
    std::vector<palette::Candidate> candidates;
    candidates.reserve(rows_.size());
    for (const PaletteRow& row : rows_) {
        const auto recent = std::find(recent_.begin(), recent_.end(), row.key);
        candidates.push_back(
            {row.caption, row.key, row.procedure, listed(favourites_, row.key),
             recent == recent_.end() ? 0 : static_cast<int>(recent - recent_.begin()) + 1});
    }
    rank_ = std::make_unique<palette::PaletteRank>(std::move(candidates));
    rank(typed_);
}

void PaletteList::rank(const QString& typed) {
    typed_ = typed;
    beginResetModel();
    ranked_.clear();
    if (rank_) ranked_ = rank_->rank(rt::fromUtf8(typed.toStdString()));
    endResetModel();
}

PaletteList::Shown PaletteList::shown(int at) const {
    const palette::Ranked& ranked = ranked_.at(static_cast<std::size_t>(at));
    const PaletteRow& row = rows_[ranked.row];
    Shown s{fromSuite(row.caption), {}, fromSuite(row.key), listed(favourites_, row.key), {}};
    for (const std::string& folder : row.folders) {
        if (!s.path.isEmpty()) s.path += QStringLiteral(" › ");
        s.path += fromSuite(folder);
    }
    for (const palette::Span& span : ranked.bold)
        s.bold.emplace_back(static_cast<int>(span.start), static_cast<int>(span.length));
    return s;
}

void PaletteList::setFavourite(const std::string& key, bool favourite) {
    // While loading, the offer to come has it already.
    if (!rank_) return;
    std::erase(favourites_, key);
    if (favourite) favourites_.push_back(key);
    // The ranking learns it for the next keystroke; the rows shown keep
    // their places, so that the highlighted one does not jump away.
    std::vector<palette::Candidate> candidates = rank_->candidates();
    for (auto& c : candidates)
        if (c.key == key) c.favourite = favourite;
    rank_ = std::make_unique<palette::PaletteRank>(std::move(candidates));
    for (int n = 0; n < rowCount(); ++n)
        if (offered(n).key == key) dataChanged(index(n), index(n));
}

const PaletteRow& PaletteList::offered(int row) const {
    return rows_.at(ranked_.at(static_cast<std::size_t>(row)).row);
}

int PaletteList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ranked_.size());
}

QVariant PaletteList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Shown s = shown(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return s.caption;
        case Qt::AccessibleTextRole:
            // What a screen reader says of the row: the caption, where it is,
            // and whether it is a favourite.
            return s.caption + QStringLiteral(", en ") + s.path +
                   (s.favourite ? QStringLiteral(", favorito") : QString());
        case Qt::ToolTipRole:
            return s.path + QStringLiteral(" › ") + s.caption + QStringLiteral(" (") + s.key +
                   QStringLiteral(")");
        default:
            return {};
    }
}
