/*
 * Shows the game list in a sortable, filterable table. GameListProxyModel sits between EmuGameList
 * and the view, so every index the view hands out must go through mapToSource before it reaches
 * the list. Activation by double click or Enter emits the entry's path. Type-ahead runs on an
 * injectable millisecond clock. Column widths start from fixed defaults and are re-stretched
 * across the viewport after every resize and every column toggle from the header menu.
 */
#include "game_list_widget.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "emu_game_list.h"
#include "settings/emu_themes.h"

namespace {
// One width per model column, in column order; the constructor applies them and records what the
// view kept.
const int kDefaultWidths[EmuGameList::ColumnCount] = {500, 350, 90, 80, 140, 110, 110, 100};
constexpr qint64 kTypeAheadMs = 1000;

// Paints the section under the mouse itself, in the theme's colours.
class GameListHeaderView : public QHeaderView {
public:
    GameListHeaderView(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent) {}

protected:
    // Only the section the mouse left and the one it entered are repainted; logicalIndexAt gives
    // -1 off any section, which clears the hover without painting a new one.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QPointF pos = event->position();
        int along = qRound(orientation() == Qt::Horizontal ? pos.x() : pos.y());
        int section = logicalIndexAt(along);
        if (section != hoveredSection) {
            int old = hoveredSection;
            hoveredSection = section;
            if (old >= 0)
                updateSection(old);
            if (section >= 0)
                updateSection(section);
        }
        QHeaderView::mouseMoveEvent(event);
    }

    // Leaving the header clears the hover so no section stays highlighted.
    void leaveEvent(QEvent *event) override
    {
        if (hoveredSection != -1) {
            int old = hoveredSection;
            hoveredSection = -1;
            updateSection(old);
        }
        QHeaderView::leaveEvent(event);
    }

    void paintSection(QPainter *painter, const QRect &rect, int section) const override
    {
        // Sections that are not hovered, and invalid rects, get the style's normal painting.
        if (section != hoveredSection || !rect.isValid()) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        const ThemeColors &colors = currentThemeColors();
        painter->save();
        painter->fillRect(rect, colors.bgElevated);
        painter->setPen(colors.border);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = section;
        // The arrow is drawn only on the sorted section, with ascending order mapped to SortDown.
        if (isSortIndicatorShown() && sortIndicatorSection() == section) {
            option.sortIndicator =
                sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
            QStyleOptionHeader arrow = option;
            arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &option, this);
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        }
        QRect textRect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
        // Falls back to a 10-pixel inset when the style returns no label rect.
        if (textRect.isEmpty())
            textRect = rect.adjusted(10, 0, -10, 0);
        QFont font = this->font();
        font.setWeight(QFont::Weight(600));
        font.setPointSize(9);
        painter->setFont(font);
        painter->setPen(colors.accent);
        QString text = model() ? model()->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
        painter->drawText(textRect, int(defaultAlignment()), text);
        painter->restore();
    }

private:
    int hoveredSection = -1;
};

// Milliseconds since the first call, when the static timer starts, so only differences between
// calls mean anything.
qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
}  // namespace

GameListProxyModel::GameListProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sizes, play times and dates sort by their numbers, not their texts.
    setSortRole(EmuGameList::SortRole);
}

void GameListProxyModel::setFilterText(const QString &text)
{
    filter = text.trimmed();
    // Re-runs filterAcceptsRow over every source row with the new text.
    invalidate();
}

// Matches the text anywhere in column 0's display text, ignoring case; an empty filter keeps every
// row.
bool GameListProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (filter.isEmpty())
        return true;
    QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, Qt::DisplayRole).toString().contains(filter, Qt::CaseInsensitive);
}

QVector<int> StretchedColumnWidths(const QVector<int> &defaults, int viewportWidth, int minimum)
{
    QVector<int> widths;
    if (defaults.isEmpty())
        return widths;
    int sum = 0;
    for (int w : defaults)
        sum += w;
    int count = int(defaults.size());
    // For example, defaults {100, 200, 300} in a 610-pixel viewport give extra 10, share 3 and
    // rest 1, so the widths are {103, 203, 304}. At 590 the division truncates toward zero, giving
    // share -3, rest -1 and widths {97, 197, 296}.
    int extra = viewportWidth - sum;
    int share = extra / count;
    int rest = extra - share * count;
    for (int i = 0; i < count; i++)
        widths << std::max(minimum, defaults[i] + share + (i == count - 1 ? rest : 0));
    return widths;
}

