/*
 * Builds the game library table. scan walks the library folders recursively and reuses a cached
 * entry when a file's size and modification time are unchanged; otherwise it reads the file's
 * header. It then swaps the new list in with a model reset and writes the cache back. Play
 * statistics live in the same cache file: each scan carries them over by path, and addPlayTime
 * updates them and rewrites the cache at once. Because scan lets events run, play time booked
 * during a scan is queued as bookings and added to the list that scan installs.
 */
#include "emu_game_list.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <vector>

#include "emu_application.h"
#include "emu_config.h"
#include "game_header.h"
#include "host/cartridge.h"

namespace {
// Plain files of this size or more (2^31 bytes) are not read, so they become invalid entries that
// scan drops; zip files are bounded by their buffer instead.
constexpr qint64 kLargestPlainFile = qint64(1) << 31;
// After about this many milliseconds of work, scan lets queued non-input events run, so the window
// keeps painting during a long scan.
constexpr int kEventSliceMs = 50;

// The field order here must match operator>> exactly, and loadCache rejects a file of any other
// CacheVersion, so changing the layout needs a new version.
QDataStream &operator<<(QDataStream &out, const GameEntry &e)
{
    out << e.path << e.title << e.region << e.serial << e.company << e.extension << e.fileSize << e.modifiedTime
        << e.crc32 << quint8(e.valid ? 1 : 0) << e.playTime << e.lastPlayed;
    return out;
}

QDataStream &operator>>(QDataStream &in, GameEntry &e)
{
    quint8 valid = 0;
    in >> e.path >> e.title >> e.region >> e.serial >> e.company >> e.extension >> e.fileSize >> e.modifiedTime >>
        e.crc32 >> valid >> e.playTime >> e.lastPlayed;
    e.valid = valid != 0;
    return in;
}
}  // namespace

// Below 1024 bytes the size is shown in whole bytes, from 1048576 up in MB with two decimals, and
// in between in KB with one decimal: 1536 gives "1.5 KB" and 1048576 gives "1.00 MB".
QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + " B";
    if (bytes >= 0x100000)
        return QString::number(double(bytes) / 1048576.0, 'f', 2) + " MB";
    return QString::number(double(bytes) / 1024.0, 'f', 1) + " KB";
}

// Zero or negative means never played. Below a minute only whole seconds show, so 500 ms gives 0
// seconds. From an hour on it shows hours plus the minutes left over: 3900000 ms is 1 hour, and 65
// % 60 = 5 minutes.
QString formatPlayTime(qint64 ms)
{
    if (ms <= 0)
        return EmuGameList::tr("Never");
    if (ms < 60000)
        return EmuGameList::tr("%n second(s)", nullptr, int(ms / 1000));
    if (ms < 3600000)
        return EmuGameList::tr("%n minute(s)", nullptr, int(ms / 60000));
    return EmuGameList::tr("%n hour(s)", nullptr, int(ms / 3600000)) + " " +
           EmuGameList::tr("%n minute(s)", nullptr, int((ms / 60000) % 60));
}

// Zero or negative is Never; otherwise the local date, day first.
QString formatLastPlayed(qint64 ms)
{
    if (ms <= 0)
        return EmuGameList::tr("Never");
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString("dd-MM-yyyy");
}

EmuGameList::EmuGameList(QObject *parent) : QAbstractTableModel(parent) {}

int EmuGameList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(entries.size()); }

int EmuGameList::columnCount(const QModelIndex &) const { return ColumnCount; }

