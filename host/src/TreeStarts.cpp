/*
 * Each start becomes one queued job that finds the menu row for the entry point and hands its key
 * to the record callback, refreshing the shared rows once on a miss.
 */
#include "TreeStarts.h"

#include <algorithm>

TreeStarts::TreeStarts(BackgroundQueue& queue, Rows rows, Record record)
    : queue_(queue), rows_(std::move(rows)), record_(std::move(record)) {}

void TreeStarts::started(std::string entryPoint) {
    // Dropped once the queue stops: the host is shutting down.
    queue_.post([this, entryPoint = std::move(entryPoint)] {
        auto key = keyOfStart(known_, entryPoint);
        if (!key) {
            known_ = rows_();
            key = keyOfStart(known_, entryPoint);
        }
        if (key) record_(*key);
    });
}

std::optional<std::string> keyOfStart(const std::vector<OfferedRow>& rows,
                                      std::string_view entryPoint) {
    // A row that starts nothing is passed over even when its procedure matches.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const OfferedRow& r) {
        return r.starts && r.procedure == entryPoint;
    });
    if (row == rows.end()) return std::nullopt;
    return row->key;
}
