#pragma once
// Filling grids from queries on gvCnn: one grid row per record, the record's
// fields as cells in query order, one extra empty last column.
#include <QString>
#include <QVariantList>

class FlexGrid;
class QSqlQuery;

// Replaces (or, with append, extends) the data rows; date fields in the site's display
// form except FileDate/UpdDate. True when at least one row was loaded.
bool LoadFG(FlexGrid *grid, const QString &sql, bool append = false, const QVariantList &params = {});
// As LoadFG without append and without date formatting; count receives the rows loaded.
bool FGLoad(FlexGrid *grid, const QString &sql, int *count = nullptr, const QVariantList &params = {});
// Loads an open result as it stands: heading row = field names, column types from the fields.
bool FGLoadRST(FlexGrid *grid, QSqlQuery &rst, int *count = nullptr);
// Replaces the current row by the rows of the query, at the same position.
bool FGLoadRow(FlexGrid *grid, const QString &sql, int *count = nullptr, const QVariantList &params = {});
