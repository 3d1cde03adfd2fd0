// The game library's model: one row per game file under the library
// folders, with what its header says, its play statistics, and a cache file
// so unchanged files are not read again.
#pragma once
#include <QAbstractTableModel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

struct GameEntry {
    QString path;
    QString title;
    QString region;
    QString serial;
    QString company;
    QString extension;
    qint64 fileSize = 0;
    qint64 modifiedTime = 0;
    quint32 crc32 = 0;
    bool valid = false;
    qint64 playTime = 0;
    qint64 lastPlayed = 0;
};

QString formatFileSize(qint64 bytes);
QString formatPlayTime(qint64 ms);
QString formatLastPlayed(qint64 ms);

class EmuGameList : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int PathRole = Qt::UserRole + 1;
    // Numbers behind the Size, Time Played and Last Played texts, so that
    // those columns sort by value.
    static constexpr int SortRole = Qt::UserRole + 2;
    static constexpr int ColumnCount = 8;
    static constexpr quint32 CacheMagic = 0x43525647;  // "CRVG"
    static constexpr quint32 CacheVersion = 3;

    explicit EmuGameList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setFolders(const QStringList &folders);
    QStringList folders() const { return folderList; }
    void scan();
    const GameEntry *entryAt(int row) const;
    void addPlayTime(const QString &path, qint64 ms);

    static QString cachePath();
    static QMap<QString, GameEntry> loadCache();
    static void saveCache(const QVector<GameEntry> &entries);

signals:
    void scanProgress(int done, int total);
    void scanFinished(int count);

protected:
    virtual GameEntry readGameEntry(const QString &path);

private:
    struct Booking {
        quint64 sequence;
        QString path;
        qint64 ms;
        qint64 when;
    };

    QStringList collectPaths() const;

    QVector<GameEntry> entries;
    QStringList folderList;
    // Play time booked while a scan runs, added to the list that scan
    // installs (it read the cache before the booking was written).
    QVector<Booking> bookings;
    quint64 bookingSequence = 0;
    int scansRunning = 0;
};
