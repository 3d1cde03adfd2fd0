// Reading and writing the configuration file: the schema's rows and the
// binding tables, each through the accessor of its kind, in both
// directions.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>

#include "emu_config.h"
#include "emu_config_schema.h"
#include "host/files.h"
#include "platform/folders.h"

namespace {
// Far beyond any file this program writes; a larger one is not read.
constexpr int64_t kMaxFileBytes = 4 << 20;
// Marks a file that names the sound filters as the page does.
constexpr const char *kSoundFilterNamesKey = "SoundFilterNames";
constexpr const char *kSoundFilterNamesValue = "AsShown";

// A value as the user is shown it: bounded, on one line.
std::string Shown(const QString &text)
{
    QString line = text.simplified();
    return (line.size() > 40 ? line.left(40) + "..." : line).toStdString();
}

QString Number(double v) { return QString::number(v, 'g', 10); }

class KeyWalker {
public:
    KeyWalker(QSettings &settings, bool write, EmuConfig::FileReport *report)
        : s(settings), writing(write), report(report)
    {
    }

    void section(const char *name) { s.beginGroup(name); }
    void end() { s.endGroup(); }

    void value(const QString &key, bool &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toBool();
    }
    void value(const QString &key, int &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toInt();
    }
    void value(const QString &key, double &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toDouble();
    }
    void value(const QString &key, std::string &v)
    {
        if (writing)
            s.setValue(key, QString::fromStdString(v));
        else if (s.contains(key))
            v = s.value(key).toString().toStdString();
    }
    // Stored by name, read back without regard to case (also by the name
    // the page shows); a value outside the list is written as the
    // default's name, a name outside it keeps the value.
    void choice(const QString &key, int &v, const SettingRow &r, int defaultIndex)
    {
        std::span<const char *const> names = r.choices;
        if (writing) {
            int index = v >= 0 && v < int(names.size()) ? v : defaultIndex;
            s.setValue(key, QString(names[index]));
            return;
        }
        if (!s.contains(key))
            return;
        if (r.choices.data() == SoundFilterNames().data() && !s.contains(kSoundFilterNamesKey))
            names = EarlierSoundFilterNames();
        QString text = s.value(key).toString().trimmed();
        for (auto list : {names, r.shownNames})
            for (size_t i = 0; i < list.size(); i++)
                if (text.compare(QString(list[i]), Qt::CaseInsensitive) == 0) {
                    v = int(i);
                    return;
                }
        note(key, text, QString("not a name it may have, %1 kept").arg(names[std::clamp(v, 0, int(names.size()) - 1)]));
    }
    // A text that may hold only certain names takes the one named.
    void text(const QString &key, std::string &v, std::span<const char *const> allowed)
    {
        if (writing || allowed.empty() || !s.contains(key)) {
            value(key, v);
            return;
        }
        QString text = s.value(key).toString().trimmed();
        for (const char *name : allowed)
            if (text.compare(QString(name), Qt::CaseInsensitive) == 0) {
                v = name;
                return;
            }
        note(key, text, QString("not a name it may have, %1 kept").arg(QString::fromStdString(v)));
    }
    // A number outside what its page allows is brought to the nearest end;
    // text that is no number keeps the value.
    template <typename T>
    void number(const QString &key, T &v, SettingRange range)
    {
        if (writing || !s.contains(key)) {
            value(key, v);
            return;
        }
        QString text = s.value(key).toString().trimmed();
        bool ok = false;
        // Whole numbers are read wide, so that one too large for an int is
        // still brought to the nearest end.
        double read = std::is_same_v<T, int> ? double(text.toLongLong(&ok)) : text.toDouble(&ok);
        if (!ok || !std::isfinite(read)) {
            note(key, text, "not a number, " + Number(v) + " kept");
            return;
        }
        if constexpr (std::is_same_v<T, int>) {
            if (range.low > range.high)
                range = {double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())};
        }
        if (range.low <= range.high && (read < range.low || read > range.high)) {
            double used = std::clamp(read, range.low, range.high);
            note(key, text, QString(read < range.low ? "below %1, %1 used" : "above %1, %1 used").arg(Number(used)));
            read = used;
        }
        v = static_cast<T>(read);
    }
    // One row of the schema.
    void row(EmuConfig &c, const SettingRow &r)
    {
        std::visit(
            [&](const auto &field) {
                using T = std::decay_t<decltype(c.*field.member)>;
                if constexpr (std::is_same_v<T, int>) {
                    if (!r.choices.empty())
                        choice(r.key, c.*field.member, r, field.fallback);
                    else
                        number(r.key, c.*field.member, r.range);
                } else if constexpr (std::is_same_v<T, double>) {
                    number(r.key, c.*field.member, r.range);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    text(r.key, c.*field.member, r.choices);
                } else {
                    value(r.key, c.*field.member);
                }
            },
            r.field);
    }
    void value(const QString &key, EmuBinding &v)
    {
        if (writing) {
            s.setValue(key, QString::fromStdString(v.toConfigString()));
        } else if (s.contains(key)) {
            std::string text = s.value(key).toString().toStdString();
            v = EmuBinding::fromConfigString(text);
        }
    }
    void list(const QString &stem, std::vector<std::string> &entries)
    {
        int count = int(entries.size());
        value(stem + "Entries", count);
        if (!writing)
            entries.resize(std::clamp(count, 0, EmuConfig::kMaxListEntries));
        for (size_t i = 0; i < entries.size(); i++)
            value(stem + QString::number(i), entries[i]);
    }
    void slotKeys(const QString &stem, EmuConfig::Slots &bindings)
    {
        for (int i = 0; i < EmuConfig::kSlots; i++)
            value(stem + QString::number(i), bindings[i]);
    }
    void soundFilterNames()
    {
        if (writing)
            s.setValue(kSoundFilterNamesKey, kSoundFilterNamesValue);
    }

private:
    void note(const QString &key, const QString &text, const QString &what)
    {
        if (report)
            report->adjusted.push_back(key.toStdString() + "=" + Shown(text) + ": " + what.toStdString());
    }