QVariant EmuGameList::data(const QModelIndex &index, int role) const
{
    // Rows outside the list give an empty value instead of reaching into entries.
    if (!index.isValid() || index.row() < 0 || index.row() >= entries.size())
        return {};
    const GameEntry &e = entries[index.row()];
    if (role == Qt::ToolTipRole) {
        // A tool tip with something tag-like in its first line is read as
        // markup, and a file name may hold one: it is always markup, with
        // the path escaped.
        return QString("<p style='white-space:pre'>%1<br>CRC32: %2</p>")
            .arg(e.path.toHtmlEscaped(), QString::number(e.crc32, 16).toUpper());
    }
    if (role == PathRole)
        return e.path;
    // Size, Time Played and Last Played sort by their raw numbers, since their texts would sort as
    // strings ("10.0 KB" before "9.0 KB"); the other columns sort by display text.
    if (role == SortRole) {
        switch (index.column()) {
        case 3: return e.fileSize;
        case 5: return e.playTime;
        case 6: return e.lastPlayed;
        default: return data(index, Qt::DisplayRole);
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    // These column numbers must stay in step with headerData and with the SortRole cases.
    switch (index.column()) {
    // This is the file name after the last slash. For a path without a slash, lastIndexOf gives
    // -1, so mid(0) returns the whole path.
    case 0: return e.path.mid(e.path.lastIndexOf('/') + 1);
    case 1: return e.title;
    case 2: return e.region;
    case 3: return formatFileSize(e.fileSize);
    case 4: return e.company;
    case 5: return formatPlayTime(e.playTime);
    case 6: return formatLastPlayed(e.lastPlayed);
    case 7: return e.serial;
    default: return {};
    }
}

QVariant EmuGameList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0: return tr("File Title");
    case 1: return tr("Title");
    case 2: return tr("Region");
    case 3: return tr("Size");
    case 4: return tr("Company");
    case 5: return tr("Time Played");
    case 6: return tr("Last Played");
    case 7: return tr("Serial");
    default: return {};
    }
}

void EmuGameList::setFolders(const QStringList &folders) { folderList = folders; }

const GameEntry *EmuGameList::entryAt(int row) const
{
    if (row < 0 || row >= entries.size())
        return nullptr;
    return &entries[row];
}

// Returns every readable file that matches the ROM name filters, searched recursively under each
// folder; empty folder entries and ones that are not directories are skipped.
QStringList EmuGameList::collectPaths() const
{
    QStringList paths;
    const QStringList patterns = romNameFilters();
    for (const QString &folder : folderList) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QDirIterator it(folder, patterns, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString path = it.next();
            if (QFileInfo(path).isFile())
                paths << path;
        }
    }
    return paths;
}

void EmuGameList::scan()
{
    const QStringList paths = collectPaths();
    // The cache is read before any file is, so bookings made from here on are missing from it.
    const QMap<QString, GameEntry> cache = loadCache();
    QVector<GameEntry> fresh;
    fresh.reserve(paths.size());
    // Bookings numbered from here on were made during this scan; earlier ones were already in the
    // cache it just read.
    const quint64 firstBooking = bookingSequence;
    // This is a counter, not a flag, because a scan started while this one waits in processEvents
    // nests inside it.
    scansRunning++;

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < paths.size(); i++) {
        const QString &path = paths[i];
        emit scanProgress(i + 1, int(paths.size()));
        QFileInfo info(path);
        qint64 size = info.size();
        qint64 modified = info.lastModified().toMSecsSinceEpoch();

        auto cached = cache.constFind(path);
        GameEntry entry;
        // Cached header data is reused only when both size and modification time match; any change
        // means reading the file again.
        if (cached != cache.constEnd() && cached->fileSize == size && cached->modifiedTime == modified)
            entry = *cached;
        else
            entry = readGameEntry(path);
        // Play statistics follow the path even when the file changed and was read again.
        if (cached != cache.constEnd()) {
            entry.playTime = cached->playTime;
            entry.lastPlayed = cached->lastPlayed;
        }
        // Files that could not be read are left out, so they are not cached and are tried again on
        // each scan.
        if (entry.valid)
            fresh.append(entry);

        if (timer.elapsed() >= kEventSliceMs) {
            // User input stays queued, but other events run, including ones that call addPlayTime
            // or start another scan.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            timer.restart();
        }
    }

    // Each booking made since this scan began adds its time to the first fresh entry with its
    // path.
    for (const Booking &b : std::as_const(bookings)) {
        if (b.sequence < firstBooking)
            continue;
        for (GameEntry &e : fresh)
            if (e.path == b.path) {
                e.playTime += b.ms;
                e.lastPlayed = b.when;
                break;
            }
    }
    // Only the last scan to finish clears bookings, because an outer scan that started earlier
    // still needs those made during an inner one.
    if (--scansRunning == 0)
        bookings.clear();

    // The reset tells views the whole list changed, and the swap leaves the old list in fresh to
    // be freed.
    beginResetModel();
    entries.swap(fresh);
    endResetModel();
    // The cache then holds the list just installed, with its bookings added.
    saveCache(entries);
    emit scanFinished(int(entries.size()));
}

