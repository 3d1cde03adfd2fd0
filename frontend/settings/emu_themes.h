// The colour themes: a fixed list of rows, fourteen colours per theme, and
// the operation that turns one into the application's style sheet and
// palette.
#pragma once
#include <QColor>
#include <string>
#include <vector>

struct ThemeEntry {
    std::string id;
    std::string displayName;
};

// Each member is named after the style sheet placeholder it fills.
struct ThemeColors {
    QColor bgWindow, bgPanel, bgAlt, bgElevated;
    QColor border, borderLight;
    QColor text, textBright, textMuted, textDisabled;
    QColor accent, accentLight, accentLighter, accentDark;
};

// The 22 rows; a row index is what the configuration stores.
const std::vector<ThemeEntry> &getThemeList();
// The id of a row, "system" for an index outside the list.
std::string themeIdForIndex(int index);
// The colours of an id; any id without colours of its own gives "dark_blue".
const ThemeColors &colorsForTheme(const std::string &id);
// Installs the theme's style sheet and palette on the whole application.
void applyTheme(const std::string &id);
// The colours of the theme last applied ("dark_blue" before the first).
const ThemeColors &currentThemeColors();
// The style sheet template with the colours of `colors` filled in.
QString themeStyleSheet(const QString &templateText, const ThemeColors &colors);
// The icon set that reads on the palette in force: white icons on a dark
// window, black ones on a light one.
QString iconPrefix();