GameListWidget::GameListWidget(EmuGameList *list, QWidget *parent)
    : QTableView(parent), gameList(list), proxyModel(new GameListProxyModel(this)), now(MonotonicMs)
{
    setObjectName("gameTable");
    proxyModel->setSourceModel(gameList);
    setModel(proxyModel);
    setSortingEnabled(true);

    // Mouse tracking lets the header get move events with no button held, which drives the hover
    // highlight.
    auto *header = new GameListHeaderView(Qt::Horizontal, this);
    header->setObjectName("gameHeader");
    header->setMouseTracking(true);
    setHorizontalHeader(header);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &GameListWidget::onHeaderContextMenuRequested);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(36);
    setFocusPolicy(Qt::StrongFocus);

    for (int column = 0; column < EmuGameList::ColumnCount; column++) {
        setColumnWidth(column, kDefaultWidths[column]);
        // Reads the width back from the view so later stretching starts from what the header
        // actually applied.
        defaultColumnWidths[column] = columnWidth(column);
    }
    sortByColumn(0, Qt::AscendingOrder);
    connect(this, &QTableView::doubleClicked, this, &GameListWidget::activate);
}

void GameListWidget::setFilterText(const QString &text) { proxyModel->setFilterText(text); }

void GameListWidget::refresh() { proxyModel->invalidate(); }

void GameListWidget::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The view's index is a proxy row; mapping it to the source row stops sorting and filtering
    // from picking the wrong entry, and a null entry emits nothing.
    const GameEntry *entry = gameList->entryAt(proxyModel->mapToSource(index).row());
    if (entry)
        emit entryActivated(entry->path);
}

void GameListWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GameListWidget::keyboardSearch(const QString &text)
{
    int rows = model()->rowCount();
    if (text.isEmpty() || rows == 0)
        return;
    qint64 t = now();
    // The timeout counts from the previous key, not the first, because searchStarted is updated on
    // every key.
    if (searchStarted < 0 || t - searchStarted > kTypeAheadMs)
        searchBuffer.clear();
    searchStarted = t;
    searchBuffer += text;

    QString lower = searchBuffer.toLower();
    // Typing one letter repeatedly, such as "bbb", cycles through the rows starting with "b",
    // searching from the row after the current one. Mixed text such as "ba" searches from the top
    // for the whole buffer.
    bool oneKeyRepeated = std::all_of(lower.begin(), lower.end(), [&](QChar c) { return c == lower[0]; });
    QModelIndex current = currentIndex();
    QString wanted = oneKeyRepeated ? searchBuffer.left(1) : searchBuffer;
    int start = oneKeyRepeated && current.isValid() ? current.row() + 1 : 0;

    for (int i = 0; i < rows; i++) {
        // Wraps round so rows above the start are still found; after one full pass with no match,
        // the selection is left unchanged.
        int row = (start + i) % rows;
        QModelIndex index = model()->index(row, 0);
        if (!model()->data(index, Qt::DisplayRole).toString().startsWith(wanted, Qt::CaseInsensitive))
            continue;
        QModelIndex target = model()->index(row, current.isValid() ? current.column() : 0);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target, QAbstractItemView::EnsureVisible);
        return;
    }
}

void GameListWidget::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    stretchColumns();
}

// Only visible columns are stretched; a hidden column keeps its old width for when it is shown
// again.
void GameListWidget::stretchColumns()
{
    QVector<int> visible, defaults;
    for (int column = 0; column < EmuGameList::ColumnCount; column++)
        if (!isColumnHidden(column)) {
            visible << column;
            defaults << defaultColumnWidths.value(column, 0);
        }
    QVector<int> widths =
        StretchedColumnWidths(defaults, viewport()->width(), horizontalHeader()->minimumSectionSize());
    for (int i = 0; i < visible.size(); i++)
        setColumnWidth(visible[i], widths[i]);
}

void GameListWidget::onHeaderContextMenuRequested(const QPoint &point)
{
    QMenu menu(this);
    for (int column = 0; column < EmuGameList::ColumnCount; column++) {
        QAction *action = menu.addAction(gameList->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(column));
        // Each toggle re-stretches, so the columns left visible fill the viewport.
        connect(action, &QAction::toggled, this, [this, column](bool on) {
            setColumnHidden(column, !on);
            stretchColumns();
        });
    }
    // exec blocks until the menu closes; the menu and its actions live on the stack and are
    // destroyed with it.
    menu.exec(horizontalHeader()->mapToGlobal(point));
}