// Returns an entry with valid false when the file cannot be read, is too large or is empty; path,
// size, time and extension are filled either way. A subclass can replace how files are read.
GameEntry EmuGameList::readGameEntry(const QString &path)
{
    GameEntry e;
    e.path = path;
    QFileInfo info(path);
    e.fileSize = info.size();
    e.modifiedTime = info.lastModified().toMSecsSinceEpoch();
    e.extension = info.suffix().toLower();

    QByteArray bytes;
    if (e.extension == "zip") {
        // Its own buffer and header record: the running game's loader
        // state is not touched, and the image is bounded by the buffer.
        std::vector<uint8_t> buffer(kMaxImageSize);
        int32_t size = 0;
        CrvCopierHeaderInfo headers = {};
        // A load failure, an empty image or a size beyond the buffer leaves the entry invalid.
        if (!CrvLoadROMFromZip(path.toUtf8().constData(), &size, buffer.data(), &headers) || size <= 0 ||
            uint32_t(size) > kMaxImageSize)
            return e;
        bytes = QByteArray(reinterpret_cast<const char *>(buffer.data()), size);
    } else {
        if (e.fileSize >= kLargestPlainFile)
            return e;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return e;
        bytes = file.readAll();
    }
    if (bytes.isEmpty())
        return e;

    // Valid only means some bytes were read; the header fields are whatever ReadGameHeaderFields
    // finds in them.
    e.valid = true;
    GameHeaderFields f = ReadGameHeaderFields(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
    e.title = f.title;
    e.region = f.region;
    e.serial = f.serial;
    e.company = f.company;
    e.crc32 = f.crc32;
    return e;
}

// Only the first entry with this path is updated, and an unknown path changes nothing. The cache
// is rewritten at once, and only the Time Played and Last Played cells are reported as changed.
void EmuGameList::addPlayTime(const QString &path, qint64 ms)
{
    for (int row = 0; row < entries.size(); row++) {
        GameEntry &e = entries[row];
        if (e.path != path)
            continue;
        e.playTime += ms;
        e.lastPlayed = QDateTime::currentMSecsSinceEpoch();
        // A running scan has read the old cache, so the time is also booked for it to add to the
        // list it installs.
        if (scansRunning > 0)
            bookings.append({bookingSequence++, path, ms, e.lastPlayed});
        saveCache(entries);
        emit dataChanged(index(row, 5), index(row, 6), {});
        return;
    }
}

QString EmuGameList::cachePath()
{
    return QString::fromStdString(EmuConfig::configDirectory()) + "/gamelist_cache.dat";
}

// A missing file, or one with another magic or version, gives an empty map, so every file is read
// again and play statistics start from zero. Reading stops once the stream reports a failure, even
// if the stored count says more.
QMap<QString, GameEntry> EmuGameList::loadCache()
{
    QMap<QString, GameEntry> map;
    QFile file(cachePath());
    if (!file.open(QIODevice::ReadOnly))
        return map;
    QDataStream in(&file);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != CacheMagic || version != CacheVersion)
        return map;
    in >> count;
    for (quint32 i = 0; i < count; i++) {
        if (in.status() != QDataStream::Ok)
            break;
        GameEntry e;
        in >> e;
        map.insert(e.path, e);
    }
    return map;
}

void EmuGameList::saveCache(const QVector<GameEntry> &entries)
{
    // Written beside and renamed over, so a crash keeps the old statistics.
    QSaveFile file(cachePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    // The header is the magic, the version and then the entry count, each a quint32, in the order
    // loadCache reads them.
    out << CacheMagic << CacheVersion << quint32(entries.size());
    for (const GameEntry &e : entries)
        out << e;
    // On a write error the temporary file is dropped and the previous cache stays.
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
