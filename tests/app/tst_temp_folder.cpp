/*
 * Checks that a user's temporary folder is private, with mode 0700 and the right owner, and that
 * the page file is written nowhere else. The tests prepare a base folder with a usable, loose,
 * foreign or linked folder in it, call TempFolder, and then look at modes, owners and contents on
 * disk. TempFolder::in throws when it refuses a folder, while forCurrentUser and a later writePage
 * can warn and go on in a fresh folder. Most of the work happens in QTemporaryDir bases, so the
 * tests leave the user's own folder alone except where create is called. Cases that need a folder
 * with another owner are skipped unless run as root.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/temp_folder.h"
#include "library/error.h"
#include "temp_environment.h"

using app::TempFolder;

namespace {

// The mode bits of path itself (not of what a link points to), or -1.
int modeOf(const QString& path) {
    struct stat info {};
    // lstat looks at a link itself, so a link standing in for the folder is not mistaken for its
    // target. A missing path gives -1, which no mode can equal.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky, so 01777 and 0777 stay distinct.
    return int(info.st_mode & 07777);
}

// Gives the owner of the path itself, without following a link, or the largest uint when the path
// cannot be read.
uint ownerOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return uint(-1);
    return uint(info.st_uid);
}

// chmod is not subject to the umask, so the mode is set exactly as given. It does follow links.
bool setMode(const QString& path, int mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Turns a refusal into text: what the library::Error says, or an empty string when the folder was
// accepted. Exceptions of other types pass through and fail the test.
QString errorOf(const QString& base, uint userId) {
    try {
        TempFolder::in(base, userId);
    } catch (const library::Error& e) {
        return e.text();
    }
    return QString();
}

}  // namespace

class TestTempFolder : public QObject {
    Q_OBJECT

    const uint m_uid = TempFolder::currentUserId();

    // The expected folder without a trailing slash, whereas TempFolder::path() ends in one. For
    // user 1000 it is quillmere-1000 under the base.
    QString folderIn(const QTemporaryDir& base) const {
        return base.path() + QStringLiteral("/quillmere-%1").arg(m_uid);
    }

private Q_SLOTS:
    void createsPrivateFolder() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // A strict umask must not leave the folder unwritable.
        const mode_t oldMask = ::umask(0277);
        // Under umask 0277 a folder created with mode 0700 would come out as 0500, without write
        // permission for its owner. The umask belongs to the whole process, so it is put back
        // right after the call.
        const QString path = TempFolder::in(base.path(), m_uid).path();
        ::umask(oldMask);
        QCOMPARE(path, folderIn(base) + QLatin1Char('/'));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(modeOf(folderIn(base)), 0700);
    }

    // A second call for the same user must accept the folder already there and keep what is in it.
    void reusesItsFolder() {
        QTemporaryDir base;
        const QString first = TempFolder::in(base.path(), m_uid).path();
        QFile page(TempFolder::topicPageFile(first));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
        page.close();

        // The base is given with a trailing slash this time; the resulting path must be the same,
        // with no doubled slash.
        QCOMPARE(TempFolder::in(base.path() + QLatin1Char('/'), m_uid).path(), first);
        // The page file has survived, so the folder was taken over as it stood and not emptied or
        // made anew.
        QVERIFY(QFile::exists(first + QStringLiteral("Temp.dll")));
        QCOMPARE(modeOf(folderIn(base)), 0700);
    }

    // Modes that are too open, and 0500, which lacks the owner's write bit. All of them must end
    // as 0700.
    void tightensLooseMode_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("world-readable") << 0755;
        QTest::newRow("world-writable") << 0777;
        QTest::newRow("sticky and open") << 01777;
        QTest::newRow("group search") << 0710;
        QTest::newRow("not writable") << 0500;
    }

    void tightensLooseMode() {
        QFETCH(int, mode);
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("quillmere-%1").arg(m_uid)));
        QVERIFY(setMode(folderIn(base), mode));
        // Confirms the starting mode, sticky bit included, so the test cannot pass on a folder
        // that was private from the start.
        QCOMPARE(modeOf(folderIn(base)), mode);

        QCOMPARE(TempFolder::in(base.path(), m_uid).path(), folderIn(base) + QLatin1Char('/'));
        QCOMPARE(modeOf(folderIn(base)), 0700);
    }

    void refusesWhatIsNotItsFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a folder") << "link"
                                          << "is a link";
        QTest::newRow("dangling link") << "dangling"
                                       << "is a link";
        QTest::newRow("plain file") << "file"
                                    << "is not a folder";
    }

    // A link planted in place of the folder is refused, and what it points to
    // is left as it was.
    void refusesWhatIsNotItsFolder() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir base;
        const QString path = folderIn(base);
        const QString target = base.path() + QStringLiteral("/elsewhere");
        // The target is created for the link case alone. In the dangling case it stays missing,
        // and the link made below points at nothing.
        if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(target));
            QVERIFY(setMode(target, 0755));
        }
        // Opening the file for writing creates it at the folder's name; it is closed again at the
        // end of this block.
        if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QFile::link(target, path));
        }

        const QString error = errorOf(base.path(), m_uid);
        // The message has to name the folder as well as the reason.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // Tightening the mode through the link would have left 0700 on the target.
        if (kind == QLatin1String("link")) QCOMPARE(modeOf(target), 0755);
        // Creating the folder through the dangling link would have made the target appear.
        if (kind == QLatin1String("dangling")) QVERIFY(!QFileInfo::exists(target));
    }

    // The owner is checked against the expected user: a folder of someone
    // else is refused and keeps its mode.
    void refusesAnotherUsersFolder() {
        QTemporaryDir base;
        // No root is needed: the folder belongs to the current user, but TempFolder is told to
        // expect another one. For user 1000 that is quillmere-5242, owned by 1000.
        const uint otherUid = m_uid + 4242;
        const QString path = base.path() + QStringLiteral("/quillmere-%1").arg(otherUid);
        QVERIFY(QDir().mkdir(path));
        QVERIFY(setMode(path, 0755));

        const QString error = errorOf(base.path(), otherUid);
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("belongs to another user")), qPrintable(error));
        QCOMPARE(modeOf(path), 0755);
    }

    // The same with a folder that truly has another owner (root can make one).
    void refusesFolderChownedToAnotherUser() {
        if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkdir(QStringLiteral("quillmere-%1").arg(m_uid)));
        // A group of -1 tells chown to leave the group unchanged.
        QCOMPARE(::chown(QFile::encodeName(folderIn(base)).constData(), m_uid + 4242, gid_t(-1)),
                 0);

        const QString error = errorOf(base.path(), m_uid);
        QVERIFY2(error.contains(QLatin1String("belongs to another user")), qPrintable(error));
    }

    // TempFolder creates its own folder but not the base above it, so a missing base is reported
    // by name.
    void missingBaseIsAnError() {
        QTemporaryDir base;
        const QString missing = base.path() + QStringLiteral("/gone");
        const QString error = errorOf(missing, m_uid);
        QVERIFY2(error.startsWith(QLatin1String("Cannot create the temporary folder ") + missing),
                 qPrintable(error));
    }

    // Without a runtime folder, a fixed folder name in the shared temporary
    // folder can be taken first by anyone. The run then goes on in a fresh
    // private folder that no one could have guessed; what was refused is
    // left as it was.
    void refusedFolderGivesWayToAFreshOne_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another user's folder") << "foreign"
                                               << "belongs to another user";
        QTest::newRow("a link in its place") << "link"
                                             << "is a link";
    }

    // Unlike in(), forCurrentUser does not throw here: it passes the reason to the callback and
    // returns a new folder with a random ending.
    void refusedFolderGivesWayToAFreshOne() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const bool foreign = kind == QLatin1String("foreign");
        if (foreign && ::geteuid() != 0) QSKIP("only root can give a folder to another user");
        QTemporaryDir base;
        // Makes base the place where forCurrentUser looks, so it meets the folder or link prepared
        // below.
        const fixture::TempEnvironment environment(base.path());
        const QString fixed = folderIn(base);
        const QString target = base.path() + QStringLiteral("/elsewhere");
        if (foreign) {
            QVERIFY(QDir().mkdir(fixed));
            QVERIFY(setMode(fixed, 0777));
            QCOMPARE(::chown(QFile::encodeName(fixed).constData(), m_uid + 4242, gid_t(-1)), 0);
        } else {
            QVERIFY(QDir().mkdir(target));
            QVERIFY(setMode(target, 0755));
            QVERIFY(QFile::link(target, fixed));
        }

        QStringList warnings;
        const auto warn = [&warnings](const QString& text) { warnings.append(text); };
        // The strict umask is in force for the fresh folders too, and they must still come out as
        // 0700.
        const mode_t oldMask = ::umask(0277);
        const QString first = TempFolder::forCurrentUser(warn).path();
        // The refused folder is still in place, so the second call warns again and gets a folder
        // of its own.
        const QString second = TempFolder::forCurrentUser(warn).path();
        ::umask(oldMask);

        QCOMPARE(warnings.size(), 2);
        QVERIFY2(warnings.at(0).contains(fixed) && warnings.at(0).contains(reason),
                 qPrintable(warnings.at(0)));
        // The whole path must be the refused name, a dash, six letters or digits and a slash, such
        // as quillmere-1000-a1B2c3/ for user 1000. The fixed part is escaped because a path may
        // contain characters with a meaning in patterns.
        const QRegularExpression fresh(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(fixed + QLatin1Char('-')) +
            QStringLiteral("[A-Za-z0-9]{6}/")));
        for (const QString& folder : {first, second}) {
            QVERIFY2(fresh.match(folder).hasMatch(), qPrintable(folder));
            // The slash is cut off because lstat follows a link whose path ends in one.
            QCOMPARE(modeOf(folder.chopped(1)), 0700);
            QCOMPARE(ownerOf(folder.chopped(1)), m_uid);
        }
        QVERIFY(first != second);
        QFile page(TempFolder::topicPageFile(first));
        QVERIFY(page.open(QIODevice::WriteOnly));

        // What must be untouched is the foreign folder itself or, for a link, the folder it points
        // to.
        const QString refused = foreign ? fixed : target;
        QVERIFY(QDir(refused).isEmpty());
        QCOMPARE(modeOf(refused), foreign ? 0777 : 0755);
        if (foreign) QCOMPARE(ownerOf(fixed), m_uid + 4242);
    }

    // The folder is swapped between the look at it and the write: the page
    // goes into the folder that was checked, or nowhere, never into what
    // now stands at its name.
    void pageGoesIntoTheFolderChecked_data() {
        // The written column tells whether the second page should arrive. It does when the checked
        // folder still exists under another name, and cannot when that folder was removed.
        QTest::addColumn<QString>("swap");
        QTest::addColumn<bool>("written");
        QTest::newRow("removed, a link in its place") << "link" << false;
        QTest::newRow("removed, made again") << "again" << false;
        QTest::newRow("moved away, made again") << "moved" << true;
    }

    void pageGoesIntoTheFolderChecked() {
        QFETCH(QString, swap);
        QFETCH(bool, written);
        QTemporaryDir base;
        TempFolder folder = TempFolder::in(base.path(), m_uid);
        const QString path = folderIn(base);
        const QString other = base.path() + QStringLiteral("/other");
        const QString moved = base.path() + QStringLiteral("/moved");
        folder.writePage("first page");
        // The hook runs inside writePage, after the folder was checked and before the file is
        // created. A QVERIFY that fails in here leaves the lambda alone, not the test function.
        folder.setBeforeWriteForTest([&] {
            if (swap == QLatin1String("moved")) {
                QVERIFY(QDir().rename(path, moved));
            } else {
                QVERIFY(QDir(path).removeRecursively());
            }
            // Something new now stands at the old name: a link to another folder, or an empty
            // folder.
            if (swap == QLatin1String("link")) {
                QVERIFY(QDir().mkdir(other));
                QVERIFY(QFile::link(other, path));
            } else {
                QVERIFY(QDir().mkdir(path));
            }
        });
        // Stays empty when writePage succeeds, which is what the moved case expects.
        QString error;
        try {
            folder.writePage("second page");
        } catch (const library::Error& e) {
            error = e.text();
        }
        QCOMPARE(error,
                 written ? QString() : QStringLiteral("Cannot create file %1/Temp.dll").arg(path));
        // QDir follows a link, so in the link case this looks into the other folder.
        QVERIFY(QDir(path).isEmpty());
        if (swap == QLatin1String("link")) QVERIFY(QDir(other).isEmpty());
        if (written) {
            // The page is in the folder that was renamed, so the write followed the folder itself
            // and not its path.
            QFile page(moved + QStringLiteral("/Temp.dll"));
            QVERIFY(page.open(QIODevice::ReadOnly));
            QCOMPARE(page.readAll(), QByteArray("second page"));
        }
    }

    // Taken over between two pages: the next one is refused there, with the
    // reason heard, and written into a fresh private folder beside it.
    void takenOverFolderGivesWayToAFreshOne() {
        QTemporaryDir base;
        TempFolder folder = TempFolder::in(base.path(), m_uid);
        QStringList warnings;
        // The folder came from in(), which takes no callback here, so the warning is attached
        // afterwards and before the takeover.
        folder.setWarning([&warnings](const QString& text) { warnings.append(text); });
        const QString path = folderIn(base);
        const QString other = base.path() + QStringLiteral("/other");
        folder.writePage("first page");
        // This swap is done before writePage is called, so its check can see it. In
        // pageGoesIntoTheFolderChecked the swap comes after the check.
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QDir().mkdir(other));
        QVERIFY(QFile::link(other, path));

        folder.writePage("second page");
        // Exactly one warning: the first page went through silently and the second was refused
        // once.
        QCOMPARE(
            warnings,
            QStringList{QStringLiteral("The temporary folder %1 is a link, not a private folder")
                            .arg(path)});
        // path() now names the fresh folder, and topicPageFile() below follows it.
        QVERIFY2(folder.path().startsWith(path + QLatin1Char('-')), qPrintable(folder.path()));
        QCOMPARE(modeOf(folder.path().chopped(1)), 0700);
        QFile page(folder.topicPageFile());
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll(), QByteArray("second page"));
        QVERIFY(QDir(other).isEmpty());
    }

    // The program's own folder: under the runtime folder when there is one.
    void createUsesTheUsersFolder() {
        // Works in the real environment of the run and not in a temporary base, so the expected
        // base is derived from that environment below.
        const QString path = TempFolder::create();
        QVERIFY(path.endsWith(QStringLiteral("/quillmere-%1/").arg(m_uid)));
        const QString base = path.chopped(QStringLiteral("quillmere-%1/").arg(m_uid).size());
        const QString expected =
            qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                : QDir::tempPath();
        // Compared as QDir, so a trailing slash on one side makes no difference.
        QVERIFY2(QDir(base) == QDir(expected), qPrintable(path));
        QCOMPARE(modeOf(path.chopped(1)), 0700);
        // With nothing in its way, a second call returns the same folder and not a fresh one.
        QCOMPARE(TempFolder::create(), path);
    }

    void topicPageFile_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("folder") << "/run/user/1000/quillmere-1000/"
                                << "/run/user/1000/quillmere-1000/Temp.dll";
        // No temp folder: the file is in the current folder.
        QTest::newRow("none") << ""
                              << "Temp.dll";
    }

    // The file name is appended to the folder as it is, so the folder has to end in a slash. An
    // empty folder gives a bare Temp.dll, relative to the current folder.
    void topicPageFile() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QCOMPARE(TempFolder::topicPageFile(folder), file);
    }
};

// The tests use files and folders but no windows, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestTempFolder)
#include "tst_temp_folder.moc"
