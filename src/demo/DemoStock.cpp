#include "demo/DemoStock.h"
#include "core/booking_items/Cost.h"
#include "core/data/DbConn.h"
#include <QHash>
#include <QRandomGenerator>
#include <cmath>

namespace qmp {

namespace {

// A base stock item: name, purchase unit, price per purchase unit (NT$), usage units in one
// purchase unit (e.g. a 600 g catty used by the 100 g: 6), and its group.
struct Base
{
    const char *name, *unit;
    double price;
    int units;
    const char *group;
};

const Base kBase[] = {
    // meat and poultry (per catty of 600 g, used by 100 g)
    {"豬五花", "斤", 180, 6, "肉"}, {"豬排骨", "斤", 160, 6, "肉"}, {"豬腳", "斤", 140, 6, "肉"}, {"豬里肌", "斤", 170, 6, "肉"},
    {"牛腱", "斤", 320, 6, "肉"}, {"牛小排", "斤", 680, 6, "肉"}, {"羊排", "斤", 520, 6, "肉"}, {"土雞", "隻", 420, 10, "肉"},
    {"雞腿", "斤", 110, 6, "肉"}, {"鴨", "隻", 380, 10, "肉"}, {"鵝", "隻", 900, 12, "肉"}, {"火腿", "斤", 600, 6, "肉"},
    // seafood
    {"龍蝦", "斤", 1500, 6, "海"}, {"石斑魚", "斤", 520, 6, "海"}, {"鱸魚", "斤", 260, 6, "海"}, {"草蝦", "斤", 480, 6, "海"},
    {"白蝦", "斤", 320, 6, "海"}, {"紅蟳", "斤", 900, 6, "海"}, {"干貝", "斤", 2400, 12, "海"}, {"鮑魚", "粒", 180, 1, "海"},
    {"魚翅", "兩", 650, 1, "海"}, {"海參", "斤", 900, 6, "海"}, {"烏魚子", "片", 800, 4, "海"}, {"櫻花蝦", "斤", 1200, 12, "海"},
    {"透抽", "斤", 300, 6, "海"}, {"蛤蜊", "斤", 120, 6, "海"}, {"海蜇", "斤", 220, 6, "海"}, {"鮭魚", "斤", 450, 6, "海"},
    // vegetables and fruit (per catty, used by 100 g)
    {"高麗菜", "斤", 35, 6, "蔬"}, {"青江菜", "斤", 40, 6, "蔬"}, {"蘆筍", "斤", 160, 6, "蔬"}, {"花椰菜", "斤", 60, 6, "蔬"},
    {"芋頭", "斤", 70, 6, "蔬"}, {"香菇", "斤", 280, 12, "蔬"}, {"杏鮑菇", "斤", 90, 6, "蔬"}, {"竹筍", "斤", 80, 6, "蔬"},
    {"冬瓜", "斤", 25, 6, "蔬"}, {"西瓜", "斤", 30, 6, "蔬"}, {"哈密瓜", "斤", 70, 6, "蔬"}, {"葡萄", "斤", 150, 6, "蔬"},
    {"鳳梨", "斤", 45, 6, "蔬"}, {"蔥", "斤", 90, 12, "蔬"}, {"薑", "斤", 80, 12, "蔬"}, {"蒜頭", "斤", 110, 12, "蔬"},
    // dry goods and starches
    {"糯米", "斤", 45, 6, "乾"}, {"白米", "斤", 35, 6, "乾"}, {"紅豆", "斤", 70, 6, "乾"}, {"湯圓", "包", 90, 5, "乾"},
    {"麵粉", "包", 60, 10, "乾"}, {"鵪鶉蛋", "盒", 120, 4, "乾"}, {"枸杞", "斤", 400, 12, "乾"}, {"紅棗", "斤", 250, 12, "乾"},
    // condiments (per bottle or bag, used by spoonfuls)
    {"醬油", "瓶", 85, 20, "調"}, {"米酒", "瓶", 50, 10, "調"}, {"花雕酒", "瓶", 280, 10, "調"}, {"XO醬", "罐", 680, 10, "調"},
    {"蠔油", "瓶", 95, 20, "調"}, {"香油", "瓶", 160, 25, "調"}, {"沙拉油", "桶", 480, 60, "調"}, {"鹽", "包", 25, 50, "調"},
    {"砂糖", "包", 45, 30, "調"}, {"太白粉", "包", 40, 20, "調"}, {"高湯", "桶", 300, 10, "調"}, {"胡椒粉", "罐", 120, 40, "調"},
    // drinks (per case, used by the bottle)
    {"礦泉水", "箱", 240, 24, "飲"}, {"柳橙汁", "箱", 600, 12, "飲"}, {"烏龍茶", "箱", 360, 24, "飲"}, {"可樂", "箱", 320, 24, "飲"},
};

struct Grade
{
    const char *prefix;
    double factor;
};
// Every base item is bought in four grades.
const Grade kGrades[] = {{"特級", 1.35}, {"", 1.0}, {"進口", 1.15}, {"冷凍", 0.8}};

// The main materials of a dish, by a word of its name.
struct Main
{
    const char *word;
    QStringList materials;
};

QStringList MainMaterials(const QString &dish)
{
    static const std::vector<Main> mains = {
        {"龍蝦", {"龍蝦", "XO醬"}},          {"魚翅", {"魚翅", "高湯", "火腿"}},   {"烤鴨", {"鴨", "麵粉", "蔥"}},
        {"鴨", {"鴨"}},                      {"石斑", {"石斑魚"}},                {"排骨", {"豬排骨"}},
        {"干貝", {"干貝"}},                  {"蘆筍", {"蘆筍"}},                  {"佛跳牆", {"鮑魚", "干貝", "豬腳", "芋頭", "鵪鶉蛋", "海參"}},
        {"米糕", {"糯米", "櫻花蝦", "香菇"}}, {"鮮蔬", {"青江菜", "花椰菜", "杏鮑菇"}}, {"點心", {"麵粉", "豬里肌", "白蝦"}},
        {"水果", {"西瓜", "哈密瓜", "葡萄", "鳳梨"}}, {"湯圓", {"湯圓", "紅豆"}}, {"烏魚子", {"烏魚子", "蒜頭"}},
        {"醉雞", {"雞腿", "花雕酒", "枸杞"}}, {"雞湯", {"土雞", "鮑魚", "紅棗"}}, {"拼盤", {"海蜇", "透抽", "烏魚子", "牛腱"}},
        {"蝦", {"草蝦"}},                    {"魚", {"鱸魚"}},                    {"雞", {"土雞"}},
    };
    QStringList out;
    for (const Main &m : mains)
        if (dish.contains(QString::fromUtf8(m.word)))
            for (const QString &x : m.materials)
                if (!out.contains(x))
                    out << x;
    if (out.isEmpty())
        out << QStringLiteral("豬里肌") << QStringLiteral("高麗菜");
    return out.mid(0, 7);
}

void Insert(DbConn &c, const QString &sql, const QVariantList &values) { c.exec(sql, values); }

} // namespace

int DemoStockItemCount()
{
    return int(std::size(kBase) * std::size(kGrades));
}

int DemoDishCostTarget(const QString &dishName)
{
    // Per table of ten: delicacies cost most, vegetables, sweets and fruit least.
    static const std::pair<const char *, int> targets[] = {
        {"魚翅", 1100}, {"龍蝦", 1000}, {"佛跳牆", 950}, {"鮑魚", 800}, {"石斑", 650}, {"烤鴨", 600}, {"干貝", 600},
        {"烏魚子", 500}, {"拼盤", 480}, {"排骨", 380}, {"米糕", 350}, {"醉雞", 320}, {"點心", 220}, {"鮮蔬", 160},
        {"湯圓", 120}, {"水果", 180},
    };
    for (const auto &[word, nt] : targets)
        if (dishName.contains(QString::fromUtf8(word)))
            return nt;
    return 400;
}

void FillDemoRecipes(DbConn &c, const QStringList &dishNames)
{
    // Stock items: the base items in their grades; "M" + base index + grade.
    QHash<QString, QString> numberOf;     // base name -> stock number of the ordinary grade
    QHash<QString, cost::Cents> unitOf;   // stock number -> price per usage unit
    QList<QString> condiments;
    DbTransaction tx(c);
    int b = 0;
    for (const Base &base : kBase) {
        ++b;
        int g = 0;
        for (const Grade &grade : kGrades) {
            ++g;
            const QString no = QStringLiteral("M%1%2").arg(b, 3, 10, QLatin1Char('0')).arg(g);
            const QString name = QString::fromUtf8(grade.prefix) + QString::fromUtf8(base.name);
            // Prices in whole dimes, as a purchase system averages them.
            const double price = std::round(base.price * grade.factor * 10) / 10;
            Insert(c, QStringLiteral("INSERT INTO WNL (WNLNo, WNLName, AvgPrice, UQty) VALUES (?, ?, ?, ?)"), {no, name, price, base.units});
            unitOf.insert(no, cost::UnitPriceCents(price, base.units));
            if (grade.factor == 1.0) {
                numberOf.insert(QString::fromUtf8(base.name), no);
                if (QString::fromUtf8(base.group) == u"調" || QString::fromUtf8(base.name) == u"蔥" || QString::fromUtf8(base.name) == u"薑" ||
                    QString::fromUtf8(base.name) == u"蒜頭")
                    condiments << QString::fromUtf8(base.name);
            }
        }
    }

    // Recipes: the dish's main materials share 85 % of its target, 1 to 4 condiments the rest.
    // The five usage columns: 1 to 4 a full portion (3 slightly less, 4 slightly more), 5 a combo member's half.
    QRandomGenerator rng(460);
    const double columnFactor[5] = {1.0, 1.0, 0.9, 1.1, 0.5};
    for (const QString &dish : dishNames) {
        const QStringList mains = MainMaterials(dish);
        QStringList lines = mains;
        const int extra = qBound(3 - int(mains.size()), 1 + int(rng.bounded(4)), 10 - int(mains.size()));
        while (lines.size() < mains.size() + qMax(0, extra)) {
            const QString x = condiments.at(int(rng.bounded(int(condiments.size()))));
            if (!lines.contains(x))
                lines << x;
        }
        const double target = DemoDishCostTarget(dish) * (0.9 + rng.bounded(20) / 100.0);
        for (const QString &m : lines) {
            const QString no = numberOf.value(m);
            const double unit = unitOf.value(no) / 100.0;
            const bool isMain = mains.contains(m);
            const double share = isMain ? target * 0.85 / mains.size() : target * 0.15 / (lines.size() - mains.size());
            const double base = unit > 0 ? share / unit : 0;
            QVariantList v{no, dish};
            for (double f : columnFactor)
                v << std::round(base * f * 100) / 100;   // two decimals of a usage unit
            Insert(c, QStringLiteral("INSERT INTO MATUSAGE (WNLNo, ItemName, UQty1, UQty2, UQty3, UQty4, UQty5) VALUES (?, ?, ?, ?, ?, ?, ?)"), v);
        }
    }
    tx.commit();
}

}
