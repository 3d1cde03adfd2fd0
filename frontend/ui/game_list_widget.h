// The table of games: sorting and the search filter through a proxy,
// activation by double click or Enter, type-ahead on the file name, a column
// menu on the header and column widths that follow the view's width.
#pragma once
#include <QMap>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <functional>

class EmuGameList;

class GameListProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit GameListProxyModel(QObject *parent = nullptr);
    void setFilterText(const QString &text);
    QString filterText() const { return filter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString filter;
};

class GameListWidget : public QTableView {
    Q_OBJECT

public:
    explicit GameListWidget(EmuGameList *gameList, QWidget *parent = nullptr);

    void setFilterText(const QString &text);
    void refresh();
    void stretchColumns();
    GameListProxyModel *proxy() const { return proxyModel; }
    // Milliseconds from a monotonic clock; the type-ahead's timeout runs on it.
    void setClock(std::function<qint64()> clock) { now = std::move(clock); }
    void keyboardSearch(const QString &text) override;

signals:
    void entryActivated(const QString &path);

public slots:
    void onHeaderContextMenuRequested(const QPoint &point);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void activate(const QModelIndex &index);

    EmuGameList *gameList;
    GameListProxyModel *proxyModel;
    QString searchBuffer;
    qint64 searchStarted = -1;  // -1 until the first type-ahead
    std::function<qint64()> now;
    QMap<int, int> defaultColumnWidths;
};

// The widths of the visible columns: each default plus an equal share of
// the room left over (the last one also takes the remainder), never below
// `minimum`.
QVector<int> StretchedColumnWidths(const QVector<int> &defaults, int viewportWidth, int minimum);
