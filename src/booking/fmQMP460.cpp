#include "fmQMP460.h"
#include "Logs.h"
#include "Schema.h"
#include "Startup.h"

fmQMP460::fmQMP460(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmQMP460"));
    setWindowTitle(QStringLiteral("訂席登錄作業"));
    resize(1024, 720);
}

bool fmQMP460::InitForm()
{
    return qmp::Guard(QStringLiteral("fmQMP460_InitForm"), Reporter::Msg, [&] {
        // Old databases gain the booking columns added over the years.
        UpgradeRsvBookA();
        getParamValue(QStringLiteral("QMPUpdate"), fvQMPUpdate);
        getParamValue(QStringLiteral("TAmt_Service"), fvTAmtService);
        UpgradeRsvBookB();
        return true;
    });
}
