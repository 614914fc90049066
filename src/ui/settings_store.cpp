#include "ui/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "encode/encode_settings.h"
#include "ui/constants.h"
#include "ui/ini_encoded_value.h"
#include "ui/presets.h"
#include "ui/qt_text.h"

namespace tarvo {
namespace {

using Settings = RememberedSettings;

// Far more than the file ever holds; anything larger is not ours to read.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
// A path or a field is never longer; a longer value is taken as damage.
constexpr qsizetype kMaxTextChars = 4096;
// Beyond any screen, but within what every window system takes.
constexpr std::int64_t kMaxWindowSide = 16384;
constexpr std::int64_t kMaxWindowOffset = 1'000'000;

bool is_resolution_label(const QString& text) {
    const std::string label = to_utf8(text);
    return std::any_of(VIDEO_RES_PRESETS.begin(), VIDEO_RES_PRESETS.end(),
                       [&](const ResolutionChoice& row) { return row.label == label; });
}

bool is_preset_name(const QString& text) { return find_preset(to_utf8(text)) != nullptr; }

struct TextField {
    const char* key;
    QString Settings::*member;
    // Whether a text that reads is also one the field can hold; any text when null.
    bool (*allowed)(const QString&);
};

constexpr TextField kTextFields[] = {
    {"form/output_name", &Settings::output_name, nullptr},
    {"form/folder", &Settings::folder, nullptr},
    {"form/resolution", &Settings::resolution, is_resolution_label},
    {"form/target_mb", &Settings::target_mb, nullptr},
    {"form/video_kbps", &Settings::video_kbps, nullptr},
    {"form/audio_kbps", &Settings::audio_kbps, nullptr},
    {"presets/chosen", &Settings::preset, is_preset_name},
    {"dialogs/input_folder", &Settings::input_dialog_folder, nullptr},
    {"dialogs/save_folder", &Settings::folder_dialog_folder, nullptr},
    {"dialogs/queue_folder", &Settings::queue_dialog_folder, nullptr},
};

struct SwitchField {
    const char* key;
    bool Settings::*member;
};

constexpr SwitchField kSwitchFields[] = {
    {"form/keep_resolution", &Settings::keep_resolution},
    {"form/use_target", &Settings::use_target},
    {"form/two_pass", &Settings::two_pass},
    {"form/row_mt", &Settings::row_mt},
    {"advanced/fit_target", &Settings::fit_target},
    {"window/maximized", &Settings::maximized},
};

constexpr const char* kSpeedKey = "form/speed";
constexpr const char* kWidthKey = "window/width";
constexpr const char* kHeightKey = "window/height";
constexpr const char* kXKey = "window/x";
constexpr const char* kYKey = "window/y";

// Only plain text counts: the INI reader also makes lists, byte arrays and decoded objects
// of what it finds, none of which a field can hold.
std::optional<QString> text_value(const QSettings& file, const char* key) {
    const QVariant value = file.value(QLatin1String(key));
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    QString text = value.toString();
    if (text.size() > kMaxTextChars) return std::nullopt;
    // A NUL would cut a path short where the system reads it; every other character a name
    // can hold (a folder's tab among them) comes back as the window wrote it.
    if (text.contains(QChar(u'\0'))) return std::nullopt;
    return text;
}

// Values this process wrote itself come back as they were given (QSettings keeps them);
// values read from the file are text.
std::optional<bool> switch_value(const QSettings& file, const char* key) {
    const QVariant value = file.value(QLatin1String(key));
    if (value.metaType().id() == QMetaType::Bool) return value.toBool();
    const std::optional<QString> text = text_value(file, key);
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return std::nullopt;
}

std::optional<std::int64_t> whole_value(const QSettings& file, const char* key, std::int64_t lowest,
                                        std::int64_t highest) {
    const QVariant value = file.value(QLatin1String(key));
    std::optional<std::int64_t> number;
    if (value.metaType().id() == QMetaType::Int || value.metaType().id() == QMetaType::LongLong) {
        number = value.toLongLong();
    } else if (const std::optional<QString> text = text_value(file, key)) {
        number = parse_whole(to_utf8(*text));
    }
    if (!number || *number < lowest || *number > highest) return std::nullopt;
    return number;
}

bool holds_encoded_value(const QString& path) {
    QFile file(path);
    // One that cannot be opened is one QSettings cannot read either.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    return ini_holds_encoded_value(std::string_view(bytes.constData(), bytes.size()));
}

// A file that cannot be a settings file of ours is not given to QSettings at all: a pipe or
// a device would block the start, a huge file would stall it, and a value it would decode as
// an object could crash it.
bool readable_settings_file(const QFileInfo& info) {
    return info.exists() && info.isFile() && info.size() <= kMaxFileBytes &&
           !holds_encoded_value(info.filePath());
}

// A field's text as it is written: Qt writes a NUL as an encoded value, which no read takes
// (and the check of the file calls damage), and its reader drops a leading byte order mark,
// after which a text could read as another, or as damage.
QString text_to_write(QString text) {
    if (text.contains(QChar(u'\0'))) return {};
    while (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// Every key the file is to hold, with its value, in one place for writing and comparing.
std::vector<std::pair<const char*, QVariant>> file_entries(const Settings& from) {
    std::vector<std::pair<const char*, QVariant>> entries;
    for (const TextField& field : kTextFields) {
        entries.emplace_back(field.key, text_to_write(from.*field.member));
    }
    for (const SwitchField& field : kSwitchFields) {
        entries.emplace_back(field.key, from.*field.member);
    }
    entries.emplace_back(kSpeedKey, from.speed);
    if (from.window_size) {
        entries.emplace_back(kWidthKey, from.window_size->width());
        entries.emplace_back(kHeightKey, from.window_size->height());
    }
    if (from.window_position) {
        entries.emplace_back(kXKey, from.window_position->x());
        entries.emplace_back(kYKey, from.window_position->y());
    }
    return entries;
}

// Whether the file, one readable_settings_file takes, already holds exactly these keys with
// these values (as the text they are stored as), and nothing else: then writing it again
// would change nothing.
bool file_holds(const QFileInfo& info,
                const std::vector<std::pair<const char*, QVariant>>& entries) {
    const QSettings file(info.filePath(), QSettings::IniFormat);
    if (file.status() != QSettings::NoError) return false;
    if (file.allKeys().size() != static_cast<qsizetype>(entries.size())) return false;
    return std::all_of(entries.begin(), entries.end(), [&](const auto& entry) {
        const QVariant stored = file.value(QLatin1String(entry.first));
        return stored.metaType().id() == QMetaType::QString &&
               stored.toString() == entry.second.toString();
    });
}

}  // namespace

QString remembered_settings_file() {
    // Qt reads XDG_CONFIG_HOME on Linux only; honoured everywhere, it keeps the window's tests
    // (which set it) from the user's own settings on Windows too.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
#ifdef _WIN32
    const QString elsewhere =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#else
    // A relative value does not count (the desktop's rules for the variable); Qt would take
    // it relative to the folder the program was started in.
    const QString elsewhere = QDir::homePath() + QStringLiteral("/.config");
#endif
    const QString base = QDir::isAbsolutePath(xdg) ? xdg : elsewhere;
    if (base.isEmpty()) return {};
    return base + QStringLiteral("/Alvenna/Tarvo Studio.conf");
}

void read_remembered_settings(Settings& into) {
    const QString path = remembered_settings_file();
    if (path.isEmpty() || !readable_settings_file(QFileInfo(path))) return;
    const QSettings file(path, QSettings::IniFormat);

    for (const TextField& field : kTextFields) {
        const std::optional<QString> text = text_value(file, field.key);
        if (text && (!field.allowed || field.allowed(*text))) into.*field.member = *text;
    }
    for (const SwitchField& field : kSwitchFields) {
        if (const std::optional<bool> on = switch_value(file, field.key)) into.*field.member = *on;
    }
    if (const auto speed = whole_value(file, kSpeedKey, lowest_speed, highest_speed)) {
        into.speed = static_cast<int>(*speed);
    }

    const auto width = whole_value(file, kWidthKey, 1, kMaxWindowSide);
    const auto height = whole_value(file, kHeightKey, 1, kMaxWindowSide);
    if (width && height)
        into.window_size = QSize(static_cast<int>(*width), static_cast<int>(*height));
    const auto x = whole_value(file, kXKey, -kMaxWindowOffset, kMaxWindowOffset);
    const auto y = whole_value(file, kYKey, -kMaxWindowOffset, kMaxWindowOffset);
    if (x && y) into.window_position = QPoint(static_cast<int>(*x), static_cast<int>(*y));
}

bool write_remembered_settings(const Settings& from) {
    const QString path = remembered_settings_file();
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return false;
    const auto entries = file_entries(from);
    // Most closes change nothing; rewriting would lock, write and flush the file to disk twice.
    const bool readable = readable_settings_file(info);
    if (readable && file_holds(info, entries)) return true;
    // Rather than have QSettings read it first, a file it must not read is simply replaced.
    if (info.exists() && !readable && !QFile::remove(path)) return false;
    // QSettings waits for its lock file without end: one that cannot be taken (another copy
    // writing, or a lock left where it cannot be cleared) would hold the close. Waited for a
    // second at most here; a lock held longer means this close writes nothing.
    if (!QDir().mkpath(info.absolutePath())) return false;
    if (!QLockFile(path + QStringLiteral(".lock")).tryLock(1000)) return false;

    QSettings file(path, QSettings::IniFormat);
    // Whatever else the file held (damage, keys of no use) goes.
    file.clear();
    for (const auto& [key, value] : entries) file.setValue(QLatin1String(key), value);
    file.sync();
    // A format error only says what the old file was like; the new one has been written.
    return file.status() != QSettings::AccessError;
}

}  // namespace tarvo
