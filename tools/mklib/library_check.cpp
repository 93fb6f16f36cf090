/*
 * Goes through a finished library for what its reader would stumble over and gathers the findings
 * in one CheckResult. Check::run() reads the contents file and the table first and gives up only
 * when neither can be read. The contents tree, the table and the memo flags then feed the search
 * for unreachable records, so readFields() has to run before it. Web pages and the files opened by
 * fixed names are checked last. The result derives its exit code, summary line and JSON from the
 * same findings.
 */
#include "tools/mklib/library_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringDecoder>
#include <filesystem>

#include "library/contents_file.h"
#include "library/error.h"
#include "library/file_bytes.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "settings/product_settings.h"
#include "tools/mklib/gbk_check.h"
#include "tools/mklib/page_check.h"
#include "tools/mklib/record_reach.h"

namespace mklib {

namespace {

namespace names = library::names;
using Kind = CheckFinding::Kind;

// The reader's names are GBK with backslashes; findings show them as Unicode with '/'.
QString shownName(QByteArrayView gbk) {
    return library::Gbk::fromGbk(gbk).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A name on disk as the author reads it: UTF-8, or else the book's GBK.
QString nameOnDisk(const QByteArray& bytes) {
    // Stateless makes a character cut off at the end of the name count as an error instead of
    // waiting for more input, so such a name falls to GBK.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? library::Gbk::fromGbk(bytes) : text;
}

int lineOfOffset(QByteArrayView bytes, qsizetype offset) {
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Holds the state of a single run: readContents() fills `m_nodes`, openTable() `m_table`, and
// readFields() `m_hasMemo`, each for later steps to use.
class Check {
public:
    Check(const QString& folder, const QByteArray& password)
        : m_paths(QFile::encodeName(QFileInfo(folder).absoluteFilePath())),
          m_database(m_paths.path(names::kDatabaseFolder)),
          m_contentsName(shownName(names::kContentsFile)),
          m_tableName(shownName(names::kDatabaseFolder) + QLatin1Char('/') +
                      shownName(names::kContentTable)),
          m_pages(m_paths),
          m_query(m_session) {
        if (!password.isEmpty()) m_session.addPassword(password);
    }

    CheckResult run();

private:
    // Leaves the offset at -1; findings that carry one are put together without this helper.
    void add(Kind kind, const QString& file, int line, int record, const QString& text) {
        m_result.findings.append({kind, file, line, record, -1, text});
    }
    bool readContents();
    bool openTable();
    void readFields();
    void readPages();
    void webPages();
    void fixedFiles();

    // The order of these members matters, as they are initialised in it: `m_database` and
    // `m_pages` are built from `m_paths`, `m_query` from `m_session`.
    library::LibraryPaths m_paths;
    library::LibraryPath m_database;
    QString m_contentsName;
    QString m_tableName;
    PageCheck m_pages;
    library::TableSession m_session;
    library::Query m_query;
    CheckResult m_result;
    // Unset when the contents file is missing or could not be read. After a level error it holds
    // the lines before that error.
    std::optional<library::ContentsNodes> m_nodes;
    std::shared_ptr<const library::ContentTable> m_table;
    // Indexed from 0, while findings number records from 1.
    std::vector<bool> m_hasMemo;
};

// False means there is no tree at all. A wrong level or invalid bytes are only findings, and the
// result is still true.
bool Check::readContents() {
    const library::LibraryPath path = m_paths.path(names::kContentsFile);
    const std::optional<QByteArray> native = path.resolve();
    if (!native) {
        add(Kind::MissingFile, m_contentsName, 0, 0,
            QStringLiteral("missing; the reader fails to start its contents tree"));
        return false;
    }
    try {
        // One read: the tree is built from the bytes that are checked.
        QByteArray bytes = library::FileBytes::read(*native, path.text());
        library::ContentsFile::Contents contents = library::ContentsFile::read(bytes);
        m_result.contentsLines = contents.nodes.size();
        if (contents.error)
            add(Kind::ContentsLevel, m_contentsName, contents.nodes.size() + 1, 0,
                *contents.error + QStringLiteral("; the reader's tree ends at the line before"));
        m_nodes = std::move(contents.nodes);
        // The byte check ends at the first NUL; what follows it brings no finding.
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
        int lastLine = 0;
        // The lines are counted on from the last bad byte, not from the
        // start again: a file in another code page has one in every line.
        int line = 1;
        qsizetype counted = 0;
        for (qsizetype from = 0; from < bytes.size();) {
            const qsizetype at = GbkCheck::firstInvalid(QByteArrayView(bytes).sliced(from));
            if (at < 0) break;
            // Counts only the line ends since the last bad byte. With bad bytes at 5 and 12 and
            // one line end between them, the second round looks 7 bytes on from 5, gets 2, and
            // adds 1.
            line += lineOfOffset(QByteArrayView(bytes).sliced(counted), from + at - counted) - 1;
            counted = from + at;
            // One finding a line.
            if (line != lastLine)
                add(Kind::NotGbk, m_contentsName, line, 0,
                    GbkCheck::invalidByteText(bytes, from + at));
            lastLine = line;
            // Goes on one byte after the bad one, the same step GbkCheck takes when it counts.
            from += at + 1;
        }
    } catch (const library::Error& error) {
        add(Kind::Table, m_contentsName, 0, 0, error.text());
        return false;
    }
    return true;
}

// On failure `m_table` stays null and the record count 0; run() then skips the steps that need the
// table.
bool Check::openTable() {
    try {
        m_query.setDatabaseName(m_database);
        m_query.setStatement(library::Statement::contentScan());
        m_query.open();
        m_table = m_query.contentTable();
    } catch (const library::Error& error) {
        add(Kind::Table, m_tableName, 0, 0,
            QStringLiteral("the reader cannot open the table: %1").arg(error.text()));
        return false;
    }
    m_result.records = m_table->recordCount();
    // A table can open and still have something to report; its warnings become findings.
    for (const QString& warning : m_table->table().warnings())
        add(Kind::Table, m_tableName, 0, 0, warning);
    return true;
}

// Needs an open table. It checks the text fields for invalid GBK, notes which records have a memo,
// and scans each record's page.
void Check::readFields() {
    const library::ParadoxTable& table = m_table->table();
    for (int record = 0; record < m_table->recordCount(); ++record) {
        const QByteArrayView title = m_table->title(record);
        if (const qsizetype at = GbkCheck::firstInvalid(title); at >= 0)
            add(Kind::NotGbk, m_tableName, 0, record + 1,
                QStringLiteral("Title: ") + GbkCheck::invalidByteText(title, at));
    }
    // Each field is read as the reader reads it; a value that cannot be read
    // is looked for record by record, to name them all.
    const auto eachValue = [&](const char* name, const auto& use) {
        const int field = table.fieldIndex(name);
        // The callback does not run for a missing field, so its results keep their initial values:
        // no memo, or an empty scan.
        if (field < 0) {
            add(Kind::Table, m_tableName, 0, 0,
                QStringLiteral("the table has no field %1, which the reader reads")
                    .arg(QLatin1String(name)));
            return;
        }
        try {
            table.visitColumn(field, use);
        } catch (const library::Error&) {
            // An unreadable record gets its own finding and the loop goes on, so the readable ones
            // still reach `use`.
            for (int record = 0; record < table.recordCount(); ++record) {
                try {
                    const library::ParadoxValue value = table.value(record, field);
                    use(record, value.bytes);
                } catch (const library::Error& error) {
                    add(Kind::Table, m_tableName, 0, record + 1,
                        QStringLiteral("the reader cannot read its %1: %2")
                            .arg(QLatin1String(name), error.text()));
                }
            }
        }
    };
    // The callbacks are written for calls from several threads at once: this one appends to a
    // shared list and needs the lock, while the later ones write only to their record's slot.
    QMutex lock;
    QList<CheckFinding> found;
    eachValue("filepath", [&](int record, QByteArrayView value) {
        if (const qsizetype at = GbkCheck::firstInvalid(value); at >= 0) {
            const QMutexLocker locked(&lock);
            found.append({Kind::NotGbk, m_tableName, 0, record + 1, at,
                          QStringLiteral("filepath: ") + GbkCheck::invalidByteText(value, at)});
        }
    });
    m_hasMemo.assign(size_t(m_table->recordCount()), false);
    // Each record once, each in its own place: no lock needed.
    std::vector<char> hasMemo(size_t(m_table->recordCount()), 0);
    eachValue("memo", [&](int record, QByteArrayView value) {
        hasMemo[size_t(record)] = !value.isEmpty();
    });
    // std::vector<bool> packs several records into one byte, so writes for neighbouring records
    // would collide. The flags are gathered as separate chars and copied over here, after the
    // visit.
    for (size_t r = 0; r < hasMemo.size(); ++r) m_hasMemo[r] = hasMemo[r] != 0;
    // Puts the findings in record order, whatever order the callbacks ran in.
    std::sort(found.begin(), found.end(),
              [](const CheckFinding& a, const CheckFinding& b) { return a.record < b.record; });
    m_result.findings += found;

    // Scanning is split from resolving: a scan fills just its own slot during the visit, while
    // resolve() appends to the common findings and so runs afterwards, record by record.
    std::vector<PageCheck::Scan> scans(size_t(m_table->recordCount()));
    eachValue("file", [&](int record, QByteArrayView value) {
        scans[size_t(record)] = m_pages.scanTopic(value);
    });
    for (int record = 0; record < m_table->recordCount(); ++record) {
        PageCheck::Scan& scan = scans[size_t(record)];
        // The invalid byte found by the scan gets its place here, where the file and the record
        // number are known.
        if (scan.notGbk) {
            scan.notGbk->file = m_tableName;
            scan.notGbk->record = record + 1;
            scan.notGbk->text = QStringLiteral("file (the page): ") + scan.notGbk->text;
            m_result.findings.append(*scan.notGbk);
        }
        m_pages.resolve(scan, m_pages.topicFolder(), m_tableName, record + 1, m_result.findings);
    }
    // Each record counts as one page, even when its field could not be read. webPages() adds to
    // the same total.
    m_result.pages += m_table->recordCount();
}

void Check::webPages() {
    namespace fs = std::filesystem;
    // Without a Web folder there are no pages to look at, and that alone is no finding here.
    const std::optional<QByteArray> web = m_paths.path("Web").resolve();
    if (!web) return;
    std::error_code error;
    std::vector<fs::path> pages;
    // With an error code the walk does not throw on a folder it cannot read; the loop ends
    // instead.
    for (fs::recursive_directory_iterator it(web->toStdString(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string extension = it->path().extension().string();
        // In lower case, so that "A.HTM" is checked too.
        QByteArray suffix = QByteArray::fromStdString(extension).toLower();
        if ((suffix == ".htm" || suffix == ".html") && it->is_regular_file(error))
            pages.push_back(it->path());
    }
    // A folder is listed in no fixed order; sorting keeps the report the same from run to run.
    std::sort(pages.begin(), pages.end());
    const QByteArray root = m_paths.programFolder();
    for (const fs::path& page : pages) {
        const QByteArray native = QByteArray::fromStdString(page.string());
        const QString name = nameOnDisk(native.mid(root.size()));
        QByteArray bytes;
        try {
            bytes = library::FileBytes::read(native, name);
        } catch (const library::Error& failure) {
            // A page that cannot be read gets a finding but is not counted among the pages.
            add(Kind::MissingFile, name, 0, 0, failure.text());
            continue;
        }
        PageCheck::Scan scan = PageCheck::scanWebPage(bytes);
        if (scan.notGbk) {
            scan.notGbk->file = name;
            // A web page is a text file, so the byte offset is also turned into a line; a record's
            // page gets a record number instead.
            scan.notGbk->line = lineOfOffset(bytes, scan.notGbk->offset);
            m_result.findings.append(*scan.notGbk);
        }
        // Links are resolved from the page's own folder: /lib/Web/a/b.htm gives /lib/Web/a/.
        // Record 0 says that the page is no record.
        m_pages.resolve(scan, native.left(native.lastIndexOf('/') + 1), name, 0, m_result.findings);
        ++m_result.pages;
    }
}

void Check::fixedFiles() {
    struct Fixed {
        const char* path;
        QString why;
    };
    QList<Fixed> fixed = {
        {names::kIntroPage, QStringLiteral("the reader shows it at start-up")},
        {names::kErrorNoticePage,
         QStringLiteral("the reader shows it when a search finds nothing")},
        {names::kCompanyPage,
         QStringLiteral("the reader shows it for a click on the header strip")},
    };
    // A section's page is needed only when some contents line contains the section's text. The
    // first such line is enough and is named in the finding, counted from 1. Without a tree only
    // the pages listed above are checked.
    if (m_nodes)
        for (const auto& [section, page] : names::kSectionPages)
            for (int node = 0; node < m_nodes->size(); ++node)
                if (m_nodes->text(node).contains(QByteArrayView(section))) {
                    fixed.append({page, QStringLiteral("the reader shows it for the section line "
                                                       "%1")
                                            .arg(node + 1)});
                    break;
                }
    for (const Fixed& file : fixed)
        if (!m_paths.path(file.path).resolve())
            add(Kind::MissingFile, shownName(file.path), 0, 0,
                QStringLiteral("missing; %1").arg(file.why));
}

// Readable contents with an unreadable table, or the reverse, still give a report on the rest.
CheckResult Check::run() {
    const QFileInfo folder(QFile::decodeName(m_paths.programFolder()));
    if (!folder.isDir() || !folder.isReadable()) {
        m_result.unreadable = QStringLiteral("%1 is no folder that can be read")
                                  .arg(QDir::toNativeSeparators(folder.filePath()));
        return m_result;
    }
    // Both are tried before either result is looked at, so the findings of both are kept even when
    // the library is then called unreadable.
    const bool contents = readContents();
    const bool table = openTable();
    if (!contents && !table) {
        m_result.unreadable = QStringLiteral("neither the contents file nor the table can be read");
        return m_result;
    }
    if (table) {
        readFields();
        RecordReach::Input input;
        // Null when the contents file gave no tree.
        input.nodes = m_nodes ? &*m_nodes : nullptr;
        input.table = m_table.get();
        input.contentsName = m_contentsName;
        input.tableName = m_tableName;
        input.hasMemo = &m_hasMemo;
        try {
            m_result.findings += RecordReach::check(input);
        } catch (const library::Error& error) {
            // A failed lookup drops the findings of this one check; the steps after it still run.
            add(Kind::Table, m_tableName, 0, 0,
                QStringLiteral("a title lookup failed: %1").arg(error.text()));
        }
    }
    // These two look at files on disk and run even when the table could not be opened.
    webPages();
    fixedFiles();
    return m_result;
}

}  // namespace

// 2 when the library could not be read, whatever findings were gathered before; otherwise 1 with
// findings and 0 without.
int CheckResult::exitCode() const {
    if (!unreadable.isEmpty()) return 2;
    return findings.isEmpty() ? 0 : 1;
}

QString CheckResult::summary(const QString& folder) const {
    const QString where = QDir::toNativeSeparators(folder);
    if (!unreadable.isEmpty())
        return QStringLiteral("mklib: %1 cannot be read as a library: %2").arg(where, unreadable);
    const QString counted = QStringLiteral("%1 contents lines, %2 records, %3 pages")
                                .arg(contentsLines)
                                .arg(records)
                                .arg(pages);
    if (findings.isEmpty())
        return QStringLiteral("mklib: %1: no problems (%2)").arg(where, counted);
    // QMap keeps its keys sorted, so the kinds come out in alphabetical order: two not-gbk
    // findings and one missing-file give "3 problems (1 missing-file, 2 not-gbk)".
    QMap<QString, int> byKind;
    for (const CheckFinding& finding : findings) ++byKind[CheckFinding::kindName(finding.kind)];
    QStringList kinds;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        kinds.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    return QStringLiteral("mklib: %1: %2 problem%3 (%4) in %5")
        .arg(where)
        .arg(findings.size())
        .arg(findings.size() == 1 ? QString() : QStringLiteral("s"))
        .arg(kinds.join(QStringLiteral(", ")), counted);
}

QByteArray CheckResult::json(const QString& folder) const {
    QJsonArray problems;
    for (const CheckFinding& finding : findings) {
        // The message is the bare text, since file, line and record have members of their own.
        QJsonObject problem{{QStringLiteral("kind"), CheckFinding::kindName(finding.kind)},
                            {QStringLiteral("file"), finding.file},
                            {QStringLiteral("message"), finding.text}};
        // A place that does not apply is left out rather than written as 0 or -1. Offset 0 is a
        // real place, the first byte, hence the different test.
        if (finding.line > 0) problem.insert(QStringLiteral("line"), finding.line);
        if (finding.record > 0) problem.insert(QStringLiteral("record"), finding.record);
        if (finding.offset >= 0) problem.insert(QStringLiteral("offset"), finding.offset);
        problems.append(problem);
    }
    QJsonObject root{{QStringLiteral("library"), folder},
                     {QStringLiteral("exit"), exitCode()},
                     {QStringLiteral("contentsLines"), contentsLines},
                     {QStringLiteral("records"), records},
                     {QStringLiteral("pages"), pages},
                     {QStringLiteral("problems"), problems},
                     {QStringLiteral("summary"), summary(folder)}};
    // Present only when the check gave up, so its presence tells that case apart from a library
    // with problems.
    if (!unreadable.isEmpty()) root.insert(QStringLiteral("unreadable"), unreadable);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Takes the table password from the product settings; the other overload lets the caller choose
// it.
CheckResult LibraryCheck::run(const QString& folder) {
    return run(folder, settings::ProductSettings::instance().tablePassword());
}

CheckResult LibraryCheck::run(const QString& folder, const QByteArray& password) {
    return Check(folder, password).run();
}

}  // namespace mklib
