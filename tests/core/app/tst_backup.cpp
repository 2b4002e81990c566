// Booking backup files: names, layout of the blocks and values, replacing
// the previous copy (renamed when it cannot be removed).
#include "core/app/BackupData.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "core/data/fdDEPTNOTE.h"
#include "core/data/fdRSVBOOK.h"
#include "core/data/fdRSVTRITEM.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

namespace {
// A missing or unreadable file reads as empty, so comparisons against it fail instead of stopping
// the test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of a backup file; fails the test when a line does not end with CR LF.
QStringList crlfLines(const QString &path)
{
    const QByteArray b = readBytes(path);
    // A file that does not end in CR LF gives one marker line, which fails any check of line
    // counts or contents.
    if (!b.endsWith("\r\n")) return {QStringLiteral("<no CR LF at the end>")};
    QStringList lines = QString::fromUtf8(b).split(QStringLiteral("\r\n"));
    // The split leaves an empty string after the final CR LF. Dropping it leaves exactly the
    // lines.
    lines.removeLast();
    // A lone CR or LF inside a line means a value broke its line, so the whole result becomes a
    // marker.
    for (const QString &l : lines)
        if (l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n'))) return {QStringLiteral("<line break inside a line>")};
    return lines;
}

// The column names of a schema table in order, without RNo. Each block's header line in a backup
// is compared against this list.
QStringList columnsWithoutRNo(const char *table)
{
    QStringList out;
    for (const qmp::Column &c : qmp::FindTable(QLatin1String(table))->columns)
        if (c.name != u"RNo") out << c.name;
    return out;
}
}

// Tests of booking backups on databases opened per kind by QMP_OPEN_DB. The scripted dialogs
// record every message the code would show, so tests can require none or exactly one.
class tst_backup : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // Temporary folder shared by all tests. Each test writes under its own subfolder, often
    // suffixed with the kind, so the sqlite and pg runs do not meet.
    QString dir;

    // A booking on 25 December 2020 with one menu item and one department note.
    bool addBooking(const QString &code, bool children)
    {
        // The values exercise the escaping checked in layout: a quote in CorpName, a comma and #
        // in Remark, CR LF, LF and lone CR in SpecialNote, and a thousands separator in Amt.
        RsvBookRecord r;
        r.BookDate = QStringLiteral("2020/12/25");
        r.RSVCODE = code;
        r.CorpName = QStringLiteral("O'Brien 喜宴");
        r.Remark = QStringLiteral("台北市,中山區#5號");
        r.SpecialNote = QStringLiteral("第一行\r\n第二行\n第三行\r第四行");
        r.Amt = QStringLiteral("1,500.5");
        r.RsvCount = 12;
        r.CfmDate = QDateTime(QDate(2020, 12, 1), QTime(14, 30, 5));
        r.TimeB = QStringLiteral("11:30");
        // Without children only the RSVBOOK row exists, which makes a backup with a single block.
        if (!ADD_RSVBOOK(r, gvCnn))
            return false;
        if (!children)
            return true;
        RsvTrItemRecord item;
        item.RSVCODE = code;
        item.ItemNo = 1;
        item.ItemName = QStringLiteral("佛跳牆");
        DeptNoteRecord note;
        note.RsvCode = code;
        note.PreDay = 3;
        note.DeptNo = QStringLiteral("NOTE");
        note.DeptName = QStringLiteral("NOTE");
        // The comma and # here are checked in the DEPTNOTE value line.
        note.DeptRmk = QStringLiteral("請準備, 兩張#桌");
        return ADD_RSVTRITEM(item, gvCnn) && ADD_DEPTNOTE(note, gvCnn);
    }

private slots:
    void initTestCase()
    {
        dialogs = InstallScriptedDialogs();
        dir = testdb::TempDir();
    }
    void init()
    {
        // Globals, the backup remover and the record of asked dialogs are reset before each test.
        // A remover set by heldCopyIsRenamed would otherwise stay for later tests.
        qmp::ResetGlobals();
        gvErrFile = dir + QStringLiteral("/backup.ERR");
        gvLogFile = dir + QStringLiteral("/backup.LOG");
        dialogs->asked.clear();
        qmp::SetBackupRemover(nullptr);
    }

