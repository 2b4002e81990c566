// qmpbench docfill [--dishes N] [--runs N] [--out FILE]
// Fills the demo event order, with a paragraph of every placeholder added, for a booking of
// N dishes, 20 equipment rows and 20 department notes, and writes the document, --runs
// times (default 100). Reports the median milliseconds per document and the ratio against
// the floor of the same package: inflating every part and deflating it again, measured in
// the same run.
#include "BookingDocuments.h"
#include "CommandRegistry.h"
#include "DbConn.h"
#include "DemoTemplates.h"
#include "Globals.h"
#include "OoxmlPackage.h"
#include "Schema.h"
#include "WordDocument.h"
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qmp::DocSnapshot BenchBooking(int dishes)
{
    qmp::DocSnapshot s;
    s.boxes = {{"txtRsvCode", "209912-0001"}, {"txtTblName", "國際宴會廳"}, {"txtTitlePrint", "王林兩家聯姻喜宴"}, {"txtCorpName", "王大明"},
               {"txtContact", "王先生"}, {"txtTel", "02-2500-0000"}, {"txtMobil", "0912-345-678"}, {"txtRsvCount", "30"},
               {"txtRsvCountMax", "32"}, {"txtVegCount", "2"}, {"txtAmt", "16800"}, {"txtServiceRate", "10"}, {"txtTimeB", "18:00"},
               {"txtTimeE", "21:30"}, {"txtTimeCode", "2"}, {"txtBookDate", "2099/12/20"}, {"txtRsvName", "sales1"},
               {"txtSpecialNote", "主桌需加高桌面，舞台左側預留樂團位置。"}, {"txtRsvDate", "2099/01/05"}, {"txtDownPay", "50000"}};
    for (int i = 0; i < dishes; ++i)
        s.dishes << qmp::menu::MakeDishRow({QString::number(i + 1), QStringLiteral("精選佳餚第%1道").arg(i + 1),
                                            i % 3 == 0 ? QStringLiteral("主廚特製醬汁佐時令蔬菜") : QString(), QString(),
                                            i % 10 == 0 ? QStringLiteral("S1") : QString(), QStringLiteral("K2")});
    static const char *const names[] = {"[酒水]紅酒", "[酒水]啤酒", "[V]素食套餐", "[花藝]桌花", "投影機", "無線麥克風", "舞台", "紅地毯", "氣球佈置", "香檳塔"};
    static const char *const remarks[] = {"", "EQ", "DF", "LQ", "", "EQ1"};
    for (int i = 0; i < 20; ++i) {
        qmp::RentRow r;
        r[qmp::RentEqptName] = QString::fromUtf8(names[i % 10]) + (i >= 10 ? QStringLiteral("B") : QString());
        r[qmp::RentUnit] = QStringLiteral("組");
        r[qmp::RentQty] = QString::number(i % 4);
        r[qmp::RentPrice] = QString::number(i * 100);
        r[qmp::RentAmt] = QString::number((i % 4) * i * 100);
        r[qmp::RentRemark] = QString::fromLatin1(remarks[i % 6]);
        s.rent.push_back(r);
    }
    static const char *const depts[] = {"宴會備註", "EO備註", "新郎父親", "菜式備註", "雜項備註", "出納備註", "現場備註"};
    for (int i = 0; i < 20; ++i) {
        qmp::NoteRow n;
        n[qmp::NotePreDay] = QString::number(20 - i);
        n[qmp::NoteDeptName] = QString::fromUtf8(depts[i % 7]);
        n[qmp::NoteDeptRmk] = QStringLiteral("第%1項備註：請各部門配合辦理").arg(i + 1);
        s.notes.push_back(n);
    }
    return s;
}

