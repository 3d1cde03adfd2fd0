// File associations in a temporary home: the desktop entry and the
// "Added Associations" lines, registered once however often, removed
// without touching other programs' entries.
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QtTest>

#include "platform/file_associations.h"

namespace {
// A file that cannot be opened reads as an empty string, so a check against it fails on its
// contents.
QString Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

// Each case gets a fresh temporary home, and its data and config folders stand in for the user's
// in every call to RegisterFileAssociations.
class FileAssociationsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning a new QTemporaryDir deletes the previous one with its files, so no case sees
        // another's entry or list.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        data = home->filePath("share").toStdString();
        config = home->filePath("config").toStdString();
        entry = home->filePath("share/applications/pellucid.desktop");
        mimeApps = home->filePath("config/mimeapps.list");
    }

    void registerTwiceThenRemove()
    {
        QDir().mkpath(home->filePath("config"));
        QFile f(mimeApps);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The list already holds another program's lines in both sections; the checks below show
        // they survive registering and removing.
        f.write(
            "[Default Applications]\napplication/zip=ark.desktop;\n\n[Added Associations]\n"
            "application/vnd.nintendo.snes.rom=other.desktop;\ntext/plain=editor.desktop;\n");
        f.close();

        std::vector<std::string> extensions = {"smc", "sfc", "bin", "zip"};
        // Registering twice must leave one copy of each line.
        for (int i = 0; i < 2; i++)
            platform::RegisterFileAssociations(true, extensions, "/opt/my games/pellucid", data, config);
        QString list = Read(mimeApps);
        // pellucid.desktop is appended to the existing ROM type line, and zip gets a new line
        // under Added Associations while the Default Applications zip line stays. smc, sfc and bin
        // all come to the one ROM type, as the MimeType line below lists two types.
        QCOMPARE(list, QString("[Default Applications]\napplication/zip=ark.desktop;\n\n[Added Associations]\n"
                               "application/vnd.nintendo.snes.rom=other.desktop;pellucid.desktop;\n"
                               "text/plain=editor.desktop;\napplication/zip=pellucid.desktop;\n"));
        QString desktop = Read(entry);
        // The path has a space, so it is quoted.
        QVERIFY(desktop.contains("\nExec=\"/opt/my games/pellucid\" %f\n"));
        QVERIFY(desktop.contains("\nMimeType=application/vnd.nintendo.snes.rom;application/zip;\n"));
        QVERIFY(desktop.contains("\nComment=Corvid ROM\n"));
        // The icon the entry names is in the user's icon theme, at its sizes.
        QVERIFY(desktop.contains("\nIcon=pellucid\n"));
        for (int size : {16, 32, 48, 256}) {
            QImage icon(
                QString("%1/icons/hicolor/%2x%2/apps/pellucid.png").arg(QString::fromStdString(data)).arg(size));
            QCOMPARE(icon.size(), QSize(size, size));
            // The centre pixel differs from the corner one.
            QVERIFY(icon.pixel(size / 2, size / 2) != icon.pixel(0, 0));  // a picture, not a blank square
        }

        // Removing takes away only pellucid.desktop: other.desktop keeps its line, and the zip
        // line, left with no entry, goes.
        platform::RegisterFileAssociations(false, extensions, "/opt/my games/pellucid", data, config);
        QVERIFY(!QFile::exists(entry));
        for (int size : {16, 32, 48, 256})
            QVERIFY(!QFile::exists(
                QString("%1/icons/hicolor/%2x%2/apps/pellucid.png").arg(QString::fromStdString(data)).arg(size)));
        QCOMPARE(Read(mimeApps), QString("[Default Applications]\napplication/zip=ark.desktop;\n\n"
                                         "[Added Associations]\napplication/vnd.nintendo.snes.rom=other.desktop;\n"
                                         "text/plain=editor.desktop;\n"));
    }

    void removingWhenNothingIsRegistered()
    {
        // With nothing registered, removal creates neither the entry nor the list.
        platform::RegisterFileAssociations(false, {"sfc"}, "/p", data, config);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!QFile::exists(mimeApps));
    }

    void noExtensionsGivesOnlyTheEntry()
    {
        // No extensions still writes the entry, with an empty MimeType, and an Added Associations
        // header with no lines.
        platform::RegisterFileAssociations(true, {}, "/p", data, config);
        QVERIFY(Read(entry).contains("\nMimeType=\n"));
        QCOMPARE(Read(mimeApps), QString("[Added Associations]\n"));
    }

    void execLineQuotesAndEscapes()
    {
        // Rows are in C++ escaped form. In the third, the file text is "/a\\"b\\$c\\`d/p" %f: each
        // of quote, dollar and backtick gets two backslashes before it, a backslash becomes four,
        // and % is doubled.
        struct Case {
            const char *path, *exec;
        } cases[] = {
            {"/usr/bin/pellucid", "\"/usr/bin/pellucid\" %f"},
            {"/a b/p", "\"/a b/p\" %f"},
            {"/a\"b$c`d/p", "\"/a\\\\\"b\\\\$c\\\\`d/p\" %f"},
            {"/a\\b/p", "\"/a\\\\\\\\b/p\" %f"},
            {"/100%/p", "\"/100%%/p\" %f"},
        };
        for (const Case &c : cases)
            QCOMPARE(platform::DesktopExecLine(c.path), std::string(c.exec));
    }

private:
    std::unique_ptr<QTemporaryDir> home;
    std::string data, config;
    QString entry, mimeApps;
};

QTEST_MAIN(FileAssociationsTest)
#include "file_associations_test.moc"
