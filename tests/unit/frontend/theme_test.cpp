// The colour themes: the list, each theme's colours as palette and style
// sheet, the icon set they lead to, and how the configuration stores a row.
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "settings/emu_themes.h"

// QtTest runs these private slots in the order they are declared, and each `_data` slot feeds its
// rows to the slot of the same name. The theme is application-wide state, so every slot sees
// whatever the slot before it applied.
class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing has been applied yet.
    void startsAsDarkBlue()
    {
        // The expected values are fixed hex colours, so any change to the starting theme's colours
        // fails here first.
        QCOMPARE(currentThemeColors().bgWindow, QColor("#1e1f25"));
        QCOMPARE(currentThemeColors().accent, QColor("#4a90ff"));
    }

    void list()
    {
        // The loop below compares the addresses that colorsForTheme returns. Any id that resolves
        // to the dark_blue record therefore fails, and the failure message carries that id.
        const auto &themes = getThemeList();
        QCOMPARE(themes.size(), size_t(22));
        QCOMPARE(themes[0].id, std::string("system"));
        QCOMPARE(themes[18].id, std::string("amoled_purple"));
        QCOMPARE(themes[21].displayName, std::string("Emerald (Black/Green)"));
        // An index out of range on either side gives "system", for example -1 and 22, which is one
        // past the last of the 22 rows.
        QCOMPARE(themeIdForIndex(-1), std::string("system"));
        QCOMPARE(themeIdForIndex(22), std::string("system"));
        // Every row but "system" has colours of its own.
        for (size_t i = 1; i < themes.size(); i++)
            QVERIFY2(themes[i].id == "dark_blue" || &colorsForTheme(themes[i].id) != &colorsForTheme("dark_blue"),
                     themes[i].id.c_str());
    }

    void applied_data()
    {
        // Each row gives the id, the palette colours it should produce, the icon prefix, and the
        // folder name that must appear in the check-icon URL.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("windowText");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("icons");
        QTest::addColumn<QString>("check");
        const char *white = ":/icons/whiteicons/", *black = ":/icons/blackicons/";
        QTest::newRow("light") << "light"
                               << "#f3f3f4"
                               << "#101012"
                               << "#e8e8ea"
                               << "#1a56c4" << black << "blackicons";
        QTest::newRow("amoled") << "amoled"
                                << "#000000"
                                << "#f5f5f5"
                                << "#000000"
                                << "#1c4a86" << white << "whiteicons";
        QTest::newRow("amoled_purple") << "amoled_purple"
                                       << "#000000"
                                       << "#f5f5f5"
                                       << "#000000"
                                       << "#4a2e70" << white << "whiteicons";
        QTest::newRow("nimbus_light") << "nimbus_light"
                                      << "#f5f7fb"
                                      << "#101012"
                                      << "#e9eef7"
                                      << "#1a56c4" << black << "blackicons";
        // The lookup is case-sensitive: "Light" does not match "light". It gets the same colours
        // as the "system" row below.
        QTest::newRow("unknown id") << "Light"
                                    << "#1e1f25"
                                    << "#f5f5f5"
                                    << "#16171c"
                                    << "#3a4d6e" << white << "whiteicons";
        QTest::newRow("system off Windows") << "system"
                                            << "#1e1f25"
                                            << "#f5f5f5"
                                            << "#16171c"
                                            << "#3a4d6e" << white << "whiteicons";
    }

    void applied()
    {
        QFETCH(QString, id);
        QFETCH(QString, window);
        QFETCH(QString, windowText);
        QFETCH(QString, base);
        QFETCH(QString, highlight);
        QFETCH(QString, icons);
        QFETCH(QString, check);
        // applyTheme replaces the application palette and style sheet, so each row overwrites the
        // row before it.
        applyTheme(id.toStdString());
        QPalette p = QApplication::palette();
        QCOMPARE(p.color(QPalette::Window).name(), window);
        // The disabled Window colour must equal the active one, so the theme sets that role in
        // every colour group checked here.
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Window).name(), window);
        QCOMPARE(p.color(QPalette::WindowText).name(), windowText);
        QCOMPARE(p.color(QPalette::Base).name(), base);
        QCOMPARE(p.color(QPalette::Highlight).name(), highlight);
        // Every row expects white highlighted text, whatever the highlight colour.
        QCOMPARE(p.color(QPalette::HighlightedText), QColor(Qt::white));
        QCOMPARE(currentThemeColors().bgWindow.name(), window);
        QCOMPARE(iconPrefix(), icons);

        // No '@' left means every placeholder in the sheet's template was replaced. The check
        // icon's folder must follow the icon set, and the file must exist among the resources.
        QString sheet = qApp->styleSheet();
        QVERIFY(sheet.contains("#libraryPage") || sheet.contains("QWidget#libraryPage"));
        QVERIFY2(!sheet.contains('@'), "every placeholder is filled");
        QVERIFY(sheet.contains("url(:/icons/" + check + "/check.svg)"));
        QVERIFY(QFile::exists(":/icons/" + check + "/check.svg"));
        // QColor::name() gives lowercase "#rrggbb", which is the form the sheet must use.
        QVERIFY(sheet.contains("background: " + window));
    }

    // The exactly five light themes get black icons.
    void iconSets()
    {
        QStringList black;
        for (const ThemeEntry &row : getThemeList()) {
            applyTheme(row.id);
            if (iconPrefix() == ":/icons/blackicons/")
                black << QString::fromStdString(row.id);
        }
        // QStringList comparison checks order as well as membership, so the light themes must keep
        // their place in the list.
        QCOMPARE(black, QStringList({"light", "untouched_lagoon", "baby_pastel", "pizza_time", "nimbus_light"}));
    }

    // Longer placeholders are filled before the ones they begin with.
    void placeholders()
    {
        const ThemeColors &c = colorsForTheme("dark_green");
        QString sheet = themeStyleSheet(
            "@BORDER_LIGHT@ @BORDER@ @TEXT_BRIGHT@ @TEXT@ @ACCENT_LIGHTER@ @ACCENT_LIGHT@ "
            "@ACCENT_DARK@ @ACCENT@ @CHECK_ICON@",
            c);
        // The expected string is dark_green's colours in placeholder order. @CHECK_ICON@ becomes
        // only the folder and file name.
        QCOMPARE(sheet, QString("#474b58 #24503a #f5f5f5 #e2e2e2 #8cf0c0 #5ce8a6 #1f5c3f #35d98f "
                                "whiteicons/check.svg"));
    }

    void storedNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        // Stored names are matched without regard to case ("ruby" gives 19). An unknown name gives
        // row 0.
        QTest::newRow("Emerald") << "Emerald" << 21;
        QTest::newRow("lower case") << "ruby" << 19;
        QTest::newRow("row 18") << "AMOLEDPurple" << 18;
        QTest::newRow("no such name") << "Plaid" << 0;
    }

    void storedNames()
    {
        QFETCH(QString, stored);
        QFETCH(int, row);
        QTemporaryDir temp;
        QString path = temp.filePath("theme.conf");
        {
            QSettings s(path, QSettings::IniFormat);
            s.setValue("General/Theme", stored);
        }
        EmuConfig config;
        // The defaults come first, so anything the file lacks keeps its default. The second
        // argument false reads the file; the round-trip test passes true to write it.
        config.setDefaults(-1);
        QVERIFY(config.config(path.toStdString(), false));
        QCOMPARE(config.theme, row);
    }

    // Every row writes a name of its own and reads back as itself.
    void everyRowRoundTrips()
    {
        QTemporaryDir temp;
        QSet<QString> names;
        for (int row = 0; row < int(getThemeList().size()); row++) {
            QString path = temp.filePath(QString("theme%1.conf").arg(row));
            EmuConfig config;
            config.setDefaults(-1);
            config.theme = row;
            QVERIFY(config.config(path.toStdString(), true));
            // The name is lowercased before it goes into the set, so two rows differing only in
            // case would count as one.
            names << QSettings(path, QSettings::IniFormat).value("General/Theme").toString().toLower();
            EmuConfig read;
            read.setDefaults(-1);
            QVERIFY(read.config(path.toStdString(), false));
            QCOMPARE(read.theme, row);
        }
        // 22 distinct names means no two rows share a stored name, even when case is ignored.
        QCOMPARE(names.size(), 22);
    }
};

// QTEST_MAIN makes the QApplication whose palette and style sheet applyTheme changes.
QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