    // A name is built from the folder, the yyyyMM month folder, BD, the yyyyMMdd date, an
    // underscore, the trimmed code and .txt. For example, 25 December 2020 with 202012-0001 under
    // /bak gives /bak/202012/BD20201225_202012-0001.txt. A trailing separator on the folder is not
    // doubled. An empty or invalid date, a blank code, or a code holding a separator gives false.
    void bakFileName_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("file");
        const QVariant xmas(QDate(2020, 12, 25));
        QTest::newRow("date value") << xmas << "202012-0001" << "/bak" << true << "/bak/202012/BD20201225_202012-0001.txt";
        QTest::newRow("folder with separator") << xmas << "202012-0001" << "/bak/" << true << "/bak/202012/BD20201225_202012-0001.txt";
        QTest::newRow("stored text date") << QVariant(QStringLiteral("2020/12/25")) << " 202012-0001-2 " << "/bak" << true
                                          << "/bak/202012/BD20201225_202012-0001-2.txt";
        QTest::newRow("empty date") << QVariant(QString()) << "202012-0001" << "/bak" << false << "";
        QTest::newRow("not a date") << QVariant(QStringLiteral("2020/13/25")) << "202012-0001" << "/bak" << false << "";
        QTest::newRow("empty code") << xmas << "  " << "/bak" << false << "";
        QTest::newRow("code with a folder separator") << xmas << "2020/0001" << "/bak" << false << "";
    }
    void bakFileName()
    {
        QFETCH(QVariant, date);
        QFETCH(QString, code);
        QFETCH(QString, folder);
        QFETCH(bool, ok);
        QFETCH(QString, file);
        QString out;
        QCOMPARE(GetBakFileName(date, code, folder, out), ok);
        // The output is compared only on success. Its value after a failure is not checked.
        if (ok)
            QCOMPARE(out, file);
    }

    // The code is what follows the first underscore of the file name, up to the extension, so
    // BD20201225_A_B.txt gives A_B. An underscore that appears only in a folder name gives false.
    void rsvCodeFromFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "/bak/202012/BD20201225_202012-0001.txt" << true << "202012-0001";
        QTest::newRow("code with underscore") << "/bak/202012/BD20201225_A_B.txt" << true << "A_B";
        QTest::newRow("underscore only in folder") << "/my_bak/202012/BD20201225.txt" << false << "";
        QTest::newRow("no extension") << "BD20201225_202012-0002" << true << "202012-0002";
    }
    void rsvCodeFromFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QString out;
        QCOMPARE(GetRsvCodeFromFile(file, out), ok);
        if (ok)
            QCOMPARE(out, code);
    }

    void backPath_data() { testdb::AddKindRows(); }
    void backPath()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // A non-blank argument wins once trimmed. Without one the BackupDir parameter is used, and
        // without that the default path. With the connection closed the parameter cannot be read,
        // so the default comes back without any message.
        qmp::SetDefaultBackPath(dir + QStringLiteral("/default"));
        QCOMPARE(GetBackPath(gvCnn, QStringLiteral("  /srv/bak  ")), QStringLiteral("/srv/bak"));
        QCOMPARE(GetBackPath(gvCnn), dir + QStringLiteral("/default"));
        QVERIFY(SetParamValue(QStringLiteral("BackupDir"), QStringLiteral("/srv/qmpbak")));
        QCOMPARE(GetBackPath(gvCnn), QStringLiteral("/srv/qmpbak"));
        QCOMPARE(GetBackPath(gvCnn, QStringLiteral("/x")), QStringLiteral("/x"));
        gvCnn.close();
        QCOMPARE(GetBackPath(gvCnn), dir + QStringLiteral("/default"));
        QVERIFY(dialogs->asked.isEmpty());
    }

    void layout_data() { testdb::AddKindRows(); }
    void layout()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QVERIFY(addBooking(QStringLiteral("202012-0001"), true));
        QString file;
        QVERIFY(GetBakFileName(QDate(2020, 12, 25), QStringLiteral("202012-0001"), dir + QStringLiteral("/bak-") + kind, file));
        QVERIFY(!QFileInfo::exists(GetPath(file))); // the month folder is made on the way
        // The previous-copy argument is empty, so there is nothing to replace.
        QVERIFY(BackupRsv(gvCnn, QString(), file));
        QVERIFY(dialogs->asked.isEmpty());

        const QStringList lines = crlfLines(file);
        const QStringList bookCols = columnsWithoutRNo("RSVBOOK");
        // Nine lines: one block each for RSVBOOK, RSVTRITEM and DEPTNOTE. Each block has the table
        // name, the column header and one value line.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("TABLECSV_RSVBOOK"));
        QCOMPARE(lines[1], bookCols.join(QLatin1Char(',')));
        const QStringList v = lines[2].split(QLatin1Char(','));
        QCOMPARE(v.size(), bookCols.size());
        auto value = [&](const char *col) { return v[bookCols.indexOf(QLatin1String(col))]; };
        // Dates are quoted as yyyy/MM/dd hh:mm:ss, and a missing date is NULL. Text is quoted with
        // single quotes doubled, commas become dots, # becomes - and line breaks are removed.
        // Numbers are bare without the thousands separator, unset numbers are 0 and unset text is
        // ''.
        QCOMPARE(value("BookDate"), QStringLiteral("'2020/12/25 00:00:00'"));
        QCOMPARE(value("DocDate"), QStringLiteral("NULL"));
        QCOMPARE(value("CfmDate"), QStringLiteral("'2020/12/01 14:30:05'"));
        QCOMPARE(value("RsvCode"), QStringLiteral("'202012-0001'"));
        QCOMPARE(value("CorpName"), QStringLiteral("'O''Brien 喜宴'"));
        QCOMPARE(value("Remark"), QStringLiteral("'台北市.中山區-5號'"));
        QCOMPARE(value("SpecialNote"), QStringLiteral("'第一行第二行第三行第四行'"));
        QCOMPARE(value("Amt"), QStringLiteral("1500.5"));
        QCOMPARE(value("RsvCount"), QStringLiteral("12"));
        QCOMPARE(value("TblNum"), QStringLiteral("0"));
        QCOMPARE(value("TimeB"), QStringLiteral("'11:30'"));
        QCOMPARE(value("Email"), QStringLiteral("''"));
        // FileDate is stamped when the file is written, so only its date part is checked.
        QVERIFY(value("FileDate").startsWith(QStringLiteral("'") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd "))));

        QCOMPARE(lines[3], QStringLiteral("TABLECSV_RSVTRITEM"));
        QCOMPARE(lines[4], columnsWithoutRNo("RSVTRITEM").join(QLatin1Char(',')));
        // The first RSVTRITEM value after RNo is empty text, followed by the code, the item number
        // and the dish name.
        QVERIFY(lines[5].startsWith(QStringLiteral("'','202012-0001',1,'佛跳牆',")));
        // No equipment: no RSVRENT block.
        QCOMPARE(lines[6], QStringLiteral("TABLECSV_DEPTNOTE"));
        QCOMPARE(lines[7], columnsWithoutRNo("DEPTNOTE").join(QLatin1Char(',')));
        QVERIFY(lines[8].startsWith(QStringLiteral("'202012-0001',3,'NOTE','NOTE','請準備. 兩張-桌',")));
    }

    void bookingWithoutChildren_data() { testdb::AddKindRows(); }
    void bookingWithoutChildren()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QVERIFY(addBooking(QStringLiteral("202012-0002"), false));
        const QString file = dir + QStringLiteral("/alone-") + kind + QStringLiteral("/202012/BD20201225_202012-0002.txt");
        QVERIFY(BackupRsv(gvCnn, QString(), file));
        const QStringList lines = crlfLines(file);
        // Only the RSVBOOK block is written: its name, its header and one value line.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("TABLECSV_RSVBOOK"));

        // A code that is not in the database: no file, false.
        const QString none = dir + QStringLiteral("/alone-") + kind + QStringLiteral("/202012/BD20201225_202012-9999.txt");
        // The code is taken from the file name. Each case here returns false without asking a
        // dialog: a code with no booking, a blank path, and a name without an underscore. No file
        // is made for the missing code.
        QVERIFY(!BackupRsv(gvCnn, QString(), none));
        QVERIFY(!QFileInfo::exists(none));
        QVERIFY(!BackupRsv(gvCnn, QString(), QStringLiteral("   ")));
        QVERIFY(!BackupRsv(gvCnn, QString(), dir + QStringLiteral("/nounderscore.txt")));
        QVERIFY(dialogs->asked.isEmpty());
    }

    void savingAgainReplaces_data() { testdb::AddKindRows(); }
    void savingAgainReplaces()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QVERIFY(addBooking(QStringLiteral("202012-0003"), true));
        const QString folder = dir + QStringLiteral("/again-") + kind + QStringLiteral("/202012/");
        const QString file = folder + QStringLiteral("BD20201225_202012-0003.txt");
        QVERIFY(BackupRsv(gvCnn, QString(), file));
        const QByteArray first = readBytes(file);
        // Writing over the same file from an unchanged booking gives the same bytes.
        QVERIFY(BackupRsv(gvCnn, file, file));
        QCOMPARE(readBytes(file), first);

        // Moved to another day: the old copy goes, the new one is written.
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET BookDate = ? WHERE RsvCode = ?"), {QDate(2020, 12, 26), QStringLiteral("202012-0003")});
        const QString moved = folder + QStringLiteral("BD20201226_202012-0003.txt");
        // The old copy has another name and is removed, so exactly one file stays in the month
        // folder.
        QVERIFY(BackupRsv(gvCnn, file, moved));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(readBytes(moved).contains("'2020/12/26 00:00:00'"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    // When the previous copy cannot be removed, it is renamed to its base name plus _, today's
    // yyyyMMdd and .bak. That replaces an older .bak of the same name, and the new copy is still
    // written. Two files are left: the .bak and the new copy.
    void heldCopyIsRenamed()
    {
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        QVERIFY(addBooking(QStringLiteral("202012-0004"), false));
        const QString folder = dir + QStringLiteral("/held/202012/");
        const QString oldFile = folder + QStringLiteral("BD20201224_202012-0004.txt");
        const QString newFile = folder + QStringLiteral("BD20201225_202012-0004.txt");
        const QString bak = folder + QStringLiteral("BD20201224_202012-0004_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                            + QStringLiteral(".bak");
        QVERIFY(QDir().mkpath(folder));
        // The .bak already exists, so the test shows it being overwritten by the held copy.
        for (const auto &[path, text] : {std::pair{oldFile, QByteArray("previous copy")}, std::pair{bak, QByteArray("older .bak")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        // The previous copy is open in another program: it cannot be deleted.
        qmp::SetBackupRemover([&](const QString &f) { return f == oldFile ? false : QFile::remove(f); });
        // The remover refuses only oldFile and removes every other file as usual.
        QVERIFY(BackupRsv(gvCnn, oldFile, newFile));
        QVERIFY(!QFileInfo::exists(oldFile));
        QCOMPARE(readBytes(bak), QByteArray("previous copy"));
        QVERIFY(readBytes(newFile).startsWith("TABLECSV_RSVBOOK\r\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }

    // A backup that cannot be completed leaves the previous copy as it was: the booking gone
    // meanwhile, or a read that fails half-way through the file.
    void failedBackupKeepsPreviousCopy_data() { testdb::AddKindRows(); }
    // The first backup must include the DEPTNOTE block, so later checks compare against a complete
    // copy.
    void failedBackupKeepsPreviousCopy()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QVERIFY(addBooking(QStringLiteral("202012-0005"), true));
        const QString folder = dir + QStringLiteral("/keep-") + kind + QStringLiteral("/202012/");
        const QString file = folder + QStringLiteral("BD20201225_202012-0005.txt");
        const QString moved = folder + QStringLiteral("BD20201226_202012-0005.txt");
        QVERIFY(BackupRsv(gvCnn, QString(), file));
        const QByteArray first = readBytes(file);
        QVERIFY(first.contains("TABLECSV_DEPTNOTE"));

        // The dishes' table cannot be read: the error is told once, the copy stays whole.
        gvCnn.exec(QStringLiteral("ALTER TABLE RSVTRITEM RENAME TO RSVTRITEM_AWAY"));
        // Writing over the same file and writing under a new name are both tried. In each case the
        // old file keeps its bytes and no file appears under the new name.
        QVERIFY(!BackupRsv(gvCnn, file, file));
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(readBytes(file), first);
        QVERIFY(!BackupRsv(gvCnn, file, moved));
        QCOMPARE(readBytes(file), first);
        QVERIFY(!QFileInfo::exists(moved));
        // The table is renamed back so the next step reads it normally.
        gvCnn.exec(QStringLiteral("ALTER TABLE RSVTRITEM_AWAY RENAME TO RSVTRITEM"));

        // The booking deleted by another workstation: nothing to write, the copy stays.
        gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RsvCode = ?"), {QStringLiteral("202012-0005")});
        // The same two forms are tried with the booking gone. Both return false, and the folder
        // still holds only the original file.
        QVERIFY(!BackupRsv(gvCnn, file, file));
        QCOMPARE(readBytes(file), first);
        QVERIFY(!BackupRsv(gvCnn, file, moved));
        QCOMPARE(readBytes(file), first);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    }

    // Backups hold customers' names and phones: owner and group only.
    void filesAreNotWorldReadable()
    {
        // Three writers are checked: the booking backup, SaveRST2CSV and WriteTEXT. Each file must
        // allow owner read, owner write and group read, and nothing else (no execute, no group
        // write, no access for others), which is mode 0640.
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        QVERIFY(addBooking(QStringLiteral("202012-0006"), false));
        const QString file = dir + QStringLiteral("/perm/202012/BD20201225_202012-0006.txt");
        const QString csv = dir + QStringLiteral("/perm/list.csv");
        const QString text = dir + QStringLiteral("/perm/text.txt");
        QVERIFY(BackupRsv(gvCnn, QString(), file));
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, CorpName FROM RSVBOOK"));
        QVERIFY(SaveRST2CSV(q, csv));
        QVERIFY(WriteTEXT(QStringLiteral("x"), text));
        const auto wanted = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        const auto others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::WriteGroup | QFile::ExeGroup | QFile::ExeOwner;
        for (const QString &f : {file, csv, text}) {
            const QFile::Permissions p = QFile::permissions(f);
            QVERIFY2((p & wanted) == wanted && !(p & others), qPrintable(f + QStringLiteral(": ") + QString::number(int(p), 16)));
        }
    }

    void saveRstToCsv_data() { testdb::AddKindRows(); }
    void saveRstToCsv()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        const QString path = dir + QStringLiteral("/list-") + kind + QStringLiteral(".csv");
        // An empty result returns false and writes no file.
        QSqlQuery none = gvCnn.query(QStringLiteral("SELECT TblName, TblSeat FROM TblInfo"));
        QVERIFY(!SaveRST2CSV(none, path));
        QVERIFY(!QFileInfo::exists(path));

        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblSeat, Remark) VALUES (?, ?, ?)"),
                   {QStringLiteral("金龍廳"), 120, QStringLiteral("A,B")});
        // RNo is selected but is left out of the written header and values. Text is quoted with
        // its comma turned to a dot, and the seat count is bare.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RNo, TblName, TblSeat, Remark FROM TblInfo"));
        QVERIFY(SaveRST2CSV(q, path, false, QStringLiteral("TblInfo")));
        QCOMPARE(readBytes(path), QStringLiteral("TblName,TblSeat,Remark\r\n'金龍廳',120,'A.B'\r\n").toUtf8());
        // Without append the file is replaced; with append the lines are added.
        q = gvCnn.query(QStringLiteral("SELECT TblName FROM TblInfo"));
        QVERIFY(SaveRST2CSV(q, path));
        QCOMPARE(readBytes(path), QStringLiteral("TblName\r\n'金龍廳'\r\n").toUtf8());
        q = gvCnn.query(QStringLiteral("SELECT TblName FROM TblInfo"));
        QVERIFY(SaveRST2CSV(q, path, true));
        // Each append writes its header line again before the rows.
        QCOMPARE(readBytes(path), QStringLiteral("TblName\r\n'金龍廳'\r\nTblName\r\n'金龍廳'\r\n").toUtf8());
    }

    // Each call adds its text followed by CR LF, so an empty string adds an empty line. A folder
    // that does not exist makes the call fail, with exactly one message that names WriteTEXT.
    void writeText()
    {
        const QString path = dir + QStringLiteral("/text.txt");
        QVERIFY(WriteTEXT(QStringLiteral("第一"), path));
        QVERIFY(WriteTEXT(QString(), path));
        QCOMPARE(readBytes(path), QStringLiteral("第一\r\n\r\n").toUtf8());
        QVERIFY(!WriteTEXT(QStringLiteral("x"), dir + QStringLiteral("/no/such/folder/t.txt")));
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("(WriteTEXT)")));
    }
};

QTEST_MAIN(tst_backup)
#include "tst_backup.moc"