    QSettings &s;
    bool writing;
    EmuConfig::FileReport *report;
};

// What the file at a path holds: read only when it is a regular file, of a
// bounded size (a FIFO, a folder or a device is never opened for reading).
enum class FileBytes { Missing, Read, Failed };

FileBytes ReadFileBytes(const std::string &path, QByteArray &bytes, std::string &why)
{
    bytes.resize(kMaxFileBytes + 1);
    CrvFileError error;
    int64_t n = CrvReadRawFile(path, reinterpret_cast<uint8_t *>(bytes.data()), size_t(bytes.size()), error);
    if (n < 0) {
        bytes.clear();
        if (error.problem == CrvFileProblem::Missing)
            return FileBytes::Missing;
        why = error.problem == CrvFileProblem::NotAFile ? "it is not a regular file" : error.reason;
        return FileBytes::Failed;
    }
    if (n > kMaxFileBytes) {
        bytes.clear();
        why = "it is larger than 4 MB";
        return FileBytes::Failed;
    }
    bytes.resize(n);
    return FileBytes::Read;
}

// The bytes of a file, put where Qt's INI reader takes them from.
class ParsedBytes {
public:
    explicit ParsedBytes(const QByteArray &bytes) : temp(QDir::tempPath() + "/pellucid-conf-XXXXXX")
    {
        whole = temp.open() && temp.write(bytes) == bytes.size() && temp.flush();
        if (!whole)
            why = "no copy of it could be made in " + QDir::tempPath().toStdString() + ": " +
                  temp.errorString().toStdString();
        else
            settings = std::make_unique<QSettings>(temp.fileName(), QSettings::IniFormat);
    }
    // Without its copy the file's keys are unknown, and no write may stand
    // in for them.
    bool ready() const { return whole; }
    const std::string &problem() const { return why; }
    QSettings &get() { return *settings; }
    bool damaged() const { return settings && settings->status() == QSettings::FormatError; }

private:
    QTemporaryFile temp;
    std::unique_ptr<QSettings> settings;
    bool whole = false;
    std::string why;
};

// A damaged file is kept aside, named with the date, before anything is
// written in its place; the copy's name, or empty when it could not be made.
std::string KeepDamagedCopy(const std::string &path, const QByteArray &bytes)
{
    // The same damage is kept once, however often the file is read or
    // written before it is replaced.
    static std::map<std::string, std::pair<QByteArray, std::string>> kept;
    auto it = kept.find(path);
    if (it != kept.end() && it->second.first == bytes)
        return it->second.second;
    const QString base =
        QString::fromStdString(path) + ".damaged-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss");
    QString copy = base;
    for (int n = 2; QFileInfo::exists(copy) && n < 100; n++)
        copy = base + "-" + QString::number(n);
    QSaveFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    kept[path] = {bytes, copy.toStdString()};
    return copy.toStdString();
}

// The file is written whole beside the old one and then put in its place,
// private to the user: it holds the achievements login.
class PrivateReplacement {
public:
    explicit PrivateReplacement(const QString &path) : target(path), temp(path + ".XXXXXX")
    {
        temp.setAutoRemove(true);
        if (!temp.open()) {
            why = temp.errorString().toStdString();
            return;
        }
        temp.close();
        ready = true;
    }
    bool isReady() const { return ready; }
    const std::string &error() const { return why; }
    QString path() const { return temp.fileName(); }
    bool commit()
    {
        QFile::setPermissions(temp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
            why = std::strerror(errno);
            return false;
        }
        temp.setAutoRemove(false);
        return true;
    }

private:
    QString target;
    QTemporaryFile temp;
    bool ready = false;
    std::string why;
};
}  // namespace

