#pragma once

#include <QImage>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace tarvo {

// Which file a frame was taken from: its name, and its modification time and size, so that a
// file written again (a new conversion into the same output) is not taken for the old one.
struct FileStamp {
    std::string file;
    std::int64_t modified = 0;
    std::uintmax_t size = 0;
    auto operator<=>(const FileStamp&) const = default;
};

// The stamp of `file` as it is now; nothing when it cannot be read (no such file).
std::optional<FileStamp> stamp_of(const std::filesystem::path& file);

// The frames seen last, up to a byte budget: the one least recently asked for goes first.
class FrameCache {
  public:
    explicit FrameCache(std::size_t budget_bytes);

    // The frame at `ms` of the stamped file, when it is kept; it becomes the most recent.
    std::optional<QImage> find(const FileStamp& stamp, std::int64_t ms);
    // Keeps the frame unless it alone is over the budget, dropping older ones to make room.
    void keep(const FileStamp& stamp, std::int64_t ms, const QImage& image);

    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return order_.size(); }

  private:
    struct Key {
        FileStamp stamp;
        std::int64_t ms;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QImage image;
    };

    std::size_t budget_;
    std::size_t bytes_ = 0;
    // Most recent first.
    std::list<Entry> order_;
    std::map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace tarvo
