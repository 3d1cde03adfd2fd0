// Reading and writing the configuration file: the schema's rows and the
// binding tables, each through the accessor of its kind, in both
// directions.
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <type_traits>
#include <variant>

#include "emu_config.h"
#include "emu_config_schema.h"
#include "platform/folders.h"

namespace {
class KeyWalker {
public:
    KeyWalker(QSettings &settings, bool write) : s(settings), writing(write) {}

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
    // Stored by name, read back without regard to case; a value outside the
    // list is written as the default's name.
    void value(const QString &key, int &v, std::span<const char *const> names, int defaultIndex)
    {
        int count = int(names.size());
        if (writing) {
            int index = v >= 0 && v < count ? v : defaultIndex;
            s.setValue(key, QString(names[index]));
            return;
        }
        if (!s.contains(key))
            return;
        QString text = s.value(key).toString().toLower();
        for (int i = 0; i < count; i++)
            if (QString(names[i]).toLower() == text) {
                v = i;
                return;
            }
    }
    // One row of the schema.
    void row(EmuConfig &c, const SettingRow &r)
    {
        std::visit(
            [&](const auto &field) {
                using T = std::decay_t<decltype(c.*field.member)>;
                if constexpr (std::is_same_v<T, int>) {
                    if (!r.choices.empty()) {
                        value(r.key, c.*field.member, r.choices, field.fallback);
                        return;
                    }
                }
                value(r.key, c.*field.member);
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

private:
    QSettings &s;
    bool writing;
};

// The file is written whole beside the old one and then put in its place,
// private to the user: it holds the achievements login.
class PrivateReplacement {
public:
    explicit PrivateReplacement(const QString &path) : target(path), temp(path + ".XXXXXX")
    {
        temp.setAutoRemove(true);
        if (!temp.open())
            return;
        // Keys this program does not name stay in the file.
        QFile old(target);
        if (old.open(QIODevice::ReadOnly))
            temp.write(old.readAll());
        temp.close();
        ready = temp.error() == QFileDevice::NoError;
    }
    bool isReady() const { return ready; }
    QString path() const { return temp.fileName(); }
    bool commit()
    {
        QFile::setPermissions(temp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        temp.setAutoRemove(false);
        return true;
    }

private:
    QString target;
    QTemporaryFile temp;
    bool ready = false;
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

bool EmuConfig::config(const std::string &path, bool write)
{
    QString target = QString::fromStdString(path);
    if (!write) {
        QSettings settings(target, QSettings::IniFormat);
        KeyWalker k(settings, false);
        WalkKeys(*this, k);
        return settings.status() == QSettings::NoError;
    }

    PrivateReplacement replacement(target);
    if (!replacement.isReady())
        return false;
    {
        QSettings settings(replacement.path(), QSettings::IniFormat);
        KeyWalker k(settings, true);
        WalkKeys(*this, k);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    return replacement.commit();
}

std::string EmuConfig::configDirectory() { return platform::ConfigDirectory(); }

std::string EmuConfig::configFilePath() { return configDirectory() + "/" + platform::kConfigFileName; }