static void WalkKeys(EmuConfig &c, KeyWalker &k)
{
    // The schema's rows, a section at a time as they come.
    auto rows = [&](const char *section) {
        k.section(section);
        for (const SettingRow &r : SettingRows())
            if (std::strcmp(r.section, section) == 0)
                k.row(c, r);
    };
    rows("Operational");
    k.list("RecentlyUsed", c.recentlyUsed);
    k.list("LibraryFolder", c.libraryFolder);
    k.end();
    for (const char *section : {"General", "Display", "Sound", "Emulation", "Ports"}) {
        rows(section);
        if (std::strcmp(section, "Emulation") == 0)
            k.soundFilterNames();
        k.end();
    }

    for (int controller = 0; controller < EmuConfig::kControllers; controller++) {
        k.section(("Controller_" + std::to_string(controller)).c_str());
        for (int button = 0; button < EmuConfig::kControllerButtons; button++)
            k.slotKeys(snesButtonNames[button], c.controllerBindings[controller][button]);
        k.end();
    }
    k.section("MouseButtons");
    k.slotKeys("ClickL", c.mouseBindings[0]);
    k.slotKeys("ClickR", c.mouseBindings[1]);
    k.end();
    k.section("SuperscopeButtons");
    for (int input = 0; input < 5; input++)
        k.slotKeys(superscopeButtonNames[input], c.superscopeBindings[input]);
    k.end();
    k.section("Shortcuts");
    for (int i = 0; i < kShortcutCount; i++)
        k.slotKeys(shortcutNames()[i], c.shortcutBindings[i]);
    k.end();

    for (const char *section : {"Files", "Netplay", "RetroAchievements"}) {
        rows(section);
        k.end();
    }
}

bool EmuConfig::config(const std::string &path, bool write, FileReport *report)
{
    FileReport ignored;
    FileReport &r = report ? *report : ignored;
    QByteArray bytes;
    std::string why;
    FileBytes had = ReadFileBytes(path, bytes, why);
    if (!write) {
        if (had == FileBytes::Missing)
            return true;
        if (had == FileBytes::Failed) {
            r.problem = "The settings file " + path + " cannot be read (" + why +
                        "): the program runs on the default settings and leaves the file as it is.";
            return false;
        }
        ParsedBytes parsed(bytes);
        if (!parsed.ready()) {
            r.problem = "The settings file " + path + " cannot be read (" + parsed.problem() +
                        "): the program runs on the default settings and leaves the file as it is.";
            return false;
        }
        KeyWalker k(parsed.get(), false, &r);
        WalkKeys(*this, k);
        if (!parsed.damaged())
            return true;
        r.damagedCopy = KeepDamagedCopy(path, bytes);
        r.problem = "The settings file " + path + " has lines that cannot be read: what could be read is used";
        r.problem += r.damagedCopy.empty() ? ", and the damaged file could not be kept aside."
                                           : "; the damaged file is kept as " + r.damagedCopy + ".";
        return false;
    }

    // Never over a file that could not be read: it may hold what the user
    // would lose.
    if (had == FileBytes::Failed) {
        r.problem = "The settings cannot be saved to " + path + ": " + why + ".";
        return false;
    }
    QString target = QString::fromStdString(path);
    QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        r.problem = "The settings cannot be saved: the folder " + folder.toStdString() + " cannot be made.";
        return false;
    }
    PrivateReplacement replacement(target);
    if (!replacement.isReady()) {
        r.problem = "The settings cannot be saved to " + path + ": " + replacement.error() + ".";
        return false;
    }
    {
        QSettings settings(replacement.path(), QSettings::IniFormat);
        // Keys this program does not name stay in the file; what a damaged
        // file held beyond them is in its copy.
        if (had == FileBytes::Read) {
            ParsedBytes old(bytes);
            if (!old.ready()) {
                r.problem = "The settings cannot be saved to " + path + ": " + old.problem() + ".";
                return false;
            }
            if (old.damaged() && r.damagedCopy.empty()) {
                r.damagedCopy = KeepDamagedCopy(path, bytes);
                // What the reader could not take lives only in the file then.
                if (r.damagedCopy.empty()) {
                    r.problem = "The settings cannot be saved to " + path +
                                ": it has lines that cannot be read and no copy of it could be kept aside.";
                    return false;
                }
            }
            for (const QString &key : old.get().allKeys())
                if (!key.section('/', -1).isEmpty())
                    settings.setValue(key, old.get().value(key));
        }
        KeyWalker k(settings, true, nullptr);
        WalkKeys(*this, k);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            r.problem = "The settings cannot be saved to " + path + ": the new file could not be written.";
            return false;
        }
    }
    if (!replacement.commit()) {
        r.problem = "The settings cannot be saved to " + path + ": " + replacement.error() + ".";
        return false;
    }
    return true;
}

std::string EmuConfig::configDirectory() { return platform::ConfigDirectory(); }

std::string EmuConfig::configFilePath() { return configDirectory() + "/" + platform::kConfigFileName; }
