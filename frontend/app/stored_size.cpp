/*
 * Caps a stored size at the largest free width and the largest free height over all screens, each
 * taken separately; with no screens, the size passes through unchanged.
 */
#include "stored_size.h"

#include <QGuiApplication>
#include <QScreen>

QSize StoredWindowSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QSize room;
    for (QScreen *screen : QGuiApplication::screens())
        room = room.expandedTo(screen->availableGeometry().size());
    QSize size(width, height);
    return room.isEmpty() ? size : size.boundedTo(room);
}
