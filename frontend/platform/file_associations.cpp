/*
 * Registers the program as a desktop handler for ROM file types, or undoes that registration. It
 * writes a hidden application entry and icons under the user's data folder. It also edits the
 * user's mimeapps.list so that each type's line in the added-associations section lists that
 * entry. Files are written whole through QSaveFile. Install and removal share the entry name, the
 * type list and the icon sizes, so removal finds exactly what install wrote.
 */
#include "file_associations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

// The icon is a resource of this static library: naming it keeps it linked.
static void InitIconResources() { Q_INIT_RESOURCE(pellucid); }

namespace {
const QString kDesktopFile = "pellucid.desktop";
const QString kAddedSection = "[Added Associations]";

// The file types of the extensions, without the catch-all type that would
// offer the program for every unknown file.
QStringList MimeTypes(const std::vector<std::string> &extensions)
{
    QMimeDatabase db;
    QStringList types;
    for (const std::string &extension : extensions) {
        // A made-up file name with the extension is matched by extension alone, so no file has to
        // exist. Duplicate types from different extensions are listed once.
        QMimeType type = db.mimeTypeForFile("file." + QString::fromStdString(extension), QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault() && !types.contains(type.name()))
            types << type.name();
    }
    return types;
}

bool WriteWhole(const QString &path, const QByteArray &data)
{
    // The parent folders are created first. QSaveFile writes to a temporary file and replaces the
    // target only on commit, so a failed write leaves the old file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

// Adds or takes out our desktop file in the list of each type, keeping
// every other line and every other program's entry as it was.
void EditMimeApps(const QString &path, const QStringList &types, bool add)
{
    QFile file(path);
    QStringList lines;
    // A missing or unreadable file is treated as empty.
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    // A final newline would split into a trailing empty line; it is dropped here and put back when
    // the file is written.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The section runs from its header line to the next line starting with '[', or to the end of
    // the file.
    int section = -1, end = int(lines.size());
    for (int i = 0; i < lines.size(); i++) {
        QString trimmed = lines[i].trimmed();
        if (section < 0 && trimmed == kAddedSection) {
            section = i;
        } else if (section >= 0 && trimmed.startsWith('[')) {
            end = i;
            break;
        }
    }
    // With no section, removing has nothing to do. Adding appends the header, after a blank
    // separator line unless the file is empty or already ends blank.
    if (section < 0) {
        if (!add)
            return;
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kAddedSection;
        section = int(lines.size()) - 1;
        end = int(lines.size());
    }

    for (const QString &type : types) {
        int found = -1;
        for (int i = section + 1; i < end; i++)
            if (lines[i].section('=', 0, 0).trimmed() == type) {
                found = i;
                break;
            }
        QStringList programs;
        if (found >= 0)
            programs = lines[found].section('=', 1).split(';', Qt::SkipEmptyParts);
        bool listed = programs.contains(kDesktopFile);
        // A type already in the wanted state is left untouched. A line is therefore never inserted
        // when removing, because an unlisted entry is already the wanted state.
        if (add == listed)
            continue;
        if (add)
            programs << kDesktopFile;
        else
            programs.removeAll(kDesktopFile);
        // Example: "application/x-foo=other.desktop;" gains this program's entry after the other
        // program's, and each list keeps a trailing ';'.
        QString line = type + "=" + programs.join(';') + ";";
        if (found < 0) {
            // A new line goes at the end of the section, and `end` moves with it, so later types
            // are still searched inside the section.
            lines.insert(end, line);
            end++;
        } else if (programs.isEmpty()) {
            // A line left with no programs is removed, and the section's end shrinks by one.
            lines.removeAt(found);
            end--;
        } else {
            lines[found] = line;
        }
    }
    WriteWhole(path, (lines.join('\n') + '\n').toUtf8());
}
// The sizes the icon theme gets: the entry's "Icon=pellucid" is looked up
// there, in the user's own hicolor folder.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

QString IconPath(const QString &dataHome, int size)
{
    // The size fills both %1 places, so 48 gives the 48x48 folder of the user's hicolor theme.
    return dataHome + QString("/icons/hicolor/%1x%1/apps/pellucid.png").arg(size);
}

void InstallIcons(const QString &dataHome)
{
    // The static local runs the resource registration once, on the first install.
    static const bool resourcesReady = (InitIconResources(), true);
    (void)resourcesReady;
    QImage icon(":/icons/corvid.png");
    // Without the embedded image, no icon is written at all.
    if (icon.isNull())
        return;
    for (int size : kIconSizes) {
        QString path = IconPath(dataHome, size);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        // The image is stretched to each square size and saved as PNG through a save file, so a
        // half-written icon is never left in place.
        icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&file, "PNG");
        file.commit();
    }
}

void RemoveIcons(const QString &dataHome)
{
    for (int size : kIconSizes)
        QFile::remove(IconPath(dataHome, size));
}
}  // namespace

namespace platform {

// Builds the Exec value in two passes. The first quotes the path as one argument,
// backslash-escaping '"', '`', '$' and '\' and doubling '%' so the path holds no field code. The
// second escapes backslashes and control characters for the string value. Example: /a b$/x becomes
// "/a b\$/x" and then "/a b\\$/x" %f, where %f passes one file.
std::string DesktopExecLine(const std::string &program)
{
    // Quoted as an argument, then escaped as a string value.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += "\"";
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value + " %f";
}

void RegisterFileAssociations(bool enable, const std::vector<std::string> &extensions, const std::string &program,
                              const std::string &dataHome, const std::string &configHome)
{
    QString entry = QString::fromStdString(dataHome) + "/applications/" + kDesktopFile;
    QString mimeApps = QString::fromStdString(configHome) + "/mimeapps.list";
    QStringList types = MimeTypes(extensions);

    // Removal takes out the entry, the icons and this program's name from each type's line,
    // leaving other programs' entries in place.
    if (!enable) {
        QFile::remove(entry);
        RemoveIcons(QString::fromStdString(dataHome));
        EditMimeApps(mimeApps, types, false);
        return;
    }
    InstallIcons(QString::fromStdString(dataHome));

    // NoDisplay hides the entry from application menus while it still handles the types. An empty
    // type list leaves MimeType empty.
    QString text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Corvid\n"
        "Comment=Corvid ROM\n"
        "Exec=" +
        QString::fromStdString(DesktopExecLine(program)) +
        "\n"
        "Icon=pellucid\n"
        "Terminal=false\n"
        "NoDisplay=true\n"
        "Categories=Game;Emulator;\n"
        "MimeType=" +
        (types.isEmpty() ? QString() : types.join(';') + ";") + "\n";
    WriteWhole(entry, text.toUtf8());
    // The entry is written before the type lines that name it.
    EditMimeApps(mimeApps, types, true);
}

}  // namespace platform

bool registerFileAssociations(bool enable, const std::vector<std::string> &extensions)
{
    // Qt's generic data and config locations give the user's data and config folders, and the
    // program path is this executable's own path. The result is true in every case; failures
    // inside are not reported.
    std::string dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    std::string configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    platform::RegisterFileAssociations(enable, extensions, QCoreApplication::applicationFilePath().toStdString(),
                                       dataHome, configHome);
    return true;
}
