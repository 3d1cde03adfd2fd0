// The badges shown so far, kept for showing again at once: the least
// recently shown go first when their pixels pass a budget in bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// RGBA pixels, 8 bits per channel in memory order, rows top to bottom.
struct BadgeImage {
    std::string url;
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

class BadgeCache {
public:
    explicit BadgeCache(size_t budgetBytes) : budget(budgetBytes) {}

    // The badge of the URL, now the most recently used; null when absent.
    const BadgeImage *find(const std::string &url);
    // Stores the badge (replacing one of the same URL), then evicts the
    // least recently used until the rest fits. A badge larger than the
    // whole budget is not kept.
    void insert(BadgeImage image);
    void clear();

    size_t bytes() const { return used; }
    size_t size() const { return entries.size(); }

private:
    void erase(std::list<BadgeImage>::iterator it);

    size_t budget;
    size_t used = 0;
    // Most recently used first.
    std::list<BadgeImage> entries;
    std::unordered_map<std::string, std::list<BadgeImage>::iterator> index;
};
