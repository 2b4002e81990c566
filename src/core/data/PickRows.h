#pragma once
// The rows a pick list offers. The dialog service describes a pick list (which
// window, and where its rows come from); reading those rows from the database
// belongs to the data layer, so the service and its windows hold no SQL.
#include "core/base/DialogService.h"
#include <QList>
#include <QStringList>

namespace qmp {

// The data rows the pick list of the request lists, as cell texts in field order (without
// the grid's empty last column): the caller's rows (frmPickF2), the record set (frmCombo in
// record mode: code and description; frmPickF1: the first field; frmSelect: every field), or
// the query run with its bound values on the request's connection (cnn when the request names
// none). A failing query raises QmpError.
QList<QStringList> PickRows(DbConn &cnn, const PickRequest &request);

}
