/*
 * Defines the colour themes and installs them on the application. Each theme is a row of fourteen
 * hex colours, parsed once into a map on the first call to colorsForTheme. "system" has no row of
 * its own and is turned into a real id by ResolveThemeId. applyTheme fills the resource style
 * sheet template through themeStyleSheet, builds a palette from the same colours and records them
 * as the set that currentThemeColors returns. iconPrefix reads the installed palette, so the icons
 * follow the last theme applied.
 */
#include "emu_themes.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <map>

// The resources live in a static library: name them so the link keeps them.
static void InitResources() { Q_INIT_RESOURCE(pellucid); }

namespace {
// One colour set as written in the tables: window, panel, alt, elevated,
// border, border light, text, text bright, muted, disabled, accent, accent
// light, accent lighter, accent dark.
struct ThemeRow {
    // The key colorsForTheme stores this row under. getThemeList uses the same ids.
    const char *id;
    // The fourteen colours are in the order of ThemeColors' members, because MakeColors copies
    // them by position.
    const char *colors[14];
};

// The four text colours, filling slots 6 to 9 (text, text bright, muted, disabled). Each row is
// six leading colours, one of these macros and four accents, fourteen in all.
#define LIGHT_TEXT "#202124", "#101012", "#5f6368", "#9aa0a6"
#define DARK_TEXT  "#e2e2e2", "#f5f5f5", "#9a9dab", "#555555"

// Twenty-one rows, one for each entry of getThemeList except "system".
constexpr ThemeRow kThemeRows[] = {
    {"light",
     {"#f3f3f4", "#e8e8ea", "#ececee", "#dedee1", "#cfcfd3", "#b7b7bd", LIGHT_TEXT, "#2f6fed", "#4a84f0", "#7aa5f5",
      "#1a56c4"}},
    {"dark_blue",
     {"#1e1f25", "#16171c", "#1a1b21", "#23252c", "#2a2c33", "#474b58", DARK_TEXT, "#4a90ff", "#4a9cff", "#6aa6ff",
      "#3a4d6e"}},
    {"dark_purple",
     {"#211a2e", "#170f22", "#1c1528", "#2c2140", "#3d2c56", "#474b58", DARK_TEXT, "#b06bff", "#c085ff", "#d4aaff",
      "#4a2e70"}},
    {"dark_green",
     {"#14231c", "#0d1a14", "#112018", "#1c3327", "#24503a", "#474b58", DARK_TEXT, "#35d98f", "#5ce8a6", "#8cf0c0",
      "#1f5c3f"}},
    {"dark_red",
     {"#2c141d", "#200e15", "#271219", "#3d1b26", "#5c2536", "#474b58", DARK_TEXT, "#ff4f6b", "#ff7086", "#ff9aab",
      "#6e1f30"}},
    {"dark_teal",
     {"#10262a", "#0a1c1f", "#0f2226", "#1a3a3e", "#235055", "#474b58", DARK_TEXT, "#2fd0d1", "#57dede", "#8ceaea",
      "#1c565a"}},
    {"dark_orange",
     {"#2a1d10", "#1f150a", "#26190d", "#3d2a15", "#5c4020", "#474b58", DARK_TEXT, "#ff9a3c", "#ffb066", "#ffc98f",
      "#6e4420"}},
    {"dark_fusion_gray",
     {"#202124", "#18191b", "#1c1d20", "#2a2b2e", "#34353a", "#4a4b52", DARK_TEXT, "#6a90c9", "#82a3d6", "#a3bfe6",
      "#35506e"}},
    {"grey_matter",
     {"#232323", "#1a1a1a", "#1f1f1f", "#2e2e2e", "#3a3a3a", "#505050", DARK_TEXT, "#9a9a9a", "#b5b5b5", "#cfcfcf",
      "#3a3a3a"}},
    {"untouched_lagoon",
     {"#eef2f0", "#e2e9e6", "#e7ece9", "#d7e0dc", "#c3d0cb", "#a9bab3", LIGHT_TEXT, "#3f8f8a", "#5aa8a2", "#82c4bd",
      "#1f5350"}},
    {"baby_pastel",
     {"#fdf1f5", "#fbe4ec", "#fce8ef", "#f8d7e3", "#f0c2d4", "#e3a8c1", LIGHT_TEXT, "#e0609a", "#ea7fae", "#f2a3c7",
      "#a6396d"}},
    {"pizza_time",
     {"#fbf3e6", "#f3e6cf", "#f7ecdb", "#ecdcbd", "#ddc79c", "#c9ac7c", LIGHT_TEXT, "#c2703a", "#d3894f", "#e3aa78",
      "#8a4b21"}},
    {"nimbus_light",
     {"#f5f7fb", "#e9eef7", "#eef2f9", "#dde5f2", "#c7d3e6", "#aebdd6", LIGHT_TEXT, "#2f6fed", "#4a84f0", "#7aa5f5",
      "#1a56c4"}},
    {"scarlet_devil",
     {"#24141f", "#190d16", "#1f111b", "#33202c", "#4d2c40", "#64384f", DARK_TEXT, "#d6386f", "#e35a8a", "#ef85ac",
      "#7a1f45"}},
    {"violet_angel",
     {"#1a1830", "#121022", "#171528", "#262143", "#383060", "#4c4380", DARK_TEXT, "#7c6bff", "#9585ff", "#b6acff",
      "#3d3480"}},
    {"cobalt_sky",
     {"#0f1c2e", "#0a1420", "#0d1826", "#16283f", "#1f3a56", "#2c4d6e", DARK_TEXT, "#2f8fe0", "#4fa3ea", "#7fc0f2",
      "#1a5085"}},
    {"amoled",
     {"#000000", "#000000", "#060606", "#121212", "#202020", "#333333", DARK_TEXT, "#3d8bff", "#5c9fff", "#8ebeff",
      "#1c4a86"}},
    {"amoled_purple",
     {"#000000", "#000000", "#060606", "#121212", "#202020", "#333333", DARK_TEXT, "#b06bff", "#c085ff", "#d4aaff",
      "#4a2e70"}},
    {"ruby",
     {"#120608", "#0a0203", "#0f0507", "#1e0b0e", "#331216", "#4a1a20", DARK_TEXT, "#e8384f", "#ee5c70", "#f38b98",
      "#7a1a26"}},
    {"sapphire",
     {"#050a12", "#02060b", "#04080f", "#0c1a29", "#142943", "#1d3a5c", DARK_TEXT, "#2f7fe0", "#4f97ea", "#7fb8f2",
      "#163f70"}},
    {"emerald",
     {"#051209", "#020a05", "#040e08", "#0c2013", "#143a22", "#1c4e2e", DARK_TEXT, "#2fd177", "#52dc8f", "#82e8ae",
      "#17603a"}},
};

#undef LIGHT_TEXT
#undef DARK_TEXT

// Parses each string with QColor and passes the results to ThemeColors in member order. A string
// QColor cannot parse yields an invalid colour rather than an error.
ThemeColors MakeColors(const ThemeRow &row)
{
    QColor c[14];
    for (int i = 0; i < 14; i++)
        c[i] = QColor(QString::fromLatin1(row.colors[i]));
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13]};
}

