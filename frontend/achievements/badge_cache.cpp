/*
 * A least-recently-used cache: the list orders badges by use, the map finds a badge's list node by
 * URL, and `used` tracks the summed pixel bytes.
 */
#include "badge_cache.h"

const BadgeImage *BadgeCache::find(const std::string &url)
{
    auto found = index.find(url);
    if (found == index.end())
        return nullptr;
    entries.splice(entries.begin(), entries, found->second);
    return &*found->second;
}

void BadgeCache::insert(BadgeImage image)
{
    // The old copy goes first, even when the new badge then proves too large to keep.
    if (auto found = index.find(image.url); found != index.end())
        erase(found->second);
    const size_t size = image.pixels.size();
    if (size > budget)
        return;
    while (used + size > budget && !entries.empty())
        erase(std::prev(entries.end()));
    entries.push_front(std::move(image));
    index[entries.front().url] = entries.begin();
    used += size;
}

void BadgeCache::clear()
{
    index.clear();
    entries.clear();
    used = 0;
}

void BadgeCache::erase(std::list<BadgeImage>::iterator it)
{
    used -= it->pixels.size();
    index.erase(it->url);
    entries.erase(it);
}