int runDocfill(const QStringList &args)
{
    const int dishes = qmp::OptionValue(args, QStringLiteral("--dishes"), QStringLiteral("30")).toInt();
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("100")).toInt());
    const QString out = qmp::OptionValue(args, QStringLiteral("--out"));
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    if (!gvCnn.open(QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/bench.db"), true)) {
        std::fprintf(stderr, "qmpbench docfill: %s\n", qUtf8Printable(gvCnn.lastError()));
        return 1;
    }
    qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp, Remark) values ('rsvsign', 'sales1', '0912-345-678', '王美玲 敬上')"));
    gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values ('KPType', 'K2', '中廚房')"));
    gvCnn.exec(QStringLiteral("insert into TBLAREA (AreaNo, AreaName) values ('A', '一樓')"));
    gvCnn.exec(QStringLiteral("insert into TblInfo (TblName, TblType, AreaNo) values ('國際宴會廳', 'R', 'A')"));
    gvCnn.exec(QStringLiteral("insert into RSVBOOK (RsvCode, TblName, BookDate) values ('209912-0001', '國際宴會廳', ?)"), {QDate(2099, 12, 20)});

    // The demo event order with a paragraph of every placeholder before the section end.
    QFile src(QStringLiteral(":/demo/templates/EO01.xml"));
    src.open(QIODevice::ReadOnly);
    QString error;
    OoxmlPackage pkg;
    if (!pkg.loadData(qmp::PackFlatOpc(src.readAll(), &error), &error)) {
        std::fprintf(stderr, "qmpbench docfill: %s\n", qUtf8Printable(error));
        return 1;
    }
    QByteArray body = pkg.part(QStringLiteral("word/document.xml"));
    QByteArray every;
    for (const QString &tag : qmp::DocPlaceholders::Tags() + qmp::DocPlaceholders::WordListTags() +
                                  QStringList{QStringLiteral("[BM_I01]"), QStringLiteral("[BM_I01D]"), QStringLiteral("[BM_I01R]")})
        every += "<w:p><w:r><w:t xml:space=\"preserve\">" + tag.toUtf8() + " </w:t></w:r></w:p>";
    body.insert(body.lastIndexOf("<w:sectPr"), every);
    pkg.setPart(QStringLiteral("word/document.xml"), body);
    const QByteArray templateBytes = pkg.saveToData();

    const qmp::DocSnapshot snapshot = BenchBooking(dishes);
    qmp::BookingDocuments docs(snapshot, {tmp.path(), tmp.path()}, {}, QStringLiteral("sales1"));
    std::vector<double> fill, floor;
    QByteArray last;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        OoxmlPackage base;
        base.loadData(templateBytes);
        const QByteArray again = base.saveToData();
        floor.push_back(t.nsecsElapsed() / 1e6);
        if (again.isEmpty())
            return 1;

        t.restart();
        OoxmlPackage p;
        WordDocument doc;
        if (!p.loadData(templateBytes, &error) || !doc.openPackage(std::move(p), &error)) {
            std::fprintf(stderr, "qmpbench docfill: %s\n", qUtf8Printable(error));
            return 1;
        }
        docs.FillEventOrder(doc);
        last = doc.package().saveToData();
        fill.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!out.isEmpty()) {
        QFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(last) != last.size()) {
            std::fprintf(stderr, "qmpbench docfill: cannot write %s\n", qUtf8Printable(out));
            return 1;
        }
    }
    const double m = Median(fill), fl = Median(floor);
    std::printf("docfill: %d dishes, 20 equipment rows, 20 notes, %d tags, %d runs\n", dishes,
                int(qmp::DocPlaceholders::Tags().size() + qmp::DocPlaceholders::WordListTags().size() + 3), runs);
    std::printf("  fill and write: median %.2f ms per document\n", m);
    std::printf("  floor (inflate every part, deflate again): median %.2f ms\n", fl);
    std::printf("  ratio %.2fx (goal <= 5x, and under 20 ms a document)\n", fl > 0 ? m / fl : 0.0);
    // On a busy machine the median carries the waits for the processor; the fastest runs show the work itself.
    const double fastFill = *std::min_element(fill.begin(), fill.end()), fastFloor = *std::min_element(floor.begin(), floor.end());
    std::printf("  fastest: %.2f ms against %.2f ms, ratio %.2fx\n", fastFill, fastFloor, fastFloor > 0 ? fastFill / fastFloor : 0.0);
    return 0;
}

} // namespace

static const qmp::RegisterCommand reg("docfill", "[--dishes N] [--runs N] [--out FILE]", runDocfill);