// Holds the colours of the last applied theme. It is built from "dark_blue" on first use and
// overwritten by applyTheme.
ThemeColors &CurrentColors()
{
    static ThemeColors current = colorsForTheme("dark_blue");
    return current;
}

// Any id other than "system" passes through unchanged, even an unknown one. "system" becomes
// "dark_blue" on every platform other than Windows. On Windows it becomes "dark_blue" only when Qt
// 6.5 or later reports a dark colour scheme, and "light" otherwise.
std::string ResolveThemeId(const std::string &id)
{
    if (id != "system")
        return id;
    if (QGuiApplication::platformName() != "windows")
        return "dark_blue";
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark)
        return "dark_blue";
#endif
    return "light";
}
}  // namespace

// Index i of this list is the stored theme setting, so reordering entries would change what saved
// indices mean. Index 0 is "system" and index 2 is "dark_blue".
const std::vector<ThemeEntry> &getThemeList()
{
    static const std::vector<ThemeEntry> list = {
        {"system", "Follow System"},
        {"light", "Light"},
        {"dark_blue", "Dark Fusion (Blue)"},
        {"dark_purple", "Dark (Purple)"},
        {"dark_green", "Dark (Green)"},
        {"dark_red", "Dark (Red)"},
        {"dark_teal", "Dark (Teal)"},
        {"dark_orange", "Dark (Orange)"},
        {"dark_fusion_gray", "Dark Fusion (Gray)"},
        {"grey_matter", "Grey Matter (Gray)"},
        {"untouched_lagoon", "Untouched Lagoon (Grayish Green/Blue)"},
        {"baby_pastel", "Baby Pastel (Pink)"},
        {"pizza_time", "Pizza Time! (Brown-ish/Creamy White)"},
        {"nimbus_light", "Blue Cloud (White/Blue)"},
        {"scarlet_devil", "Scarlet Devil (Red/Purple)"},
        {"violet_angel", "Violet Angel (Blue/Purple)"},
        {"cobalt_sky", "Cobalt Sky (Blue)"},
        {"amoled", "AMOLED (Black)"},
        {"amoled_purple", "AMOLED (Black/Purple)"},
        {"ruby", "Ruby (Black/Red)"},
        {"sapphire", "Sapphire (Black/Blue)"},
        {"emerald", "Emerald (Black/Green)"},
    };
    return list;
}

