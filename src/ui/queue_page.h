#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

namespace tarvo {

// The Queue tab: a list of clips, one row each with its name, status and output, and the
// buttons that fill, trim, run and stop it. The page keeps the list and which clip runs;
// what a conversion is, the window decides.
class QueuePage : public QFrame {
    Q_OBJECT

  public:
    // The model's columns, in order.
    enum Column { clip_column = 0, status_column = 1, output_column = 2 };

    explicit QueuePage(QWidget* parent = nullptr);

    // One clip of the list, as the window converts it.
    struct Clip {
        std::uint64_t id;
        QString path;
    };

    // Appends each file as a waiting clip, in order.
    void add_clips(const QStringList& paths);
    // The selected clips, or every clip, go; the one that is converting stays.
    void remove_selected();
    void clear();

    // The first waiting clip in the list's order, now the running one; nothing when none waits.
    std::optional<Clip> take_next();
    // The running clip's row shows `status` (and `output`, when given).
    void show_running(const QString& status, const QString& output = QString());
    // The running clip ends with `status` (and `output`, when given); no clip is running
    // afterwards.
    void finish_running(const QString& status, const QString& output = QString());
    bool has_waiting() const;
    // The file of every clip on the list, whatever its row says: nothing may take one for a
    // left partial file while it is listed (one that failed may be converted again).
    std::vector<std::filesystem::path> listed_files() const;

    // Whether a queue is being converted, and whether any conversion runs at all (a single
    // one started from the form included): what the buttons may do now.
    void set_busy(bool queue_running, bool any_conversion);

    QTableView* view = nullptr;
    QStandardItemModel* model = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* remove_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QPushButton* start_btn = nullptr;
    QPushButton* stop_btn = nullptr;

  private:
    int row_of(std::uint64_t id) const;
    bool is_running_row(int row) const;
    QStandardItem* status_item(int row) const;

    std::uint64_t next_id_ = 1;
    std::optional<std::uint64_t> running_;
};

// The status texts of a clip of the queue.
QString waiting_status();
QString converting_status(const QString& progress);
QString done_status(std::int64_t bytes, std::optional<bool> transparent);
QString failed_status();
QString stopped_status();

}  // namespace tarvo
