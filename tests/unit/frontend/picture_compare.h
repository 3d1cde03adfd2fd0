// Comparing what the screen shows with the picture it should show.
#pragma once
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

inline int ChannelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Share of pixels that differ by more than `tolerance` in some channel.
inline double Mismatch(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return 1.0;
    long bad = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            bad += ChannelDistance(a.pixel(x, y), b.pixel(x, y)) > tolerance;
    return double(bad) / (a.width() * a.height());
}

// The most frequent colour and how many distinct colours there are.
inline std::pair<QRgb, int> Colours(const QImage &image)
{
    std::map<QRgb, int> count;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            count[image.pixel(x, y) | 0xFF000000]++;
    auto top =
        std::max_element(count.begin(), count.end(), [](const auto &l, const auto &r) { return l.second < r.second; });
    return {top->first, int(count.size())};
}