// Maps a stored index back to an id. With the list above, 2 gives "dark_blue", while -1 or 22
// gives "system".
std::string themeIdForIndex(int index)
{
    const auto &list = getThemeList();
    if (index < 0 || index >= int(list.size()))
        return "system";
    return list[index].id;
}

// The map is built on the first call and lives for the whole program, so the returned reference
// stays valid. An id with no row, such as "system" or a misspelt id, falls back to the "dark_blue"
// entry.
const ThemeColors &colorsForTheme(const std::string &id)
{
    static const std::map<std::string, ThemeColors> sets = [] {
        std::map<std::string, ThemeColors> m;
        for (const ThemeRow &row : kThemeRows)
            m.emplace(row.id, MakeColors(row));
        return m;
    }();
    auto it = sets.find(id);
    return it != sets.end() ? it->second : sets.at("dark_blue");
}

const ThemeColors &currentThemeColors() { return CurrentColors(); }

// Each placeholder is replaced everywhere with its colour written as "#rrggbb", dropping any
// alpha. Placeholders that are not in the table stay in the text unchanged.
QString themeStyleSheet(const QString &templateText, const ThemeColors &colors)
{
    // Longer placeholders go before the ones they begin with.
    const std::pair<const char *, const QColor *> fills[] = {
        {"@BG_WINDOW@", &colors.bgWindow},
        {"@BG_PANEL@", &colors.bgPanel},
        {"@BG_ALT@", &colors.bgAlt},
        {"@BG_ELEVATED@", &colors.bgElevated},
        {"@BORDER_LIGHT@", &colors.borderLight},
        {"@BORDER@", &colors.border},
        {"@TEXT_BRIGHT@", &colors.textBright},
        {"@TEXT_MUTED@", &colors.textMuted},
        {"@TEXT_DISABLED@", &colors.textDisabled},
        {"@TEXT@", &colors.text},
        {"@ACCENT_LIGHTER@", &colors.accentLighter},
        {"@ACCENT_LIGHT@", &colors.accentLight},
        {"@ACCENT_DARK@", &colors.accentDark},
        {"@ACCENT@", &colors.accent},
    };
    QString sheet = templateText;
    for (const auto &[placeholder, color] : fills)
        sheet.replace(QLatin1String(placeholder), color->name(QColor::HexRgb));
    // The background counts as dark when the bright text is lighter than the window. For
    // "dark_blue", "#f5f5f5" against "#1e1f25" picks the white check icon; "light" picks the black
    // one.
    bool darkBackground = colors.textBright.lightness() > colors.bgWindow.lightness();
    sheet.replace(QLatin1String("@CHECK_ICON@"),
                  QLatin1String(darkBackground ? "whiteicons/check.svg" : "blackicons/check.svg"));
    return sheet;
}

// Without a QApplication, for example under a bare QGuiApplication, it returns before touching the
// style, the palette or the current colours.
void applyTheme(const std::string &id)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The static makes resource registration run once, on the first call that gets this far.
    static const bool resourcesReady = (InitResources(), true);
    (void)resourcesReady;
    // On Windows the Fusion style is set on every call, before the style sheet is installed.
    if (QGuiApplication::platformName() == "windows")
        QApplication::setStyle("fusion");

    const ThemeColors &colors = colorsForTheme(ResolveThemeId(id));

    // An unreadable or empty template installs an empty style sheet, leaving only the palette
    // below to colour the interface.
    QString templateText;
    QFile file(":/theme.qss");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        templateText = QString::fromUtf8(file.readAll());
    app->setStyleSheet(templateText.isEmpty() ? QString() : themeStyleSheet(templateText, colors));

    QPalette palette;
    palette.setColor(QPalette::Window, colors.bgWindow);
    palette.setColor(QPalette::WindowText, colors.textBright);
    palette.setColor(QPalette::Base, colors.bgPanel);
    palette.setColor(QPalette::AlternateBase, colors.bgAlt);
    palette.setColor(QPalette::Text, colors.text);
    palette.setColor(QPalette::Button, colors.bgElevated);
    palette.setColor(QPalette::ButtonText, colors.textBright);
    // In every theme, selections use the dark accent with white text.
    palette.setColor(QPalette::Highlight, colors.accentDark);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Qt's own link blue is unreadable on a dark window.
    const bool darkBackground = colors.textBright.lightness() > colors.bgWindow.lightness();
    const QColor link = darkBackground ? colors.accentLighter : colors.accentDark;
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link);
    QApplication::setPalette(palette);

    // The colours are recorded last, so currentThemeColors changes only after the style sheet and
    // palette are in place.
    CurrentColors() = colors;
}

// Compares the lightness of the application palette's window and window text. Text lighter than
// the window selects the white icons, and equal lightness falls to the black set.
QString iconPrefix()
{
    QPalette palette = QGuiApplication::palette();
    if (palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness())
        return ":/icons/whiteicons/";
    return ":/icons/blackicons/";
}
