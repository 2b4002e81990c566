#pragma once
// The files and lists behind the booking page's caption shortcuts: the floor plan of a
// booking, the picture of a hall, the confirmation workbook of a booking, and the change
// history of a booking. A path is built from a folder and one name part; a hall or
// customer name that could leave the folder ("/", "\", "..") gives no path at all.
#include "core/base/DialogService.h"
#include <QString>
#include <QStringList>
#include <optional>

class DbConn;

namespace qmp {

// The program id under which the booking desk writes its change log.
inline const char *kBookingProgId = "QMP460";

// True when part names one entry inside a folder: not empty, no "/" or "\", not "." or "..",
// no NUL.
bool SafeNamePart(const QString &part);
// folder + separator + part (+ ext); empty when part is not safe or folder is empty.
QString FileInFolder(const QString &folder, const QString &part, const QString &ext = QString());
// True when the existing file's real location (links followed) lies inside the real folder.
bool StaysInFolder(const QString &folder, const QString &file);
// "查無檔案 : " + the path in the platform's form.
QString MissingFileMsg(const QString &path);

// <EOPath>/平面圖/<code>.doc
QString FloorPlanFile(const QString &eoPath, const QString &code);
// <program folder>/../DAT/<hall>.ppt and .pptx, in the order they are tried.
QStringList HallPictureFiles(const QString &progDir, const QString &hall);
// <DocPath>/<YYMMDD of the booking date><customer name>_訂席確認單.xls; empty when unsafe or no date.
QString ConfirmWorkbookFile(const QString &docPath, const QString &bookDate, const QString &custName);

// The change history of a booking: user, workstation, action, time and remark of each log row.
DlgRecordSet ChangeHistory(DbConn &cnn, const QString &progId, const QString &code);
inline const char *kChangeHistoryHead = "使用者|電腦名稱|狀態|修改時間|備註";
inline const char *kChangeHistoryTitle = "訂席修改記錄";

}
