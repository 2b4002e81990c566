#pragma once
// The demo site's stock database: stock items (meat, seafood, vegetables, dry goods,
// condiments, drinks) with average purchase prices and usage units, and a recipe for
// every dish of the demo catalogue, so that a demo banquet menu shows a believable cost.
#include <QString>
#include <QStringList>

class DbConn;

namespace qmp {

// Stock items of the demo (WNL rows): 150 to 300 of them.
int DemoStockItemCount();
// Fills WNL and, for each dish name, MATUSAGE with 3 to 10 materials whose cost per table
// (usage column 1 to 5) is near the dish's share of a banquet table price. Raises QmpError
// on failure.
void FillDemoRecipes(DbConn &c, const QStringList &dishNames);
// The demo's recipe cost target of a dish per table, in whole NT$ (the kind of dish decides).
int DemoDishCostTarget(const QString &dishName);

}
