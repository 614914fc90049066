/*
 * Keeps images under a byte budget, with a list in order of use and a map from each key to its
 * list node. A hit moves the node to the front and eviction takes from the back, so list, map and
 * byte count must change together. Nothing here locks.
 */
#include "ui/frame_cache.h"

#include <system_error>

#include "core/path_text.h"

namespace tarvo {
namespace {

std::size_t image_bytes(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    return FileStamp{utf8_of(file), static_cast<std::int64_t>(modified.time_since_epoch().count()),
                     size};
}

FrameCache::FrameCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

std::optional<QImage> FrameCache::find(const FileStamp& stamp, std::int64_t ms) {
    const auto found = index_.find(Key{stamp, ms});
    if (found == index_.end()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator held in the map stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->image;
}

void FrameCache::keep(const FileStamp& stamp, std::int64_t ms, const QImage& image) {
    const std::size_t cost = image_bytes(image);
    if (cost > budget_) return;
    const Key key{stamp, ms};
    if (const auto found = index_.find(key); found != index_.end()) {
        bytes_ -= image_bytes(found->second->image);
        order_.erase(found->second);
        index_.erase(found);
    }
    // With a budget of 100 and 90 held, a cost of 30 drops images from the back until at most 70
    // remain.
    while (!order_.empty() && bytes_ + cost > budget_) {
        bytes_ -= image_bytes(order_.back().image);
        index_.erase(order_.back().key);
        order_.pop_back();
    }
    order_.push_front(Entry{key, image});
    index_[key] = order_.begin();
    bytes_ += cost;
}

}  // namespace tarvo
