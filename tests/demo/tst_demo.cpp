// The demo site: settings, message texts, rights, stock and a booking database
// a hotel could explore, on SQLite and on PostgreSQL.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/data/Messages.h"
#include "core/app/Site.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include <QDir>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

class tst_demo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void site_data() { testdb::AddKindRows(); }
    void site()
    {
        QFETCH(QString, kind);
        const QString site = testdb::TempDir() + QStringLiteral("/site_") + kind;
        const QString db = kind == u"sqlite" ? QString() : testdb::NewDatabase(kind);
        QVERIFY(kind == u"sqlite" || !db.isEmpty());
        gvErrFile = site + QStringLiteral("/LOG/QMPADMIN.ERR");
        QString error;
        QVERIFY2(qmp::CreateDemoSite(site, db, &error), qPrintable(error));
        QVERIFY2(qmp::CreateDemoSite(site, db, &error), qPrintable(error)); // again: nothing doubled

        // Every message id the program looks up has a text.
        qmp::SetProgramLocation(site + QStringLiteral("/BIN"), QStringLiteral("QMP460"));
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        QCOMPARE(gvCustName, QStringLiteral("晴川國際大飯店"));
        QVERIFY(InitMsgDB());
        for (const char *id : {"ProgStopRun", "ErrorNoUserRec", "ErrorNoRightRec", "ErrorNoRunRight", "Connect_IDMENU_Fail",
                               "Connect_WNL_Fail", "ErrorDate", "CanNotEditThisCol", "RecEOF", "RecBOF", "INITMODE", "ADDNEWMODE",
                               "UPDATEMODE", "BROWSEMODE", "PRINTCFGMODE", "ErrorIO", "ErrorPrint", "PrintOK", "ADDED", "Updated"}) {
            const QString text = LocalMsg(QString::fromLatin1(id));
            QVERIFY2(!text.isEmpty() && text != QLatin1String(id), id);
        }
        qmp::CloseMsgDB();

        QVERIFY(qmp::OpenSiteDb(site));
        QCOMPARE(gvDBType, kind == u"sqlite" ? QStringLiteral("SQLITE") : QStringLiteral("PG_SQL"));
        auto count = [](const QString &sql) { return gvCnn.scalar(sql).toInt(); };
        const int halls = count(QStringLiteral("SELECT count(*) FROM TblInfo"));
        QVERIFY(halls >= 10 && halls <= 20);
        // A ballroom with partitions, and a partition with sub-partitions.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM TblInfo a JOIN TblInfo b ON b.Remark = a.TblName "
                                     "WHERE a.Remark IS NOT NULL AND a.Remark <> ''")) >= 2);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM RSVBOOK")) >= 300);
        for (const char *status : {"已訂", "確認", "保留", "候補", "延期", "取消"})
            QVERIFY2(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE RsvType = ?"), {QString::fromUtf8(status)}).toInt() > 0, status);
        for (const char *type : {"TimeCode", "BookTime", "RsvType", "RsvName", "FuncType", "ServiceRate", "LayoutType", "PayTypeDscp",
                                 "ComeFrom", "OptionRmk", "CancelRmk", "Captain", "PRJName", "ROOM", "SPECFLAG", "KPType", "TRITEM",
                                 "Dept", "rsvDept", "EO_FORM", "QMPTM", "QMPTCARD", "QMPDOOR", "QMP460RPT", "rsvsign", "prjsign", "capsign"})
            QVERIFY2(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM xxCode WHERE CodeType = ?"), {QString::fromLatin1(type)}).toInt() > 0, type);
        // The department a clerk picks for a note is the one the note templates name: each
        // department of the list is its own name, and every template note's department is one of them.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM xxCode WHERE CodeType = 'rsvDept' AND Code <> Dscp")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM RSVPRE WHERE Dept NOT IN (SELECT Code FROM xxCode WHERE CodeType = 'rsvDept')")), 0);
        // Status colour letters, day classes of this year and the next, minimum spends, set menus.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM xxCode WHERE CodeType = 'RsvType' AND Remark IN ('R','G','B','Y','C','M','W')")), 6);
        const int year = QDate::currentDate().year();
        QVERIFY(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM CGoodDate WHERE GoodDate >= ? AND GoodDate <= ?"),
                             {QDate(year + 1, 1, 1), QDate(year + 1, 12, 31)}).toInt() > 50);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TBLLIMIT")), halls);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM TRSETITEM")) > 30);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM RSVTRITEM")) > 0);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM EQUIPTMENT")) > 0);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM RSVPRE")) > 0);
        // The counters continue after the codes the demo used.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT NoBy, NoNext FROM xxNO WHERE NoCode = 'TR'"));
        while (q.next()) {
            const int used = gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE RsvCode LIKE ?"),
                                          {q.value(0).toString() + QStringLiteral("-%")}).toInt();
            QCOMPARE(q.value(1).toInt(), used + 1);
        }
        // No two occupying bookings of one hall share a slot.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT BookDate, TimeCode, TblName FROM RSVBOOK "
                                      "WHERE RsvType IN ('已訂','確認','保留') GROUP BY BookDate, TimeCode, TblName HAVING count(*) > 1) x")), 0);

        DbConn rights(QStringLiteral("rights"));
        QVERIFY(rights.open(ReadINI(qmp::SiteIniFile(site), QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"))));
        for (const char *grp : {"ADMIN", "SALES", "MGR1"})
            QVERIFY2(rights.scalar(QStringLiteral("SELECT count(*) FROM ID_User WHERE GrpID = ?"), {QString::fromLatin1(grp)}).toInt() > 0, grp);
        QVERIFY(rights.scalar(QStringLiteral("SELECT count(*) FROM ID_Right WHERE ProgID = 'QMP460'")).toInt() >= 3);
        gvCnn.close();
    }
};

QTEST_GUILESS_MAIN(tst_demo)
#include "tst_demo.moc"
